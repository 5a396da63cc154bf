#include "dsp/Reconstruction.h"

#include "dsp/AnalogFilter.h"
#include "dsp/Bessel.h"

#include <algorithm>
#include <complex>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>

namespace dsp {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTwoPi = 6.283185307179586;

// The filters start from the unquantised tone's steady state this many time constants of
// the slowest pole before the first instant, so what the quantisation adds has died down
// to e^-21 (about 1e-9) of its size; never more than kMaxWarmUpSteps samples before it.
constexpr double kWarmUpTimeConstants = 21.0;
constexpr std::int64_t kMaxWarmUpSteps = 4096;
// All instants together step the filters through at most about this many samples: where
// the instants lie further apart, each starts afresh from the steady state.
constexpr std::int64_t kMaxFilterSteps = std::int64_t(1) << 19;

// The samples of a tone in a sliding block, so that neighbouring instants reuse them.
class SampleBlock {
public:
    explicit SampleBlock(const SampledTone& tone) : tone_(tone) {}

    // The samples first .. first + count - 1, valid until the next call.
    const double* Range(std::int64_t first, std::int64_t count)
    {
        if (first < first_ || first + count > first_ + std::int64_t(values_.size())) {
            // Instants close together read on into the next samples: twice what is asked
            // serves several of them. One far past the block reads only what it asks.
            const bool onward = first >= first_ && first <= first_ + std::int64_t(values_.size());
            const std::int64_t length = onward ? std::max<std::int64_t>(count * 2, 16) : count;
            first_ = first;
            values_.resize(std::size_t(length));
            for (std::int64_t i = 0; i < length; ++i)
                values_[std::size_t(i)] = tone_.Sample(first + i);
        }
        return values_.data() + (first - first_);
    }

private:
    const SampledTone& tone_;
    std::int64_t first_ = 0;
    std::vector<double> values_;
};

// The Kaiser window I0(beta sqrt(1 - x^2)) / I0(beta), |x| <= 1, tabulated over y = x^2,
// in which it is a smooth (entire) function, and read by linear interpolation over 2^16
// intervals: the error is about 1e-9 of the window's peak.
class KaiserTable {
public:
    static const KaiserTable& Instance()
    {
        static const KaiserTable table;
        return table;
    }

    double At(double x) const
    {
        const double y = x * x;
        if (!(y < 1.0))
            return y == 1.0 ? values_.back() : 0.0;
        const double position = y * kIntervals;
        const auto i = std::size_t(position);
        const double f = position - double(i);
        return values_[i] + (values_[i + 1] - values_[i]) * f;
    }

private:
    static constexpr std::size_t kIntervals = 1 << 16;

    KaiserTable() : values_(kIntervals + 1)
    {
        const double peak = BesselI0(kSincKaiserBeta);
        for (std::size_t i = 0; i <= kIntervals; ++i) {
            const double y = double(i) / kIntervals;
            values_[i] = BesselI0(kSincKaiserBeta * std::sqrt(1.0 - y)) / peak;
        }
    }

    std::vector<double> values_;
};

// The weights of the samples k - N + 1 .. k + N in the windowed sinc at the instant k + u
// sample periods, 0 < u < 1: y = sum_m x[m] sinc(u + k - m) w((u + k - m) / N). With
// d = u - j for the sample k + j, sin(pi d) = (-1)^j sin(pi u).
void SincWeights(double u, int taps, double* weights)
{
    const KaiserTable& window = KaiserTable::Instance();
    const double n = double(taps);
    // sin(pi u) = sin(pi (1 - u)), and 1 - u is exact for u >= 1/2: just below a sample
    // instant pi u would keep only the rounding of pi and of the product.
    const double sinPiU = std::sin(std::numbers::pi * std::min(u, 1.0 - u));
    // Divisions are most of the cost: by a power of two, d / N is d times 1 / N, exactly.
    const auto fill = [&](auto scaled) {
        for (int j = -(taps - 1); j <= taps; ++j) {
            const double d = u - double(j);
            const double w = window.At(scaled(d)) / (std::numbers::pi * d) * sinPiU;
            weights[j + taps - 1] = (j % 2 == 0) ? w : -w;
        }
    };
    if ((taps & (taps - 1)) == 0) {
        const double inverse = 1.0 / n;
        fill([inverse](double d) { return d * inverse; });
    } else {
        fill([n](double d) { return d / n; });
    }
}

// sum a[i] b[i], in four partial sums that the processor can add side by side.
double Dot(const double* a, const double* b, std::size_t count)
{
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        s0 += a[i] * b[i];
        s1 += a[i + 1] * b[i + 1];
        s2 += a[i + 2] * b[i + 2];
        s3 += a[i + 3] * b[i + 3];
    }
    for (; i < count; ++i)
        s0 += a[i] * b[i];
    return (s0 + s2) + (s1 + s3);
}

