/*
 * Joins the lab's settings to the dsp sound functions. Advice is worked out from the tone and
 * device rate alone, without synthesis. Samples are synthesised and checked in one function, which
 * the PCM and WAV forms both go through, so a non-finite sample throws before any conversion.
 */
#include "model/LabSound.h"

#include "dsp/Wav.h"
#include "model/NumberText.h"
#include "platform_base/Exceptions.h"

#include <cmath>

namespace {

dsp::SoundSettings SoundSettingsOf(const LabSoundRequest& request)
{
    dsp::SoundSettings s;
    s.Kind = request.Kind;
    s.Seconds = request.Seconds;
    s.DeviceRateHz = request.DeviceRateHz;
    s.LevelDb = request.LevelDb;
    s.Volume = request.Volume;
    s.ErrorGainDb = request.ErrorGainDb;
    return s;
}

} // namespace

LabSoundAdvice AdviseLabSound(const SignalParameters& params, const LabSoundRequest& request)
{
    const dsp::SampledTone tone = LabTone(params);
    // Needed only for the wording; the verdict itself comes from dsp::AdviseSound.
    const double f = dsp::SoundMainFrequencyHz(tone, request.Kind);
    switch (dsp::AdviseSound(tone, request.Kind, request.DeviceRateHz)) {
    case dsp::SoundAdvice::Playable:
        return {true, ""};
    case dsp::SoundAdvice::AboveDeviceNyquist:
        // A frequency that is not finite cannot be quoted in a sentence, so it gets its own
        // message.
        if (!std::isfinite(f))
            return {false, "The sample rate gives no sound."};
        return {false, "Not played: " + FrequencyText(f) + " is above half the sound device's rate of " + FrequencyText(request.DeviceRateHz) + "."};
    case dsp::SoundAdvice::MayBeInaudible:
        // Only a warning: the sound stays playable.
        return {true, FrequencyText(f) + " is outside 20 Hz to 20 kHz and may be inaudible."};
    }
    return {true, ""};
}

std::vector<double> LabSoundSamples(const SignalParameters& params, const LabSettings& settings,
    const LabSoundRequest& request)
{
    std::vector<double> sound
        = dsp::SynthesizeSound(LabTone(params, settings), LabReconstruction(settings), SoundSettingsOf(request));
    // A value that is not finite would be played or written as silence: it is the fault it
    // stands for instead.
    for (double v : sound) {
        // The first non-finite sample in order decides which exception is thrown.
        if (std::isnan(v))
            throw EInvalidOp();
        if (std::isinf(v))
            throw EOverflow();
    }
    return sound;
}

std::vector<std::int16_t> LabSoundPcm16(const SignalParameters& params, const LabSettings& settings,
    const LabSoundRequest& request)
{
    return dsp::ToPcm16(LabSoundSamples(params, settings, request));
}

std::string LabSoundWav(const SignalParameters& params, const LabSettings& settings, const LabSoundRequest& request)
{
    return LabSoundWav(LabSoundSamples(params, settings, request), request.DeviceRateHz);
}

// Takes finished samples, so a caller that already holds them need not synthesise again. They are
// not checked for NaN or infinity here; LabSoundSamples does that.
std::string LabSoundWav(const std::vector<double>& samples, double deviceRateHz)
{
    // The WAV header holds a whole rate, so 44099.6 is written as 44100.
    return dsp::EncodeWav16Mono(dsp::ToPcm16(samples), std::uint32_t(std::lround(deviceRateHz)));
}
