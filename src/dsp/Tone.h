#pragma once
// The signal that the program samples, a sum of pure tones, and its samples.

#include "dsp/Quantizer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace dsp {

struct Recording;

// The tone's argument at t: 2 pi x t x frequencyHz + phaseRadians, the products taken left to
// right; written once, for plain doubles and for the main viewport's checked arithmetic.
template <class N>
N ToneArgument(N t, double frequencyHz, double phaseRadians)
{
    return N(6.283185307179586) * t * frequencyHz + phaseRadians;
}

// A glide of a tone's frequency: from the tone's FrequencyHz at StartSeconds to EndHz at
// StartSeconds + Seconds, logarithmically (f(t) = f0 (f1 / f0)^((t - start) / Seconds)),
// and held at either end: f0 before the start, f1 after the end. Seconds of 0 is no glide.
struct ToneGlide {
    double StartSeconds = 0.0;
    double EndHz = 0.0;
    double Seconds = 0.0;
    bool Glides() const { return Seconds > 0.0; }
};

struct Tone {
    double FrequencyHz = 0.0;
    double Amplitude = 0.0;    // peak value; full scale is 1.0
    double PhaseRadians = 0.0;
    ToneGlide Glide = {};      // none unless set: the tone keeps FrequencyHz

    // sin(2 pi x t x FrequencyHz + PhaseRadians) x Amplitude, products left to right, as
    // the main window computes the input.
    double ValueAt(double timeSeconds) const;

    // With a glide, the argument of the sine at t, PhaseRadians + 2 pi x the integral of the
    // frequency from 0 to t, continuous at both ends of the glide; ValueAt is then its sine
    // times Amplitude. Without one, ToneArgument's.
    double ArgumentAt(double timeSeconds) const;
    // The instantaneous frequency at t: FrequencyHz without a glide.
    double FrequencyAt(double timeSeconds) const;
};

// A signal in continuous time: the sum of its partials, each a Tone, evaluated at any
// instant. The pure sine is the signal of one partial, the main window's tone; the other
// waveforms are made at a tone's frequency, amplitude and phase (dsp/Signals.h), which
// FrequencyHz, Amplitude and PhaseRadians keep: the frequency at which the signal repeats,
// at which a reconstruction's delay is taken and by which a sound is advised. The partials
// are fixed when it is made: a changed signal is a new one.
class Signal {
public:
    Signal() = default;
    // The tone alone.
    Signal(const Tone& tone); // NOLINT(google-explicit-constructor): a tone is a signal
    // Partials made at the tone's frequency, amplitude and phase.
    Signal(const Tone& tone, std::vector<Tone> partials);
    // A recording, its band-limited signal (dsp/Recording.h) up to cutoffHz (0: half its
    // rate) times gain, in place of partials; the tone's frequency is then 0.
    Signal(std::shared_ptr<const dsp::Recording> recording, double gain, double cutoffHz = 0.0);

    double FrequencyHz = 0.0;
    double Amplitude = 0.0;
    double PhaseRadians = 0.0;
    // A glide of FrequencyHz (the tone's, where the signal is made from a gliding tone),
    // which every partial follows in proportion: partial p's frequency at t is its own
    // times FrequencyAt(t) / FrequencyHz. The partials keep none of their own. A
    // recording, or a signal of no positive frequency, does not glide.
    ToneGlide Glide = {};

    bool Glides() const;
    // The instant at which the signal without its glide has the phase that it has at t:
    // the integral of FrequencyAt / FrequencyHz from 0 to t; t itself without a glide.
    double GlidedSeconds(double timeSeconds) const;
    // The instantaneous frequency of the signal's tone at t: FrequencyHz without a glide.
    double FrequencyAt(double timeSeconds) const;

    const std::vector<Tone>& Partials() const { return partials_; }
    // The recording, or none; its gain and cutoff.
    const dsp::Recording* Recorded() const { return recording_.get(); }
    const std::shared_ptr<const dsp::Recording>& RecordingShared() const { return recording_; }
    double RecordingGain() const { return recordingGain_; }
    double RecordingCutoffHz() const { return recordingCutoffHz_; }

