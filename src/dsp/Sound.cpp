#include "dsp/Sound.h"

#include "dsp/Bessel.h"
#include "dsp/Decibels.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <numeric>
#include <optional>
#include <span>

namespace dsp {

namespace {
constexpr double kLowestAudibleHz = 20.0;
constexpr double kHighestAudibleHz = 20000.0;

// The device's low-pass: a Kaiser-windowed sinc over kSpan device periods on either side,
// its band edge at kCut of the device's rate, so that it passes up to about 0.42 of the
// rate flat and stops from just under half the rate, as a converter's own filter does. In
// units of device periods u: h(u) = 2 c sinc(2 c u) w(u / kSpan).
constexpr int kSpan = 64;
constexpr double kCut = 0.46;
constexpr double kBeta = 14.0;
// The table's nodes per device period, read by cubic Hermite interpolation (the table
// holds each function's derivative too): the error is below 1e-9 of full scale.
constexpr int kNodesPerPeriod = 64;
// The hold and the lines sum over at most this many samples per device sample (a sample
// rate up to 8 times the device's); beyond, they are taken as the filters are.
constexpr double kMaxTermsPerOutput = 1024.0;
// The filters (and the hold and the lines at high sample rates) are evaluated at a
// multiple of the sample rate of at least this many times the device's rate, and
// decimated with the same low-pass.
constexpr double kFilterOversampling = 8.0;
// Sample rates above this many times the device's are not taken at a multiple of
// themselves: the reconstruction is evaluated at kMaxOversampling times the device's rate
// instead, and low-passed there.
constexpr double kMaxFineRate = 32.0;
constexpr int kMaxOversampling = 16;
// The sinc above the device's rate is oversampled up to this sample rate, in device rates.
constexpr double kMaxSincRate = 4.0;
// Above that rate the sinc is taken with at most this many samples on either side: every
// tone that can be played lies below an eighth of the sample rate, where the windowed
// sinc of 16 samples a side is flat to 2e-7 as a longer one is, and what the longer one
// adds beyond is noise at the same level. One output frame then reads 32 samples, not up
// to 2048, however far apart the frames lie among the samples.
constexpr int kMaxDenseSincTaps = 16;

// h, its running integral H and H's running integral H2, tabulated over [-kSpan, kSpan]:
// H is 0 before and 1 after the span, H2 0 before and u after it (h is symmetric).
class DeviceLowPass {
public:
    static const DeviceLowPass& Instance()
    {
        static const DeviceLowPass table;
        return table;
    }

    static double Impulse(double u)
    {
        const double x = u / kSpan;
        if (!(x * x < 1.0))
            return 0.0;
        const double a = 2.0 * kCut * u;
        const double sinc = a == 0.0 ? 1.0 : std::sin(std::numbers::pi * a) / (std::numbers::pi * a);
        return 2.0 * kCut * sinc * BesselI0(kBeta * std::sqrt(1.0 - x * x)) / BesselI0(kBeta);
    }

    double H(double u) const
    {
        if (!(u > -kSpan))
            return 0.0;
        if (!(u < kSpan))
            return 1.0;
        return Read(u, h_, H_);
    }
    double H2(double u) const
    {
        if (!(u > -kSpan))
            return 0.0;
        if (!(u < kSpan))
            return u;
        return Read(u, H_, H2_);
    }

    // The low-pass's response to a sine of nu cycles per device period, real since h is
    // symmetric: integral of h(u) cos(2 pi nu u) du, by Simpson's rule at 512 nodes per
    // period over the integral of h taken the same way (to about 1e-10).
    static double Response(double nu)
    {
        constexpr int kSteps = kSpan * 512;
        const double step = double(kSpan) / kSteps;
        // The weighted impulse at the nodes is the same for every nu: made once, for a
        // signal's many partials.
        static const std::vector<double> weighted = [step] {
            std::vector<double> v(kSteps + 1);
            for (int i = 0; i <= kSteps; ++i) {
                // h is even: the half from 0 is enough for the ratio.
                const double weight = i == 0 || i == kSteps ? 1.0 : i % 2 ? 4.0 : 2.0;
                v[std::size_t(i)] = Impulse(double(i) * step) * weight;
            }
            return v;
        }();
        double sum = 0.0, total = 0.0;
        for (int i = 0; i <= kSteps; ++i) {
            const double u = double(i) * step;
            const double v = weighted[std::size_t(i)];
            total += v;
            sum += v * std::cos(2.0 * std::numbers::pi * nu * u);
        }
        return sum / total;
    }

    // h itself, read linearly from a finer table (error about 1e-6 of its peak).
    double Point(double u) const
    {
        const double position = (u + kSpan) * kPointNodesPerPeriod;
        if (!(position > 0.0 && position < double(kPointNodes)))
            return 0.0;
        const auto i = std::size_t(position);
        const double t = position - double(i);
        return point_[i] + (point_[i + 1] - point_[i]) * t;
    }

private:
    static constexpr int kNodes = 2 * kSpan * kNodesPerPeriod;
    static constexpr int kPointNodesPerPeriod = 1024;
    static constexpr int kPointNodes = 2 * kSpan * kPointNodesPerPeriod;

    // Cubic Hermite between nodes from the values f and the derivatives d.
    static double Read(double u, const std::vector<double>& d, const std::vector<double>& f)
    {
        const double position = (u + kSpan) * kNodesPerPeriod;
        const auto i = std::min(std::size_t(position), std::size_t(kNodes - 1));
        const double t = position - double(i), step = 1.0 / kNodesPerPeriod;
        const double t2 = t * t, t3 = t2 * t;
        return (2 * t3 - 3 * t2 + 1) * f[i] + (t3 - 2 * t2 + t) * step * d[i] + (-2 * t3 + 3 * t2) * f[i + 1]
            + (t3 - t2) * step * d[i + 1];
    }

