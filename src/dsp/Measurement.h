#pragma once
// Measured figures of a reconstruction against the ideal tone.

#include "dsp/Reconstruction.h"

#include <limits>

namespace dsp {

struct ErrorFigures {
    double RmsDb = 0.0;  // RMS of input - output, in dB relative to a full-scale sine's RMS
    double PeakDb = 0.0; // largest |input - output|, in dB relative to full scale (peak 1)
    // The sample periods from time 0 that the figures are those of: the span's, or fewer
    // where the span was measured over its start only (WholeSpan false).
    double OverSamples = 0.0;
    bool WholeSpan = true;
};

// The most work that one measurement may take, in multiply-adds or their like: about 20 ms
// on a desktop processor of a few gigahertz, the time that a repaint may take.
inline constexpr double kMaxMeasureWork = 1 << 27;

// The error input - output over the span [0, spanSamples x T) (T the sample period), the
// output at t being the reconstruction's at t + its delay where the settings remove it:
// the RMS of the error in continuous time, integrated over every sample interval by a
// Gauss-Legendre rule, and the largest magnitude, from a scan of every interval refined
// around the largest values, the limits at the ends of the intervals approached from
// inside included (the hold jumps there). Within an interval every reconstruction is
// smooth, so both are exact to far better than 0.01 dB; the rule and the scan take more
// points where the tone, or a filter's cutoff, makes many cycles in one interval.
//
// Where the span takes more than kMaxMeasureWork, a tone whose samples repeat (no dither,
// no noise shaping, and f T = p / q to a double's precision, q small enough) has an error
// that repeats every q samples: the span's figures come from one such period, exactly. Any
// other span is measured over its first 2^k sample periods, as many as the work allows
// (WholeSpan false). Never more than maxSamples sample periods are measured: over the
// first 2^k then too, where the span is longer. A span that is not a positive finite
// number of samples, or a sample rate that is not positive and finite, gives NaN figures.
ErrorFigures MeasureError(const SampledTone& tone, const ReconstructionSettings& settings, double spanSamples,
    double maxSamples = std::numeric_limits<double>::infinity());

} // namespace dsp