// The filter of the settings, its order and ripple brought into their ranges.
AnalogFilterDesign DesignOf(const ReconstructionSettings& settings, double cutoffHz)
{
    const int order = std::clamp(settings.FilterOrder, kMinFilterOrder, kMaxFilterOrder);
    if (settings.Kind == ReconstructionKind::Butterworth)
        return DesignButterworth(order, cutoffHz);
    return DesignChebyshev1(order, std::clamp(settings.RippleDb, kMinRippleDb, kMaxRippleDb), cutoffHz);
}

// The samples that a filter runs through from the unquantised tone's steady state before
// its output is read: kWarmUpTimeConstants of its slowest pole, at most kMaxWarmUpSteps.
std::int64_t WarmUpSteps(const AnalogFilterDesign& design, double sampleRateHz)
{
    // The slowest pole's decay per sample period, -Re q wc T (the poles are in units of wc).
    double slowest = std::numeric_limits<double>::infinity();
    for (const auto& p : design.Poles)
        slowest = std::min(slowest, -p.real());
    const double wanted = std::ceil(kWarmUpTimeConstants / (slowest * kTwoPi * (design.CutoffHz / sampleRateHz)));
    return wanted < double(kMaxWarmUpSteps) ? std::int64_t(wanted) : kMaxWarmUpSteps;
}

// The filter of the settings started at the unquantised signal's steady state at sample
// index n: the sum of each partial's, the filter being linear.
void StartAtSteadyState(HeldFilter& filter, const SampledTone& tone, std::int64_t n)
{
    // A gliding signal's steady state is taken as that of the partials that touch it at n:
    // their frequencies and their arguments there.
    const Signal& signal = tone.Signal;
    const bool glides = signal.Glides();
    const double t = tone.SampleTimeSeconds(n);
    const double scale = glides ? signal.FrequencyAt(t) / signal.FrequencyHz : 1.0;
    const double glided = glides ? signal.GlidedSeconds(t) : 0.0;
    std::vector<std::complex<double>> state(filter.State().size());
    bool first = true;
    for (const Tone& partial : signal.Partials()) {
        const double theta = kTwoPi * partial.FrequencyHz * scale * tone.SamplePeriodSeconds();
        const double phase = glides
            ? std::remainder(ToneArgument(glided, partial.FrequencyHz, partial.PhaseRadians), kTwoPi) - theta * double(n)
            : partial.PhaseRadians;
        std::vector<std::complex<double>> s = filter.SteadyState(n, partial.Amplitude, theta, phase);
        if (first)
            state = std::move(s);
        else
            for (std::size_t k = 0; k < state.size(); ++k)
                state[k] += s[k];
        first = false;
    }
    filter.SetState(n, std::move(state));
}

// The samples first .. first + count - 1 in turn, read a block at a time.
template <class Each>
void SamplesInBlocks(const SampledTone& tone, std::int64_t first, std::int64_t count, std::int64_t overlap, Each&& each)
{
    // Each block holds `overlap` samples more than it moves on by, so that an interval's
    // neighbours are in it.
    constexpr std::int64_t kBlock = 4096;
    std::vector<double> x;
    for (std::int64_t begin = 0; begin < count; begin += kBlock) {
        const std::int64_t length = std::min(kBlock, count - begin);
        x.resize(std::size_t(length + overlap));
        for (std::int64_t i = 0; i < length + overlap; ++i)
            x[std::size_t(i)] = tone.Sample(first + begin + i);
        for (std::int64_t i = 0; i < length; ++i)
            each(begin + i, x.data() + i);
    }
}

} // namespace

double SincKaiserWindow(double x) { return KaiserTable::Instance().At(x); }

void SincWeightsAt(double u, int taps, double* weights) { SincWeights(u, std::clamp(taps, kMinSincTaps, kMaxSincTaps), weights); }

double SincDot(const double* weights, const double* samples, std::size_t count) { return Dot(weights, samples, count); }

