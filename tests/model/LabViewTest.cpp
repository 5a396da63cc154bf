// The lab's readouts and time view: the figures of the experiment whose answer flips,
// worked out here in closed form and by brute-force sums over the samples, and the
// picture's pixels at places computed from the sine itself.
#include "model/LabView.h"
#include "gfx/Canvas.h"
#include "platform_base/Exceptions.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr TColor kGuide = RGB(0x12, 0x34, 0x56);

SignalParameters Tone(double fs, double f, double bits, double cycles = 10.0)
{
    return SignalParameters{fs, f, 1.0, 0.0, cycles, cycles * fs / f, bits, 1.0, true, true, false, false};
}

LabSettings Using(dsp::ReconstructionKind kind)
{
    LabSettings s;
    s.Reconstruction = kind;
    return s;
}

double Sinc(double x) { return x == 0.0 ? 1.0 : std::sin(kPi * x) / (kPi * x); }

// Linear interpolation of an unquantised unit sine at f: the samples' spectrum times
// sinc^2, so the output holds sinc^2(f T) of the tone and an image of amplitude
// sinc^2((k fs + f) T) at every |k fs + f|. Those frequencies are distinct and whole
// multiples of the span's inverse here, so the error's power is the sum of its parts.
double LinearErrorRmsDb(double fs, double f)
{
    const double T = 1.0 / fs;
    double power = std::pow(1.0 - Sinc(f * T) * Sinc(f * T), 2);
    for (int k = 1; k <= 20000; ++k)
        for (double image : {k * fs + f, k * fs - f})
            power += std::pow(Sinc(image * T), 4);
    return 10.0 * std::log10(power); // relative to a full-scale sine: (a^2 / 2) / (1 / 2)
}

// The band-limited output of samples over a whole number of periods has the samples'
// power: the error is then the RMS of the quantisation errors of the samples themselves.
// Rounding to nearest clips at the codes, -1 to 1 - step; the main window's rule does not.
double QuantisationErrorRmsDb(const SignalParameters& p, bool mainWindowRule)
{
    const double step = 2.0 / std::pow(2.0, p.ViewportBits);
    const long n = std::lround(p.ViewportSamples);
    double power = 0.0;
    for (long i = 0; i < n; ++i) {
        const double v = std::sin(2.0 * kPi * p.SignalFrequency * double(i) / p.SampleRate);
        const double u = step * 0.5 + v;
        const double q = !mainWindowRule ? std::clamp(std::round(v / step) * step, -1.0, 1.0 - step)
            : u > 0                      ? std::floor(u / step) * step
                                         : std::ceil(u / step) * step;
        power += (v - q) * (v - q);
    }
    return 10.0 * std::log10(power / double(n) / 0.5);
}

