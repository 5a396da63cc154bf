#include "model/LabView.h"

#include "dsp/AnalogFilter.h"
#include "dsp/Measurement.h"
#include "gfx/Canvas.h"
#include "gfx/Rect.h"
#include "model/LabLabels.h"
#include "model/LabSpectrum.h"
#include "model/NumberText.h"
#include "model/ViewCoordinates.h"
#include "platform_base/Exceptions.h"
#include "platform_base/FloatMath.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The stems of one pixel column show at most this many of its samples.
constexpr std::int64_t kStemsPerColumn = 128;

// With noise shaping the error is measured over at most this many sample periods, those
// whose samples the long runs of the shaping's feedback give.
constexpr double kMaxShapedSamples = double(dsp::kShapedExactSamples);

constexpr double kTwoPi = 6.283185307179586;

// The phase within one turn where it is more than one turn: the angle of its sine and
// cosine, which the library reduces exactly, is the same tone's phase to a double's
// precision, while a phase of 1e16 radians added to the tone's argument would leave
// nothing of it.
double WithinOneTurn(double radians)
{
    if (!(std::fabs(radians) > kTwoPi) || !std::isfinite(radians))
        return radians;
    return std::atan2(std::sin(radians), std::cos(radians));
}

// Raises the fault that a value that is not finite stands for.
void CheckFinite(const std::vector<double>& values)
{
    for (double v : values) {
        if (std::isnan(v))
            throw EInvalidOp();
        if (std::isinf(v))
            throw EOverflow();
    }
}

// The values every trace of one paint reads.
// W x H is the plot's size, (OX, OY) its top left corner on the canvas.
struct LabFrame {
    double W, H, Mid, SamplePeriod, Span, PixelTime;
    bool Drawable; // a positive, finite span over a positive, finite sample rate
    int OX = 0, OY = 0;

    // The row of a value within the plot, and on the canvas.
    int LocalY(double v, double zoom) const { return TruncToPixel(RowOf(v, Mid, zoom, H)); }
    int Y(double v, double zoom) const { return SaturatingAdd(OY, LocalY(v, zoom)); }
};

// The frame, computed with checked arithmetic so that a sample rate or a width of 0 faults
// as in the main viewport.
LabFrame MakeFrame(int width, int height, const SignalParameters& p, int ox = 0, int oy = 0)
{
    LabFrame f{};
    f.OX = ox;
    f.OY = oy;
    f.W = double(width);
    f.H = double(height);
    f.Mid = f.H * 0.5;
    f.SamplePeriod = (Real(1.0) / p.SampleRate).value();
    f.Span = (Real(p.ViewportSamples) * f.SamplePeriod).value();
    f.PixelTime = (Real(f.Span) / f.W).value();
    f.Drawable = f.SamplePeriod > 0.0 && std::isfinite(f.SamplePeriod) && f.Span > 0.0 && std::isfinite(f.Span)
        && width > 0 && height > 0;
    return f;
}

// The first `count` values, one a column from the left.
void Polyline(TCanvas& canvas, const LabFrame& f, const std::vector<double>& values, double zoom, std::size_t count)
{
    canvas.PenPos = TPoint{f.OX, f.OY + TruncToPixel(f.Mid)};
    for (std::size_t i = 0; i < std::min(count, values.size()); ++i)
        canvas.LineTo(f.OX + int(i), f.Y(values[i], zoom));}

