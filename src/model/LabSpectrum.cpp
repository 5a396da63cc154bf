#include "model/LabSpectrum.h"

#include "model/LabLabels.h"

#include "dsp/Decibels.h"
#include "dsp/Signals.h"
#include "dsp/Spectrum.h"
#include "gfx/Canvas.h"
#include "gfx/Rect.h"
#include "model/NumberText.h"
#include "platform_base/Exceptions.h"
#include "platform_base/FloatMath.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTopDb = 10.0;
// The logarithmic axis spans this ratio below the limit: three decades.
constexpr double kLogSpan = 1000.0;

// The plot's frame in a view of Width x Height pixels: the frequency and level axes and
// where they lie.
struct SpectrumFrame {
    int Width, Height;
    int Left, Top, Right, Bottom;
    double LimitHz;
    bool Log;
    double BottomDb;

    int PlotWidth() const { return Right - Left; }
    LabFrequencyAxis Axis() const { return LabFrequencyAxis{LimitHz, Log, PlotWidth()}; }
    double FrequencyAt(double x) const { return Axis().FrequencyAt(x); } // x in pixels from Left
    int X(double f) const { return Left + Axis().ColumnOf(f); }
    int Y(double db) const
    {
        if (std::isnan(db))
            db = BottomDb;
        const double u = std::clamp((kTopDb - db) / (kTopDb - BottomDb), 0.0, 1.0);
        return Top + TruncToPixel(u * double(Bottom - Top - 1));
    }
};

// Dotted lines one pixel thin: a dot of `ratio` pixels along the line every 2 (vertical)
// or 3 (horizontal) x ratio pixels, the pattern in the window's pixels.
void DottedVertical(TCanvas& canvas, int x, int top, int bottom, TColor color, int ratio)
{
    for (int y = top; y < bottom; y += 2 * ratio)
        for (int d = 0; d < ratio && y + d < bottom; ++d)
            canvas.SetPixel(x, y + d, color);
}

void DottedHorizontal(TCanvas& canvas, int y, int left, int right, TColor color, int ratio)
{
    for (int x = left; x < right; x += 3 * ratio)
        for (int d = 0; d < ratio && x + d < right; ++d)
            canvas.SetPixel(x + d, y, color);
}

// A line of the samples' spectrum within one pixel column: its level and where it lies
// on the unfolded frequency axis.
struct Peak {
    double LevelDb;
    double FrequencyHz;
};

// The highest bin of each half band that the column [fa, fb) crosses, unfolded back to
// the column's frequencies. The samples' spectrum repeats every fs and is mirrored, so on
// the half band [k fs / 2, (k + 1) fs / 2) it reads bins upwards for even k and downwards
// for odd k. A column wider than a whole period holds every bin: its peak is the global one.
std::vector<Peak> ColumnPeaks(const dsp::SampleSpectrum& s, double fa, double fb, const Peak& globalBase)
{
    std::vector<Peak> peaks;
    const double fs = s.SampleRateHz, half = fs * 0.5, bin = s.BinHz();
    const auto last = double(s.LevelDb.size() - 1);
    if (fb - fa >= fs) {
        // The copies of the global peak inside the column, the first few.
        const double first = std::ceil((fa - globalBase.FrequencyHz) / fs);
        for (int i = 0; i < 2; ++i) {
            const double m = first + i;
            for (double f : {m * fs + globalBase.FrequencyHz, (m + 1.0) * fs - globalBase.FrequencyHz})
                if (f >= fa && f < fb)
                    peaks.push_back(Peak{globalBase.LevelDb, f});
        }
        if (peaks.empty())
            peaks.push_back(Peak{globalBase.LevelDb, (fa + fb) * 0.5});
        return peaks;
    }
    if (fb - fa < bin) {
        const double f = (fa + fb) * 0.5;
        peaks.push_back(Peak{s.LevelAtDb(f), f});
        return peaks;
    }
    double a = fa;
    for (int guard = 0; a < fb && guard < 8; ++guard) {
        const double k = std::floor(a / half);
        const double end = std::min(fb, (k + 1.0) * half);
        const bool up = std::fmod(k, 2.0) == 0.0;
        const auto fold = [&](double f) { return up ? f - k * half : (k + 1.0) * half - f; };
        double ba = std::clamp(std::round(fold(a) / bin), 0.0, last), bb = std::clamp(std::round(fold(end) / bin), 0.0, last);
        if (ba > bb)
            std::swap(ba, bb);
        Peak best{-std::numeric_limits<double>::infinity(), a};
        for (auto b = std::size_t(ba); b <= std::size_t(bb); ++b)
            if (s.LevelDb[b] > best.LevelDb)
                best = Peak{s.LevelDb[b], up ? k * half + double(b) * bin : (k + 1.0) * half - double(b) * bin};
        peaks.push_back(best);
        if (!(end > a))
            break;
        a = end;
    }
    return peaks;
}