    DeviceLowPass() : h_(kNodes + 1), H_(kNodes + 1), H2_(kNodes + 1), point_(kPointNodes + 1)
    {
        // Simpson's rule over each interval, with its midpoint; H is then scaled so that it
        // ends at exactly 1, and H2 integrated from the scaled H the same way.
        const double step = 1.0 / kNodesPerPeriod;
        const auto at = [](int i) { return -double(kSpan) + double(i) / kNodesPerPeriod; };
        std::vector<double> mid(kNodes);
        for (int i = 0; i <= kNodes; ++i)
            h_[std::size_t(i)] = Impulse(at(i));
        for (int i = 0; i < kNodes; ++i)
            mid[std::size_t(i)] = Impulse(at(i) + step * 0.5);
        std::vector<double> midH(kNodes);
        for (int i = 0; i < kNodes; ++i) {
            const auto k = std::size_t(i);
            // H at the midpoint: Simpson over the half interval, with h at its quarter point.
            const double quarter = Impulse(at(i) + step * 0.25);
            midH[k] = H_[k] + step * 0.5 / 6.0 * (h_[k] + 4 * quarter + mid[k]);
            H_[k + 1] = H_[k] + step / 6.0 * (h_[k] + 4 * mid[k] + h_[k + 1]);
        }
        const double total = H_.back();
        for (auto& v : h_)
            v /= total;
        for (auto& v : H_)
            v /= total;
        for (auto& v : midH)
            v /= total;
        for (int i = 0; i < kNodes; ++i) {
            const auto k = std::size_t(i);
            H2_[k + 1] = H2_[k] + step / 6.0 * (H_[k] + 4 * midH[k] + H_[k + 1]);
        }
        for (int i = 0; i <= kPointNodes; ++i)
            point_[std::size_t(i)] = Impulse(-double(kSpan) + double(i) / kPointNodesPerPeriod) / total;
    }

    std::vector<double> h_, H_, H2_, point_;
};

// A device signal made in rising order, a stretch of frames at a time: Make gives the
// frames first .. first + count - 1, each stretch following the one before.
class DeviceSource {
public:
    virtual ~DeviceSource() = default;
    virtual void Make(std::size_t first, double* out, std::size_t count) = 0;
};

// The ideal input at the instants (origin + m) / fd, as a device at that rate holds it: its
// partials at or above half the device's rate, which would fold into the device's band, left
// out.
class InputSource : public DeviceSource {
public:
    InputSource(const SampledTone& tone, double deviceRateHz, std::int64_t origin)
        : signal_(Held(tone.Signal, deviceRateHz)), step_(1.0 / deviceRateHz), origin_(origin)
    {
    }
    void Make(std::size_t first, double* out, std::size_t count) override
    {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = signal_.ValueAt(double(origin_ + std::int64_t(first + i)) * step_);
    }

private:
    static Signal Held(const Signal& signal, double deviceRateHz)
    {
        if (signal.Recorded()) {
            // A recording band-limited below half the device's rate, that no more folds.
            const double half = deviceRateHz * 0.5;
            const double cutoff = signal.RecordingCutoffHz() > 0.0 ? std::min(signal.RecordingCutoffHz(), half) : half;
            return signal.HighestHz() > cutoff ? Signal(signal.RecordingShared(), signal.RecordingGain(), cutoff) : signal;
        }
        std::vector<Tone> partials = signal.Partials();
        std::erase_if(partials, [&](const Tone& partial) { return !(std::fabs(partial.FrequencyHz) < deviceRateHz * 0.5); });
        // The signal's own tone, so that it keeps its form (and a lone sine its value).
        return partials.size() == signal.Partials().size() ? signal
            : Signal(Tone{signal.FrequencyHz, signal.Amplitude, signal.PhaseRadians}, std::move(partials));
    }

    Signal signal_;
    double step_;
    std::int64_t origin_;
};

// A window onto values indexed 0 .. total - 1 that are made in rising order (the tone's
// samples, a reconstruction's fine instants): what lies before the lowest index still
// asked for is let go.
class Window {
public:
    // Index i, valid while no index below the last `lowest` is asked for.
    double operator[](std::int64_t i) const { return values_[std::size_t(i - first_)]; }
    // The values from index i on, as long as they are made.
    const double* From(std::int64_t i) const { return values_.data() + (i - first_); }
    // Makes sure that the indices up to end - 1 are made, and drops those before lowest.
    template <class MakeMore>
    void Cover(std::int64_t lowest, std::int64_t end, MakeMore&& make)
    {
        if (lowest - first_ > std::int64_t(values_.size() / 2) && lowest - first_ > 4096) {
            const auto drop = std::min<std::int64_t>(lowest - first_, std::int64_t(values_.size()));
            values_.erase(values_.begin(), values_.begin() + drop);
            first_ += drop;
        }
        const std::int64_t have = first_ + std::int64_t(values_.size());
        if (end > have) {
            values_.resize(std::size_t(end - first_));
            make(have, values_.data() + (have - first_), std::size_t(end - have));
        }
    }
    void Start(std::int64_t first) { first_ = first; }

private:
    std::int64_t first_ = 0;
    std::vector<double> values_;
};

// The hold or the straight lines band-limited to the device: each sample's kernel (the
// hold's step, or the triangle) convolved with the low-pass in closed form from H or H2.
// y[m] = sum_n q[n] K((t_m - n T) fd), with rho = T fd:
//   hold:   K(u) = H(u) - H(u - rho)
//   linear: K(u) = (H2(u + rho) - 2 H2(u) + H2(u - rho)) / rho
// With error, the input through the same low-pass minus y: each partial times the
// low-pass's response at its frequency, at the instants m / fd (before the shift of
// startSeconds).
class PiecewiseSource : public DeviceSource {
public:
    PiecewiseSource(const SampledTone& tone, bool linear, double startSeconds, double deviceRateHz, std::size_t count,
        bool error, std::int64_t origin)
        : tone_(tone), linear_(linear), error_(error), start_(startSeconds), fd_(deviceRateHz),
          rho_(deviceRateHz / tone.SampleRateHz), reach_(std::int64_t(std::ceil(kSpan / rho_)) + 2), origin_(origin)
    {
        const double firstPosition = std::floor((startSeconds + double(origin) / deviceRateHz) * tone.SampleRateHz);
        const double lastPosition
            = std::floor((startSeconds + double(origin + std::int64_t(count)) / deviceRateHz) * tone.SampleRateHz);
        first_ = std::int64_t(firstPosition) - reach_;
        last_ = std::int64_t(lastPosition) + reach_;
        samples_.Start(first_);
        if (error)
            for (const Tone& partial : tone.Signal.Partials())
                responses_.push_back(DeviceLowPass::Response(partial.FrequencyHz / deviceRateHz));
        // Many partials: their weighted sum as a signal of its own, which sums harmonics
        // the faster way.
        partials_ = tone.Signal.Partials().size();
        if (error && partials_ > 1) {
            std::vector<Tone> weighted = tone.Signal.Partials();
            for (std::size_t p = 0; p < weighted.size(); ++p)
                weighted[p].Amplitude *= responses_[p];
            weightedInput_ = Signal(Tone{tone.Signal.FrequencyHz, tone.Signal.Amplitude, tone.Signal.PhaseRadians},
                std::move(weighted));
        }
        if (error && tone.Signal.Recorded())
            recordingInput_ = Signal(tone.Signal.RecordingShared(), tone.Signal.RecordingGain(),
                std::min(tone.Signal.HighestHz(), deviceRateHz * 0.5));
        MakePhases();
    }