// The samples as stems from the axis, merged per pixel column: each column draws one line
// from the axis to the farthest of its samples on either side, and a dot at the sample
// where a sample period is wide enough to show one. A column with more than
// kStemsPerColumn samples takes that many of them, picked evenly, so that a dense span still
// fills the whole width with the shape of its samples. A dot reaches `ratio` pixels from its
// sample on every side.
void Stems(TCanvas& canvas, const LabFrame& f, const dsp::SampledTone& tone, double zoom, int ratio)
{
    const int width = int(f.W), height = int(f.H);
    // Those at n T < Span, up to where the samples end.
    const double samples = std::min(std::ceil(f.Span / f.SamplePeriod), double(LabSamplesEnd(f.SamplePeriod)));
    if (!(samples < 4.0e18))
        return;
    const int mid = TruncToPixel(f.Mid);
    const bool dots = f.SamplePeriod / f.Span * f.W >= 4.0 * ratio;
    const double perColumn = f.Span / f.SamplePeriod / f.W;
    for (int x = 0; x < width; ++x) {
        // The samples whose time falls in the column: x <= n T / Span x W < x + 1.
        const double from = std::ceil(x * perColumn);
        if (!(from < samples))
            break;
        const auto first = std::int64_t(from);
        const std::int64_t last = std::int64_t(std::min(std::ceil((x + 1) * perColumn), samples)) - 1;
        if (last < first)
            continue;
        const std::int64_t count = last - first + 1;
        const std::int64_t picks = std::min(count, kStemsPerColumn);
        int top = mid, bottom = mid + 1;
        for (std::int64_t i = 0; i < picks; ++i) {
            const std::int64_t n = picks == 1 ? first : first + (count - 1) * i / (picks - 1);
            const double v = tone.Sample(n);
            if (std::isnan(v))
                throw EInvalidOp();
            if (std::isinf(v))
                throw EOverflow();
            // Rows beyond the view (a coordinate may be saturated) only need to lie beyond
            // it and beyond the reach of their dots.
            const int y = std::clamp(f.LocalY(v, zoom), -ratio - 1, height + ratio);
            top = std::min(top, y);
            bottom = std::max(bottom, y + 1);
            if (dots) // kept inside the plot
                canvas.FillRect(TRect{f.OX + std::max(x - ratio, 0), f.OY + std::max(y - ratio, 0),
                    f.OX + std::min(x + ratio + 1, width), f.OY + std::min(y + ratio + 1, height)});
        }
        top = std::max(top, 0);
        bottom = std::min(bottom, height);
        if (top < bottom)
            canvas.FillRect(TRect{f.OX + x, f.OY + top, f.OX + x + 1, f.OY + bottom});
    }
}

// A tick of an axis: its value and its label.
struct Tick {
    double Value;
    std::string Label;
};

// The ticks of a value axis whose plot spans -1 / zoom to 1 / zoom, at round numbers about
// two and a half lines of text apart; full scale (+1 and -1) marked "FS" where asked. Only
// 0 where the zoom leaves no range to divide.
std::vector<Tick> ValueTicks(double zoom, int plotHeight, int textHeight, bool fullScale)
{
    const std::vector<Tick> zero{Tick{0.0, "0"}};
    const double range = 1.0 / std::fabs(zoom);
    if (!(std::isnormal(range) && std::isfinite(2.0 * range)))
        return zero;
    const double step = NiceStep(2.0 * range, std::clamp(double(plotHeight) / (2.5 * textHeight), 2.0, 10.0));
    if (!(std::isnormal(step) && std::isfinite(step)))
        return zero;
    const double n = std::min(std::floor(range / step * (1.0 + 1e-9)), 20.0);
    std::vector<Tick> ticks;
    for (double k = n; k >= -n; --k) {
        const double v = k * step;
        std::string label = k == 0.0 ? std::string("0") : AxisNumberText(v);
        if (fullScale && std::fabs(v) == 1.0)
            label += " FS";
        ticks.push_back(Tick{v, label});
    }
    return ticks;
}

// The ticks of the time axis from 0 to span seconds, at round numbers about 90 of the
// window's pixels apart, labelled in the largest unit that the span reaches: s, ms, us, ns
// or ps.
std::vector<Tick> TimeTicks(double span, int plotWidth)
{
    const double step = NiceStep(span, std::clamp(double(plotWidth) / 90.0, 2.0, 100.0));
    if (!(std::isnormal(step) && std::isfinite(step)))
        return {};
    const struct {
        double Seconds;
        const char* Name;
    } units[] = {{1.0, "s"}, {1e-3, "ms"}, {1e-6, "\u00b5s"}, {1e-9, "ns"}, {1e-12, "ps"}};
    double unit = 1.0;
    const char* name = "s";
    for (const auto& u : units)
        if (span >= u.Seconds * (1.0 - 1e-9)) {
            unit = u.Seconds;
            name = u.Name;
            break;
        }
    const double count = std::min(std::floor(span / step * (1.0 + 1e-9)), 200.0);
    std::vector<Tick> ticks;
    for (double i = 0.0; i <= count; ++i)
        ticks.push_back(Tick{i * step, (i == 0.0 ? std::string("0") : AxisNumberText(i * step / unit)) + " " + name});
    return ticks;
}

int WidestLabel(WindowText& text, const std::vector<Tick>& ticks)
{
    int widest = 0;
    for (const Tick& t : ticks)
        widest = std::max(widest, text.Width(t.Label));
    return widest;
}

