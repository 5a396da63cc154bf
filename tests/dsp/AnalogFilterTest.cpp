// The analog filters against their closed forms: the magnitude that the design's poles
// give, and the response of the exactly simulated filter to a held tone, measured with a
// direct DFT of its output.
#include "dsp/AnalogFilter.h"
#include "dsp/Reconstruction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

// Butterworth: |H|^2 = 1 / (1 + (f / fc)^(2n)).
double ButterworthDb(int order, double f, double fc)
{
    return -10.0 * std::log10(1.0 + std::pow(f / fc, 2.0 * order));
}

// Chebyshev polynomial of the first kind, by its closed forms.
double ChebyshevT(int n, double x)
{
    if (std::fabs(x) <= 1.0)
        return std::cos(n * std::acos(x));
    return std::cosh(n * std::acosh(std::fabs(x))) * ((x < 0 && n % 2) ? -1.0 : 1.0);
}

// Chebyshev type I: |H|^2 = 1 / (1 + eps^2 T_n(f / fc)^2), eps^2 = 10^(ripple / 10) - 1,
// and the passband's peaks at 0 dB.
double ChebyshevDb(int order, double ripple, double f, double fc)
{
    const double eps2 = std::pow(10.0, ripple / 10.0) - 1.0;
    const double t = ChebyshevT(order, f / fc);
    return -10.0 * std::log10(1.0 + eps2 * t * t);
}

double Db(std::complex<double> h) { return 20.0 * std::log10(std::abs(h)); }

TEST(DspAnalogFilter, DesignedMagnitudesMatchTheClosedForms)
{
    const double fc = 1000.0;
    const double ratios[] = {0.0, 0.1, 0.5, 0.9, 0.99, 1.0, 1.01, 1.5, 2.0, 5.0, 20.0};
    for (int order = 1; order <= 10; ++order) {
        const dsp::AnalogFilterDesign b = dsp::DesignButterworth(order, fc);
        ASSERT_EQ(b.Poles.size(), std::size_t(order));
        for (double r : ratios)
            EXPECT_NEAR(Db(dsp::FrequencyResponse(b, r * fc)), ButterworthDb(order, r * fc, fc), 1e-9)
                << "Butterworth order " << order << " at " << r << " fc";
        EXPECT_NEAR(Db(dsp::FrequencyResponse(b, fc)), -3.0103, 1e-4);
        for (double ripple : {0.1, 0.5, 1.0, 3.0}) {
            const dsp::AnalogFilterDesign c = dsp::DesignChebyshev1(order, ripple, fc);
            for (double r : ratios)
                EXPECT_NEAR(Db(dsp::FrequencyResponse(c, r * fc)), ChebyshevDb(order, ripple, r * fc, fc), 1e-8)
                    << "Chebyshev order " << order << " ripple " << ripple << " at " << r << " fc";
            // The ripple band: 0 to -ripple dB over the whole passband, -ripple at its edge.
            EXPECT_NEAR(Db(dsp::FrequencyResponse(c, fc)), -ripple, 1e-9);
            for (double r = 0.0; r < 1.0; r += 0.01) {
                const double db = Db(dsp::FrequencyResponse(c, r * fc));
                EXPECT_LE(db, 1e-9);
                EXPECT_GE(db, -ripple - 1e-9);
            }
        }
    }
}

TEST(DspAnalogFilter, PartialFractionsAddUpToTheTransferFunction)
{
    // sum_k r_k / (v - q_k) against Gain / prod (v - q_k), v = s / wc, at points off the
    // axis too.
    const dsp::AnalogFilterDesign designs[] = {dsp::DesignButterworth(10, 3000.0), dsp::DesignChebyshev1(9, 3.0, 500.0),
        dsp::DesignChebyshev1(10, 0.1, 20000.0)};
    for (const auto& d : designs) {
        for (std::complex<double> rad : {std::complex<double>(0, 0), {0, 5000}, {-2000, 40000}, {300, -90000}}) {
            const std::complex<double> s = rad / (2 * kPi * d.CutoffHz);
            // Far above the cutoff the terms cancel: the sum is as exact as its terms are.
            std::complex<double> sum = 0.0, product = d.Gain;
            double terms = 0.0;
            for (std::size_t k = 0; k < d.Poles.size(); ++k) {
                sum += d.Residues[k] / (s - d.Poles[k]);
                terms += std::abs(d.Residues[k] / (s - d.Poles[k]));
                product /= s - d.Poles[k];
            }
            EXPECT_LT(std::abs(sum - product), 1e-13 * terms) << rad;
        }
    }
}

