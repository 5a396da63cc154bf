// The lab's sounds as a WAV file, read back here byte by byte: an alias is heard as the
// lower tone it is, at the level asked for, for the time asked for; the error at its own
// size; samples beyond full scale clipped and counted; each format as wide as the sound.
#include "model/LabSound.h"
#include "support/WavFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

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
    const WavFile wav = ReadWavFile(LabSoundWav(p, LabSettings{}, request));
    EXPECT_EQ(wav.formatTag, 1u);
    EXPECT_EQ(wav.rateHz, 48000u);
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
    // they are played, faded alike, at its own size raised by its gain instead of the
    // level (the volume scales every sound).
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
        // The input goes through the device's low-pass too, whose passband ripple is
        // within 1e-6.
        const double level = std::pow(10.0, -6.0 / 20.0);
        EXPECT_NEAR(error[i], 10.0 * (input[i] - output[i]) / level, 10.0 * 1e-6 * std::fabs(input[i]) / level + 1e-11)
            << i;
        peak = std::max(peak, std::fabs(error[i]));
    }
    // The lines' droop at 1 kHz, 1 - sinc^2(1 / 44.1), is 1.7e-3 of the tone: the error is
    // that, times the gain and the volume, give or take the quantisation.
    const double droop = 1.0 - std::pow(std::sin(kPi / 44.1) / (kPi / 44.1), 2);
    EXPECT_NEAR(peak, 10.0 * 0.5 * droop, 10.0 * 0.5 * droop * 0.05);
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
    // Exactly half the device's rate is not played either: there its samples may all be 0.
    request.DeviceRateHz = 42000;
    a = AdviseLabSound(p, request);
    EXPECT_FALSE(a.Playable);
    EXPECT_EQ(a.Message, "Not played: 21 kHz is exactly half the sound device's rate of 42 kHz, where its samples may "
                         "all be zero.");
    request.DeviceRateHz = 42002;
    EXPECT_TRUE(AdviseLabSound(p, request).Playable);
    // The output and the error index their samples, at most 4e18 sample periods: 2 s at
    // 1e18 Hz is beyond, 3 s at 1e18 Hz of the input is not (it needs no samples).
    SignalParameters fast = p;
    fast.SampleRate = 1e18;
    fast.SignalFrequency = 1000;
    request.DeviceRateHz = 48000;
    request.Seconds = 5.0;
    request.Kind = dsp::SoundKind::Output;
    a = AdviseLabSound(fast, request);
    EXPECT_FALSE(a.Playable);
    EXPECT_NE(a.Message.find("spans more than the 4e+18 sample periods"), std::string::npos) << a.Message;
    request.Seconds = 2.0;
    EXPECT_TRUE(AdviseLabSound(fast, request).Playable);
    request.Seconds = 5.0;
    request.Kind = dsp::SoundKind::Input;
    EXPECT_TRUE(AdviseLabSound(fast, request).Playable);
    request.Seconds = 2.0;
    request.Kind = dsp::SoundKind::Input;
    // The error of a sample rate above the device's is heard up to half the device's rate.
    p.SampleRate = 96000;
    p.SignalFrequency = 10;
    request.DeviceRateHz = 48000;
    request.Kind = dsp::SoundKind::Error;
    EXPECT_EQ(AdviseLabSound(p, request).Message, "10 Hz is outside 20 Hz to 20 kHz and may be inaudible. The error "
                                                  "above 24 kHz (half the sound device's rate) is left out.");
    request.DeviceRateHz = 96000;
    EXPECT_EQ(AdviseLabSound(p, request).Message, "10 Hz is outside 20 Hz to 20 kHz and may be inaudible.");
    request.Kind = dsp::SoundKind::Output;
    request.DeviceRateHz = 48000;
    EXPECT_EQ(AdviseLabSound(p, request).Message, "10 Hz is outside 20 Hz to 20 kHz and may be inaudible.");
    // A sound of no length, or of a rate that gives no samples, is empty.
    p.SampleRate = 0.0;
    EXPECT_TRUE(LabSoundSamples(p, LabSettings{}, LabSoundRequest{}).empty());
}

