// The waveforms' partials against their Fourier series worked out here, the square wave's
// samples against a direct DFT, and the anti-aliasing filter's steady state against the
// filters' closed forms.

#include "dsp/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
using Complex = std::complex<double>;

// The waveform's Fourier coefficients of harmonic n over one period of x = 2 pi f t:
// b = (1/pi) integral w(x) sin(n x), a = (1/pi) integral w(x) cos(n x), by the midpoint rule
// over many points (the discontinuities cost O(1/points)).
struct Coefficients {
    double Sin, Cos;
};
Coefficients Fourier(const std::function<double(double)>& w, int n)
{
    constexpr int kPoints = 1 << 18;
    double b = 0.0, a = 0.0;
    for (int i = 0; i < kPoints; ++i) {
        const double x = 2.0 * kPi * (i + 0.5) / kPoints;
        b += w(x) * std::sin(n * x);
        a += w(x) * std::cos(n * x);
    }
    return {b * 2.0 / kPoints, a * 2.0 / kPoints};
}

double Turn(double x) { return x - 2.0 * kPi * std::floor(x / (2.0 * kPi)); }

TEST(Signals, EachWaveformsPartialsAreItsFourierSeries)
{
    const struct {
        const char* name;
        dsp::SignalKind kind;
        std::function<double(double)> wave; // over x in [0, 2 pi), peak 1, phase 0
    } cases[] = {
        {"square", dsp::SignalKind::Square, [](double x) { return x < kPi ? 1.0 : -1.0; }},
        // Rising from -1 to 1, through 0 at x = 0.
        {"sawtooth", dsp::SignalKind::Sawtooth, [](double x) { return x < kPi ? x / kPi : x / kPi - 2.0; }},
        {"triangle", dsp::SignalKind::Triangle,
            [](double x) {
                const double u = x / (2.0 * kPi);
                return u < 0.25 ? 4.0 * u : u < 0.75 ? 2.0 - 4.0 * u : 4.0 * u - 4.0;
            }},
        {"pulse, 25 %", dsp::SignalKind::Pulse, [](double x) { return x < 0.5 * kPi ? 1.0 : -1.0; }},
    };
    const double f = 1000.0, amplitude = 0.8;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dsp::SignalSettings settings;
        settings.Kind = c.kind;
        settings.DutyPercent = 25.0;
        const dsp::Signal signal = dsp::MakeSignal(dsp::Tone{f, amplitude, 0.0}, settings);
        // Every partial's sine and cosine parts, by harmonic.
        std::vector<Coefficients> made(21, Coefficients{0.0, 0.0});
        double mean = 0.0;
        for (const dsp::Tone& p : signal.Partials()) {
            if (p.FrequencyHz == 0.0) {
                mean += std::sin(p.PhaseRadians) * p.Amplitude;
                continue;
            }
            const double n = p.FrequencyHz / f;
            ASSERT_EQ(n, std::round(n));
            if (n <= 20.0) {
                made[std::size_t(n)].Sin += p.Amplitude * std::cos(p.PhaseRadians);
                made[std::size_t(n)].Cos += p.Amplitude * std::sin(p.PhaseRadians);
            }
        }
        double expectedMean = 0.0;
        for (int i = 0; i < 1 << 16; ++i)
            expectedMean += c.wave(2.0 * kPi * (i + 0.5) / (1 << 16));
        EXPECT_NEAR(mean, amplitude * expectedMean / (1 << 16), 1e-4);
        for (int n = 1; n <= 20; ++n) {
            const Coefficients want = Fourier(c.wave, n);
            EXPECT_NEAR(made[std::size_t(n)].Sin, amplitude * want.Sin, 1e-4) << n;
            EXPECT_NEAR(made[std::size_t(n)].Cos, amplitude * want.Cos, 1e-4) << n;
        }
    }
}