// What a run of intervals keeps from one stretch to the next: the next interval, the
// sinc's weights at each node, the filter with its state and its forms at the nodes.
struct IntervalRun::State {
    State(const SampledTone& t, const ReconstructionSettings& s, std::int64_t first, std::vector<double> n)
        : tone(t), settings(s), next(first), nodes(std::move(n)), values(nodes.size())
    {
        const std::size_t points = nodes.size();
        switch (settings.Kind) {
        case ReconstructionKind::ZeroOrderHold:
        case ReconstructionKind::Linear:
            break;
        case ReconstructionKind::Sinc:
            // Every interval weighs its samples alike at the same node: the weights are
            // worked out once per node, and each value is one sum of products.
            taps = std::clamp(settings.SincTaps, kMinSincTaps, kMaxSincTaps);
            weights.resize(points * 2 * std::size_t(taps));
            for (std::size_t j = 0; j < points; ++j)
                if (nodes[j] > 0.0 && nodes[j] < 1.0)
                    SincWeights(nodes[j], taps, weights.data() + j * 2 * std::size_t(taps));
            break;
        case ReconstructionKind::Butterworth:
        case ReconstructionKind::Chebyshev: {
            const double period = tone.SamplePeriodSeconds();
            const AnalogFilterDesign design = DesignOf(settings, EffectiveCutoffHz(settings, tone.SampleRateHz));
            filter.emplace(design, period);
            for (double u : nodes)
                forms.push_back(filter->FormWithin(u * period));
            StartAtSteadyState(*filter, tone, first - WarmUpSteps(design, tone.SampleRateHz));
            while (filter->StepIndex() < first)
                filter->Advance(tone.Sample(filter->StepIndex()));
            break;
        }
        }
    }

    SampledTone tone;
    ReconstructionSettings settings;
    std::int64_t next;
    std::vector<double> nodes, values, weights;
    int taps = 0;
    std::optional<HeldFilter> filter;
    std::vector<HeldFilter::OutputForm> forms;
};

IntervalRun::IntervalRun(const SampledTone& tone, const ReconstructionSettings& settings, std::int64_t first,
    std::vector<double> nodes)
    : state_(std::make_unique<State>(tone, settings, first, std::move(nodes)))
{
}

IntervalRun::~IntervalRun() = default;

void IntervalRun::Next(std::int64_t count, const std::function<void(std::int64_t, const double*)>& visit)
{
    State& s = *state_;
    const std::int64_t first = s.next;
    s.next += count;
    const std::vector<double>& nodes = s.nodes;
    std::vector<double>& values = s.values;
    const std::size_t points = nodes.size();
    switch (s.settings.Kind) {
    case ReconstructionKind::ZeroOrderHold:
        SamplesInBlocks(s.tone, first, count, 0, [&](std::int64_t i, const double* x) {
            std::fill(values.begin(), values.end(), x[0]);
            visit(first + i, values.data());
        });
        return;
    case ReconstructionKind::Linear:
        SamplesInBlocks(s.tone, first, count, 1, [&](std::int64_t i, const double* x) {
            for (std::size_t j = 0; j < points; ++j)
                values[j] = nodes[j] == 1.0 ? x[1] : x[0] + (x[1] - x[0]) * nodes[j];
            visit(first + i, values.data());
        });
        return;
    case ReconstructionKind::Sinc: {
        const int taps = s.taps;
        const std::size_t width = 2 * std::size_t(taps);
        SamplesInBlocks(s.tone, first - taps + 1, count, std::int64_t(width) - 1, [&](std::int64_t i, const double* x) {
            for (std::size_t j = 0; j < points; ++j)
                values[j] = nodes[j] <= 0.0 ? x[taps - 1]
                    : nodes[j] >= 1.0       ? x[taps]
                                            : Dot(s.weights.data() + j * width, x, width);
            visit(first + i, values.data());
        });
        return;
    }
    case ReconstructionKind::Butterworth:
    case ReconstructionKind::Chebyshev: {
        HeldFilter& filter = *s.filter;
        SamplesInBlocks(s.tone, first, count, 0, [&](std::int64_t i, const double* x) {
            for (std::size_t j = 0; j < points; ++j)
                values[j] = filter.OutputWithin(s.forms[j], x[0]);
            visit(first + i, values.data());
            filter.Advance(x[0]);
        });
        return;
    }
    }
}

void ReconstructWithinIntervals(const SampledTone& tone, const ReconstructionSettings& settings, std::int64_t first,
    std::int64_t count, const std::vector<double>& nodes, const std::function<void(std::int64_t, const double*)>& visit)
{
    IntervalRun(tone, settings, first, nodes).Next(count, visit);
}

const ReconstructionRow& ReconstructionRowOf(ReconstructionKind kind)
{
    for (const ReconstructionRow& row : kReconstructionRows)
        if (row.Kind == kind)
            return row;
    return kReconstructionRows[0];
}

std::string SincWindowName() { return "Kaiser, beta 14"; }

double EffectiveCutoffHz(const ReconstructionSettings& settings, double sampleRateHz)
{
    return settings.CutoffHz ? *settings.CutoffHz : sampleRateHz * 0.5;
}