    void Make(std::size_t firstFrame, double* out, std::size_t count) override
    {
        const DeviceLowPass& lp = DeviceLowPass::Instance();
        for (std::size_t i = 0; i < count; ++i) {
            const std::int64_t m = origin_ + std::int64_t(firstFrame + i);
            if (b_ > 0) {
                out[i] = FromPhases(m);
                continue;
            }
            const double position = (start_ + double(m) / fd_) * tone_.SampleRateHz;
            const double whole = std::floor(position);
            const double frac = position - whole;
            const auto k = std::int64_t(whole);
            const std::int64_t lo = std::max(first_, k - reach_), hi = std::min(last_, k + reach_);
            samples_.Cover(lo, hi + 1, [this](std::int64_t from, double* x, std::size_t n) {
                for (std::size_t j = 0; j < n; ++j)
                    x[j] = tone_.Sample(from + std::int64_t(j));
            });
            double sum = 0.0;
            for (std::int64_t n = lo; n <= hi; ++n) {
                const double u = (double(k - n) + frac) * rho_;
                const double kernel = linear_ ? (lp.H2(u + rho_) - 2.0 * lp.H2(u) + lp.H2(u - rho_)) / rho_
                                              : lp.H(u) - lp.H(u - rho_);
                sum += samples_[n] * kernel;
            }
            out[i] = error_ ? FilteredInput(double(m) / fd_) - sum : sum;
        }
    }

private:
    // The kernels held for the phases, at most.
    static constexpr std::int64_t kMostKernels = std::int64_t(1) << 20;

    double Kernel(double u) const
    {
        const DeviceLowPass& lp = DeviceLowPass::Instance();
        return linear_ ? (lp.H2(u + rho_) - 2.0 * lp.H2(u) + lp.H2(u - rho_)) / rho_ : lp.H(u) - lp.H(u - rho_);
    }

    // At a whole sample rate of a / b of a whole device rate (in lowest terms), frame m lies
    // at sigma + m a / b sample periods, sigma = start fs: its interval k = floor(m a / b) +
    // o_p and its fraction f_p follow from the phase p = m a mod b alone, and so do the
    // kernels K((f_p - j) rho) of the samples k + j, which are worked out once per phase.
    void MakePhases()
    {
        const double fs = tone_.SampleRateHz;
        if (!(fs >= 1.0 && fs <= 1e7 && fd_ <= 1e7) || fs != std::floor(fs) || fd_ != std::floor(fd_))
            return;
        const std::int64_t g = std::gcd(std::int64_t(fs), std::int64_t(fd_));
        const std::int64_t a = std::int64_t(fs) / g, b = std::int64_t(fd_) / g, width = 2 * reach_ + 1;
        const double sigma = start_ * fs;
        if (b * width > kMostKernels || !std::isfinite(sigma) || !(std::fabs(sigma) < 1e9))
            return;
        a_ = a;
        b_ = b;
        offsets_.resize(std::size_t(b));
        kernels_.resize(std::size_t(b * width));
        for (std::int64_t p = 0; p < b; ++p) {
            const double t = sigma + double(p) / double(b);
            const double whole = std::floor(t), frac = t - whole;
            offsets_[std::size_t(p)] = std::int64_t(whole);
            for (std::int64_t j = -reach_; j <= reach_; ++j)
                kernels_[std::size_t(p * width + j + reach_)] = Kernel((frac - double(j)) * rho_);
        }
    }

    double FromPhases(std::int64_t m)
    {
        const std::int64_t p = m * a_ % b_;
        const std::int64_t k = m * a_ / b_ + offsets_[std::size_t(p)];
        const std::int64_t lo = std::max(first_, k - reach_), hi = std::min(last_, k + reach_);
        samples_.Cover(lo, hi + 1, [this](std::int64_t from, double* x, std::size_t n) {
            for (std::size_t j = 0; j < n; ++j)
                x[j] = tone_.Sample(from + std::int64_t(j));
        });
        const double* kernel = kernels_.data() + std::size_t(p * (2 * reach_ + 1) + (lo - k + reach_));
        const double sum = SincDot(kernel, samples_.From(lo), std::size_t(hi - lo + 1));
        return error_ ? FilteredInput(double(m) / fd_) - sum : sum;
    }

    // The input through the low-pass at t, each partial weighted by its response; a
    // recording taken as it is below half the device's rate, where the low-pass is flat
    // but for its last few hundredths.
    double FilteredInput(double t) const
    {
        if (tone_.Signal.Recorded())
            return recordingInput_.ValueAt(t);
        if (partials_ > 1)
            return weightedInput_.ValueAt(t);
        const std::vector<Tone>& partials = tone_.Signal.Partials();
        double sum = 0.0;
        for (std::size_t p = 0; p < partials.size(); ++p)
            sum = p == 0 ? responses_[0] * partials[0].ValueAt(t) : sum + responses_[p] * partials[p].ValueAt(t);
        return sum;
    }

    SampledTone tone_;
    bool linear_, error_;
    double start_, fd_, rho_;
    std::int64_t reach_, origin_, first_ = 0, last_ = 0;
    std::vector<double> responses_;
    Signal recordingInput_, weightedInput_;
    std::size_t partials_ = 0;
    Window samples_;
    std::int64_t a_ = 0, b_ = 0; // b_ of 0: no phases
    std::vector<std::int64_t> offsets_;
    std::vector<double> kernels_;
};

// A reconstruction at the instants start + j x step, j = 0 .. total - 1, made as they are
// asked for; with error, the input minus it at the same instants; with inputOnly, the input
// alone.
class FineInstants {
public:
    FineInstants(const SampledTone& tone, const ReconstructionSettings& reconstruction, double startSeconds,
        double stepSeconds, std::size_t total, bool error, bool inputOnly = false)
        : tone_(tone), run_(tone, reconstruction, startSeconds, stepSeconds, inputOnly ? 0 : total),
          start_(startSeconds), step_(stepSeconds), error_(error), inputOnly_(inputOnly)
    {
    }