TEST(Signals, AHarmonicsPhaseIsItsNumberTimesTheTones)
{
    dsp::SignalSettings settings;
    settings.Kind = dsp::SignalKind::Sawtooth;
    const double phase = 0.7;
    const dsp::Signal shifted = dsp::MakeSignal(dsp::Tone{500.0, 1.0, phase}, settings);
    const dsp::Signal plain = dsp::MakeSignal(dsp::Tone{500.0, 1.0, 0.0}, settings);
    // The waveform moved on by phase / (2 pi f): every harmonic's value there.
    const double t = 1.234e-4, shift = phase / (2.0 * kPi * 500.0);
    EXPECT_NEAR(shifted.ValueAt(t), plain.ValueAt(t + shift), 1e-9);
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_NEAR(Turn(shifted.Partials()[i].PhaseRadians), Turn(double(i + 1) * phase), 1e-12) << i;
    // The value is the sum of the 1000 harmonics' sines, also long after time 0, where the
    // arguments themselves (some 4e9 radians at 1234 s) hold fewer digits.
    for (double at : {1.234e-4, 0.5, 1234.5678}) {
        double sum = 0.0;
        for (const dsp::Tone& p : shifted.Partials())
            sum += std::sin(2.0 * kPi * p.FrequencyHz * at + p.PhaseRadians) * p.Amplitude;
        EXPECT_NEAR(shifted.ValueAt(at), sum, 1e-9 * std::max(1.0, at)) << at;
    }
}

