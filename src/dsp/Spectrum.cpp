#include "dsp/Spectrum.h"

#include "dsp/AnalogFilter.h"
#include "dsp/Bessel.h"
#include "dsp/Decibels.h"
#include "dsp/Fft.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

namespace dsp {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = std::numbers::pi;

// sin(pi x) / (pi x).
double Sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    // sin(pi x) with x reduced modulo 2, so that large x keeps its precision.
    const double r = std::fmod(x, 2.0);
    // Only the sine's argument is reduced; the divisor keeps the full x. For x = 2.5, r is 0.5 and
    // the result is 1 / (2.5 pi), about 0.127.
    return std::sin(kPi * r) / (kPi * x);
}

// The 12-point Gauss-Legendre rule on [-1, 1], its nodes found by Newton's method on
// P_12 from the Chebyshev guesses.
struct GaussLegendre {
    static constexpr int kPoints = 12;
    std::array<double, kPoints> Nodes{}, Weights{};

    GaussLegendre()
    {
        for (int i = 0; i < kPoints; ++i) {
            // The first guess, i = 0, is cos(0.06 pi), about 0.982, and the nodes then descend
            // towards -1.
            double x = std::cos(kPi * (double(i) + 0.75) / (double(kPoints) + 0.5));
            double derivative = 1.0;
            for (int iteration = 0; iteration < 100; ++iteration) {
                // P_n(x) by the three-term recurrence, and P_n'(x) = n (x P_n - P_(n-1)) / (x^2 - 1).
                double p0 = 1.0, p1 = x;
                // After the loop p1 holds P_12(x) and p0 holds P_11(x), the pair that the
                // derivative formula needs.
                for (int n = 2; n <= kPoints; ++n) {
                    const double p2 = ((2.0 * n - 1.0) * x * p1 - (n - 1.0) * p0) / double(n);
                    p0 = p1;
                    p1 = p2;
                }
                derivative = double(kPoints) * (x * p1 - p0) / (x * x - 1.0);
                const double dx = p1 / derivative;
                x -= dx;
                // The cap of 100 rounds ends the loop even if rounding keeps the step above this
                // threshold.
                if (std::fabs(dx) < 1e-16)
                    break;
            }
            Nodes[std::size_t(i)] = x;
            Weights[std::size_t(i)] = 2.0 / ((1.0 - x * x) * derivative * derivative);
        }
    }

    template <class F> double Integrate(F&& f, double a, double b) const
    {
        // Maps [-1, 1] onto [a, b]; the final factor half is the Jacobian of that map, and an
        // empty interval gives 0.
        const double half = (b - a) * 0.5, mid = (a + b) * 0.5;
        double sum = 0.0;
        for (int i = 0; i < kPoints; ++i)
            sum += Weights[std::size_t(i)] * f(mid + half * Nodes[std::size_t(i)]);
        return sum * half;
    }
};

const GaussLegendre& Rule()
{
    // Built on the first call and shared afterwards, so Newton's method runs once.
    static const GaussLegendre rule;
    return rule;
}

// The Kaiser window's transform, up to its constant: sinh(sqrt(beta^2 - w^2)) /
// sqrt(beta^2 - w^2), which is sin(sqrt(w^2 - beta^2)) / sqrt(w^2 - beta^2) beyond beta.
double KaiserTransform(double w)
{
    const double q = kSincKaiserBeta * kSincKaiserBeta - w * w;
    const double a = std::sqrt(std::fabs(q));
    // Both branches below would be 0 / 0 at w = beta. Their series agree to first order, 1 + q /
    // 6, with the sign of q telling sinh from sin.
    if (a < 1e-6)
        return 1.0 + q / 6.0;
    return q > 0.0 ? std::sinh(a) / a : std::sin(a) / a;
}

// C(w) = integral from 0 to w of KaiserTransform, from a table of whole panels and one
// Gauss-Legendre rule over the rest; odd in w. Beyond kAsymptoticW it is the whole
// integral, pi I0(beta) / 2, less the tail: with b = sqrt(w^2 - beta^2) and
// g(b) = 1 / sqrt(b^2 + beta^2), integral from b to infinity of sin(x) g(x) dx
// = cos(b) g(b) - sin(b) g'(b) + O(b^-3), so that no loop runs over more than the table.
class KaiserIntegral {
public:
    explicit KaiserIntegral(double maxW)
    {
        // The table stops at kAsymptoticW because At uses the closed form from there on. With maxW
        // = 5 there are 3 panels plus one spare, so the table reaches w = 8.
        const double panels = std::ceil(std::min(std::fabs(maxW), kAsymptoticW) / kPanel);
        const std::size_t count = std::size_t(panels) + 1;
        cumulative_.resize(count + 1);
        cumulative_[0] = 0.0;
        for (std::size_t i = 0; i < count; ++i)
            cumulative_[i + 1] = cumulative_[i] + Rule().Integrate(KaiserTransform, double(i) * kPanel, double(i + 1) * kPanel);
    }

