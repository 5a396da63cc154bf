// The lab's spectrum view: its lines at the images worked out here by hand, the output's
// level at an image from the hold's sinc in closed form, and the lab's quantiser followed
// by the time view, the sound and the figures.
#include "model/LabSound.h"
#include "model/LabSpectrum.h"
#include "dsp/Spectrum.h"
#include "gfx/Canvas.h"
#include "platform_base/Exceptions.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <string>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr TColor kGuide = RGB(0x12, 0x34, 0x56);

SignalParameters Tone(double fs, double f, double bits, double cycles = 10.0)
{
    return SignalParameters{fs, f, 1.0, 0.0, cycles, cycles * fs / f, bits, 1.0, true, true, false, false};
}

struct Surface {
    Surface(int width, int height) : image(width, height, QImage::Format_RGB32), canvas(&image)
    {
        image.fill(ColorToPixel(kGuide));
    }
    TColor At(int x, int y) const { return canvas.Pixel(x, y).value_or(kGuide); }
    // The first row from the top where the column holds the colour, or -1.
    int Top(int x, TColor color) const
    {
        for (int y = 0; y < image.height(); ++y)
            if (At(x, y) == color)
                return y;
        return -1;
    }
    QImage image;
    TCanvas canvas;
};

// The level axis of a view too small for labels: +10 dB at row 0, bottomDb at the last.
int RowOf(double db, double bottomDb, int height) { return int((10.0 - db) / (10.0 - bottomDb) * (height - 1)); }

TEST(LabSpectrum, TheSamplesLinesStandAtTheImagesOnBothAxes)
{
    // 10 kHz at 44.1 kHz, up to 3 x 44.1 = 132.3 kHz: lines at 44.1 k - 10 k = 34.1, 54.1,
    // 78.2, 98.2 and 122.3 kHz, each alone in its column; the view is too low for labels,
    // so the plot fills it. 16 bits over 16758 samples put the floor at
    // -98.08 + 10 log10(2 / 16758) = -137.3 dB and the bottom of the axis at -180 dB.
    const int W = 400, H = 40;
    const double limit = 132300.0, fmin = limit / 1000.0;
    const std::vector<double> images = {34100.0, 54100.0, 78200.0, 98200.0, 122300.0};
    for (bool log : {false, true}) {
        SCOPED_TRACE(log ? "logarithmic" : "linear");
        LabSettings s;
        s.LogFrequency = log;
        Surface surface(W, H);
        PaintLabSpectrum(surface.canvas, W, H, Tone(44100, 10000, 16), s);
        std::set<int> expected, found;
        for (double f : images) {
            const double u = log ? std::log(f / fmin) / std::log(1000.0) : f / limit;
            expected.insert(int(u * W));
        }
        for (int x = 0; x < W; ++x) {
            const int top = surface.Top(x, clBlue);
            if (top >= 0 && top <= RowOf(-3.0, -180.0, H))
                found.insert(x);
        }
        EXPECT_EQ(found, expected);
    }
}

TEST(LabSpectrum, TheOutputKeepsEachImageAsTheReconstructionWeighsIt)
{
    // 30 kHz at 44.1 kHz through the hold: the output reads 20 log10 |sinc(f / fs)| at the
    // tone's own frequency (an image of the alias: -8.09 dB) and at the alias (-1.51 dB).
    // 60 columns of 2.205 kHz each, 400 rows over +10 to -180 dB.
    const int W = 60, H = 400;
    LabSettings s;
    s.Reconstruction = dsp::ReconstructionKind::ZeroOrderHold;
    Surface surface(W, H);
    const SignalParameters p = Tone(44100, 30000, 16);
    PaintLabSpectrum(surface.canvas, W, H, p, s);
    for (double f : {30000.0, 14100.0}) {
        const double x = f / 44100.0;
        const double db = 20.0 * std::log10(std::fabs(std::sin(kPi * x) / (kPi * x)));
        const int column = int(f / 132300.0 * W);
        EXPECT_NEAR(surface.Top(column, clFuchsia), RowOf(db, -180.0, H), 1) << f;
    }
    // The texts: the alias named, none for a tone below half the sample rate.
    const LabNoiseFigures figures = MeasureLabNoise(p, s);
    EXPECT_EQ(FormatAlias(figures.AliasHz), "alias 14.1 kHz");
    EXPECT_EQ(FormatAlias(MeasureLabNoise(Tone(48000, 6010, 16), s).AliasHz), "");
    EXPECT_EQ(FormatSnr(98.08), "98.1 dB");
}

