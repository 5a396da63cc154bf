// Spectra, images and noise figures against closed forms and direct sums: the DFT written
// out, 6.02 bits + 1.76 dB, the power of uniform and triangular noise, and each
// reconstruction's output projected onto its image frequencies.
#include "dsp/Fft.h"
#include "dsp/Spectrum.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <numbers>
#include <thread>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

dsp::SampledTone ToneAt(double f, double fs, dsp::Quantizer q, double amplitude = 1.0, double phase = 0.4)
{
    return dsp::SampledTone{dsp::Tone{f, amplitude, phase}, fs, q};
}

// X[k] = sum_n x[n] e^(-2 pi i k n / N), summed directly, the angle reduced exactly.
template <class T> std::complex<double> DirectDft(const std::vector<T>& x, std::size_t k)
{
    const std::size_t n = x.size();
    std::complex<long double> sum;
    for (std::size_t i = 0; i < n; ++i) {
        const long double angle = -2.0L * std::numbers::pi_v<long double> * (long double)(k * i % n) / (long double)n;
        sum += std::complex<long double>(x[i]) * std::complex<long double>(std::cos(angle), std::sin(angle));
    }
    return {double(sum.real()), double(sum.imag())};
}

TEST(DspSpectrum, FftMatchesTheDirectDft)
{
    // Lengths with radix 4, 2, 3, 5, 7 and primes, odd and even; the real transform's bins
    // 0 .. N / 2 are the complex transform's of the same samples.
    for (std::size_t n : {1u, 2u, 3u, 12u, 30u, 64u, 97u, 98u}) {
        SCOPED_TRACE(n);
        std::vector<std::complex<double>> x(n);
        std::vector<double> real(n);
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = {std::sin(0.7 * double(i) + 0.1) + 0.3, std::cos(1.3 * double(i * i))};
            real[i] = x[i].real();
        }
        const auto fast = dsp::ForwardFft(x);
        const auto fastReal = dsp::RealForwardFft(real);
        ASSERT_EQ(fast.size(), n);
        ASSERT_EQ(fastReal.size(), n / 2 + 1);
        for (std::size_t k = 0; k < n; ++k) {
            EXPECT_LT(std::abs(fast[k] - DirectDft(x, k)), 1e-12 * double(n)) << k;
            if (k <= n / 2) {
                EXPECT_LT(std::abs(fastReal[k] - DirectDft(real, k)), 1e-12 * double(n)) << k;
            }
        }
    }
    EXPECT_TRUE(dsp::RealForwardFft({}).empty());
}