// The frame of a view in the window's pixels, with room for the labels: the plot's top at
// `top` (below the texts along the top), or a view that is all plot where the labels leave
// too little room.
SpectrumFrame MakeFrame(WindowText& text, int width, int height, double limitHz, bool log, double bottomDb, int top)
{
    SpectrumFrame f{width, height, 0, 0, width, height, limitHz, log, bottomDb};
    const int textHeight = text.Height();
    const int left = text.Width("-120 dB") + 8;
    if (width - left - 8 >= 40 && height - top - textHeight - 4 >= 30) {
        f.Left = left;
        f.Top = top;
        f.Right = width - 8;
        f.Bottom = height - textHeight - 4;
    }
    return f;
}

// The frame in the window's pixels on a canvas of width x height, `ratio` pixels to one of
// the window's: its margins enlarged.
SpectrumFrame OnCanvas(const SpectrumFrame& w, int ratio, int width, int height)
{
    SpectrumFrame f = w;
    f.Width = width;
    f.Height = height;
    f.Left = w.Left * ratio;
    f.Top = w.Top * ratio;
    f.Right = width - (w.Width - w.Right) * ratio;
    f.Bottom = height - (w.Height - w.Bottom) * ratio;
    return f;
}

// The axes on the canvas's frame f, the labels on the window's frame w: which levels and
// frequencies are labelled, and where, is decided in the window's pixels.
void PaintAxes(
    TCanvas& canvas, WindowText& text, const SpectrumFrame& f, const SpectrumFrame& w, int ratio, LabViewReport& report)
{
    const int r = ratio;
    const LabPalette& palette = text.Palette();
    const int textHeight = text.Height();
    const bool labels = f.Left > 0;
    canvas.Pen.Color = palette.Axis;
    canvas.MoveTo(f.Left, f.Bottom);
    canvas.LineTo(f.Right, f.Bottom);
    canvas.MoveTo(f.Left, f.Top);
    canvas.LineTo(f.Left, f.Bottom);

    // Levels: every 20 dB, or 40, 60 ... where the rows would crowd each other.
    double stepDb = 20.0;
    while ((w.Y(-stepDb) - w.Y(0.0)) < textHeight + 2 && stepDb < 200.0)
        stepDb += 20.0;
    for (double db = 0.0; db >= f.BottomDb; db -= stepDb) {
        const int y = f.Y(db);
        canvas.MoveTo(f.Left - 3 * r, y);
        canvas.LineTo(f.Left, y);
        DottedHorizontal(canvas, y, f.Left + 1, f.Right, palette.Axis, r);
        if (labels) {
            // Centred on the tick, between the texts along the top and the frequencies.
            const int wt = std::clamp(w.Y(db) - textHeight / 2, w.Top - 2, std::max(w.Top - 2, w.Bottom + 2 - textHeight));
            const std::string label = NumberToText(db, std::chars_format::fixed, 0) + " dB";
            text.Draw(label, TRect{0, wt, w.Left - 5, wt + textHeight + textHeight / 2}, DT_RIGHT, palette.Text);
            report.Labels.push_back(
                LabLabel{label, TRect{w.Left - 5 - text.Width(label), wt, w.Left - 5, wt + textHeight}, palette.Text});
        }
    }

    // Frequencies: nice steps on the linear axis, decades (and 2 and 5 within them) on the
    // logarithmic one; each label centred under its tick, left out where it would overlap
    // the one before.
    std::vector<double> ticks;
    if (f.Log) {
        // Three decades touch at most five powers of ten, counted by their exponents so
        // that no step of the loop depends on a product that could round to 0 or infinity.
        // A tick at either end counts though the ends' division or the power rounds it out.
        const double low = f.LimitHz / kLogSpan * (1.0 - 1e-9);
        const double high = std::min(f.LimitHz * (1.0 + 1e-9), std::numeric_limits<double>::max());
        const int first = int(std::floor(std::log10(low)));
        for (int e = first; e <= first + 4; ++e)
            for (double m : {1.0, 2.0, 5.0}) {
                const double t = m * std::pow(10.0, double(e));
                if (t >= low && t <= high)
                    ticks.push_back(t);
            }
    } else {
        const double step = NiceStep(f.LimitHz, std::clamp(double(w.PlotWidth()) / 90.0, 2.0, 100.0));
        const double count = std::min(std::floor(f.LimitHz / step * (1.0 + 1e-9)), 200.0);
        for (double i = 0.0; i <= count; ++i)
            ticks.push_back(i * step);
    }
    int lastRight = std::numeric_limits<int>::min();
    for (double t : ticks) {
        const int x = f.X(t);
        canvas.MoveTo(x, f.Bottom);
        canvas.LineTo(x, f.Bottom + 3 * r);
        if (!labels)
            continue;
        const std::string label = FrequencyText(t);
        const int labelWidth = text.Width(label);
        // Not left of the plot's edge, where the levels' labels stand.
        const int l = std::clamp(w.X(t) - labelWidth / 2, w.Left - 4, std::max(w.Left - 4, w.Width - labelWidth));
        if (l <= lastRight + 6)
            continue;
        text.Draw(label, TRect{l, w.Bottom + 3, l + labelWidth, w.Height}, DT_LEFT, palette.Text);
        report.Labels.push_back(LabLabel{label, TRect{l, w.Bottom + 3, l + labelWidth, w.Bottom + 3 + textHeight}, palette.Text});
        lastRight = l + labelWidth;
    }
}