// The component at frequencyHz of values taken every stepSeconds, by a direct DFT over a
// whole number of its periods: (2 / N) sum_i v_i e^(-j 2 pi f t_i).
std::complex<double> Component(const std::vector<double>& values, double stepSeconds, double frequencyHz)
{
    std::complex<double> sum = 0.0;
    for (std::size_t i = 0; i < values.size(); ++i)
        sum += values[i] * std::polar(1.0, -2.0 * kPi * frequencyHz * double(i) * stepSeconds);
    return sum * (2.0 / double(values.size()));
}

struct HeldCase {
    dsp::ReconstructionKind kind;
    int order;
    double ripple;
    double cutoffHz;
    double frequencyHz;
};

TEST(DspAnalogFilter, AHeldToneComesOutWithTheHoldAndTheFilterResponse)
{
    // A tone of unit amplitude sampled at 48 kHz, held, and filtered: the component at its
    // frequency is sinc(f T) e^(-j pi f T) H(j 2 pi f) times the tone's. All frequencies
    // here, and every image k fs +- f, are multiples of 375 Hz, so a DFT over 128 samples
    // separates them; the output is taken 256 times per sample, where the images that
    // fold back onto f are below 1e-5 of it.
    const double fs = 48000.0, T = 1.0 / fs;
    const HeldCase cases[] = {
        {dsp::ReconstructionKind::Butterworth, 1, 0, 12000, 3000},
        {dsp::ReconstructionKind::Butterworth, 2, 0, 12000, 12000}, // -3.01 dB at the cutoff
        {dsp::ReconstructionKind::Butterworth, 5, 0, 12000, 12000},
        {dsp::ReconstructionKind::Butterworth, 10, 0, 6000, 4500},
        {dsp::ReconstructionKind::Butterworth, 10, 0, 6000, 9000},
        {dsp::ReconstructionKind::Butterworth, 4, 0, 24000, 750},
        {dsp::ReconstructionKind::Chebyshev, 3, 0.5, 12000, 6000},
        {dsp::ReconstructionKind::Chebyshev, 4, 3.0, 12000, 12000}, // -3 dB at the band's edge
        {dsp::ReconstructionKind::Chebyshev, 10, 1.0, 6000, 5250},
        {dsp::ReconstructionKind::Chebyshev, 10, 0.1, 3000, 6000},
    };
    constexpr int kPerSample = 256;
    for (const HeldCase& c : cases) {
        const std::string name = std::string(c.kind == dsp::ReconstructionKind::Butterworth ? "Butterworth" : "Chebyshev")
            + " order " + std::to_string(c.order) + " at " + std::to_string(c.frequencyHz) + " Hz";
        const dsp::SampledTone tone{dsp::Tone{c.frequencyHz, 1.0, 0.3}, fs, dsp::Quantizer::Unquantized()};
        dsp::ReconstructionSettings settings;
        settings.Kind = c.kind;
        settings.FilterOrder = c.order;
        settings.RippleDb = c.ripple;
        settings.CutoffHz = c.cutoffHz;
        const double step = T / kPerSample;
        const std::size_t count = 128 * kPerSample;
        const double start = 1000 * T; // anywhere: the filter has always been running
        std::vector<double> input(count);
        for (std::size_t i = 0; i < count; ++i)
            input[i] = tone.Signal.ValueAt(start + double(i) * step);
        const auto output = dsp::Reconstruct(tone, settings, start, step, count);
        const std::complex<double> gain = Component(output, step, c.frequencyHz) / Component(input, step, c.frequencyHz);

        const double x = c.frequencyHz * T;
        const double holdDb = 20.0 * std::log10(std::sin(kPi * x) / (kPi * x));
        const double filterDb = c.kind == dsp::ReconstructionKind::Butterworth
            ? ButterworthDb(c.order, c.frequencyHz, c.cutoffHz)
            : ChebyshevDb(c.order, c.ripple, c.frequencyHz, c.cutoffHz);
        EXPECT_NEAR(Db(gain), holdDb + filterDb, 2e-4) << name;

        // The delay that the reconstruction reports is the one measured in the output's
        // phase, and taking it away lines the output up with the input.
        const double measuredDelay = -std::arg(gain) / (2 * kPi * c.frequencyHz);
        const double delay = dsp::ReconstructionDelaySeconds(tone, settings);
        const double periods = std::round((delay - measuredDelay) * c.frequencyHz);
        const double phaseTolerance = 1e-5; // radians
        EXPECT_NEAR(delay, measuredDelay + periods / c.frequencyHz, phaseTolerance / (2 * kPi * c.frequencyHz)) << name;
        settings.RemoveDelay = true;
        const auto aligned = dsp::Reconstruct(tone, settings, start, step, count);
        const std::complex<double> alignedGain
            = Component(aligned, step, c.frequencyHz) / Component(input, step, c.frequencyHz);
        EXPECT_NEAR(std::arg(alignedGain), 0.0, phaseTolerance) << name;
        EXPECT_NEAR(Db(alignedGain), Db(gain), 1e-4) << name;
    }
}

