#pragma once
// The lab's sounds: input, output and error made from SignalParameters and the lab's
// settings at an audio device's rate, as samples, 16-bit PCM or a WAV file's bytes.
//
// The input and the output play at the request's Level: a full-scale sine at LevelDb
// relative to full scale. The error does not: it is the ideal input minus the output as
// the device plays them, at its true size raised by ErrorGainDb, so that its RMS relative
// to a full-scale sine (fades left out) is the readout's error RMS plus the gain, within a
// dB wherever the error lies below half the device's rate. What lies above it (the
// images of the hold, or the noise of a sample rate above the device's) is left out.

#include "model/LabView.h"
#include "dsp/Sound.h"
#include "dsp/Wav.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A glide of the signal frequency from StartHz to EndHz (none: twice the sample rate),
// logarithmic, over Seconds, so that the output's alias folds back at every multiple of
// half the sample rate. A different Run restarts a sweep that is otherwise the same.
struct LabSweep {
    double StartHz = 20.0;
    std::optional<double> EndHz;
    double Seconds = 10.0;
    unsigned Run = 0;
    bool operator==(const LabSweep&) const = default;
};

// The sweep's end: its own, or twice the sample rate.
double LabSweepEndHz(const LabSweep& sweep, const SignalParameters& params);
// Why the sweep cannot be played or written ("" when it can): a start or an end that is
// not a positive finite number of hertz, a length that is not a positive finite number of
// seconds.
std::string LabSweepProblem(const LabSweep& sweep, const SignalParameters& params);
// The signal frequency `seconds` into the sweep: f0 (f1 / f0)^(t / S), f0 before it and
// f1 after its end.
double LabSweepFrequencyHz(const LabSweep& sweep, const SignalParameters& params, double seconds);
// The lab's signal with the sweep's glide, started at startSeconds of the tone's time: the
// signal made at the sweep's start, every partial gliding in proportion to its tone (a
// recording does not glide; the anti-aliasing filter weighs the partials at the start).
dsp::SampledTone LabSweepTone(const SignalParameters& params, const LabSettings& settings, const LabSweep& sweep,
    double startSeconds);

struct LabSoundRequest {
    dsp::SoundKind Kind = dsp::SoundKind::Input;
    double Seconds = 2.0;
    double DeviceRateHz = 48000.0;
    double LevelDb = -12.0;   // where a full-scale sine plays: the input and the output
    double Volume = 1.0;      // 0 to 1, every sound
    double ErrorGainDb = 0.0; // the error's gain over its true size
    // With a sweep, the signal frequency glides from time 0 as the sweep says, and the
    // main window's frequency is not read.
    std::optional<LabSweep> Sweep;
};

// Whether the sound can be played and, when not or when it may not be heard or holds
// less than the readouts measure, the sentences that the lab shows (empty when there is
// nothing to say).
struct LabSoundAdvice {
    bool Playable = true;
    std::string Message;
};
LabSoundAdvice AdviseLabSound(const SignalParameters& params, const LabSoundRequest& request);
// The same for the settings' signal: a recording plays whatever the main window's frequency.
LabSoundAdvice AdviseLabSound(const SignalParameters& params, const LabSettings& settings, const LabSoundRequest& request);

// The sound's samples, full scale -1 to +1, not clipped. The sample rate must be positive
// and finite, the device rate positive; otherwise the result is empty. A sample that is
// not finite raises EInvalidOp (NaN) or EOverflow (infinite), and so do the PCM and the
// WAV made from the samples: such a sound is never played or written.
std::vector<double> LabSoundSamples(const SignalParameters& params, const LabSettings& settings,
    const LabSoundRequest& request);
// The same samples made a block at a time (dsp::SoundMaker's Next), so that a long sound
// need not be held: each block is to be checked by CheckLabSoundBlock.
std::unique_ptr<dsp::SoundMaker> LabSoundMaker(const SignalParameters& params, const LabSettings& settings,
    const LabSoundRequest& request);
// Raises EInvalidOp for a sample that is NaN and EOverflow for one that is infinite, as
// LabSoundSamples does.
void CheckLabSoundBlock(const double* samples, std::size_t count);
// The same as 16-bit PCM, clipped to full scale.
std::vector<std::int16_t> LabSoundPcm16(const SignalParameters& params, const LabSettings& settings,
    const LabSoundRequest& request);

// A sound as it is played or written: clipped to full scale, with the count of the
// samples that were beyond it.
struct LabSound {
    std::vector<double> Samples;
    std::size_t ClippedSamples = 0;
};
LabSound ClippedLabSound(std::vector<double> samples);
// "12 of 96000 samples clipped at full scale." ("" when none were).
std::string ClippedText(const LabSound& sound);
std::string ClippedText(std::size_t clipped, std::size_t samples);

// The bytes of a mono WAV file at the device's rate: in the format given, or without one
// in dsp::WavFormatFor's (16 bits unless the sound is too quiet for them).
std::string LabSoundWav(const SignalParameters& params, const LabSettings& settings, const LabSoundRequest& request,
    std::optional<dsp::WavFormat> format = std::nullopt);
// Samples that LabSoundSamples made, as the bytes of that WAV file.
std::string LabSoundWav(const std::vector<double>& samples, double deviceRateHz, dsp::WavFormat format);
