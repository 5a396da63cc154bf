#pragma once
// The lab's time view and readouts: what the lab window draws and shows, computed from the
// main window's SignalParameters and the lab's own settings. Pure functions, so that the
// window only binds its controls to them.

#include "model/LabLabels.h"
#include "model/SignalParameters.h"
#include "dsp/Quantizer.h"
#include "dsp/Reconstruction.h"
#include "dsp/Recording.h"
#include "dsp/Signals.h"
#include "dsp/Tone.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class TCanvas;

// The lab's own settings, beside SignalParameters.
struct LabSettings {
    // The signal made at the main window's frequency, amplitude and phase (the sine by
    // default), and the anti-aliasing filter in front of the sampler (none by default).
    dsp::SignalSettings Signal;
    dsp::AntiAliasSettings AntiAlias;
    // A recording as the input in place of the signal (none by default): the main window's
    // frequency and phase then set nothing, its amplitude the recording's gain.
    std::shared_ptr<const dsp::Recording> Recording;
    dsp::ReconstructionKind Reconstruction = dsp::ReconstructionKind::Sinc;
    int Taps = dsp::kDefaultSincTaps; // the sinc's samples per side, 1 to 1024
    int Order = 4;                    // the filters' order, 1 to 10
    double RippleDb = 1.0;            // Chebyshev's ripple, 0.1 to 3 dB
    std::optional<double> CutoffHz;   // the filters' cutoff; none means half the sample rate
    bool RemoveDelay = false;
    double ErrorZoom = 1.0;           // the error trace's own vertical magnification, 1 to 1e12
    // The lab's quantiser at the main window's word length: rounding to nearest, or the
    // main window's rule (dsp::QuantizerKind::MainWindow), with its dither and shaping.
    dsp::QuantizerKind Rounding = dsp::QuantizerKind::Nearest;
    dsp::DitherKind Dither = dsp::DitherKind::None;
    std::uint64_t Seed = 1;
    dsp::NoiseShaping Shaping = dsp::NoiseShaping::None;
    // The spectrum's upper frequency; none means 3 x the sample rate.
    std::optional<double> SpectrumLimitHz;
    bool LogFrequency = false; // the spectrum's frequency axis logarithmic, over three decades
    // Which traces the views draw: LabTraceBit of each that shows; every one by default.
    // The legends name them all, those not shown in grey.
    unsigned Traces = kAllLabTraces;
    bool Shows(LabTrace trace) const { return (Traces & LabTraceBit(trace)) != 0; }
    // The views' colours: the window's dark ones, or black and dark colours on white.
    FigureTheme Theme = FigureTheme::Dark;
    bool operator==(const LabSettings&) const = default;
};

// The range of the error zoom that the lab's field and corvelle-render's --error-zoom take.
inline constexpr double kMinLabErrorZoom = 1.0;
inline constexpr double kMaxLabErrorZoom = 1e12;

// Why the settings cannot be used, in a sentence for the window, or empty when they can:
// samples per side outside 1 to 1024, an order outside 1 to 10, a ripple outside 0.1 to
// 3 dB, a cutoff that is not a positive finite number of hertz, an error zoom that is not
// finite, a spectrum limit that is not a positive finite number of hertz. Only the settings that the chosen reconstruction reads are checked.
// So are the signal's and the anti-aliasing filter's that they read: harmonics outside 1 to
// 1000, a duty outside 1 to 99 %, a second frequency that is not a positive finite number
// of hertz or a second level that is not finite; the filter's order, ripple and cutoff as
// the reconstruction's; a recording with an analog anti-aliasing filter (it takes the ideal
// one or none).
std::string LabSettingsProblem(const LabSettings& settings);

// The highest filter cutoff and spectrum limit that the lab uses, in multiples of the
// sample rate.
inline constexpr double kMaxLabHzPerSampleRate = 100.0;

// kMaxLabHzPerSampleRate x the sample rate, or the largest double while that is not a
// positive finite number (numbers that the lab cannot show).
double LabMostHz(const SignalParameters& params);

// Brings the settings' filter cutoff and spectrum limit down to LabMostHz where they lie
// above it, and a positive spectrum limit below the smallest that the spectrum's axes can
// label (kMinSpectrumLimitHz) up to it; true when either changed.
bool BoundLabSettings(LabSettings& settings, const SignalParameters& params);

