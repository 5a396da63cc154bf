#pragma once
// The signals that the lab samples besides the pure sine: ideal analog waveforms made of
// their Fourier series at a tone's frequency, amplitude and phase, and the anti-aliasing
// filter in front of the sampler, applied to every partial in steady state.

#include "dsp/Tone.h"

#include <complex>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace dsp {

enum class SignalKind {
    Sine,      // the tone itself
    Square,    // +/- A, the sine's sign
    Sawtooth,  // rising from -A to A once a period, through 0 where the sine is
    Triangle,  // peaks of A where the sine's are
    Pulse,     // A for the duty's share of the period from the sine's rising zero, -A for the rest
    Harmonics, // a series of harmonics with a slope, odd, even or all
    TwoTone,   // the tone and a second one, for intermodulation
    Noise,     // band-limited white or pink noise: partials at every multiple of the tone's frequency
};

enum class HarmonicSlope { Inverse, InverseSquare, Flat };
enum class HarmonicSet { Odd, Even, All };
enum class NoiseColour { White, Pink };

inline constexpr int kMinHarmonics = 1;
inline constexpr int kMaxHarmonics = 1000;
inline constexpr double kMinDutyPercent = 1.0;
inline constexpr double kMaxDutyPercent = 99.0;

// A periodic waveform keeps every harmonic up to kMaxPartialHz, or its first kMaxPartials,
// whichever are fewer (and always its first): those above half the sample rate alias as
// they would in a converter without a filter in front.
inline constexpr double kMaxPartialHz = 1e6;
inline constexpr std::size_t kMaxPartials = 1000;

struct SignalSettings {
    SignalKind Kind = SignalKind::Sine;
    // The harmonic series: how many of the set's harmonics (1 to 1000), their levels, which.
    int Harmonics = 10;
    HarmonicSlope Slope = HarmonicSlope::Inverse;
    HarmonicSet Which = HarmonicSet::All;
    double DutyPercent = 25.0;        // the pulse's, 1 to 99
    double SecondFrequencyHz = 1000.0; // the second tone's
    double SecondLevelDb = 0.0;        // the second tone's level relative to the first's
    NoiseColour Colour = NoiseColour::White;
    std::uint64_t Seed = 1; // the noise's phases: the same seed, the same noise
    bool operator==(const SignalSettings&) const = default;
};

// What the program knows of each signal: the names it goes by, the settings it reads and
// the function that makes its partials from the tone (frequency, amplitude, phase). The
// command line, its --help and the lab take their signals from this table, in its order.
struct SignalRow {
    SignalKind Kind;
    std::string_view Key;        // corvelle-render's --signal value
    std::string_view WindowText; // the lab's name of it
    std::string_view Help;       // what --help says of it, in one line of at most 41 columns
    std::vector<Tone> (*Partials)(const Tone& tone, const SignalSettings& settings);
    bool ReadsHarmonics; // count, slope and set
    bool ReadsDuty;
    bool ReadsSecond; // the second tone's frequency and level
};

// Each waveform's partials, n the harmonic's number (n f, its phase n phi):
//   square    4 A / (pi n) for odd n;
//   sawtooth  2 A (-1)^(n+1) / (pi n);
//   triangle  8 A (-1)^((n-1)/2) / (pi^2 n^2) for odd n;
//   pulse     A (2 D - 1) at 0 Hz and 4 A sin(pi n D) / (pi n) at the phase
//             n phi + pi/2 - pi n D, D the duty (the harmonics where n D is whole vanish);
//   harmonics A / n, A / n^2 or A for the first `Harmonics` of the set;
//   two tones the tone, and SecondFrequencyHz at A x 10^(SecondLevelDb / 20) and phase 0;
//   noise     every harmonic (up to 1 MHz or the first 1000) at a phase drawn from the
//             seed, uniform over a turn, all at one level (white) or at levels falling
//             as 1 / sqrt(n) (pink: equal power in each octave), so that the whole has
//             the RMS of a sine of amplitude A. It repeats once a period of the tone.
// A negative amplitude stands for the opposite sign. The sine's partial is the tone itself.
std::vector<Tone> SinePartials(const Tone& tone, const SignalSettings& settings);
std::vector<Tone> SquarePartials(const Tone& tone, const SignalSettings& settings);
std::vector<Tone> SawtoothPartials(const Tone& tone, const SignalSettings& settings);
std::vector<Tone> TrianglePartials(const Tone& tone, const SignalSettings& settings);
std::vector<Tone> PulsePartials(const Tone& tone, const SignalSettings& settings);
std::vector<Tone> HarmonicPartials(const Tone& tone, const SignalSettings& settings);
std::vector<Tone> TwoTonePartials(const Tone& tone, const SignalSettings& settings);
std::vector<Tone> NoisePartials(const Tone& tone, const SignalSettings& settings);

