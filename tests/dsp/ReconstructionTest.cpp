// The reconstructions against the tone they come from: the band-limited one gives the tone
// back, the hold and the straight lines are what their definitions say, worked out here
// from the sine itself.
#include "dsp/Reconstruction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

double PeakError(const dsp::SampledTone& tone, const std::vector<double>& output, double start, double step)
{
    double peak = 0.0;
    for (std::size_t i = 0; i < output.size(); ++i)
        peak = std::max(peak, std::fabs(output[i] - tone.Signal.ValueAt(start + double(i) * step)));
    return peak;
}

// The ideal tone itself, written out here.
double Ideal(const dsp::SampledTone& tone, double t)
{
    return std::sin(2.0 * std::numbers::pi * tone.Signal.FrequencyHz * t + tone.Signal.PhaseRadians)
        * tone.Signal.Amplitude;
}

double PeakErrorAt(const dsp::SampledTone& tone, const dsp::ReconstructionSettings& settings,
    const std::vector<double>& instants)
{
    double peak = 0.0;
    for (double t : instants)
        peak = std::max(peak, std::fabs(dsp::Reconstruct(tone, settings, t, 1.0, 1)[0] - Ideal(tone, t)));
    return peak;
}

TEST(DspReconstruction, BandLimitedGivesBackAnUnquantisedToneUpTo0Point4OfTheSampleRate)
{
    // Within 1e-7 of full scale (-140 dB) at the default samples per side, anywhere in
    // time (before 0 too: the samples beyond any span are the tone's): on a grid, at the
    // sample instants as n / fs and n x (1 / fs) give them (the product's rounding can
    // put an instant a few units of the last place below its sample), and 1e-12 s either
    // side of them, where sin(pi t / T) is within 1e-7 of 0.
    const double fs = 48000.0;
    const double ratios[] = {0.0, 0.01, 0.1, 0.2513, 0.3, 0.37, 0.4};
    const dsp::ReconstructionSettings settings; // the sinc with 128 samples per side
    std::vector<double> nearSamples;
    for (int n = -40; n < 400; ++n)
        for (double t : {n / fs, n * (1.0 / fs)})
            for (double offset : {0.0, -1e-12, 1e-12, -1e-15})
                nearSamples.push_back(t + offset);
    for (double r : ratios) {
        for (double phase : {0.0, 1.0, 2.5}) {
            const dsp::SampledTone tone{dsp::Tone{r * fs, 1.0, phase}, fs, dsp::Quantizer::Unquantized()};
            const double step = 0.1237 / fs;
            const double start = -37.3 / fs;
            const auto output = dsp::Reconstruct(tone, settings, start, step, 4000);
            double grid = 0.0;
            for (std::size_t i = 0; i < output.size(); ++i)
                grid = std::max(grid, std::fabs(output[i] - Ideal(tone, start + double(i) * step)));
            EXPECT_LE(grid, 1e-7) << r << " fs, phase " << phase;
            EXPECT_LE(PeakErrorAt(tone, settings, nearSamples), 1e-7) << r << " fs, phase " << phase;
        }
    }
}

TEST(DspReconstruction, FewerSamplesPerSideReconstructWorse)
{
    // The window's length sets how close to half the sample rate the passband reaches.
    const double fs = 48000.0;
    const dsp::SampledTone tone{dsp::Tone{0.4 * fs, 1.0, 0.7}, fs, dsp::Quantizer::Unquantized()};
    double previous = 0.0;
    for (int taps : {1024, 128, 16, 2}) {
        dsp::ReconstructionSettings settings;
        settings.SincTaps = taps;
        const double step = 0.31 / fs;
        const double peak = PeakError(tone, dsp::Reconstruct(tone, settings, 0.0, step, 3000), 0.0, step);
        EXPECT_GT(peak, previous) << taps;
        previous = peak;
    }
    EXPECT_GT(previous, 1e-2);
}

