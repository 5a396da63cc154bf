#pragma once
// The lab's figures of the signal beyond the sine: its partials and where each lands in
// the samples, how many fold into the base band, and the output's SINAD against what the
// sampler sees.

#include "model/LabView.h"
#include "model/SignalParameters.h"
#include "dsp/Signals.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct LabSignalFigures {
    // The partials that the signal was made of at the main window's tone (a periodic
    // waveform's harmonics up to 1 MHz or the first 1000), before any filter.
    std::size_t PartialCount = 0;
    // Each partial as the sampler sees it, through the anti-aliasing filter where one is
    // in front (the brickwall's dropped ones left out): its frequency, level and where its
    // samples put it in the base band.
    std::vector<dsp::PartialLanding> Partials;
    // How many of those lie above half the sample rate at more than -120 dB, and so fold
    // into the base band; none for a recording, which has no partials to count.
    std::optional<std::size_t> AliasesInBand;
    // The output's signal-to-noise-and-distortion ratio against the input that the sampler
    // sees: its power over the readouts' error power (the error RMS, taken where the
    // readouts take it), a waveform's long-run power, a recording's over its samples in
    // the span that the error is taken over; NaN where the error is, or where that span
    // holds none of the recording.
    double SinadDb = 0.0;
};

// The signal in words for the lab, empty for the sine: "Square wave, 500 partials up to
// 999 kHz", "Two tones, 2 partials up to 7 kHz", or for a recording its name, length,
// rate and channels and that the main window's frequency and phase set nothing
// ("take.wav: 2.5 s at 44.1 kHz, 2 channels mixed; the main window's frequency and phase
// set nothing").
std::string FormatLabSignal(const SignalParameters& params, const LabSettings& settings);

// The figures, the SINAD from readouts that MeasureLab gave for the same numbers and
// settings. A sample rate that is not positive and finite leaves the list empty and the
// SINAD NaN.
LabSignalFigures MeasureLabSignal(const SignalParameters& params, const LabSettings& settings,
    const LabReadouts& readouts);
