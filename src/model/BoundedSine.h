#pragma once

// Sines for the viewport's batches of points: many times faster than std::sin, and each
// within kSineBound of the value std::sin gives for the same argument. A caller that uses a
// sine only through roundings that keep the order of their inputs (a pixel row, a
// quantiser's level) settles a value from the two ends of its bound when both round alike,
// and takes std::sin itself only where they do not, which is rare: so it gets std::sin's
// pixels at a fraction of its cost.

// How far a bounded sine may lie from std::sin's value, either way. The distance stays
// below 1e-15 (a few roundings of half an ulp in the reduction and the polynomial, and
// std::sin's own error of under an ulp); the bound leaves more than ten times that.
inline constexpr double kSineBound = 0x1p-46;

// Arguments up to this size in magnitude are reduced in plain double arithmetic; beyond it
// the bounded sine is NaN, so that a caller falls back to std::sin. It holds more than 2e7
// periods of the tone: a million cycles per viewport with the phase on top.
inline constexpr double kSineReach = 0x1p27;

// s[i] = the bounded sine of x[i], for i < n; NaN where |x[i]| > kSineReach or x[i] is NaN.
void BoundedSines(const double* x, int n, double* s);