std::string FormatDb(double db)
{
    if (std::isnan(db))
        return "-";
    if (std::isinf(db))
        return db < 0 ? "-inf dB" : "inf dB";
    return NumberToText(db, std::chars_format::fixed, 1) + " dB";
}

std::string FormatHz(double hz)
{
    if (!std::isfinite(hz))
        return "-";
    if (std::fabs(hz) >= 1000.0)
        return NumberToText(hz / 1000.0, std::chars_format::general, 6) + " kHz";
    return NumberToText(hz, std::chars_format::general, 6) + " Hz";
}

std::string FormatSeconds(double s)
{
    if (!std::isfinite(s))
        return "-";
    const double a = std::fabs(s);
    if (a == 0.0)
        return "0 s";
    if (a < 1e-3)
        return NumberToText(s * 1e6, std::chars_format::general, 4) + " \u00b5s";
    if (a < 1.0)
        return NumberToText(s * 1e3, std::chars_format::general, 4) + " ms";
    return NumberToText(s, std::chars_format::general, 4) + " s";
}

// A number of samples as the readouts' captions say it: a power of two from 2^10 on as
// "2^16", others as they are.
std::string SampleCountText(double samples)
{
    const double power = std::log2(samples);
    if (samples >= 1024.0 && power == std::floor(power))
        return "2^" + NumberToText(power, std::chars_format::fixed, 0);
    return NumberToText(samples, std::chars_format::general, 6);
}

} // namespace

std::string LabSettingsProblem(const LabSettings& s)
{
    const dsp::ReconstructionRow& reads = dsp::ReconstructionRowOf(s.Reconstruction);
    if (reads.ReadsTaps && (s.Taps < dsp::kMinSincTaps || s.Taps > dsp::kMaxSincTaps))
        return "The samples per side must be a whole number from 1 to 1024.";
    if (reads.IsFilter && (s.Order < dsp::kMinFilterOrder || s.Order > dsp::kMaxFilterOrder))
        return "The filter's order must be a whole number from 1 to 10.";
    if (reads.ReadsRipple && !(s.RippleDb >= dsp::kMinRippleDb && s.RippleDb <= dsp::kMaxRippleDb))
        return "The ripple must be from 0.1 to 3 dB.";
    if (reads.IsFilter && s.CutoffHz && !(*s.CutoffHz > 0.0 && std::isfinite(*s.CutoffHz)))
        return "The cutoff must be a positive number of hertz.";
    if (!std::isfinite(s.ErrorZoom))
        return "The error zoom must be a finite number.";
    if (s.SpectrumLimitHz && !(*s.SpectrumLimitHz > 0.0 && std::isfinite(*s.SpectrumLimitHz)))
        return "The spectrum's limit must be a positive number of hertz.";
    const dsp::SignalRow& signal = dsp::SignalRowOf(s.Signal.Kind);
    if (signal.ReadsHarmonics && (s.Signal.Harmonics < dsp::kMinHarmonics || s.Signal.Harmonics > dsp::kMaxHarmonics))
        return "The harmonics must be a whole number from 1 to 1000.";
    if (signal.ReadsDuty && !(s.Signal.DutyPercent >= dsp::kMinDutyPercent && s.Signal.DutyPercent <= dsp::kMaxDutyPercent))
        return "The duty must be from 1 to 99 %.";
    if (signal.ReadsSecond && !(s.Signal.SecondFrequencyHz > 0.0 && std::isfinite(s.Signal.SecondFrequencyHz)))
        return "The second frequency must be a positive number of hertz.";
    if (signal.ReadsSecond && !std::isfinite(s.Signal.SecondLevelDb))
        return "The second level must be a finite number of dB.";
    const dsp::AntiAliasSettings& a = s.AntiAlias;
    if (s.Recording && (a.Kind == dsp::AntiAliasKind::Butterworth || a.Kind == dsp::AntiAliasKind::Chebyshev))
        return "A recording takes the ideal anti-aliasing filter or none.";
    const dsp::AntiAliasRow& antiAlias = dsp::kAntiAliasRows[std::size_t(a.Kind)];
    if (antiAlias.IsAnalog && (a.Order < dsp::kMinFilterOrder || a.Order > dsp::kMaxFilterOrder))
        return "The anti-aliasing filter's order must be a whole number from 1 to 10.";
    if (a.Kind == dsp::AntiAliasKind::Chebyshev && !(a.RippleDb >= dsp::kMinRippleDb && a.RippleDb <= dsp::kMaxRippleDb))
        return "The anti-aliasing filter's ripple must be from 0.1 to 3 dB.";
    if (antiAlias.ReadsCutoff && a.CutoffHz && !(*a.CutoffHz > 0.0 && std::isfinite(*a.CutoffHz)))
        return "The anti-aliasing filter's cutoff must be a positive number of hertz.";
    return "";
}