TEST(LabReadouts, TheAnswerFlipsWithTheReconstruction)
{
    // Is a 10 kHz tone rendered better by 24 bits at 48 kHz or by 16 bits at 96 kHz?
    const SignalParameters at48 = Tone(48000, 10000, 24), at96 = Tone(96000, 10000, 16);

    const LabReadouts linear48 = MeasureLab(at48, Using(dsp::ReconstructionKind::Linear));
    const LabReadouts linear96 = MeasureLab(at96, Using(dsp::ReconstructionKind::Linear));
    EXPECT_NEAR(linear48.ErrorRmsDb, LinearErrorRmsDb(48000, 10000), 0.02);
    EXPECT_NEAR(linear96.ErrorRmsDb, LinearErrorRmsDb(96000, 10000), 0.02);
    EXPECT_NEAR(linear48.ErrorRmsDb, -16.4, 0.1);
    EXPECT_NEAR(linear96.ErrorRmsDb, -28.2, 0.1);

    // Band-limited, with the main window's quantiser (-140 against -90 dB) and rounding to
    // nearest, the lab's own (-146 against -99 dB).
    LabSettings mainRule = Using(dsp::ReconstructionKind::Sinc);
    mainRule.Rounding = dsp::QuantizerKind::MainWindow;
    const LabReadouts sinc48 = MeasureLab(at48, mainRule);
    const LabReadouts sinc96 = MeasureLab(at96, mainRule);
    EXPECT_LT(sinc48.ErrorRmsDb, -85.0);
    EXPECT_LT(sinc96.ErrorRmsDb, -85.0);
    EXPECT_LT(sinc48.ErrorRmsDb, sinc96.ErrorRmsDb);
    EXPECT_NEAR(sinc48.ErrorRmsDb, QuantisationErrorRmsDb(at48, true), 0.5);
    EXPECT_NEAR(sinc96.ErrorRmsDb, QuantisationErrorRmsDb(at96, true), 0.5);
    const LabReadouts nearest48 = MeasureLab(at48, Using(dsp::ReconstructionKind::Sinc));
    const LabReadouts nearest96 = MeasureLab(at96, Using(dsp::ReconstructionKind::Sinc));
    EXPECT_NEAR(nearest48.ErrorRmsDb, QuantisationErrorRmsDb(at48, false), 0.5);
    EXPECT_NEAR(nearest96.ErrorRmsDb, QuantisationErrorRmsDb(at96, false), 0.5);
    EXPECT_LT(nearest96.ErrorRmsDb, sinc96.ErrorRmsDb - 5.0);
    // The peaks lie above the RMS, by at most a full-scale sine's 3 dB for the linear error.
    EXPECT_GT(linear48.ErrorPeakDb, linear48.ErrorRmsDb - 3.02);
    EXPECT_GT(sinc96.ErrorPeakDb, sinc96.ErrorRmsDb - 3.02);
}

TEST(LabReadouts, FiguresAndTheirTexts)
{
    const SignalParameters p = Tone(44100, 8000, 16);
    const LabReadouts hold = MeasureLab(p, Using(dsp::ReconstructionKind::ZeroOrderHold));
    EXPECT_DOUBLE_EQ(hold.SamplesPerPeriod, 5.5125);
    EXPECT_EQ(hold.NyquistHz, 22050.0);
    EXPECT_DOUBLE_EQ(hold.DelaySeconds, 0.5 / 44100);
    const LabReadoutTexts texts = FormatLabReadouts(hold);
    EXPECT_EQ(texts.SamplesPerPeriod, "5.5125");
    EXPECT_EQ(texts.Nyquist, "22.05 kHz");
    EXPECT_EQ(texts.Delay, "11.34 \u00b5s");
    EXPECT_EQ(texts.SincWindow, dsp::SincWindowName());

    LabReadouts r;
    r.SamplesPerPeriod = 2.0;
    r.NyquistHz = 500.0;
    r.ErrorRmsDb = -16.437;
    r.ErrorPeakDb = -0.04;
    r.DelaySeconds = 0.0;
    const LabReadoutTexts t = FormatLabReadouts(r);
    EXPECT_EQ(t.Nyquist, "500 Hz");
    EXPECT_EQ(t.ErrorRms, "-16.4 dB");
    EXPECT_EQ(t.ErrorPeak, "0.0 dB"); // no "-0.0"
    EXPECT_EQ(t.Delay, "0 s");
}

TEST(LabReadouts, WhatTheParametersLeaveUndefined)
{
    SignalParameters p = Tone(44100, 8000, 16);
    p.SampleRate = 0.0;
    EXPECT_THROW(MeasureLab(p, LabSettings{}), EZeroDivide);

    p = Tone(44100, 8000, 16, -10.0); // a negative span: no error to measure
    const LabReadouts r = MeasureLab(p, LabSettings{});
    EXPECT_TRUE(std::isnan(r.ErrorRmsDb));
    EXPECT_EQ(FormatLabReadouts(r).ErrorRms, "-");
    EXPECT_EQ(FormatLabReadouts(r).Nyquist, "22.05 kHz");
}

