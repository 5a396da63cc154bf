#pragma once
// Sounds made from a sampled tone, as sample buffers at an audio device's rate.

#include "dsp/Reconstruction.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace dsp {

enum class SoundKind {
    Input,  // the ideal tone
    Output, // the quantised samples reconstructed at the device's rate (an alias sounds as the lower tone it is)
    Error,  // input - output as the device plays them, at its own size times its gain
};

struct SoundSettings {
    SoundKind Kind = SoundKind::Input;
    double Seconds = 2.0;
    double DeviceRateHz = 48000.0;
    double LevelDb = -12.0;     // where a full-scale sine plays (the input and the output), in dB relative to full scale
    double Volume = 1.0;        // a further linear factor of every sound, 0 to 1
    double ErrorGainDb = 0.0;   // the error's gain, in place of the level: 0 dB plays it at its true size
    double FadeSeconds = 0.020; // raised-cosine fade in and out
    // Lighter ways of making the output and the error, for a sound that must keep up with
    // the device: sample rates above DenseAboveDeviceRates times the device's are evaluated
    // at DenseOversampling times the device's rate and low-passed there (the defaults, 32
    // and 16, are the exact sound's); lower figures cost less, and may fold in more of what
    // lies above DenseOversampling / 2 times the device's rate.
    double DenseAboveDeviceRates = 32.0;
    int DenseOversampling = 16;
};

// Whether a sound can be played, and what the listener hears.
enum class SoundAdvice {
    Playable,
    AboveDeviceNyquist, // its main frequency is at or above half the device's rate: not played
    MayBeInaudible,     // its main frequency is below 20 Hz or above 20 kHz
};

// The main frequency of the sound: the tone's for the input, the alias's for the output
// and the error (the error holds both; the higher of the two decides).
double SoundMainFrequencyHz(const SampledTone& tone, SoundKind kind);
SoundAdvice AdviseSound(const SampledTone& tone, SoundKind kind, double deviceRateHz);

// The reconstruction as the device plays it, at the instants i / deviceRateHz,
// i = 0 .. count - 1 (shifted back by the delay with RemoveDelay): band-limited to just
// under half the device's rate, as a converter whose images are ultrasonic sounds, so that
// no image above half the device's rate folds into its band. Flat to about 0.42 of the
// device's rate, nothing from 0.5 of it. Sample rates above 32 times the device's are
// evaluated at 16 times the device's rate and low-passed there, where images beyond 8 times
// it may fold; the sinc, band-limited itself, is taken as it is at sample rates up to the
// device's and above 4 times it (where above the tone it holds only noise), there with at
// most 16 samples a side, which give the tone as closely as any more do.
std::vector<double> DeviceOutput(const SampledTone& tone, const ReconstructionSettings& reconstruction,
    double deviceRateHz, std::size_t count);

// The ideal input minus the reconstruction, both as the device plays them: the input goes
// through the same low-pass and decimation as the output does (where the output is
// band-limited only by its own reconstruction, the input is taken as it is), so that what
// is left is the reconstruction's error below half the device's rate, to about 1e-9 of
// full scale. The part of the error above half the device's rate is left out (a sinc at
// more than some 31 times the device's rate folds in what lies above 8 times it).
std::vector<double> DeviceError(const SampledTone& tone, const ReconstructionSettings& reconstruction,
    double deviceRateHz, std::size_t count);

// The sound's samples at the device's rate, round(Seconds x DeviceRateHz) of them, full
// scale being -1 to +1, faded in and out; the sample rate and the device's rate must be
// positive. The input and the output play at LevelDb; the error at ErrorGainDb, so that
// its RMS relative to a full-scale sine's (1 / sqrt 2), fades left out, is the error's
// RMS in dB plus the gain. Values are not clipped here.
std::vector<double> SynthesizeSound(const SampledTone& tone, const ReconstructionSettings& reconstruction,
    const SoundSettings& settings);

// The same sound made a block at a time, in order: Next gives exactly the samples that
// SynthesizeSound gives for the whole, however the sound is cut into blocks, and holds
// only what the next block needs (the samples and the fine instants near it, a filter's
// state), so that a long sound takes little memory and its first block comes quickly.
class SoundMaker {
public:
    SoundMaker(const SampledTone& tone, const ReconstructionSettings& reconstruction, const SoundSettings& settings);
    ~SoundMaker();
    SoundMaker(const SoundMaker&) = delete;
    SoundMaker& operator=(const SoundMaker&) = delete;

    // The whole sound's frames (0 where SynthesizeSound gives none), and those made so far.
    std::size_t Frames() const { return frames_; }
    std::size_t Made() const { return made_; }
    // Writes the next frames to out, at most count; returns how many (0 at the end).
    std::size_t Next(double* out, std::size_t count);

private:
    struct Source;
    std::unique_ptr<Source> source_;
    std::size_t frames_ = 0, made_ = 0, fade_ = 0;
    double gain_ = 1.0;
};

// A sound without end and without fades, made a block at a time: the device's frames
// originFrame, originFrame + 1, ... of the sound that a SoundMaker would make from frame 0
// on (the instants (originFrame + i) / DeviceRateHz), at its level or gain; Seconds and
// FadeSeconds are not read. Two streams of the same tone line up sample for sample from
// any frames, so that one can take over from the other: where only the kind or the gain
// changes, the tone keeps its phase. A sample rate that is not positive and finite, or
// a device rate that is not positive, gives silence, and so do the frames beyond
// kStreamFrames (some 4 days at 192 kHz).
class SoundStream {
public:
    static constexpr std::size_t kStreamFrames = std::size_t(1) << 36;

    SoundStream(const SampledTone& tone, const ReconstructionSettings& reconstruction, const SoundSettings& settings,
        std::int64_t originFrame);
    ~SoundStream();
    SoundStream(const SoundStream&) = delete;
    SoundStream& operator=(const SoundStream&) = delete;

    // Writes the next count frames to out.
    void Next(double* out, std::size_t count);
    std::size_t Made() const { return made_; }

private:
    struct Source;
    std::unique_ptr<Source> source_;
    std::size_t made_ = 0;
    double gain_ = 1.0;
};

// Brings every sample beyond full scale (-1 to +1) to it, and NaN to 0 (a fault its
// maker reports first); returns how many were brought.
std::size_t ClipToFullScale(double* samples, std::size_t count);
inline std::size_t ClipToFullScale(std::vector<double>& samples) { return ClipToFullScale(samples.data(), samples.size()); }

} // namespace dsp