TEST(LabSound, SamplesBeyondFullScaleAreClippedAndCounted)
{
    // Amplitude 8 at -12 dB: 8 x 0.251 x fade x sin(2 pi 1000 i / 8000 + pi / 4) beyond
    // +/-1, counted here sample by sample.
    const SignalParameters p{44100, 1000, 8.0, kPi / 4, 10, 441, 16, 1.0, true, true, false, false};
    LabSoundRequest request;
    request.Seconds = 0.5;
    request.DeviceRateHz = 8000;
    const LabSound sound = ClippedLabSound(LabSoundSamples(p, LabSettings{}, request));
    ASSERT_EQ(sound.Samples.size(), 4000u);
    const double gain = 8.0 * std::pow(10.0, -12.0 / 20.0);
    std::size_t beyond = 0;
    for (std::size_t i = 0; i < 4000; ++i) {
        const std::size_t edge = std::min<std::size_t>(i, 3999 - i);
        const double fade = edge < 160 ? std::pow(std::sin(kPi / 2 * double(edge) / 160.0), 2) : 1.0;
        const double v = gain * fade * std::sin(2 * kPi * 1000.0 * double(i) / 8000.0 + kPi / 4);
        if (std::fabs(v) > 1.0) {
            ++beyond;
            EXPECT_EQ(sound.Samples[i], v > 0 ? 1.0 : -1.0) << i;
        } else {
            EXPECT_NEAR(sound.Samples[i], v, 1e-11) << i;
        }
    }
    // Six of the eight phases of 1 kHz at 8 kHz, sin = +/-0.707 and +/-1, go beyond
    // 1 / 2.01: three quarters of the samples between the fades.
    EXPECT_GT(beyond, 2800u);
    EXPECT_EQ(sound.ClippedSamples, beyond);
    EXPECT_EQ(ClippedText(sound), std::to_string(beyond) + " of 4000 samples clipped at full scale.");

    // A sound within full scale is left as it is, and nothing is said.
    const LabSound quiet = ClippedLabSound({0.5, -1.0, 1.0, 0.0});
    EXPECT_EQ(quiet.ClippedSamples, 0u);
    EXPECT_EQ(quiet.Samples, (std::vector<double>{0.5, -1.0, 1.0, 0.0}));
    EXPECT_EQ(ClippedText(quiet), "");
}

TEST(LabSound, EachWavFormatReadsBackAndTheQuietSoundsGetTheWiderOnes)
{
    // Sines at an RMS of rmsDb relative to a full-scale sine: 16 bits down to -80 dB, 24
    // bits down to -128 dB, float below; each read back within half its code, and values
    // beyond full scale at full scale.
    struct Case {
        double rmsDb;
        dsp::WavFormat chosen;
    };
    const Case cases[] = {{0.0, dsp::WavFormat::Pcm16}, {-79.9, dsp::WavFormat::Pcm16},
        {-80.1, dsp::WavFormat::Pcm24}, {-127.9, dsp::WavFormat::Pcm24}, {-128.1, dsp::WavFormat::Float},
        {-200.0, dsp::WavFormat::Float}};
    for (const Case& c : cases) {
        std::vector<double> samples(4800);
        const double amplitude = std::pow(10.0, c.rmsDb / 20.0);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = amplitude * std::sin(2 * kPi * 1000.0 * double(i) / 48000.0);
        EXPECT_EQ(dsp::WavFormatFor(samples), c.chosen) << c.rmsDb;
    }
    EXPECT_EQ(dsp::WavFormatFor(std::vector<double>(100, 0.0)), dsp::WavFormat::Pcm16);
    EXPECT_EQ(dsp::WavFormatFor({}), dsp::WavFormat::Pcm16);

    struct Format {
        dsp::WavFormat format;
        std::uint32_t tag, bits;
        double code; // the largest code: 0 for float
    };
    const Format formats[] = {{dsp::WavFormat::Pcm16, 1, 16, 32767.0}, {dsp::WavFormat::Pcm24, 1, 24, 8388607.0},
        {dsp::WavFormat::Float, 3, 32, 0.0}};
    const std::vector<double> samples = {0.0, 0.5, -0.5, 1.0, -1.0, 1e-6, -3e-8, 0.123456789, 1.5, -2.0};
    for (const Format& f : formats) {
        SCOPED_TRACE(std::string(dsp::WavFormatName(f.format)));
        EXPECT_EQ(dsp::WavFormatNamed(dsp::WavFormatName(f.format)), f.format);
        const WavFile wav = ReadWavFile(LabSoundWav(samples, 44100, f.format));
        EXPECT_EQ(wav.formatTag, f.tag);
        EXPECT_EQ(wav.bits, f.bits);
        EXPECT_EQ(wav.channels, 1u);
        EXPECT_EQ(wav.rateHz, 44100u);
        ASSERT_EQ(wav.samples.size(), samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const double v = std::clamp(samples[i], -1.0, 1.0);
            const double expected = f.code > 0.0 ? std::round(v * f.code) / f.code : double(float(v));
            EXPECT_DOUBLE_EQ(wav.samples[i], expected) << i;
        }
    }
    EXPECT_EQ(dsp::WavFormatNamed("pcm32"), std::nullopt);
}

} // namespace
