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

// e^z and e^z - 1 together, from one sine and cosine and one expm1: 2 sin^2(y / 2) is
// sin^2 y / (1 + cos y) where cos y > 0 (no cancellation for small y), 1 - cos y elsewhere.
void ExpAndExpMinusOne(Complex z, Complex& e, Complex& eMinusOne)
{
    const double x = z.real(), y = z.imag();
    const double sinY = std::sin(y), cosY = std::cos(y);
    const double m = std::expm1(x), ex = m + 1.0;
    const double versine = cosY > 0.0 ? sinY * sinY / (1.0 + cosY) : 1.0 - cosY;
    e = {ex * cosY, ex * sinY};
    eMinusOne = {m * cosY - versine, ex * sinY};
}

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Residues of Gain / prod (v - q_k): rho_k = Gain / prod_{j != k} (q_k - q_j). The
// normalised poles lie within a factor of a few of the unit circle, so nothing here
// overflows or underflows.
AnalogFilterDesign WithResidues(double cutoffHz, std::vector<Complex> poles, double gain)
{
    AnalogFilterDesign design;
    design.CutoffHz = cutoffHz;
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

// prod (-q_k), the gain that makes H(0) = 1.
double UnitDcGain(const std::vector<Complex>& poles)
{
    Complex product = 1.0;
    for (const Complex& p : poles)
        product *= -p;
    return product.real();
}

// f / fc, the frequency in units of the cutoff (infinite past the range of a double).
double Normalised(const AnalogFilterDesign& design, double frequencyHz) { return frequencyHz / design.CutoffHz; }

} // namespace

AnalogFilterDesign DesignButterworth(int order, double cutoffHz)
{
    assert(order >= kMinFilterOrder && order <= kMaxFilterOrder);
    // q_k = e^(i pi (2k + n - 1) / (2n)), k = 1 .. n.
    std::vector<Complex> poles;
    for (int k = 1; k <= order; ++k)
        poles.push_back(std::polar(1.0, std::numbers::pi * (2.0 * k + order - 1) / (2.0 * order)));
    return WithResidues(cutoffHz, poles, UnitDcGain(poles));
}

AnalogFilterDesign DesignChebyshev1(int order, double rippleDb, double cutoffHz)
{
    assert(order >= kMinFilterOrder && order <= kMaxFilterOrder);
    // q_k = -sinh(a) sin(t_k) + i cosh(a) cos(t_k), t_k = pi (2k - 1) / (2n),
    // a = asinh(1 / eps) / n.
    const double eps = std::sqrt(std::pow(10.0, rippleDb / 10.0) - 1.0);
    const double a = std::asinh(1.0 / eps) / order;
    std::vector<Complex> poles;
    for (int k = 1; k <= order; ++k) {
        const double t = std::numbers::pi * (2.0 * k - 1) / (2.0 * order);
        poles.emplace_back(-std::sinh(a) * std::sin(t), std::cosh(a) * std::cos(t));
    }
    double gain = UnitDcGain(poles);
    if (order % 2 == 0)
        gain /= std::sqrt(1.0 + eps * eps);
    return WithResidues(cutoffHz, poles, gain);
}

std::complex<double> FrequencyResponse(const AnalogFilterDesign& design, double frequencyHz)
{
    const double v = Normalised(design, frequencyHz);
    if (!std::isfinite(v))
        return 0.0; // past every pole by more than a double holds: the response is 0
    const Complex s(0.0, v);
    Complex h = design.Gain;
    for (const Complex& p : design.Poles)
        h /= s - p;
    return h;
}

double PhaseDelaySeconds(const AnalogFilterDesign& design, double frequencyHz)
{
    // -arg H(j w) = sum_k arg(j v - q_k), each term within (-pi/2, pi/2) for a pole in
    // the left half plane, so the sum is the continuous phase; the delay is that over
    // w = wc v, taken as (phase / v) / (2 pi) / fc so that wc itself never overflows.
    const double v = std::fabs(Normalised(design, frequencyHz));
    double radians = 0.0; // the phase over v, in units of 1 / wc
    if (v <= 1e-6) {
        // The limit at 0 Hz: sum_k sigma_k / |q_k|^2, sigma_k = -Re q_k.
        for (const Complex& p : design.Poles)
            radians += -p.real() / std::norm(p);
    } else if (std::isfinite(v)) {
        for (const Complex& p : design.Poles)
            radians += std::atan2(v - p.imag(), -p.real());
        radians /= v;
    }
    return radians / kTwoPi / design.CutoffHz;
}

HeldFilter::HeldFilter(const AnalogFilterDesign& design, double stepSeconds)
    : design_(design), state_(design.Poles.size())
{
    const double step = Scaled(stepSeconds);
    for (std::size_t k = 0; k < design_.Poles.size(); ++k) {
        const Complex q = design_.Poles[k];
        stepPole_.push_back(std::exp(q * step));
        residueOverPole_.push_back(design_.Residues[k] / q);
        stepInput_.push_back(residueOverPole_.back() * ExpMinusOne(q * step));
    }
}

double HeldFilter::Scaled(double tau) const
{
    // Past 1e6 time constants every pole has long settled (e^(-1e6 |Re q|) is 0); the bound
    // also keeps an infinite wc (a cutoff near the largest double) from making NaN.
    constexpr double kSettled = 1e6;
    const double scaled = kTwoPi * (design_.CutoffHz * tau);
    return std::isfinite(scaled) ? std::min(scaled, kSettled) : kSettled;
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
    if (!(thetaRadians == steadyTheta_)) {
        const Complex z = std::polar(1.0, thetaRadians);
        steadyUp_.clear();
        steadyDown_.clear();
        for (std::size_t k = 0; k < stepPole_.size(); ++k) {
            const Complex a = stepPole_[k], b = stepInput_[k];
            steadyUp_.push_back(b / (z - a));
            steadyDown_.push_back(b / (std::conj(z) - a));
        }
        steadyTheta_ = thetaRadians;
    }
    const Complex zn = std::polar(1.0, thetaRadians * double(n) + phaseRadians);
    const Complex c = amplitude * zn / Complex(0.0, 2.0);
    std::vector<Complex> state(stepPole_.size());
    for (std::size_t k = 0; k < stepPole_.size(); ++k)
        state[k] = c * steadyUp_[k] + std::conj(c) * steadyDown_[k];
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
    const double scaled = Scaled(tau);
    double y = 0.0;
    for (std::size_t k = 0; k < state_.size(); ++k) {
        Complex e, eMinusOne;
        ExpAndExpMinusOne(design_.Poles[k] * scaled, e, eMinusOne);
        y += (e * state_[k] + residueOverPole_[k] * x * eMinusOne).real();
    }
    return y;
}

HeldFilter::OutputForm HeldFilter::FormWithin(double tau) const
{
    const double scaled = Scaled(tau);
    OutputForm form;
    for (std::size_t k = 0; k < state_.size(); ++k) {
        Complex e, eMinusOne;
        ExpAndExpMinusOne(design_.Poles[k] * scaled, e, eMinusOne);
        form.Decay.push_back(e);
        form.Rise.push_back(residueOverPole_[k] * eMinusOne);
    }
    return form;
}

double HeldFilter::OutputWithin(const OutputForm& form, double x) const
{
    // Re(D s + R x), written out: only the real parts are needed.
    double y = 0.0;
    for (std::size_t k = 0; k < state_.size(); ++k) {
        const Complex d = form.Decay[k], s = state_[k];
        y += d.real() * s.real() - d.imag() * s.imag() + form.Rise[k].real() * x;
    }
    return y;
}

} // namespace dsp