    // The instants lowest .. end - 1 made (and those before lowest let go).
    const Window& Cover(std::int64_t lowest, std::int64_t end)
    {
        window_.Cover(lowest, end, [this](std::int64_t from, double* r, std::size_t n) {
            if (inputOnly_) {
                for (std::size_t j = 0; j < n; ++j)
                    r[j] = tone_.Signal.ValueAt(start_ + double(from + std::int64_t(j)) * step_);
                return;
            }
            const std::size_t made = run_.Next(r, n);
            std::fill(r + made, r + n, 0.0);
            if (error_)
                for (std::size_t j = 0; j < n; ++j)
                    r[j] = tone_.Signal.ValueAt(start_ + double(from + std::int64_t(j)) * step_) - r[j];
        });
        return window_;
    }

private:
    SampledTone tone_;
    ReconstructionRun run_;
    double start_, step_;
    bool error_, inputOnly_;
    Window window_;
};

// The sinc at the instants G / F of a whole rate F, G = first, first + 1, ..., for a whole
// sample rate of a / b of F (in lowest terms): instant G lies at G a / b sample periods, in
// the interval k = floor(G a / b) at the fraction p / b, p = G a - k b, so that the
// instants fall on b phases of the samples, whose weights are worked out once. With error,
// the input minus it. Index j of the window is the instant first + j.
class PhasedSincInstants {
public:
    // b, where the rates are whole and the table of b phases' weights not too large; 0
    // where they are not.
    static std::int64_t Phases(double sampleRateHz, double rateHz, int taps)
    {
        if (!(sampleRateHz >= 1.0 && rateHz >= 1.0 && sampleRateHz <= kMostRate && rateHz <= kMostRate)
            || sampleRateHz != std::floor(sampleRateHz) || rateHz != std::floor(rateHz))
            return 0;
        const auto b = std::int64_t(rateHz) / std::gcd(std::int64_t(sampleRateHz), std::int64_t(rateHz));
        return b * 2 * std::clamp(taps, kMinSincTaps, kMaxSincTaps) <= kMostWeights ? b : 0;
    }

    PhasedSincInstants(const SampledTone& tone, int taps, double rateHz, std::int64_t first, bool error)
        : tone_(tone), taps_(std::clamp(taps, kMinSincTaps, kMaxSincTaps)), error_(error), rate_(rateHz), first_(first)
    {
        const auto fs = std::int64_t(tone.SampleRateHz), f = std::int64_t(rateHz);
        const std::int64_t g = std::gcd(fs, f);
        a_ = fs / g;
        b_ = f / g;
        const std::size_t width = 2 * std::size_t(taps_);
        weights_.resize(std::size_t(b_) * width);
        for (std::int64_t p = 1; p < b_; ++p)
            SincWeightsAt(double(p) / double(b_), taps_, weights_.data() + std::size_t(p) * width);
        samples_.Start(FloorDiv(first * a_, b_) - taps_ + 1);
    }

    // The instants lowest .. end - 1 made (and those before lowest let go).
    const Window& Cover(std::int64_t lowest, std::int64_t end)
    {
        window_.Cover(lowest, end, [this](std::int64_t from, double* r, std::size_t n) {
            const std::size_t width = 2 * std::size_t(taps_);
            for (std::size_t j = 0; j < n; ++j) {
                const std::int64_t g = first_ + from + std::int64_t(j);
                const std::int64_t k = FloorDiv(g * a_, b_), p = g * a_ - k * b_;
                samples_.Cover(k - taps_ + 1, k + taps_ + 1, [this](std::int64_t at, double* x, std::size_t count) {
                    for (std::size_t i = 0; i < count; ++i)
                        x[i] = tone_.Sample(at + std::int64_t(i));
                });
                const double y = p == 0
                    ? samples_[k]
                    : SincDot(weights_.data() + std::size_t(p) * width, samples_.From(k - taps_ + 1), width);
                r[j] = error_ ? tone_.Signal.ValueAt(double(g) / rate_) - y : y;
            }
        });
        return window_;
    }

private:
    // The weights held for the phases, at most; and the highest rate taken, so that G a
    // stays well inside 64 bits for every instant of a stream.
    static constexpr std::int64_t kMostWeights = std::int64_t(1) << 21;
    static constexpr double kMostRate = 1e7;

    static std::int64_t FloorDiv(std::int64_t x, std::int64_t d) { return x >= 0 ? x / d : -((-x + d - 1) / d); }

