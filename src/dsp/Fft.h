#pragma once
// The discrete Fourier transform, by KISS FFT's C++ template in double precision (any
// length; lengths with small prime factors are fast). The plans of the lengths last used are
// kept, so that a transform of the same length again costs the transform alone; any thread
// may call these functions.

#include <complex>
#include <vector>

namespace dsp {

// X[k] = sum_n x[n] e^(-2 pi i k n / N), k = 0 .. N - 1.
std::vector<std::complex<double>> ForwardFft(const std::vector<std::complex<double>>& x);

// The same transform of real samples, its bins 0 .. N / 2 (the others are their conjugates):
// X[k] = sum_n x[n] e^(-2 pi i k n / N). An even N takes a complex transform of N / 2 points.
std::vector<std::complex<double>> RealForwardFft(const std::vector<double>& x);
// The same into out, resized to N / 2 + 1 bins, so that a caller that transforms often can
// keep its memory.
void RealForwardFft(const std::vector<double>& x, std::vector<std::complex<double>>& out);

} // namespace dsp
