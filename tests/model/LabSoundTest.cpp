// The lab's sounds as a WAV file, read back here byte by byte: an alias is heard as the
// lower tone it is, at the level asked for, for the time asked for.
#include "model/LabSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

std::uint32_t Le(const std::string& b, std::size_t at, int size)
{
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | std::uint8_t(b[at + std::size_t(i)]);
    return v;
}

struct Wav {
    std::uint32_t rate = 0, channels = 0, bits = 0;
    std::vector<double> samples; // full scale 32768
};

// Reads the RIFF file: the chunks in turn, the format chunk and the data chunk.
Wav Read(const std::string& bytes)
{
    Wav wav;
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(Le(bytes, 4, 4), bytes.size() - 8);
    EXPECT_EQ(bytes.substr(8, 4), "WAVE");
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const std::uint32_t size = Le(bytes, at + 4, 4);
        if (id == "fmt ") {
            EXPECT_EQ(Le(bytes, at + 8, 2), 1u); // PCM
            wav.channels = Le(bytes, at + 10, 2);
            wav.rate = Le(bytes, at + 12, 4);
            EXPECT_EQ(Le(bytes, at + 16, 4), wav.rate * 2);
            EXPECT_EQ(Le(bytes, at + 20, 2), 2u);
            wav.bits = Le(bytes, at + 22, 2);
        } else if (id == "data") {
            EXPECT_EQ(at + 8 + size, bytes.size());
            for (std::size_t i = 0; i + 1 < size; i += 2)
                wav.samples.push_back(double(std::int16_t(std::uint16_t(Le(bytes, at + 8 + i, 2)))) / 32767.0);
        }
        at += 8 + size;
    }
    return wav;
}

