#include "dsp/Quantizer.h"

#include <algorithm>
#include <cmath>

namespace dsp {

namespace {

Quantizer WithStep(QuantizerKind kind, double bits)
{
    const double step = 2.0 / std::pow(2.0, bits);
    if (!(step > 0.0) || !std::isfinite(step))
        return Quantizer::Unquantized();
    return Quantizer{kind, step};
}

// SplitMix64's finaliser: a bijection of 64-bit words whose output passes the usual
// statistical tests even for consecutive inputs.
std::uint64_t Mix(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// A uniform number in [0, 1) from the seed and a counter: 53 bits of the mixed word.
double Uniform(std::uint64_t seed, std::uint64_t counter)
{
    const std::uint64_t word = Mix(Mix(seed) + counter * 0x9e3779b97f4a7c15ull);
    return double(word >> 11) * 0x1.0p-53;
}

} // namespace

Quantizer Quantizer::MainWindowRule(double bits) { return WithStep(QuantizerKind::MainWindow, bits); }

Quantizer Quantizer::NearestRule(double bits) { return WithStep(QuantizerKind::Nearest, bits); }

bool Quantizer::Quantizes() const { return Kind != QuantizerKind::None && Step > 0.0 && std::isfinite(Step); }

double Quantizer::LargestLevel() const
{
    // k = ceil(1 / step) - 1, set right where 1 / step was rounded.
    double k = std::ceil(1.0 / Step) - 1.0;
    if (k * Step >= 1.0)
        k -= 1.0;
    else if ((k + 1.0) * Step < 1.0)
        k += 1.0;
    return std::min(k * Step, std::nextafter(1.0, 0.0));
}

double Quantizer::SmallestLevel() const
{
    // k = -floor(1 / step), set right where 1 / step was rounded.
    double k = std::floor(1.0 / Step);
    if (k * Step > 1.0)
        k -= 1.0;
    else if ((k + 1.0) * Step <= 1.0)
        k += 1.0;
    return 0.0 - std::min(k * Step, 1.0); // +0 below 1 bit
}

double Quantizer::Round(double value) const
{
    if (!Quantizes())
        return value;
    if (Kind == QuantizerKind::Nearest)
        return std::round(value / Step) * Step;
    const double u = Step * 0.5 + value;
    if (u > 0.0)
        return std::floor(u / Step) * Step;
    return std::ceil(u / Step) * Step;
}

double Quantizer::Clip(double level) const
{
    if (!Clips())
        return level;
    const double largest = LargestLevel();
    if (level > largest)
        return largest;
    const double smallest = SmallestLevel();
    return level < smallest ? smallest : level;
}

double Quantizer::DitherAt(std::int64_t n) const
{
    if (Dither == DitherKind::None || !Quantizes())
        return 0.0;
    const auto counter = std::uint64_t(n) * 2;
    if (Dither == DitherKind::Rectangular)
        return (Uniform(Seed, counter) - 0.5) * Step;
    return (Uniform(Seed, counter) + Uniform(Seed, counter + 1) - 1.0) * Step;
}

} // namespace dsp