// What a view shows, worked out before anything is drawn: the samples' spectrum and the
// figures, the texts along the top (added to `top`, whose lines decide where the plot
// starts), and the frame in the window's pixels. The sample rate and the width have passed
// the painter's checks.
struct SpectrumPlan {
    double LimitHz = 0.0;
    bool Drawable = false;
    double SqnrDb = 0.0;
    dsp::SampleSpectrum Spectrum;
    double FloorDb = 0.0; // the theoretical floor's mean level in a bin
    bool FloorShown = false;
    LabNoiseFigures Figures;
    SpectrumFrame Window;
    // Where each partial of the signal that the sampler sees lands.
    std::vector<dsp::PartialLanding> Landings;
};

// given, when not null, is the analysis of the same numbers and settings, made beforehand.
SpectrumPlan PlanSpectrum(WindowText& text, TopFlow& top, int width, int height, int ratio,
    const SignalParameters& params, const LabSettings& settings, const LabSpectrumAnalysis* given = nullptr)
{
    SpectrumPlan p;
    const double period = (Real(1.0) / params.SampleRate).value();
    const double limit = p.LimitHz = LabSpectrumLimitHz(params, settings);
    const dsp::SampledTone tone = LabTone(params, settings);
    const bool quantised = tone.Quantize.Quantizes();
    p.SqnrDb = dsp::TheoreticalSqnrDb(params.ViewportBits);
    p.Drawable = period > 0.0 && std::isfinite(period) && limit > 0.0 && std::isfinite(limit)
        && std::isfinite(params.SignalFrequency) && std::isfinite(params.SignalAmplitude) && width > 0 && height > 0;

    if (p.Drawable) {
        LabSpectrumAnalysis analysis = given ? *given : AnalyseLabSpectrum(params, settings, 0);
        p.Spectrum = std::move(analysis.Spectrum);
        p.Figures = std::move(analysis.Noise);
        p.Landings = dsp::PartialLandings(LabTone(params, settings).Signal, params.SampleRate);
    }
    p.FloorDb = -p.SqnrDb + p.Spectrum.NoiseBinOffsetDb;
    p.FloorShown = quantised && std::isfinite(p.FloorDb);
    double bottomDb = -200.0;
    if (p.FloorShown)
        bottomDb = std::clamp(std::floor((p.FloorDb - 30.0) / 20.0) * 20.0, -300.0, -120.0);

    // The texts along the top, from the left: the legend, the analysis, the clipped samples
    // and the measured SNR, in as many lines as they take.
    top.AddLegend(LegendItem{LabTrace::Samples, "samples", settings.Shows(LabTrace::Samples)});
    // The sine's one line is the tone; other signals' lines are their partials.
    const bool sine = settings.Signal.Kind == dsp::SignalKind::Sine && !settings.Recording;
    top.AddLegend(LegendItem{LabTrace::Input, sine ? "tone" : "partials", settings.Shows(LabTrace::Input)});
    top.AddLegend(LegendItem{LabTrace::Response, "response", settings.Shows(LabTrace::Response)});
    top.AddLegend(LegendItem{LabTrace::Output, "output", settings.Shows(LabTrace::Output)});
    if (settings.AntiAlias.Kind != dsp::AntiAliasKind::None)
        top.AddLegend(LegendItem{LabTrace::Filtered, "anti-alias", settings.Shows(LabTrace::Filtered)});
    if (p.FloorShown)
        top.AddLegend(LegendItem{LabTrace::Floor, "theory floor", settings.Shows(LabTrace::Floor), true});
    if (p.Drawable) {
        top.AddText(FormatSpectrumAnalysis(p.Spectrum, params.SignalFrequency), text.Palette().Text);
        top.AddText(FormatClipped(p.Figures, settings), text.Palette().Figure);
        top.AddText(FormatMeasuredSnr(p.Figures.SnrMeasuredDb) + (std::isnan(p.Figures.SnrMeasuredDb) ? "" : " measured"),
            text.Palette().Figure);
    }

    p.Window = MakeFrame(text, width / ratio, height / ratio, limit > 0.0 && std::isfinite(limit) ? limit : 1.0,
        settings.LogFrequency, bottomDb, top.Bottom() + 3);
    return p;
}

