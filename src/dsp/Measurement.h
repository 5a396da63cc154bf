#pragma once
// Measured figures of a reconstruction against the ideal tone.

#include "dsp/Reconstruction.h"

namespace dsp {

struct ErrorFigures {
    double RmsDb = 0.0;  // RMS of input - output, in dB relative to a full-scale sine's RMS
    double PeakDb = 0.0; // largest |input - output|, in dB relative to full scale (peak 1)
};

// The error input - output over [startSeconds, startSeconds + spanSeconds), measured at
// `points` instants spread evenly over it (the midpoints of equal parts).
ErrorFigures MeasureError(const SampledTone& tone, const ReconstructionSettings& settings, double startSeconds,
    double spanSeconds, std::size_t points);

} // namespace dsp
