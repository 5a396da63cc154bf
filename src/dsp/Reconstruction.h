#pragma once
// The reconstructions of a sampled tone: the ways a converter can turn samples back into a
// signal in continuous time, each evaluated exactly at any instant.

#include "dsp/Tone.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dsp {

enum class ReconstructionKind {
    ZeroOrderHold, // each sample held until the next one: the staircase
    Linear,        // the samples joined by straight lines (the main window's output)
    Sinc,          // ideal band-limited: a windowed sinc over the samples on either side
    Butterworth,   // the staircase through an analog Butterworth low-pass
    Chebyshev,     // the staircase through an analog Chebyshev type I low-pass
};

// What the program knows of each reconstruction beside its code: the names it goes by and
// the settings it reads. The lab's lamps, corvelle-render's --filter and its --help, the
// settings' checks and the fuzzers all take their reconstructions from this table, in its
// order. The code that computes a reconstruction (evaluation, magnitude response, delay,
// sound) switches on the kind, each case in one place of its own file: a new
// reconstruction is a row here and a case in each of those switches, which the compiler's
// -Wswitch names.
struct ReconstructionRow {
    ReconstructionKind Kind;
    std::string_view Key;        // corvelle-render's --filter value
    std::string_view WindowText; // the lab's caption beside its lamp, without the colon
    std::string_view Tag;        // the lab's controls' names: "Label" + Tag, "ALed" + Tag
    std::string_view Help;       // what --help says of it, in lines of at most 41 columns
    bool ReadsTaps;              // the sinc's samples per side
    bool IsFilter;               // an analog filter on the staircase: reads order and cutoff
    bool ReadsRipple;            // the Chebyshev's ripple
};

inline constexpr ReconstructionRow kReconstructionRows[] = {
    {ReconstructionKind::ZeroOrderHold, "zoh", "Zero-Order Hold", "Hold", "each sample held: the staircase", false,
        false, false},
    {ReconstructionKind::Linear, "linear", "Linear Interp", "Linear", "the samples joined by straight lines", false,
        false, false},
    {ReconstructionKind::Sinc, "sinc", "Band-Limited (Sinc)", "Sinc", "ideal band-limited, a windowed sinc", true,
        false, false},
    {ReconstructionKind::Butterworth, "butterworth", "Butterworth", "Butterworth",
        "the staircase through a Butterworth\nlow-pass", false, true, false},
    {ReconstructionKind::Chebyshev, "chebyshev", "Chebyshev", "Chebyshev",
        "the staircase through a Chebyshev type I\nlow-pass", false, true, true},
};
inline constexpr std::size_t kReconstructionCount = std::size(kReconstructionRows);

// The row of a kind: every kind has one (the table's test sees to that).
const ReconstructionRow& ReconstructionRowOf(ReconstructionKind kind);

inline constexpr int kMinSincTaps = 1;
inline constexpr int kMaxSincTaps = 1024;
inline constexpr int kDefaultSincTaps = 128;

// Instants beyond this many sample periods from time 0 are not reconstructed (they come
// out as NaN): the sample index must fit 64 bits with room for the taps on either side.
inline constexpr double kMaxSamplePosition = 4.0e18;

struct ReconstructionSettings {
    ReconstructionKind Kind = ReconstructionKind::Sinc;
    // Values out of their ranges are brought into them.
    int SincTaps = kDefaultSincTaps; // samples on each side of the instant, 1 to 1024
    int FilterOrder = 4;             // 1 to 10
    double RippleDb = 1.0;           // Chebyshev's passband ripple, 0.1 to 3 dB
    std::optional<double> CutoffHz;  // the filters' cutoff; none means half the sample rate
    bool RemoveDelay = false;        // shift the output back by its delay at the tone's frequency
};

// The name of the window that shapes the sinc, as the lab shows it ("Kaiser, beta 14").
std::string SincWindowName();
// The Kaiser window's beta.
inline constexpr double kSincKaiserBeta = 14.0;
// That window at x: I0(beta sqrt(1 - x^2)) / I0(beta) for |x| <= 1, 0 beyond; from a table,
// within about 1e-9 of its peak.
double SincKaiserWindow(double x);