TEST(LabSpectrum, TheLabsQuantiserRulesTheTimeViewTheSoundAndTheFigures)
{
    // One bit, step 1: rounding to nearest sends the sine's values below -0.5 to -1; the
    // main window's rule sends every value from -1.5 up to 0.5 to 0, so no sample lies
    // below the axis.
    const int W = 200, H = 100;
    const SignalParameters p = Tone(44100, 1000, 1.0, 2.0);
    LabSettings nearest, main;
    main.Rounding = dsp::QuantizerKind::MainWindow;
    const auto blueBelow = [&](const LabSettings& s) {
        Surface surface(W, H);
        PaintLabView(surface.canvas, W, H, p, s);
        int count = 0;
        for (int y = H / 2 + 5; y < H; ++y)
            for (int x = 0; x < W; ++x)
                count += surface.At(x, y) == clBlue;
        return count;
    };
    EXPECT_GT(blueBelow(nearest), 20);
    EXPECT_EQ(blueBelow(main), 0);

    LabSoundRequest output;
    output.Kind = dsp::SoundKind::Output;
    output.Seconds = 0.05;
    EXPECT_NE(LabSoundSamples(p, nearest, output), LabSoundSamples(p, main, output));

    // 16 bits at 997 Hz, 48 kHz: within 0.5 dB of 98.08 dB, and 10 log10 7 lower under the
    // main window's rule.
    const SignalParameters t = Tone(48000, 997, 16);
    EXPECT_NEAR(MeasureLabNoise(t, nearest).SnrMeasuredDb, 98.08, 0.5);
    EXPECT_NEAR(MeasureLabNoise(t, main).SnrMeasuredDb, 98.08 - 10.0 * std::log10(7.0), 0.5);
    EXPECT_NEAR(MeasureLabNoise(t, main).SqnrTheoryDb, 98.08, 1e-9);
}

TEST(LabSpectrum, TheMeasuredSnrSaysSoWhereTheSamplesHoldNoPeriod)
{
    // 16 bits rounded to nearest: 6.02 x 16 + 1.76 dB within 0.5 dB (the full-scale tones
    // clip a few peaks by one step) wherever the spectrum's samples hold whole periods of
    // what they show, also of a tone whose phase of 1e18 degrees the lab takes within one
    // turn; none where they hold less than one period, and the spectrum says so.
    struct Case {
        double fs, f, phaseDegrees;
        bool measurable;
    };
    const Case cases[] = {
        {44100.0, 8000.0, 0.0, true},
        {48000.0, 1.5, 0.0, true},     // one period in 32000 samples
        {44100.0, 8000.0, 1e18, true}, // 1.7e16 radians
        {44100.0, 0.001, 0.0, false},  // 1.5e-3 of a period in 2^16 samples
        {1e14, 8000.0, 0.0, false},    // 5.2e-6 of a period
        {44100.0, 44100.001, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f);
        SignalParameters p = Tone(c.fs, c.f, 16);
        p.SignalPhase = c.phaseDegrees * kPi / 180.0;
        const LabNoiseFigures figures = MeasureLabNoise(p, LabSettings{});
        if (c.measurable) {
            EXPECT_NEAR(figures.SnrMeasuredDb, 6.02 * 16 + 1.76, 0.5);
            EXPECT_EQ(FormatMeasuredSnr(figures.SnrMeasuredDb), "SNR " + FormatSnr(figures.SnrMeasuredDb));
        } else {
            EXPECT_TRUE(std::isnan(figures.SnrMeasuredDb));
            EXPECT_EQ(FormatMeasuredSnr(figures.SnrMeasuredDb), "SNR: too few samples");
            EXPECT_EQ(figures.MeasuredSamples, dsp::kMaxSpectrumLength); // the spectrum's, for the clips
        }
    }
    EXPECT_EQ(FormatMeasuredSnr(std::numeric_limits<double>::infinity()), "SNR inf dB");
}

// How many of the first count ideal samples of amplitude x sin(2 pi f n / fs) round (to
// nearest, halves away from zero) beyond the codes of a whole word length, -2^(bits - 1)
// to 2^(bits - 1) - 1 steps.
int CountBeyondTheCodes(double fs, double f, double amplitude, int bits, int count)
{
    const double half = std::ldexp(1.0, bits - 1);
    int beyond = 0;
    for (int n = 0; n < count; ++n) {
        const double k = amplitude * std::sin(2.0 * kPi * f * double(n) / fs) * half;
        beyond += k >= half - 0.5 || k < -half - 0.5;
    }
    return beyond;
}

