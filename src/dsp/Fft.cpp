/*
 * Transforms complex data, unscaled, with a KISS FFT plan built for each call.
 */
#include "dsp/Fft.h"

#include <kissfft/kissfft.hh>

namespace dsp {

std::vector<std::complex<double>> ForwardFft(const std::vector<std::complex<double>>& x)
{
    std::vector<std::complex<double>> out(x.size());
    // No plan is built for length zero.
    if (x.empty())
        return out;
    const kissfft<double> fft(x.size(), false);
    fft.transform(x.data(), out.data());
    return out;
}

} // namespace dsp
