#pragma once
// The modified Bessel function of the first kind and order zero, which shapes the Kaiser
// windows of the reconstruction, the spectrum and the sound.

namespace dsp {

// I0(x) = sum_k ((x / 2)^k / k!)^2, summed until a term no longer changes the sum.
inline double BesselI0(double x)
{
    double term = 1.0, sum = 1.0;
    const double q = x * x * 0.25;
    for (int k = 1; k < 500 && term > sum * 1e-17; ++k) {
        term *= q / (double(k) * double(k));
        sum += term;
    }
    return sum;
}

} // namespace dsp