// The cutoff of the filters: the settings' own, or half the sample rate.
double EffectiveCutoffHz(const ReconstructionSettings& settings, double sampleRateHz);

// The delay of the reconstruction at the tone's frequency, in seconds: 0 for the linear
// and the sinc reconstructions, which are symmetric; half a sample period for the hold;
// for the filters the hold's half period plus the filter's phase delay at the tone's
// frequency. This is the delay that RemoveDelay takes away.
double ReconstructionDelaySeconds(const SampledTone& tone, const ReconstructionSettings& settings);

// The reconstruction at the instants start + i x step, i = 0 .. count - 1 (step > 0). With
// RemoveDelay each instant t shows the output at t + delay. The sample rate must be
// positive and finite. The filters start from the steady state of the unquantised tone's
// staircase far enough before the first instant that what the quantisation changes has
// died away, so the output is the one a filter that has always run would give.
std::vector<double> Reconstruct(const SampledTone& tone, const ReconstructionSettings& settings, double startSeconds,
    double stepSeconds, std::size_t count);

// The same instants as Reconstruct's, made a stretch at a time in rising order: Next gives
// the values that Reconstruct gives for the whole run of count instants, however the run
// is cut, and keeps only what the next instants need (the samples near the last one, a
// filter's state).
class ReconstructionRun {
public:
    ReconstructionRun(const SampledTone& tone, const ReconstructionSettings& settings, double startSeconds,
        double stepSeconds, std::size_t count);
    ~ReconstructionRun();
    ReconstructionRun(const ReconstructionRun&) = delete;
    ReconstructionRun& operator=(const ReconstructionRun&) = delete;

    // Writes the next instants' values to out, at most count of them; returns how many.
    std::size_t Next(double* out, std::size_t count);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The reconstruction inside the sample intervals first .. first + count - 1, each from its
// sample instant k T to the next, at the fractions nodes[j] of it (0 <= nodes[j] <= 1):
// the output at (k + nodes[j]) sample periods in the reconstruction's own time, as
// Reconstruct gives it without RemoveDelay (which is not read here). Within an interval
// every reconstruction is smooth, since the hold, and the filters' input with it, change
// only at the sample instants; a node of 1 gives the limit at the interval's end approached
// from inside (the hold's sample k, not k + 1). For each interval in rising order,
// visit(k, values) is given the values at the nodes. The set-up of each node (the sinc's
// weights, the filters' exponentials) is shared by every interval. The sample rate must be
// positive and finite, and the indices first - 1024 to first + count + 1024 well inside
// the 64-bit range.
void ReconstructWithinIntervals(const SampledTone& tone, const ReconstructionSettings& settings, std::int64_t first,
    std::int64_t count, const std::vector<double>& nodes, const std::function<void(std::int64_t, const double*)>& visit);

// The weights of the samples k - N + 1 .. k + N (N = taps, 1 to 1024) in the windowed sinc
// at the instant k + u sample periods, 0 < u < 1, 2N of them, as the sinc reconstruction
// weighs them; and their sum of products with the samples, as it adds them.
void SincWeightsAt(double u, int taps, double* weights);
double SincDot(const double* weights, const double* samples, std::size_t count);

// The same intervals from first on, visited a stretch at a time in rising order: Next
// visits the next count intervals, as one call of ReconstructWithinIntervals over all of
// them would (a filter's state goes on from one stretch to the next).
class IntervalRun {
public:
    IntervalRun(const SampledTone& tone, const ReconstructionSettings& settings, std::int64_t first,
        std::vector<double> nodes);
    ~IntervalRun();
    IntervalRun(const IntervalRun&) = delete;
    IntervalRun& operator=(const IntervalRun&) = delete;

    void Next(std::int64_t count, const std::function<void(std::int64_t, const double*)>& visit);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace dsp