    // The sum of the partials' values at t (at GlidedSeconds(t) with a glide). One partial gives its value exactly, as the
    // main window computes the input. Where every partial is a harmonic of the tone's
    // frequency (0 Hz included), the sum is taken from one sine and cosine of the tone's
    // argument and their powers, a complex product a harmonic, which leaves an error of
    // about 1e-16 x the harmonic's number of its amplitude; otherwise partial by partial.
    double ValueAt(double timeSeconds) const;
    // The largest |frequency| of the partials (0 for none), or a recording's cutoff.
    double HighestHz() const;
    // The long-run mean of the square, sum A^2 / 2 over the partials, those at 0 Hz
    // counted as the constant A sin(phase) they are; a recording's over its samples.
    double MeanSquare() const;

private:
    std::vector<Tone> partials_;
    // The harmonic form, where it is taken: the sum over n of S[n] sin(n x) + C[n] cos(n x),
    // x = 2 pi f t, f = harmonicHz_.
    double harmonicHz_ = 0.0;
    std::vector<double> sinWeights_, cosWeights_;
    std::shared_ptr<const dsp::Recording> recording_;
    double recordingGain_ = 1.0, recordingCutoffHz_ = 0.0;
};

// The signal sampled at SampleRateHz and quantised: sample n lies at n x SamplePeriod
// seconds, for every integer n, so that samples before and after any span are the same
// tone's.
struct SampledTone {
    SampledTone() = default;
    SampledTone(dsp::Signal signal, double sampleRateHz, Quantizer quantize)
        : Signal(std::move(signal)), SampleRateHz(sampleRateHz), Quantize(quantize)
    {
    }

    dsp::Signal Signal;
    double SampleRateHz = 0.0;
    Quantizer Quantize;

    double SamplePeriodSeconds() const { return 1.0 / SampleRateHz; }
    double SampleTimeSeconds(std::int64_t n) const { return double(n) * SamplePeriodSeconds(); }
    // The ideal value of sample n, Signal.ValueAt(n x SamplePeriod), before quantisation.
    double IdealSample(std::int64_t n) const { return Signal.ValueAt(SampleTimeSeconds(n)); }
    // Quantize(IdealSample(n) + Quantize.DitherAt(n)); with noise shaping, the error
    // feedback of Quantize.Shaping run from the start of n's run: of kShapingRunLength
    // indices within kShapedExactSamples of index 0, of kShapingShortRunLength beyond.
    // Sample after sample in rising order costs a constant each.
    //
    // The feedback error is the rounding's alone, taken before the clip: e[n] is the
    // level before the clip minus v[n]. So the feedback stays within the rounding's and
    // the dither's width however far the tone goes beyond full scale, and a clip is
    // never fed back (it would grow without bound while the tone stays beyond the codes,
    // and hold the samples at the rail long after).
    double Sample(std::int64_t n) const { return Quantized(n).Value; }

    // Sample n, and whether the converter clipped it: whether its level before the clip
    // lay beyond the largest or the smallest code. Never clipped where the rule does not
    // clip (the main window's rule, nothing quantised).
    struct QuantizedSample {
        double Value = 0.0;
        bool Clipped = false;
    };
    QuantizedSample Quantized(std::int64_t n) const;

    // Where the shaping's feedback last stopped: the value of sample Index and the
    // feedback error e[Index]; and the feedback error before every kShapingCheckpoint-th
    // sample of the run walked so far, so that going back costs at most that many steps.
    // A copy of the tone copies it; it never changes a result as long as the fields above
    // are not changed after the first Sample.
    static constexpr std::int64_t kShapingCheckpoint = 1024;
    struct ShapingState {
        bool Valid = false;
        std::int64_t Index = 0;
        double Value = 0.0;
        bool Clipped = false;
        double Error = 0.0;
        std::int64_t RunStart = 0;
        std::vector<double> Checkpoints; // e[RunStart + j x kShapingCheckpoint - 1]
    };
    mutable ShapingState ShapingCache;
};

// The frequency at which a tone of frequencyHz sampled at sampleRateHz is heard after a
// band-limited reconstruction: |f - fs x round(f / fs)|, between 0 and fs / 2.
double AliasFrequencyHz(double frequencyHz, double sampleRateHz);

} // namespace dsp