TEST(DspSpectrum, TransformsOnManyThreadsAtOnceAgreeWithTheDirectDft)
{
    // 2002 = 2 x 7 x 11 x 13 takes KISS FFT's general butterfly, whose plan keeps a scratch
    // buffer: threads that transform the same length at once must not share one.
    const std::size_t n = 2002;
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = std::sin(0.37 * double(i)) + 0.2 * std::cos(2.1 * double(i));
    std::vector<std::complex<double>> expected(n / 2 + 1);
    for (std::size_t k = 0; k < expected.size(); ++k)
        expected[k] = DirectDft(x, k);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 40; ++round) {
                const auto bins = dsp::RealForwardFft(x);
                for (std::size_t k = 0; k < bins.size(); ++k)
                    if (std::abs(bins[k] - expected[k]) > 1e-9)
                        ++wrong;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(DspSpectrum, AliasAndImagesOfATableOfTones)
{
    const struct {
        double f, fs;
        std::optional<double> alias;
        std::vector<double> images; // the first four
    } cases[] = {
        {30000.0, 44100.0, 14100.0, {14100.0, 58200.0, 74100.0, 102300.0}},
        {10000.0, 44100.0, std::nullopt, {34100.0, 54100.0, 78200.0, 98200.0}},
        {6010.0, 48000.0, std::nullopt, {41990.0, 54010.0, 89990.0, 102010.0}},
        {-10000.0, 44100.0, std::nullopt, {34100.0, 54100.0, 78200.0, 98200.0}},
        {100000.0, 44100.0, 11800.0, {11800.0, 32300.0, 55900.0, 76400.0}},
        {22050.0, 44100.0, std::nullopt, {66150.0, 110250.0, 154350.0, 198450.0}}, // at the fold
        {44100.0, 44100.0, 0.0, {0.0, 88200.0, 132300.0, 176400.0}},
    };
    for (const auto& c : cases) {
        const auto alias = dsp::BaseBandAliasHz(c.f, c.fs);
        ASSERT_EQ(alias.has_value(), c.alias.has_value()) << c.f;
        if (alias) {
            EXPECT_NEAR(*alias, *c.alias, 1e-6) << c.f;
        }
        const auto images = dsp::ImageFrequenciesHz(c.f, c.fs, 1e9, 4);
        ASSERT_EQ(images.size(), 4u) << c.f;
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(images[i], c.images[i], 1e-6) << c.f << " image " << i;
    }
    // The limit cuts the list.
    EXPECT_EQ(dsp::ImageFrequenciesHz(10000.0, 44100.0, 60000.0, 10).size(), 2u);
}

TEST(DspSpectrum, TheSampledSpectrumPeaksAtTheAlias)
{
    // An unquantised 30 kHz tone at 44.1 kHz, over whole periods: one line at 14.1 kHz at
    // 0 dB, nothing else above -250 dB... that is, nothing but rounding.
    const auto s = dsp::AnalyseSamples(ToneAt(30000.0, 44100.0, dsp::Quantizer::Unquantized()));
    EXPECT_TRUE(s.WholePeriods);
    EXPECT_EQ(s.Length % 147, 0u); // 147 samples hold 100 periods
    EXPECT_NEAR(s.LevelAtDb(14100.0), 0.0, 1e-9);
    EXPECT_NEAR(s.LevelAtDb(30000.0), 0.0, 1e-9); // the tone's own frequency folds onto it
    double others = -400.0;
    for (std::size_t k = 0; k < s.LevelDb.size(); ++k)
        if (std::fabs(double(k) * s.BinHz() - 14100.0) > 1.0)
            others = std::max(others, s.LevelDb[k]);
    EXPECT_LT(others, -200.0);
}

TEST(DspSpectrum, AToneOfNoWholePeriodsIsAnalysedThroughTheWindow)
{
    // 1000 sqrt(2) Hz repeats after no whole number of samples: the Blackman-Harris window
    // keeps the peak within its scalloping (0.83 dB) and leaves no leakage 5 kHz away.
    const double f = 1000.0 * std::sqrt(2.0);
    EXPECT_EQ(dsp::WholePeriodLength(f, 48000.0, dsp::kMinSpectrumLength, dsp::kMaxSpectrumLength), 0u);
    const auto s = dsp::AnalyseSamples(ToneAt(f, 48000.0, dsp::Quantizer::Unquantized()));
    EXPECT_FALSE(s.WholePeriods);
    EXPECT_EQ(s.Length, dsp::kMaxSpectrumLength);
    EXPECT_NEAR(s.LevelAtDb(f), -0.4, 0.45);
    EXPECT_LT(s.LevelAtDb(f + 5000.0), -150.0);
    // The window's noise bandwidth, 2.0044 bins: the offset is 10 log10(2 x 2.0044 / N).
    EXPECT_NEAR(s.NoiseBinOffsetDb, 10.0 * std::log10(2.0 * 2.0044 / double(s.Length)), 0.01);
    // Whole periods: 997 Hz at 48 kHz takes 48000 samples, 997 periods.
    EXPECT_EQ(dsp::WholePeriodLength(997.0, 48000.0, dsp::kMinSpectrumLength, dsp::kMaxSpectrumLength), 48000u);
}

bool SmallPrimesOnly(std::size_t n)
{
    for (std::size_t p : {2u, 3u, 5u, 7u})
        while (n > 0 && n % p == 0)
            n /= p;
    return n == 1;
}

bool HoldsWholePeriods(std::size_t n, double f, double fs)
{
    const double periods = double(n) * f / fs;
    return std::round(periods) >= 1.0 && std::fabs(periods - std::round(periods)) <= 1e-9;
}

TEST(DspSpectrum, TheWholePeriodLengthIsTheShortestWithNoPrimeFactorAbove7)
{
    // Checked by brute force: the length holds whole periods, has no prime factor above 7,
    // is at least the minimum, and no shorter length from the minimum up is both.
    const struct {
        double f, fs;
        std::size_t length;
    } cases[] = {
        {8000.0, 44100.0, 17640},            // period 441 = 3^2 x 7^2: 40 periods of it, not 38 (2 x 19)
        {10000.0, 44100.0, 17640},
        {997.0, 48000.0, 48000},             // 2^7 x 3 x 5^3
        {30000.0, 44100.0, 16464},           // period 147, 112 = 2^4 x 7 of them
        {1.0, 16807.0, 16807},               // 7^5: an odd length
        {48000.0 * 1301.0 / 62464.0, 48000.0, 0}, // period 2^10 x 61: no multiple is fast
        {1.0, 11000.0, 0},                   // period 2^3 x 5^3 x 11
        {1000.0 * std::sqrt(2.0), 48000.0, 0}, // no whole periods
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.f);
        const std::size_t n = dsp::WholePeriodLength(c.f, c.fs, dsp::kMinSpectrumLength, dsp::kMaxSpectrumLength);
        EXPECT_EQ(n, c.length);
        if (n == 0)
            continue;
        EXPECT_TRUE(HoldsWholePeriods(n, c.f, c.fs));
        EXPECT_TRUE(SmallPrimesOnly(n));
        for (std::size_t m = dsp::kMinSpectrumLength; m < n; ++m)
            ASSERT_FALSE(HoldsWholePeriods(m, c.f, c.fs) && SmallPrimesOnly(m)) << m;
    }
    // Where no fast multiple fits between the bounds, the longest below the minimum:
    // 441 x 38 alone lies within 16384 .. 17000, and 441 x 36 is the longest fast one below.
    EXPECT_EQ(dsp::WholePeriodLength(8000.0, 44100.0, 16384, 17000), 441u * 36u);
}

