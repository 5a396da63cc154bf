// The lab's spectrum view: its lines at the images worked out here by hand, the output's
// level at an image from the hold's sinc in closed form, and the lab's quantiser followed
// by the time view, the sound and the figures.
#include "model/LabSound.h"
#include "model/LabSpectrum.h"
#include "model/LabLabels.h"
#include "dsp/Spectrum.h"
#include "gfx/Canvas.h"
#include "platform_base/Exceptions.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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
    // so the plot fills it. 16 bits over 17640 samples put the floor at
    // -98.08 + 10 log10(2 / 17640) = -137.5 dB and the bottom of the axis at -180 dB.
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
            const int top = surface.Top(x, kLabSamplesColor);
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
        EXPECT_NEAR(surface.Top(column, kLabOutputColor), RowOf(db, -180.0, H), 1) << f;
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
        LabViewReport report;
        PaintLabView(surface.canvas, W, H, p, s, 1, &report);
        int count = 0;
        for (int y = (report.Plot.Top + report.Plot.Bottom) / 2 + 5; y < report.Plot.Bottom; ++y)
            for (int x = report.Plot.Left; x < report.Plot.Right; ++x)
                count += surface.At(x, y) == kLabSamplesColor;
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

    // The spectrum writes the line along its top, beside the measured SNR.
    const auto written = [](const SignalParameters& p) {
        const int W = 640, H = 240;
        Surface surface(W, H);
        LabViewReport report;
        PaintLabSpectrum(surface.canvas, W, H, p, LabSettings{}, 1, &report);
        std::string texts;
        for (const LabLabel& l : report.Labels)
            if (l.Rect.Bottom <= report.Plot.Top)
                texts += l.Text + "|";
        return texts;
    };
    SignalParameters quiet = loud;
    quiet.SignalAmplitude = 0.5;
    EXPECT_NE(written(loud).find("|Clipped: "), std::string::npos) << written(loud);
    EXPECT_EQ(written(quiet).find("Clipped"), std::string::npos) << written(quiet);
}

TEST(LabSpectrum, OneAnalysisGivesTheFiguresAndTheSpectrumThatEachGivesAlone)
{
    // A refresh analyses the samples once for the readouts and the spectrum: the figures are
    // MeasureLabNoise's, the spectrum is the samples' own, and the view painted from them (and
    // its columns for the cursor) is the view painted alone, over whole periods and under the
    // window, clipped, dithered and shaped, and for numbers that the lab cannot show.
    LabSettings shaped;
    shaped.Dither = dsp::DitherKind::Triangular;
    shaped.Shaping = dsp::NoiseShaping::FirstOrder;
    SignalParameters loud = Tone(48000, 997, 8);
    loud.SignalAmplitude = 1.5;
    SignalParameters infinite = Tone(44100, 8000, 16);
    infinite.SignalFrequency = std::numeric_limits<double>::infinity();
    const struct {
        SignalParameters Params;
        LabSettings Settings;
    } cases[] = {
        {Tone(44100, 8000, 16), LabSettings{}},
        {Tone(48000, 1000.0 * std::sqrt(2.0), 12), LabSettings{}},
        {loud, shaped},
        {Tone(44100, 30000, 16), LabSettings{}},
        {infinite, LabSettings{}},
    };
    const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Params.SignalFrequency);
        const LabSpectrumAnalysis analysis = AnalyseLabSpectrum(c.Params, c.Settings);
        const LabNoiseFigures alone = MeasureLabNoise(c.Params, c.Settings);
        EXPECT_TRUE(same(analysis.Noise.SnrMeasuredDb, alone.SnrMeasuredDb));
        EXPECT_EQ(analysis.Noise.ClippedSamples, alone.ClippedSamples);
        EXPECT_EQ(analysis.Noise.MeasuredSamples, alone.MeasuredSamples);
        EXPECT_EQ(analysis.Noise.AliasHz, alone.AliasHz);
        EXPECT_EQ(analysis.Noise.ImagesHz, alone.ImagesHz);
        if (std::isfinite(c.Params.SignalFrequency))
            EXPECT_EQ(analysis.Spectrum.LevelDb, dsp::AnalyseSamples(LabTone(c.Params, c.Settings)).LevelDb);
        else
            EXPECT_TRUE(analysis.Spectrum.LevelDb.empty());

        const int W = 640, H = 240;
        Surface given(W, H), own(W, H);
        PaintLabSpectrum(given.canvas, W, H, c.Params, c.Settings, 1, nullptr, analysis);
        PaintLabSpectrum(own.canvas, W, H, c.Params, c.Settings);
        EXPECT_EQ(given.image, own.image);
        const LabSpectrumColumns columns = MeasureLabSpectrumColumns(c.Params, c.Settings, W, H, analysis);
        const LabSpectrumColumns columnsAlone = MeasureLabSpectrumColumns(c.Params, c.Settings, W, H);
        EXPECT_EQ(columns.SamplesDb, columnsAlone.SamplesDb);
        EXPECT_EQ(columns.OutputDb, columnsAlone.OutputDb);
        EXPECT_EQ(columns.FloorDb, columnsAlone.FloorDb);
    }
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