// Why the lab cannot show the main window's numbers, in words for the end of a sentence of
// its status line ("a sample rate of 0 takes no samples"), or empty when it can: a sample
// rate of 0 takes no samples, and a frequency of 0 Hz has no period to span or to play.
std::string LabNumbersProblem(const SignalParameters& params);

// The lab's views and readouts always take the samples, which the main viewport draws as
// bars one sample period wide over its span: a span of no sample periods (zero cycles)
// raises the fault there ("Floating point division by zero"), and does so here.
void FaultOnAnEmptyLabSpan(const SignalParameters& params);

// The time view or the spectrum with nothing to show: the theme's ground alone.
void PaintLabEmpty(TCanvas& canvas, int width, int height, FigureTheme theme = FigureTheme::Dark);

// The signal and samples that the lab works on: the settings' signal made at
// SignalParameters' tone, through the anti-aliasing filter where one is in front (so that
// the reconstructions, the error and the spectrum take what the sampler sees), sampled at
// its sample rate and quantised at its word length by the lab's quantiser (rounding,
// dither, seed, shaping); without settings, the sine by the lab's default quantiser,
// rounding to nearest.
dsp::SampledTone LabTone(const SignalParameters& params, const LabSettings& settings);
dsp::SampledTone LabTone(const SignalParameters& params);
dsp::ReconstructionSettings LabReconstruction(const LabSettings& settings);
// The settings' signal at SignalParameters' tone before any filter: the ideal input (a
// noise's phases from the settings' Seed).
dsp::Signal LabIdealSignal(const SignalParameters& params, const LabSettings& settings);
// The lab's tone takes SignalParameters' phase within one turn (-pi to pi) where it lies
// beyond one (its sine and cosine, exactly reduced, give the angle), so that a phase of
// 1e16 radians is the same tone, not one whose argument has lost every digit of the time.
// The main window keeps its own arithmetic.

// Where the lab's samples end, as the main viewport's do: the count of samples 0 .. n,
// n the first whose time n T the sample period T (positive and finite) no longer moves
// on, n T + T == n T; from 2^53 to 2^54 samples. 0 for a T that is not positive and finite.
std::int64_t LabSamplesEnd(double samplePeriodSeconds);

// Paints the lab's time view of the given size on the canvas from scratch: a black ground;
// the legend along the top (input, samples, output, and the error with its zoom: "error
// x1000"); the amplitude axis on the left, with ticks at round numbers and full scale
// (+1 and -1) marked "FS" and dotted across the plot where it lies inside; where the
// error's zoom differs from the amplitude's, the error's own axis on the right; the time
// axis below, from time 0, at round numbers in s, ms, µs, ns or ps; the grey zero line.
// In the plot, over the main viewport's span (ViewportSamples sample periods from time 0),
// the input in bluish green, the samples as sky-blue stems, the chosen reconstruction in
// reddish purple, and the error (input - output) in vermilion, scaled by ErrorZoom alone;
// the input, samples and output use AmplitudeZoom as the main viewport does (+1 at the
// plot's top at zoom 1). The display switches of SignalParameters are not read; the
// settings' Traces say which traces show. The traces stay inside the plot. A view too
// small for the labels is all plot, without axes' labels or legend.
//
// The samples, and the output and the error that need them, end where LabSamplesEnd says:
// a span beyond it draws them up to the column of the last sample, the input across.
//
// Faults as in the main viewport: a sample rate of 0 or a width of 0 raise the platform's
// floating-point exception before anything is drawn; a span that is not positive draws the
// ground, the axes and the zero line only; a trace whose values are not finite (a huge
// amplitude) raises EOverflow or EInvalidOp after the traces before it are drawn.
//
// ratio is how many of the canvas's pixels make one pixel of the window (2 on a 2x screen,
// where the view is worked out at the device's pixels): the traces, the axes and the stems
// stay one pixel thin, the dots at the samples keep their size in the window's pixels
// (2 x ratio + 1 canvas pixels square), shown where a sample period is 4 x ratio pixels
// wide, and the texts are laid out in the window's pixels and drawn at the canvas's. The
// report, when given, says where the plot, the labels and the legend went.
void PaintLabView(TCanvas& canvas, int width, int height, const SignalParameters& params, const LabSettings& settings,
    int ratio = 1);