TEST(DspSpectrum, TheSpectrumAtEachKindOfLengthAgreesWithTheDirectDft)
{
    // 20 log10(2 |X[k]| / sum w) (|X[k]| / sum w at 0 Hz and half the sample rate), X the
    // direct DFT of the samples under the window written out here: the rectangular window
    // over 17640 samples (even: the real transform), over 16807 (odd: the complex one), and
    // Blackman-Harris over 65536 for the tone whose period takes 62464 samples. At 16 bits,
    // so that the bins away from the tone hold the quantisation's error, 100 to 150 dB down
    // (at 8 kHz and 44.1 kHz it repeats every 441 samples: it lies on every 40th bin alone).
    const struct {
        double f, fs;
        std::size_t length;
        bool whole;
        std::vector<std::size_t> bins; // the tone's, 0 Hz, a harmonic, others, the last
    } cases[] = {
        {8000.0, 44100.0, 17640, true, {3200, 0, 8040, 40, 4440, 8800}},
        {97.0, 16807.0, 16807, true, {97, 0, 291, 5, 4000, 8403}},
        {48000.0 * 1301.0 / 62464.0, 48000.0, 65536, false, {1365, 1366, 0, 4097, 20000, 32768}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.f);
        const dsp::SampledTone tone = ToneAt(c.f, c.fs, dsp::Quantizer::NearestRule(16.0), 0.9);
        const dsp::SampleSpectrum s = dsp::AnalyseSamples(tone);
        ASSERT_EQ(s.Length, c.length);
        EXPECT_EQ(s.WholePeriods, c.whole);
        ASSERT_EQ(s.LevelDb.size(), c.length / 2 + 1);
        std::vector<double> x(c.length);
        double sumW = 0.0;
        for (std::size_t n = 0; n < c.length; ++n) {
            const double a = 2.0 * kPi * double(n) / double(c.length);
            const double w = c.whole ? 1.0
                                     : 0.35875 - 0.48829 * std::cos(a) + 0.14128 * std::cos(2.0 * a)
                    - 0.01168 * std::cos(3.0 * a);
            x[n] = tone.Sample(std::int64_t(n)) * w;
            sumW += w;
        }
        for (std::size_t k : c.bins) {
            ASSERT_LT(k, s.LevelDb.size());
            const bool edge = k == 0 || 2 * k == c.length;
            const double direct = 20.0 * std::log10((edge ? 1.0 : 2.0) * std::abs(DirectDft(x, k)) / sumW);
            EXPECT_NEAR(s.LevelDb[k], direct, 1e-6) << k;
        }
    }
}

