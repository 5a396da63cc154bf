#include "dsp/Quantizer.h"

#include <cmath>

namespace dsp {

Quantizer Quantizer::MainWindowRule(double bits)
{
    const double step = 2.0 / std::pow(2.0, bits);
    if (!(step > 0.0) || !std::isfinite(step))
        return Unquantized();
    return Quantizer{QuantizerKind::MainWindow, step};
}

double Quantizer::operator()(double value) const
{
    if (Kind == QuantizerKind::None || !(Step > 0.0) || !std::isfinite(Step))
        return value;
    const double u = Step * 0.5 + value;
    if (u > 0.0)
        return std::floor(u / Step) * Step;
    return std::ceil(u / Step) * Step;
}

} // namespace dsp
