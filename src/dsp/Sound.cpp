#include "dsp/Sound.h"

#include "dsp/Decibels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp {

namespace {
constexpr double kLowestAudibleHz = 20.0;
constexpr double kHighestAudibleHz = 20000.0;
} // namespace

double SoundMainFrequencyHz(const SampledTone& tone, SoundKind kind)
{
    const double input = std::fabs(tone.Signal.FrequencyHz);
    const double alias = AliasFrequencyHz(tone.Signal.FrequencyHz, tone.SampleRateHz);
    switch (kind) {
    case SoundKind::Input:
        return input;
    case SoundKind::Output:
        return alias;
    case SoundKind::Error:
        return std::max(input, alias);
    }
    return input;
}

SoundAdvice AdviseSound(const SampledTone& tone, SoundKind kind, double deviceRateHz)
{
    const double f = SoundMainFrequencyHz(tone, kind);
    if (!(f <= deviceRateHz * 0.5))
        return SoundAdvice::AboveDeviceNyquist;
    if (f < kLowestAudibleHz || f > kHighestAudibleHz)
        return SoundAdvice::MayBeInaudible;
    return SoundAdvice::Playable;
}

std::vector<double> SynthesizeSound(const SampledTone& tone, const ReconstructionSettings& reconstruction,
    const SoundSettings& settings)
{
    if (!(tone.SampleRateHz > 0.0) || !std::isfinite(tone.SampleRateHz) || !(settings.DeviceRateHz > 0.0)
        || !(settings.Seconds > 0.0))
        return {};
    const double frames = std::round(settings.Seconds * settings.DeviceRateHz);
    if (!(frames < 1e9))
        return {};
    const auto count = std::size_t(frames);
    const double step = 1.0 / settings.DeviceRateHz;
    const double gain = DecibelsToGain(settings.LevelDb) * settings.Volume;

    std::vector<double> sound(count);
    if (settings.Kind != SoundKind::Input) {
        sound = Reconstruct(tone, reconstruction, 0.0, step, count);
        if (settings.Kind == SoundKind::Error)
            for (std::size_t i = 0; i < count; ++i)
                sound[i] = (tone.Signal.ValueAt(double(i) * step) - sound[i]) * DecibelsToGain(settings.ErrorGainDb);
    } else {
        for (std::size_t i = 0; i < count; ++i)
            sound[i] = tone.Signal.ValueAt(double(i) * step);
    }

    // Raised-cosine fades, sin^2(pi/2 x i / F), over F frames at either end (at most half).
    const auto fade = std::min(count / 2, std::size_t(std::max(0.0, std::round(settings.FadeSeconds * settings.DeviceRateHz))));
    for (std::size_t i = 0; i < count; ++i) {
        double g = gain;
        const std::size_t edge = std::min(i, count - 1 - i);
        if (edge < fade) {
            const double s = std::sin(std::numbers::pi * 0.5 * double(edge) / double(fade));
            g *= s * s;
        }
        sound[i] *= g;
    }
    return sound;
}

} // namespace dsp