// What each column of the frame f shows, in dB relative to full scale: the samples'
// spectrum (the highest of the column's bins), the output's (each of those lines weighted
// by the reconstruction's response at its frequency), the response at the column's centre,
// where the floor shows, the floor as the display shows such noise, and where an
// anti-aliasing filter is in front, its response at the column's centre.
struct ColumnLevels {
    std::vector<double> Samples, Output, Response, Floor, Filter;
};

ColumnLevels MeasureColumns(const SpectrumPlan& p, const SpectrumFrame& f, const LabSettings& settings)
{
    const dsp::SampleSpectrum& spectrum = p.Spectrum;
    const double fs = spectrum.SampleRateHz;
    Peak globalBase{-std::numeric_limits<double>::infinity(), 0.0};
    for (std::size_t b = 0; b < spectrum.LevelDb.size(); ++b)
        if (spectrum.LevelDb[b] > globalBase.LevelDb)
            globalBase = Peak{spectrum.LevelDb[b], double(b) * spectrum.BinHz()};
    const int columns = f.PlotWidth();
    std::vector<std::vector<Peak>> peaks(std::size_t(std::max(columns, 0)));
    std::vector<double> candidates, centres(peaks.size()), binsPerColumn(peaks.size());
    const double bins = double(spectrum.LevelDb.size());
    for (int c = 0; c < columns; ++c) {
        const double fa = f.FrequencyAt(c), fb = f.FrequencyAt(c + 1);
        peaks[std::size_t(c)] = ColumnPeaks(spectrum, fa, fb, globalBase);
        for (const Peak& peak : peaks[std::size_t(c)])
            candidates.push_back(peak.FrequencyHz);
        centres[std::size_t(c)] = (fa + fb) * 0.5;
        binsPerColumn[std::size_t(c)] = fb - fa >= fs ? bins : std::min(std::round((fb - fa) / spectrum.BinHz()), bins);
    }
    // The response at the peaks and at the columns' centres in one call, which makes the
    // sinc's table of integrals once.
    const std::size_t peakCount = candidates.size();
    candidates.insert(candidates.end(), centres.begin(), centres.end());
    const std::vector<double> magnitudes = dsp::ReconstructionMagnitudes(LabReconstruction(settings), fs, candidates);
    const std::vector<double> weights(magnitudes.begin(), magnitudes.begin() + std::ptrdiff_t(peakCount));
    const std::vector<double> response(magnitudes.begin() + std::ptrdiff_t(peakCount), magnitudes.end());

    ColumnLevels levels;
    levels.Samples.resize(peaks.size());
    levels.Output.resize(peaks.size());
    levels.Response.resize(peaks.size());
    std::size_t next = 0;
    for (std::size_t c = 0; c < peaks.size(); ++c) {
        double samples = -std::numeric_limits<double>::infinity(), output = samples;
        for (const Peak& peak : peaks[c]) {
            samples = std::max(samples, peak.LevelDb);
            output = std::max(output, peak.LevelDb + dsp::GainToDecibels(weights[next++]));
        }
        levels.Samples[c] = samples;
        levels.Output[c] = output;
        levels.Response[c] = dsp::GainToDecibels(response[c]);
    }
    if (settings.AntiAlias.Kind != dsp::AntiAliasKind::None)
        for (double hz : centres)
            levels.Filter.push_back(dsp::GainToDecibels(std::abs(dsp::AntiAliasResponse(settings.AntiAlias, fs, hz))));
    // The theoretical floor of white quantisation noise as the display shows it: each
    // column holds the highest of its bins, which stands above their mean by more the more
    // bins the column covers, and less where a window makes neighbouring bins alike (as
    // many independent bins as the column's bins over the window's noise bandwidth).
    if (p.FloorShown) {
        const double bandwidthBins = double(spectrum.Length) * 0.5 * std::pow(10.0, spectrum.NoiseBinOffsetDb / 10.0);
        levels.Floor.resize(peaks.size());
        for (std::size_t c = 0; c < peaks.size(); ++c)
            levels.Floor[c] = p.FloorDb + DisplayedNoiseOffsetDb(binsPerColumn[c] / std::max(bandwidthBins, 1.0));
    }
    return levels;
}

} // namespace

double LabFrequencyAxis::LowestHz() const { return Log ? LimitHz / kLogSpan : 0.0; }

bool LabFrequencyAxis::Spans(double hz) const { return hz >= LowestHz() && hz <= LimitHz; }

double LabFrequencyAxis::FrequencyAt(double x) const
{
    const double u = x / double(Columns);
    return Log ? LimitHz / kLogSpan * std::pow(kLogSpan, u) : LimitHz * u;
}

