#pragma once
// The lab's spectrum view and noise figures: where the tone's images and alias lie, the
// spectrum of the quantised samples, what the chosen reconstruction keeps of it, and the
// quantisation noise measured and in theory. Pure functions, like the time view.

#include "gfx/Rect.h"
#include "model/LabView.h"
#include "model/SignalParameters.h"
#include "dsp/Spectrum.h"

#include <optional>
#include <string>
#include <vector>

class TCanvas;

// The smallest upper frequency the spectrum's axes label: every tick of either axis, and
// the step between ticks, is then a normal double, which holds the labels' four digits
// (the logarithmic axis reaches down to a thousandth of the limit).
constexpr double kMinSpectrumLimitHz = 1e-304;

// The spectrum's upper frequency: the settings' own, at most LabMostHz (100 x the sample
// rate), or 3 x the sample rate; and at least kMinSpectrumLimitHz (a positive limit below
// it is drawn as that; a limit that is not a positive number comes back as it is, for the
// settings' check to refuse).
double LabSpectrumLimitHz(const SignalParameters& params, const LabSettings& settings);

struct LabNoiseFigures {
    std::optional<double> AliasHz;  // the tone's alias in the base band; none below half the sample rate
    std::vector<double> ImagesHz;   // the first images, k x fs +/- f, in rising order
    double SqnrTheoryDb = 0.0;      // 6.02 x bits + 1.76, for the main window's bits
    // Over whole periods of the tone in the samples that the spectrum analyses
    // (dsp::SnrMeasurementLength); +inf when nothing is quantised, NaN where those samples
    // hold less than one period.
    double SnrMeasuredDb = 0.0;
    // How many of those samples (or, where they hold no period, of the spectrum's
    // dsp::kMaxSpectrumLength), from index 0, the converter clipped at its largest or
    // smallest code (none under the main window's rule, which does not clip), and how many
    // they are; both 0 where nothing was measured.
    std::size_t ClippedSamples = 0;
    std::size_t MeasuredSamples = 0;
};

// The figures, with at most maxImages images. Faults: a sample rate of 0 raises the
// platform's floating-point exception; a sample rate or frequency that is not finite
// leaves the figures NaN and the lists empty.
LabNoiseFigures MeasureLabNoise(const SignalParameters& params, const LabSettings& settings, std::size_t maxImages = 4);

// The spectrum of the lab's samples (dsp::AnalyseSamples of LabTone) and their noise figures
// (MeasureLabNoise) from one pass over the samples, for a refresh that shows both: the
// figures in the readouts, and both in the spectrum, which PaintLabSpectrum takes from here.
// The spectrum is empty where the figures are NaN; faults as in MeasureLabNoise.
struct LabSpectrumAnalysis {
    dsp::SampleSpectrum Spectrum;
    LabNoiseFigures Noise;
};
LabSpectrumAnalysis AnalyseLabSpectrum(const SignalParameters& params, const LabSettings& settings,
    std::size_t maxImages = 4);

// "alias 14.1 kHz", or empty when there is no alias.
std::string FormatAlias(const std::optional<double>& aliasHz);
// The spectrum's analysis in words: "FFT 48000, rectangular (997 periods)" over whole
// periods of the tone, "FFT 65536, Blackman-Harris" otherwise; empty for no spectrum.
std::string FormatSpectrumAnalysis(const dsp::SampleSpectrum& spectrum, double frequencyHz);

// How far above the mean level of white noise's bins, in dB, a column of the spectrum
// that shows the highest of `bins` independent bins stands on average: the mean of
// 10 log10 of the largest of that many exponentially distributed powers of mean 1
// (-2.5 dB for one bin, +6.1 dB for 41).
double DisplayedNoiseOffsetDb(double bins);

// "98.1 dB", "inf dB" or "-".
std::string FormatSnr(double db);
// The measured SNR: "SNR 98.1 dB", or "SNR: too few samples" where the samples hold no
// whole period (NaN).
std::string FormatMeasuredSnr(double db);
// The readout of the clipped samples: "Clipped: 1234 of 48000 samples" when any clipped,
// "Main Rule: not clipped" under the main window's rule, which never clips, and empty
// otherwise.
std::string FormatClipped(const LabNoiseFigures& figures, const LabSettings& settings);

// The spectrum's frequency axis over a plot Columns pixels wide, up to LimitHz: linear
// from 0, f(x) = limit x / columns, or logarithmic over three decades,
// f(x) = limit / 1000 x 1000^(x / columns), x in pixels from the plot's left edge. Column c
// shows the frequencies from FrequencyAt(c) up to FrequencyAt(c + 1); the view draws by it
// and its cursor reads by it.
struct LabFrequencyAxis {
    double LimitHz = 1.0;
    bool Log = false;
    int Columns = 0;

