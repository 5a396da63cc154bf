#pragma once
// The pure tone that the program samples, and its samples.

#include "dsp/Quantizer.h"

#include <cstdint>
#include <vector>

namespace dsp {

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

// The tone sampled at SampleRateHz and quantised: sample n lies at n x SamplePeriod
// seconds, for every integer n, so that samples before and after any span are the same
// tone's.
struct SampledTone {
    SampledTone() = default;
    SampledTone(Tone signal, double sampleRateHz, Quantizer quantize)
        : Signal(signal), SampleRateHz(sampleRateHz), Quantize(quantize)
    {
    }

    Tone Signal;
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