double ReconstructionDelaySeconds(const SampledTone& tone, const ReconstructionSettings& settings)
{
    const double period = tone.SamplePeriodSeconds();
    const double cutoff = EffectiveCutoffHz(settings, tone.SampleRateHz);
    switch (settings.Kind) {
    case ReconstructionKind::Linear:
    case ReconstructionKind::Sinc:
        return 0.0;
    case ReconstructionKind::ZeroOrderHold:
        return period * 0.5;
    case ReconstructionKind::Butterworth:
    case ReconstructionKind::Chebyshev:
        return period * 0.5 + PhaseDelaySeconds(DesignOf(settings, cutoff), tone.Signal.FrequencyHz);
    }
    return 0.0;
}

// What a run keeps from one stretch of its instants to the next: the samples around the
// last instant, the sinc's weights, the filter's state.
struct ReconstructionRun::State {
    State(const SampledTone& t, const ReconstructionSettings& s, double startSeconds, double stepSeconds,
        std::size_t count)
        : tone(t), settings(s), start(startSeconds), step(stepSeconds), total(count), block(tone)
    {
        shift = settings.RemoveDelay ? ReconstructionDelaySeconds(tone, settings) : 0.0;
        taps = std::clamp(settings.SincTaps, kMinSincTaps, kMaxSincTaps);
        if (ReconstructionRowOf(settings.Kind).ReadsTaps)
            weights.resize(2 * std::size_t(taps));
        if (ReconstructionRowOf(settings.Kind).IsFilter) {
            const AnalogFilterDesign design = DesignOf(settings, EffectiveCutoffHz(settings, tone.SampleRateHz));
            filter.emplace(design, tone.SamplePeriodSeconds());
            warmUp = WarmUpSteps(design, tone.SampleRateHz);
            if (count > 0)
                warmUp = std::clamp<std::int64_t>(kMaxFilterSteps / std::int64_t(count), 1, warmUp);
        }
    }

    // The output at k + u sample periods, 0 <= u < 1.
    double At(std::int64_t k, double u)
    {
        switch (settings.Kind) {
        case ReconstructionKind::ZeroOrderHold:
            return block.Range(k, 1)[0];
        case ReconstructionKind::Linear: {
            const double* x = block.Range(k, 2);
            return x[0] + (x[1] - x[0]) * u;
        }
        case ReconstructionKind::Sinc: {
            // Whittaker-Shannon: y(t) = sum_m x[m] sinc(t / T - m) w((t / T - m) / N), over
            // the N samples on either side of t / T = k + u.
            const double* x = block.Range(k - taps + 1, 2 * std::int64_t(taps));
            if (u == 0.0)
                return x[taps - 1];
            SincWeights(u, taps, weights.data());
            return Dot(weights.data(), x, weights.size());
        }
        case ReconstructionKind::Butterworth:
        case ReconstructionKind::Chebyshev: {
            HeldFilter& f = *filter;
            if (!started || k < f.StepIndex() || k - f.StepIndex() > warmUp) {
                StartAtSteadyState(f, tone, k - warmUp);
                started = true;
            }
            while (f.StepIndex() < k)
                f.Advance(block.Range(f.StepIndex(), 1)[0]);
            // Many instants fall within one sample interval: its sample is read from the
            // block, not made again for each.
            return f.OutputWithin(u * tone.SamplePeriodSeconds(), block.Range(k, 1)[0]);
        }
        }
        return kNaN;
    }

    SampledTone tone;
    ReconstructionSettings settings;
    double start, step, shift = 0.0;
    std::size_t total, done = 0;
    SampleBlock block;
    int taps = 0;
    std::vector<double> weights;
    std::optional<HeldFilter> filter;
    std::int64_t warmUp = 0;
    bool started = false;
};

ReconstructionRun::ReconstructionRun(const SampledTone& tone, const ReconstructionSettings& settings,
    double startSeconds, double stepSeconds, std::size_t count)
    : state_(std::make_unique<State>(tone, settings, startSeconds, stepSeconds, count))
{
}

ReconstructionRun::~ReconstructionRun() = default;

std::size_t ReconstructionRun::Next(double* out, std::size_t count)
{
    State& s = *state_;
    const std::size_t n = std::min(count, s.total - s.done);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = s.start + double(s.done + i) * s.step + s.shift;
        const double position = t * s.tone.SampleRateHz;
        if (!(std::fabs(position) < kMaxSamplePosition)) {
            out[i] = kNaN;
            continue;
        }
        const double floorPosition = std::floor(position);
        out[i] = s.At(std::int64_t(floorPosition), position - floorPosition);
    }
    s.done += n;
    return n;
}

std::vector<double> Reconstruct(const SampledTone& tone, const ReconstructionSettings& settings, double startSeconds,
    double stepSeconds, std::size_t count)
{
    std::vector<double> out(count);
    ReconstructionRun(tone, settings, startSeconds, stepSeconds, count).Next(out.data(), count);
    return out;
}

} // namespace dsp
