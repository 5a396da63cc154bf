#include "dsp/Sound.h"

#include "dsp/Bessel.h"
#include "dsp/Decibels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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
        double sum = 0.0, total = 0.0;
        for (int i = 0; i <= kSteps; ++i) {
            const double u = double(i) * step;
            // h is even: the half from 0 is enough for the ratio.
            const double weight = i == 0 || i == kSteps ? 1.0 : i % 2 ? 4.0 : 2.0;
            const double v = Impulse(u) * weight;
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

// The hold or the straight lines band-limited to the device: each sample's kernel (the
// hold's step, or the triangle) convolved with the low-pass in closed form from H or H2.
// y[m] = sum_n q[n] K((t_m - n T) fd), with rho = T fd:
//   hold:   K(u) = H(u) - H(u - rho)
//   linear: K(u) = (H2(u + rho) - 2 H2(u) + H2(u - rho)) / rho
// With error, the input through the same low-pass minus y: the sine times the low-pass's
// response at its frequency, at the instants m / fd (before the shift of startSeconds).
std::vector<double> BandLimitedPiecewise(const SampledTone& tone, bool linear, double startSeconds,
    double deviceRateHz, std::size_t count, bool error)
{
    const DeviceLowPass& lp = DeviceLowPass::Instance();
    const double rho = deviceRateHz / tone.SampleRateHz;
    const auto reach = std::int64_t(std::ceil(kSpan / rho)) + 2;
    const double firstPosition = std::floor(startSeconds * tone.SampleRateHz);
    const double lastPosition = std::floor((startSeconds + double(count) / deviceRateHz) * tone.SampleRateHz);
    const auto first = std::int64_t(firstPosition) - reach;
    const auto last = std::int64_t(lastPosition) + reach;
    std::vector<double> q(std::size_t(last - first + 1));
    for (std::size_t i = 0; i < q.size(); ++i)
        q[i] = tone.Sample(first + std::int64_t(i));

    std::vector<double> out(count);
    for (std::size_t m = 0; m < count; ++m) {
        const double position = (startSeconds + double(m) / deviceRateHz) * tone.SampleRateHz;
        const double whole = std::floor(position);
        const double frac = position - whole;
        const auto k = std::int64_t(whole);
        double sum = 0.0;
        for (std::int64_t n = std::max(first, k - reach); n <= std::min(last, k + reach); ++n) {
            const double u = (double(k - n) + frac) * rho;
            const double kernel = linear ? (lp.H2(u + rho) - 2.0 * lp.H2(u) + lp.H2(u - rho)) / rho
                                         : lp.H(u) - lp.H(u - rho);
            sum += q[std::size_t(n - first)] * kernel;
        }
        out[m] = sum;
    }
    if (error) {
        const double response = DeviceLowPass::Response(tone.Signal.FrequencyHz / deviceRateHz);
        for (std::size_t m = 0; m < count; ++m)
            out[m] = response * tone.Signal.ValueAt(double(m) / deviceRateHz) - out[m];
    }
    return out;
}

// The input minus the reconstruction at each of the instants start + i x step.
void SubtractFromInput(const SampledTone& tone, double startSeconds, double stepSeconds, std::vector<double>& r)
{
    for (std::size_t i = 0; i < r.size(); ++i)
        r[i] = tone.Signal.ValueAt(startSeconds + double(i) * stepSeconds) - r[i];
}

// A band-limited reconstruction (the sinc) taken at oversampling x the device's rate and
// decimated with the low-pass's taps at that rate; with error, the input minus it at the
// same instants, decimated alike.
std::vector<double> Decimated(const SampledTone& tone, const ReconstructionSettings& reconstruction,
    double startSeconds, double deviceRateHz, std::size_t count, int oversampling, bool error)
{
    const std::int64_t half = std::int64_t(kSpan) * oversampling;
    std::vector<double> taps(std::size_t(2 * half + 1));
    double total = 0.0;
    for (std::int64_t i = -half; i <= half; ++i)
        total += taps[std::size_t(i + half)] = DeviceLowPass::Impulse(double(i) / oversampling);
    for (auto& t : taps)
        t /= total;
    const double fine = 1.0 / (deviceRateHz * oversampling);
    const std::size_t length = count == 0 ? 0 : (count - 1) * std::size_t(oversampling) + taps.size();
    std::vector<double> r = Reconstruct(tone, reconstruction, startSeconds - double(half) * fine, fine, length);
    if (error)
        SubtractFromInput(tone, startSeconds - double(half) * fine, fine, r);
    std::vector<double> out(count);
    for (std::size_t m = 0; m < count; ++m) {
        const double* x = r.data() + m * std::size_t(oversampling);
        double sum = 0.0;
        for (std::size_t i = 0; i < taps.size(); ++i)
            sum += taps[i] * x[i];
        out[m] = sum;
    }
    return out;
}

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
std::vector<double> MultipleDecimated(const SampledTone& tone, const ReconstructionSettings& reconstruction,
    double deviceRateHz, std::size_t count, bool error)
{
    const DeviceLowPass& lp = DeviceLowPass::Instance();
    // The images at multiples of F fold onto the tone itself: a change of its level that
    // the output does not show, but that the error would hear as its own. For the error F
    // is at least 4 times the sample rate, where the hold and the filter have brought
    // those images down far below it (a 4th-order Butterworth of 1 kHz at 384 kHz: the
    // error -99 dB, what folds about -136 dB), as long as F stays within 32 times the device's
    // rate: from 8 times the device's rate on fewer multiples, from 16 times it one.
    const double fewest
        = error ? std::clamp(std::floor(kMaxFineRate * deviceRateHz / tone.SampleRateHz), 1.0, 4.0) : 1.0;
    const double multiple = std::max(fewest, std::ceil(kFilterOversampling * deviceRateHz / tone.SampleRateHz));
    const double fineRate = multiple * tone.SampleRateHz;
    const double d = deviceRateHz / fineRate;
    // The fine instants (first + j + 1/2) / F, j = 0 .. length - 1, cover the span of every
    // output instant.
    const double first = std::floor(-kSpan / d) - 2.0;
    const double last = std::ceil((double(count) - 1.0 + kSpan) / d) + 2.0;
    const auto length = std::size_t(last - first + 1.0);
    std::vector<double> r = Reconstruct(tone, reconstruction, (first + 0.5) / fineRate, 1.0 / fineRate, length);
    if (error)
        SubtractFromInput(tone, (first + 0.5) / fineRate, 1.0 / fineRate, r);
    std::vector<double> out(count);
    for (std::size_t m = 0; m < count; ++m) {
        // The fine samples within reach of m: u_j = m - (first + j + 1/2) d in (-kSpan, kSpan).
        const double centre = double(m) / d - first - 0.5;
        const auto lo = std::size_t(std::max(0.0, std::floor(centre - kSpan / d)));
        const auto hi = std::min(length - 1, std::size_t(std::max(0.0, std::ceil(centre + kSpan / d))));
        double sum = 0.0;
        for (std::size_t j = lo; j <= hi; ++j)
            sum += r[j] * lp.Point(double(m) - (first + double(j) + 0.5) * d);
        out[m] = sum * d;
    }
    return out;
}

// The output as the device plays it, or (with error) the input minus it, both through
// the same path.
std::vector<double> DeviceSignal(const SampledTone& tone, const ReconstructionSettings& reconstruction,
    double deviceRateHz, std::size_t count, bool error)
{
    const double shift = reconstruction.RemoveDelay ? ReconstructionDelaySeconds(tone, reconstruction) : 0.0;
    const double rho = deviceRateHz / tone.SampleRateHz;
    const bool dense = tone.SampleRateHz > kMaxFineRate * deviceRateHz;
    switch (reconstruction.Kind) {
    case ReconstructionKind::ZeroOrderHold:
    case ReconstructionKind::Linear:
        if (2.0 * kSpan / rho <= kMaxTermsPerOutput && std::isfinite(shift))
            return BandLimitedPiecewise(tone, reconstruction.Kind == ReconstructionKind::Linear, shift, deviceRateHz,
                count, error);
        break;
    case ReconstructionKind::Sinc: {
        // Band-limited to half the sample rate (and its window's narrow transition): where
        // that lies below the device's band edge it is taken as it is.
        if (tone.SampleRateHz <= deviceRateHz) {
            std::vector<double> r = Reconstruct(tone, reconstruction, 0.0, 1.0 / deviceRateHz, count);
            if (error)
                SubtractFromInput(tone, 0.0, 1.0 / deviceRateHz, r);
            return r;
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
            return Reconstruct(tone, shorter, 0.0, 1.0 / deviceRateHz, count);
        }
        ReconstructionSettings taken = reconstruction;
        if (dense)
            taken.SincTaps = std::min(reconstruction.SincTaps, kMaxDenseSincTaps);
        const int oversampling = int(std::min(double(kMaxOversampling), std::ceil(0.53 / rho + 0.5)));
        return Decimated(tone, taken, 0.0, deviceRateHz, count, oversampling, error);
    }
    case ReconstructionKind::Butterworth:
    case ReconstructionKind::Chebyshev:
        break;
    }
    if (!dense)
        return MultipleDecimated(tone, reconstruction, deviceRateHz, count, error);
    return Decimated(tone, reconstruction, 0.0, deviceRateHz, count, kMaxOversampling, error);
}

} // namespace

