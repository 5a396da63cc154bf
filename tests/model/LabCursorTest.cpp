// The spectrum's hover readout: the frequency at a column from the axis's closed form, the
// levels there from a direct DFT of samples quantised here and from the reconstructions'
// responses in closed form, and the lines named for a table of tones.
#include "model/LabCursor.h"
#include "model/LabSpectrum.h"
#include "dsp/Spectrum.h"
#include "gfx/Canvas.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kW = 624, kH = 180;

SignalParameters Tone(double fs, double f, double bits, double amplitude = 1.0)
{
    return SignalParameters{fs, f, amplitude, 0.0, 10.0, 10.0 * fs / f, bits, 1.0, true, true, false, false};
}

// The view as painted, for where its plot lies and what it drew there.
struct Painted {
    Painted(const SignalParameters& p, const LabSettings& s, int width = kW, int height = kH)
        : image(width, height, QImage::Format_RGB32), canvas(&image)
    {
        PaintLabSpectrum(canvas, width, height, p, s, 1, &report);
    }
    bool ColumnHolds(int x, TColor color)
    {
        for (int y = report.Plot.Top; y < report.Plot.Bottom; ++y)
            if (canvas.Pixel(x, y) == color)
                return true;
        return false;
    }
    QImage image;
    TCanvas canvas;
    LabViewReport report;
};

// The column of the plot, counted from its left edge, that shows hz: the axis's closed form.
int ColumnOf(double hz, double limit, bool log, int columns)
{
    const double u = log ? std::log(hz / (limit / 1000.0)) / std::log(1000.0) : hz / limit;
    return int(std::floor(u * columns));
}

double Sinc(double x) { return x == 0.0 ? 1.0 : std::sin(kPi * x) / (kPi * x); }

double Db(double gain) { return 20.0 * std::log10(gain); }

TEST(LabCursor, TheFrequencyAtAColumnIsTheAxissClosedForm)
{
    struct Case {
        bool log;
        double limit;
    } cases[] = {{false, 3.0 * 44100.0}, {true, 3.0 * 44100.0}, {false, 20000.0}, {true, 1e6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.log ? "log " : "linear ") + std::to_string(c.limit));
        LabSettings s;
        s.LogFrequency = c.log;
        s.SpectrumLimitHz = c.limit;
        const SignalParameters p = Tone(44100, 8000, 16);
        Painted view(p, s);
        const LabSpectrumColumns columns = MeasureLabSpectrumColumns(p, s, kW, kH);
        // The plot where the painter put it, its axis over the plot's width.
        const TRect plot = view.report.Plot;
        EXPECT_EQ(columns.Plot, plot);
        const int width = plot.Width();
        const auto at = [&](double x) {
            return c.log ? c.limit / 1000.0 * std::pow(1000.0, x / width) : c.limit * x / width;
        };
        for (int col : {0, 1, width / 3, width / 2, width - 1}) {
            const LabSpectrumCursor cursor = SpectrumCursorAt(columns, plot.Left + col);
            ASSERT_TRUE(cursor.InPlot) << col;
            EXPECT_NEAR(cursor.LowHz, at(col), 1e-9 * c.limit) << col;
            EXPECT_NEAR(cursor.HighHz, at(col + 1), 1e-9 * c.limit) << col;
            EXPECT_NEAR(cursor.FrequencyHz, (at(col) + at(col + 1)) / 2, 1e-9 * c.limit) << col;
        }
        for (int x : {plot.Left - 1, plot.Right, -5, kW + 5}) {
            EXPECT_FALSE(SpectrumCursorAt(columns, x).InPlot) << x;
            EXPECT_EQ(FormatSpectrumCursor(SpectrumCursorAt(columns, x)), "") << x;
        }
        // The tone's line stands in the column that the axis gives it, and is named there.
        if (8000.0 <= c.limit) {
            const int x = plot.Left + ColumnOf(8000.0, c.limit, c.log, width);
            EXPECT_TRUE(view.ColumnHolds(x, kLabInputColor));
            EXPECT_FALSE(view.ColumnHolds(x - 1, kLabInputColor));
            EXPECT_FALSE(view.ColumnHolds(x + 1, kLabInputColor));
            const LabSpectrumCursor cursor = SpectrumCursorAt(columns, x);
            ASSERT_TRUE(cursor.Line);
            EXPECT_EQ(cursor.Line->Is, LabSpectrumLine::Kind::Tone);
            EXPECT_EQ(cursor.Line->FrequencyHz, 8000.0);
        }
    }
}