    SampledTone tone_;
    int taps_;
    bool error_;
    double rate_;
    std::int64_t first_, a_ = 1, b_ = 1;
    std::vector<double> weights_;
    Window samples_, window_;
};

// The sinc at the device's instants as it is, its phases worked out once.
class PhasedSincSource : public DeviceSource {
public:
    PhasedSincSource(const SampledTone& tone, int taps, double deviceRateHz, bool error, std::int64_t origin)
        : fine_(tone, taps, deviceRateHz, origin, error)
    {
    }
    void Make(std::size_t first, double* out, std::size_t count) override
    {
        const Window& r = fine_.Cover(std::int64_t(first), std::int64_t(first + count));
        for (std::size_t i = 0; i < count; ++i)
            out[i] = r[std::int64_t(first + i)];
    }

private:
    PhasedSincInstants fine_;
};

// The sinc, band-limited itself, at the device's instants as it is; with error, the input
// minus it.
class DirectSource : public DeviceSource {
public:
    DirectSource(const SampledTone& tone, const ReconstructionSettings& reconstruction, double deviceRateHz,
        std::size_t count, bool error, std::int64_t origin)
        : fine_(tone, reconstruction, double(origin) / deviceRateHz, 1.0 / deviceRateHz, count, error)
    {
    }
    void Make(std::size_t first, double* out, std::size_t count) override
    {
        const Window& r = fine_.Cover(std::int64_t(first), std::int64_t(first + count));
        for (std::size_t i = 0; i < count; ++i)
            out[i] = r[std::int64_t(first + i)];
    }

private:
    FineInstants fine_;
};

// A reconstruction taken at oversampling x the device's rate and decimated with the
// low-pass's taps at that rate; with error, the input minus it at the same instants,
// decimated alike; with inputOnly, the input alone, so decimated.
class DecimatedSource : public DeviceSource {
public:
    DecimatedSource(const SampledTone& tone, const ReconstructionSettings& reconstruction, double deviceRateHz,
        std::size_t count, int oversampling, bool error, std::int64_t origin, bool inputOnly = false)
        : oversampling_(oversampling), taps_(std::size_t(2 * std::int64_t(kSpan) * oversampling + 1))
    {
        // The instants (origin os - kSpan os + j) / (os fd): the sinc's phases at a whole
        // sample rate and a whole device rate are worked out once.
        const double fineRate = deviceRateHz * oversampling;
        const std::int64_t first = origin * oversampling - std::int64_t(kSpan) * oversampling;
        if (!inputOnly && reconstruction.Kind == ReconstructionKind::Sinc
            && PhasedSincInstants::Phases(tone.SampleRateHz, fineRate, reconstruction.SincTaps) > 0)
            phased_.emplace(tone, reconstruction.SincTaps, fineRate, first, error);
        else
            fine_.emplace(tone, reconstruction,
                double(origin) / deviceRateHz
                    - double(std::int64_t(kSpan) * oversampling) * (1.0 / (deviceRateHz * oversampling)),
                1.0 / (deviceRateHz * oversampling),
                count == 0 ? 0 : (count - 1) * std::size_t(oversampling) + taps_.size(), error, inputOnly);
        const std::int64_t half = std::int64_t(kSpan) * oversampling;
        double total = 0.0;
        for (std::int64_t i = -half; i <= half; ++i)
            total += taps_[std::size_t(i + half)] = DeviceLowPass::Impulse(double(i) / oversampling);
        for (auto& t : taps_)
            t /= total;
    }
    void Make(std::size_t first, double* out, std::size_t count) override
    {
        for (std::size_t i = 0; i < count; ++i) {
            const auto from = std::int64_t((first + i) * std::size_t(oversampling_));
            const auto end = from + std::int64_t(taps_.size());
            const Window& x = phased_ ? phased_->Cover(from, end) : fine_->Cover(from, end);
            out[i] = SincDot(taps_.data(), x.From(from), taps_.size());
        }
    }

private:
    int oversampling_;
    std::vector<double> taps_;
    std::optional<PhasedSincInstants> phased_;
    std::optional<FineInstants> fine_;
};

// A reconstruction at the instants (g + 1/2) / F of a whole multiple F = M fs of the sample
// rate, g = first, first + 1, ... (shifted back by the delay with RemoveDelay), made as
// they are asked for, an interval of the samples at a time: the instants of every interval
// lie at the same fractions of it, so that their set-up (a filter's exponentials) is
// shared; with error, the input minus it at the same instants. Index j of the window is
// the instant first + j.
class IntervalInstants {
public:
    // Whether the reconstruction can be made so: M nodes of set-up each, and a shift that
    // is a number.
    static bool Fits(const SampledTone& tone, const ReconstructionSettings& reconstruction, double multiple)
    {
        return multiple <= double(kMaxNodes) && std::isfinite(ShiftSamples(tone, reconstruction));
    }

    IntervalInstants(const SampledTone& tone, const ReconstructionSettings& reconstruction, int multiple,
        std::int64_t first, bool error)
        : tone_(tone), m_(multiple), first_(first), fineRate_(double(multiple) * tone.SampleRateHz), error_(error)
    {
        // Instant g lies at (g + 1/2) / M + shift fs sample periods: with shift fs = S + phi,
        // phi in [0, 1), and g = k M + i, at k + S + nu_i, nu_i = (i + 1/2) / M + phi. The
        // nu_i at or past 1 lie in the next interval: interval K then holds, in rising order,
        // the instants g = (K - S - 1) M + a + q, q = 0 .. M - 1, a the count of nu_i below 1.
        const double shift = ShiftSamples(tone, reconstruction);
        s_ = std::int64_t(std::floor(shift));
        const double phi = shift - double(s_);
        std::vector<double> below, past;
        for (int i = 0; i < m_; ++i) {
            const double nu = (double(i) + 0.5) / double(m_) + phi;
            if (nu < 1.0)
                below.push_back(nu);
            else
                past.push_back(nu - 1.0);
        }
        a_ = std::int64_t(below.size());
        std::vector<double> nodes = past;
        nodes.insert(nodes.end(), below.begin(), below.end());
        const std::int64_t firstInterval = IntervalOf(first);
        run_.emplace(tone, reconstruction, firstInterval, std::move(nodes));
        next_ = firstInterval;
    }

    // The instants lowest .. end - 1 made (and those before lowest let go), made a few
    // intervals ahead.
    const Window& Cover(std::int64_t lowest, std::int64_t end)
    {
        if (end > made_)
            end = std::max(end, made_ + kAhead);
        window_.Cover(lowest, end, [this](std::int64_t from, double* r, std::size_t n) { Make(from, r, n); });
        made_ = std::max(made_, end);
        return window_;
    }

private:
    static constexpr int kMaxNodes = 4096;
    static constexpr std::int64_t kAhead = 4096;

    static double ShiftSamples(const SampledTone& tone, const ReconstructionSettings& reconstruction)
    {
        return reconstruction.RemoveDelay ? ReconstructionDelaySeconds(tone, reconstruction) * tone.SampleRateHz : 0.0;
    }

    // The interval that holds instant g (floor division).
    std::int64_t IntervalOf(std::int64_t g) const
    {
        const std::int64_t v = g - a_;
        const std::int64_t k = v >= 0 ? v / m_ : -((-v + m_ - 1) / m_);
        return k + s_ + 1;
    }

    // The window's indices from .. from + n - 1, following those made before.
    void Make(std::int64_t from, double* r, std::size_t n)
    {
        const std::int64_t lo = first_ + from, hi = lo + std::int64_t(n);
        // Values of the intervals past what is asked for wait in pending_ for the next call.
        std::size_t filled = 0;
        const auto held = [this](std::int64_t g) {
            return g >= pendingFirst_ && g - pendingFirst_ < std::int64_t(pending_.size());
        };
        while (filled < n && held(lo + std::int64_t(filled))) {
            const std::int64_t g = lo + std::int64_t(filled);
            r[filled++] = pending_[std::size_t(g - pendingFirst_)];
        }
        if (filled == n)
            return;
        const std::int64_t last = IntervalOf(hi - 1);
        pending_.assign(std::size_t((last - next_ + 1) * m_), 0.0);
        pendingFirst_ = (next_ - s_ - 1) * m_ + a_;
        run_->Next(last - next_ + 1, [this](std::int64_t k, const double* v) {
            const std::int64_t base = (k - s_ - 1) * m_ + a_;
            for (int q = 0; q < m_; ++q) {
                const std::int64_t g = base + q;
                const double value = v[q];
                pending_[std::size_t(g - pendingFirst_)]
                    = error_ ? tone_.Signal.ValueAt((double(g) + 0.5) / fineRate_) - value : value;
            }
        });
        next_ = last + 1;
        for (; filled < n; ++filled)
            r[filled] = pending_[std::size_t(lo + std::int64_t(filled) - pendingFirst_)];
    }