TEST(LabSettingsProblem, RangesOfTheSettingsThatTheReconstructionReads)
{
    using K = dsp::ReconstructionKind;
    const struct {
        K kind;
        int taps, order;
        double ripple;
        std::optional<double> cutoff;
        bool ok;
    } cases[] = {
        {K::Sinc, 128, 4, 1.0, std::nullopt, true},
        {K::Sinc, 1, 4, 1.0, std::nullopt, true},
        {K::Sinc, 1024, 4, 1.0, std::nullopt, true},
        {K::Sinc, 0, 4, 1.0, std::nullopt, false},
        {K::Sinc, 1025, 4, 1.0, std::nullopt, false},
        {K::Linear, 0, 0, 0.0, -1.0, true}, // reads none of them
        {K::Butterworth, 0, 10, 0.0, 100.0, true},
        {K::Butterworth, 128, 11, 1.0, std::nullopt, false},
        {K::Butterworth, 128, 4, 1.0, 0.0, false},
        {K::Butterworth, 128, 4, 1.0, INFINITY, false},
        {K::Chebyshev, 128, 1, 0.1, std::nullopt, true},
        {K::Chebyshev, 128, 1, 3.0, std::nullopt, true},
        {K::Chebyshev, 128, 1, 0.09, std::nullopt, false},
        {K::Chebyshev, 128, 0, 1.0, std::nullopt, false},
        {K::Chebyshev, 128, 4, 3.01, std::nullopt, false},
    };
    for (const auto& c : cases) {
        LabSettings s;
        s.Reconstruction = c.kind;
        s.Taps = c.taps;
        s.Order = c.order;
        s.RippleDb = c.ripple;
        s.CutoffHz = c.cutoff;
        EXPECT_EQ(LabSettingsProblem(s).empty(), c.ok) << int(c.kind) << " " << c.taps << " " << c.order << " " << c.ripple;
    }
}

struct Surface {
    Surface(int width, int height) : image(width + 6, height + 6, QImage::Format_RGB32), canvas(&image)
    {
        image.fill(ColorToPixel(kGuide));
        canvas.SetOrigin(3, 3);
    }
    TColor At(int x, int y) const { return canvas.Pixel(x, y).value_or(kGuide); }
    QImage image;
    TCanvas canvas;
};

int Trunc(double v) { return int(v); }

TEST(LabView, TracesLieWhereTheSineAndItsSamplesPutThem)
{
    // One period of 1 Hz sampled 8 times, 400 x 200: the samples fall on columns 0, 50,
    // ... 350. With linear reconstruction and the error at zoom 0 on the axis, the output
    // and input are apart between samples.
    const int W = 400, H = 200;
    SignalParameters p = Tone(8.0, 1.0, 2000.0, 1.0);
    LabSettings s = Using(dsp::ReconstructionKind::Linear);
    s.ErrorZoom = 0.0;
    Surface surface(W, H);
    PaintLabView(surface.canvas, W, H, p, s);

    const double mid = H * 0.5;
    const auto y = [&](double v) { return Trunc(mid - v * H * 0.5); };
    const auto input = [&](int x) { return std::sin(2 * kPi * x / double(W)); };
    const auto output = [&](int x) {
        const int n = x / 50;
        const double u = (x % 50) / 50.0;
        const double a = std::sin(2 * kPi * n / 8.0), b = std::sin(2 * kPi * (n + 1) / 8.0);
        return a + (b - a) * u;
    };
    int checkedInput = 0, checkedOutput = 0;
    for (int x = 1; x < W - 1; ++x) {
        if (y(output(x)) != Trunc(mid)) {
            EXPECT_EQ(surface.At(x, y(output(x))), clFuchsia) << x;
            ++checkedOutput;
        }
        // Where the output's line passes well clear of the input's point.
        bool clear = true;
        for (int d = -1; d <= 1; ++d)
            clear = clear && std::abs(y(output(x + d)) - y(input(x))) > 2;
        if (clear && y(input(x)) != Trunc(mid) && x % 50 > 2 && x % 50 < 48) {
            EXPECT_EQ(surface.At(x, y(input(x))), clLime) << x;
            ++checkedInput;
        }
    }
    EXPECT_GT(checkedInput, 100);
    EXPECT_GT(checkedOutput, 300);

    // The error at zoom 0 lies on the axis; the ground is black, nothing is drawn outside.
    EXPECT_EQ(surface.At(200, Trunc(mid)), clRed);
    EXPECT_EQ(surface.At(175, 190), clBlack);
    EXPECT_EQ(surface.At(-1, 100), kGuide);
    EXPECT_EQ(surface.At(W, 100), kGuide);

    // Sample 2 (value 1) stands on column 100 as a blue stem from the axis up to the top,
    // with a dot on it; between samples the stems leave the ground black.
    EXPECT_EQ(surface.At(100, 50), clBlue);
    EXPECT_EQ(surface.At(101, 1), clBlue);
    EXPECT_EQ(surface.At(75, 50), clBlack);
    // Sample 6 (value -1) reaches down to the bottom.
    EXPECT_EQ(surface.At(300, 150), clBlue);
}