    double At(double w) const
    {
        if (w < 0.0)
            return -At(-w);
        if (w >= kAsymptoticW) {
            const double beta2 = kSincKaiserBeta * kSincKaiserBeta;
            const double b = std::sqrt(w * w - beta2);
            const double g = 1.0 / std::sqrt(b * b + beta2);
            // g'(b), the derivative of (b^2 + beta^2)^(-1/2), is -b g^3.
            const double dg = -b * g * g * g;
            return kPi * BesselI0(kSincKaiserBeta) * 0.5 - (std::cos(b) * g - std::sin(b) * dg);
        }
        const double panel = std::floor(w / kPanel);
        // Clamped to the last entry for a w beyond the table. Otherwise less than one panel
        // remains: w = 5 starts from cumulative_[2], the integral up to 4, and adds the piece from
        // 4 to 5. w must not be NaN, since it becomes an index.
        const auto i = std::size_t(std::min(panel, double(cumulative_.size() - 1)));
        double sum = cumulative_[i];
        double from = double(i) * kPanel;
        // Only a w beyond the table that it was made for walks on, and never past kAsymptoticW.
        for (; from + kPanel < w; from += kPanel)
            sum += Rule().Integrate(KaiserTransform, from, from + kPanel);
        return sum + Rule().Integrate(KaiserTransform, from, w);
    }

private:
    // A panel of 2 radians holds at most a third of an oscillation of the transform, which
    // the 12-point rule integrates to the last bits.
    static constexpr double kPanel = 2.0;
    // Where the tail's two terms leave an error below 1e-15 of the whole integral.
    static constexpr double kAsymptoticW = 262144.0;
    // Entry i is the integral from 0 to i x kPanel, so there is one entry more than there are
    // panels.
    std::vector<double> cumulative_;
};

double FoldToBaseBand(double frequencyHz, double sampleRateHz)
{
    // At a rate of 48000, 50000 folds to 2000 and 30000 to 18000.
    double g = std::fmod(std::fabs(frequencyHz), sampleRateHz);
    if (g > sampleRateHz * 0.5)
        g = sampleRateHz - g;
    return g;
}

// Whether n has no prime factor above 7, the factors that KISS FFT's butterflies take fast.
bool SmallFactorsOnly(std::size_t n)
{
    if (n == 0)
        return false;
    for (std::size_t p : {2u, 3u, 5u, 7u})
        while (n % p == 0)
            n /= p;
    return n == 1;
}

// The window and its sums for a length, made once for the length that the spectrum takes
// under the window.
struct WindowSums {
    std::vector<double> W;
    double Sum = 0.0, SumOfSquares = 0.0;

    explicit WindowSums(std::size_t length) : W(BlackmanHarrisWindow(length))
    {
        for (double w : W) {
            Sum += w;
            SumOfSquares += w * w;
        }
    }
};

} // namespace

std::optional<double> BaseBandAliasHz(double frequencyHz, double sampleRateHz)
{
    // A tone at exactly half the sample rate still counts as in the base band. At 48000, a tone of
    // 30000 passes and aliases to 18000.
    if (!(sampleRateHz > 0.0) || !std::isfinite(sampleRateHz) || !std::isfinite(frequencyHz)
        || !(std::fabs(frequencyHz) > sampleRateHz * 0.5))
        return std::nullopt;
    return AliasFrequencyHz(frequencyHz, sampleRateHz);
}

