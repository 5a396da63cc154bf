#include "dsp/AnalogFilter.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace dsp {

namespace {

using Complex = std::complex<double>;

// e^z - 1 without the cancellation of exp(z) - 1 for small z:
// e^(x + iy) - 1 = (expm1(x) cos y - 2 sin^2(y / 2)) + i e^x sin y.
Complex ExpMinusOne(Complex z)
{
    const double x = z.real(), y = z.imag();
    const double s = std::sin(y * 0.5);
    return {std::expm1(x) * std::cos(y) - 2.0 * s * s, std::exp(x) * std::sin(y)};
}

// Residues of Gain / prod (s - p_k): r_k = Gain / prod_{j != k} (p_k - p_j).
AnalogFilterDesign WithResidues(std::vector<Complex> poles, double gain)
{
    AnalogFilterDesign design;
    design.Gain = gain;
    for (std::size_t k = 0; k < poles.size(); ++k) {
        Complex denominator = 1.0;
        for (std::size_t j = 0; j < poles.size(); ++j)
            if (j != k)
                denominator *= poles[k] - poles[j];
        design.Residues.push_back(gain / denominator);
    }
    design.Poles = std::move(poles);
    return design;
}

// prod (-p_k), the gain that makes H(0) = 1.
double UnitDcGain(const std::vector<Complex>& poles)
{
    Complex product = 1.0;
    for (const Complex& p : poles)
        product *= -p;
    return product.real();
}

} // namespace

AnalogFilterDesign DesignButterworth(int order, double cutoffHz)
{
    assert(order >= kMinFilterOrder && order <= kMaxFilterOrder);
    // p_k = wc e^(i pi (2k + n - 1) / (2n)), k = 1 .. n.
    const double wc = 2.0 * std::numbers::pi * cutoffHz;
    std::vector<Complex> poles;
    for (int k = 1; k <= order; ++k)
        poles.push_back(std::polar(wc, std::numbers::pi * (2.0 * k + order - 1) / (2.0 * order)));
    return WithResidues(poles, UnitDcGain(poles));
}

AnalogFilterDesign DesignChebyshev1(int order, double rippleDb, double cutoffHz)
{
    assert(order >= kMinFilterOrder && order <= kMaxFilterOrder);
    // p_k = wc (-sinh(a) sin(t_k) + i cosh(a) cos(t_k)), t_k = pi (2k - 1) / (2n),
    // a = asinh(1 / eps) / n.
    const double wc = 2.0 * std::numbers::pi * cutoffHz;
    const double eps = std::sqrt(std::pow(10.0, rippleDb / 10.0) - 1.0);
    const double a = std::asinh(1.0 / eps) / order;
    std::vector<Complex> poles;
    for (int k = 1; k <= order; ++k) {
        const double t = std::numbers::pi * (2.0 * k - 1) / (2.0 * order);
        poles.emplace_back(-wc * std::sinh(a) * std::sin(t), wc * std::cosh(a) * std::cos(t));
    }
    double gain = UnitDcGain(poles);
    if (order % 2 == 0)
        gain /= std::sqrt(1.0 + eps * eps);
    return WithResidues(poles, gain);
}

std::complex<double> FrequencyResponse(const AnalogFilterDesign& design, double frequencyHz)
{
    const Complex s(0.0, 2.0 * std::numbers::pi * frequencyHz);
    Complex h = design.Gain;
    for (const Complex& p : design.Poles)
        h /= s - p;
    return h;
}

double PhaseDelaySeconds(const AnalogFilterDesign& design, double frequencyHz)
{
    // -arg H(j w) = sum_k arg(j w - p_k), each term within (-pi/2, pi/2) for a pole in
    // the left half plane, so the sum is the continuous phase.
    const double w = 2.0 * std::numbers::pi * std::fabs(frequencyHz);
    double scale = 0.0;
    for (const Complex& p : design.Poles)
        scale = std::max(scale, std::abs(p));
    if (w <= scale * 1e-6) {
        // The limit at 0 Hz: sum_k sigma_k / |p_k|^2, sigma_k = -Re p_k.
        double delay = 0.0;
        for (const Complex& p : design.Poles)
            delay += -p.real() / std::norm(p);
        return delay;
    }
    double phase = 0.0;
    for (const Complex& p : design.Poles)
        phase += std::atan2(w - p.imag(), -p.real());
    return phase / w;
}

HeldFilter::HeldFilter(const AnalogFilterDesign& design, double stepSeconds)
    : design_(design), state_(design.Poles.size())
{
    for (std::size_t k = 0; k < design_.Poles.size(); ++k) {
        const Complex p = design_.Poles[k];
        stepPole_.push_back(std::exp(p * stepSeconds));
        stepInput_.push_back(design_.Residues[k] * ExpMinusOne(p * stepSeconds) / p);
    }
}

void HeldFilter::SetState(std::int64_t n, std::vector<std::complex<double>> state)
{
    assert(state.size() == state_.size());
    n_ = n;
    state_ = std::move(state);
}

std::vector<std::complex<double>> HeldFilter::SteadyState(std::int64_t n, double amplitude, double thetaRadians,
    double phaseRadians) const
{
    // For the input c z^m the state is b c z^n / (z - a), a = e^(p T), b = r (e^(p T) - 1) / p;
    // A sin(theta m + phi) = c z^m + conj(c) conj(z)^m with c = A e^(i phi) / 2i, z = e^(i theta).
    const Complex z = std::polar(1.0, thetaRadians);
    const Complex zn = std::polar(1.0, thetaRadians * double(n) + phaseRadians);
    const Complex c = amplitude * zn / Complex(0.0, 2.0);
    std::vector<Complex> state;
    for (std::size_t k = 0; k < stepPole_.size(); ++k) {
        const Complex a = stepPole_[k], b = stepInput_[k];
        state.push_back(b * (c / (z - a) + std::conj(c) / (std::conj(z) - a)));
    }
    return state;
}

void HeldFilter::Advance(double x)
{
    for (std::size_t k = 0; k < state_.size(); ++k)
        state_[k] = stepPole_[k] * state_[k] + stepInput_[k] * x;
    ++n_;
}

double HeldFilter::OutputWithin(double tau, double x) const
{
    double y = 0.0;
    for (std::size_t k = 0; k < state_.size(); ++k) {
        const Complex pt = design_.Poles[k] * tau;
        y += (std::exp(pt) * state_[k] + design_.Residues[k] * x * ExpMinusOne(pt) / design_.Poles[k]).real();
    }
    return y;
}

} // namespace dsp