TEST(Signals, PeriodicWaveformsKeepEveryHarmonicUpTo1MHzOrTheFirst1000)
{
    const struct {
        dsp::SignalKind kind;
        double hz;
        int harmonics;
        dsp::HarmonicSet which;
        std::size_t count;
        double highestHz;
    } cases[] = {
        {dsp::SignalKind::Square, 1000.0, 10, dsp::HarmonicSet::All, 500, 999e3},
        {dsp::SignalKind::Sawtooth, 1000.0, 10, dsp::HarmonicSet::All, 1000, 1e6},
        {dsp::SignalKind::Sawtooth, 100.0, 10, dsp::HarmonicSet::All, 1000, 1e5},
        {dsp::SignalKind::Triangle, 300e3, 10, dsp::HarmonicSet::All, 2, 900e3},
        {dsp::SignalKind::Square, 2e6, 10, dsp::HarmonicSet::All, 1, 2e6}, // the first always
        {dsp::SignalKind::Harmonics, 1000.0, 10, dsp::HarmonicSet::Odd, 10, 19e3},
        {dsp::SignalKind::Harmonics, 1000.0, 10, dsp::HarmonicSet::Even, 10, 20e3},
        {dsp::SignalKind::Harmonics, 1000.0, 1000, dsp::HarmonicSet::Even, 500, 1e6},
        // The 25 % pulse: its 0 Hz mean, and every harmonic but each fourth.
        {dsp::SignalKind::Pulse, 1000.0, 10, dsp::HarmonicSet::All, 1 + 750, 999e3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(dsp::SignalRowOf(c.kind).Key);
        SCOPED_TRACE(c.hz);
        dsp::SignalSettings settings;
        settings.Kind = c.kind;
        settings.Harmonics = c.harmonics;
        settings.Which = c.which;
        const dsp::Signal signal = dsp::MakeSignal(dsp::Tone{c.hz, 1.0, 0.0}, settings);
        EXPECT_EQ(signal.Partials().size(), c.count);
        EXPECT_EQ(signal.HighestHz(), c.highestHz);
    }
}

TEST(Signals, TheHarmonicSeriesSlopesAndTheSecondTone)
{
    dsp::SignalSettings settings;
    settings.Kind = dsp::SignalKind::Harmonics;
    settings.Which = dsp::HarmonicSet::Odd;
    for (const auto& [slope, power] : {std::pair{dsp::HarmonicSlope::Inverse, 1.0},
             std::pair{dsp::HarmonicSlope::InverseSquare, 2.0}, std::pair{dsp::HarmonicSlope::Flat, 0.0}}) {
        settings.Slope = slope;
        const dsp::Signal signal = dsp::MakeSignal(dsp::Tone{100.0, 0.5, 0.0}, settings);
        ASSERT_EQ(signal.Partials().size(), 10u);
        for (std::size_t i = 0; i < 10; ++i) {
            const double n = double(2 * i + 1);
            EXPECT_EQ(signal.Partials()[i].FrequencyHz, 100.0 * n);
            EXPECT_NEAR(signal.Partials()[i].Amplitude, 0.5 / std::pow(n, power), 1e-15);
        }
    }
    settings.Kind = dsp::SignalKind::TwoTone;
    settings.SecondFrequencyHz = 7000.0;
    settings.SecondLevelDb = -12.0;
    const dsp::Signal two = dsp::MakeSignal(dsp::Tone{60.0, 0.8, 0.3}, settings);
    const double t = 0.0123;
    EXPECT_NEAR(two.ValueAt(t),
        0.8 * std::sin(2.0 * kPi * 60.0 * t + 0.3) + 0.8 * std::pow(10.0, -12.0 / 20.0) * std::sin(2.0 * kPi * 7000.0 * t),
        1e-12);
}

// The Butterworth low-pass of order N at cutoff fc: H(s) = 1 / prod (s / wc - p_k), its
// poles p_k = e^(i pi (2k + N - 1) / (2N)), k = 1 .. N.
Complex Butterworth(int order, double cutoffHz, double hz)
{
    const Complex v(0.0, hz / cutoffHz);
    Complex d = 1.0;
    for (int k = 1; k <= order; ++k)
        d *= v - std::polar(1.0, kPi * (2.0 * k + order - 1.0) / (2.0 * order));
    return 1.0 / d;
}

// |H|^2 of Chebyshev type I: 1 / (1 + eps^2 T_N(f / fc)^2).
double ChebyshevMagnitude(int order, double rippleDb, double cutoffHz, double hz)
{
    const double eps2 = std::pow(10.0, rippleDb / 10.0) - 1.0, x = hz / cutoffHz;
    const double t = x <= 1.0 ? std::cos(order * std::acos(x)) : std::cosh(order * std::acosh(x));
    return 1.0 / std::sqrt(1.0 + eps2 * t * t);
}

TEST(Signals, TheAntiAliasingFilterScalesAndShiftsEachPartialByItsResponse)
{
    const double fs = 48000.0;
    dsp::AntiAliasSettings butterworth;
    butterworth.Kind = dsp::AntiAliasKind::Butterworth;
    butterworth.Order = 5;
    butterworth.CutoffHz = 10000.0;
    for (double hz : {100.0, 5000.0, 10000.0, 15000.0, 40000.0}) {
        SCOPED_TRACE(hz);
        const dsp::Signal out = dsp::ApplyAntiAlias(dsp::Signal(dsp::Tone{hz, 0.5, 0.2}), butterworth, fs);
        ASSERT_EQ(out.Partials().size(), 1u);
        const Complex h = Butterworth(5, 10000.0, hz);
        EXPECT_NEAR(out.Partials()[0].Amplitude, 0.5 * std::abs(h), 1e-12);
        EXPECT_NEAR(std::remainder(out.Partials()[0].PhaseRadians - 0.2 - std::arg(h), 2.0 * kPi), 0.0, 1e-9);
        // The steady state as a waveform: the tone delayed and scaled.
        const double t = 3.3e-4;
        EXPECT_NEAR(out.ValueAt(t), 0.5 * std::abs(h) * std::sin(2.0 * kPi * hz * t + 0.2 + std::arg(h)), 1e-12);
    }
    EXPECT_NEAR(std::abs(Butterworth(5, 10000.0, 10000.0)), std::sqrt(0.5), 1e-12); // the formula's own check

    dsp::AntiAliasSettings chebyshev = butterworth;
    chebyshev.Kind = dsp::AntiAliasKind::Chebyshev;
    chebyshev.Order = 6;
    chebyshev.RippleDb = 0.5;
    for (double hz : {0.0, 3000.0, 9999.0, 12000.0, 30000.0}) {
        const dsp::Signal out = dsp::ApplyAntiAlias(dsp::Signal(dsp::Tone{hz, 1.0, 0.0}), chebyshev, fs);
        EXPECT_NEAR(out.Partials()[0].Amplitude, ChebyshevMagnitude(6, 0.5, 10000.0, hz), 1e-9) << hz;
    }

    // The brickwall keeps the partials up to its cutoff as they are and drops the rest;
    // without a cutoff it stands at half the sample rate.
    dsp::AntiAliasSettings ideal;
    ideal.Kind = dsp::AntiAliasKind::Ideal;
    dsp::SignalSettings square;
    square.Kind = dsp::SignalKind::Square;
    const dsp::Signal wave = dsp::MakeSignal(dsp::Tone{1000.0, 1.0, 0.0}, square);
    const dsp::Signal kept = dsp::ApplyAntiAlias(wave, ideal, 8000.0);
    ASSERT_EQ(kept.Partials().size(), 2u);
    EXPECT_EQ(kept.Partials()[1].FrequencyHz, 3000.0);
    EXPECT_EQ(kept.Partials()[1].Amplitude, wave.Partials()[1].Amplitude);
    EXPECT_EQ(dsp::AliasesInBand(wave, 8000.0), 498u);
    EXPECT_EQ(dsp::AliasesInBand(kept, 8000.0), 0u);
}

// The samples' spectrum of a square wave of 1 kHz at 8 kHz: only the lines at 1 and 3 kHz,
// where the odd harmonics fold (n = 8k +/- 1 on 1 kHz, 8k +/- 3 on 3 kHz), each harmonic
// 4 / (pi n) of the amplitude, weighted by the filter's response where one is in front. A
// harmonic n = 8k + r adds its phasor at the bin, one of n = 8k - r its conjugate's
// negative, since sin(2 pi (8k - r) m / 8 + psi) = -sin(2 pi r m / 8 - psi).
TEST(Signals, TheSquareWavesSamplesHoldItsOddHarmonicsFoldedAndFiltered)
{
    const double fs = 8000.0, f = 1000.0, amplitude = 0.5;
    dsp::SignalSettings square;
    square.Kind = dsp::SignalKind::Square;
    dsp::AntiAliasSettings none, butterworth;
    butterworth.Kind = dsp::AntiAliasKind::Butterworth;
    butterworth.Order = 8;
    butterworth.CutoffHz = 3500.0;
    for (const dsp::AntiAliasSettings* filter : {&none, &butterworth}) {
        const bool filtered = filter->Kind != dsp::AntiAliasKind::None;
        SCOPED_TRACE(filtered ? "butterworth" : "none");
        const dsp::SampledTone tone{
            dsp::ApplyAntiAlias(dsp::MakeSignal(dsp::Tone{f, amplitude, 0.0}, square), *filter, fs), fs,
            dsp::Quantizer::Unquantized()};
        // A direct DFT of 64 samples (8 periods): bins of 125 Hz.
        constexpr int kN = 64;
        std::vector<Complex> x(kN / 2 + 1);
        for (int k = 0; k <= kN / 2; ++k)
            for (int m = 0; m < kN; ++m)
                x[std::size_t(k)] += tone.Sample(m) * std::polar(1.0, -2.0 * kPi * k * m / kN);
        // The expected bins: each odd harmonic up to 1 MHz folded, the phasor c = a e^(i psi)
        // of a sin(theta m + psi) giving N c / 2i at its bin.
        std::vector<Complex> want(kN / 2 + 1);
        for (int n = 1; n <= 999; n += 2) {
            Complex c = 4.0 * amplitude / (kPi * n);
            if (filtered)
                c *= Butterworth(8, 3500.0, n * f);
            const int r = n % 8;
            const int bin = (r < 4 ? r : 8 - r) * kN / 8;
            want[std::size_t(bin)] += (r < 4 ? c : -std::conj(c)) * double(kN) / Complex(0.0, 2.0);
        }
        for (int k = 0; k <= kN / 2; ++k)
            EXPECT_NEAR(std::abs(x[std::size_t(k)] - want[std::size_t(k)]), 0.0, 1e-9 * kN) << k;
        // Unfiltered, the folded line at 1 kHz is nearly the whole series' 4/pi (1 - 1/7 + 1/9 ...).
        if (!filtered) {
            EXPECT_GT(std::abs(want[kN / 8]) * 2.0 / kN, 4.0 * amplitude / kPi * (1.0 - 1.0 / 7.0));
        }
    }
}

TEST(Signals, APartialLandsAtItsFrequencyOrItsAlias)
{
    dsp::SignalSettings square;
    square.Kind = dsp::SignalKind::Square;
    const std::vector<dsp::PartialLanding> lines
        = dsp::PartialLandings(dsp::MakeSignal(dsp::Tone{1000.0, 1.0, 0.0}, square), 8000.0);
    ASSERT_EQ(lines.size(), 500u);
    const double expected[][2] = {{1000, 1000}, {3000, 3000}, {5000, 3000}, {7000, 1000}, {9000, 1000}, {11000, 3000}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(lines[i].Hz, expected[i][0]);
        EXPECT_EQ(lines[i].AliasHz, expected[i][1]);
        EXPECT_NEAR(lines[i].LevelDb, 20.0 * std::log10(4.0 / (kPi * double(2 * i + 1))), 1e-12);
    }
}

} // namespace
