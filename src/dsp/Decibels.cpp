/*
 * Converts amplitude ratios to decibels and back: 0.5 is about -6.02 dB.
 */
#include "dsp/Decibels.h"

#include <cmath>

namespace dsp {

double GainToDecibels(double gain) { return 20.0 * std::log10(gain); }

double DecibelsToGain(double decibels) { return std::pow(10.0, decibels / 20.0); }

} // namespace dsp
