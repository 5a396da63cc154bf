// The lab's quantiser keeps the main window's rule, worked out here by hand.
#include "dsp/Quantizer.h"

#include "dsp/Tone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace {

TEST(DspQuantizer, MainWindowRuleAtOneBit)
{
    // Step 1: from -1.5 up to (not including) +0.5 gives 0; -1.6 gives -1.
    const dsp::Quantizer q = dsp::Quantizer::MainWindowRule(1.0);
    EXPECT_EQ(q.Step, 1.0);
    const struct {
        double in, out;
    } cases[] = {{0.4, 0.0}, {0.5, 1.0}, {-0.4, 0.0}, {-1.2, 0.0}, {-1.6, -1.0}, {-2.0, -1.0}, {2.7, 3.0}, {0.0, 0.0}};
    for (const auto& c : cases)
        EXPECT_EQ(q(c.in), c.out) << c.in;
}

TEST(DspQuantizer, AStepThatIsNotPositiveAndFinitePassesValues)
{
    EXPECT_EQ(dsp::Quantizer::MainWindowRule(5000.0)(0.123456789), 0.123456789);
    EXPECT_EQ(dsp::Quantizer::MainWindowRule(-5000.0)(0.123456789), 0.123456789);
    EXPECT_EQ(dsp::Quantizer::Unquantized()(-0.7), -0.7);
}

} // namespace

namespace {

TEST(DspQuantizer, NearestRuleRoundsToTheNearestLevelOnBothSides)
{
    // Step 1: mid-tread, halves away from zero, nothing clipped; the main rule differs
    // only for negative values below -0.5.
    const dsp::Quantizer q = dsp::Quantizer::NearestRule(1.0);
    const struct {
        double in, out;
    } cases[] = {{0.4, 0.0}, {0.5, 1.0}, {-0.4, 0.0}, {-0.5, -1.0}, {-1.2, -1.0}, {-1.6, -2.0}, {2.7, 3.0}, {-2.7, -3.0}};
    for (const auto& c : cases)
        EXPECT_EQ(q(c.in), c.out) << c.in;
    EXPECT_EQ(dsp::Quantizer::NearestRule(5000.0)(0.123456789), 0.123456789);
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
    // The recursion written out: e[-1] = 0 at the run's start, y = Q(x - e + d), e = y - (x - e).
    const dsp::SampledTone tone{dsp::Tone{997.0, 0.9, 0.3}, 48000.0, q};
    double e = 0.0;
    for (std::int64_t n = -dsp::kShapingRunLength; n < -dsp::kShapingRunLength + 500; ++n) {
        const double v = 0.9 * std::sin(2.0 * std::numbers::pi * 997.0 * double(n) / 48000.0 + 0.3) - e;
        const double y = std::round((v + q.DitherAt(n)) / q.Step) * q.Step;
        e = y - v;
        EXPECT_NEAR(tone.Sample(n), y, 1e-12) << n;
    }
}

} // namespace

TEST(DspQuantizer, ShapingRunsAreShortBeyondTheLongRunsAroundIndexZero)
{
    // Written out: e = 0 at every multiple of 2^16 from -2^20 up to 2^20, and at every
    // multiple of 16 outside; y = Q(x - e + d), e = y - (x - e), x as the tone computes it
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
            const double y = std::round((v + q.DitherAt(n)) / q.Step) * q.Step;
            e = y - v;
            expected.push_back(y);
        }
        const dsp::SampledTone tone{signal, 48000.0, q};
        for (std::int64_t n = last; n >= first; n -= 3)
            ASSERT_NEAR(tone.Sample(n), expected[std::size_t(n - first)], 1e-12) << n;
    }
}
