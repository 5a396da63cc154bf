// The times of a loop, checked against repeated addition itself.
#include "model/LoopTimes.h"
#include "platform_base/Exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

std::vector<double> ByAddition(double start, double end, double step)
{
    std::vector<double> times;
    for (double t = start; t < end; t += step)
        times.push_back(t);
    return times;
}

} // namespace

TEST(LoopTimes, AreTheTimesOfRepeatedAddition)
{
    struct Case {
        double start, end, step;
    };
    std::vector<Case> cases = {
        {0, 20, 1.0 / 44100},              // 882,000 samples of 20 s at 44.1 kHz
        {0, 1.25e-3, 1.25e-3 / 624},       // the columns of the default viewport
        {0, 1, 0.1},
        {0, 0x1p-1060, 3 * 0x1p-1074},     // subnormal steps into the normal range
        {0, 1e-300, 0x1.0000000000001p-1010},
        {0, 1e6, 1.5},                     // an exact step
        {0, 3e5, 0x1.fffffffffffffp-2},    // an odd significand: every sum of a binade a tie
    };
    std::mt19937_64 random(15);
    std::uniform_real_distribution<double> exponent(-30, 10);
    for (int i = 0; i < 40; ++i) {
        // Any significand, with room for up to about 200,000 steps.
        const double step = std::ldexp(1.0 + double(random() >> 11) * 0x1p-53, int(exponent(random)));
        cases.push_back({0, step * double(random() % 200000 + 1) * 1.0000001, step});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hexfloat << "step " << c.step << " end " << c.end);
        const std::vector<double> want = ByAddition(c.start, c.end, c.step);
        const LoopTimes times(c.start, c.end, c.step);
        ASSERT_EQ(times.Count(), std::int64_t(want.size()));
        std::vector<double> got;
        times.Visit([&](double t) { got.push_back(t); });
        EXPECT_EQ(got, want);
        // In batches across the runs of equal increments: all full but the last.
        for (const int size : {3, 64}) {
            std::vector<double> batched, out(std::size_t(size), 0.0);
            bool last = false;
            times.ForEachBatch(out.data(), size, [&](int n) {
                ASSERT_FALSE(last);
                last = n < size;
                batched.insert(batched.end(), out.begin(), out.begin() + n);
            });
            EXPECT_EQ(batched, want) << size;
        }
        for (int k = 0; k < 50; ++k) {
            const std::int64_t i = std::int64_t(random() % want.size());
            EXPECT_EQ(times.At(i), want[std::size_t(i)]) << i;
            // A stretch from there, across the runs it meets.
            const int count = int(std::min<std::size_t>(want.size() - std::size_t(i), random() % 300 + 1));
            auto stretch = std::vector<double>(std::size_t(count));
            times.Fill(i, count, stretch.data());
            EXPECT_TRUE(std::equal(stretch.begin(), stretch.end(), want.begin() + i)) << i << " + " << count;
        }
    }
}

TEST(LoopTimes, EndWhereTheAdditionStopsAdvancing)
{
    // Repeated addition would take about 2^52 steps to get there: every time is checked
    // against the one before it at random places, and the last one no longer advances.
    for (const double step : {1.0 / 44100, 1e-20, 0.3}) {
        SCOPED_TRACE(step);
        const LoopTimes times(0, 1e300, step);
        const std::int64_t n = times.Count();
        ASSERT_GT(n, std::int64_t(1) << 50);
        EXPECT_EQ(times.At(0), 0.0);
        EXPECT_EQ(times.At(n - 1) + step, times.At(n - 1));
        EXPECT_NE(times.At(n - 2) + step, times.At(n - 2));
        EXPECT_EQ(times.At(n - 2) + step, times.At(n - 1));
        std::mt19937_64 random(8);
        for (int k = 0; k < 100000; ++k) {
            const std::int64_t i = std::int64_t(random() % std::uint64_t(n - 1));
            ASSERT_EQ(times.At(i) + step, times.At(i + 1)) << i;
        }
    }
}

TEST(LoopTimes, AStepThatCannotReachTheEndGivesNoTimes)
{
    EXPECT_EQ(LoopTimes(0, 1, 0).Count(), 0);
    EXPECT_EQ(LoopTimes(0, 1, -1).Count(), 0);
    EXPECT_EQ(LoopTimes(0, 1, NAN).Count(), 0);
    EXPECT_EQ(LoopTimes(0, 0, 1).Count(), 0);
    EXPECT_EQ(LoopTimes(0, -1, 1).Count(), 0);
}

TEST(LoopTimes, AnOverflowingStepFaultsAfterTheLastTime)
{
    const LoopTimes times(0, 1.5e308, 1e308);
    std::vector<double> got;
    EXPECT_THROW(times.Visit([&](double t) { got.push_back(t); }), EOverflow);
    EXPECT_EQ(got, (std::vector<double>{0, 1e308}));
}