    SampledTone tone_;
    int m_;
    std::int64_t first_;
    double fineRate_;
    bool error_;
    std::int64_t s_ = 0, a_ = 0, next_ = 0, made_ = 0;
    std::optional<IntervalRun> run_;
    std::vector<double> pending_;
    std::int64_t pendingFirst_ = 0;
    Window window_;
};

// The analog filters' output (or any reconstruction's), sampled at a whole multiple F of
// the sample rate (at least kFilterOversampling times the device's rate), midway between
// the instants k / F at which a sample can change, and low-passed there:
// y[m] = sum_j r_j h(u_j) d, u_j = (t_m - t_j) fd, d = fd / F. Every component of the output lies at k fs +/- f (the tone's images, however
// far the hold and the filter let them reach), and a multiple of the sample rate folds an
// image only onto another image: no image lands where none is, and the low-pass keeps
// those below half the device's rate. What folds onto them from beyond F / 2 changes their
// levels a little: at most 0.02 dB at 14 kHz with a cutoff far above the sample rate.
// With error, the input minus the output at the fine instants, low-passed alike: the
// table's own error (1e-6 of h) then scales only the error, not the tone.
class MultipleSource : public DeviceSource {
public:
    MultipleSource(const SampledTone& tone, const ReconstructionSettings& reconstruction, double deviceRateHz,
        std::size_t count, bool error, std::int64_t origin)
        : fineRate_(FineRate(tone, deviceRateHz, error)), d_(deviceRateHz / fineRate_), origin_(double(origin)),
          first_(std::floor((origin_ - kSpan) / d_) - 2.0),
          length_(std::size_t(std::ceil((origin_ + double(count) - 1.0 + kSpan) / d_) + 2.0 - first_ + 1.0))
    {
        const double multiple = std::round(fineRate_ / tone.SampleRateHz);
        if (IntervalInstants::Fits(tone, reconstruction, multiple))
            intervals_.emplace(tone, reconstruction, int(multiple), std::int64_t(first_), error);
        else
            fine_.emplace(tone, reconstruction, (first_ + 0.5) / fineRate_, 1.0 / fineRate_, length_, error);
        MakePhases(deviceRateHz);
    }
    void Make(std::size_t firstFrame, double* out, std::size_t count) override
    {
        const DeviceLowPass& lp = DeviceLowPass::Instance();
        for (std::size_t i = 0; i < count; ++i) {
            if (b_ > 0) {
                out[i] = FromPhases(std::int64_t(origin_) + std::int64_t(firstFrame + i));
                continue;
            }
            const double m = origin_ + double(firstFrame + i);
            // The fine samples within reach of m: u_j = m - (first + j + 1/2) d in (-kSpan, kSpan).
            const double centre = m / d_ - first_ - 0.5;
            const auto lo = std::size_t(std::max(0.0, std::floor(centre - kSpan / d_)));
            const auto hi = std::min(length_ - 1, std::size_t(std::max(0.0, std::ceil(centre + kSpan / d_))));
            const Window& r = intervals_ ? intervals_->Cover(std::int64_t(lo), std::int64_t(hi) + 1)
                                         : fine_->Cover(std::int64_t(lo), std::int64_t(hi) + 1);
            double sum = 0.0;
            for (std::size_t j = lo; j <= hi; ++j)
                sum += r[std::int64_t(j)] * lp.Point(m - (first_ + double(j) + 0.5) * d_);
            out[i] = sum * d_;
        }
    }

private:
    // The low-pass's weights held for the phases, at most.
    static constexpr std::int64_t kMostWeights = std::int64_t(1) << 20;

    // At a whole F of A / B of a whole device rate (in lowest terms), frame m lies at m A / B
    // in units of the fine instants: at G0 + r / B, G0 = floor(m A / B), r = m A mod B. The
    // fine instant G0 + i lies at u = (r - (i + 1/2) B) / A device periods from it, so that
    // the weights h(u) d of each phase r are worked out once.
    void MakePhases(double deviceRateHz)
    {
        if (!(fineRate_ <= 1e7 && deviceRateHz <= 1e7) || fineRate_ != std::floor(fineRate_)
            || deviceRateHz != std::floor(deviceRateHz) || origin_ != std::floor(origin_))
            return;
        const std::int64_t g = std::gcd(std::int64_t(fineRate_), std::int64_t(deviceRateHz));
        const std::int64_t a = std::int64_t(fineRate_) / g, b = std::int64_t(deviceRateHz) / g;
        const auto reach = std::int64_t(std::ceil(kSpan * double(a) / double(b))) + 2;
        const std::int64_t width = 2 * reach + 1;
        if (b * width > kMostWeights)
            return;
        const DeviceLowPass& lp = DeviceLowPass::Instance();
        a_ = a;
        b_ = b;
        lowest_ = -reach;
        width_ = width;
        weights_.resize(std::size_t(b * width));
        for (std::int64_t r = 0; r < b; ++r)
            for (std::int64_t i = -reach; i <= reach; ++i)
                weights_[std::size_t(r * width + i + reach)]
                    = lp.Point((double(r) - (double(i) + 0.5) * double(b)) / double(a)) * d_;
    }

    double FromPhases(std::int64_t m)
    {
        const std::int64_t c = m * a_, g0 = c / b_, r = c % b_;
        // Window index j is the fine instant first + j.
        const std::int64_t j0 = g0 + lowest_ - std::int64_t(first_);
        const std::int64_t lo = std::max<std::int64_t>(j0, 0);
        const std::int64_t hi = std::min<std::int64_t>(j0 + width_ - 1, std::int64_t(length_) - 1);
        if (hi < lo)
            return 0.0;
        const Window& x = intervals_ ? intervals_->Cover(lo, hi + 1) : fine_->Cover(lo, hi + 1);
        return SincDot(weights_.data() + std::size_t(r * width_ + (lo - j0)), x.From(lo), std::size_t(hi - lo + 1));
    }