// The samples quantised here: round to nearest on a step of 2^(1 - bits), halves away from
// zero, the tone below full scale so that nothing clips.
std::vector<double> QuantisedSamples(double fs, double f, double amplitude, double bits, std::size_t count)
{
    const double step = std::pow(2.0, 1.0 - bits);
    std::vector<double> x(count);
    for (std::size_t n = 0; n < count; ++n)
        x[n] = std::round(amplitude * std::sin(2.0 * kPi * f * double(n) / fs) / step) * step;
    return x;
}

// A direct DFT of the windowed samples, bin by bin, in dB relative to full scale as the
// spectrum states it: 20 log10(2 |X[k]| / sum w), |X[k]| / sum w at 0 and half the rate.
class DirectSpectrum {
public:
    DirectSpectrum(const std::vector<double>& x, bool blackmanHarris) : n_(x.size()), x_(x), cos_(n_), sin_(n_)
    {
        for (std::size_t i = 0; i < n_; ++i) {
            const double t = 2.0 * kPi * double(i) / double(n_);
            cos_[i] = std::cos(t);
            sin_[i] = std::sin(t);
            const double w = blackmanHarris
                ? 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t)
                : 1.0;
            x_[i] *= w;
            sumW_ += w;
        }
    }
    double LevelDb(std::size_t k) const
    {
        double re = 0.0, im = 0.0;
        for (std::size_t i = 0; i < n_; ++i) {
            const std::size_t m = (k * i) % n_;
            re += x_[i] * cos_[m];
            im -= x_[i] * sin_[m];
        }
        const bool edge = k == 0 || 2 * k == n_;
        return Db((edge ? 1.0 : 2.0) * std::hypot(re, im) / sumW_);
    }
    std::size_t Length() const { return n_; }

private:
    std::size_t n_;
    std::vector<double> x_, cos_, sin_;
    double sumW_ = 0.0;
};

// What a column from fa to fb shows of the samples' spectrum, which repeats every fs and
// is mirrored about each multiple of it: the highest of the bins nearest every frequency of
// the column, or of the one bin nearest its centre where the column is narrower than a
// bin; and that bin's frequency on the column, unfolded.
struct ColumnMaximum {
    double LevelDb = -std::numeric_limits<double>::infinity();
    double FrequencyHz = 0.0;
};
ColumnMaximum ColumnMaximumOf(const DirectSpectrum& dft, double fs, double fa, double fb)
{
    const double bin = fs / double(dft.Length());
    const auto folded = [&](double g) {
        const double r = std::fmod(g, fs);
        return std::min(r, fs - r);
    };
    ColumnMaximum best;
    std::vector<double> at;
    if (fb - fa < bin)
        at.push_back((fa + fb) / 2);
    else {
        for (double g = fa; g < fb; g += bin / 8)
            at.push_back(g);
        at.push_back(fb);
    }
    std::size_t last = std::size_t(-1);
    for (double g : at) {
        const auto k = std::size_t(std::round(folded(g) / bin));
        if (k == last)
            continue;
        last = k;
        const double db = dft.LevelDb(k);
        // The bin's own frequency near g: k bins above a multiple of the rate, or below one.
        const double multiple = std::round(g / fs) * fs;
        const double unfolded = g >= multiple ? multiple + double(k) * bin : multiple - double(k) * bin;
        if (db > best.LevelDb)
            best = ColumnMaximum{db, unfolded};
    }
    return best;
}

