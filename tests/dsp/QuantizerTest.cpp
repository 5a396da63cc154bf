// The lab's quantiser keeps the main window's rule, worked out here by hand.
#include "dsp/Quantizer.h"

#include "dsp/Tone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

namespace {

// The level that the rule gives v without dither, as a sample's is formed: rounded, then
// clipped.
double Level(const dsp::Quantizer& q, double v) { return q.Clip(q.Round(v)); }

TEST(DspQuantizer, MainWindowRuleAtOneBit)
{
    // Step 1: from -1.5 up to (not including) +0.5 gives 0; -1.6 gives -1.
    const dsp::Quantizer q = dsp::Quantizer::MainWindowRule(1.0);
    EXPECT_EQ(q.Step, 1.0);
    const struct {
        double in, out;
    } cases[] = {{0.4, 0.0}, {0.5, 1.0}, {-0.4, 0.0}, {-1.2, 0.0}, {-1.6, -1.0}, {-2.0, -1.0}, {2.7, 3.0}, {0.0, 0.0}};
    for (const auto& c : cases)
        EXPECT_EQ(Level(q, c.in), c.out) << c.in;
}

TEST(DspQuantizer, AStepThatIsNotPositiveAndFinitePassesValues)
{
    EXPECT_EQ(Level(dsp::Quantizer::MainWindowRule(5000.0), 0.123456789), 0.123456789);
    EXPECT_EQ(Level(dsp::Quantizer::MainWindowRule(-5000.0), 0.123456789), 0.123456789);
    EXPECT_EQ(Level(dsp::Quantizer::Unquantized(), -0.7), -0.7);
}

} // namespace

