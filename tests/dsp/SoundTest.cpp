// The output as the sound device plays it, measured by a direct DFT of the samples: the
// tone (or its alias) at the level of the reconstruction's response, the images that lie
// below half the device's rate as well, and nothing that an image above it would fold to.
#include "dsp/Sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
using Kind = dsp::ReconstructionKind;

// The amplitude of the component at frequencyHz over a whole number of its periods.
double Amplitude(const std::vector<double>& x, double rate, double frequencyHz)
{
    std::complex<double> sum = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
        sum += x[i] * std::polar(1.0, -2.0 * kPi * frequencyHz * double(i) / rate);
    return 2.0 * std::abs(sum) / double(x.size());
}

double Db(double ratio) { return 20.0 * std::log10(ratio); }

double Sinc(double x) { return x == 0.0 ? 1.0 : std::sin(kPi * x) / (kPi * x); }

dsp::ReconstructionSettings SettingsOf(Kind kind)
{
    dsp::ReconstructionSettings s;
    s.Kind = kind;
    s.FilterOrder = 4;
    return s;
}

const char* NameOf(Kind kind)
{
    switch (kind) {
    case Kind::ZeroOrderHold:
        return "hold";
    case Kind::Linear:
        return "linear";
    case Kind::Sinc:
        return "sinc";
    case Kind::Butterworth:
        return "Butterworth";
    case Kind::Chebyshev:
        return "Chebyshev";
    }
    return "";
}

TEST(DspSound, NoImageAboveHalfTheDeviceRateFoldsIntoItsBand)
{
    // 1 s at 48 kHz: every frequency here is a whole number of hertz, so each component is
    // measured alone. The tone's level is the reconstruction's response at its frequency:
    // sinc(f / fs) for the hold, its square for the lines.
    struct Case {
        double toneHz, heardHz;
        std::vector<double> foldedHz; // where images above 24 kHz would fold to
    };
    const double fs = 44100.0, fd = 48000.0;
    const Case cases[] = {
        {8000.0, 8000.0, {48000.0 - 36100.0, 52100.0 - 48000.0}},
        {30000.0, 14100.0, {48000.0 - 30000.0, 58200.0 - 48000.0}},
    };
    for (Kind kind : {Kind::ZeroOrderHold, Kind::Linear, Kind::Sinc, Kind::Butterworth, Kind::Chebyshev}) {
        for (const Case& c : cases) {
            const std::string name = std::string(NameOf(kind)) + ", " + std::to_string(int(c.toneHz)) + " Hz";
            const dsp::SampledTone tone{dsp::Tone{c.toneHz, 1.0, 0.4}, fs, dsp::Quantizer::Unquantized()};
            const auto out = dsp::DeviceOutput(tone, SettingsOf(kind), fd, 48000);
            const double level = Amplitude(out, fd, c.heardHz);
            double expected = 1.0;
            if (kind == Kind::ZeroOrderHold)
                expected = std::fabs(Sinc(c.heardHz / fs));
            else if (kind == Kind::Linear)
                expected = Sinc(c.heardHz / fs) * Sinc(c.heardHz / fs);
            else if (kind == Kind::Butterworth) // fourth order, its cutoff at fs / 2
                expected = std::fabs(Sinc(c.heardHz / fs)) / std::sqrt(1.0 + std::pow(c.heardHz / (fs / 2), 8.0));
            if (kind != Kind::Chebyshev)
                EXPECT_NEAR(Db(level), Db(expected), 0.01) << name;
            else
                EXPECT_GT(level, 0.3) << name;
            for (double f : c.foldedHz) {
                const double below = Db(Amplitude(out, fd, f) / level);
                EXPECT_LT(below, -80.0) << name << ", at " << f << " Hz";
                std::printf("%s: %.0f Hz at %.1f dB\n", name.c_str(), f, below);
            }
        }
    }
}

TEST(DspSound, ImagesBelowHalfTheDeviceRateAreHeard)
{
    // 10 kHz sampled at 16 kHz: the alias at 6 kHz and the image at 10 kHz both lie below
    // 24 kHz; under the hold each has the level sinc(f / fs) of the hold's droop.
    const double fs = 16000.0, fd = 48000.0;
    const dsp::SampledTone tone{dsp::Tone{10000.0, 1.0, 0.0}, fs, dsp::Quantizer::Unquantized()};
    const auto held = dsp::DeviceOutput(tone, SettingsOf(Kind::ZeroOrderHold), fd, 48000);
    for (double f : {6000.0, 10000.0})
        EXPECT_NEAR(Db(Amplitude(held, fd, f)), Db(std::fabs(Sinc(f / fs))), 0.01) << f;

    // With the delay taken away the shift moves the output back in time, not its levels:
    // the 6 kHz alias of the hold keeps its level and its phase becomes the tone's.
    dsp::ReconstructionSettings aligned = SettingsOf(Kind::ZeroOrderHold);
    aligned.RemoveDelay = true;
    const auto shifted = dsp::DeviceOutput(tone, aligned, fd, 48000);
    std::complex<double> a = 0.0;
    for (std::size_t i = 0; i < shifted.size(); ++i)
        a += shifted[i] * std::polar(1.0, -2.0 * kPi * 6000.0 * double(i) / fd);
    // The samples of sin(2 pi 10k t) are those of -sin(2 pi 6k t): the alias's phase is
    // -pi/2 - pi (a sine's DFT phase is -pi/2, and the sign flips it).
    EXPECT_NEAR(Db(2.0 * std::abs(a) / double(shifted.size())), Db(Sinc(6000.0 / fs)), 0.01);
    EXPECT_NEAR(std::remainder(std::arg(a) - (-kPi / 2 - kPi), 2 * kPi), 0.0, 1e-6);
}

} // namespace
