// The checked arithmetic raises what a floating-point unit with division by zero, overflow
// and invalid operation unmasked would raise, and nothing else.
#include "platform_base/FloatMath.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

enum class Fault { None, ZeroDivide, Overflow, InvalidOp };

// Runs the operation and tells which fault it raised; the result when it raised none.
Fault RunOp(const std::function<double()>& op, double& result)
{
    try {
        result = op();
        return Fault::None;
    } catch (const EZeroDivide&) {
        return Fault::ZeroDivide;
    } catch (const EOverflow&) {
        return Fault::Overflow;
    } catch (const EInvalidOp&) {
        return Fault::InvalidOp;
    }
}

struct Case {
    const char* name;
    std::function<double()> op;
    Fault fault;
    double result; // when fault is None; NaN means "a NaN"
};

// Keeps a long double result as a double for the table.
double Ext(long double v) { return static_cast<double>(v); }

} // namespace

TEST(FloatMath, RaisesExactlyTheUnmaskedFaults)
{
    const Case cases[] = {
        // Ordinary results pass through.
        {"1 + 2", [] { return fpu::Add(1, 2); }, Fault::None, 3},
        {"1 - 3", [] { return fpu::Sub(1, 3); }, Fault::None, -2},
        {"1.5 * -2", [] { return fpu::Mul(1.5, -2); }, Fault::None, -3},
        {"1 / 8", [] { return fpu::Div(1, 8); }, Fault::None, 0.125},
        {"2 ^ 16", [] { return fpu::Power(2, 16); }, Fault::None, 65536},
        {"2 ^ -1", [] { return fpu::Power(2, -1); }, Fault::None, 0.5},
        {"floor -1.5", [] { return fpu::Floor(-1.5); }, Fault::None, -2},
        {"ceil -1.5", [] { return fpu::Ceil(-1.5); }, Fault::None, -1},
        // Division by zero of a finite non-zero value, either sign of zero.
        {"1 / 0", [] { return fpu::Div(1, 0.0); }, Fault::ZeroDivide, 0},
        {"-1 / 0", [] { return fpu::Div(-1, 0.0); }, Fault::ZeroDivide, 0},
        {"1 / -0", [] { return fpu::Div(1, -0.0); }, Fault::ZeroDivide, 0},
        {"0 ^ -1", [] { return fpu::Power(0, -1); }, Fault::ZeroDivide, 0},
        // An infinite value divided by zero is infinite, as the hardware gives it.
        {"inf / 0", [] { return fpu::Div(kInf, 0.0); }, Fault::None, kInf},
        // Results without a value.
        {"0 / 0", [] { return fpu::Div(0.0, 0.0); }, Fault::InvalidOp, 0},
        {"inf - inf", [] { return fpu::Sub(kInf, kInf); }, Fault::InvalidOp, 0},
        {"inf + -inf", [] { return fpu::Add(kInf, -kInf); }, Fault::InvalidOp, 0},
        {"0 * inf", [] { return fpu::Mul(0.0, kInf); }, Fault::InvalidOp, 0},
        {"inf / inf", [] { return fpu::Div(kInf, kInf); }, Fault::InvalidOp, 0},
        {"sin inf", [] { return fpu::Sin(kInf); }, Fault::InvalidOp, 0},
        {"-8 ^ 0.5", [] { return fpu::Power(-8, 0.5); }, Fault::InvalidOp, 0},
        // A NaN operand propagates quietly.
        {"NaN + 1", [] { return fpu::Add(kNaN, 1); }, Fault::None, kNaN},
        {"NaN / 0", [] { return fpu::Div(kNaN, 0.0); }, Fault::None, kNaN},
        {"sin NaN", [] { return fpu::Sin(kNaN); }, Fault::None, kNaN},
        // Infinite results from finite operands overflow; from infinite ones they do not.
        {"max + max", [] { return fpu::Add(DBL_MAX, DBL_MAX); }, Fault::Overflow, 0},
        {"-max - max", [] { return fpu::Sub(-DBL_MAX, DBL_MAX); }, Fault::Overflow, 0},
        {"1e308 * 10", [] { return fpu::Mul(1e308, 10); }, Fault::Overflow, 0},
        {"1e308 / 1e-10", [] { return fpu::Div(1e308, 1e-10); }, Fault::Overflow, 0},
        {"10 ^ 400", [] { return fpu::Power(10, 400); }, Fault::Overflow, 0},
        {"inf * 2", [] { return fpu::Mul(kInf, 2); }, Fault::None, kInf},
        {"inf + 1", [] { return fpu::Add(kInf, 1); }, Fault::None, kInf},
        // Underflow is masked: 0 or a denormal, quietly.
        {"1e-308 * 1e-308", [] { return fpu::Mul(1e-308, 1e-308); }, Fault::None, 0},
        {"1e-308 / 1e10", [] { return fpu::Div(1e-308, 1e10); }, Fault::None, 1e-318},
        {"2 ^ -1074", [] { return fpu::Power(2, -1074); }, Fault::None, std::numeric_limits<double>::denorm_min()},
        // Extended precision reaches further than double; storing it back may overflow.
        {"ext max * 2", [] { return Ext(fpu::MulExtended(DBL_MAX, 2.0L)); }, Fault::None, kInf},
        {"ext 1e4000 * 1e4000", [] { return Ext(fpu::MulExtended(1e4000L, 1e4000L)); }, Fault::Overflow, 0},
        {"ext 0 * inf", [] { return Ext(fpu::MulExtended(0.0L, (long double)kInf)); }, Fault::InvalidOp, 0},
        {"to double 1e309", [] { return fpu::ToDouble(1e309L); }, Fault::Overflow, 0},
        {"to double -1e309", [] { return fpu::ToDouble(-1e309L); }, Fault::Overflow, 0},
        {"to double just above max, rounds to max",
            [] { return fpu::ToDouble((long double)DBL_MAX * (1.0L + 0x1p-60L)); }, Fault::None, DBL_MAX},
        {"to double 1e-330", [] { return fpu::ToDouble(1e-330L); }, Fault::None, 0},
        {"to double 0.1L", [] { return fpu::ToDouble(0.1L); }, Fault::None, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double result = -12345;
        const Fault fault = RunOp(c.op, result);
        EXPECT_EQ(fault, c.fault);
        if (c.fault == Fault::None && fault == Fault::None) {
            if (std::isnan(c.result))
                EXPECT_TRUE(std::isnan(result)) << result;
            else
                EXPECT_EQ(result, c.result);
        }
    }
}

TEST(FloatMath, FaultsCarryThePlatformMessages)
{
    const struct {
        std::function<void()> op;
        std::string message;
    } cases[] = {
        {[] { fpu::Div(1, 0); }, "Floating point division by zero"},
        {[] { fpu::Mul(1e308, 1e308); }, "Floating point overflow"},
        {[] { fpu::Div(0, 0); }, "Invalid floating point operation"},
    };
    for (const auto& c : cases) {
        try {
            c.op();
            ADD_FAILURE() << "no fault for " << c.message;
        } catch (const Exception& e) {
            // Caught as the platform's base class, as the event dispatch catches it.
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(FloatMath, RealChecksEveryOperator)
{
    EXPECT_EQ((Real(1.5) * 2.0 + 1.0 - 0.5).value(), 3.5);
    EXPECT_EQ((Real(1.0) / 4.0).value(), 0.25);
    EXPECT_THROW(Real(1.0) / 0.0, EZeroDivide);
    EXPECT_THROW(Real(DBL_MAX) + DBL_MAX, EOverflow);
    EXPECT_THROW(Real(DBL_MAX) * 2.0, EOverflow);
    EXPECT_THROW(Real(-DBL_MAX) - DBL_MAX, EOverflow);
    EXPECT_THROW(Sin(Real(kInf)), EInvalidOp);
    EXPECT_THROW(Power(Real(0.0), -2.0), EZeroDivide);
}