TEST(DspSpectrum, MeasuredSnrOfAFullScaleToneAgreesWithTheory)
{
    // 997 Hz at 48 kHz: rounding to nearest within 0.5 dB of 6.02 bits + 1.76 dB, for the
    // tone that the codes hold, of amplitude 1 - step, up to the largest code (at amplitude
    // 1 the positive peaks clip); the main window's rule, which does not clip, adds a step
    // to every value below -step / 2 (half of them), so its error power is
    // step^2 (1/12 + 1/2), 7 times as much: 10 log10 7 = 8.45 dB lower.
    for (double bits : {8.0, 12.0, 16.0, 16.5}) {
        const double theory = 6.02 * bits + 1.76;
        EXPECT_NEAR(dsp::TheoreticalSqnrDb(bits), theory, 1e-12);
        const double held = 1.0 - 2.0 / std::pow(2.0, bits);
        const double nearest =
            dsp::MeasuredSnrDb(ToneAt(997.0, 48000.0, dsp::Quantizer::NearestRule(bits), held), 48000);
        const double main = dsp::MeasuredSnrDb(ToneAt(997.0, 48000.0, dsp::Quantizer::MainWindowRule(bits)), 48000);
        EXPECT_NEAR(nearest, theory, 0.5) << bits;
        EXPECT_NEAR(main, theory - 10.0 * std::log10(7.0), 0.5) << bits;
    }
    EXPECT_NEAR(dsp::TheoreticalSqnrDb(16.5), 101.1, 0.01);
    EXPECT_NEAR(dsp::MeasuredSnrDb(ToneAt(997.0, 48000.0, dsp::Quantizer::MainWindowRule(16.0)), 48000), 89.7, 0.3);
    EXPECT_TRUE(std::isinf(dsp::MeasuredSnrDb(ToneAt(997.0, 48000.0, dsp::Quantizer::Unquantized()), 100)));
}

