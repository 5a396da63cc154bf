/*
 * Turns a tone and its settings into a list of sinusoidal partials, filters that list in front of
 * the sampler, and tells where each partial folds. MakeSignal finds the kind's row in the table
 * and calls that row's function; the harmonic waveforms hand their coefficients and phase offsets
 * to Series, while the sine and the two tones build their lists directly. ApplyAntiAlias takes a
 * finished Signal and returns a new one, or, for a recording, changes at most its band limit. No
 * state is kept between calls, so equal arguments give equal partials.
 */
#include "dsp/Signals.h"

#include "dsp/AnalogFilter.h"
#include "dsp/Decibels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The harmonics n = first, first + step, ... of the tone, while n f lies within
// kMaxPartialHz and there are fewer than `most` (the first always), each
// coefficient(n) x A at n f and the phase n phi + offset(n); harmonics whose coefficient
// is 0 are left out but counted as taken.
template <class Coefficient, class Offset>
std::vector<Tone> Series(const Tone& tone, int first, int step, std::size_t most, Coefficient&& coefficient,
    Offset&& offset)
{
    std::vector<Tone> partials;
    std::size_t taken = 0;
    // The limit at 1 MHz includes 1 MHz itself: a 1 kHz square takes n = 1, 3 .. 999, which is 500
    // partials, and a 3 kHz sawtooth stops after n = 333. The test on `taken` lets the first
    // harmonic through whatever its frequency.
    for (int n = first; taken < std::min(most, kMaxPartials); n += step) {
        const double hz = double(n) * tone.FrequencyHz;
        if (taken > 0 && !(std::fabs(hz) <= kMaxPartialHz))
            break;
        ++taken;
        const double c = coefficient(n);
        if (c == 0.0)
            continue;
        // Harmonic 1 keeps the tone's phase as it is; the others' within one turn.
        const double phase = n == 1 && offset(n) == 0.0 ? tone.PhaseRadians
                                                         : std::remainder(double(n) * tone.PhaseRadians + offset(n), kTwoPi);
        partials.push_back(Tone{hz, c * tone.Amplitude, phase});
    }
    return partials;
}

// Exactly 0, which Series tests for when it passes harmonic 1's phase through unwrapped.
double NoOffset(int) { return 0.0; }

// (-1)^k.
double Sign(int k) { return k % 2 == 0 ? 1.0 : -1.0; }

} // namespace

std::vector<Tone> SinePartials(const Tone& tone, const SignalSettings&) { return {tone}; }

std::vector<Tone> SquarePartials(const Tone& tone, const SignalSettings&)
{
    return Series(tone, 1, 2, kMaxPartials, [](int n) { return 4.0 / (kPi * n); }, NoOffset);
}

std::vector<Tone> SawtoothPartials(const Tone& tone, const SignalSettings&)
{
    return Series(tone, 1, 1, kMaxPartials, [](int n) { return Sign(n + 1) * 2.0 / (kPi * n); }, NoOffset);
}

std::vector<Tone> TrianglePartials(const Tone& tone, const SignalSettings&)
{
    // For odd n, (n - 1) / 2 counts 0, 1, 2 ..., so the signs alternate along the series: 0.811 A
    // at n = 1, -0.090 A at n = 3.
    return Series(
        tone, 1, 2, kMaxPartials, [](int n) { return Sign((n - 1) / 2) * 8.0 / (kPi * kPi * n * n); }, NoOffset);
}

std::vector<Tone> PulsePartials(const Tone& tone, const SignalSettings& settings)
{
    // Within 1 to 99 % the first harmonic's coefficient cannot vanish.
    const double percent = std::clamp(settings.DutyPercent, kMinDutyPercent, kMaxDutyPercent);
    const double duty = percent / 100.0;
    std::vector<Tone> partials;
    // A for D of the period and -A for the rest average to this: -0.5 A at 25 %. At 50 % it is 0
    // and no constant is added.
    const double mean = (2.0 * duty - 1.0) * tone.Amplitude;
    if (mean != 0.0)
        partials.push_back(Tone{0.0, mean, kPi / 2.0});
    // sin(pi n D) vanishes where n D is whole: for a whole percentage where n x percent is
    // a multiple of 100, which the product tells exactly.
    const auto coefficient = [&](int n) {
        if (std::fmod(double(n) * percent, 100.0) == 0.0)
            return 0.0;
        // The sine repeats when n D grows by 2, so the product is reduced before the
        // multiplication by pi, which keeps high harmonics accurate. At 25 %, n = 1 gives 0.900.
        return 4.0 * std::sin(kPi * std::fmod(double(n) * duty, 2.0)) / (kPi * n);
    };
    // Must reduce n D just as the coefficient does, since sign and phase belong together. At 50 %
    // harmonic 1 has offset 0 and coefficient 4 / pi, the square's.
    const auto offset = [&](int n) { return kPi / 2.0 - kPi * std::fmod(double(n) * duty, 2.0); };
    // The constant uses one of the kMaxPartials places, so the harmonics get what is left.
    std::vector<Tone> harmonics = Series(tone, 1, 1, kMaxPartials - partials.size(), coefficient, offset);
    partials.insert(partials.end(), harmonics.begin(), harmonics.end());
    return partials;
}

