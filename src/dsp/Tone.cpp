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
    if (Glide.Glides())
        return std::sin(ArgumentAt(timeSeconds)) * Amplitude;
    return std::sin(ToneArgument(timeSeconds, FrequencyHz, PhaseRadians)) * Amplitude;
}

double Tone::ArgumentAt(double timeSeconds) const
{
    if (!Glide.Glides())
        return ToneArgument(timeSeconds, FrequencyHz, PhaseRadians);
    // Cycles up to t: f0 t before the start; f0 L (e^(tau / L) - 1) more over tau into the
    // glide, L = Seconds / ln(f1 / f0) (f0 tau where f1 = f0); f1 per second after its end.
    // A glide to no positive frequency keeps f0.
    const double f0 = FrequencyHz, start = Glide.StartSeconds;
    const bool valid = Glide.EndHz / f0 > 0.0 && std::isfinite(Glide.EndHz / f0);
    const double f1 = valid ? Glide.EndHz : f0;
    const double tau = std::min(timeSeconds - start, Glide.Seconds);
    double cycles = f0 * std::min(timeSeconds, start);
    if (tau > 0.0) {
        const double ratio = f1 / f0;
        if (ratio != 1.0) {
            const double l = Glide.Seconds / std::log(ratio);
            cycles += f0 * l * std::expm1(tau / l);
        } else {
            cycles += f0 * tau;
        }
        cycles += f1 * std::max(0.0, timeSeconds - start - Glide.Seconds);
    }
    return 6.283185307179586 * cycles + PhaseRadians;
}

double Tone::FrequencyAt(double timeSeconds) const
{
    if (!Glide.Glides() || !(timeSeconds > Glide.StartSeconds))
        return FrequencyHz;
    const double tau = timeSeconds - Glide.StartSeconds;
    if (!(tau < Glide.Seconds))
        return Glide.EndHz;
    const double ratio = Glide.EndHz / FrequencyHz;
    if (!(ratio > 0.0) || !std::isfinite(ratio))
        return FrequencyHz;
    return FrequencyHz * std::pow(ratio, tau / Glide.Seconds);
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