TEST(LabCursor, TheLevelsAtAColumnAreTheHighestOfItsBinsAndWhatTheHoldKeepsOfThem)
{
    // 1001 Hz at 48 kHz on 8 bits, through the hold, up to 1.5 x the sample rate: in the
    // base band, the mirrored band above half the rate (the image fs - f), across half the
    // rate and across the rate, and above it (fs + f). On the logarithmic axis up to 50 kHz,
    // 61 Hz stands in a column narrower than a bin, its third harmonic (the quantiser's) in
    // one a few bins wide. Over whole periods (48000 samples, a rectangular window) and, at
    // 1001.3 Hz, under the Blackman-Harris window.
    const double fs = 48000.0, bits = 8.0, amplitude = 0.9;
    struct Case {
        double f;
        bool log;
        double limit;
        std::vector<double> at; // frequencies whose columns are read
    } cases[] = {
        {1001.0, false, 1.5 * fs, {1001.0, 5000.0, 24000.0, 30000.0, 46999.0, 48000.0, 49001.0}},
        {61.0, true, 50000.0, {60.4, 60.7, 61.0, 61.3, 61.6, 183.0, 24000.0, 47939.0}},
        {1001.3, false, 1.5 * fs, {1001.3, 20000.0, 46998.7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.f) + (c.log ? " log" : " linear"));
        LabSettings s;
        s.Reconstruction = dsp::ReconstructionKind::ZeroOrderHold;
        s.SpectrumLimitHz = c.limit;
        s.LogFrequency = c.log;
        const SignalParameters p = Tone(fs, c.f, bits, amplitude);
        const dsp::SampleSpectrum analysed = dsp::AnalyseSamples(LabTone(p, s));
        ASSERT_EQ(analysed.WholePeriods, c.f != 1001.3);
        const DirectSpectrum dft(QuantisedSamples(fs, c.f, amplitude, bits, analysed.Length), !analysed.WholePeriods);

        const LabSpectrumColumns columns = MeasureLabSpectrumColumns(p, s, kW, kH);
        const int width = columns.Plot.Width();
        for (double g : c.at) {
            SCOPED_TRACE(g);
            const int col = ColumnOf(g, c.limit, c.log, width);
            const LabSpectrumCursor cursor = SpectrumCursorAt(columns, columns.Plot.Left + col);
            ASSERT_TRUE(cursor.SamplesDb && cursor.OutputDb && cursor.ResponseDb);
            const ColumnMaximum expected = ColumnMaximumOf(dft, fs, cursor.LowHz, cursor.HighHz);
            // Bins that the tone's harmonics barely reach hold rounding's noise in either
            // transform: there both stand far below anything the axis shows.
            if (expected.LevelDb > -250.0)
                EXPECT_NEAR(*cursor.SamplesDb, expected.LevelDb, 1e-6);
            else
                EXPECT_LT(*cursor.SamplesDb, -250.0);
            EXPECT_NEAR(*cursor.ResponseDb, Db(std::fabs(Sinc(cursor.FrequencyHz / fs))), 1e-6);
            // Where the tone or an image stands alone in the column, the output holds it as
            // the hold's |sinc| weighs it.
            if (g == c.f || g == fs - c.f || g == fs + c.f)
                EXPECT_NEAR(*cursor.OutputDb, expected.LevelDb + Db(std::fabs(Sinc(expected.FrequencyHz / fs))), 1e-6);
            else
                EXPECT_LE(*cursor.OutputDb, *cursor.SamplesDb); // |sinc| is at most 1
            // The floor as the display shows noise: the bin's mean level, 6.02 bits + 1.76 dB
            // below full scale and 10 log10(2 / N) more for the bin's share (rectangular
            // window), raised as the highest of the column's bins stands above their mean.
            if (analysed.WholePeriods) {
                ASSERT_TRUE(cursor.FloorDb);
                const double bin = fs / double(analysed.Length);
                const double bins = std::round((cursor.HighHz - cursor.LowHz) / bin);
                EXPECT_NEAR(*cursor.FloorDb,
                    -(6.02 * bits + 1.76) + 10.0 * std::log10(2.0 / double(analysed.Length))
                        + DisplayedNoiseOffsetDb(bins),
                    1e-9);
            }
        }
    }
}