TEST(LabSpectrum, TheConverterClipsAtFullScaleAndTheFiguresSaySo)
{
    // 997 Hz at 48 kHz over its 48000 samples. At amplitude 1.5 and 16 bits more than half
    // of the samples clip, and the SNR falls far below the 98.1 dB of theory. At amplitude
    // 1 the positive peaks, within half a step of 1, round to 1 itself, one step above the
    // largest code (1 - 2^-15): they clip by a step, which costs the SNR less than 0.1 dB;
    // the negative peaks reach -1, a code. The main window's rule clips nothing.
    LabSettings nearest, main;
    main.Rounding = dsp::QuantizerKind::MainWindow;
    const struct {
        double amplitude;
        int bits;
        double lowestSnr, highestSnr;
    } cases[] = {{1.5, 16, 0.0, 40.0}, {1.0, 16, 98.0, 98.2}, {1.0, 8, 48.0, 49.5}, {0.99, 8, 49.5, 50.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.amplitude << " at " << c.bits << " bits");
        SignalParameters p = Tone(48000, 997, c.bits);
        p.SignalAmplitude = c.amplitude;
        const LabNoiseFigures figures = MeasureLabNoise(p, nearest);
        const int expected = CountBeyondTheCodes(48000, 997, c.amplitude, c.bits, 48000);
        EXPECT_EQ(figures.MeasuredSamples, 48000u);
        EXPECT_EQ(figures.ClippedSamples, std::size_t(expected));
        EXPECT_GT(figures.SnrMeasuredDb, c.lowestSnr);
        EXPECT_LT(figures.SnrMeasuredDb, c.highestSnr);
        EXPECT_EQ(FormatClipped(figures, nearest),
            expected ? "Clipped: " + std::to_string(expected) + " of 48000 samples" : std::string());
        const LabNoiseFigures unclipped = MeasureLabNoise(p, main);
        EXPECT_EQ(unclipped.ClippedSamples, 0u);
        EXPECT_EQ(FormatClipped(unclipped, main), "Main Rule: not clipped");
    }
    EXPECT_GT(CountBeyondTheCodes(48000, 997, 1.5, 16, 48000), 24000);
    EXPECT_GT(CountBeyondTheCodes(48000, 997, 1.0, 16, 48000), 0);
    EXPECT_EQ(CountBeyondTheCodes(48000, 997, 0.99, 8, 48000), 0);

    // Unclipped, a tone of 1.5 would measure above theory: the main window's rule, whose
    // error is 7 times that of rounding, measures 98.08 - 8.45 + 20 log10 1.5 = 93.2 dB.
    SignalParameters loud = Tone(48000, 997, 16);
    loud.SignalAmplitude = 1.5;
    EXPECT_NEAR(MeasureLabNoise(loud, main).SnrMeasuredDb, 98.08 - 10.0 * std::log10(7.0) + 20.0 * std::log10(1.5), 0.5);

    // Dither and shaping clip at the same codes: TPDF and shaping carry more samples past
    // them than rounding alone, and every one stays within them.
    LabSettings shaped = nearest;
    shaped.Dither = dsp::DitherKind::Triangular;
    shaped.Shaping = dsp::NoiseShaping::FirstOrder;
    SignalParameters eight = Tone(48000, 997, 8);
    EXPECT_GT(MeasureLabNoise(eight, shaped).ClippedSamples, MeasureLabNoise(eight, nearest).ClippedSamples);
    const dsp::SampledTone tone = LabTone(eight, shaped);
    for (std::int64_t n = 0; n < 48000; ++n)
        ASSERT_TRUE(tone.Sample(n) >= -1.0 && tone.Sample(n) <= 127.0 / 128.0) << n;

    // The spectrum writes the line at the left of its top row, beside the measured SNR.
    const auto topLeftWhite = [](const SignalParameters& p) {
        const int W = 640, H = 240;
        Surface surface(W, H);
        PaintLabSpectrum(surface.canvas, W, H, p, LabSettings{});
        int count = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < W / 3; ++x)
                count += surface.At(x, y) == clWhite;
        return count;
    };
    SignalParameters quiet = loud;
    quiet.SignalAmplitude = 0.5;
    EXPECT_GT(topLeftWhite(loud), 20);
    EXPECT_EQ(topLeftWhite(quiet), 0);
}

TEST(LabSpectrum, WithShapingTheErrorIsMeasuredOverTheSpansFirst2To20Samples)
{
    // Each shaped sample follows from those before it: a huge span is measured over its
    // start, so that the readouts of 10^8 periods are those of 2^20 sample periods.
    LabSettings shaped;
    shaped.Shaping = dsp::NoiseShaping::FirstOrder;
    SignalParameters huge = Tone(44100, 8000, 16, 1e8), start = huge;
    start.ViewportSamples = double(1 << 20);
    EXPECT_EQ(MeasureLab(huge, shaped).ErrorRmsDb, MeasureLab(start, shaped).ErrorRmsDb);
    EXPECT_NE(MeasureLab(huge, LabSettings{}).ErrorRmsDb, MeasureLab(start, LabSettings{}).ErrorRmsDb);
}