std::vector<double> ImageFrequenciesHz(double frequencyHz, double sampleRateHz, double limitHz, std::size_t maxCount)
{
    std::vector<double> images;
    if (!(sampleRateHz > 0.0) || !std::isfinite(sampleRateHz) || !std::isfinite(frequencyHz) || maxCount == 0)
        return images;
    const double f = std::fabs(frequencyHz);
    // The smallest images are |k fs - f| for k near f / fs and k fs + f for small k.
    const double nearest = std::round(f / sampleRateHz);
    // Keeps the conversion to an integer in range and k exactly representable as a double.
    if (!(nearest < 1e15))
        return images;
    const auto m = std::int64_t(maxCount);
    const auto k0 = std::int64_t(nearest);
    const auto add = [&](std::int64_t k) {
        const double a = std::fabs(double(k) * sampleRateHz - f), b = double(k) * sampleRateHz + f;
        for (double v : {a, b})
            if (v <= limitHz)
                images.push_back(v);
    };
    // The differences |k fs - f| grow with the distance of k from k0, so a neighbourhood of
    // maxCount + 1 on each side is enough for them.
    for (std::int64_t k = std::max<std::int64_t>(1, k0 - m - 1); k <= k0 + m + 1; ++k)
        add(k);
    // Adds the small k that the first loop did not reach, and ends before its start so that no k
    // is added twice. With k0 = 10 and m = 2 the first loop covers 7 to 13 and this one 1 to 3.
    for (std::int64_t k = 1; k <= std::min(m + 1, k0 - m - 2); ++k)
        add(k);
    std::sort(images.begin(), images.end());
    const double tolerance = sampleRateHz * 1e-9;
    std::vector<double> out;
    for (double v : images) {
        // Sorting has put coinciding images side by side, so comparing with the last one kept
        // finds repeats. For fs = 100 and f = 50, the 50 is dropped as the tone itself and 150,
        // which arises from k = 1 and k = 2, is kept once.
        if (std::fabs(v - f) <= tolerance || (!out.empty() && v - out.back() <= tolerance))
            continue;
        out.push_back(v);
        if (out.size() == maxCount)
            break;
    }
    return out;
}

double TheoreticalSqnrDb(double bits) { return 6.02 * bits + 1.76; }

std::vector<double> BlackmanHarrisWindow(std::size_t length)
{
    std::vector<double> w(length);
    for (std::size_t n = 0; n < length; ++n) {
        // Divides by length, not length - 1, which makes the window periodic over the record as
        // the transform assumes.
        const double x = 2.0 * kPi * double(n) / double(length);
        w[n] = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2.0 * x) - 0.01168 * std::cos(3.0 * x);
    }
    return w;
}

std::size_t WholePeriodLength(double frequencyHz, double sampleRateHz, std::size_t minLength, std::size_t maxLength)
{
    if (!(sampleRateHz > 0.0) || !std::isfinite(sampleRateHz) || !std::isfinite(frequencyHz) || maxLength == 0)
        return 0;
    const double ratio = std::fabs(frequencyHz) / sampleRateHz;
    std::size_t period = 0;
    for (std::size_t n = 1; n <= maxLength; ++n) {
        const double periods = double(n) * ratio;
        if (std::round(periods) >= 1.0 && std::fabs(periods - std::round(periods)) <= 1e-9) {
            period = n;
            break;
        }
    }
    // Every multiple keeps the period's prime factors; those of the multiplier m are the rest.
    if (period == 0 || !SmallFactorsOnly(period))
        return 0;
    // The multiples from minLength up, then, where none of them fits, those below it, the
    // longest first.
    const std::size_t first = std::max<std::size_t>((std::max<std::size_t>(minLength, 1) + period - 1) / period, 1);
    for (std::size_t m = first; m <= maxLength / period; ++m)
        if (SmallFactorsOnly(m))
            return m * period;
    for (std::size_t m = std::min(first - 1, maxLength / period); m >= 1; --m)
        if (SmallFactorsOnly(m))
            return m * period;
    return 0;
}

double SampleSpectrum::LevelAtDb(double frequencyHz) const
{
    if (LevelDb.empty() || !std::isfinite(frequencyHz))
        return kNaN;
    // With an odd Length, half the sample rate lies half a bin past the last one and may round
    // beyond it, hence the clamp below.
    const double bin = std::round(FoldToBaseBand(frequencyHz, SampleRateHz) / BinHz());
    return LevelDb[std::min(std::size_t(bin), LevelDb.size() - 1)];
}

SpectrumRecord SpectrumRecordOf(double frequencyHz, double sampleRateHz)
{
    SpectrumRecord r;
    if (!(sampleRateHz > 0.0) || !std::isfinite(sampleRateHz))
        return r;
    r.Length = WholePeriodLength(frequencyHz, sampleRateHz, kMinSpectrumLength, kMaxSpectrumLength);
    r.WholePeriods = r.Length > 0;
    if (!r.WholePeriods)
        r.Length = kMaxSpectrumLength;
    return r;
}

