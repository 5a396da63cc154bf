#include "dsp/Tone.h"

#include <cmath>

namespace dsp {

namespace {
constexpr double kTwoPi = 6.283185307179586;
}

double Tone::ValueAt(double timeSeconds) const
{
    return std::sin(kTwoPi * timeSeconds * FrequencyHz + PhaseRadians) * Amplitude;
}

double SampledTone::Sample(std::int64_t n) const { return Quantize(Signal.ValueAt(SampleTimeSeconds(n))); }

double AliasFrequencyHz(double frequencyHz, double sampleRateHz)
{
    if (!(sampleRateHz > 0.0))
        return std::nan("");
    return std::fabs(frequencyHz - sampleRateHz * std::round(frequencyHz / sampleRateHz));
}

} // namespace dsp