double LabMostHz(const SignalParameters& params)
{
    const double hz = kMaxLabHzPerSampleRate * params.SampleRate;
    return hz > 0.0 && std::isfinite(hz) ? hz : std::numeric_limits<double>::max();
}

bool BoundLabSettings(LabSettings& settings, const SignalParameters& params)
{
    const double most = LabMostHz(params);
    bool changed = false;
    for (std::optional<double>* hz : {&settings.CutoffHz, &settings.SpectrumLimitHz, &settings.AntiAlias.CutoffHz})
        if (*hz && **hz > most) {
            *hz = most;
            changed = true;
        }
    // A limit below what the spectrum's axes can label is drawn as the smallest they can.
    if (settings.SpectrumLimitHz && *settings.SpectrumLimitHz > 0.0 && *settings.SpectrumLimitHz < kMinSpectrumLimitHz) {
        settings.SpectrumLimitHz = kMinSpectrumLimitHz;
        changed = true;
    }
    return changed;
}

std::string LabNumbersProblem(const SignalParameters& params)
{
    if (params.SampleRate == 0.0)
        return "a sample rate of 0 takes no samples";
    if (params.SignalFrequency == 0.0)
        return "a frequency of 0 Hz is no tone to show or play";
    return "";
}

void FaultOnAnEmptyLabSpan(const SignalParameters& params)
{
    const Real period = Real(1.0) / params.SampleRate;
    static_cast<void>(period / (Real(params.ViewportSamples) * period));
}

void PaintLabEmpty(TCanvas& canvas, int width, int height, FigureTheme theme)
{
    canvas.Brush.SetColor(LabPaletteOf(theme).Ground);
    canvas.FillRect(TRect{0, 0, width, height});
}

dsp::SampledTone LabTone(const SignalParameters& params, const LabSettings& settings)
{
    dsp::Quantizer q = settings.Rounding == dsp::QuantizerKind::MainWindow
        ? dsp::Quantizer::MainWindowRule(params.ViewportBits)
        : dsp::Quantizer::NearestRule(params.ViewportBits);
    if (q.Quantizes()) {
        q.Dither = settings.Dither;
        q.Seed = settings.Seed;
        q.Shaping = settings.Shaping;
    }
    return dsp::SampledTone{
        dsp::ApplyAntiAlias(LabIdealSignal(params, settings), settings.AntiAlias, params.SampleRate), params.SampleRate, q};
}

dsp::Signal LabIdealSignal(const SignalParameters& params, const LabSettings& settings)
{
    // A recording, at the main window's amplitude: its frequency and phase set nothing.
    if (settings.Recording)
        return dsp::Signal(settings.Recording, params.SignalAmplitude);
    // The noise's phases come from the lab's seed, as its dither does (from a stream of
    // their own).
    dsp::SignalSettings signal = settings.Signal;
    signal.Seed = settings.Seed;
    return dsp::MakeSignal(
        dsp::Tone{params.SignalFrequency, params.SignalAmplitude, WithinOneTurn(params.SignalPhase)}, signal);
}

dsp::SampledTone LabTone(const SignalParameters& params) { return LabTone(params, LabSettings{}); }

std::int64_t LabSamplesEnd(double samplePeriodSeconds)
{
    const double T = samplePeriodSeconds;
    if (!(T > 0.0) || !std::isfinite(T))
        return 0;
    // Below 2^53 samples the spacing of the doubles at n T is less than 2 T, so that T moves
    // every time on; from 2^54 on it is more. Between them a time stays where the spacing
    // exceeds 2 T, which it does from some n on; or, where T is a power of two, where the
    // spacing is 2 T and the time's last bit even, as at 2^53 itself.
    const auto stalls = [T](std::int64_t n) {
        const double t = double(n) * T;
        return t + T == t;
    };
    std::int64_t moves = (std::int64_t(1) << 53) - 1, stops = std::int64_t(1) << 54;
    if (stalls(moves + 1))
        return moves + 2;
    while (stops - moves > 1) {
        const std::int64_t mid = moves + (stops - moves) / 2;
        (stalls(mid) ? stops : moves) = mid;
    }
    return stops + 1;
}

