// The viewport's bounded sines against std::sin: within the bound that the viewport relies
// on to settle its pixels, with a wide margin, wherever the fast reduction applies.
#include "model/BoundedSine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// The largest distance from std::sin over the arguments; NaN where a sine is NaN.
double WorstError(const std::vector<double>& x)
{
    std::vector<double> s(x.size());
    BoundedSines(x.data(), int(x.size()), s.data());
    double worst = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double e = std::fabs(s[i] - std::sin(x[i]));
        if (std::isnan(e))
            return e;
        worst = std::max(worst, e);
    }
    return worst;
}

} // namespace

TEST(BoundedSine, StaysFarInsideItsBoundOverTheWholeReach)
{
    // The margin the bound leaves: the method's error is about an ulp of 1.
    constexpr double kWithMargin = kSineBound / 16;
    std::mt19937_64 random(20261224);
    std::vector<double> x;
    // Sizes from the subnormal to the reach, both signs.
    std::uniform_real_distribution<double> exponent(-1074.0, std::log2(kSineReach));
    for (int i = 0; i < 200000; ++i)
        x.push_back(std::copysign(std::exp2(exponent(random)), i % 2 ? 1.0 : -1.0));
    // The arguments of the viewport's usual tones: uniform over tens of periods, and over the
    // million periods of a dense viewport.
    std::uniform_real_distribution<double> periods(-400.0, 400.0);
    for (int i = 0; i < 200000; ++i)
        x.push_back(periods(random));
    std::uniform_real_distribution<double> millionPeriods(0.0, 2e6 * 3.141592653589793);
    for (int i = 0; i < 200000; ++i)
        x.push_back(millionPeriods(random));
    EXPECT_LE(WorstError(x), kWithMargin);

    // Next to the multiples of pi/2, where a reduction loses the most, the quadrant
    // changes, and sin or cos is near 0; and the ends of the reach.
    std::vector<double> edges{0.0, -0.0, kSineReach, -kSineReach, std::nextafter(kSineReach, 0.0)};
    // The largest multiples reach the parts' exact products' limit.
    for (const double k : {1.0, 2.0, 3.0, 4.0, 7.0, 1000.0, 333333.0, 4e6 + 1, 54321987.0, 85445658.0}) {
        double v = k * 1.5707963267948966;
        for (int step = 0; step < 50; ++step)
            v = std::nextafter(v, 0.0);
        for (int step = 0; step < 100; ++step, v = std::nextafter(v, kSineReach)) {
            edges.push_back(v);
            edges.push_back(-v);
        }
        for (const double d : {0.785, 0.7853981633974483, 0.786})
            edges.push_back(k * 1.5707963267948966 + d);
    }
    EXPECT_LE(WorstError(edges), kWithMargin);
}

TEST(BoundedSine, IsNaNBeyondItsReachSoThatTheCallerTakesStdSin)
{
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> x{std::nextafter(kSineReach, inf), -2 * kSineReach, 1e300, inf, -inf,
        std::numeric_limits<double>::quiet_NaN()};
    std::vector<double> s(x.size());
    BoundedSines(x.data(), int(x.size()), s.data());
    for (std::size_t i = 0; i < x.size(); ++i)
        EXPECT_TRUE(std::isnan(s[i])) << x[i];
}