std::vector<double> DeviceOutput(const SampledTone& tone, const ReconstructionSettings& reconstruction,
    double deviceRateHz, std::size_t count)
{
    return DeviceSignal(tone, reconstruction, deviceRateHz, count, false);
}

std::vector<double> DeviceError(const SampledTone& tone, const ReconstructionSettings& reconstruction,
    double deviceRateHz, std::size_t count)
{
    return DeviceSignal(tone, reconstruction, deviceRateHz, count, true);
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
    const double f = SoundMainFrequencyHz(tone, kind);
    // A tone at exactly half the device's rate counts as above it: its samples there may
    // all be zero.
    if (!(f < deviceRateHz * 0.5))
        return SoundAdvice::AboveDeviceNyquist;
    if (f < kLowestAudibleHz || f > kHighestAudibleHz)
        return SoundAdvice::MayBeInaudible;
    return SoundAdvice::Playable;
}

std::vector<double> SynthesizeSound(const SampledTone& tone, const ReconstructionSettings& reconstruction,
    const SoundSettings& settings)
{
    if (!(tone.SampleRateHz > 0.0) || !std::isfinite(tone.SampleRateHz) || !(settings.DeviceRateHz > 0.0)
        || !(settings.Seconds > 0.0))
        return {};
    const double frames = std::round(settings.Seconds * settings.DeviceRateHz);
    if (!(frames < 1e9))
        return {};
    const auto count = std::size_t(frames);
    const double step = 1.0 / settings.DeviceRateHz;
    // The level sets where the tone plays; the error plays at its own size times its gain.
    const double gain
        = DecibelsToGain(settings.Kind == SoundKind::Error ? settings.ErrorGainDb : settings.LevelDb) * settings.Volume;

    std::vector<double> sound;
    if (settings.Kind == SoundKind::Output) {
        sound = DeviceOutput(tone, reconstruction, settings.DeviceRateHz, count);
    } else if (settings.Kind == SoundKind::Error) {
        sound = DeviceError(tone, reconstruction, settings.DeviceRateHz, count);
    } else {
        sound.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            sound[i] = tone.Signal.ValueAt(double(i) * step);
    }

    // Raised-cosine fades, sin^2(pi/2 x i / F), over F frames at either end (at most half).
    const auto fade = std::min(count / 2, std::size_t(std::max(0.0, std::round(settings.FadeSeconds * settings.DeviceRateHz))));
    for (std::size_t i = 0; i < count; ++i) {
        double g = gain;
        const std::size_t edge = std::min(i, count - 1 - i);
        if (edge < fade) {
            const double s = std::sin(std::numbers::pi * 0.5 * double(edge) / double(fade));
            g *= s * s;
        }
        sound[i] *= g;
    }
    return sound;
}

std::size_t ClipToFullScale(std::vector<double>& samples)
{
    std::size_t clipped = 0;
    for (double& v : samples) {
        if (!(std::fabs(v) <= 1.0)) {
            v = std::isnan(v) ? 0.0 : std::copysign(1.0, v);
            ++clipped;
        }
    }
    return clipped;
}

} // namespace dsp
