#pragma once
// The discrete Fourier transform, by KISS FFT's C++ template in double precision (any
// length; lengths with small prime factors are fast).

#include <complex>
#include <vector>

namespace dsp {

// X[k] = sum_n x[n] e^(-2 pi i k n / N), k = 0 .. N - 1.
std::vector<std::complex<double>> ForwardFft(const std::vector<std::complex<double>>& x);

} // namespace dsp