inline constexpr SignalRow kSignalRows[] = {
    {SignalKind::Sine, "sine", "Sine", "the pure tone (the default)", SinePartials, false, false, false},
    {SignalKind::Square, "square", "Square", "its odd harmonics at 4 / (pi n)", SquarePartials, false, false, false},
    {SignalKind::Sawtooth, "sawtooth", "Sawtooth", "every harmonic at 2 / (pi n)", SawtoothPartials, false, false,
        false},
    {SignalKind::Triangle, "triangle", "Triangle", "odd harmonics at 8 / (pi n)^2", TrianglePartials, false, false,
        false},
    {SignalKind::Pulse, "pulse", "Pulse", "high for --duty of each period", PulsePartials, false, true, false},
    {SignalKind::Harmonics, "harmonics", "Harmonic Series", "--harmonics N by --slope and --which",
        HarmonicPartials, true, false, false},
    {SignalKind::TwoTone, "two-tone", "Two Tones", "and a second at --second-frequency", TwoTonePartials, false,
        false, true},
    {SignalKind::Noise, "noise", "Noise", "white or pink (--noise), from --seed", NoisePartials, false, false, false},
};
inline constexpr std::size_t kSignalCount = std::size(kSignalRows);

const SignalRow& SignalRowOf(SignalKind kind);

// The keys of the harmonic series' slopes and sets, as the command line takes them.
struct HarmonicSlopeRow {
    HarmonicSlope Kind;
    std::string_view Key;
    std::string_view WindowText;
};
inline constexpr HarmonicSlopeRow kHarmonicSlopeRows[] = {
    {HarmonicSlope::Inverse, "inverse", "1/n"},
    {HarmonicSlope::InverseSquare, "inverse-square", "1/n^2"},
    {HarmonicSlope::Flat, "flat", "Flat"},
};
struct HarmonicSetRow {
    HarmonicSet Kind;
    std::string_view Key;
    std::string_view WindowText;
};
inline constexpr HarmonicSetRow kHarmonicSetRows[] = {
    {HarmonicSet::Odd, "odd", "Odd"},
    {HarmonicSet::Even, "even", "Even"},
    {HarmonicSet::All, "all", "All"},
};

struct NoiseColourRow {
    NoiseColour Kind;
    std::string_view Key;
    std::string_view WindowText;
};
inline constexpr NoiseColourRow kNoiseColourRows[] = {
    {NoiseColour::White, "white", "White"},
    {NoiseColour::Pink, "pink", "Pink"},
};

// The signal of the settings at the tone: its partials by the row's function, the
// settings' values brought into their ranges first.
Signal MakeSignal(const Tone& tone, const SignalSettings& settings);

// The anti-aliasing filter in front of the sampler.
enum class AntiAliasKind {
    None,        // the signal as it is
    Butterworth, // the analog Butterworth low-pass of dsp/AnalogFilter.h
    Chebyshev,   // the analog Chebyshev type I low-pass
    Ideal,       // a brickwall: the partials above the cutoff dropped, the rest as they are
};

struct AntiAliasRow {
    AntiAliasKind Kind;
    std::string_view Key;        // corvelle-render's --anti-alias value
    std::string_view WindowText; // the lab's name of it
    bool IsAnalog;               // reads the order (and the Chebyshev the ripple)
    bool ReadsCutoff;
};
inline constexpr AntiAliasRow kAntiAliasRows[] = {
    {AntiAliasKind::None, "none", "None", false, false},
    {AntiAliasKind::Butterworth, "butterworth", "Butterworth", true, true},
    {AntiAliasKind::Chebyshev, "chebyshev", "Chebyshev", true, true},
    {AntiAliasKind::Ideal, "ideal", "Ideal (Brickwall)", false, true},
};

struct AntiAliasSettings {
    AntiAliasKind Kind = AntiAliasKind::None;
    int Order = 4;                  // 1 to 10
    double RippleDb = 1.0;          // 0.1 to 3 dB
    std::optional<double> CutoffHz; // none means half the sample rate
    bool operator==(const AntiAliasSettings&) const = default;
};

// The filter's cutoff: the settings' own, or half the sample rate.
double AntiAliasCutoffHz(const AntiAliasSettings& settings, double sampleRateHz);

// The filter's complex response at frequencyHz (signed: a negative frequency gives the
// conjugate): H(j 2 pi f) of the analog filters, 1 or 0 of the brickwall (1 at the cutoff
// itself), 1 without a filter.
std::complex<double> AntiAliasResponse(const AntiAliasSettings& settings, double sampleRateHz, double frequencyHz);

// The signal after the filter in steady state: each partial scaled by |H| and its phase
// moved on by arg H at its frequency; the brickwall drops the partials above its cutoff.
// Without a filter, the signal as it is.
Signal ApplyAntiAlias(const Signal& signal, const AntiAliasSettings& settings, double sampleRateHz);

// Where a partial lands in the samples: its frequency and level (dB relative to full
// scale, 20 log10 of its peak; a 0 Hz partial's constant), and the frequency in the base
// band (0 to half the sample rate) that its samples show, its own below half the rate.
struct PartialLanding {
    double Hz = 0.0;
    double LevelDb = 0.0;
    double AliasHz = 0.0;
};
std::vector<PartialLanding> PartialLandings(const Signal& signal, double sampleRateHz);

// How many partials lie above half the sample rate, so that they fold into the base band,
// at a level above minLevelDb.
inline constexpr double kAliasCountFloorDb = -120.0;
std::size_t AliasesInBand(const Signal& signal, double sampleRateHz, double minLevelDb = kAliasCountFloorDb);

} // namespace dsp