int LabFrequencyAxis::ColumnOf(double hz) const
{
    double u = hz / LimitHz;
    if (Log)
        u = hz > 0.0 ? std::log(hz / (LimitHz / kLogSpan)) / std::log(kLogSpan) : -1.0;
    return TruncToPixel(std::clamp(u, -1.0, 2.0) * double(Columns));
}

double LabSpectrumLimitHz(const SignalParameters& params, const LabSettings& settings)
{
    const double limit
        = settings.SpectrumLimitHz ? std::min(*settings.SpectrumLimitHz, LabMostHz(params)) : params.SampleRate * 3.0;
    return limit > 0.0 && limit < kMinSpectrumLimitHz ? kMinSpectrumLimitHz : limit;
}

namespace {

// The noise figures, and with withSpectrum the spectrum, from one pass over the samples: the
// ideal samples over the SNR's whole periods, the quantised ones (and their clips) over the
// longer of those and the spectrum's record.
LabSpectrumAnalysis Analyse(const SignalParameters& params, const LabSettings& settings, std::size_t maxImages,
    bool withSpectrum)
{
    LabSpectrumAnalysis a;
    LabNoiseFigures& r = a.Noise;
    const double period = (Real(1.0) / params.SampleRate).value();
    r.SqnrTheoryDb = dsp::TheoreticalSqnrDb(params.ViewportBits);
    if (!(period > 0.0) || !std::isfinite(period) || !std::isfinite(params.SignalFrequency)) {
        r.SnrMeasuredDb = kNaN;
        return a;
    }
    const dsp::SampledTone tone = LabTone(params, settings);
    // A recording has no tone of the main window's: no alias or images of one, and its
    // SNR over the spectrum's samples.
    const bool recorded = tone.Signal.Recorded() != nullptr;
    if (!recorded) {
        r.AliasHz = dsp::BaseBandAliasHz(params.SignalFrequency, params.SampleRate);
        r.ImagesHz = dsp::ImageFrequenciesHz(params.SignalFrequency, params.SampleRate,
            std::numeric_limits<double>::infinity(), maxImages);
    }
    const std::size_t whole
        = recorded ? dsp::kMaxSpectrumLength : dsp::SnrMeasurementLength(params.SignalFrequency, params.SampleRate);
    const std::size_t length = whole > 0 ? whole : dsp::kMaxSpectrumLength;
    const dsp::SpectrumRecord record = withSpectrum ? dsp::SpectrumRecordOf(tone.Signal, params.SampleRate)
                                                    : dsp::SpectrumRecord{};
    const bool clips = tone.Quantize.Clips();
    // The quantised samples are needed for the SNR, the clips and the spectrum.
    const std::size_t count = std::max({record.Length, whole, clips ? length : 0});
    std::vector<double> ideal(whole), samples(count);
    for (std::size_t n = 0; n < count; ++n) {
        if (n < whole)
            ideal[n] = tone.IdealSample(std::int64_t(n));
        const dsp::SampledTone::QuantizedSample q = tone.Quantized(std::int64_t(n));
        samples[n] = q.Value;
        if (clips && n < length)
            r.ClippedSamples += q.Clipped;
    }
    r.SnrMeasuredDb = whole > 0 ? dsp::MeasuredSnrDb(ideal, samples, whole) : kNaN;
    r.MeasuredSamples = length;
    if (withSpectrum) {
        samples.resize(record.Length);
        a.Spectrum = dsp::AnalyseSamples(samples, params.SampleRate, record.WholePeriods);
    }
    return a;
}

} // namespace

LabNoiseFigures MeasureLabNoise(const SignalParameters& params, const LabSettings& settings, std::size_t maxImages)
{
    return Analyse(params, settings, maxImages, false).Noise;
}

LabSpectrumAnalysis AnalyseLabSpectrum(const SignalParameters& params, const LabSettings& settings, std::size_t maxImages)
{
    return Analyse(params, settings, maxImages, true);
}

std::string FormatAlias(const std::optional<double>& aliasHz)
{
    if (!aliasHz || !std::isfinite(*aliasHz))
        return "";
    return "alias " + FrequencyText(*aliasHz);
}

std::string FormatSnr(double db)
{
    if (std::isnan(db))
        return "-";
    if (std::isinf(db))
        return db < 0 ? "-inf dB" : "inf dB";
    return NumberToText(db, std::chars_format::fixed, 1) + " dB";
}

std::string FormatMeasuredSnr(double db)
{
    return std::isnan(db) ? std::string("SNR: too few samples") : "SNR " + FormatSnr(db);
}

std::string FormatClipped(const LabNoiseFigures& figures, const LabSettings& settings)
{
    if (settings.Rounding == dsp::QuantizerKind::MainWindow)
        return "Main Rule: not clipped";
    if (figures.ClippedSamples == 0)
        return "";
    return "Clipped: " + std::to_string(figures.ClippedSamples) + " of " + std::to_string(figures.MeasuredSamples)
        + " samples";
}

