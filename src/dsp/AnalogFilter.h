#pragma once
// Analog all-pole low-pass filters (Butterworth, Chebyshev type I) as their poles and the
// residues of their partial-fraction expansion, H(s) = sum_k r_k / (s - p_k), and the
// exact response of such a filter to a piecewise-constant input: between steps, each pole
// is one first-order complex recursion, so the output is exact at every instant, with no
// sampled stand-in for the filter.

#include <complex>
#include <cstdint>
#include <limits>
#include <vector>

namespace dsp {

// The design of one filter, worked out relative to its cutoff so that any positive,
// finite cutoff gives finite figures: its poles in the left half plane and the residue of
// each, both in units of the cutoff's angular frequency wc = 2 pi CutoffHz, and the gain
// of the numerator in the same units. With v = s / wc,
//   H(s) = Gain / prod_k (v - Poles_k) = sum_k Residues_k / (v - Poles_k).
// The poles are distinct.
struct AnalogFilterDesign {
    double CutoffHz = 1.0;
    std::vector<std::complex<double>> Poles;
    std::vector<std::complex<double>> Residues;
    double Gain = 1.0;
};

inline constexpr int kMinFilterOrder = 1;
inline constexpr int kMaxFilterOrder = 10;
inline constexpr double kMinRippleDb = 0.1;
inline constexpr double kMaxRippleDb = 3.0;

// Butterworth of the given order (1 to 10) with its -3.01 dB point at cutoffHz:
// |H(j w)|^2 = 1 / (1 + (w / wc)^(2 order)).
AnalogFilterDesign DesignButterworth(int order, double cutoffHz);

// Chebyshev type I of the given order (1 to 10) and passband ripple (0.1 to 3 dB), whose
// passband ends at cutoffHz with the gain at the ripple's bottom:
// |H(j w)|^2 = 1 / (1 + eps^2 T_order(w / wc)^2), eps^2 = 10^(ripple / 10) - 1. The
// passband's peaks have gain 1 (an even order has 1 / sqrt(1 + eps^2) at 0 Hz).
AnalogFilterDesign DesignChebyshev1(int order, double rippleDb, double cutoffHz);

// H(j 2 pi f), from the design's poles.
std::complex<double> FrequencyResponse(const AnalogFilterDesign& design, double frequencyHz);

// The phase delay -arg H(j w) / w at the frequency |frequencyHz|, the phase taken
// continuously from 0 Hz; at 0 Hz its limit, the group delay there.
double PhaseDelaySeconds(const AnalogFilterDesign& design, double frequencyHz);

// The filter driven by a staircase: input u(t) = x[n] for n T <= t < (n + 1) T. Each pole
// p_k = wc q_k (q_k the design's) keeps the state s_k(t), with s_k' = p_k s_k + r_k u,
// r_k = wc rho_k, whose exact solution over a step of length tau with a constant input x is
//   s_k(t + tau) = e^(q_k wc tau) s_k(t) + (rho_k / q_k) x (e^(q_k wc tau) - 1),
// and the output is y(t) = Re sum_k s_k(t). Design, then run: the state is explicit.
class HeldFilter {
public:
    HeldFilter(const AnalogFilterDesign& design, double stepSeconds);

    // Sets the state at the start of step n to the given pole states.
    void SetState(std::int64_t n, std::vector<std::complex<double>> state);
    // The state that a staircase of the sinusoid A sin(theta m + phi) (every m < n) leaves
    // at the start of step n: the steady state, with no transient left.
    std::vector<std::complex<double>> SteadyState(std::int64_t n, double amplitude, double thetaRadians,
        double phaseRadians) const;

    // Moves to the start of the next step, the input having been x over the whole step.
    void Advance(double x);
    // The output at tau seconds (0 <= tau <= step) into the current step, the input being x.
    double OutputWithin(double tau, double x) const;
    // The same output as a linear form of the state and the input, y = Re sum_k (Decay_k
    // s_k + Rise_k x), so that many steps looked at the same time tau into them share its
    // exponentials.
    struct OutputForm {
        std::vector<std::complex<double>> Decay, Rise;
    };
    OutputForm FormWithin(double tau) const;
    double OutputWithin(const OutputForm& form, double x) const;

    std::int64_t StepIndex() const { return n_; }
    const std::vector<std::complex<double>>& State() const { return state_; }

private:
    // The time tau in units of 1 / wc, bounded so that a filter far faster than its steps
    // stays finite (it has settled long before: e^(-huge) is 0).
    double Scaled(double tau) const;

    AnalogFilterDesign design_;
    std::vector<std::complex<double>> stepPole_;  // e^(p_k T)
    std::vector<std::complex<double>> stepInput_; // (rho_k / q_k) (e^(p_k T) - 1)
    std::vector<std::complex<double>> residueOverPole_; // rho_k / q_k
    std::vector<std::complex<double>> state_;
    std::int64_t n_ = 0;
    // b / (z - a) and b / (conj(z) - a) of each pole for the last theta that SteadyState
    // was asked for: a tone's restarts all share them.
    mutable double steadyTheta_ = std::numeric_limits<double>::quiet_NaN();
    mutable std::vector<std::complex<double>> steadyUp_, steadyDown_;
};

} // namespace dsp