    // The axis's lowest frequency: 0, or a thousandth of the limit.
    double LowestHz() const;
    // Whether hz lies on the axis, from LowestHz to LimitHz: the lines that the view draws.
    bool Spans(double hz) const;
    double FrequencyAt(double x) const;
    // The column that shows hz, truncated toward the left, and held within -1 to 2 plot
    // widths, so that a frequency far off the axis lies off it on its side (0 Hz a width to
    // the left of the logarithmic axis).
    int ColumnOf(double hz) const;
};

// What the spectrum view of width x height shows in each pixel column of its plot, as
// PaintLabSpectrum works it out at ratio 1 on a canvas of the default font (the one the
// lab's views and corvelle-render paint in): worked out once for a picture, kept beside it
// and read by the hover readout (model/LabCursor.h).
struct LabSpectrumColumns {
    TRect Plot;            // the traces' area, in the view's pixels
    LabFrequencyAxis Axis; // over the plot's width
    unsigned Traces = 0;   // the settings' Traces: which of them the view draws
    double SampleRateHz = 0.0;
    double ToneHz = 0.0; // the tone's frequency, positive
    std::optional<double> AliasHz;
    // For each column of the plot, in dB relative to full scale, as drawn: the samples'
    // spectrum (the highest of the column's bins), the output's (the same lines, each
    // weighted by the reconstruction's response at its frequency), the response at the
    // column's centre, and the theoretical floor where the display shows noise of that
    // power. All four empty where the view draws no traces (the tone or the sample rate not
    // finite, a view of no area), the floor empty where nothing is quantised.
    std::vector<double> SamplesDb, OutputDb, ResponseDb, FloorDb;

    bool HasTraces() const { return !SamplesDb.empty(); }
};

// Faults: none; where the view would fault (a sample rate or a width of 0) the columns hold
// no traces.
LabSpectrumColumns MeasureLabSpectrumColumns(
    const SignalParameters& params, const LabSettings& settings, int width, int height);
// The same from the analysis that AnalyseLabSpectrum made of the same numbers and settings.
LabSpectrumColumns MeasureLabSpectrumColumns(const SignalParameters& params, const LabSettings& settings, int width,
    int height, const LabSpectrumAnalysis& analysis);

// Paints the spectrum view of the given size from scratch: a black ground; the frequency
// axis from 0 (linear) or a thousandth of the limit (logarithmic) up to the limit, and the
// level axis in dB relative to full scale, with ticks and labels in units; the multiples
// of half the sample rate as dotted grey fold marks; the spectrum of the quantised samples
// (its images around every multiple of the sample rate) in sky blue; the tone as a bluish
// green line; the chosen reconstruction's magnitude response in yellow and the output's
// spectrum (the samples' spectrum weighted by it) in reddish purple; the theoretical noise
// floor of 6.02 x bits + 1.76 dB as a dotted vermilion line, drawn where the display shows
// such noise (DisplayedNoiseOffsetDb above the mean of a bin: the columns show the highest
// of their bins). Along the top, in as many lines as they take: the legend, the analysis
// (FormatSpectrumAnalysis), the clipped samples (FormatClipped) and the measured SNR ("SNR 98.1 dB measured", or
// "SNR: too few samples"). In
// the plot the alias by its mark and the theory by its line, each where it crosses no
// trace and no other label, or else on a background. The traces that the settings leave
// out are not drawn, and the legend names them in grey. A view too small for the labels
// is all plot, without labels or texts.//
// Faults as in the time view: a sample rate of 0 or a width of 0 raise the platform's
// floating-point exception before anything is drawn; a tone that is not finite draws the
// ground and the axes only.
//
// ratio is how many of the canvas's pixels make one pixel of the window (2 on a 2x screen,
// where the view is worked out at the device's pixels): the traces, the axes, the ticks and
// the marks stay one pixel thin, and the ticks' and marks' lengths and the dotted lines'
// pattern keep their size in the window's pixels. The labels are laid out as in a view of
// width / ratio x height / ratio at ratio 1 in the canvas's font, and drawn there enlarged
// ratio times, in that font enlarged as many times. The report, when given, says where the
// plot, the labels and the legend went.
void PaintLabSpectrum(TCanvas& canvas, int width, int height, const SignalParameters& params, const LabSettings& settings,
    int ratio = 1);
void PaintLabSpectrum(TCanvas& canvas, int width, int height, const SignalParameters& params, const LabSettings& settings,
    int ratio, LabViewReport* report);
// The same from the analysis that AnalyseLabSpectrum made of the same numbers and settings,
// so that a refresh that shows the readouts too takes the samples' sums once.
void PaintLabSpectrum(TCanvas& canvas, int width, int height, const SignalParameters& params, const LabSettings& settings,
    int ratio, LabViewReport* report, const LabSpectrumAnalysis& analysis);
