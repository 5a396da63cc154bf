#pragma once
// Spectra of the sampled tone: where its images and alias lie, the spectrum of the
// quantised samples in dB relative to full scale, the quantisation noise measured and in
// theory, and the magnitude response of each reconstruction.

#include "dsp/Reconstruction.h"
#include "dsp/Tone.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace dsp {

// The alias of the tone in the base band (0 to half the sample rate): |f - fs round(f / fs)|
// when |f| lies above half the sample rate; none when the tone is in the base band already.
std::optional<double> BaseBandAliasHz(double frequencyHz, double sampleRateHz);

// The images of the tone, |k fs - f| and k fs + |f| for k = 1, 2, ..., in rising order
// up to limitHz and at most maxCount of them, without the tone's own frequency and
// without repeats (a tone at a multiple of half the sample rate has images that coincide).
std::vector<double> ImageFrequenciesHz(double frequencyHz, double sampleRateHz, double limitHz, std::size_t maxCount);

// The signal-to-quantisation-noise ratio of a full-scale sine at a real-valued word
// length: 6.02 bits + 1.76 dB.
double TheoreticalSqnrDb(double bits);

// The four-term Blackman-Harris window (-92 dB side lobes), periodic form:
// w[n] = 0.35875 - 0.48829 cos(2 pi n / N) + 0.14128 cos(4 pi n / N) - 0.01168 cos(6 pi n / N).
std::vector<double> BlackmanHarrisWindow(std::size_t length);

// The shortest record of whole tone periods that a fast transform takes: the smallest
// multiple N of the tone's period in samples (the least N with N f / fs a whole number, to
// 1e-9 of a period) that is at least minLength, up to maxLength, and has no prime factor above
// 7; or, where no such multiple from minLength up fits within maxLength, the longest one
// below minLength. 0 when no N up to maxLength holds one whole period or more, or when no
// multiple of the period up to maxLength has only prime factors up to 7 (a period with a
// larger one, such as 2^10 x 61 samples).
std::size_t WholePeriodLength(double frequencyHz, double sampleRateHz, std::size_t minLength, std::size_t maxLength);

inline constexpr std::size_t kMinSpectrumLength = std::size_t(1) << 14;
inline constexpr std::size_t kMaxSpectrumLength = std::size_t(kShapingRunLength);

// The spectrum of the quantised samples 0 .. Length - 1.
struct SampleSpectrum {
    double SampleRateHz = 0.0;
    std::size_t Length = 0;
    bool WholePeriods = false; // a rectangular window over whole periods; else Blackman-Harris
    // Bins 0 .. Length / 2 in dB relative to full scale: 20 log10(2 |X[k]| / sum w), so a
    // sine of peak 1 on a bin reads 0 dB (0 Hz and half the sample rate: |X[k]| / sum w).
    std::vector<double> LevelDb;
    // White noise whose power is P dB relative to a full-scale sine reads, on average,
    // P + NoiseBinOffsetDb in each bin: 10 log10(2 sum w^2 / (sum w)^2).
    double NoiseBinOffsetDb = 0.0;

    double BinHz() const { return SampleRateHz / double(Length); }
    // The level at any frequency: the samples' spectrum repeats every fs and is mirrored
    // about 0, so frequencyHz folds into 0 .. fs / 2 and reads the nearest bin.
    double LevelAtDb(double frequencyHz) const;
};

// The samples that the spectrum of a tone analyses: Length samples from index 0, over whole
// periods (WholePeriodLength from kMinSpectrumLength to kMaxSpectrumLength) where the
// parameters allow, else kMaxSpectrumLength samples under the Blackman-Harris window. Length
// 0 where the sample rate is not positive and finite.
struct SpectrumRecord {
    std::size_t Length = 0;
    bool WholePeriods = false;
};
SpectrumRecord SpectrumRecordOf(double frequencyHz, double sampleRateHz);
// The record of a signal: its frequency's, windowed where a partial is no harmonic of it.
SpectrumRecord SpectrumRecordOf(const Signal& signal, double sampleRateHz);

// The spectrum of the tone's samples over its SpectrumRecordOf. The sample rate must be
// positive and finite; otherwise the result is empty.
SampleSpectrum AnalyseSamples(const SampledTone& tone);
// The same from the samples, already made: the spectrum of samples 0 .. samples.size() - 1,
// rectangular where they hold whole periods, else under the Blackman-Harris window; empty
// for no samples or a sample rate that is not positive and finite.
SampleSpectrum AnalyseSamples(const std::vector<double>& samples, double sampleRateHz, bool wholePeriods);

// The samples 0 .. N - 1 over which the measured SNR is taken: whole periods of the tone
// as its samples show it, so that their power is the tone's. That is WholePeriodLength
// from kMinSpectrumLength where the tone has whole periods in at most maxLength samples;
// else the most whole periods, rounded to a sample, that maxLength samples hold of the
// pattern of the samples' squares, sin^2 repeating with the distance of 2 f from the
// nearest multiple of the sample rate (half the tone's period in the base band, and near
// half the sample rate the slow beat of the alternating samples). 0 when maxLength samples
// cannot hold one such period (a tone too slow for the samples, or one that the sample
// rate turns into one): no SNR can be measured from them.
std::size_t SnrMeasurementLength(double frequencyHz, double sampleRateHz, std::size_t maxLength = kMaxSpectrumLength);

// The measured signal-to-noise ratio of samples 0 .. count - 1: 10 log10(sum x^2 / sum
// (y - x)^2), x the ideal samples and y the quantised ones, so that every departure (noise,
// distortion, bias, dither) counts as noise. Infinite when nothing is quantised; NaN for
// no samples.
double MeasuredSnrDb(const SampledTone& tone, std::size_t count);
// The same from the ideal samples and the quantised ones, already made (count at most the
// size of either).
double MeasuredSnrDb(const std::vector<double>& ideal, const std::vector<double>& samples, std::size_t count);

// The magnitude response |G(f T)| of a reconstruction at the sample rate, G the Fourier
// transform of its kernel in sample periods, so that the output holds each line of the
// samples' spectrum at f weighted by it:
//   hold: |sinc(f T)|; linear: sinc^2(f T);
//   windowed sinc: (1 / (pi I0(beta))) x integral of S(w) from 2 pi N (f T - 1/2) to
//     2 pi N (f T + 1/2), S(w) = sinh(sqrt(beta^2 - w^2)) / sqrt(beta^2 - w^2), the Kaiser
//     window's transform convolved with the ideal low-pass (N samples per side);
//   Butterworth, Chebyshev: |sinc(f T)| x |H(j 2 pi f)|, the hold and then the filter.
// sinc(x) = sin(pi x) / (pi x).
std::vector<double> ReconstructionMagnitudes(const ReconstructionSettings& settings, double sampleRateHz,
    const std::vector<double>& frequenciesHz);

} // namespace dsp