// Goertzel's recursion for the power of the component at frequencyHz: the magnitude of
// the DFT term, as amplitude.
double Amplitude(const std::vector<double>& x, std::size_t first, std::size_t count, double rate, double frequencyHz)
{
    const double w = 2.0 * kPi * frequencyHz / rate;
    const double c = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (std::size_t i = first; i < first + count; ++i) {
        const double s = x[i] + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double re = s1 - s2 * std::cos(w), im = s2 * std::sin(w);
    return 2.0 * std::sqrt(re * re + im * im) / double(count);
}

double Rms(const std::vector<double>& x, std::size_t first, std::size_t count)
{
    double sum = 0.0;
    for (std::size_t i = first; i < first + count; ++i)
        sum += x[i] * x[i];
    return std::sqrt(sum / double(count));
}

TEST(LabSound, AnAliasIsHeardAsTheLowerTone)
{
    // 30 kHz sampled at 44.1 kHz, reconstructed band-limited at a 48 kHz device: a tone
    // of 14.1 kHz at -12 dB relative to full scale, two seconds long.
    const SignalParameters p{44100, 30000, 1.0, 0.0, 10, 14.7, 16, 1.0, true, true, false, false};
    LabSoundRequest request;
    request.Kind = dsp::SoundKind::Output;
    const Wav wav = Read(LabSoundWav(p, LabSettings{}, request));
    EXPECT_EQ(wav.rate, 48000u);
    EXPECT_EQ(wav.channels, 1u);
    EXPECT_EQ(wav.bits, 16u);
    ASSERT_EQ(wav.samples.size(), 96000u);

    // One second from the middle, past the fades: 14100 Hz holds all of the sound.
    const std::size_t first = 24000, count = 48000;
    const double level = std::pow(10.0, -12.0 / 20.0);
    const double alias = Amplitude(wav.samples, first, count, 48000, 14100);
    EXPECT_NEAR(alias, level, level * 1e-3);
    EXPECT_NEAR(Rms(wav.samples, first, count), level / std::sqrt(2.0), level * 1e-3);
    for (double other : {30000.0 - 24000.0, 14000.0, 14200.0, 18000.0, 1000.0})
        EXPECT_LT(Amplitude(wav.samples, first, count, 48000, other), level * 1e-3) << other;

    // The input itself is above half the device's rate: the lab does not play it, and says why.
    request.Kind = dsp::SoundKind::Input;
    const LabSoundAdvice input = AdviseLabSound(p, request);
    EXPECT_FALSE(input.Playable);
    EXPECT_NE(input.Message.find("30 kHz"), std::string::npos) << input.Message;
    request.Kind = dsp::SoundKind::Output;
    EXPECT_TRUE(AdviseLabSound(p, request).Playable);
    EXPECT_EQ(AdviseLabSound(p, request).Message, "");
}

TEST(LabSound, FadesLevelVolumeAndTheErrorsGain)
{
    const SignalParameters p{44100, 1000, 1.0, 0.0, 10, 441, 16, 1.0, true, true, false, false};
    LabSoundRequest request;
    request.Seconds = 0.5;
    request.DeviceRateHz = 8000;
    request.LevelDb = -6.0;
    request.Volume = 0.5;
    const std::vector<double> input = LabSoundSamples(p, LabSettings{}, request);
    ASSERT_EQ(input.size(), 4000u);
    const double gain = std::pow(10.0, -6.0 / 20.0) * 0.5;
    // 20 ms fades of sin^2 at either end (160 frames at 8 kHz); the tone in between.
    EXPECT_EQ(input.front(), 0.0);
    for (std::size_t i : {0u, 40u, 80u, 159u, 160u, 2000u, 3900u, 3999u}) {
        const std::size_t edge = std::min<std::size_t>(i, 3999 - i);
        const double fade = edge < 160 ? std::pow(std::sin(kPi / 2 * double(edge) / 160.0), 2) : 1.0;
        EXPECT_NEAR(input[i], gain * fade * std::sin(2 * kPi * 1000.0 * double(i) / 8000.0), 1e-12) << i;
    }

    // The error of a linear reconstruction, times its gain: the input minus the output as
    // they are played, fades and level alike.
    LabSettings linear;
    linear.Reconstruction = dsp::ReconstructionKind::Linear;
    request.Kind = dsp::SoundKind::Output;
    const std::vector<double> output = LabSoundSamples(p, linear, request);
    request.Kind = dsp::SoundKind::Error;
    request.ErrorGainDb = 20.0;
    const std::vector<double> error = LabSoundSamples(p, linear, request);
    ASSERT_EQ(error.size(), input.size());
    double peak = 0.0;
    for (std::size_t i = 0; i < error.size(); ++i) {
        EXPECT_NEAR(error[i], 10.0 * (input[i] - output[i]), 1e-12) << i;
        peak = std::max(peak, std::fabs(error[i]));
    }
    // The lines' droop at 1 kHz, 1 - sinc^2(1 / 44.1), is 1.7e-3 of the tone: the error is
    // that, times the gain and the level, give or take the quantisation.
    const double droop = 1.0 - std::pow(std::sin(kPi / 44.1) / (kPi / 44.1), 2);
    EXPECT_NEAR(peak, 10.0 * gain * droop, 10.0 * gain * droop * 0.05);
}

TEST(LabSound, WhatTheListenerIsTold)
{
    SignalParameters p{44100, 10, 1.0, 0.0, 10, 44100, 16, 1.0, true, true, false, false};
    LabSoundRequest request;
    LabSoundAdvice a = AdviseLabSound(p, request);
    EXPECT_TRUE(a.Playable);
    EXPECT_EQ(a.Message, "10 Hz is outside 20 Hz to 20 kHz and may be inaudible.");
    p.SignalFrequency = 21000;
    EXPECT_TRUE(AdviseLabSound(p, request).Playable);
    request.DeviceRateHz = 22050;
    a = AdviseLabSound(p, request);
    EXPECT_FALSE(a.Playable);
    EXPECT_EQ(a.Message, "Not played: 21 kHz is above half the sound device's rate of 22.05 kHz.");
    // A sound of no length, or of a rate that gives no samples, is empty.
    p.SampleRate = 0.0;
    EXPECT_TRUE(LabSoundSamples(p, LabSettings{}, LabSoundRequest{}).empty());
}

} // namespace