void PaintLabView(TCanvas& canvas, int width, int height, const SignalParameters& params, const LabSettings& settings,
    int ratio, LabViewReport* report);

// With noise shaping the samples past the first 2^20 (dsp::kShapedExactSamples) come from a
// feedback that starts afresh every few samples (dsp::kShapingShortRunLength), so that a
// huge span paints quickly. The note that says so beside the sinc's window when the time
// view's span is longer than that and the lab shapes its samples ("Shaping exact over 2^20
// samples"); empty otherwise.
std::string LabShapingNote(const SignalParameters& params, const LabSettings& settings);

// The lab's readouts. A figure that the parameters do not define (an error over an empty
// span) is NaN.
struct LabReadouts {
    double SamplesPerPeriod = 0.0; // SampleRate / SignalFrequency
    double NyquistHz = 0.0;        // SampleRate / 2
    double ErrorRmsDb = 0.0;       // the continuous error's, relative to a full-scale sine
    double ErrorPeakDb = 0.0;      // its largest magnitude, relative to full scale
    double DelaySeconds = 0.0;     // the reconstruction's delay at the tone's frequency
    // What the error's figures are taken over: the main viewport's span (ViewportSamples
    // sample periods from time 0), or where that is too long to measure in the time of a
    // repaint (and with noise shaping past its first 2^20 sample periods), the first
    // ErrorOverSamples of them, a power of two. A steady tone whose samples repeat is
    // measured over one period of its pattern, which gives the whole span's figures. A span
    // beyond the samples' end (LabSamplesEnd) is measured up to it at most, and not whole.
    double ErrorOverSamples = 0.0;
    bool ErrorOverWholeSpan = true;
};

// Faults: a sample rate of 0 raises the platform's floating-point exception.
LabReadouts MeasureLab(const SignalParameters& params, const LabSettings& settings);

// The readouts as the lab shows them, one text each ("-16.4 dB", "22.05 kHz").
struct LabReadoutTexts {
    std::string SamplesPerPeriod;
    std::string Nyquist;
    std::string ErrorRms;
    std::string ErrorPeak;
    std::string Delay;
    std::string SincWindow; // the sinc's window, named
    // Empty when the error's figures are the span's; otherwise the sample periods that
    // they are taken over, for the readouts' captions: "first 2^16", "first 64".
    std::string ErrorOver;
};
LabReadoutTexts FormatLabReadouts(const LabReadouts& readouts);

// The readouts that the lab shows beside its time view, in the order shown, each computed by
// MeasureLab and written by FormatLabReadouts: the lab window's readouts and
// corvelle-render's --measure take theirs from this table.
struct LabReadoutRow {
    std::string_view Caption; // the lab's, without the colon: "Error RMS"
    std::string_view Tag;     // the lab's controls' names: "Label" + Tag, "Value" + Tag
    std::string_view JsonKey; // --measure's
    double LabReadouts::*Figure;
    std::string LabReadoutTexts::*Text;
    bool SaysOver; // the caption says what the figure is taken over, where not the span
};

inline constexpr LabReadoutRow kLabReadoutRows[] = {
    {"Samples per Period", "SamplesPerPeriod", "samples_per_period", &LabReadouts::SamplesPerPeriod,
        &LabReadoutTexts::SamplesPerPeriod, false},
    {"Nyquist Frequency", "Nyquist", "nyquist_hz", &LabReadouts::NyquistHz, &LabReadoutTexts::Nyquist, false},
    {"Error RMS", "ErrorRms", "error_rms_db", &LabReadouts::ErrorRmsDb, &LabReadoutTexts::ErrorRms, true},
    {"Error Peak", "ErrorPeak", "error_peak_db", &LabReadouts::ErrorPeakDb, &LabReadoutTexts::ErrorPeak, true},
    {"Delay at the Tone", "Delay", "delay_s", &LabReadouts::DelaySeconds, &LabReadoutTexts::Delay, false},
};
inline constexpr std::size_t kLabReadoutCount = std::size(kLabReadoutRows);