TEST(LabView, DenseSamplesFillTheWholeWidth)
{
    // 3 million samples over 600 columns: each column shows the extent of its samples,
    // out to the right edge. Column 590 spans 2.95 to 2.955 periods, where the sine runs
    // from -0.309 to -0.279: its stem reaches from the axis down to row 130.
    const int W = 600, H = 200;
    const SignalParameters p = Tone(1e6, 1.0, 16.0, 3.0);
    Surface surface(W, H);
    PaintLabView(surface.canvas, W, H, p, LabSettings{});
    for (int y = 101; y < 127; ++y)
        EXPECT_EQ(surface.At(590, y), clBlue) << y;
    EXPECT_EQ(surface.At(590, 140), clBlack);
    EXPECT_EQ(surface.At(590, 90), clBlack);
    // Column 75 (0.375 periods, the sine near 0.707): up to row 29.
    EXPECT_EQ(surface.At(75, 40), clBlue);
    EXPECT_EQ(surface.At(75, 110), clBlack);
}

TEST(LabView, AHugeShapedSpanPaintsItsExactColumnsAsTheFeedbackGivesThem)
{
    // 2^26 samples over 256 columns, 2^18 a column: columns 0 to 3 hold the samples that the
    // long runs of the shaping's feedback give (indices below 2^20). A tone of 0.3 at one
    // bit (step 1, codes -1 and 0) rounds to 0 everywhere without shaping; with it the
    // feedback's error carries some samples to -1 (and to +1, which clips to 0, the
    // feedback taking the error before the clip). Each column's stem reaches from the axis to the
    // farthest of its 128 evenly spread samples, computed here by the recursion written
    // out. Every trace lies within the stems (the error, zoomed by 0, on the axis), so the
    // lit rows of those columns are exactly the stem's.
    const int W = 256, H = 200;
    const double fs = 48000.0, f = 997.0, amplitude = 0.3, zoom = 0.4;
    const std::int64_t total = std::int64_t(1) << 26, perColumn = total / W;
    SignalParameters p{fs, f, amplitude, 0.0, double(total) * f / fs, double(total), 1.0, zoom, true, true, false, false};
    LabSettings settings = Using(dsp::ReconstructionKind::ZeroOrderHold);
    settings.Shaping = dsp::NoiseShaping::FirstOrder;
    settings.ErrorZoom = 0.0;
    Surface surface(W, H);
    PaintLabView(surface.canvas, W, H, p, settings);

    std::vector<double> y(std::size_t(4 * perColumn));
    double e = 0.0;
    for (std::size_t n = 0; n < y.size(); ++n) {
        if (n % 65536 == 0)
            e = 0.0;
        const double v = std::sin(2.0 * kPi * (double(n) * (1.0 / fs)) * f) * amplitude - e;
        e = std::round(v) - v;
        y[n] = std::min(std::round(v), 0.0);
    }
    for (int x = 0; x < 4; ++x) {
        int top = 100, bottom = 101;
        for (std::int64_t i = 0; i < 128; ++i) {
            const std::int64_t n = x * perColumn + (perColumn - 1) * i / 127;
            const int row = Trunc(100.0 - y[std::size_t(n)] * zoom * H * 0.5);
            top = std::min(top, row);
            bottom = std::max(bottom, row + 1);
        }
        EXPECT_GT(bottom, 101) << x; // shaped: some sample reached -1
        for (int row = 0; row < H; ++row)
            EXPECT_EQ(surface.At(x, row) != clBlack, row >= top && row < bottom) << x << ", " << row;
    }

    // The window-name line says where the exact samples end.
    EXPECT_EQ(LabShapingNote(p, settings), "Shaping exact over 2^20 samples");
    SignalParameters exact = p;
    exact.ViewportSamples = double(std::int64_t(1) << 20);
    EXPECT_EQ(LabShapingNote(exact, settings), "");
    EXPECT_EQ(LabShapingNote(p, Using(dsp::ReconstructionKind::ZeroOrderHold)), "");
}