namespace {

TEST(DspQuantizer, NearestRuleRoundsToTheNearestLevelOnBothSides)
{
    // Step 1 / 8 (4 bits): mid-tread, halves away from zero; the main rule differs only
    // for negative values below -step / 2. Within the codes nothing is clipped.
    const dsp::Quantizer q = dsp::Quantizer::NearestRule(4.0);
    const struct {
        double in, out;
    } cases[] = {{0.05, 0.0}, {0.0625, 0.125}, {-0.05, 0.0}, {-0.0625, -0.125}, {-0.15, -0.125}, {-0.2, -0.25},
        {0.3, 0.25}, {-0.3, -0.25}, {0.9, 0.875}, {-0.99, -1.0}};
    for (const auto& c : cases) {
        EXPECT_EQ(Level(q, c.in), c.out) << c.in;
        EXPECT_EQ(q.Round(c.in), c.out) << c.in;
    }
    EXPECT_EQ(Level(dsp::Quantizer::NearestRule(5000.0), 0.123456789), 0.123456789);
}

TEST(DspQuantizer, NearestRuleClipsAtTheLargestAndSmallestCodes)
{
    // The codes are the levels k x step within [-1, 1), step = 2 / 2^bits: k from
    // -floor(2^(bits - 1)) up to ceil(2^(bits - 1)) - 1. For whole bits b that is
    // -2^(b - 1) to 2^(b - 1) - 1, two's complement; at 16.5 bits 2^15.5 = 46340.95, so
    // +/-46340; at 1 bit -1 and 0; at half a bit (step 1.41) 0 alone.
    const struct {
        double bits, smallestK, largestK;
    } cases[] = {{16.0, -32768.0, 32767.0}, {24.0, -8388608.0, 8388607.0}, {16.5, -46340.0, 46340.0}, {8.0, -128.0, 127.0},
        {2.5, -2.0, 2.0}, {1.0, -1.0, 0.0}, {0.5, 0.0, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        const dsp::Quantizer q = dsp::Quantizer::NearestRule(c.bits);
        const double step = 2.0 / std::pow(2.0, c.bits), kInf = std::numeric_limits<double>::infinity();
        ASSERT_TRUE(q.Clips());
        EXPECT_EQ(q.LargestLevel(), c.largestK * step);
        EXPECT_EQ(q.SmallestLevel(), c.smallestK * step);
        EXPECT_LT(q.LargestLevel(), 1.0);
        EXPECT_GE(q.SmallestLevel(), -1.0);
        // Beyond them every value clips to them, however far; just inside they are reached
        // by rounding alone; a level beyond the codes is one step past them.
        for (double v : {1.0, 1.5, 8.0, 1e300, kInf})
            EXPECT_EQ(Level(q, v), c.largestK * step) << v;
        for (double v : {-1.0 - step, -1.5, -8.0, -1e300, -kInf})
            EXPECT_EQ(Level(q, v), c.smallestK * step) << v;
        EXPECT_EQ(Level(q, (c.largestK + 0.4) * step), c.largestK * step);
        EXPECT_EQ(Level(q, (c.smallestK - 0.4) * step), c.smallestK * step);
        EXPECT_EQ(q.Round((c.largestK + 0.6) * step), (c.largestK + 1.0) * step);
        EXPECT_EQ(Level(q, (c.largestK + 0.6) * step), c.largestK * step);
    }
    // Where the levels are finer than the doubles below 1, the largest double below 1.
    EXPECT_EQ(dsp::Quantizer::NearestRule(60.0).LargestLevel(), 1.0 - 0x1.0p-53);
    EXPECT_EQ(dsp::Quantizer::NearestRule(60.0).SmallestLevel(), -1.0);
    // The main window's rule and no quantisation pass values beyond full scale as they
    // are; a NaN passes every rule.
    EXPECT_FALSE(dsp::Quantizer::MainWindowRule(16.0).Clips());
    EXPECT_EQ(Level(dsp::Quantizer::MainWindowRule(1.0), 2.7), 3.0);
    EXPECT_EQ(Level(dsp::Quantizer::MainWindowRule(16.0), 1.5), 1.5);
    EXPECT_FALSE(dsp::Quantizer::Unquantized().Clips());
    EXPECT_EQ(Level(dsp::Quantizer::Unquantized(), -7.5), -7.5);
    EXPECT_TRUE(std::isnan(Level(dsp::Quantizer::NearestRule(16.0), std::nan(""))));
}

TEST(DspQuantizer, TheSampledToneSaysWhichSamplesClipped)
{
    // 1.5 x sin at 16 bits: a sample clips where its level, round(x / step), lies beyond
    // 32767 or below -32768, that is where x >= 32767.5 step or x < -32768.5 step (halves
    // away from zero), worked out here from the ideal samples. Under the main window's rule
    // none clips and the values go beyond full scale.
    const double step = 1.0 / 32768.0;
    const dsp::SampledTone tone{dsp::Tone{997.0, 1.5, 0.0}, 48000.0, dsp::Quantizer::NearestRule(16.0)};
    const dsp::SampledTone main{dsp::Tone{997.0, 1.5, 0.0}, 48000.0, dsp::Quantizer::MainWindowRule(16.0)};
    int clipped = 0, expected = 0;
    double highest = 0.0;
    for (std::int64_t n = 0; n < 4800; ++n) {
        const double x = 1.5 * std::sin(2.0 * std::numbers::pi * 997.0 * double(n) / 48000.0);
        const bool beyond = x >= 32767.5 * step || x < -32768.5 * step;
        expected += beyond;
        const dsp::SampledTone::QuantizedSample s = tone.Quantized(n);
        clipped += s.Clipped;
        EXPECT_EQ(s.Clipped, beyond) << n;
        EXPECT_EQ(s.Value, tone.Sample(n));
        if (beyond) {
            EXPECT_EQ(s.Value, x > 0 ? 1.0 - step : -1.0) << n;
        }
        EXPECT_FALSE(main.Quantized(n).Clipped);
        highest = std::max(highest, main.Sample(n));
    }
    EXPECT_EQ(clipped, expected);
    EXPECT_GT(expected, 4800 / 2);
    EXPECT_GT(highest, 1.49);
}

TEST(DspQuantizer, DitherHasTheWidthMeanAndVarianceOfItsDistribution)
{
    // RPDF: uniform over one step, variance step^2 / 12; TPDF: triangular over two steps,
    // variance step^2 / 6. The same seed repeats every value; another seed does not.
    const struct {
        dsp::DitherKind kind;
        double halfWidth, variance;
    } cases[] = {{dsp::DitherKind::Rectangular, 0.5, 1.0 / 12.0}, {dsp::DitherKind::Triangular, 1.0, 1.0 / 6.0}};
    for (const auto& c : cases) {
        dsp::Quantizer q = dsp::Quantizer::NearestRule(1.0); // step 1
        q.Dither = c.kind;
        q.Seed = 7;
        dsp::Quantizer other = q;
        other.Seed = 8;
        const int count = 200000;
        double sum = 0.0, squares = 0.0, largest = 0.0;
        int same = 0, nearZero = 0;
        for (int n = -count / 2; n < count / 2; ++n) {
            const double d = q.DitherAt(n);
            sum += d;
            squares += d * d;
            largest = std::max(largest, std::fabs(d));
            same += d == other.DitherAt(n);
            nearZero += std::fabs(d) < 0.05;
            ASSERT_EQ(d, q.DitherAt(n));
        }
        EXPECT_LE(largest, c.halfWidth);
        EXPECT_GT(largest, c.halfWidth * 0.99);
        EXPECT_NEAR(sum / count, 0.0, 0.005);
        EXPECT_NEAR(squares / count, c.variance, c.variance * 0.02);
        EXPECT_LT(same, 5);
        // Within 0.05 of 0: 0.1 of uniform values, 2 x (0.05 - 0.05^2 / 2) of triangular ones.
        EXPECT_NEAR(double(nearZero) / count, c.halfWidth == 1.0 ? 0.0975 : 0.1, 0.0012);
    }
    dsp::Quantizer none = dsp::Quantizer::NearestRule(1.0);
    EXPECT_EQ(none.DitherAt(12), 0.0);
}

TEST(DspQuantizer, ShapedSamplesAreTheSameInAnyOrderOfReading)
{
    // The feedback runs from the start of each run of indices, however the samples are
    // asked for; it starts afresh at the run's boundary.
    dsp::Quantizer q = dsp::Quantizer::NearestRule(6.0);
    q.Dither = dsp::DitherKind::Triangular;
    q.Shaping = dsp::NoiseShaping::FirstOrder;
    const dsp::SampledTone forward{dsp::Tone{997.0, 0.9, 0.3}, 48000.0, q};
    std::vector<double> values;
    const std::int64_t first = dsp::kShapingRunLength - 300, last = dsp::kShapingRunLength + 300;
    for (std::int64_t n = 0; n <= last; ++n) {
        const double y = forward.Sample(n);
        if (n >= first)
            values.push_back(y);
    }
    for (std::int64_t n = last; n >= first; n -= 7) {
        const dsp::SampledTone fresh{dsp::Tone{997.0, 0.9, 0.3}, 48000.0, q};
        EXPECT_EQ(fresh.Sample(n), values[std::size_t(n - first)]) << n;
    }
    // The recursion written out: e[-1] = 0 at the run's start, level = round(x - e + d),
    // e = level - (x - e), y = level clipped to the 6-bit codes, -1 to 31 / 32; a tone
    // that close to full scale that the feedback and the dither carry a few peaks past them.
    const dsp::SampledTone tone{dsp::Tone{997.0, 0.98, 0.3}, 48000.0, q};
    double e = 0.0;
    int clipped = 0;
    for (std::int64_t n = -dsp::kShapingRunLength; n < -dsp::kShapingRunLength + 500; ++n) {
        const double v = 0.98 * std::sin(2.0 * std::numbers::pi * 997.0 * double(n) / 48000.0 + 0.3) - e;
        const double level = std::round((v + q.DitherAt(n)) / q.Step) * q.Step;
        e = level - v;
        EXPECT_NEAR(tone.Sample(n), std::clamp(level, -1.0, 31.0 / 32.0), 1e-12) << n;
        clipped += level > 31.0 / 32.0;
    }
    EXPECT_GT(clipped, 0);
}

} // namespace

TEST(DspQuantizer, ShapingRunsAreShortBeyondTheLongRunsAroundIndexZero)
{
    // Written out: e = 0 at every multiple of 2^16 from -2^20 up to 2^20, and at every
    // multiple of 16 outside; level = round(x - e + d), e = level - (x - e), y = level
    // clipped to the codes, x as the tone computes it
    // (2 pi x t x f + phase, t = n x T). Each case starts at a run's start. The samples are
    // read backwards, the order that a walk helps least.
    dsp::Quantizer q = dsp::Quantizer::NearestRule(6.0);
    q.Dither = dsp::DitherKind::Triangular;
    q.Shaping = dsp::NoiseShaping::FirstOrder;
    const dsp::Tone signal{997.0, 0.9, 0.3};
    const std::int64_t limit = std::int64_t(1) << 20;
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {limit - 65536, limit + 100},           // the last long run, then short ones
        {-limit - 96, -limit + 300},            // short runs, then the first long run
        {1000000000000, 1000000000100},         // far out: short runs only
        {-3000000000000, -2999999999900},
    };
    for (const auto& [first, last] : cases) {
        std::vector<double> expected;
        double e = 0.0;
        for (std::int64_t n = first; n <= last; ++n) {
            const bool inside = n >= -limit && n < limit;
            if (n % (inside ? 65536 : 16) == 0)
                e = 0.0;
            const double t = double(n) * (1.0 / 48000.0);
            const double v = std::sin(6.283185307179586 * t * 997.0 + 0.3) * 0.9 - e;
            const double level = std::round((v + q.DitherAt(n)) / q.Step) * q.Step;
            e = level - v;
            expected.push_back(std::clamp(level, -1.0, 31.0 / 32.0));
        }
        const dsp::SampledTone tone{signal, 48000.0, q};
        for (std::int64_t n = last; n >= first; n -= 3)
            ASSERT_NEAR(tone.Sample(n), expected[std::size_t(n - first)], 1e-12) << n;
    }
}