std::string FormatSpectrumAnalysis(const dsp::SampleSpectrum& spectrum, double frequencyHz)
{
    if (spectrum.Length == 0)
        return "";
    std::string text = "FFT " + std::to_string(spectrum.Length);
    if (!spectrum.WholePeriods)
        return text + ", Blackman-Harris";
    const double periods = std::round(double(spectrum.Length) * std::fabs(frequencyHz) / spectrum.SampleRateHz);
    return text + ", rectangular (" + NumberToText(periods, std::chars_format::fixed, 0)
        + (periods == 1.0 ? " period)" : " periods)");
}

double DisplayedNoiseOffsetDb(double bins)
{
    // The largest of M bins of exponentially distributed power (mean 1) has the mean
    // H(M) = 1 + 1/2 + ... + 1/M and the variance 1 + 1/4 + ... + 1/M^2; the mean of its
    // logarithm is ln H - var / (2 H^2) to second order.
    constexpr double kEulerGamma = 0.5772156649015329;
    constexpr double kPi = 3.141592653589793;
    const double m = std::max(bins, 1.0);
    const double h = m == 1.0 ? 1.0 : std::log(m) + kEulerGamma + 0.5 / m - 1.0 / (12.0 * m * m);
    const double variance = kPi * kPi / 6.0 - 1.0 / (m + 0.5);
    return 10.0 / std::log(10.0) * (std::log(h) - variance / (2.0 * h * h));
}