TEST(LabView, TheErrorHasItsOwnZoom)
{
    // The linear reconstruction's error at column x, drawn at Mid - e x ErrorZoom x H / 2,
    // AmplitudeZoom left aside.
    const int W = 400, H = 200;
    SignalParameters p = Tone(8.0, 1.0, 2000.0, 1.0);
    p.AmplitudeZoom = 0.5;
    LabSettings s = Using(dsp::ReconstructionKind::Linear);
    s.ErrorZoom = 6.0;
    Surface surface(W, H);
    PaintLabView(surface.canvas, W, H, p, s);
    for (int x : {10, 25, 40, 60, 125, 222, 333}) {
        const int n = x / 50;
        const double u = (x % 50) / 50.0;
        const double a = std::sin(2 * kPi * n / 8.0), b = std::sin(2 * kPi * (n + 1) / 8.0);
        const double e = std::sin(2 * kPi * x / double(W)) - (a + (b - a) * u);
        EXPECT_EQ(surface.At(x, Trunc(H * 0.5 - e * 6.0 * H * 0.5)), clRed) << x;
    }
}

TEST(LabView, FaultsAsInTheMainViewport)
{
    Surface surface(100, 50);
    SignalParameters p = Tone(44100, 8000, 16);
    p.SampleRate = 0.0;
    EXPECT_THROW(PaintLabView(surface.canvas, 100, 50, p, LabSettings{}), EZeroDivide);
    EXPECT_EQ(surface.At(10, 10), kGuide); // nothing drawn before the fault

    p = Tone(44100, 8000, 16);
    EXPECT_THROW(PaintLabView(surface.canvas, 0, 50, p, LabSettings{}), EZeroDivide);

    // A negative span: the ground and the axis only.
    p = Tone(44100, 8000, 16, -10.0);
    PaintLabView(surface.canvas, 100, 50, p, LabSettings{});
    for (int x = 0; x < 100; ++x) {
        EXPECT_EQ(surface.At(x, 25), clBlue);
        EXPECT_EQ(surface.At(x, 24), clBlack);
    }

    // A sum of samples beyond the double range is reported, not drawn: under the main
    // window's rule, which does not clip. Rounding to nearest clips those samples at full
    // scale, and the view draws them.
    p = Tone(44100, 8000, 16);
    p.SignalAmplitude = 1e308;
    LabSettings mainRule;
    mainRule.Rounding = dsp::QuantizerKind::MainWindow;
    EXPECT_THROW(PaintLabView(surface.canvas, 100, 50, p, mainRule), EMathError);
    EXPECT_NO_THROW(PaintLabView(surface.canvas, 100, 50, p, LabSettings{}));
}

} // namespace