TEST(DspSpectrum, TheSnrIsTakenOverWholePeriodsOfTheSamplesOrNotAtAll)
{
    // Over the samples that the SNR takes, the squares of the samples hold the tone's power
    // N A^2 / 2: the sum of cos(4 pi f n T + 2 phi), summed here directly, stays within 1
    // of 0, and then the SNR of 16 bits rounded to nearest is 6.02 x 16 + 1.76 dB. Where
    // 2^16 samples hold less than one period of what they show (a slow tone, a tone that
    // the sample rate makes slow, the beat next to half the sample rate) there is none.
    struct Case {
        double f, fs;
        bool measurable;
    };
    const Case cases[] = {
        {997.0, 48000.0, true},               // 997 whole periods in 48000 samples
        {1000.0 * std::sqrt(2.0), 48000.0, true}, // no whole number of samples holds whole periods
        {1.5, 48000.0, true},                 // one period of 32000 samples
        {0.9, 48000.0, true},                 // one period of 53333.3 samples
        {30000.0, 44100.0, true},             // its alias, 14.1 kHz
        {23900.3, 48000.0, true},             // alternating samples beating at 199.4 Hz
        {0.001, 44100.0, false},              // 1.5e-3 of a period in 2^16 samples
        {8000.0, 1e14, false},                // 5.2e-6 of a period
        {44100.001, 44100.0, false},          // the samples of 0.001 Hz
        {22049.99, 44100.0, false},           // a beat of 0.02 Hz
    };
    const double bits = 16.0, step = 2.0 / std::pow(2.0, bits), phase = 0.4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f);
        const std::size_t n = dsp::SnrMeasurementLength(c.f, c.fs);
        const dsp::SampledTone tone = ToneAt(c.f, c.fs, dsp::Quantizer::NearestRule(bits), 1.0 - step, phase);
        if (!c.measurable) {
            EXPECT_EQ(n, 0u);
            EXPECT_TRUE(std::isnan(dsp::MeasuredSnrDb(tone, n)));
            continue;
        }
        EXPECT_GE(n, dsp::kMinSpectrumLength);
        EXPECT_LE(n, dsp::kMaxSpectrumLength);
        long double cosines = 0.0L;
        for (std::size_t i = 0; i < n; ++i)
            cosines += std::cos(4.0L * std::numbers::pi_v<long double> * (long double)c.f * (long double)i
                    / (long double)c.fs + 2.0L * phase);
        EXPECT_LE(std::fabs(double(cosines)), 1.0);
        EXPECT_NEAR(dsp::MeasuredSnrDb(tone, n), 6.02 * bits + 1.76, 0.5);
    }
}

// The mean power of the bins, as a power ratio, leaving out 0 Hz and the tone's bin.
double FloorPower(const dsp::SampleSpectrum& s, std::size_t toneBin)
{
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t k = 1; k < s.LevelDb.size(); ++k)
        if (k != toneBin) {
            sum += std::pow(10.0, s.LevelDb[k] / 10.0);
            ++count;
        }
    return sum / double(count);
}

TEST(DspSpectrum, TriangularDitherLiftsTheFloorBy4Point8DbAndLeavesNoHarmonic)
{
    // 8 bits, 997 Hz at 48 kHz (bin 997 of 48000): TPDF adds twice the rounding's own
    // step^2 / 12, so the floor rises by 10 log10 3 = 4.77 dB. The plain rounding's error
    // repeats with the tone, so it is all harmonics (997 h Hz folds onto every bin), some
    // far above its mean; the dithered error is white: no bin stands out further than the
    // largest of 24000 exponentially distributed powers would (about 10 dB). The tone
    // stays 3 steps below full scale, so that neither rounding nor the dither (up to a
    // step) carries it past the largest code: a clip would add harmonics of its own.
    const double amplitude = 1.0 - 3.0 / 128.0;
    const dsp::Quantizer plain = dsp::Quantizer::NearestRule(8.0);
    dsp::Quantizer dithered = plain;
    dithered.Dither = dsp::DitherKind::Triangular;
    dithered.Seed = 1;
    const auto a = dsp::AnalyseSamples(ToneAt(997.0, 48000.0, plain, amplitude));
    const auto b = dsp::AnalyseSamples(ToneAt(997.0, 48000.0, dithered, amplitude));
    ASSERT_TRUE(a.WholePeriods && b.WholePeriods);
    ASSERT_EQ(a.Length, 48000u);
    const double floorA = 10.0 * std::log10(FloorPower(a, 997)), floorB = 10.0 * std::log10(FloorPower(b, 997));
    EXPECT_NEAR(floorB - floorA, 10.0 * std::log10(3.0), 0.5);
    // The floor where white noise of the theoretical power would lie.
    EXPECT_NEAR(floorA, -dsp::TheoreticalSqnrDb(8.0) + a.NoiseBinOffsetDb, 1.0);
    const auto highest = [](const dsp::SampleSpectrum& s) {
        double level = -400.0;
        for (std::size_t k = 1; k < s.LevelDb.size(); ++k)
            if (k != 997)
                level = std::max(level, s.LevelDb[k]);
        return level;
    };
    EXPECT_GT(highest(a), floorA + 20.0);
    EXPECT_LT(highest(b), floorB + 13.0);
    EXPECT_LT(b.LevelAtDb(997.0 * 3), floorB + 13.0);
    // The measured SNR falls by as much.
    const double snrA = dsp::MeasuredSnrDb(ToneAt(997.0, 48000.0, plain, amplitude), 48000);
    const double snrB = dsp::MeasuredSnrDb(ToneAt(997.0, 48000.0, dithered, amplitude), 48000);
    EXPECT_NEAR(snrA - snrB, 10.0 * std::log10(3.0), 0.5);
}

