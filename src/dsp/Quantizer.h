#pragma once
// The quantiser that turns a sample's value into one of the levels of the word length.
// It is a small value type built from its design numbers (the rule, the step, the dither
// and its seed, the noise shaping), with methods that evaluate it, so that other rules can
// take its place without touching the reconstructions that read its samples.

#include <string_view>
#include <cstdint>

namespace dsp {

enum class QuantizerKind {
    // The main window's rule: u = v + step / 2, then floor(u / step) x step for u > 0 and
    // ceil(u / step) x step otherwise. Values from -step / 2 up to (not including)
    // +step / 2 give 0, but a negative value below -step / 2 lands one step nearer to zero
    // than rounding to nearest would. Nothing is clipped: the main window draws values
    // beyond full scale as they are.
    MainWindow,
    // A converter's rule: round to nearest, mid-tread, round(v / step) x step, halves away
    // from zero (0 is a level), then clipped to the converter's codes, the levels that lie
    // within [-1, 1): from SmallestLevel() up to LargestLevel().
    Nearest,
    // No quantisation at all: every value passes as it is.
    None,
};

// Noise added to each value before it is rounded, from a generator that gives the same
// numbers for the same seed and sample index, so that every picture repeats.
enum class DitherKind {
    None,
    Rectangular, // RPDF: uniform over one step, -step / 2 to +step / 2
    Triangular,  // TPDF: the sum of two independent RPDF values, -step to +step
};

enum class NoiseShaping {
    None,
    // First-order error feedback: v[n] = x[n] - e[n - 1], y[n] = Q(v[n] + d[n]),
    // e[n] = y[n] - v[n], so y[n] = x[n] + e[n] - e[n - 1]: the error spectrum is tilted by
    // |1 - z^-1|^2 = 4 sin^2(pi f / fs), pushed away from 0 Hz towards half the sample rate.
    FirstOrder,
};

// The quantisers', dithers' and shapings' names: the lab's lamps, corvelle-render's keys
// for --quantiser, --dither and --shaping (its messages list them in the tables' order)
// and the fuzzers' ranges come from these tables.
template <class KindType>
struct QuantizerChoiceRow {
    KindType Kind;
    std::string_view Key;        // the command line's
    std::string_view WindowText; // the lab's caption beside its lamp, without the colon
    std::string_view Tag;        // the lab's controls' names: "Label" + Tag, "ALed" + Tag
};

inline constexpr QuantizerChoiceRow<QuantizerKind> kQuantizerRows[] = {
    {QuantizerKind::Nearest, "nearest", "Nearest", "Nearest"},
    {QuantizerKind::MainWindow, "main", "Main Rule", "MainRule"},
};
inline constexpr QuantizerChoiceRow<DitherKind> kDitherRows[] = {
    {DitherKind::None, "none", "None", "DitherNone"},
    {DitherKind::Rectangular, "rpdf", "RPDF", "Rpdf"},
    {DitherKind::Triangular, "tpdf", "TPDF", "Tpdf"},
};
// The lab shows the shaping as one switch, which the second row names.
inline constexpr QuantizerChoiceRow<NoiseShaping> kShapingRows[] = {
    {NoiseShaping::None, "none", "", ""},
    {NoiseShaping::FirstOrder, "first", "Noise Shaping", "Shaping"},
};

// The shaping's error feedback starts afresh (e = 0) at every multiple of this many
// sample indices, so that any sample can be computed from a bounded run of its
// predecessors. One sample in this many is left unshaped; the spectrum and the measured
// figures read samples from index 0, inside one such run.
inline constexpr std::int64_t kShapingRunLength = std::int64_t(1) << 16;
// Those long runs cover the indices from -kShapedExactSamples up to (not including)
// kShapedExactSamples. Beyond them the feedback starts afresh at every multiple of
// kShapingShortRunLength, so that a sample far out costs a few steps instead of most of a
// long run: a view of a huge span, which reads samples spread over all of it, stays quick.
// Those samples are shaped the same way, by a feedback of shorter memory; a view says so.
inline constexpr std::int64_t kShapedExactSamples = std::int64_t(1) << 20;
inline constexpr std::int64_t kShapingShortRunLength = 16;

struct Quantizer {
    QuantizerKind Kind = QuantizerKind::MainWindow;
    double Step = 2.0 / 65536.0; // the distance between levels, full scale being -1 to +1
    DitherKind Dither = DitherKind::None;
    std::uint64_t Seed = 0;
    NoiseShaping Shaping = NoiseShaping::None;

    // The main window's quantiser of the given word length: step 2 / 2^bits, bits a real
    // number. A word length whose step is not a positive finite number (2^bits beyond the
    // double range either way) gives the quantiser that passes values unchanged.
    static Quantizer MainWindowRule(double bits);
    // Rounding to nearest at the given word length, with the same step and the same rule
    // for steps that are not positive and finite.
    static Quantizer NearestRule(double bits);
    static Quantizer Unquantized() { return Quantizer{QuantizerKind::None, 0.0}; }

    // Whether values are quantised at all (a positive finite step and a rule).
    bool Quantizes() const;
    // Whether the rule clips at the converter's codes: rounding to nearest with a step.
    bool Clips() const { return Kind == QuantizerKind::Nearest && Quantizes(); }
    // The converter's largest and smallest codes: k x Step for the largest and the smallest
    // whole k with k x Step in [-1, 1). For a whole word length b that is 1 - 2^(1 - b) and
    // -1, two's complement; at 16.5 bits +/-46340 steps; below 1 bit 0 alone. Where the
    // levels are finer than the doubles just below 1 (beyond 53 bits), the largest is the
    // largest double below 1. Meaningful where Clips().
    double LargestLevel() const;
    double SmallestLevel() const;
    // The rule's level for the value before any clip: round to nearest, or the main
    // window's rule; the value itself when nothing is quantised.
    double Round(double value) const;
    // The level brought within the converter's codes where the rule clips; the level as it
    // is otherwise. NaN passes.
    double Clip(double level) const;
    // The dither added to the value of sample n before rounding; 0 without dither or when
    // nothing is quantised.
    double DitherAt(std::int64_t n) const;
};

} // namespace dsp