TEST(DspReconstruction, HoldAndLinearFollowTheirDefinitions)
{
    // With a one-bit quantiser the samples are 0, 1 or -1, and the reconstructions at
    // quarter sample periods are easy to write out.
    const double fs = 8.0;
    const dsp::SampledTone tone{dsp::Tone{1.0, 1.0, 0.0}, fs, dsp::Quantizer::MainWindowRule(1.0)};
    std::vector<double> samples;
    for (int n = -1; n <= 9; ++n) {
        // sin(2 pi n / 8), quantised with step 1 by the main window's rule.
        const double u = 0.5 + std::sin(2.0 * std::numbers::pi * n / 8.0);
        samples.push_back(u > 0 ? std::floor(u) : std::ceil(u));
    }
    dsp::ReconstructionSettings hold;
    hold.Kind = dsp::ReconstructionKind::ZeroOrderHold;
    dsp::ReconstructionSettings linear;
    linear.Kind = dsp::ReconstructionKind::Linear;
    const double step = 0.25 / fs;
    const auto held = dsp::Reconstruct(tone, hold, -1.0 / fs, step, 40);
    const auto joined = dsp::Reconstruct(tone, linear, -1.0 / fs, step, 40);
    for (int i = 0; i < 40; ++i) {
        const int n = i / 4; // index into samples, which start at sample -1
        const double f = (i % 4) * 0.25;
        EXPECT_EQ(held[std::size_t(i)], samples[std::size_t(n)]) << i;
        EXPECT_DOUBLE_EQ(joined[std::size_t(i)], samples[std::size_t(n)] + (samples[std::size_t(n + 1)] - samples[std::size_t(n)]) * f) << i;
    }
    // The hold's delay is half a sample period; taking it away centres each step on its sample.
    EXPECT_DOUBLE_EQ(dsp::ReconstructionDelaySeconds(tone, hold), 0.5 / fs);
    hold.RemoveDelay = true;
    const auto centred = dsp::Reconstruct(tone, hold, 0.0, step, 4);
    EXPECT_EQ(centred[1], samples[1]); // 0.25 T + 0.5 T lies within sample 0's step
    EXPECT_EQ(centred[2], samples[2]); // 0.5 T + 0.5 T is sample 1
}

TEST(DspReconstruction, WithinIntervalsEachReconstructionIsItsDefinitionUpToTheEnds)
{
    // The values inside the intervals -3 .. 12 at fractions that include both ends: the hold
    // keeps sample k up to the end (approached from inside), the lines reach sample k + 1,
    // the sinc gives back the unquantised tone, and a filter runs on without a jump.
    const double fs = 8.0;
    const std::vector<double> nodes = {0.0, 1e-9, 0.25, 0.5, 0.9, 1.0 - 1e-12, 1.0};
    const auto values = [&](const dsp::SampledTone& tone, dsp::ReconstructionKind kind) {
        dsp::ReconstructionSettings settings;
        settings.Kind = kind;
        std::vector<std::vector<double>> out;
        dsp::ReconstructWithinIntervals(tone, settings, -3, 16, nodes, [&](std::int64_t k, const double* v) {
            EXPECT_EQ(k, std::int64_t(out.size()) - 3);
            out.emplace_back(v, v + nodes.size());
        });
        EXPECT_EQ(out.size(), 16u);
        return out;
    };
    const dsp::SampledTone coarse{dsp::Tone{1.0, 1.0, 0.3}, fs, dsp::Quantizer::MainWindowRule(3.0)};
    const auto sample = [&](int n) { return coarse.Sample(n); };
    const auto held = values(coarse, dsp::ReconstructionKind::ZeroOrderHold);
    const auto joined = values(coarse, dsp::ReconstructionKind::Linear);
    for (int i = 0; i < 16; ++i) {
        const int k = i - 3;
        for (std::size_t j = 0; j < nodes.size(); ++j) {
            EXPECT_EQ(held[std::size_t(i)][j], sample(k)) << k << " " << nodes[j];
            EXPECT_NEAR(joined[std::size_t(i)][j], sample(k) + (sample(k + 1) - sample(k)) * nodes[j], 1e-15);
        }
        EXPECT_EQ(joined[std::size_t(i)].back(), sample(k + 1));
    }
    const auto filtered = values(coarse, dsp::ReconstructionKind::Chebyshev);
    for (int i = 0; i + 1 < 16; ++i)
        EXPECT_NEAR(filtered[std::size_t(i)].back(), filtered[std::size_t(i + 1)].front(), 1e-12) << i;

    const dsp::SampledTone exact{dsp::Tone{0.4 * fs, 1.0, 0.3}, fs, dsp::Quantizer::Unquantized()};
    const auto sinc = values(exact, dsp::ReconstructionKind::Sinc);
    for (int i = 0; i < 16; ++i)
        for (std::size_t j = 0; j < nodes.size(); ++j)
            EXPECT_LE(std::fabs(sinc[std::size_t(i)][j] - Ideal(exact, (i - 3 + nodes[j]) / fs)), 1e-7) << i << " " << j;
}

TEST(DspReconstruction, TheFiltersCutoffIsHalfTheSampleRateUnlessGiven)
{
    dsp::ReconstructionSettings s;
    EXPECT_EQ(dsp::EffectiveCutoffHz(s, 44100.0), 22050.0);
    s.CutoffHz = 5000.0;
    EXPECT_EQ(dsp::EffectiveCutoffHz(s, 44100.0), 5000.0);
}

} // namespace