namespace {

void PaintSpectrum(TCanvas& canvas, int width, int height, const SignalParameters& params, const LabSettings& settings,
    int ratio, LabViewReport* reportOut, const LabSpectrumAnalysis* given)
{
    const int r = std::max(ratio, 1);
    const double fs = params.SampleRate;
    // A sample rate or a width of 0 faults, as in the time view.
    (void)(Real(1.0) / fs).value();
    const double limit = LabSpectrumLimitHz(params, settings);
    (void)(Real(limit) / double(width)).value();

    LabViewReport local;
    LabViewReport& report = reportOut ? *reportOut : local;
    report = LabViewReport{};
    TCanvasStateSaver saver(canvas);
    const std::optional<TRect> clip = canvas.ClipRect();
    const LabPalette& palette = LabPaletteOf(settings.Theme);
    WindowText text(canvas, r, palette);
    canvas.Brush.SetColor(palette.Ground);
    canvas.Pen.Width = 1;
    canvas.Pen.Style = psSolid;
    canvas.FillRect(TRect{0, 0, width, height});
    canvas.Brush.SetStyle(bsClear);

    // The texts along the top are laid out in the window's pixels.
    TopFlow top(text, 4, 3, width / r - 8);
    const SpectrumPlan plan = PlanSpectrum(text, top, width, height, r, params, settings, given);
    const bool drawable = plan.Drawable;
    const dsp::SampleSpectrum& spectrum = plan.Spectrum;
    const LabNoiseFigures& figures = plan.Figures;
    const bool floorShown = plan.FloorShown;
    const double sqnr = plan.SqnrDb;
    const SpectrumFrame& w = plan.Window;
    const bool filtered = settings.AntiAlias.Kind != dsp::AntiAliasKind::None;
    const SpectrumFrame f = OnCanvas(w, r, width, height);
    const bool labels = f.Left > 0;
    report.Plot = TRect{f.Left, f.Top, f.Right, f.Bottom};
    PaintAxes(canvas, text, f, w, r, report);
    if (labels)
        top.Draw(report);
    if (!drawable || spectrum.LevelDb.empty())
        return;

    // The traces stay inside the plot.
    const TRect plot = f.Left > 0 ? TRect{f.Left + 1, f.Top, f.Right, f.Bottom} : TRect{0, 0, width, height};
    canvas.SetClipRect(clip ? IntersectRect(*clip, plot) : plot);

    // Fold marks at every multiple of half the sample rate, where they are apart enough to see.
    const double half = fs * 0.5;
    if (f.X(limit) - f.X(limit - half) >= 3 || f.Log)
        for (double m = 1.0; m * half <= limit && m < 4096.0; m += 1.0) {
            const int x = f.X(m * half);
            if (x > f.Left)
                DottedVertical(canvas, x, f.Top, f.Bottom, palette.Axis, r);
        }

    // The signal's partials as the sampler sees them (through the anti-aliasing filter),
    // behind the spectra: the tone alone for the sine. Lines where they stand apart (at
    // most one in four columns), else only their tops, which trace the envelope.
    const std::vector<dsp::PartialLanding>& landings = plan.Landings;
    const auto inView = [&](double hz) { return f.Axis().Spans(hz); };
    const auto apart = [&](std::size_t count) { return count * 4 <= std::size_t(std::max(f.PlotWidth(), 0)); };
    const bool sparse = apart(std::size_t(std::count_if(
        landings.begin(), landings.end(), [&](const dsp::PartialLanding& p) { return inView(p.Hz); })));
    if (settings.Shows(LabTrace::Input))
        for (const dsp::PartialLanding& p : landings)
            if (inView(p.Hz)) {
                const int x = f.X(p.Hz), y = f.Y(p.LevelDb);
                canvas.Pen.Color = palette.Input;
                canvas.MoveTo(x, sparse ? f.Bottom - 1 : std::min(y + 2 * r, f.Bottom - 1));
                canvas.LineTo(x, y - 1);
            }

    // The samples' spectrum and the output's, column by column.
    const ColumnLevels levels = MeasureColumns(plan, f, settings);
    const std::size_t columns = levels.Samples.size();
    std::vector<int> samplesY(columns), outputY(columns);
    for (std::size_t c = 0; c < columns; ++c) {
        samplesY[c] = f.Y(std::max(levels.Samples[c], -1e6));
        outputY[c] = f.Y(std::max(levels.Output[c], -1e6));
    }
    // Each column from its own level halfway to each neighbour's, so that the trace is
    // joined and a line stands out in its own column alone.
    const auto trace = [&](const std::vector<int>& ys, TColor color) {
        canvas.Brush.SetColor(color);
        for (std::size_t c = 0; c < ys.size(); ++c) {
            int high = ys[c], low = ys[c];
            for (std::size_t n : {c - 1, c + 1})
                if (n < ys.size()) {
                    const int mid = ys[c] + (ys[n] - ys[c]) / 2;
                    high = std::min(high, mid);
                    low = std::max(low, mid);
                }
            const int x = f.Left + int(c);
            canvas.FillRect(TRect{x, high, x + 1, low + 1});
        }
        canvas.Brush.SetStyle(bsClear);
    };
    if (settings.Shows(LabTrace::Samples))
        trace(samplesY, palette.Samples);
    if (settings.Shows(LabTrace::Response)) {
        std::vector<int> responseY(columns);
        for (std::size_t c = 0; c < columns; ++c)
            responseY[c] = f.Y(std::max(levels.Response[c], -1e6));
        trace(responseY, palette.Response);
    }
    if (settings.Shows(LabTrace::Output))
        trace(outputY, palette.Output);
    if (filtered && settings.Shows(LabTrace::Filtered)) {
        std::vector<int> filterY(columns);
        for (std::size_t c = 0; c < columns; ++c)
            filterY[c] = f.Y(std::max(levels.Filter[c], -1e6));
        trace(filterY, palette.Filtered);
    }

    // The theoretical floor, dotted.
    std::vector<int> floorY(columns);
    if (floorShown) {
        for (std::size_t c = 0; c < columns; ++c)
            floorY[c] = f.Y(levels.Floor[c]);
        if (settings.Shows(LabTrace::Floor))
            for (std::size_t c = 0; c < columns; c += std::size_t(3 * r))
                for (int d = 0; d < r && c + std::size_t(d) < columns; ++d)
                    canvas.SetPixel(f.Left + int(c) + d, floorY[c], palette.Floor);
    }

    // The alias's mark at the top.
    const bool alias = figures.AliasHz && f.Axis().Spans(*figures.AliasHz);
    if (alias) {
        const int x = f.X(*figures.AliasHz);
        canvas.Pen.Color = palette.Figure;
        canvas.MoveTo(x, f.Top);
        canvas.LineTo(x, f.Top + 6 * r);
    }
    // Where each of the other partials lands in the base band (its own frequency, or the
    // alias it folds to), a short mark at the top in the partials' colour, for those that
    // the samples hold above the floor of the count of aliases, where they stand apart.
    std::vector<int> marks;
    for (std::size_t i = 1; i < landings.size(); ++i)
        if (landings[i].LevelDb > dsp::kAliasCountFloorDb && inView(landings[i].AliasHz))
            marks.push_back(f.X(landings[i].AliasHz));
    std::sort(marks.begin(), marks.end());
    marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
    if (apart(marks.size()) && settings.Shows(LabTrace::Input))
        for (int x : marks) {
            canvas.Pen.Color = palette.Input;
            canvas.MoveTo(x, f.Top);
            canvas.LineTo(x, f.Top + 3 * r);
        }
    if (clip)
        canvas.SetClipRect(*clip);
    else
        canvas.ResetClip();
    if (!labels)
        return;

    // The labels in the plot, each where it crosses no trace: the alias beside its mark,
    // from the top down, and the theory beside its line, above it first.
    const int textHeight = text.Height();
    const TRect plotW{w.Left + 2, w.Top, w.Right, w.Bottom};
    if (alias) {
        const std::string label = FormatAlias(figures.AliasHz);
        const int wx = w.X(*figures.AliasHz), labelWidth = text.Width(label);
        std::vector<TRect> at;
        for (int y = w.Top + 1; y + textHeight <= w.Bottom; y += std::max(textHeight / 2, 1))
            for (int l : {wx + 4, wx - 4 - labelWidth})
                at.push_back(TRect{l, y, l + labelWidth, y + textHeight});
        PlaceLabel(text, plotW, label, at, palette.Figure, report);
    }
    if (floorShown && settings.Shows(LabTrace::Floor)) {
        const std::string label = "theory " + FormatSnr(sqnr);
        const int labelWidth = text.Width(label);
        std::vector<TRect> at;
        // The floor's rows under a label that starts at l, in the window's pixels.
        const auto rows = [&](int l, bool highest) {
            int row = highest ? INT32_MAX : INT32_MIN;
            for (int x = std::max(l, w.Left); x < std::min(l + labelWidth, w.Right); ++x) {
                const int c = (x - w.Left) * r;
                if (c >= 0 && std::size_t(c) < floorY.size())
                    row = highest ? std::min(row, floorY[std::size_t(c)] / r) : std::max(row, floorY[std::size_t(c)] / r);
            }
            return row;
        };
        // Near the line first, then ever farther from it, up to the plot's height.
        const int steps = (w.Bottom - w.Top) / std::max(textHeight / 2, 1) + 1;
        for (int step = 0; step <= steps; ++step)
            for (int i = 0; i < 8; ++i) {
                const int l = w.Left + 4 + i * std::max((w.PlotWidth() - labelWidth - 8) / 7, 1);
                const int above = rows(l, true) - 2 - step * (textHeight / 2);
                at.push_back(TRect{l, above - textHeight, l + labelWidth, above});
                const int below = rows(l, false) + 3 + step * (textHeight / 2);
                at.push_back(TRect{l, below, l + labelWidth, below + textHeight});
            }
        PlaceLabel(text, plotW, label, at, palette.Text, report);
    }
}

} // namespace

