/*
 * Does floating-point arithmetic that throws on invalid operations, overflow and division by zero
 * instead of quietly returning NaN or infinity. The basic operations, sine and power compute first
 * and let Check judge the result by what the operands were, while zero divisors are sorted out
 * beforehand.
 */
#include "platform_base/FloatMath.h"

#include <cmath>
#include <limits>

namespace fpu {

namespace {

// Classifies a result from its operands, raising what the hardware would raise.
double Check(double result, bool operandsNaN, bool operandsFinite)
{
    // A NaN or infinity is an error only when the operands did not bring it: infinity minus
    // infinity throws, NaN plus 1 returns NaN, 1e308 times 10 overflows, and infinity plus 1 stays
    // infinite.
    if (std::isnan(result) && !operandsNaN)
        throw EInvalidOp();
    if (std::isinf(result) && operandsFinite)
        throw EOverflow();
    return result;
}

bool AnyNaN(double a, double b) { return std::isnan(a) || std::isnan(b); }
bool AllFinite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

} // namespace

double Add(double a, double b) { return Check(a + b, AnyNaN(a, b), AllFinite(a, b)); }
double Sub(double a, double b) { return Check(a - b, AnyNaN(a, b), AllFinite(a, b)); }
double Mul(double a, double b) { return Check(a * b, AnyNaN(a, b), AllFinite(a, b)); }

double Div(double a, double b)
{
    // Tested first because 1/0 gives infinity from finite operands, which Check would call an
    // overflow. Infinity divided by zero falls through and stays infinite.
    if (b == 0.0 && !std::isnan(a)) {
        if (a == 0.0)
            throw EInvalidOp();
        if (std::isfinite(a))
            throw EZeroDivide();
    }
    return Check(a / b, AnyNaN(a, b), AllFinite(a, b));
}

double Sin(double x) { return Check(std::sin(x), std::isnan(x), std::isfinite(x)); }

double Power(double base, double exponent)
{
    // Would otherwise be reported as an overflow, since pow gives infinity here.
    if (base == 0.0 && exponent < 0.0)
        throw EZeroDivide();
    return Check(std::pow(base, exponent), AnyNaN(base, exponent), AllFinite(base, exponent));
}

double Floor(double x) { return std::floor(x); }
double Ceil(double x) { return std::ceil(x); }

double ToDouble(long double x)
{
    if (std::isfinite(x) && std::fabs(x) > static_cast<long double>(std::numeric_limits<double>::max())) {
        // Values that round down to the largest double are still in range.
        const double rounded = static_cast<double>(x);
        if (std::isinf(rounded))
            throw EOverflow();
        return rounded;
    }
    return static_cast<double>(x);
}

long double MulExtended(long double a, long double b)
{
    // Repeats the rules of Check in long double, as its double parameter could lose range and
    // precision.
    const long double r = a * b;
    if (std::isnan(r) && !std::isnan(a) && !std::isnan(b))
        throw EInvalidOp();
    if (std::isinf(r) && std::isfinite(a) && std::isfinite(b))
        throw EOverflow();
    return r;
}

} // namespace fpu