dsp::ReconstructionSettings LabReconstruction(const LabSettings& settings)
{
    dsp::ReconstructionSettings r;
    r.Kind = settings.Reconstruction;
    r.SincTaps = settings.Taps;
    r.FilterOrder = settings.Order;
    r.RippleDb = settings.RippleDb;
    r.CutoffHz = settings.CutoffHz;
    r.RemoveDelay = settings.RemoveDelay;
    return r;
}

void PaintLabView(TCanvas& canvas, int width, int height, const SignalParameters& params, const LabSettings& settings,
    int ratio)
{
    PaintLabView(canvas, width, height, params, settings, ratio, nullptr);
}

void PaintLabView(TCanvas& canvas, int width, int height, const SignalParameters& params, const LabSettings& settings,
    int ratio, LabViewReport* reportOut)
{
    ratio = std::max(ratio, 1);
    const int r = ratio;
    (void)MakeFrame(width, height, params); // a sample rate or a width of 0 faults here

    LabViewReport local;
    LabViewReport& report = reportOut ? *reportOut : local;
    report = LabViewReport{};
    TCanvasStateSaver saver(canvas);
    const std::optional<TRect> clip = canvas.ClipRect();
    const LabPalette& palette = LabPaletteOf(settings.Theme);
    WindowText text(canvas, r, palette);
    const int th = text.Height();

    // The layout in the window's pixels: the legend along the top, the amplitude's numbers
    // on the left, the error's on the right where it has a zoom of its own, the time's
    // below; a view too small for them is all plot.
    const int ww = width / r, wh = height / r;
    const double zoom = params.AmplitudeZoom, errorZoom = settings.ErrorZoom;
    const bool errorAxis = errorZoom != zoom;
    const std::string errorName = errorZoom == 1.0 ? std::string("error") : "error x" + AxisNumberText(errorZoom);
    TopFlow legend(text, 4, 3, ww - 8);
    legend.AddLegend(LegendItem{LabTrace::Input, "input", settings.Shows(LabTrace::Input)});
    const bool filtered = settings.AntiAlias.Kind != dsp::AntiAliasKind::None;
    if (filtered)
        legend.AddLegend(LegendItem{LabTrace::Filtered, "filtered", settings.Shows(LabTrace::Filtered)});
    legend.AddLegend(LegendItem{LabTrace::Samples, "samples", settings.Shows(LabTrace::Samples)});
    legend.AddLegend(LegendItem{LabTrace::Output, "output", settings.Shows(LabTrace::Output)});
    legend.AddLegend(LegendItem{LabTrace::Error, errorName, settings.Shows(LabTrace::Error)});
    const int top = legend.Bottom() + 4, bottom = wh - th - 5;
    const std::vector<Tick> values = ValueTicks(zoom, bottom - top, th, true);
    const std::vector<Tick> errors = errorAxis ? ValueTicks(errorZoom, bottom - top, th, false) : std::vector<Tick>{};
    const int left = WidestLabel(text, values) + 8;
    const int right = ww - (errorAxis ? WidestLabel(text, errors) + 8 : 8);
    const bool labels = right - left >= 40 && bottom - top >= 30;
    const TRect plotW = labels ? TRect{left, top, right, bottom} : TRect{0, 0, ww, wh};
    const TRect plot = labels ? TRect{left * r, top * r, width - (ww - right) * r, height - (wh - bottom) * r}
                              : TRect{0, 0, width, height};
    report.Plot = plot;
    const LabFrame f = MakeFrame(int(plot.Width()), int(plot.Height()), params, plot.Left, plot.Top);

    canvas.Brush.SetColor(palette.Ground);
    canvas.Pen.Width = 1;
    canvas.Pen.Style = psSolid;
    canvas.FillRect(TRect{0, 0, width, height});
    canvas.Brush.SetStyle(bsClear);

    // The axes: amplitude on the left (full scale dotted across the plot where it lies
    // inside), the error's own on the right, time below, and the zero line.
    canvas.Pen.Color = palette.Axis;
    const int mid = f.OY + TruncToPixel(f.Mid);
    canvas.MoveTo(plot.Left, mid);
    canvas.LineTo(plot.Right, mid);
    const auto valueAxis = [&](const std::vector<Tick>& ticks, double z, bool onLeft) {
        const int x = onLeft ? plot.Left - 1 : plot.Right;
        canvas.Pen.Color = palette.Axis;
        canvas.MoveTo(x, plot.Top);
        canvas.LineTo(x, plot.Bottom);
        for (const Tick& t : ticks) {
            const int y = std::min(f.Y(t.Value, z), plot.Bottom - 1);
            if (y < plot.Top)
                continue;
            canvas.MoveTo(x, y);
            canvas.LineTo(onLeft ? x - 3 * r : x + 1 + 3 * r, y);
            if (onLeft && std::fabs(t.Value) == 1.0)
                for (int d = plot.Left; d < plot.Right; d += 3 * r)
                    for (int i = 0; i < r && d + i < plot.Right; ++i)
                        canvas.SetPixel(d + i, y, palette.Axis);
            // Centred on the tick, between the legend and the time's numbers.
            const int wy = std::clamp(y / r - th / 2, top - 3, std::max(top - 3, bottom + 4 - th));
            const int lw = text.Width(t.Label);
            const TRect at = onLeft ? TRect{left - 5 - lw, wy, left - 5, wy + th} : TRect{right + 5, wy, right + 5 + lw, wy + th};
            text.Draw(t.Label, at, DT_LEFT, palette.Text);
            report.Labels.push_back(LabLabel{t.Label, at, palette.Text});
        }
    };
    if (labels) {
        valueAxis(values, zoom, true);
        if (errorAxis)
            valueAxis(errors, errorZoom, false);
        canvas.Pen.Color = palette.Axis;
        canvas.MoveTo(plot.Left - 1, plot.Bottom);
        canvas.LineTo(plot.Right, plot.Bottom);
        int lastRight = std::numeric_limits<int>::min();
        if (f.Drawable)
            for (const Tick& t : TimeTicks(f.Span, int(plotW.Width()))) {
                const int x = f.OX + TruncToPixel(ColumnOf(t.Value, 0.0, f.Span, f.W));
                if (x >= plot.Right + 1)
                    continue;
                canvas.MoveTo(x, plot.Bottom);
                canvas.LineTo(x, plot.Bottom + 1 + 3 * r);
                const int lw = text.Width(t.Label);
                // Not left of the plot's edge, where the amplitude's labels stand.
                const int l = std::clamp(x / r - lw / 2, left - 4, std::max(left - 4, ww - lw));
                if (l <= lastRight + 6)
                    continue;
                const TRect at{l, bottom + 5, l + lw, bottom + 5 + th};
                text.Draw(t.Label, at, DT_LEFT, palette.Text);
                report.Labels.push_back(LabLabel{t.Label, at, palette.Text});
                lastRight = l + lw;
            }
        legend.Draw(report);
    }
    if (!f.Drawable)
        return;

    // The traces, inside the plot.
    canvas.SetClipRect(clip ? IntersectRect(*clip, plot) : plot);
    struct ClipBack {
        TCanvas& Canvas;
        const std::optional<TRect>& Clip;
        ~ClipBack()
        {
            if (Clip)
                Canvas.SetClipRect(*Clip);
            else
                Canvas.ResetClip();
        }
    } clipBack{canvas, clip};

    // The input is what the sampler sees: the signal after the anti-aliasing filter where
    // one is in front, which is drawn then beside the ideal signal.
    const dsp::SampledTone tone = LabTone(params, settings);
    const std::size_t columns = std::size_t(plot.Width());
    std::vector<double> input(columns);
    for (std::size_t i = 0; i < columns; ++i)
        input[i] = tone.Signal.ValueAt(double(i) * f.PixelTime);
    std::vector<double> ideal;
    if (filtered) {
        const dsp::Signal signal = LabIdealSignal(params, settings);
        ideal.resize(columns);
        for (std::size_t i = 0; i < columns; ++i)
            ideal[i] = signal.ValueAt(double(i) * f.PixelTime);
    }

    canvas.Brush.SetColor(palette.Samples);
    if (settings.Shows(LabTrace::Samples))
        Stems(canvas, f, tone, zoom, ratio);

    CheckFinite(input);
    if (filtered) {
        CheckFinite(ideal);
        canvas.Pen.Color = palette.Input;
        if (settings.Shows(LabTrace::Input))
            Polyline(canvas, f, ideal, zoom, columns);
        canvas.Pen.Color = palette.Filtered;
        if (settings.Shows(LabTrace::Filtered))
            Polyline(canvas, f, input, zoom, columns);
    } else {
        canvas.Pen.Color = palette.Input;
        if (settings.Shows(LabTrace::Input))
            Polyline(canvas, f, input, zoom, columns);
    }

    if (!settings.Shows(LabTrace::Output) && !settings.Shows(LabTrace::Error))
        return;
    // The output, and the error with it, where there are samples: up to the last one's time.
    const double lastSample = double(LabSamplesEnd(f.SamplePeriod) - 1) * f.SamplePeriod;
    std::size_t sampled = 0;
    while (sampled < columns && double(sampled) * f.PixelTime <= lastSample)
        ++sampled;
    std::vector<double> output = dsp::Reconstruct(tone, LabReconstruction(settings), 0.0, f.PixelTime, sampled);
    CheckFinite(output);
    canvas.Pen.Color = palette.Output;
    if (settings.Shows(LabTrace::Output))
        Polyline(canvas, f, output, zoom, sampled);

    for (std::size_t i = 0; i < sampled; ++i)
        output[i] = input[i] - output[i];
    canvas.Pen.Color = palette.Error;
    if (settings.Shows(LabTrace::Error))
        Polyline(canvas, f, output, errorZoom, sampled);
}

