#include "dsp/Tone.h"

#include "dsp/Recording.h"

#include <algorithm>
#include <cmath>
#include <utility>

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

namespace {
// A harmonic form for more harmonics than this is not taken (their sums alone would cost
// more than the partials' sines).
constexpr double kMaxHarmonicNumber = 1 << 16;
} // namespace

Signal::Signal(const Tone& tone)
    : FrequencyHz(tone.FrequencyHz), Amplitude(tone.Amplitude), PhaseRadians(tone.PhaseRadians), Glide(tone.Glide),
      partials_{tone}
{
    partials_[0].Glide = {};
}

Signal::Signal(const Tone& tone, std::vector<Tone> partials)
    : FrequencyHz(tone.FrequencyHz), Amplitude(tone.Amplitude), PhaseRadians(tone.PhaseRadians), Glide(tone.Glide),
      partials_(std::move(partials))
{
    for (Tone& p : partials_)
        p.Glide = {};
    // The harmonic form, for two partials or more that are all whole multiples of the
    // tone's frequency, each the product n x f exactly.
    const double f = tone.FrequencyHz;
    if (partials_.size() < 2 || !(f != 0.0) || !std::isfinite(f))
        return;
    double most = 0.0;
    for (const Tone& p : partials_) {
        const double n = std::round(p.FrequencyHz / f);
        if (!(n >= 0.0 && n <= kMaxHarmonicNumber) || n * f != p.FrequencyHz || !std::isfinite(p.Amplitude)
            || !std::isfinite(p.PhaseRadians))
            return;
        most = std::max(most, n);
    }
    sinWeights_.assign(std::size_t(most) + 1, 0.0);
    cosWeights_.assign(std::size_t(most) + 1, 0.0);
    for (const Tone& p : partials_) {
        const auto n = std::size_t(std::round(p.FrequencyHz / f));
        // A sin(n x + phi) = A cos(phi) sin(n x) + A sin(phi) cos(n x).
        sinWeights_[n] += p.Amplitude * std::cos(p.PhaseRadians);
        cosWeights_[n] += p.Amplitude * std::sin(p.PhaseRadians);
    }
    harmonicHz_ = f;
}

Signal::Signal(std::shared_ptr<const dsp::Recording> recording, double gain, double cutoffHz)
    : Amplitude(gain), recording_(std::move(recording)), recordingGain_(gain), recordingCutoffHz_(cutoffHz)
{
}

bool Signal::Glides() const
{
    return Glide.Glides() && !recording_ && FrequencyHz > 0.0 && std::isfinite(FrequencyHz);
}

double Signal::GlidedSeconds(double timeSeconds) const
{
    if (!Glides())
        return timeSeconds;
    return Tone{FrequencyHz, 1.0, 0.0, Glide}.ArgumentAt(timeSeconds) / (6.283185307179586 * FrequencyHz);
}

double Signal::FrequencyAt(double timeSeconds) const
{
    return Glides() ? Tone{FrequencyHz, 1.0, 0.0, Glide}.FrequencyAt(timeSeconds) : FrequencyHz;
}

double Signal::ValueAt(double timeSeconds) const
{
    if (recording_)
        return recording_->ValueAt(timeSeconds, recordingCutoffHz_) * recordingGain_;
    if (partials_.empty())
        return 0.0;
    if (Glides())
        timeSeconds = GlidedSeconds(timeSeconds);
    if (sinWeights_.empty()) {
        double sum = partials_[0].ValueAt(timeSeconds);
        for (std::size_t i = 1; i < partials_.size(); ++i)
            sum += partials_[i].ValueAt(timeSeconds);
        return sum;
    }
    // z = e^(i x), and z^n by one complex product a harmonic: four chains side by side,
    // z^n, z^(n+1), z^(n+2), z^(n+3), each moved on by z^4, so that the processor works on
    // them at once.
    const double x = ToneArgument(timeSeconds, harmonicHz_, 0.0);
    const double c = std::cos(x), s = std::sin(x);
    const std::size_t count = sinWeights_.size();
    double re[4], im[4], sums[4] = {cosWeights_[0], 0.0, 0.0, 0.0};
    re[0] = c;
    im[0] = s;
    for (int k = 1; k < 4; ++k) {
        re[k] = re[k - 1] * c - im[k - 1] * s;
        im[k] = re[k - 1] * s + im[k - 1] * c;
    }
    const double c4 = re[3], s4 = im[3];
    std::size_t n = 1;
    for (; n + 3 < count; n += 4) {
        for (int k = 0; k < 4; ++k) {
            sums[k] += sinWeights_[n + std::size_t(k)] * im[k] + cosWeights_[n + std::size_t(k)] * re[k];
            const double r = re[k] * c4 - im[k] * s4;
            im[k] = re[k] * s4 + im[k] * c4;
            re[k] = r;
        }
    }
    for (int k = 0; n < count; ++n, ++k)
        sums[k] += sinWeights_[n] * im[k] + cosWeights_[n] * re[k];
    return (sums[0] + sums[2]) + (sums[1] + sums[3]);
}

double Signal::HighestHz() const
{
    if (recording_) {
        const double half = recording_->RateHz * 0.5;
        return recordingCutoffHz_ > 0.0 && recordingCutoffHz_ < half ? recordingCutoffHz_ : half;
    }
    double highest = 0.0;
    for (const Tone& p : partials_)
        highest = std::max(highest, std::fabs(p.FrequencyHz));
    return highest;
}

double Signal::MeanSquare() const
{
    double sum = 0.0;
    if (recording_) {
        for (double v : recording_->Samples)
            sum += v * v;
        return recording_->Samples.empty() ? 0.0 : sum / double(recording_->Samples.size()) * recordingGain_ * recordingGain_;
    }
    for (const Tone& p : partials_) {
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
