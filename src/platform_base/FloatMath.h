#pragma once
// Checked floating-point arithmetic: the program's floating-point unit runs with division
// by zero, overflow and invalid operation unmasked (underflow, denormal and precision
// masked). Arithmetic that can fault goes through these helpers, which raise the platform
// exceptions with the platform's messages instead of trapping:
//
// - a NaN result from operands that are not NaN raises EInvalidOp ("Invalid floating
//   point operation"): 0 / 0, inf - inf, 0 * inf, sin(inf), ...;
// - a finite non-zero value divided by zero raises EZeroDivide ("Floating point division
//   by zero"); an infinite value divided by zero gives infinity, as the hardware does;
// - an infinite result from finite operands raises EOverflow ("Floating point overflow");
// - underflow is masked: a result too small for a double becomes 0 or a denormal quietly.
//
// Real wraps a double so that expressions read as written while every operation is checked.

#include "platform_base/Exceptions.h"

namespace fpu {

double Add(double a, double b);
double Sub(double a, double b);
double Mul(double a, double b);
double Div(double a, double b);
double Sin(double x);
// base raised to exponent; 0 raised to a negative power is a division by zero.
double Power(double base, double exponent);
double Floor(double x);
double Ceil(double x);
// Rounds an extended-precision value to double, raising EOverflow when it is beyond the
// double range.
double ToDouble(long double x);
long double MulExtended(long double a, long double b);

} // namespace fpu

class Real {
public:
    constexpr Real() = default;
    constexpr Real(double v) : v_(v) {} // NOLINT: implicit on purpose, like a double
    constexpr double value() const { return v_; }
    constexpr explicit operator double() const { return v_; }

    friend Real operator+(Real a, Real b) { return fpu::Add(a.v_, b.v_); }
    friend Real operator-(Real a, Real b) { return fpu::Sub(a.v_, b.v_); }
    friend Real operator*(Real a, Real b) { return fpu::Mul(a.v_, b.v_); }
    friend Real operator/(Real a, Real b) { return fpu::Div(a.v_, b.v_); }
    friend constexpr Real operator-(Real a) { return Real(-a.v_); }
    friend constexpr bool operator<(Real a, Real b) { return a.v_ < b.v_; }
    friend constexpr bool operator>(Real a, Real b) { return a.v_ > b.v_; }
    friend constexpr bool operator<=(Real a, Real b) { return a.v_ <= b.v_; }
    friend constexpr bool operator>=(Real a, Real b) { return a.v_ >= b.v_; }
    friend constexpr bool operator==(Real a, Real b) { return a.v_ == b.v_; }

private:
    double v_ = 0.0;
};

inline Real Sin(Real x) { return fpu::Sin(x.value()); }
inline Real Power(Real base, Real exponent) { return fpu::Power(base.value(), exponent.value()); }
inline Real Floor(Real x) { return fpu::Floor(x.value()); }
inline Real Ceil(Real x) { return fpu::Ceil(x.value()); }
