#include "dsp/Measurement.h"

#include "dsp/AnalogFilter.h"
#include "dsp/Decibels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <numbers>
#include <vector>

namespace dsp {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTwoPi = 6.283185307179586;
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

// The Gauss-Legendre points of each interval: kBaseNodes where the tone and the output
// make at most half a cycle in it, as many more as they make cycles beyond, up to
// kMaxNodes. Eight points integrate a polynomial of degree 15 exactly, and leave no gap
// wider than a fifth of a half cycle for the peak's scan.
constexpr int kBaseNodes = 8;
constexpr int kMaxNodes = 512;
// The peak is refined in the kPeakCandidates intervals of the largest values, by
// kRefineRounds scans of kRefinePoints points, each over the neighbours of the last one's
// largest point.
constexpr std::size_t kPeakCandidates = 4;
constexpr int kRefinePoints = 17;
constexpr int kRefineRounds = 2;
// Positions (in sample periods) beyond this are not indexed, as in the reconstructions.
constexpr double kMaxPosition = 4.0e18;

// The Gauss-Legendre rule of n points on [0, 1]: the roots of the Legendre polynomial P_n
// by Newton's method from Tricomi's estimate, and their weights 2 / ((1 - x^2) P_n'(x)^2),
// both halved for the unit interval.
void GaussLegendre(int n, std::vector<double>& nodes, std::vector<double>& weights)
{
    nodes.assign(std::size_t(n), 0.0);
    weights.assign(std::size_t(n), 0.0);
    for (int i = 0; i < (n + 1) / 2; ++i) {
        double x = std::cos(std::numbers::pi * (i + 0.75) / (n + 0.5));
        double derivative = 1.0;
        for (int iteration = 0; iteration < 100; ++iteration) {
            double p0 = 1.0, p1 = x; // P_0 and P_1, then on by the three-term recurrence
            for (int k = 2; k <= n; ++k) {
                const double p2 = ((2.0 * k - 1.0) * x * p1 - (k - 1.0) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            derivative = n * (x * p1 - p0) / (x * x - 1.0);
            const double step = p1 / derivative;
            x -= step;
            if (std::fabs(step) < 1e-16)
                break;
        }
        const double w = 1.0 / ((1.0 - x * x) * derivative * derivative);
        nodes[std::size_t(i)] = 0.5 * (1.0 - x);
        nodes[std::size_t(n - 1 - i)] = 0.5 * (1.0 + x);
        weights[std::size_t(i)] = weights[std::size_t(n - 1 - i)] = w;
    }
}

// The cycles that the signal's highest partial, and a filter's fastest poles, make in one
// sample interval, over half a cycle: the factor by which an interval needs more points.
double CyclesFactor(const SampledTone& tone, const ReconstructionSettings& settings)
{
    double cycles = tone.Signal.HighestHz() / tone.SampleRateHz;
    if (ReconstructionRowOf(settings.Kind).IsFilter)
        cycles = std::max(cycles, EffectiveCutoffHz(settings, tone.SampleRateHz) / tone.SampleRateHz);
    return std::max(1.0, 2.0 * cycles);
}

// The work of one sample interval, in multiply-adds or their like: the sample, each
// partial's sine and cosine at the interval and the bookkeeping; each partial at each of
// the rule's points and at both ends; the reconstruction at each of the rule's points (the
// sinc's products, the filters' complex ones; at the ends the sinc's value is a sample).
double WorkPerInterval(const ReconstructionSettings& settings, double nodes, double partials)
{
    double perNode = 0.0, perInterval = 300.0 * partials + 15.0 * partials * (nodes + 2.0);
    switch (settings.Kind) {
    case ReconstructionKind::ZeroOrderHold:
        perNode = 1.0;
        break;
    case ReconstructionKind::Linear:
        perNode = 2.0;
        break;
    case ReconstructionKind::Sinc:
        perNode = 2.0 * std::clamp(settings.SincTaps, kMinSincTaps, kMaxSincTaps);
        break;
    case ReconstructionKind::Butterworth:
    case ReconstructionKind::Chebyshev: {
        const double order = std::clamp(settings.FilterOrder, kMinFilterOrder, kMaxFilterOrder);
        perNode = 8.0 * order;
        perInterval += 8.0 * order * 3.0; // the ends, and the step to the next interval
        break;
    }
    }
    return perInterval + nodes * perNode;
}

// The work of the signal's value at a point in partials: a recording's windowed sinc costs
// some forty.
double PartialsWork(const Signal& signal)
{
    return signal.Recorded() ? 40.0 : double(std::max<std::size_t>(signal.Partials().size(), 1));
}

// The number of samples q after which a partial's samples repeat, f T q being a whole
// number p to the precision of a double, from the continued fraction of f T; 0 when no q
// up to maxQ does.
std::int64_t RepeatingPartial(double frequencyHz, double samplePeriodSeconds, double maxQ)
{
    const double r = std::fabs(frequencyHz * samplePeriodSeconds);
    if (!std::isfinite(r))
        return 0;
    if (r == 0.0)
        return 1;
    // Convergents h / k of r = a0 + 1 / (a1 + 1 / (a2 + ...)).
    double hPrevious = 1.0, h = std::floor(r), kPrevious = 0.0, k = 1.0;
    long double rest = (long double)r - h;
    for (int term = 0; term < 64 && k <= maxQ; ++term) {
        if (h >= 1.0 && std::fabs(r * k - h) <= 8.0 * kEpsilon * h)
            return std::int64_t(k);
        if (rest == 0.0)
            return 0;
        const long double inverse = 1.0L / rest;
        const double a = double(std::floor(inverse));
        rest = inverse - a;
        const double hNext = a * h + hPrevious, kNext = a * k + kPrevious;
        hPrevious = h;
        kPrevious = k;
        h = hNext;
        k = kNext;
    }
    return 0;
}

// The number of samples after which the signal's samples repeat: the least common multiple
// of its partials', 0 when that is above maxQ or a partial's does not repeat. Without
// dither or noise shaping equal samples follow, and every reconstruction's error repeats
// with them.
std::int64_t RepeatingSamples(const SampledTone& tone, double maxQ)
{
    const Quantizer& q = tone.Quantize;
    if ((q.Quantizes() && (q.Dither != DitherKind::None || q.Shaping != NoiseShaping::None)) || tone.Signal.Recorded())
        return 0;
    std::int64_t all = 1;
    for (const Tone& partial : tone.Signal.Partials()) {
        const std::int64_t one = RepeatingPartial(partial.FrequencyHz, tone.SamplePeriodSeconds(), maxQ);
        if (one == 0)
            return 0;
        all = all / std::gcd(all, one) * one;
        if (!(double(all) <= maxQ))
            return 0;
    }
    return all;
}

// A stretch [A, B] of sample interval K, as fractions of it (0 <= A < B <= 1).
struct Piece {
    std::int64_t K;
    double A, B;
};

// The scan of one measurement: the error's integral over each piece, its largest value,
// and the pieces where the largest values lie, to be refined.
class ErrorScan {
public:
    ErrorScan(const SampledTone& tone, const ReconstructionSettings& settings, int nodes) : tone_(tone)
    {
        GaussLegendre(nodes, rule_, ruleWeights_);
        shift_ = settings.RemoveDelay ? ReconstructionDelaySeconds(tone, settings) : 0.0;
        for (const Tone& partial : tone.Signal.Partials())
            theta_.push_back(kTwoPi * partial.FrequencyHz * tone.SamplePeriodSeconds());
        raw_ = settings;
        raw_.RemoveDelay = false;
    }

    // Where the span starts in the reconstruction's own time, in sample periods.
    double StartPosition() const { return shift_ * tone_.SampleRateHz; }

    // The integrals of e^2 over intervals first .. first + count - 1 in their own time
    // (sample periods), each whole, into integrals (one per interval).
    void Whole(std::int64_t first, std::int64_t count, std::vector<double>& integrals)
    {
        integrals.assign(std::size_t(count), 0.0);
        Scan(first, count, 0.0, 1.0, [&](std::int64_t k, double integral) { integrals[std::size_t(k - first)] = integral; });
    }

    // The integral of e^2 over one piece.
    double Part(const Piece& piece)
    {
        double result = 0.0;
        Scan(piece.K, 1, piece.A, piece.B, [&](std::int64_t, double integral) { result = integral; });
        return result;
    }

    // The largest |e| found, after refining it around the largest values of the scan.
    double Peak()
    {
        for (const Candidate& c : candidates_) {
            double lo = c.Lo, hi = c.Hi;
            for (int round = 0; round < kRefineRounds && hi > lo; ++round) {
                std::vector<double> u(kRefinePoints);
                for (int i = 0; i < kRefinePoints; ++i)
                    u[std::size_t(i)] = lo + (hi - lo) * i / (kRefinePoints - 1);
                u.back() = hi;
                std::vector<double> magnitude(u.size());
                Errors(c.K, 1, u, [&](std::int64_t, const double* e) {
                    for (std::size_t i = 0; i < u.size(); ++i)
                        magnitude[i] = std::fabs(e[i]);
                });
                const std::size_t best = std::size_t(std::max_element(magnitude.begin(), magnitude.end()) - magnitude.begin());
                Note(magnitude[best]);
                lo = u[best == 0 ? 0 : best - 1];
                hi = u[std::min(best + 1, u.size() - 1)];
            }
        }
        return peak_;
    }

private:
    struct Candidate {
        double Estimate;
        std::int64_t K;
        double Lo, Hi;
    };

    void Note(double magnitude)
    {
        if (std::isnan(magnitude))
            invalid_ = true;
        peak_ = invalid_ ? kNaN : std::max(peak_, magnitude);
    }

    // The errors at the fractions u of intervals first .. first + count - 1: each partial
    // of the ideal signal at t = (k + u) T - shift, A sin(theta k + alpha(u)), alpha(u) =
    // theta u + phi - 2 pi f shift, from one sine and cosine of theta k per interval.
    template <class Visit>
    void Errors(std::int64_t first, std::int64_t count, const std::vector<double>& u, Visit&& visit)
    {
        const std::vector<Tone>& partials = tone_.Signal.Partials();
        const std::size_t n = u.size();
        std::vector<double> cosAlpha(n * partials.size()), sinAlpha(n * partials.size()), e(n);
        for (std::size_t p = 0; p < partials.size(); ++p)
            for (std::size_t j = 0; j < n; ++j) {
                const Tone& partial = partials[p];
                const double alpha = theta_[p] * u[j] + partial.PhaseRadians - kTwoPi * partial.FrequencyHz * shift_;
                cosAlpha[p * n + j] = std::cos(alpha) * partial.Amplitude;
                sinAlpha[p * n + j] = std::sin(alpha) * partial.Amplitude;
            }
        ReconstructWithinIntervals(tone_, raw_, first, count, u, [&](std::int64_t k, const double* y) {
            if (partials.empty())
                for (std::size_t j = 0; j < n; ++j)
                    e[j] = -y[j];
            for (std::size_t p = 0; p < partials.size(); ++p) {
                const double phase = theta_[p] * double(k);
                const double s = std::sin(phase), c = std::cos(phase);
                const double* ca = cosAlpha.data() + p * n;
                const double* sa = sinAlpha.data() + p * n;
                if (p == 0)
                    for (std::size_t j = 0; j < n; ++j)
                        e[j] = s * ca[j] + c * sa[j];
                else
                    for (std::size_t j = 0; j < n; ++j)
                        e[j] += s * ca[j] + c * sa[j];
            }
            if (tone_.Signal.Recorded()) {
                // A recording has no partials: its signal at each point.
                const double period = tone_.SamplePeriodSeconds();
                for (std::size_t j = 0; j < n; ++j)
                    e[j] = tone_.Signal.ValueAt((double(k) + u[j]) * period - shift_) - y[j];
            } else if (!partials.empty()) {
                for (std::size_t j = 0; j < n; ++j)
                    e[j] -= y[j];
            }
            visit(k, e.data());
        });
    }

    // Scans the fractions a .. b of each interval: the rule's points, and both ends.
    template <class Each>
    void Scan(std::int64_t first, std::int64_t count, double a, double b, Each&& each)
    {
        std::vector<double> u{a};
        for (double x : rule_)
            u.push_back(a + (b - a) * x);
        u.push_back(b);
        const double width = b - a;
        Errors(first, count, u, [&](std::int64_t k, const double* e) {
            double integral = 0.0;
            std::size_t best = 0;
            for (std::size_t j = 0; j < u.size(); ++j) {
                if (j > 0 && j + 1 < u.size())
                    integral += ruleWeights_[j - 1] * e[j] * e[j];
                if (std::fabs(e[j]) > std::fabs(e[best]) || std::isnan(e[j]))
                    best = j;
            }
            Note(std::fabs(e[best]));
            Consider(k, u, e, best);
            each(k, integral * width);
        });
    }

    // Keeps the interval among the candidates if its largest value, estimated by the
    // parabola through its largest point and their neighbours, is among the largest.
    void Consider(std::int64_t k, const std::vector<double>& u, const double* e, std::size_t best)
    {
        const std::size_t last = u.size() - 1;
        const double m = std::fabs(e[best]);
        double estimate = m;
        if (best > 0 && best < last) {
            const double x0 = u[best - 1], x1 = u[best], x2 = u[best + 1];
            const double y0 = std::fabs(e[best - 1]), y2 = std::fabs(e[best + 1]);
            const double d0 = (x1 - x0) * (m - y2), d2 = (x1 - x2) * (m - y0);
            const double denominator = d0 - d2;
            if (denominator != 0.0) {
                const double vertex = x1 - 0.5 * ((x1 - x0) * d0 - (x1 - x2) * d2) / denominator;
                // The parabola's value at its vertex, from its Lagrange form.
                const double l0 = (vertex - x1) * (vertex - x2) / ((x0 - x1) * (x0 - x2));
                const double l1 = (vertex - x0) * (vertex - x2) / ((x1 - x0) * (x1 - x2));
                const double l2 = (vertex - x0) * (vertex - x1) / ((x2 - x0) * (x2 - x1));
                estimate = std::max(m, y0 * l0 + m * l1 + y2 * l2);
            }
        }
        if (candidates_.size() == kPeakCandidates && !(estimate > candidates_.back().Estimate))
            return;
        const Candidate c{estimate, k, u[best == 0 ? 0 : best - 1], u[std::min(best + 1, last)]};
        if (candidates_.size() == kPeakCandidates)
            candidates_.pop_back();
        const auto at = std::find_if(candidates_.begin(), candidates_.end(),
            [&](const Candidate& other) { return estimate > other.Estimate; });
        candidates_.insert(at, c);
    }

    const SampledTone& tone_;
    ReconstructionSettings raw_;
    std::vector<double> rule_, ruleWeights_;
    double shift_ = 0.0;
    std::vector<double> theta_; // each partial's advance in one sample period, radians
    double peak_ = 0.0;
    bool invalid_ = false;
    std::vector<Candidate> candidates_; // the largest estimate first
};

// The mean of e^2 over the span [p0, p0 + length] of the reconstruction's own time (in
// sample periods), and the peak into scan, the intervals wholly inside it being those
// from first + 1 on. With `repeat` > 0, equal to the error's period in samples and at most
// the whole intervals' count, only one period of them is scanned.
double MeanSquare(ErrorScan& scan, double p0, double length, std::int64_t repeat)
{
    const double p1 = p0 + length;
    const double floor0 = std::floor(p0);
    const auto first = std::int64_t(floor0);
    const auto last = std::int64_t(std::ceil(p1)) - 1; // the interval of the span's end
    if (last <= first)
        return scan.Part(Piece{first, p0 - floor0, p1 - floor0}) / length;
    const std::int64_t whole = last - first - 1;
    double sum = scan.Part(Piece{first, p0 - floor0, 1.0});
    std::vector<double> integrals;
    std::int64_t end = last;
    if (repeat > 0) {
        // whole = periods x repeat + rest: every period's intervals, then the first rest
        // of one more; the end's interval is the one a whole number of periods before it.
        scan.Whole(first + 1, repeat, integrals);
        double period = 0.0, rest = 0.0;
        for (double v : integrals)
            period += v;
        for (std::int64_t i = 0; i < whole % repeat; ++i)
            rest += integrals[std::size_t(i)];
        sum += double(whole / repeat) * period + rest;
        end = first + 1 + whole % repeat;
    } else {
        scan.Whole(first + 1, whole, integrals);
        for (double v : integrals)
            sum += v;
    }
    sum += scan.Part(Piece{end, 0.0, p1 - double(last)});
    return sum / length;
}

} // namespace

ErrorFigures MeasureError(const SampledTone& tone, const ReconstructionSettings& settings, double spanSamples,
    double maxSamples)
{
    const double rate = tone.SampleRateHz;
    if (!(spanSamples > 0.0) || !std::isfinite(spanSamples) || !(rate > 0.0) || !std::isfinite(rate)
        || !std::isfinite(tone.SamplePeriodSeconds()) || !(maxSamples >= 1.0))
        return ErrorFigures{kNaN, kNaN, 0.0, false};

    const int nodes = int(std::min(std::ceil(kBaseNodes * CyclesFactor(tone, settings)), double(kMaxNodes)));
    ErrorScan scan(tone, settings, nodes);
    const double p0 = scan.StartPosition();
    const double intervals = std::floor(kMaxMeasureWork / WorkPerInterval(settings, nodes, PartialsWork(tone.Signal)));
    if (!(std::fabs(p0) < kMaxPosition))
        return ErrorFigures{kNaN, kNaN, 0.0, false};

    // The whole span, one period of its repeating error, or its first 2^k sample periods
    // (also where the span's end lies beyond the samples that can be indexed).
    double length = spanSamples;
    std::int64_t repeat = 0;
    bool whole = true;
    const bool indexed = std::fabs(p0) + spanSamples < kMaxPosition;
    if (spanSamples > maxSamples || spanSamples + 2.0 > intervals || !indexed) {
        repeat = spanSamples > maxSamples || !indexed ? 0 : RepeatingSamples(tone, intervals - 2.0);
        if (repeat == 0 || double(repeat) + 2.0 > spanSamples) {
            repeat = 0;
            whole = false;
            length = std::exp2(std::floor(std::log2(std::max(1.0, std::min(maxSamples, intervals - 2.0)))));
        }
    }

    const double meanSquare = MeanSquare(scan, p0, length, repeat);
    const double peak = scan.Peak();
    if (std::isnan(meanSquare) || std::isnan(peak))
        return ErrorFigures{kNaN, kNaN, length, whole};
    return ErrorFigures{GainToDecibels(std::sqrt(meanSquare) / kFullScaleSineRms), GainToDecibels(peak), length, whole};
}

} // namespace dsp