    // F.
    static double FineRate(const SampledTone& tone, double deviceRateHz, bool error)
    {
        // The images at multiples of F fold onto the tone itself: a change of its level that
        // the output does not show, but that the error would hear as its own. For the error F
        // is at least 4 times the sample rate, where the hold and the filter have brought
        // those images down far below it (a 4th-order Butterworth of 1 kHz at 384 kHz: the
        // error -99 dB, what folds about -136 dB), as long as F stays within 32 times the
        // device's rate: from 8 times the device's rate on fewer multiples, from 16 times it one.
        const double fewest
            = error ? std::clamp(std::floor(kMaxFineRate * deviceRateHz / tone.SampleRateHz), 1.0, 4.0) : 1.0;
        const double multiple = std::max(fewest, std::ceil(kFilterOversampling * deviceRateHz / tone.SampleRateHz));
        return multiple * tone.SampleRateHz;
    }

    double fineRate_, d_, origin_, first_;
    std::size_t length_;
    // The instants an interval at a time, or where that does not fit, one by one.
    std::optional<IntervalInstants> intervals_;
    std::optional<FineInstants> fine_;
    std::int64_t a_ = 0, b_ = 0, lowest_ = 0, width_ = 0; // b_ of 0: no phases
    std::vector<double> weights_;
};

// How the output is taken to the device: SoundSettings' lighter ways.
struct DenseWay {
    double above = kMaxFineRate;
    int oversampling = kMaxOversampling;
};

// The output as the device plays it, or (with error) the input minus it, both through
// the same path.
std::unique_ptr<DeviceSource> DeviceSignal(const SampledTone& tone, const ReconstructionSettings& reconstruction,
    double deviceRateHz, std::size_t count, bool error, std::int64_t origin = 0, DenseWay way = {})
{
    const double shift = reconstruction.RemoveDelay ? ReconstructionDelaySeconds(tone, reconstruction) : 0.0;
    const double rho = deviceRateHz / tone.SampleRateHz;
    const bool dense = tone.SampleRateHz > way.above * deviceRateHz;
    switch (reconstruction.Kind) {
    case ReconstructionKind::ZeroOrderHold:
    case ReconstructionKind::Linear:
        if (2.0 * kSpan / rho <= kMaxTermsPerOutput && std::isfinite(shift) && !dense)
            return std::make_unique<PiecewiseSource>(tone, reconstruction.Kind == ReconstructionKind::Linear, shift,
                deviceRateHz, count, error, origin);
        break;
    case ReconstructionKind::Sinc: {
        // Band-limited to half the sample rate (and its window's narrow transition): where
        // that lies below the device's band edge it is taken as it is.
        if (tone.SampleRateHz <= deviceRateHz) {
            if (PhasedSincInstants::Phases(tone.SampleRateHz, deviceRateHz, reconstruction.SincTaps) > 0)
                return std::make_unique<PhasedSincSource>(tone, reconstruction.SincTaps, deviceRateHz, error, origin);
            return std::make_unique<DirectSource>(tone, reconstruction, deviceRateHz, count, error, origin);
        }
        // The output at a sample rate above 4 times the device's is taken as it is too:
        // above the tone, which is played only below half the device's rate, it holds only
        // the noise. The error is that noise: it is decimated, so that what lies above half
        // the device's rate is left out rather than folded in (up to some 31 times the
        // device's rate; beyond, what lies above 8 times it folds). Above 32 times the
        // device's rate, where each sample costs a sine of its own, it is taken with the
        // dense output's 16 samples a side: flat to 2e-7 of the tone, so that the error
        // sound holds the quantiser's error there down to about -134 dB.
        if (tone.SampleRateHz > kMaxSincRate * deviceRateHz && !error) {
            ReconstructionSettings shorter = reconstruction;
            shorter.SincTaps = std::min(reconstruction.SincTaps, kMaxDenseSincTaps);
            return std::make_unique<DirectSource>(tone, shorter, deviceRateHz, count, false, origin);
        }
        ReconstructionSettings taken = reconstruction;
        if (dense)
            taken.SincTaps = std::min(reconstruction.SincTaps, kMaxDenseSincTaps);
        const int most = std::clamp(way.oversampling, 1, kMaxOversampling);
        const int oversampling = int(std::min(double(most), std::ceil(0.53 / rho + 0.5)));
        return std::make_unique<DecimatedSource>(tone, taken, deviceRateHz, count, oversampling, error, origin);
    }
    case ReconstructionKind::Butterworth:
    case ReconstructionKind::Chebyshev:
        break;
    }
    if (!dense)
        return std::make_unique<MultipleSource>(tone, reconstruction, deviceRateHz, count, error, origin);
    return std::make_unique<DecimatedSource>(tone, reconstruction, deviceRateHz, count,
        std::clamp(way.oversampling, 1, kMaxOversampling), error, origin);
}

// a - b, made a stretch at a time.
class DifferenceSource : public DeviceSource {
public:
    DifferenceSource(std::unique_ptr<DeviceSource> a, std::unique_ptr<DeviceSource> b) : a_(std::move(a)), b_(std::move(b))
    {
    }
    void Make(std::size_t first, double* out, std::size_t count) override
    {
        a_->Make(first, out, count);
        other_.resize(count);
        b_->Make(first, other_.data(), count);
        for (std::size_t i = 0; i < count; ++i)
            out[i] -= other_[i];
    }

private:
    std::unique_ptr<DeviceSource> a_, b_;
    std::vector<double> other_;
};

// The ideal input as the device plays it. A steady signal is taken as it is (it is played
// only below half the device's rate); a gliding one may pass that, and goes through the
// device's low-pass, at a multiple of the device's rate above twice its highest frequency
// (at most kMaxOversampling), so that it fades out above half the device's rate instead
// of folding back into its band.
std::unique_ptr<DeviceSource> InputSignal(const SampledTone& tone, double deviceRateHz, std::size_t count,
    std::int64_t origin)
{
    if (!tone.Signal.Glides())
        return std::make_unique<InputSource>(tone, deviceRateHz, origin);
    // Every partial glides in proportion to the signal's tone.
    const double top = tone.Signal.HighestHz() * std::max(1.0, tone.Signal.Glide.EndHz / tone.Signal.FrequencyHz);
    const int oversampling = int(std::clamp(std::ceil(2.0 * top / deviceRateHz + 0.5), 2.0, double(kMaxOversampling)));
    return std::make_unique<DecimatedSource>(tone, ReconstructionSettings {}, deviceRateHz, count, oversampling, false,
        origin, true);
}

// The sound of the kind, before its gain. The error of a gliding tone is its input as
// InputSignal makes it minus the output: the closed forms that take the steady tone's
// input through the low-pass hold for one frequency only.
std::unique_ptr<DeviceSource> KindSignal(const SampledTone& tone, const ReconstructionSettings& reconstruction,
    const SoundSettings& settings, std::size_t count, std::int64_t origin)
{
    const SoundKind kind = settings.Kind;
    const double deviceRateHz = settings.DeviceRateHz;
    const DenseWay way {settings.DenseAboveDeviceRates, settings.DenseOversampling};
    switch (kind) {
    case SoundKind::Input:
        return InputSignal(tone, deviceRateHz, count, origin);
    case SoundKind::Output:
        return DeviceSignal(tone, reconstruction, deviceRateHz, count, false, origin, way);
    case SoundKind::Error:
        if (tone.Signal.Glides())
            return std::make_unique<DifferenceSource>(InputSignal(tone, deviceRateHz, count, origin),
                DeviceSignal(tone, reconstruction, deviceRateHz, count, false, origin, way));
        return DeviceSignal(tone, reconstruction, deviceRateHz, count, true, origin, way);
    }
    return InputSignal(tone, deviceRateHz, count, origin);
}

std::vector<double> WholeSignal(const SampledTone& tone, const ReconstructionSettings& reconstruction,
    double deviceRateHz, std::size_t count, bool error)
{
    std::vector<double> out(count);
    DeviceSignal(tone, reconstruction, deviceRateHz, count, error)->Make(0, out.data(), count);
    return out;
}

} // namespace

std::vector<double> DeviceOutput(const SampledTone& tone, const ReconstructionSettings& reconstruction,
    double deviceRateHz, std::size_t count)
{
    return WholeSignal(tone, reconstruction, deviceRateHz, count, false);
}

std::vector<double> DeviceError(const SampledTone& tone, const ReconstructionSettings& reconstruction,
    double deviceRateHz, std::size_t count)
{
    return WholeSignal(tone, reconstruction, deviceRateHz, count, true);
}

double SoundMainFrequencyHz(const SampledTone& tone, SoundKind kind)
{
    const double input = std::fabs(tone.Signal.FrequencyHz);
    const double alias = AliasFrequencyHz(tone.Signal.FrequencyHz, tone.SampleRateHz);
    switch (kind) {
    case SoundKind::Input:
        return input;
    case SoundKind::Output:
        return alias;
    case SoundKind::Error:
        return std::max(input, alias);
    }
    return input;
}

SoundAdvice AdviseSound(const SampledTone& tone, SoundKind kind, double deviceRateHz)
{
    // A recording plays whatever its band: what lies above half the device's rate is left out.
    if (tone.Signal.Recorded())
        return SoundAdvice::Playable;
    const double f = SoundMainFrequencyHz(tone, kind);
    // A tone at exactly half the device's rate counts as above it: its samples there may
    // all be zero.
    if (!(f < deviceRateHz * 0.5))
        return SoundAdvice::AboveDeviceNyquist;
    if (f < kLowestAudibleHz || f > kHighestAudibleHz)
        return SoundAdvice::MayBeInaudible;
    return SoundAdvice::Playable;
}

struct SoundMaker::Source {
    std::unique_ptr<DeviceSource> signal;
};

SoundMaker::SoundMaker(const SampledTone& tone, const ReconstructionSettings& reconstruction,
    const SoundSettings& settings)
{
    if (!(tone.SampleRateHz > 0.0) || !std::isfinite(tone.SampleRateHz) || !(settings.DeviceRateHz > 0.0)
        || !(settings.Seconds > 0.0))
        return;
    const double frames = std::round(settings.Seconds * settings.DeviceRateHz);
    if (!(frames < 1e9))
        return;
    frames_ = std::size_t(frames);
    // The level sets where the tone plays; the error plays at its own size times its gain.
    gain_ = DecibelsToGain(settings.Kind == SoundKind::Error ? settings.ErrorGainDb : settings.LevelDb)
        * settings.Volume;
    // Bounded as a double first: a fade of no finite length is converted to no size.
    fade_ = std::size_t(
        std::min(std::max(0.0, std::round(settings.FadeSeconds * settings.DeviceRateHz)), double(frames_ / 2)));
    source_ = std::make_unique<Source>();
    source_->signal = KindSignal(tone, reconstruction, settings, frames_, 0);
}

SoundMaker::~SoundMaker() = default;

std::size_t SoundMaker::Next(double* out, std::size_t count)
{
    const std::size_t n = std::min(count, frames_ - made_);
    if (n == 0)
        return 0;
    source_->signal->Make(made_, out, n);
    // Raised-cosine fades, sin^2(pi/2 x i / F), over F frames at either end (at most half).
    for (std::size_t j = 0; j < n; ++j) {
        const std::size_t i = made_ + j;
        double g = gain_;
        const std::size_t edge = std::min(i, frames_ - 1 - i);
        if (edge < fade_) {
            const double s = std::sin(std::numbers::pi * 0.5 * double(edge) / double(fade_));
            g *= s * s;
        }
        out[j] *= g;
    }
    made_ += n;
    return n;
}

struct SoundStream::Source {
    std::unique_ptr<DeviceSource> signal;
};

SoundStream::SoundStream(const SampledTone& tone, const ReconstructionSettings& reconstruction,
    const SoundSettings& settings, std::int64_t originFrame)
{
    if (!(tone.SampleRateHz > 0.0) || !std::isfinite(tone.SampleRateHz) || !(settings.DeviceRateHz > 0.0))
        return;
    gain_ = DecibelsToGain(settings.Kind == SoundKind::Error ? settings.ErrorGainDb : settings.LevelDb)
        * settings.Volume;
    source_ = std::make_unique<Source>();
    source_->signal = KindSignal(tone, reconstruction, settings, kStreamFrames, originFrame);
}

SoundStream::~SoundStream() = default;

void SoundStream::Next(double* out, std::size_t count)
{
    if (!source_ || made_ >= kStreamFrames) {
        std::fill(out, out + count, 0.0);
        return;
    }
    source_->signal->Make(made_, out, count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] *= gain_;
    made_ += count;
}

std::vector<double> SynthesizeSound(const SampledTone& tone, const ReconstructionSettings& reconstruction,
    const SoundSettings& settings)
{
    SoundMaker maker(tone, reconstruction, settings);
    std::vector<double> sound(maker.Frames());
    maker.Next(sound.data(), sound.size());
    return sound;
}

std::size_t ClipToFullScale(double* samples, std::size_t count)
{
    std::size_t clipped = 0;
    for (double& v : std::span(samples, count)) {
        if (!(std::fabs(v) <= 1.0)) {
            v = std::isnan(v) ? 0.0 : std::copysign(1.0, v);
            ++clipped;
        }
    }
    return clipped;
}

} // namespace dsp
