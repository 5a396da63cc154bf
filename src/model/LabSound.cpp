/*
 * Turns a request for a sound into samples, 16-bit PCM or WAV bytes, and judges beforehand whether
 * it should be played. AdviseLabSound synthesizes nothing, and the functions that make a sound do
 * not call it, so a caller has to ask it first. A sound is made either whole, through
 * LabSoundSamples, or by the maker that LabSoundMaker returns; both take their tone and settings
 * from the same two helpers and so describe the same sound. A sweep is a tone made at its start
 * frequency and given a glide.
 */
#include "model/LabSound.h"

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

// The request's tone: the lab's, or the sweep's from time 0.
dsp::SampledTone RequestTone(const SignalParameters& params, const LabSettings& settings,
    const LabSoundRequest& request)
{
    return request.Sweep ? LabSweepTone(params, settings, *request.Sweep, 0.0) : LabTone(params, settings);
}

} // namespace

// Without an end of its own, the sweep follows the sample rate: at 48 kHz it ends at 96 kHz.
double LabSweepEndHz(const LabSweep& sweep, const SignalParameters& params)
{
    return sweep.EndHz ? *sweep.EndHz : 2.0 * params.SampleRate;
}

// Returns the first problem found, or an empty text. The negated comparisons refuse NaN as well.
// LabSweepFrequencyHz relies on these rules, as it divides by the start and the length.
std::string LabSweepProblem(const LabSweep& sweep, const SignalParameters& params)
{
    const double end = LabSweepEndHz(sweep, params);
    if (!(sweep.StartHz > 0.0) || !std::isfinite(sweep.StartHz))
        return "The sweep's start is not a positive number of hertz.";
    if (!(end > 0.0) || !std::isfinite(end))
        return "The sweep's end is not a positive number of hertz.";
    if (!(sweep.Seconds > 0.0) || !std::isfinite(sweep.Seconds))
        return "The sweep's length is not a positive number of seconds.";
    return "";
}

// The frequency grows by equal ratios in equal times: from 100 Hz to 10 kHz in 10 s, it is 1 kHz
// after 5 s. Before the start and after the end it holds the nearer end's value.
double LabSweepFrequencyHz(const LabSweep& sweep, const SignalParameters& params, double seconds)
{
    const double end = LabSweepEndHz(sweep, params);
    if (!(seconds > 0.0))
        return sweep.StartHz;
    if (!(seconds < sweep.Seconds))
        return end;
    return sweep.StartHz * std::pow(end / sweep.StartHz, seconds / sweep.Seconds);
}

// LabTone takes the frequency from the parameters, so it gets a copy with the sweep's start in it.
// The sweep is not checked here; LabSweepProblem does that.
dsp::SampledTone LabSweepTone(const SignalParameters& params, const LabSettings& settings, const LabSweep& sweep,
    double startSeconds)
{
    // The signal made at the sweep's start, every partial gliding with it.
    SignalParameters start = params;
    start.SignalFrequency = sweep.StartHz;
    dsp::SampledTone tone = LabTone(start, settings);
    tone.Signal.Glide = dsp::ToneGlide {startSeconds, LabSweepEndHz(sweep, params), sweep.Seconds};
    return tone;
}

LabSoundAdvice AdviseLabSound(const SignalParameters& params, const LabSoundRequest& request)
{
    return AdviseLabSound(params, LabSettings{}, request);
}

// A refusal returns at once, while warnings gather in the advice's message and are returned at the
// end. Of the settings only the recording is used.
LabSoundAdvice AdviseLabSound(const SignalParameters& params, const LabSettings& settings, const LabSoundRequest& request)
{
    if (request.Sweep) {
        // A sweep passes through every frequency on its way: what lies above half the
        // device's rate fades out, and is not refused.
        const std::string problem = LabSweepProblem(*request.Sweep, params);
        if (!problem.empty())
            return {false, problem};
        // A sweep bypasses dsp::AdviseSound below, and one with its own end passes LabSweepProblem
        // whatever the sample rate, so the rate is tested here.
        if (!(params.SampleRate > 0.0) || !std::isfinite(params.SampleRate))
            return {false, "The sample rate gives no sound."};
    }
    // The signal's main frequency is the tone's whatever the waveform; a recording has none.
    LabSettings signal;
    signal.Recording = settings.Recording;
    const dsp::SampledTone tone = LabTone(params, signal);
    const double f = dsp::SoundMainFrequencyHz(tone, request.Kind);
    LabSoundAdvice advice;
    switch (request.Sweep ? dsp::SoundAdvice::Playable : dsp::AdviseSound(tone, request.Kind, request.DeviceRateHz)) {
    case dsp::SoundAdvice::Playable:
        break;
    case dsp::SoundAdvice::AboveDeviceNyquist:
        // Tested first, because the messages below quote the frequency and need a number.
        if (!std::isfinite(f))
            return {false, "The sample rate gives no sound."};
        // At a device rate of 48 kHz, a 24 kHz sine has two samples per period, and at phase 0
        // both fall on its zeros.
        if (f == request.DeviceRateHz * 0.5)
            return {false, "Not played: " + FrequencyText(f) + " is exactly half the sound device's rate of "
                    + FrequencyText(request.DeviceRateHz) + ", where its samples may all be zero."};
        return {false, "Not played: " + FrequencyText(f) + " is above half the sound device's rate of "
                + FrequencyText(request.DeviceRateHz) + "."};
    case dsp::SoundAdvice::MayBeInaudible:
        advice.Message = FrequencyText(f) + " is outside 20 Hz to 20 kHz and may be inaudible.";
        break;
    }
    // The output and the error index their samples: a sound spans at most
    // dsp::kMaxSamplePosition sample periods (and the taps beyond its ends).
    if (request.Kind != dsp::SoundKind::Input) {
        // The limit in sample periods becomes seconds at the tone's rate, less the time of 128
        // device samples. A sweep must keep to it too.
        const double most = dsp::kMaxSamplePosition / tone.SampleRateHz - 128.0 / request.DeviceRateHz;
        if (!(request.Seconds <= most))
            return {false, "Not played: " + NumberToText(request.Seconds, std::chars_format::general, 6)
                    + " s at a sample rate of " + FrequencyText(tone.SampleRateHz) + " spans more than the "
                    + NumberToText(dsp::kMaxSamplePosition, std::chars_format::general, 6)
                    + " sample periods that a sound's output or error can index."};
    }
    // The readouts measure the error up to half the sample rate; the device plays it up
    // to half its own.
    if (request.Kind == dsp::SoundKind::Error && tone.SampleRateHz > request.DeviceRateHz) {
        // Appended, since the message may already hold the warning about audibility. With a sample
        // rate of 96 kHz and a 48 kHz device, the error above 24 kHz is the part named.
        advice.Message += std::string(advice.Message.empty() ? "" : " ") + "The error above "
            + FrequencyText(request.DeviceRateHz / 2) + " (half the sound device's rate) is left out.";
    }
    return advice;
}