TEST(DspQuantizer, DitherAndShapingNearFullScaleStayWithinAFewStepsOfTheClippedTone)
{
    // The shaping's feedback takes the rounding's error before the clip, so it stays within
    // half a step plus the dither's width, however long the tone stays beyond the codes:
    // y = clip(x - e[n - 1] + d + r) with |r| <= step / 2 and clip moving no two values
    // further apart, so |y - clip(x)| <= |e[n - 1]| + |d| + step / 2 <= 3 steps with TPDF,
    // every sample within the codes. Had the clip's error been fed back, a tone beyond full
    // scale would drive the feedback further every sample that it stays there. 6 bits, a
    // slow tone (96 samples a period) so that the peaks last, at amplitudes just inside
    // and well beyond full scale.
    const double step = 1.0 / 32.0, largest = 31.0 / 32.0;
    for (dsp::DitherKind dither : {dsp::DitherKind::None, dsp::DitherKind::Rectangular, dsp::DitherKind::Triangular})
        for (dsp::NoiseShaping shaping : {dsp::NoiseShaping::None, dsp::NoiseShaping::FirstOrder})
            for (double amplitude : {0.95, 1.0, 1.5, 8.0}) {
                SCOPED_TRACE(testing::Message() << int(dither) << " " << int(shaping) << " " << amplitude);
                dsp::Quantizer q = dsp::Quantizer::NearestRule(6.0);
                q.Dither = dither;
                q.Seed = 3;
                q.Shaping = shaping;
                const dsp::SampledTone tone{dsp::Tone{500.0, amplitude, 0.0}, 48000.0, q};
                double worst = 0.0, low = 0.0, high = 0.0;
                for (std::int64_t n = 0; n < 20000; ++n) {
                    const double y = tone.Sample(n);
                    const double x = amplitude * std::sin(2.0 * std::numbers::pi * 500.0 * double(n) / 48000.0);
                    worst = std::max(worst, std::fabs(y - std::clamp(x, -1.0, largest)));
                    low = std::min(low, y);
                    high = std::max(high, y);
                }
                EXPECT_LE(worst, 3.0 * step + 1e-12);
                EXPECT_GE(low, -1.0);
                EXPECT_LE(high, largest);
                if (amplitude > 1.0) {
                    EXPECT_EQ(low, -1.0);
                    EXPECT_EQ(high, largest);
                }
            }
}
