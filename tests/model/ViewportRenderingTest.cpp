// The viewport picture, checked against pixels worked out here: a straight painting of
// every step with plain arithmetic, and the figures of the default picture.
#include "model/ViewportRendering.h"
#include "gfx/Canvas.h"
#include "platform_base/Exceptions.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr TColor kGuide = RGB(0x12, 0x34, 0x56);
constexpr double kTwoPi = 6.283185307179586;

// An image with a margin of guide pixels around the viewport, which sits at (margin, margin).
struct Surface {
    Surface(int width, int height, int margin = 3)
        : image(width + 2 * margin, height + 2 * margin, QImage::Format_RGB32), canvas(&image)
    {
        image.fill(ColorToPixel(kGuide));
        canvas.SetOrigin(margin, margin);
    }
    // Canvas coordinates; the guide colour outside the image.
    TColor At(int x, int y) const { return canvas.Pixel(x, y).value_or(kGuide); }
    QImage image;
    TCanvas canvas;
};

::testing::AssertionResult SameImage(const QImage& got, const QImage& want)
{
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << "sizes differ";
    long differ = 0;
    std::string first;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            if (got.pixel(x, y) != want.pixel(x, y) && differ++ == 0)
                first = "first at image (" + std::to_string(x) + ", " + std::to_string(y) + "): got "
                    + std::to_string(got.pixel(x, y) & 0xFFFFFF) + ", want " + std::to_string(want.pixel(x, y) & 0xFFFFFF);
    if (differ)
        return ::testing::AssertionFailure() << differ << " pixels differ, " << first;
    return ::testing::AssertionSuccess();
}

SignalParameters Defaults()
{
    return SignalParameters{44100, 8000, 1, 0, 10, 55.125, 16, 1, true, true, false, false};
}

SignalParameters AllTraces(SignalParameters p)
{
    p.ShowInput = p.ShowDigital = p.ShowOutput = p.ShowDifference = true;
    return p;
}

int Trunc(double v)
{
    if (std::isnan(v))
        return 0;
    return int(std::clamp(std::trunc(v), double(INT_MIN), double(INT_MAX)));
}

// Raised by the reference painting where a sample's quantisation leaves the double range.
struct ReferenceFault {};

// How the reference may differ from the steps as written, to show what a test tells apart.
struct ReferenceOptions {
    // The bars and the output drawn at these times instead of at every sample.
    const std::vector<double>* sampleTimes = nullptr;
    // The error's next sample taken at (k + 1) x T, k = floor(t / T), not at t0 + T.
    bool nextSampleAtNextInstant = false;
};

