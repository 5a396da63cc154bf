#include "dsp/Tone.h"

#include <algorithm>
#include <cmath>

namespace dsp {

namespace {
// Whether the clip moved the level (a NaN, which passes, is not clipped).
bool Moved(double level, double value) { return value != level && !std::isnan(level); }
} // namespace

double Tone::ValueAt(double timeSeconds) const
{
    return std::sin(ToneArgument(timeSeconds, FrequencyHz, PhaseRadians)) * Amplitude;
}

double Signal::HighestHz() const
{
    double highest = 0.0;
    for (const Tone& p : Partials)
        highest = std::max(highest, std::fabs(p.FrequencyHz));
    return highest;
}

double Signal::MeanSquare() const
{
    double sum = 0.0;
    for (const Tone& p : Partials) {
        if (p.FrequencyHz == 0.0) {
            const double level = std::sin(p.PhaseRadians) * p.Amplitude;
            sum += level * level;
        } else {
            sum += p.Amplitude * p.Amplitude * 0.5;
        }
    }
    return sum;
}

SampledTone::QuantizedSample SampledTone::Quantized(std::int64_t n) const
{
    if (Quantize.Shaping == NoiseShaping::None || !Quantize.Quantizes()) {
        const double level = Quantize.Round(IdealSample(n) + Quantize.DitherAt(n));
        const double value = Quantize.Clip(level);
        return {value, Moved(level, value)};
    }
    ShapingState& c = ShapingCache;
    if (c.Valid && c.Index == n)
        return {c.Value, c.Clipped};
    // The run that n belongs to starts at a multiple of its length (floor division).
    const bool longRun = n >= -kShapedExactSamples && n < kShapedExactSamples;
    const std::int64_t length = longRun ? kShapingRunLength : kShapingShortRunLength;
    const std::int64_t runStart = (n >= 0 ? n : n - (length - 1)) / length * length;
    if (c.Checkpoints.empty() || c.RunStart != runStart) {
        c.Valid = false;
        c.RunStart = runStart;
        c.Checkpoints.assign(1, 0.0);
    }
    std::int64_t m;
    double error;
    if (c.Valid && c.Index < n) {
        m = c.Index + 1;
        error = c.Error;
    } else {
        const auto j = std::min<std::int64_t>((n - runStart) / kShapingCheckpoint, std::int64_t(c.Checkpoints.size()) - 1);
        m = runStart + j * kShapingCheckpoint;
        error = c.Checkpoints[std::size_t(j)];
    }
    double level = 0.0;
    for (; m <= n; ++m) {
        const std::int64_t offset = m - runStart;
        if (offset % kShapingCheckpoint == 0 && offset / kShapingCheckpoint == std::int64_t(c.Checkpoints.size()))
            c.Checkpoints.push_back(error);
        const double v = IdealSample(m) - error;
        level = Quantize.Round(v + Quantize.DitherAt(m));
        error = level - v;
    }
    const double value = Quantize.Clip(level);
    c.Valid = true;
    c.Index = n;
    c.Value = value;
    c.Clipped = Moved(level, value);
    c.Error = error;
    return {value, c.Clipped};
}

double AliasFrequencyHz(double frequencyHz, double sampleRateHz)
{
    if (!(sampleRateHz > 0.0))
        return std::nan("");
    return std::fabs(frequencyHz - sampleRateHz * std::round(frequencyHz / sampleRateHz));
}

} // namespace dsp