TEST(LabCursor, TheResponseIsTheReconstructionsClosedForm)
{
    // |sinc(f T)| for the hold, sinc^2(f T) for the straight lines, and the hold through a
    // fourth-order Butterworth low-pass at half the rate, |sinc(f T)| / sqrt(1 + (f / fc)^8).
    const double fs = 44100.0;
    struct Case {
        dsp::ReconstructionKind kind;
        double (*gain)(double f, double fs);
    } cases[] = {
        {dsp::ReconstructionKind::ZeroOrderHold, [](double f, double fs) { return std::fabs(Sinc(f / fs)); }},
        {dsp::ReconstructionKind::Linear, [](double f, double fs) { return Sinc(f / fs) * Sinc(f / fs); }},
        {dsp::ReconstructionKind::Butterworth,
            [](double f, double fs) { return std::fabs(Sinc(f / fs)) / std::sqrt(1.0 + std::pow(f / (fs / 2), 8.0)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        LabSettings s;
        s.Reconstruction = c.kind;
        s.Order = 4;
        const LabSpectrumColumns columns = MeasureLabSpectrumColumns(Tone(fs, 8000, 16), s, kW, kH);
        for (int x = columns.Plot.Left; x < columns.Plot.Right; x += 37) {
            const LabSpectrumCursor cursor = SpectrumCursorAt(columns, x);
            ASSERT_TRUE(cursor.ResponseDb) << x;
            EXPECT_NEAR(*cursor.ResponseDb, Db(c.gain(cursor.FrequencyHz, fs)), 1e-6) << x;
        }
    }
}

TEST(LabCursor, TheLinesAreNamedWithTheirExactFrequencies)
{
    using Kind = LabSpectrumLine::Kind;
    using Form = LabSpectrumLine::Form;
    const unsigned all = kAllLabTraces;
    const unsigned noSpectra = all & ~(LabTraceBit(LabTrace::Samples) | LabTraceBit(LabTrace::Output));
    const unsigned none = 0;
    struct Case {
        double fs, f;
        bool log;
        unsigned traces;
        double at;     // the cursor at this frequency's column
        int offset;    // and this many columns to its right
        std::string expected; // the line's name and exact frequency, or empty for none
    } cases[] = {
        // A tone below half the rate: the tone and its images.
        {44100, 8000, false, all, 8000, 0, "tone 8000"},
        {44100, 8000, false, all, 8000, 3, "tone 8000"},
        {44100, 8000, false, all, 8000, -3, "tone 8000"},
        {44100, 8000, false, all, 8000, 4, ""},
        {44100, 8000, false, all, 36100, 0, "image fs - f 36100"},
        {44100, 8000, false, all, 52100, -2, "image fs + f 52100"},
        {44100, 8000, false, all, 80200, 1, "image 2 fs - f 80200"},
        {44100, 8000, false, all, 20000, 0, ""},
        {44100, 8000, true, all, 80200, 0, "image 2 fs - f 80200"},
        {44100, 8000, true, all, 8000, 0, "tone 8000"},
        // Above half the rate: the alias goes before the image that falls on it, the tone
        // before the image on it.
        {44100, 30000, false, all, 14100, 0, "alias 14100"},
        {44100, 30000, false, all, 30000, 0, "tone 30000"},
        {44100, 30000, false, all, 58200, 0, "image 2 fs - f 58200"},
        {44100, 30000, false, all, 74100, 0, "image fs + f 74100"},
        // Above the rate: its alias f - fs and the image 2 fs - f.
        {44100, 50000, false, all, 5900, 0, "alias 5900"},
        {44100, 50000, false, all, 38200, 0, "image 2 fs - f 38200"},
        {44100, 50000, false, all, 94100, 0, "image fs + f 94100"},
        // Near 2 fs, two images 2 kHz apart (about 8 columns): each where it stands, the
        // nearer between them, neither at 2 fs itself.
        {44100, 1000, false, all, 87200, 0, "image 2 fs - f 87200"},
        {44100, 1000, false, all, 89200, 0, "image 2 fs + f 89200"},
        {44100, 1000, false, all, 87200, 2, "image 2 fs - f 87200"},
        {44100, 1000, false, all, 89200, -3, "image 2 fs + f 89200"},
        {44100, 1000, false, all, 88200, 0, ""},
        // Above three times the rate, off the axis: its alias f - 3 fs, and images on
        // either side of the multiples of the rate.
        {1000, 3100, false, all, 100, 0, "alias 100"},
        {1000, 3100, false, all, 900, 0, "image 4 fs - f 900"},
        {1000, 3100, false, all, 1100, 0, "image f - 2 fs 1100"},
        {1000, 3100, false, all, 1900, 0, "image 5 fs - f 1900"},
        {1000, 3100, false, all, 2100, 0, "image f - fs 2100"},
        // Lines of traces that are not drawn are not named; the alias's mark always is.
        {44100, 8000, false, noSpectra, 8000, 0, "tone 8000"},
        {44100, 8000, false, noSpectra, 36100, 0, ""},
        {44100, 8000, false, LabTraceBit(LabTrace::Samples), 8000, 0, "tone 8000"},
        {44100, 30000, false, none, 30000, 0, ""},
        {44100, 30000, false, none, 14100, 0, "alias 14100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.f) + " at " + std::to_string(c.at) + " + " + std::to_string(c.offset)
            + (c.log ? " log" : ""));
        LabSettings s;
        s.LogFrequency = c.log;
        s.Traces = c.traces;
        const SignalParameters p = Tone(c.fs, c.f, 16);
        const LabSpectrumColumns columns = MeasureLabSpectrumColumns(p, s, kW, kH);
        const int x = columns.Plot.Left + ColumnOf(c.at, 3.0 * c.fs, c.log, columns.Plot.Width()) + c.offset;
        const LabSpectrumCursor cursor = SpectrumCursorAt(columns, x);
        ASSERT_TRUE(cursor.InPlot);
        std::string got;
        if (cursor.Line) {
            char hz[32];
            std::snprintf(hz, sizeof hz, "%.17g", cursor.Line->FrequencyHz);
            got = LabSpectrumLineName(*cursor.Line) + " " + hz;
            // The name and the numbers agree.
            const LabSpectrumLine& l = *cursor.Line;
            if (l.Is == Kind::Image) {
                const double k = l.Multiple, expected = l.Of == Form::Plus ? k * c.fs + c.f
                    : l.Of == Form::Minus                                  ? k * c.fs - c.f
                                                                           : c.f - k * c.fs;
                EXPECT_EQ(l.FrequencyHz, expected);
            }
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST(LabCursor, TheReadoutIsOneLineOfTheTracesShown)
{
    LabSpectrumLine image{LabSpectrumLine::Kind::Image, 2.0, LabSpectrumLine::Form::Minus, 80200.0};
    LabSpectrumLine tone{LabSpectrumLine::Kind::Tone, 0.0, LabSpectrumLine::Form::Plus, 8000.0};
    LabSpectrumLine above{LabSpectrumLine::Kind::Image, 3.0, LabSpectrumLine::Form::ToneMinus, 1234.0};
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        LabSpectrumCursor cursor;
        std::string expected;
    } cases[] = {
        {{true, 11900, 12180, 12040, -3.04, -3.1, -0.06, std::nullopt, image},
            "12.04 kHz: samples -3.0 dB, output -3.1 dB, response -0.1 dB \u00b7 image 2 fs - f at 80.2 kHz"},
        {{true, 7900, 8100, 8000, -0.02, -inf, std::nullopt, -120.46, tone},
            "8 kHz: samples 0.0 dB, output -inf dB, theory floor -120.5 dB \u00b7 tone at 8 kHz"},
        {{true, 400, 600, 500, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, "500 Hz"},
        {{true, 1e6, 1.1e6, 1.05e6, std::nullopt, std::nullopt, std::nullopt, std::nullopt, above},
            "1.05 MHz \u00b7 image f - 3 fs at 1.234 kHz"},
        {{false, 0, 0, 0, -3.0, -3.0, -3.0, -3.0, tone}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatSpectrumCursor(c.cursor), c.expected);

    // From the view at the default settings, over the tone's image 2 fs - f.
    const LabSpectrumColumns columns = MeasureLabSpectrumColumns(Tone(44100, 8000, 16), LabSettings{}, kW, kH);
    const int x = columns.Plot.Left + ColumnOf(80200, 3 * 44100, false, columns.Plot.Width());
    const std::string text = FormatSpectrumCursor(SpectrumCursorAt(columns, x));
    EXPECT_NE(text.find(": samples "), std::string::npos) << text;
    EXPECT_NE(text.find(", output "), std::string::npos) << text;
    EXPECT_NE(text.find(", theory floor "), std::string::npos) << text;
    EXPECT_NE(text.find(" \u00b7 image 2 fs - f at 80.2 kHz"), std::string::npos) << text;
}

TEST(LabCursor, WhereTheViewDrawsNoTracesTheReadoutSaysNoLevels)
{
    // A sample rate of 0 (the paint faults) and a view of no area show nothing; a tone
    // that is not finite leaves the axes, whose frequency is still read.
    LabSettings s;
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(SpectrumCursorAt(Tone(0, 8000, 16), s, kW, kH, kW / 2).InPlot);
    EXPECT_FALSE(SpectrumCursorAt(Tone(44100, 8000, 16), s, 0, kH, 0).InPlot);
    EXPECT_FALSE(SpectrumCursorAt(Tone(44100, 8000, 16), s, kW, 0, kW / 2).InPlot);
    const LabSpectrumCursor axes = SpectrumCursorAt(Tone(44100, inf, 16), s, kW, kH, kW / 2);
    EXPECT_TRUE(axes.InPlot);
    EXPECT_GT(axes.FrequencyHz, 0.0);
    EXPECT_FALSE(axes.SamplesDb || axes.OutputDb || axes.ResponseDb || axes.FloorDb || axes.Line);
    // Nothing quantised: no floor; a trace switched off: no level for it.
    s.Traces &= ~LabTraceBit(LabTrace::Output);
    const LabSpectrumCursor exact = SpectrumCursorAt(Tone(44100, 8000, 2000), s, kW, kH, kW / 2);
    EXPECT_TRUE(exact.SamplesDb && exact.ResponseDb);
    EXPECT_FALSE(exact.FloorDb || exact.OutputDb);
}

} // namespace