TEST(DspSpectrum, FirstOrderShapingMovesTheNoiseOutOfTheLowBand)
{
    // The error e[n] - e[n - 1] has the power spectrum of the plain error times
    // 4 sin^2(pi f / fs): twice the total, and over 0 to fs / 16 on average
    // 2 - 16 sin(pi / 8) / pi = 0.0511 of the plain error's (-12.9 dB).
    const double fs = 48000.0;
    dsp::Quantizer plain = dsp::Quantizer::NearestRule(12.0);
    plain.Dither = dsp::DitherKind::Triangular;
    dsp::Quantizer shaped = plain;
    shaped.Shaping = dsp::NoiseShaping::FirstOrder;
    const std::size_t n = 48000;
    const auto errorSpectrum = [&](const dsp::Quantizer& q) {
        const auto tone = ToneAt(997.0, fs, q, 0.9);
        std::vector<std::complex<double>> e(n);
        for (std::size_t i = 0; i < n; ++i)
            e[i] = tone.Sample(std::int64_t(i)) - tone.IdealSample(std::int64_t(i));
        return dsp::ForwardFft(e);
    };
    const auto a = errorSpectrum(plain), b = errorSpectrum(shaped);
    double lowA = 0, lowB = 0, allA = 0, allB = 0;
    for (std::size_t k = 1; k < n / 2; ++k) {
        const double pa = std::norm(a[k]), pb = std::norm(b[k]);
        allA += pa;
        allB += pb;
        if (k < n / 16) {
            lowA += pa;
            lowB += pb;
        }
    }
    EXPECT_NEAR(10.0 * std::log10(allB / allA), 10.0 * std::log10(2.0), 0.3);
    EXPECT_NEAR(10.0 * std::log10(lowB / lowA), 10.0 * std::log10(2.0 - 16.0 * std::sin(kPi / 8.0) / kPi), 0.5);
}

// The amplitude of the line at frequency f in the output of the reconstruction, by
// projecting the output over whole periods onto e^(-2 pi i f t).
double LineAmplitude(const dsp::SampledTone& tone, const dsp::ReconstructionSettings& settings, double f,
    double seconds, std::size_t points)
{
    const double step = seconds / double(points);
    const auto y = dsp::Reconstruct(tone, settings, step * 0.5, step, points);
    std::complex<double> sum;
    for (std::size_t i = 0; i < points; ++i)
        sum += y[i] * std::polar(1.0, -2.0 * kPi * f * (step * (double(i) + 0.5)));
    return 2.0 * std::abs(sum) / double(points);
}