// The colours of every trace that the views draw.
const TColor kTraceColors[] = {kLabInputColor, kLabSamplesColor, kLabOutputColor, kLabErrorColor, kLabResponseColor,
    kLabFloorColor};

bool IsTrace(TColor c)
{
    for (TColor t : kTraceColors)
        if (c == t)
            return true;
    return false;
}

bool Meet(const TRect& a, const TRect& b)
{
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

TEST(LabSpectrum, NoLabelCrossesATraceOrAnotherLabel)
{
    // The alias just under the 0 dB line of the response, the theory's line inside the
    // noise it predicts, a logarithmic axis, a floor near the top of the plot (4 bits), and
    // the clipped samples' line along the top: every label's rectangle holds no pixel of a
    // trace, meets no other label, lies inside the view, and needed no background.
    LabSettings hold;
    hold.Reconstruction = dsp::ReconstructionKind::ZeroOrderHold;
    LabSettings log;
    log.LogFrequency = true;
    LabSettings upToNyquist;
    upToNyquist.SpectrumLimitHz = 24000.0;
    SignalParameters loud = Tone(48000, 997, 16);
    loud.SignalAmplitude = 1.5;
    const struct {
        const char* name;
        SignalParameters params;
        LabSettings settings;
        int width, height;
    } cases[] = {
        {"alias under 0 dB", Tone(44100, 30000, 16), hold, 800, 280},
        {"noise at the theory", Tone(48000, 997, 8), upToNyquist, 800, 280},
        {"log axis", Tone(48000, 997, 16), log, 800, 280},
        {"log axis, alias", Tone(44100, 30000, 12), log, 700, 240},
        {"4 bits", Tone(48000, 1234.5, 4), LabSettings{}, 800, 280},
        {"clipped", loud, upToNyquist, 640, 240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Surface surface(c.width, c.height);
        LabViewReport report;
        PaintLabSpectrum(surface.canvas, c.width, c.height, c.params, c.settings, 1, &report);
        ASSERT_GT(report.Labels.size(), 10u);
        bool theory = false;
        for (std::size_t i = 0; i < report.Labels.size(); ++i) {
            const LabLabel& l = report.Labels[i];
            SCOPED_TRACE(l.Text);
            theory = theory || l.Text.rfind("theory ", 0) == 0;
            EXPECT_FALSE(l.OnBackground);
            EXPECT_GE(l.Rect.Left, 0);
            EXPECT_GE(l.Rect.Top, 0);
            EXPECT_LE(l.Rect.Right, c.width);
            EXPECT_LE(l.Rect.Bottom, c.height);
            int traced = 0;
            for (int y = l.Rect.Top; y < l.Rect.Bottom; ++y)
                for (int x = l.Rect.Left; x < l.Rect.Right; ++x)
                    traced += IsTrace(surface.At(x, y));
            EXPECT_EQ(traced, 0);
            for (std::size_t j = i + 1; j < report.Labels.size(); ++j)
                EXPECT_FALSE(Meet(l.Rect, report.Labels[j].Rect)) << report.Labels[j].Text;
        }
        EXPECT_TRUE(theory);
    }
    // The alias's label is there where there is an alias.
    Surface surface(800, 280);
    LabViewReport report;
    PaintLabSpectrum(surface.canvas, 800, 280, Tone(44100, 30000, 16), hold, 1, &report);
    EXPECT_TRUE(std::any_of(report.Labels.begin(), report.Labels.end(),
        [](const LabLabel& l) { return l.Text == "alias 14.1 kHz"; }));
}

TEST(LabSpectrum, ALabelWithNoFreeSpaceGetsABackground)
{
    // A tone of 5 bits with noise shaping at a high limit fills the plot's low part with
    // noise; a view only just tall enough for labels leaves the theory no free space.
    const int W = 200, H = 75;
    LabSettings shaped;
    shaped.Shaping = dsp::NoiseShaping::FirstOrder;
    shaped.Dither = dsp::DitherKind::Triangular;
    Surface surface(W, H);
    LabViewReport report;
    PaintLabSpectrum(surface.canvas, W, H, Tone(44100, 1000, 1.5), shaped, 1, &report);
    for (const LabLabel& l : report.Labels) {
        if (!l.OnBackground)
            continue;
        SCOPED_TRACE(l.Text);
        for (int y = l.Rect.Top; y < l.Rect.Bottom; ++y)
            for (int x = l.Rect.Left; x < l.Rect.Right; ++x)
                EXPECT_FALSE(IsTrace(surface.At(x, y))) << x << ", " << y;
    }
}

// The mean of 10 log10 of the largest of m exponentially distributed powers of mean 1, by
// the trapezoidal rule over its density m (1 - e^-x)^(m - 1) e^-x.
double ExpectedMaximumDb(int m)
{
    double sum = 0.0;
    const double dx = 1e-4;
    for (double x = dx; x < 60.0; x += dx)
        sum += 10.0 * std::log10(x) * m * std::pow(1.0 - std::exp(-x), m - 1) * std::exp(-x) * dx;
    return sum;
}

TEST(LabSpectrum, TheTheoryLineMeetsTheNoiseWhereTheDisplayShowsIt)
{
    // 997 Hz at 48 kHz over 48000 samples (whole periods, a rectangular window: independent
    // bins of 1 Hz) at 16 bits, up to 24 kHz. Quantisation noise of -98.08 dB in 24000 bins
    // reads -98.08 - 10 log10 24000 = -141.9 dB a bin on average, and a column of M bins
    // shows their highest, ExpectedMaximumDb(M) above that: there stands the line. RPDF
    // dither makes the noise white, and doubles it: the painted noise stands 3.01 dB above
    // the line. (Without dither the error of a tone over whole periods is no white noise:
    // its power is the theory's, but held in fewer bins, whose highest stand higher.)
    const int W = 800, H = 420;
    LabSettings s;
    s.SpectrumLimitHz = 24000.0;
    s.Dither = dsp::DitherKind::Rectangular;
    s.Traces &= ~LabTraceBit(LabTrace::Input); // the tone's line aside
    SignalParameters p = Tone(48000, 997, 16);
    p.SignalAmplitude = 0.9; // no sample clips
    Surface surface(W, H);
    LabViewReport report;
    PaintLabSpectrum(surface.canvas, W, H, p, s, 1, &report);
    const TRect plot = report.Plot;
    const double bottomDb = -180.0; // the floor at -142 dB puts the axis's bottom there
    const double mean = -98.08 + 10.0 * std::log10(2.0 / 48000.0);
    const int bins = int(std::lround(24000.0 / double(plot.Width())));
    EXPECT_NEAR(DisplayedNoiseOffsetDb(1.0), ExpectedMaximumDb(1), 0.4);
    EXPECT_NEAR(DisplayedNoiseOffsetDb(40.0), ExpectedMaximumDb(40), 0.1);
    const double dbPerRow = (10.0 - bottomDb) / double(plot.Height() - 1);
    const auto row = [&](double db) { return plot.Top + (10.0 - db) / dbPerRow; };
    // The floor's dots, and the noise: the middle of the samples' trace in each column
    // away from the tone, on average.
    std::vector<int> dots;
    double noise = 0.0;
    int columns = 0;
    for (int x = plot.Left + 40; x < plot.Right - 2; ++x) {
        int first = -1, last = -1;
        for (int y = plot.Top; y < plot.Bottom; ++y) {
            const TColor c = surface.At(x, y);
            if (c == kLabFloorColor)
                dots.push_back(y);
            if (c == kLabOutputColor || c == kLabSamplesColor) {
                first = first < 0 ? y : first;
                last = y;
            }
        }
        if (first >= 0) {
            noise += (first + last) * 0.5;
            ++columns;
        }
    }
    ASSERT_GT(dots.size(), 100u);
    const double line = row(mean + ExpectedMaximumDb(bins));
    for (int y : dots)
        EXPECT_NEAR(y, line, 1.0);
    EXPECT_NEAR(noise / columns, row(mean + 10.0 * std::log10(2.0) + ExpectedMaximumDb(bins)), 0.75 / dbPerRow)
        << "the noise's mean row; the line's " << line;
}

TEST(LabSpectrum, TheSpectrumNamesItsAnalysisAndItsTraces)
{
    // Whole periods: 997 Hz at 48 kHz in 48000 samples; otherwise 65536 samples under
    // Blackman-Harris.
    const auto texts = [](const SignalParameters& p, const LabSettings& s) {
        Surface surface(800, 280);
        LabViewReport report;
        PaintLabSpectrum(surface.canvas, 800, 280, p, s, 1, &report);
        return report;
    };
    const auto has = [](const LabViewReport& r, const std::string& text) {
        return std::any_of(r.Labels.begin(), r.Labels.end(), [&](const LabLabel& l) { return l.Text == text; });
    };
    EXPECT_TRUE(has(texts(Tone(48000, 997, 16), LabSettings{}), "FFT 48000, rectangular (997 periods)"));
    EXPECT_TRUE(has(texts(Tone(48000, 1000.0 / 3.0 + 0.001, 16), LabSettings{}), "FFT 65536, Blackman-Harris"));

    // The legend: each trace named once, its swatch in its colour; a trace left out is
    // not drawn, and its name stays.
    LabSettings noResponse;
    noResponse.Traces &= ~LabTraceBit(LabTrace::Response);
    for (const LabSettings& s : {LabSettings{}, noResponse}) {
        Surface surface(800, 280);
        LabViewReport report;
        PaintLabSpectrum(surface.canvas, 800, 280, Tone(44100, 8000, 16), s, 1, &report);
        std::vector<std::string> names;
        for (const LabLegendEntry& e : report.Legend) {
            names.push_back(e.Name);
            const int mid = (e.Rect.Top + e.Rect.Bottom) / 2;
            EXPECT_EQ(surface.At(e.Rect.Left + 2, mid) == LabTraceColor(e.Trace), e.Shown) << e.Name;
        }
        EXPECT_EQ(names, (std::vector<std::string>{"samples", "tone", "response", "output", "theory floor"}));
        int yellow = 0;
        for (int y = report.Plot.Top; y < report.Plot.Bottom; ++y)
            for (int x = report.Plot.Left; x < report.Plot.Right; ++x)
                yellow += surface.At(x, y) == kLabResponseColor;
        EXPECT_EQ(yellow > 100, s.Shows(LabTrace::Response));
    }
}

// WCAG 2's relative luminance and contrast ratio.
double Luminance(TColor c)
{
    const auto channel = [](std::uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(GetRValue(c)) + 0.7152 * channel(GetGValue(c)) + 0.0722 * channel(GetBValue(c));
}

double Contrast(TColor a, TColor b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(LabColours, EveryTextStandsOnItsGroundAtFourAndAHalfToOne)
{
    for (TColor c : {kLabTextColor, kLabFigureColor, kLabHiddenColor})
        EXPECT_GE(Contrast(c, kLabGroundColor), 4.5) << c;
    // And every text that the views write: those of both views at their default settings.
    Surface spectrum(800, 280), view(800, 280);
    LabViewReport a, b;
    PaintLabSpectrum(spectrum.canvas, 800, 280, Tone(44100, 30000, 16), LabSettings{}, 1, &a);
    LabSettings zoomed;
    zoomed.ErrorZoom = 1000.0;
    zoomed.Traces = LabTraceBit(LabTrace::Input);
    PaintLabView(view.canvas, 800, 280, Tone(44100, 8000, 16), zoomed, 1, &b);
    for (const LabViewReport* r : {&a, &b})
        for (const LabLabel& l : r->Labels)
            EXPECT_GE(Contrast(l.Color, kLabGroundColor), 4.5) << l.Text;
    // The old palette's blue on black did not: 2.44.
    EXPECT_NEAR(Contrast(clBlue, clBlack), 2.44, 0.01);
}

// A colour as a dichromat sees it, by the matrices of Machado, Oliveira and Fernandes
// (2009, severity 1) on linear RGB, in CIE L*a*b* (D65).
std::array<double, 3> Seen(TColor c, const double (*m)[3])
{
    const auto linear = [](std::uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    const double in[3] = {linear(GetRValue(c)), linear(GetGValue(c)), linear(GetBValue(c))};
    double rgb[3];
    for (int i = 0; i < 3; ++i)
        rgb[i] = m ? std::clamp(m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2], 0.0, 1.0) : in[i];
    const double X = (0.4124 * rgb[0] + 0.3576 * rgb[1] + 0.1805 * rgb[2]) / 0.95047;
    const double Y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
    const double Z = (0.0193 * rgb[0] + 0.1192 * rgb[1] + 0.9505 * rgb[2]) / 1.08883;
    const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
    return {116.0 * f(Y) - 16.0, 500.0 * (f(X) - f(Y)), 200.0 * (f(Y) - f(Z))};
}

// The smallest CIE76 distance between two of the colours, as a dichromat sees them.
double ClosestPair(const std::vector<TColor>& colours, const double (*m)[3])
{
    double closest = 1e9;
    for (std::size_t i = 0; i < colours.size(); ++i)
        for (std::size_t j = i + 1; j < colours.size(); ++j) {
            const auto a = Seen(colours[i], m), b = Seen(colours[j], m);
            closest = std::min(closest, std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]));
        }
    return closest;
}

TEST(LabColours, RedGreenColourBlindnessTellsTheTracesOfAViewApart)
{
    static const double protanopia[3][3]
        = {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}};
    static const double deuteranopia[3][3]
        = {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}};
    const std::vector<TColor> timeView{kLabInputColor, kLabSamplesColor, kLabOutputColor, kLabErrorColor};
    const std::vector<TColor> spectrum{kLabInputColor, kLabSamplesColor, kLabOutputColor, kLabResponseColor, kLabFloorColor};
    for (const double(*m)[3] : {static_cast<const double(*)[3]>(nullptr), protanopia, deuteranopia}) {
        EXPECT_GT(ClosestPair(timeView, m), 15.0);
        EXPECT_GT(ClosestPair(spectrum, m), 15.0);
    }
    // The old lime and yellow were 8 apart to a protanope.
    EXPECT_LT(ClosestPair({clLime, clYellow}, protanopia), 10.0);
}

} // namespace