std::string LabShapingNote(const SignalParameters& params, const LabSettings& settings)
{
    const dsp::SampledTone tone = LabTone(params, settings);
    if (tone.Quantize.Shaping == dsp::NoiseShaping::None || !tone.Quantize.Quantizes()
        || !(params.ViewportSamples > kMaxShapedSamples))
        return "";
    return "Shaping exact over 2^20 samples";
}

LabReadouts MeasureLab(const SignalParameters& params, const LabSettings& settings)
{
    LabReadouts r;
    const double period = (Real(1.0) / params.SampleRate).value();
    r.SamplesPerPeriod = settings.Recording ? kNaN : params.SampleRate / std::fabs(params.SignalFrequency);
    r.NyquistHz = params.SampleRate * 0.5;
    const dsp::SampledTone tone = LabTone(params, settings);
    const dsp::ReconstructionSettings reconstruction = LabReconstruction(settings);
    const bool rateOk = period > 0.0 && std::isfinite(period);
    r.DelaySeconds = rateOk ? dsp::ReconstructionDelaySeconds(tone, reconstruction) : kNaN;
    // With noise shaping each sample follows from those before it in its run, and the
    // samples past the first 2^20 come from shorter runs: the error is measured over the
    // span's first kMaxShapedSamples sample periods at most.
    const bool shaped = tone.Quantize.Shaping != dsp::NoiseShaping::None && tone.Quantize.Quantizes();
    const double span = params.ViewportSamples * period;
    if (!rateOk || !(span > 0.0) || !std::isfinite(span)) {
        r.ErrorRmsDb = r.ErrorPeakDb = kNaN;
        return r;
    }
    // A span beyond the samples' end is measured up to it, as over the start of a span.
    const double end = double(LabSamplesEnd(period));
    const bool ended = params.ViewportSamples > end;
    const dsp::ErrorFigures e = dsp::MeasureError(tone, reconstruction, ended ? end : params.ViewportSamples,
        shaped ? kMaxShapedSamples : std::numeric_limits<double>::infinity());
    r.ErrorRmsDb = e.RmsDb;
    r.ErrorPeakDb = e.PeakDb;
    r.ErrorOverSamples = e.OverSamples;
    r.ErrorOverWholeSpan = e.WholeSpan && !ended;
    return r;
}

LabReadoutTexts FormatLabReadouts(const LabReadouts& r)
{
    LabReadoutTexts t;
    t.SamplesPerPeriod = std::isfinite(r.SamplesPerPeriod) ? NumberToText(r.SamplesPerPeriod, std::chars_format::general, 6)
                                                           : std::string("-");
    t.Nyquist = FormatHz(r.NyquistHz);
    t.ErrorRms = FormatDb(r.ErrorRmsDb);
    t.ErrorPeak = FormatDb(r.ErrorPeakDb);
    t.Delay = FormatSeconds(r.DelaySeconds);
    t.ErrorOver = r.ErrorOverWholeSpan ? std::string() : "first " + SampleCountText(r.ErrorOverSamples);
    t.SincWindow = dsp::SincWindowName();
    return t;
}