std::vector<Tone> HarmonicPartials(const Tone& tone, const SignalSettings& settings)
{
    const auto count = std::size_t(std::clamp(settings.Harmonics, kMinHarmonics, kMaxHarmonics));
    // Odd and even both step by 2 and differ only in their start: three even harmonics are 2, 4
    // and 6.
    const int first = settings.Which == HarmonicSet::Even ? 2 : 1;
    const int step = settings.Which == HarmonicSet::All ? 1 : 2;
    const HarmonicSlope slope = settings.Slope;
    return Series(
        tone, first, step, count,
        [slope](int n) {
            switch (slope) {
            case HarmonicSlope::Inverse:
                return 1.0 / n;
            case HarmonicSlope::InverseSquare:
                return 1.0 / (double(n) * n);
            case HarmonicSlope::Flat:
                return 1.0;
            }
            return 1.0;
        },
        NoOffset);
}

std::vector<Tone> TwoTonePartials(const Tone& tone, const SignalSettings& settings)
{
    return {tone, Tone{settings.SecondFrequencyHz, tone.Amplitude * DecibelsToGain(settings.SecondLevelDb), 0.0}};
}

namespace {

// SplitMix64's output function, which spreads a counter over all 64 bits.
std::uint64_t Mix(std::uint64_t z)
{
    // Each step can be undone modulo 2^64, so different counters never give the same output.
    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

} // namespace

std::vector<Tone> NoisePartials(const Tone& tone, const SignalSettings& settings)
{
    const bool pink = settings.Colour == NoiseColour::Pink;
    std::vector<Tone> partials = Series(
        tone, 1, 1, kMaxPartials, [pink](int n) { return pink ? 1.0 / std::sqrt(double(n)) : 1.0; }, NoOffset);
    // The phases from the seed, in a stream of their own (not the dither's).
    const std::uint64_t stream = Mix(settings.Seed ^ 0x6e6f697365ull);
    double power = 0.0;
    for (std::size_t i = 0; i < partials.size(); ++i) {
        // The top 53 bits fill a double's precision exactly, giving u in [0, 1) and a phase from
        // -pi up to pi. It depends only on the seed and the index, so changing the colour or
        // amplitude keeps the phases.
        const double u = double(Mix(stream + i) >> 11) * 0x1.0p-53;
        partials[i].PhaseRadians = (u - 0.5) * kTwoPi;
        power += partials[i].Amplitude * partials[i].Amplitude;
    }
    // sum a_n^2 = A^2: the whole's mean square is A^2 / 2, a sine's of amplitude A.
    const double scale = power > 0.0 ? std::fabs(tone.Amplitude) / std::sqrt(power) : 0.0;
    // The partials already carry the tone's amplitude and sign, so the scale is positive: 1000
    // white partials of amplitude 1 are each scaled by 0.0316.
    for (Tone& p : partials)
        p.Amplitude *= scale;
    return partials;
}

const SignalRow& SignalRowOf(SignalKind kind)
{
    // A kind that is not in the table falls back to its first row, the sine.
    for (const SignalRow& row : kSignalRows)
        if (row.Kind == kind)
            return row;
    return kSignalRows[0];
}

Signal MakeSignal(const Tone& tone, const SignalSettings& settings)
{
    return Signal(tone, SignalRowOf(settings.Kind).Partials(tone, settings));
}

double AntiAliasCutoffHz(const AntiAliasSettings& settings, double sampleRateHz)
{
    // Tests whether a cutoff is set, not its value: an explicit 0 stays 0 Hz.
    return settings.CutoffHz ? *settings.CutoffHz : sampleRateHz * 0.5;
}

namespace {

AnalogFilterDesign AntiAliasDesign(const AntiAliasSettings& settings, double cutoffHz)
{
    // Any kind but Chebyshev gets a Butterworth here, so callers deal with None and Ideal first.
    const int order = std::clamp(settings.Order, kMinFilterOrder, kMaxFilterOrder);
    if (settings.Kind == AntiAliasKind::Chebyshev)
        return DesignChebyshev1(order, std::clamp(settings.RippleDb, kMinRippleDb, kMaxRippleDb), cutoffHz);
    return DesignButterworth(order, cutoffHz);
}

} // namespace

std::complex<double> AntiAliasResponse(const AntiAliasSettings& settings, double sampleRateHz, double frequencyHz)
{
    const double cutoff = AntiAliasCutoffHz(settings, sampleRateHz);
    switch (settings.Kind) {
    case AntiAliasKind::None:
        return 1.0;
    case AntiAliasKind::Ideal:
        return std::fabs(frequencyHz) <= cutoff ? 1.0 : 0.0;
    case AntiAliasKind::Butterworth:
    case AntiAliasKind::Chebyshev:
        return FrequencyResponse(AntiAliasDesign(settings, cutoff), frequencyHz);
    }
    return 1.0;
}

Signal ApplyAntiAlias(const Signal& signal, const AntiAliasSettings& settings, double sampleRateHz)
{
    if (settings.Kind == AntiAliasKind::None)
        return signal;
    const double cutoff = AntiAliasCutoffHz(settings, sampleRateHz);
    if (signal.Recorded()) {
        // The brickwall lowers the recording's band; the analog filters, which need its
        // whole past, leave it as it is (the lab's settings do not offer them for it).
        if (settings.Kind != AntiAliasKind::Ideal)
            return signal;
        // Brickwalls in a row keep the lowest cutoff: 5 kHz after 8 kHz gives 5 kHz, and so does 8
        // kHz after 5 kHz.
        const double band = signal.RecordingCutoffHz() > 0.0 ? std::min(signal.RecordingCutoffHz(), cutoff) : cutoff;
        return Signal(signal.RecordingShared(), signal.RecordingGain(), band);
    }
    const Tone tone{signal.FrequencyHz, signal.Amplitude, signal.PhaseRadians};
    std::vector<Tone> out;
    if (settings.Kind == AntiAliasKind::Ideal) {
        for (const Tone& p : signal.Partials())
            if (std::fabs(p.FrequencyHz) <= cutoff)
                out.push_back(p);
        return Signal(tone, std::move(out));
    }
    // Designed once, since the design does not depend on the partial.
    const AnalogFilterDesign design = AntiAliasDesign(settings, cutoff);
    for (const Tone& p : signal.Partials()) {
        const std::complex<double> h = FrequencyResponse(design, p.FrequencyHz);
        out.push_back(Tone{p.FrequencyHz, p.Amplitude * std::abs(h), p.PhaseRadians + std::arg(h)});
    }
    return Signal(tone, std::move(out));
}

std::vector<PartialLanding> PartialLandings(const Signal& signal, double sampleRateHz)
{
    std::vector<PartialLanding> out;
    for (const Tone& p : signal.Partials()) {
        // At 0 Hz the partial is the constant A sin(phase), not a swing of A: the 25 % pulse's is
        // -0.5 A, about -6 dB for A = 1.
        const double peak = p.FrequencyHz == 0.0 ? std::sin(p.PhaseRadians) * p.Amplitude : p.Amplitude;
        out.push_back(PartialLanding{
            std::fabs(p.FrequencyHz), GainToDecibels(std::fabs(peak)), AliasFrequencyHz(p.FrequencyHz, sampleRateHz)});
    }
    return out;
}

std::size_t AliasesInBand(const Signal& signal, double sampleRateHz, double minLevelDb)
{
    std::size_t count = 0;
    // A partial at exactly half the rate is not counted. A 1 kHz square of amplitude 1 at 48 kHz
    // gives 488: its 500 partials less the 12 up to 23 kHz.
    for (const PartialLanding& p : PartialLandings(signal, sampleRateHz))
        if (p.Hz > sampleRateHz * 0.5 && p.LevelDb > minLevelDb)
            ++count;
    return count;
}

} // namespace dsp