void PaintLabSpectrum(TCanvas& canvas, int width, int height, const SignalParameters& params, const LabSettings& settings,
    int ratio)
{
    PaintSpectrum(canvas, width, height, params, settings, ratio, nullptr, nullptr);
}

void PaintLabSpectrum(TCanvas& canvas, int width, int height, const SignalParameters& params, const LabSettings& settings,
    int ratio, LabViewReport* report)
{
    PaintSpectrum(canvas, width, height, params, settings, ratio, report, nullptr);
}

void PaintLabSpectrum(TCanvas& canvas, int width, int height, const SignalParameters& params, const LabSettings& settings,
    int ratio, LabViewReport* report, const LabSpectrumAnalysis& analysis)
{
    PaintSpectrum(canvas, width, height, params, settings, ratio, report, &analysis);
}

namespace {

LabSpectrumColumns MeasureColumnsOf(const SignalParameters& params, const LabSettings& settings, int width, int height,
    const LabSpectrumAnalysis* given)
{
    LabSpectrumColumns columns;
    columns.Traces = settings.Traces;
    if (width <= 0 || height <= 0)
        return columns;
    try {
        // A canvas without an image measures text in its font and draws nothing.
        TCanvas measure;
        WindowText text(measure, 1);
        TopFlow top(text, 4, 3, width - 8);
        const SpectrumPlan plan = PlanSpectrum(text, top, width, height, 1, params, settings, given);
        const SpectrumFrame& f = plan.Window;
        columns.Plot = TRect{f.Left, f.Top, f.Right, f.Bottom};
        columns.Axis = f.Axis();
        columns.SampleRateHz = params.SampleRate;
        columns.ToneHz = std::fabs(params.SignalFrequency);
        columns.AliasHz = plan.Figures.AliasHz;
        if (!plan.Drawable || plan.Spectrum.LevelDb.empty())
            return columns;
        ColumnLevels levels = MeasureColumns(plan, f, settings);
        columns.SamplesDb = std::move(levels.Samples);
        columns.OutputDb = std::move(levels.Output);
        columns.ResponseDb = std::move(levels.Response);
        columns.FloorDb = std::move(levels.Floor);
    } catch (const Exception&) {
        // The paint reports the fault; the readout has nothing to say.
        columns = LabSpectrumColumns{};
        columns.Traces = settings.Traces;
    }
    return columns;
}

} // namespace

LabSpectrumColumns MeasureLabSpectrumColumns(
    const SignalParameters& params, const LabSettings& settings, int width, int height)
{
    return MeasureColumnsOf(params, settings, width, height, nullptr);
}

LabSpectrumColumns MeasureLabSpectrumColumns(const SignalParameters& params, const LabSettings& settings, int width,
    int height, const LabSpectrumAnalysis& analysis)
{
    return MeasureColumnsOf(params, settings, width, height, &analysis);
}
