#include "model/BoundedSine.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// pi/2 in parts: the first two of at most 26 significant bits, so that k times either is
// exact for |k| < 2^27, and the third rounded; what is left is under 2e-33.
constexpr double kHalfPi1 = 0x1.921fb5p+0;
constexpr double kHalfPi2 = 0x1.110b46p-26;
constexpr double kHalfPi3 = 0x1.1a62633145c07p-54;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// Added and taken away again, it rounds a double below 2^51 in size to a whole number, whose
// two's complement sits in the low bits of the sum.
constexpr double kRounder = 0x1.8p52;

constexpr double Factorial(int n) { return n <= 1 ? 1.0 : n * Factorial(n - 1); }
// The Taylor coefficients (-1)^j / n!; on |r| <= pi/4 (and a little beyond, where the
// rounded quadrant leaves r) the first term left out is below 1e-16.
constexpr double S(int n) { return (((n - 1) / 2) % 2 ? -1.0 : 1.0) / Factorial(n); }
constexpr double C(int n) { return ((n / 2) % 2 ? -1.0 : 1.0) / Factorial(n); }

} // namespace

// sin x = +-sin r or +-cos r for x = k pi/2 + r, by the quadrant k mod 4. Within the reach
// |k| < 2^27, so x - k (pi/2)_1 is exact (k (pi/2)_1 is, and it lies within a factor 2 of x),
// and the two later parts each cost a rounding of half an ulp of r (below 2.2 in size after
// the first part, below 1 after the second), while k times what the parts leave of pi/2 is
// below 1e-24: the reduced argument is within 3e-16 of the true x - k pi/2, and since sin and
// cos change by at most their argument's change, so is the result, before the polynomial's
// own few roundings.
void BoundedSines(const double* x, int n, double* s)
{
    // Branch-free, so that the loop runs several arguments at a time: the quadrant chooses
    // sin or cos and the sign by bit masks. The arguments beyond the reach are marked after.
    for (int i = 0; i < n; ++i) {
        const double v = x[i];
        const double shifted = v * kTwoOverPi + kRounder;
        const std::uint64_t quadrant = std::bit_cast<std::uint64_t>(shifted);
        const double k = shifted - kRounder;
        const double r = ((v - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
        const double z = r * r;
        const double sine
            = r + r * z * (S(3) + z * (S(5) + z * (S(7) + z * (S(9) + z * (S(11) + z * (S(13) + z * (S(15) + z * S(17))))))));
        const double cosine = 1.0
            + z * (C(2) + z * (C(4) + z * (C(6) + z * (C(8) + z * (C(10) + z * (C(12) + z * (C(14) + z * C(16))))))));
        const std::uint64_t useCosine = std::uint64_t(0) - (quadrant & 1);
        const std::uint64_t value = (std::bit_cast<std::uint64_t>(cosine) & useCosine)
            | (std::bit_cast<std::uint64_t>(sine) & ~useCosine);
        s[i] = std::bit_cast<double>(value ^ ((quadrant & 2) << 62));
    }
    for (int i = 0; i < n; ++i)
        if (!(std::fabs(x[i]) <= kSineReach))
            s[i] = std::numeric_limits<double>::quiet_NaN();
}