SpectrumRecord SpectrumRecordOf(const Signal& signal, double sampleRateHz)
{
    SpectrumRecord r = SpectrumRecordOf(signal.FrequencyHz, sampleRateHz);
    // Whole periods of the signal's frequency hold whole periods of its harmonics, but not
    // of a partial that is none of them (a second tone): then the record is windowed.
    for (const Tone& partial : signal.Partials()) {
        const double periods = double(r.Length) * partial.FrequencyHz / sampleRateHz;
        if (r.WholePeriods && !(std::fabs(periods - std::round(periods)) <= 1e-6)) {
            r.WholePeriods = false;
            r.Length = kMaxSpectrumLength;
        }
    }
    return r;
}

SampleSpectrum AnalyseSamples(const SampledTone& tone)
{
    const SpectrumRecord record = SpectrumRecordOf(tone.Signal, tone.SampleRateHz);
    std::vector<double> samples(record.Length);
    for (std::size_t n = 0; n < samples.size(); ++n)
        samples[n] = tone.Sample(std::int64_t(n));
    return AnalyseSamples(samples, tone.SampleRateHz, record.WholePeriods);
}

SampleSpectrum AnalyseSamples(const std::vector<double>& samples, double sampleRateHz, bool wholePeriods)
{
    SampleSpectrum s;
    if (!(sampleRateHz > 0.0) || !std::isfinite(sampleRateHz) || samples.empty())
        return s;
    s.SampleRateHz = sampleRateHz;
    s.Length = samples.size();
    s.WholePeriods = wholePeriods;

    // The windowed samples and the transform in memory that the thread keeps from one
    // spectrum to the next, which spares a fresh megabyte each time.
    thread_local std::vector<double> windowed;
    thread_local std::vector<std::complex<double>> spectrum;
    double sumW = double(s.Length), sumW2 = double(s.Length);
    if (wholePeriods) {
        RealForwardFft(samples, spectrum);
    } else {
        static const WindowSums kSpectrumWindow(kMaxSpectrumLength);
        std::optional<WindowSums> own;
        const WindowSums& window = s.Length == kMaxSpectrumLength ? kSpectrumWindow : own.emplace(s.Length);
        windowed.resize(s.Length);
        for (std::size_t n = 0; n < s.Length; ++n)
            windowed[n] = samples[n] * window.W[n];
        sumW = window.Sum;
        sumW2 = window.SumOfSquares;
        RealForwardFft(windowed, spectrum);
    }
    // 20 log10(2 |X| / sum w) as 10 log10 of the power, from its natural logarithm, which is
    // several times quicker than the magnitude and log10; where the power is 0, subnormal or
    // infinite (|X| below about 1e-154 or above 1e154) the magnitude is taken instead.
    s.LevelDb.resize(spectrum.size());
    const double dbPerNeper = 10.0 / std::numbers::ln10, power = 4.0 / (sumW * sumW);
    for (std::size_t k = 0; k < s.LevelDb.size(); ++k) {
        const bool edge = k == 0 || 2 * k == s.Length;
        const double p = std::norm(spectrum[k]);
        s.LevelDb[k] = p >= std::numeric_limits<double>::min() && p <= std::numeric_limits<double>::max()
            ? dbPerNeper * std::log(p * (edge ? power / 4.0 : power))
            : GainToDecibels((edge ? 1.0 : 2.0) * std::abs(spectrum[k]) / sumW);
    }
    s.NoiseBinOffsetDb = 10.0 * std::log10(2.0 * sumW2 / (sumW * sumW));
    return s;
}

std::size_t SnrMeasurementLength(double frequencyHz, double sampleRateHz, std::size_t maxLength)
{
    const std::size_t whole = WholePeriodLength(frequencyHz, sampleRateHz, kMinSpectrumLength, maxLength);
    if (whole > 0)
        return whole;
    if (!(sampleRateHz > 0.0) || !std::isfinite(sampleRateHz) || !std::isfinite(frequencyHz))
        return 0;
    // x^2 = (1 - cos(4 pi f n T + 2 phi)) / 2: its cosine makes `cycles` cycles a sample,
    // 0 to 1/2. Over the whole cycles that round to the nearest sample, the sum of the
    // cosine is at most 1 / sqrt(2), against the N / 2 of the tone's power.
    const double cycles = AliasFrequencyHz(2.0 * frequencyHz, sampleRateHz) / sampleRateHz;
    const double held = std::floor(double(maxLength) * cycles);
    if (!(held >= 1.0) || !std::isfinite(held))
        return 0;
    return std::min(std::size_t(std::round(held / cycles)), maxLength);
}