TEST(DspSpectrum, EachReconstructionWeightsItsImagesByItsMagnitudeResponse)
{
    // A 5 kHz tone at 40 kHz, unquantised: the output holds the tone and its images at
    // 35, 45, 75 and 85 kHz, each with the amplitude that the response gives there.
    const double fs = 40000.0, f = 5000.0;
    const auto tone = ToneAt(f, fs, dsp::Quantizer::Unquantized(), 1.0, 0.3);
    using K = dsp::ReconstructionKind;
    dsp::ReconstructionSettings hold, linear, sinc, butterworth, chebyshev;
    hold.Kind = K::ZeroOrderHold;
    linear.Kind = K::Linear;
    sinc.SincTaps = 3; // short, so that its images are large enough to measure
    butterworth.Kind = K::Butterworth;
    butterworth.FilterOrder = 2;
    butterworth.CutoffHz = 30000.0;
    chebyshev.Kind = K::Chebyshev;
    chebyshev.FilterOrder = 3;
    chebyshev.RippleDb = 1.0;
    chebyshev.CutoffHz = 25000.0;
    const std::vector<double> lines = {5000.0, 35000.0, 45000.0, 75000.0, 85000.0};
    for (const auto* settings : {&hold, &linear, &sinc, &butterworth, &chebyshev}) {
        const auto response = dsp::ReconstructionMagnitudes(*settings, fs, lines);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // 0.02 s: 100 periods of 5 kHz; 256 points per sample period.
            const double measured = LineAmplitude(tone, *settings, lines[i], 0.02, 800 * 256);
            if (response[i] > 1e-3)
                EXPECT_NEAR(20.0 * std::log10(measured / response[i]), 0.0, 0.05)
                    << int(settings->Kind) << " at " << lines[i];
            else
                EXPECT_NEAR(measured, response[i], 2e-5) << int(settings->Kind) << " at " << lines[i];
        }
    }
    // Closed forms where they exist: the hold's sinc and the linear's sinc^2 at 35 kHz.
    const double x = 35000.0 / fs;
    const double s = std::sin(kPi * x) / (kPi * x);
    EXPECT_NEAR(dsp::ReconstructionMagnitudes(hold, fs, {35000.0})[0], std::fabs(s), 1e-12);
    EXPECT_NEAR(dsp::ReconstructionMagnitudes(linear, fs, {35000.0})[0], s * s, 1e-12);
}

TEST(DspSpectrum, TheDefaultSincPassesTheBaseBandAndStopsTheImages)
{
    // Against the kernel's transform summed directly: integral over |d| < N of sinc(d)
    // Kaiser(d / N) cos(2 pi v d), by the trapezoid rule on a fine grid.
    const double fs = 48000.0;
    const dsp::ReconstructionSettings sinc; // 128 per side
    const std::vector<double> freqs = {0.0, 0.2 * fs, 0.4 * fs, 0.6 * fs, 1.3 * fs, 2.9 * fs};
    const auto response = dsp::ReconstructionMagnitudes(sinc, fs, freqs);
    const auto i0 = [](double x) {
        double term = 1.0, sum = 1.0;
        for (int k = 1; k < 300; ++k) {
            term *= x * x / 4.0 / (double(k) * double(k));
            sum += term;
        }
        return sum;
    };
    const double n = 128.0, beta = 14.0, peak = i0(beta);
    const int points = 128 * 400;
    for (std::size_t j = 0; j < freqs.size(); ++j) {
        const double v = freqs[j] / fs;
        double sum = 0.0;
        for (int i = -points; i <= points; ++i) {
            const double d = n * double(i) / double(points);
            const double kernel = (d == 0.0 ? 1.0 : std::sin(kPi * d) / (kPi * d))
                * i0(beta * std::sqrt(std::max(0.0, 1.0 - (d / n) * (d / n)))) / peak;
            sum += kernel * std::cos(2.0 * kPi * v * d) * ((i == -points || i == points) ? 0.5 : 1.0);
        }
        const double direct = std::fabs(sum * n / double(points));
        EXPECT_NEAR(response[j], direct, 1e-6) << v;
    }
    EXPECT_NEAR(response[2], 1.0, 1e-4);
    EXPECT_LT(response[3], 1e-5);
    EXPECT_LT(response[5], 1e-5);

    // Far above, where the integral's tail is taken in closed form (1024 samples per side,
    // 50 to 10^6 times the sample rate), the response stays far below the passband's.
    dsp::ReconstructionSettings wide;
    wide.SincTaps = 1024;
    const auto far = dsp::ReconstructionMagnitudes(wide, fs, {50.0 * fs, 5000.7 * fs, 1e6 * fs, 0.25 * fs});
    EXPECT_LT(far[0], 1e-9);
    EXPECT_LT(far[1], 1e-9);
    EXPECT_LT(far[2], 1e-9);
    EXPECT_NEAR(far[3], 1.0, 1e-6);
}

} // namespace