// The caller owns the maker. Its blocks are not checked here, unlike the samples of
// LabSoundSamples; CheckLabSoundBlock does it for a block.
std::unique_ptr<dsp::SoundMaker> LabSoundMaker(const SignalParameters& params, const LabSettings& settings,
    const LabSoundRequest& request)
{
    return std::make_unique<dsp::SoundMaker>(RequestTone(params, settings, request), LabReconstruction(settings),
        SoundSettingsOf(request));
}

// Throws at the first such value, EInvalidOp for NaN and EOverflow for an infinity of either sign.
// An empty block passes without a read.
void CheckLabSoundBlock(const double* samples, std::size_t count)
{
    // A value that is not finite would be played or written as silence: it is the fault it
    // stands for instead.
    for (std::size_t i = 0; i < count; ++i) {
        if (std::isnan(samples[i]))
            throw EInvalidOp();
        if (std::isinf(samples[i]))
            throw EOverflow();
    }
}

std::vector<double> LabSoundSamples(const SignalParameters& params, const LabSettings& settings,
    const LabSoundRequest& request)
{
    std::vector<double> sound = dsp::SynthesizeSound(RequestTone(params, settings, request),
        LabReconstruction(settings), SoundSettingsOf(request));
    // Checked before any clipping, so that a failed computation is not counted as a sample that is
    // merely too loud.
    CheckLabSoundBlock(sound.data(), sound.size());
    return sound;
}

// Clipping comes first because the conversion needs values from -1 to 1: 1.5 would give 49151,
// which 16 bits cannot hold. The scale is the same both ways, so -1 gives -32767, and 0.5 gives
// 16384 after rounding. The number of clipped samples is not passed on.
std::vector<std::int16_t> LabSoundPcm16(const SignalParameters& params, const LabSettings& settings,
    const LabSoundRequest& request)
{
    const LabSound sound = ClippedLabSound(LabSoundSamples(params, settings, request));
    std::vector<std::int16_t> pcm;
    pcm.reserve(sound.Samples.size());
    for (double v : sound.Samples)
        pcm.push_back(std::int16_t(std::lround(v * 32767.0)));
    return pcm;
}

LabSound ClippedLabSound(std::vector<double> samples)
{
    LabSound sound;
    // Clips in place and counts, so it has to run before the samples are moved into the result.
    sound.ClippedSamples = dsp::ClipToFullScale(samples);
    sound.Samples = std::move(samples);
    return sound;
}

std::string ClippedText(const LabSound& sound) { return ClippedText(sound.ClippedSamples, sound.Samples.size()); }

std::string ClippedText(std::size_t clipped, std::size_t samples)
{
    if (clipped == 0)
        return "";
    return std::to_string(clipped) + " of " + std::to_string(samples) + " samples clipped at full scale.";
}

std::string LabSoundWav(const SignalParameters& params, const LabSettings& settings, const LabSoundRequest& request,
    std::optional<dsp::WavFormat> format)
{
    const std::vector<double> samples = LabSoundSamples(params, settings, request);
    // The format is chosen from the samples themselves when the caller names none. They are passed
    // on unclipped, unlike those for LabSoundPcm16.
    return LabSoundWav(samples, request.DeviceRateHz, format ? *format : dsp::WavFormatFor(samples));
}

std::string LabSoundWav(const std::vector<double>& samples, double deviceRateHz, dsp::WavFormat format)
{
    // The rate is written in whole hertz, so 44099.6 becomes 44100.
    return dsp::EncodeWav(samples, std::uint32_t(std::lround(deviceRateHz)), format);
}