namespace {

double SnrDb(double signal, double noise)
{
    if (noise == 0.0)
        return signal > 0.0 ? std::numeric_limits<double>::infinity() : kNaN;
    return 10.0 * std::log10(signal / noise);
}

} // namespace

double MeasuredSnrDb(const SampledTone& tone, std::size_t count)
{
    double signal = 0.0, noise = 0.0;
    for (std::size_t n = 0; n < count; ++n) {
        const double x = tone.IdealSample(std::int64_t(n));
        const double e = tone.Sample(std::int64_t(n)) - x;
        signal += x * x;
        noise += e * e;
    }
    return SnrDb(signal, noise);
}

double MeasuredSnrDb(const std::vector<double>& ideal, const std::vector<double>& samples, std::size_t count)
{
    count = std::min({count, ideal.size(), samples.size()});
    double signal = 0.0, noise = 0.0;
    for (std::size_t n = 0; n < count; ++n) {
        const double x = ideal[n];
        const double e = samples[n] - x;
        signal += x * x;
        noise += e * e;
    }
    return SnrDb(signal, noise);
}

std::vector<double> ReconstructionMagnitudes(const ReconstructionSettings& settings, double sampleRateHz,
    const std::vector<double>& frequenciesHz)
{
    // Entries that are skipped below, and all of them when the sample rate is refused, stay NaN.
    std::vector<double> out(frequenciesHz.size(), kNaN);
    if (!(sampleRateHz > 0.0) || !std::isfinite(sampleRateHz))
        return out;
    const double period = 1.0 / sampleRateHz;
    switch (settings.Kind) {
    case ReconstructionKind::ZeroOrderHold:
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = std::fabs(Sinc(frequenciesHz[i] * period));
        break;
    case ReconstructionKind::Linear:
        for (std::size_t i = 0; i < out.size(); ++i) {
            // Linear interpolation's triangular kernel is the hold's rectangle convolved with
            // itself, so its response is the hold's squared.
            const double s = Sinc(frequenciesHz[i] * period);
            out[i] = s * s;
        }
        break;
    case ReconstructionKind::Sinc: {
        const double taps = double(std::clamp(settings.SincTaps, kMinSincTaps, kMaxSincTaps));
        // Finds the largest argument that At will get, since |v - 0.5| and |v + 0.5| are at most
        // |v| + 0.5, so the table covers each lookup below kAsymptoticW.
        double maxW = 0.0;
        for (double f : frequenciesHz)
            if (std::isfinite(f))
                maxW = std::max(maxW, 2.0 * kPi * taps * (std::fabs(f) * period + 0.5));
        const KaiserIntegral integral(maxW);
        // The integral over all w is pi I0(beta), so this scale brings the middle of the pass band
        // close to 1. At v = 0.5 the lower limit is 0, only half the integral remains, and the
        // gain is about 0.5.
        const double scale = 1.0 / (kPi * BesselI0(kSincKaiserBeta));
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double v = frequenciesHz[i] * period;
            if (!std::isfinite(v))
                continue;
            out[i] = std::fabs(
                (integral.At(2.0 * kPi * taps * (v + 0.5)) - integral.At(2.0 * kPi * taps * (v - 0.5))) * scale);
        }
        break;
    }
    case ReconstructionKind::Butterworth:
    case ReconstructionKind::Chebyshev: {
        // The design depends only on the settings and the sample rate, so it is made once and
        // evaluated at each frequency.
        const double cutoff = EffectiveCutoffHz(settings, sampleRateHz);
        const AnalogFilterDesign design = settings.Kind == ReconstructionKind::Butterworth
            ? DesignButterworth(settings.FilterOrder, cutoff)
            : DesignChebyshev1(settings.FilterOrder, settings.RippleDb, cutoff);
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = std::fabs(Sinc(frequenciesHz[i] * period)) * std::abs(FrequencyResponse(design, frequenciesHz[i]));
        break;
    }
    }
    return out;
}

} // namespace dsp