// Every step painted as written, with plain double arithmetic and one canvas call per point
// and bar. For parameter sets whose loops end on their own.
void ReferencePaint(TCanvas& c, int width, int height, const SignalParameters& p, const ReferenceOptions& o = {})
{
    const double W = width, H = height, Mid = H * 0.5;
    const double SamplePeriod = 1.0 / p.SampleRate;
    const double Span = p.ViewportSamples * SamplePeriod;
    const double Start = 0.0, End = Span + Start;
    const double PixelTime = (End - Start) / W;
    const double Step = 2.0 / std::pow(2.0, p.ViewportBits);
    const auto value = [&](double t) { return std::sin(kTwoPi * t * p.SignalFrequency + p.SignalPhase) * p.SignalAmplitude; };
    const auto quantize = [&](double v) {
        const double u = Step * 0.5 + v;
        if (std::isinf(u / Step))
            throw ReferenceFault{};
        return u > 0 ? std::floor(u / Step) * Step : std::ceil(u / Step) * Step;
    };
    const auto X = [&](double t) { return (t - Start) / Span * W; };
    const auto Y = [&](double v) { return Mid - v * p.AmplitudeZoom * H * 0.5; };
    const auto forEachSample = [&](const std::function<void(double)>& body) {
        if (o.sampleTimes)
            for (const double t : *o.sampleTimes)
                body(t);
        else
            for (double t = Start; t < End; t += SamplePeriod)
                body(t);
    };

    c.Brush.SetColor(clBlack);
    c.FillRect(TRect{0, 0, Trunc(W), Trunc(H)});
    c.Pen.Width = 1;
    c.Pen.Color = clBlue;
    c.MoveTo(0, Trunc(Mid));
    c.LineTo(Trunc(W), Trunc(Mid));
    c.Brush.SetColor(clBlue);
    if (p.ShowDigital) {
        const double BarWidth = SamplePeriod / Span * W;
        forEachSample([&](double t) {
            const double y = Y(quantize(value(t)));
            const double x = X(t);
            if (y < Mid)
                c.FillRect(TRect{Trunc(x - 1), Trunc(y), Trunc(x + BarWidth + 1), Trunc(Mid)});
            else
                c.FillRect(TRect{Trunc(x - 1), Trunc(Mid + 1), Trunc(x + BarWidth + 1), Trunc(y + 1)});
        });
    }
    c.MoveTo(0, Trunc(Mid));
    c.Pen.Color = clLime;
    if (p.ShowInput)
        for (double t = Start; t < End; t += PixelTime)
            c.LineTo(Trunc(X(t)), Trunc(Y(value(t))));
    c.MoveTo(0, Trunc(Mid));
    c.Pen.Color = clFuchsia;
    if (p.ShowOutput)
        forEachSample([&](double t) { c.LineTo(Trunc(X(t)), Trunc(Y(quantize(value(t))))); });
    c.MoveTo(0, Trunc(Mid));
    c.Pen.Color = clRed;
    if (p.ShowDifference)
        for (double t = Start; t < End; t += PixelTime) {
            const double a = value(t);
            const double t0 = std::floor(t / SamplePeriod) * SamplePeriod;
            const double q0 = quantize(value(t0));
            const double q1 = o.nextSampleAtNextInstant
                ? quantize(value((std::floor(t / SamplePeriod) + 1) * SamplePeriod))
                : quantize(std::sin((t0 + SamplePeriod) * kTwoPi * p.SignalFrequency + p.SignalPhase) * p.SignalAmplitude);
            const double r = q0 + (q1 - q0) / SamplePeriod * (t - t0);
            c.LineTo(Trunc(X(t)), Trunc(Y(a - r)));
        }
}

// The reference picture on a fresh surface; painting stops where the reference faults.
Surface Reference(int width, int height, const SignalParameters& p, bool* faulted = nullptr)
{
    Surface s(width, height);
    try {
        ReferencePaint(s.canvas, width, height, p);
        if (faulted)
            *faulted = false;
    } catch (const ReferenceFault&) {
        if (faulted)
            *faulted = true;
    }
    return s;
}

// p with edit made to it.
SignalParameters With(SignalParameters p, const std::function<void(SignalParameters&)>& edit)
{
    edit(p);
    return p;
}

} // namespace