TEST(DspAnalogFilter, TheDelayAtZeroHertzIsTheLimitOfThePhaseDelay)
{
    const dsp::AnalogFilterDesign d = dsp::DesignChebyshev1(6, 1.0, 1000.0);
    EXPECT_NEAR(dsp::PhaseDelaySeconds(d, 0.0), dsp::PhaseDelaySeconds(d, 0.01), 1e-9);
    EXPECT_EQ(dsp::PhaseDelaySeconds(d, -250.0), dsp::PhaseDelaySeconds(d, 250.0));
    // First order: the phase delay is atan(f / fc) / (2 pi f), 1 / (2 pi fc) at 0 Hz.
    const dsp::AnalogFilterDesign b = dsp::DesignButterworth(1, 1000.0);
    EXPECT_NEAR(dsp::PhaseDelaySeconds(b, 0.0), 1.0 / (2 * kPi * 1000.0), 1e-15);
    EXPECT_NEAR(dsp::PhaseDelaySeconds(b, 1000.0), (kPi / 4) / (2 * kPi * 1000.0), 1e-15);
}

TEST(DspAnalogFilter, AnyFiniteCutoffGivesFiniteFigures)
{
    // The tenth power of a cutoff of 1e50 or 1e-50 Hz overflows or underflows a double; the
    // figures relative to the cutoff do not. Far above the tone the filter passes it with
    // next to no delay; far below it stops it.
    using Kind = dsp::ReconstructionKind;
    const double fs = 44100.0, f = 8000.0;
    for (double fc : {1e-300, 1e-50, 1e50, 1e300, 1.7e308}) {
        for (Kind kind : {Kind::Butterworth, Kind::Chebyshev}) {
            const dsp::AnalogFilterDesign d
                = kind == Kind::Butterworth ? dsp::DesignButterworth(10, fc) : dsp::DesignChebyshev1(10, 3.0, fc);
            const std::string name = std::string(kind == Kind::Butterworth ? "Butterworth" : "Chebyshev") + ", fc 1e"
                + std::to_string(int(std::round(std::log10(fc))));
            const double gain = std::abs(dsp::FrequencyResponse(d, f));
            const double delay = dsp::PhaseDelaySeconds(d, f);
            ASSERT_TRUE(std::isfinite(gain) && std::isfinite(delay)) << name;
            EXPECT_GT(delay, 0.0) << name;
            if (fc > f) {
                // Butterworth's passes 1; the even-order Chebyshev's sits at its ripple's
                // bottom, -3 dB.
                EXPECT_NEAR(gain, kind == Kind::Butterworth ? 1.0 : std::pow(10.0, -3.0 / 20.0), 1e-12) << name;
                EXPECT_LT(delay, 100.0 / fc) << name;
            } else {
                EXPECT_LT(gain, 1e-300) << name;
            }

            // The held tone's output: finite everywhere, and far above the tone the
            // staircase itself.
            dsp::ReconstructionSettings settings;
            settings.Kind = kind;
            settings.FilterOrder = 10;
            settings.RippleDb = 3.0;
            settings.CutoffHz = fc;
            const dsp::SampledTone tone{dsp::Tone{f, 1.0, 0.3}, fs, dsp::Quantizer::Unquantized()};
            const double step = 0.37 / fs;
            const auto out = dsp::Reconstruct(tone, settings, 0.0, step, 500);
            ASSERT_EQ(out.size(), 500u);
            for (std::size_t i = 0; i < out.size(); ++i) {
                ASSERT_TRUE(std::isfinite(out[i])) << name << " at " << i;
                const double position = double(i) * 0.37;
                if (fc > f && position - std::floor(position) > 1e-6) {
                    const double dc = kind == Kind::Butterworth ? 1.0 : std::pow(10.0, -3.0 / 20.0);
                    EXPECT_NEAR(out[i], dc * tone.Sample(std::int64_t(std::floor(position))), 1e-9)
                        << name << " at " << i;
                }
            }
            ASSERT_TRUE(std::isfinite(dsp::ReconstructionDelaySeconds(tone, settings))) << name;
        }
    }
}

} // namespace
