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

double SampledTone::Sample(std::int64_t n) const
{
    if (Quantize.Shaping == NoiseShaping::None || !Quantize.Quantizes())
        return Quantize(IdealSample(n) + Quantize.DitherAt(n));
    if (ShapingCache.Valid && ShapingCache.Index == n)
        return ShapingCache.Value;
    // The run that n belongs to starts at a multiple of kShapingRunLength (floor division).
    const std::int64_t runStart = (n >= 0 ? n : n - (kShapingRunLength - 1)) / kShapingRunLength * kShapingRunLength;
    std::int64_t m = runStart;
    double error = 0.0;
    if (ShapingCache.Valid && ShapingCache.Index >= runStart && ShapingCache.Index < n) {
        m = ShapingCache.Index + 1;
        error = ShapingCache.Error;
    }
    double value = 0.0;
    for (; m <= n; ++m) {
        const double v = IdealSample(m) - error;
        value = Quantize(v + Quantize.DitherAt(m));
        error = value - v;
    }
    ShapingCache = ShapingState{true, n, value, error};
    return value;
}

double AliasFrequencyHz(double frequencyHz, double sampleRateHz)
{
    if (!(sampleRateHz > 0.0))
        return std::nan("");
    return std::fabs(frequencyHz - sampleRateHz * std::round(frequencyHz / sampleRateHz));
}

} // namespace dsp
