#pragma once
// Conversions between linear gains and decibels, kept in one place.

namespace dsp {

// 20 log10(gain); 0 gives -infinity.
double GainToDecibels(double gain);
// 10^(decibels / 20).
double DecibelsToGain(double decibels);

// The RMS of a full-scale sine (peak 1): 1 / sqrt(2). Errors are given relative to it.
inline constexpr double kFullScaleSineRms = 0.70710678118654752440;

} // namespace dsp