TEST(LabSpectrum, EveryPositiveLimitPaintsLabelledAxes)
{
    // From the smallest positive double to the largest, on both axes: each view is painted,
    // its frequency axis has ticks with labels under them, and a limit too small for the
    // labels' digits (their ticks would be subnormal doubles) is drawn as 1e-304 Hz. On the
    // logarithmic axis the ticks stand at 1, 2 and 5 times the powers of ten within the
    // three decades below the limit.
    const int W = 400, H = 120;
    const double limits[] = {std::numeric_limits<double>::denorm_min(), 1e-320, 1e-310, 1e-305, 1e-304, 3e-304,
        1e-300, 1e-20, 0.5, 132300.0, 1e100, 1e300, 1e308, std::numeric_limits<double>::max()};
    const TColor axis = clGray;
    for (double limit : limits)
        for (bool log : {false, true}) {
            SCOPED_TRACE(testing::Message() << limit << (log ? " logarithmic" : " linear"));
            LabSettings s;
            s.SpectrumLimitHz = limit;
            s.LogFrequency = log;
            // A limit is at most 100 x the sample rate: the huge ones come with a sample rate
            // as high as themselves.
            const SignalParameters p = Tone(limit > 4.41e6 ? limit : 44100, 8000, 16);
            const double used = limit < 1e-304 ? 1e-304 : limit;
            EXPECT_EQ(LabSpectrumLimitHz(p, s), used);
            Surface surface(W, H);
            PaintLabSpectrum(surface.canvas, W, H, p, s);

            // The axis: the lowest row that is grey over most of the width, from the plot's
            // left edge to its right one, 8 pixels before the view's (where a tick at the
            // limit may go on one pixel further).
            int bottom = -1, left = -1, right = W - 8;
            for (int y = H - 1; y >= 0 && bottom < 0; --y) {
                int first = -1, last = -1, count = 0;
                for (int x = 0; x < W; ++x)
                    if (surface.At(x, y) == axis) {
                        first = first < 0 ? x : first;
                        last = x;
                        ++count;
                    }
                if (count > W / 2) {
                    bottom = y, left = first;
                    EXPECT_GE(last + 1, right);
                }
            }
            ASSERT_GT(bottom, 0);
            std::vector<int> ticks;
            for (int x = 0; x < W; ++x)
                if (surface.At(x, bottom + 1) == axis)
                    ticks.push_back(x);
            ASSERT_GE(ticks.size(), 2u);
            if (!log)
                EXPECT_EQ(ticks.front(), left); // 0 Hz
            else {
                // Each tick within a pixel of log10(t / low) / 3 of the plot's width.
                std::vector<double> expected;
                const double low = used / 1000.0;
                for (int e = -310; e <= 308; ++e)
                    for (double m : {1.0, 2.0, 5.0}) {
                        const double t = m * std::pow(10.0, e);
                        if (std::isfinite(t) && t >= low * (1 - 1e-12) && t <= used * (1 + 1e-12))
                            expected.push_back(left + std::log10(t / low) / 3.0 * (right - left));
                    }
                ASSERT_EQ(ticks.size(), expected.size());
                for (std::size_t i = 0; i < ticks.size(); ++i)
                    EXPECT_NEAR(ticks[i], expected[i], 1.0);
            }
            // The labels: runs of lit columns below the ticks, at least two of them.
            int runs = 0;
            bool inRun = false;
            for (int x = 0; x < W; ++x) {
                bool lit = false;
                for (int y = bottom + 4; y < H && !lit; ++y)
                    lit = surface.At(x, y) != clBlack;
                runs += lit && !inRun;
                inRun = lit;
            }
            EXPECT_GE(runs, 2);
        }
}

TEST(LabSpectrum, FaultsAsInTheTimeView)
{
    Surface surface(100, 50);
    SignalParameters p = Tone(44100, 8000, 16);
    p.SampleRate = 0.0;
    EXPECT_THROW(PaintLabSpectrum(surface.canvas, 100, 50, p, LabSettings{}), EZeroDivide);
    EXPECT_THROW(MeasureLabNoise(p, LabSettings{}), EZeroDivide);
    EXPECT_EQ(surface.At(10, 10), kGuide); // nothing drawn before the fault
    EXPECT_THROW(PaintLabSpectrum(surface.canvas, 0, 50, Tone(44100, 8000, 16), LabSettings{}), EZeroDivide);
    EXPECT_EQ(surface.At(10, 10), kGuide);

    // A limit that is not positive is refused by the settings' check.
    LabSettings s;
    s.SpectrumLimitHz = 0.0;
    EXPECT_FALSE(LabSettingsProblem(s).empty());
    s.SpectrumLimitHz = 20000.0;
    EXPECT_TRUE(LabSettingsProblem(s).empty());
}

} // namespace
