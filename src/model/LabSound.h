#pragma once
// The lab's sounds: input, output and error made from SignalParameters and the lab's
// settings at an audio device's rate, as samples, 16-bit PCM or a WAV file's bytes.

#include "model/LabView.h"
#include "dsp/Sound.h"

#include <cstdint>
#include <string>
#include <vector>

struct LabSoundRequest {
    dsp::SoundKind Kind = dsp::SoundKind::Input;
    double Seconds = 2.0;
    double DeviceRateHz = 48000.0;
    double LevelDb = -12.0;   // where a full-scale sine plays
    double Volume = 1.0;      // 0 to 1
    double ErrorGainDb = 0.0; // the error's own gain
};

// Whether the sound can be played and, when not or when it may not be heard, the sentence
// that the lab shows (empty when there is nothing to say).
struct LabSoundAdvice {
    bool Playable = true;
    std::string Message;
};
LabSoundAdvice AdviseLabSound(const SignalParameters& params, const LabSoundRequest& request);

// The sound's samples, full scale -1 to +1, not clipped. The sample rate must be positive
// and finite, the device rate positive; otherwise the result is empty. A sample that is
// not finite raises EInvalidOp (NaN) or EOverflow (infinite), and so do the PCM and the
// WAV made from the samples: such a sound is never played or written.
std::vector<double> LabSoundSamples(const SignalParameters& params, const LabSettings& settings,
    const LabSoundRequest& request);
// The same as 16-bit PCM, clipped to full scale.
std::vector<std::int16_t> LabSoundPcm16(const SignalParameters& params, const LabSettings& settings,
    const LabSoundRequest& request);
// The same as the bytes of a 16-bit mono WAV file at the device's rate.
std::string LabSoundWav(const SignalParameters& params, const LabSettings& settings, const LabSoundRequest& request);
// Samples that LabSoundSamples made, as the bytes of that WAV file.
std::string LabSoundWav(const std::vector<double>& samples, double deviceRateHz);