TEST(PaintViewport, MatchesAStraightPaintingOfEveryStep)
{
    const struct {
        const char* name;
        SignalParameters params;
        int width, height;
        TPenStyle style = psSolid; // the canvas's pen as the paint finds it
    } cases[] = {
        {"defaults", Defaults(), 624, 180},
        {"all four traces", AllTraces(Defaults()), 624, 180},
        {"all four at full HD", AllTraces(Defaults()), 1920, 1080},
        {"3 bits, phase 45, zoom 2, odd height", With(AllTraces(Defaults()), [](SignalParameters& p) {
             p.ViewportBits = 3;
             p.SignalPhase = 0.7853981633974483;
             p.AmplitudeZoom = 2;
             p.SignalAmplitude = 0.8;
         }), 300, 101},
        {"1 bit beyond full scale", With(AllTraces(Defaults()), [](SignalParameters& p) {
             p.ViewportBits = 1;
             p.SignalAmplitude = 1.7;
         }), 97, 33},
        {"about 9 samples per column", With(AllTraces(Defaults()), [](SignalParameters& p) {
             p.SampleRate = 4.41e6;
             p.ViewportSamples = 5512.5;
         }), 624, 180},
        {"about 275 samples per column", With(AllTraces(Defaults()), [](SignalParameters& p) {
             p.SampleRate = 44.1e6;
             p.ViewportSamples = 55125;
             p.ViewportBits = 4;
         }), 200, 80},
        {"frequency just below the sample rate", With(AllTraces(Defaults()), [](SignalParameters& p) {
             p.SampleRate = 8000;
             p.SignalFrequency = 7900;
             p.ViewportSamples = 50 * 8000 / 7900.0;
         }), 624, 180},
        {"fewer samples than one: a bar wider than the viewport", With(AllTraces(Defaults()), [](SignalParameters& p) {
             p.ViewportSamples = 0.55125;
             p.SignalPhase = 1.0;
         }), 624, 180},
        {"two wide bars", With(AllTraces(Defaults()), [](SignalParameters& p) {
             p.ViewportSamples = 1.5;
             p.SignalPhase = -2.0;
         }), 624, 180},
        {"a falling quarter period ending in a column of its own", With(AllTraces(Defaults()), [](SignalParameters& p) {
             p.SampleRate = 4.41e6;
             p.SignalPhase = 1.5707963267948966;
             p.ViewportSamples = 0.25 * 4.41e6 / 8000;
         }), 20, 180},
        {"a dashed pen left on the canvas", With(AllTraces(Defaults()), [](SignalParameters& p) {
             p.SampleRate = 4.41e6;
             p.ViewportSamples = 5512.5;
             p.AmplitudeZoom = 20;
         }), 624, 180, psDash},
        // The sines' bound: values that fall on a quantiser's edge, where only the exact
        // sine tells the level, and an error so zoomed that the bound spans many rows.
        {"samples on the quantiser's edges", With(AllTraces(Defaults()), [](SignalParameters& p) {
             p.ViewportBits = 1;
             p.SignalAmplitude = 0.5;
             p.SignalPhase = 1.5707963267948966;
             p.SampleRate = 32000;
             p.ViewportSamples = 40;
         }), 624, 180},
        {"an error zoomed beyond the sines' bound", With(AllTraces(Defaults()), [](SignalParameters& p) {
             p.ShowInput = false;
             p.SampleRate = 8e6;
             p.ViewportSamples = 10000;
             p.ViewportBits = 40;
             p.AmplitudeZoom = 1e12;
         }), 624, 180},
        {"one pixel", AllTraces(Defaults()), 1, 1},
        {"a narrow strip", AllTraces(Defaults()), 7, 180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Surface want(c.width, c.height);
        want.canvas.Pen.Style = c.style;
        ReferencePaint(want.canvas, c.width, c.height, c.params);
        Surface got(c.width, c.height);
        got.canvas.Pen.Style = c.style;
        PaintViewport(got.canvas, c.width, c.height, c.params);
        EXPECT_TRUE(SameImage(got.image, want.image));
    }
}

TEST(PaintViewport, DefaultBarsAreTheSampleAndHoldStaircase)
{
    SignalParameters p = Defaults();
    p.ShowInput = false;
    QImage want(624, 180, QImage::Format_RGB32);
    want.fill(ColorToPixel(clBlack));
    for (int x = 0; x < 624; ++x)
        want.setPixel(x, 90, ColorToPixel(clBlue));
    // Bars at t = 0, T, ..., 55 T (T = 1/44100 s), each from the axis to its 16-bit level,
    // from one pixel left of the sample to one pixel past its width of 624 / 55.125 pixels.
    const double T = 1.0 / 44100, Span = 55.125 * T, Step = 2.0 / 65536, BarWidth = 624 / 55.125;
    int bars = 0;
    for (double t = 0; t < Span; t += T, ++bars) {
        const double u = Step * 0.5 + std::sin(kTwoPi * t * 8000);
        const double q = (u > 0 ? std::floor(u / Step) : std::ceil(u / Step)) * Step;
        const double x = t / Span * 624, y = 90 - q * 90;
        const int left = std::max(0, Trunc(x - 1)), right = std::min(624, Trunc(x + BarWidth + 1));
        const int top = y < 90 ? Trunc(y) : 91, bottom = y < 90 ? 90 : Trunc(y + 1);
        for (int yy = top; yy < bottom; ++yy)
            for (int xx = left; xx < right; ++xx)
                want.setPixel(xx, yy, ColorToPixel(clBlue));
    }
    EXPECT_EQ(bars, 56);

    Surface got(624, 180, 0);
    PaintViewport(got.canvas, 624, 180, p);
    EXPECT_TRUE(SameImage(got.image, want));
    // The first sample is exactly 0: no bar under the axis at the left edge.
    for (int y = 91; y < 180; ++y)
        EXPECT_EQ(got.At(5, y), clBlack) << y;
}

TEST(PaintViewport, SomeParameterSetsShowOnlyTheGroundAndTheAxis)
{
    SignalParameters off = Defaults();
    off.ShowInput = off.ShowDigital = false;
    const struct {
        const char* name;
        SignalParameters params;
        int width, height, axis;
    } cases[] = {
        {"all switches off", off, 624, 180, 90},
        {"all switches off, odd height", off, 100, 51, 25},
        {"one row", off, 10, 1, 0},
        {"every sample exactly 0", With(off, [](SignalParameters& p) {
             p.ShowDigital = true;
             p.SignalAmplitude = 0;
         }), 624, 180, 90},
        {"negative cycles", With(AllTraces(Defaults()), [](SignalParameters& p) { p.ViewportSamples = -55.125; }),
            624, 180, 90},
        {"negative frequency", With(AllTraces(Defaults()), [](SignalParameters& p) {
             p.SignalFrequency = -8000;
             p.ViewportSamples = -55.125;
         }), 624, 180, 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s(c.width, c.height);
        PaintViewport(s.canvas, c.width, c.height, c.params);
        int wrong = 0;
        for (int y = -3; y < c.height + 3; ++y)
            for (int x = -3; x < c.width + 3; ++x) {
                const bool inside = x >= 0 && x < c.width && y >= 0 && y < c.height;
                const TColor want = !inside ? kGuide : y == c.axis ? clBlue : clBlack;
                wrong += s.At(x, y) != want;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(PaintViewport, DefaultInputShowsExactlyTenPeriods)
{
    SignalParameters p = Defaults();
    p.ShowDigital = false;
    Surface s(624, 180);
    PaintViewport(s.canvas, 624, 180, p);
    // Scan the columns for the lime trace's highest and lowest pixel; count the separate
    // stretches of columns where it reaches the top rows and where it reaches the bottom rows.
    int peaks = 0, troughs = 0;
    bool atTop = false, atBottom = false;
    for (int x = 0; x < 624; ++x) {
        int highest = INT_MAX, lowest = INT_MIN;
        for (int y = 0; y < 180; ++y)
            if (s.At(x, y) == clLime) {
                highest = std::min(highest, y);
                lowest = std::max(lowest, y);
            }
        if (highest == INT_MAX)
            continue; // the trough's lowest point, y = 180, lies just below the viewport
        peaks += highest <= 1 && !atTop;
        troughs += lowest >= 178 && !atBottom;
        atTop = highest <= 1;
        atBottom = lowest >= 178;
    }
    EXPECT_EQ(peaks, 10);
    EXPECT_EQ(troughs, 10);
}

TEST(PaintViewport, PhaseNinetyStartsTheInputAtTheTop)
{
    SignalParameters p = Defaults();
    p.ShowDigital = false;
    p.SignalPhase = 1.5707963267948966;
    Surface s(624, 180);
    PaintViewport(s.canvas, 624, 180, p);
    // The first segment rises from the axis at the left edge to the top.
    for (int y = 0; y <= 90; ++y)
        EXPECT_EQ(s.At(0, y), clLime) << y;
    EXPECT_EQ(s.At(0, 91), clBlack);
    EXPECT_EQ(s.At(0, -1), kGuide);
}

TEST(Quantize, RoundsNegativeValuesTowardZero)
{
    EXPECT_EQ(QuantizerStep(1), 1.0);
    EXPECT_EQ(QuantizerStep(16), 2.0 / 65536);
    EXPECT_EQ(QuantizerStep(16.5), 2.0 / std::pow(2.0, 16.5));
    EXPECT_EQ(QuantizerStep(0), 2.0);
    EXPECT_EQ(QuantizerStep(-1), 4.0);
    const double s16 = 2.0 / 65536;
    const struct {
        double v, step, q;
    } cases[] = {
        {0.4, 1, 0},
        {0.5, 1, 1},
        {-0.4, 1, 0},
        {-0.5, 1, 0},
        {-1.2, 1, 0},
        {-1.4999, 1, 0},
        {-1.6, 1, -1},
        {-2, 1, -1},
        {1.2, 1, 1},
        {0, 1, 0},
        {3.7, 1, 4}, // nothing is clipped to full scale
        {-3.7, 1, -3},
        {0.5 * s16, s16, s16},
        {0.49 * s16, s16, 0},
        {-2 * s16, s16, -s16},
        {1.0, s16, 1.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Quantize(c.v, c.step), c.q) << c.v << " with step " << c.step;
}

TEST(Quantize, FaultsOnAQuotientBeyondTheRange)
{
    EXPECT_THROW(Quantize(8.0, std::ldexp(1.0, -1022)), EOverflow);
    EXPECT_THROW(QuantizerStep(1024), EOverflow);
    EXPECT_THROW(QuantizerStep(-1080), EZeroDivide); // 2^-1080 is 0 in a double
}

TEST(PaintViewport, AFaultLeavesWhatWasDrawn)
{
    enum Drawn { Nothing, GroundAndAxis, ReferenceUntilItsFault };
    const struct {
        const char* name;
        SignalParameters params;
        int width;
        std::string message;
        Drawn drawn;
    } cases[] = {
        {"sample rate 0", With(AllTraces(Defaults()), [](SignalParameters& p) {
             p.SampleRate = 0;
             p.ViewportSamples = 0;
         }), 624, "Floating point division by zero", Nothing},
        {"width 0", AllTraces(Defaults()), 0, "Floating point division by zero", Nothing},
        {"width 0 and zero cycles", With(Defaults(), [](SignalParameters& p) { p.ViewportSamples = 0; }), 0,
            "Invalid floating point operation", Nothing},
        {"zero cycles with the bars on", With(AllTraces(Defaults()), [](SignalParameters& p) { p.ViewportSamples = 0; }),
            624, "Floating point division by zero", GroundAndAxis},
        {"bits beyond the double range", With(Defaults(), [](SignalParameters& p) { p.ViewportBits = 1100; }), 624,
            "Floating point overflow", Nothing},
        // With a step of 2^-1022, a sample above 4 in size quantises beyond the range: the
        // samples before the first such one keep their bars.
        {"a sample beyond the quantiser's range", With(Defaults(), [](SignalParameters& p) {
             p.ShowInput = false;
             p.SignalAmplitude = 4.2;
             p.ViewportBits = 1023;
         }), 624, "Floating point overflow", ReferenceUntilItsFault},
        {"the output faults over a whole input", With(Defaults(), [](SignalParameters& p) {
             p.ShowDigital = false;
             p.ShowOutput = true;
             p.SignalAmplitude = 10;
             p.ViewportBits = 1023;
         }), 624, "Floating point overflow", ReferenceUntilItsFault},
        {"a zoom that overflows the first bar", With(Defaults(), [](SignalParameters& p) {
             p.SignalPhase = 1.0;
             p.AmplitudeZoom = 1e307;
         }), 624, "Floating point overflow", GroundAndAxis},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Surface got(c.width, 180);
        try {
            PaintViewport(got.canvas, c.width, 180, c.params);
            ADD_FAILURE() << "no fault";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        Surface want(c.width, 180);
        if (c.drawn == GroundAndAxis) {
            want.canvas.Brush.SetColor(clBlack);
            want.canvas.FillRect(TRect{0, 0, c.width, 180});
            want.canvas.Brush.SetColor(clBlue);
            want.canvas.FillRect(TRect{0, 90, c.width, 91});
        } else if (c.drawn == ReferenceUntilItsFault) {
            bool faulted = false;
            want = Reference(c.width, 180, c.params, &faulted);
            EXPECT_TRUE(faulted);
        }
        EXPECT_TRUE(SameImage(got.image, want.image));
    }
}

TEST(PaintViewport, EveryLoopEnds)
{
    // Sample loops that the steps alone never end: t grows until adding the sample period no
    // longer advances it, long before the end of the span. Every sample then lies in the
    // first column, and the columns from the second on hold the per-pixel traces alone.
    {
        const struct {
            const char* name;
            SignalParameters params;
        } cases[] = {
            {"a huge length in samples", With(AllTraces(Defaults()), [](SignalParameters& p) { p.ViewportSamples = 1e300; })},
            {"a sample period negligible against the span", With(AllTraces(Defaults()), [](SignalParameters& p) {
                 p.SampleRate = 1e20;
                 p.SignalFrequency = 1;
                 p.ViewportSamples = 1e20;
             })},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            Surface got(624, 180);
            PaintViewport(got.canvas, 624, 180, c.params);
            SignalParameters perPixel = c.params;
            perPixel.ShowDigital = perPixel.ShowOutput = false;
            const Surface want = Reference(624, 180, perPixel);
            int wrong = 0, samples = 0;
            for (int y = -3; y < 183; ++y) {
                for (int x = 1; x < 627; ++x)
                    wrong += got.At(x, y) != want.At(x, y);
                samples += y != 90 && (got.At(0, y) == clBlue || got.At(0, y) == clFuchsia);
            }
            EXPECT_EQ(wrong, 0);
            EXPECT_GT(samples, 0);
        }
    }
    // A negative sample rate with a positive span: the per-sample loops would run away from
    // the end and are skipped; the input and the error are drawn across the viewport.
    {
        SignalParameters p = AllTraces(Defaults());
        p.SampleRate = -44100;
        p.ViewportSamples = -55.125;
        Surface s(624, 180);
        PaintViewport(s.canvas, 624, 180, p);
        SignalParameters perPixel = p;
        perPixel.ShowDigital = perPixel.ShowOutput = false;
        EXPECT_TRUE(SameImage(s.image, Reference(624, 180, perPixel).image));
    }
}

TEST(PaintViewport, ManySamplesMatchAStraightPaintingOfEveryStep)
{
    auto signal = [](double rate, double frequency, double samples) {
        SignalParameters p = AllTraces(Defaults());
        p.SampleRate = rate;
        p.SignalFrequency = frequency;
        p.ViewportSamples = samples;
        return p;
    };
    SignalParameters coarse = signal(1e6, 100, 2e6);
    coarse.ViewportBits = 4;
    coarse.SignalPhase = 1.0;
    coarse.AmplitudeZoom = 1.5;
    // Thousands of samples per column, many periods each, so that every column reaches its
    // highest and lowest rows early: the main window's tone at a million cycles, and one
    // upside down, beyond full scale and off the viewport's edges. And a few periods per
    // column, whose highest and lowest rows each come a few batches of samples apart.
    const SignalParameters million = signal(44100, 8000, 1e6 * 44100 / 8000);
    SignalParameters reversed = signal(48000, 997, 2e4 * 48000 / 997);
    reversed.SignalAmplitude = -1.3;
    reversed.AmplitudeZoom = -0.9;
    reversed.ViewportBits = 5.5;
    reversed.SignalPhase = 0.3;
    // (The last column, which no later column's bars overlap, starts rising and falling.)
    const SignalParameters slow = signal(44100, 44.1, 97 * 3.5 * 1000);
    const auto only = [](SignalParameters p, bool bars, bool output, double phase = 0) {
        p.ShowDigital = bars;
        p.ShowOutput = output;
        p.SignalPhase = phase;
        return p;
    };
    const struct {
        const char* name;
        SignalParameters params;
        int width, height;
    } cases[] = {
        {"44.1 kHz, 1 Hz, 25 cycles", signal(44100, 1, 25 * 44100.0), 624, 180},
        {"1 MHz, 100 Hz, 200 cycles, 4 bits, zoomed", coarse, 300, 101},
        {"just below 2^24 samples", signal(44100, 3, 16777216 - 1000.5), 97, 33},
        {"a million cycles", million, 624, 180},
        {"a million cycles, the main window's traces", With(Defaults(), [](SignalParameters& p) {
             p.ViewportCycles = 1e6;
             p.ViewportSamples = 1e6 * 44100 / 8000;
         }), 624, 180},
        {"upside down beyond full scale", reversed, 301, 77},
        {"3.5 periods per column, bars alone", only(slow, true, false), 97, 33},
        {"3.5 periods per column, bars alone, falling first", only(slow, true, false, 3.141592653589793), 97, 33},
        {"3.5 periods per column, output alone", only(slow, false, true), 97, 33},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Surface got(c.width, c.height);
        PaintViewport(got.canvas, c.width, c.height, c.params);
        EXPECT_TRUE(SameImage(got.image, Reference(c.width, c.height, c.params).image));
    }
}

TEST(PaintViewport, BeyondTwoToTheTwentyFourSamplesDrawsAnEvenChoiceOfThem)
{
    // About 2^24 + 4321 samples on a 200-pixel viewport: the bars and the output are drawn from
    // 128 samples per column, those of indices floor(j (n - 1) / (m - 1)), j = 0 .. m - 1.
    SignalParameters p = AllTraces(Defaults());
    p.SampleRate = 44100;
    p.SignalFrequency = 3;
    p.ViewportSamples = 16777216 + 4321;
    const int width = 200, height = 80;
    const double T = 1.0 / p.SampleRate, End = p.ViewportSamples * T;
    long n = 0;
    for (double t = 0; t < End; t += T)
        ++n;
    ASSERT_GT(n, 16777216);
    const long m = 128L * width;
    std::vector<double> chosen;
    long k = 0, next = 0;
    for (double t = 0; t < End && long(chosen.size()) < m; t += T, ++k) {
        if (k == next) {
            chosen.push_back(t);
            next = long((__int128(chosen.size()) * (n - 1)) / (m - 1));
        }
    }
    ASSERT_EQ(long(chosen.size()), m);

    Surface got(width, height);
    PaintViewport(got.canvas, width, height, p);
    ReferenceOptions choice;
    choice.sampleTimes = &chosen;
    Surface want(width, height);
    ReferencePaint(want.canvas, width, height, p, choice);
    EXPECT_TRUE(SameImage(got.image, want.image));
    // The output reaches the right edge.
    int output = 0;
    for (int y = 0; y < height; ++y)
        output += got.At(width - 1, y) == clFuchsia;
    EXPECT_GT(output, 0);
}

TEST(PaintViewport, TheErrorTakesTheNextSampleAtTheSumOfTheSampleInstantAndThePeriod)
{
    // The next sample's sine takes (t0 + T) x 2 pi x f with t0 = floor(t / T) x T. The next
    // sample instant as a product, (floor(t / T) + 1) x T, differs from that sum in the last
    // bit now and then; ten million periods into the signal, 40 bits and a zoom of 1e8 make
    // such a bit move the error trace by whole pixels in some columns.
    SignalParameters p = Defaults();
    p.ShowInput = p.ShowDigital = false;
    p.ShowDifference = true;
    p.SignalFrequency = 1;
    p.ViewportSamples = 1e7 * 44100;
    p.ViewportBits = 40;
    p.AmplitudeZoom = 1e8;
    Surface got(624, 180);
    PaintViewport(got.canvas, 624, 180, p);
    EXPECT_TRUE(SameImage(got.image, Reference(624, 180, p).image));
    ReferenceOptions product;
    product.nextSampleAtNextInstant = true;
    Surface other(624, 180);
    ReferencePaint(other.canvas, 624, 180, p, product);
    EXPECT_FALSE(SameImage(got.image, other.image));
}
