// The live sound pulled a block at a time as the device's worker pulls it: a change is
// heard within 50 ms of the block at which it was handed over, without a click; a change
// of the kind or the level alone keeps the tone's phase; a setting too slow to make plays
// a lighter one and says so; the sweep follows its glide. Frequencies and levels are
// measured by a DFT over short windows, steps against the tone's own slope.
#include "model/LiveSound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRate = 48000.0;
constexpr std::size_t kBlock = 1024;
const double kLevel = std::pow(10.0, -12.0 / 20.0); // -12 dB, the default level

SignalParameters Tone(double rate, double frequency)
{
    return SignalParameters{rate, frequency, 1.0, 0.0, 10, 10 * rate / frequency, 16, 1, true, true, false, false};
}

std::shared_ptr<const LiveSoundDescription> Describe(double rate, double frequency, dsp::SoundKind kind,
    dsp::ReconstructionKind reconstruction = dsp::ReconstructionKind::Sinc, double levelDb = -12.0)
{
    auto d = std::make_shared<LiveSoundDescription>();
    d->Params = Tone(rate, frequency);
    d->Settings.Reconstruction = reconstruction;
    d->Kind = kind;
    d->LevelDb = levelDb;
    return d;
}

// A clock on which making takes no time, so that no setting is lightened however slow the
// machine (a sanitizer's build) is.
double NoCost() { return 0.0; }

// Pulls `blocks` blocks onto the end of x.
void Pull(LiveSound& sound, std::vector<double>& x, std::size_t blocks)
{
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t at = x.size();
        x.resize(at + kBlock);
        ASSERT_EQ(sound.Next(x.data() + at, kBlock), kBlock);
    }
}

// The amplitude of the component at frequencyHz over x[first .. first + count), by a
// direct DFT under a Hann window (its coherent gain divided out).
double AmplitudeAt(const std::vector<double>& x, std::size_t first, std::size_t count, double frequencyHz)
{
    std::complex<double> sum = 0.0;
    double gain = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * kPi * (double(i) + 0.5) / double(count));
        sum += w * x[first + i] * std::polar(1.0, -2.0 * kPi * frequencyHz * double(first + i) / kRate);
        gain += w;
    }
    return 2.0 * std::abs(sum) / gain;
}

// The largest step from one sample to the next over x.
double LargestStep(const std::vector<double>& x)
{
    double most = 0.0;
    for (std::size_t i = 1; i < x.size(); ++i)
        most = std::max(most, std::fabs(x[i] - x[i - 1]));
    return most;
}

TEST(LiveSound, ANewToneIsHeardWithin20msWithoutAClick)
{
    // From one tone to another while playing; the output's 30 kHz sampled at 44.1 kHz is
    // heard as its alias, 14.1 kHz.
    struct Case {
        const char* name;
        dsp::SoundKind kind;
        dsp::ReconstructionKind reconstruction;
        double sampleRate, fromHz, toHz, heardFromHz, heardToHz;
    } cases[] = {
        {"input", dsp::SoundKind::Input, dsp::ReconstructionKind::Sinc, 44100, 1000, 3000, 1000, 3000},
        {"sinc output, to an alias", dsp::SoundKind::Output, dsp::ReconstructionKind::Sinc, 44100, 1000, 30000, 1000,
            14100},
        {"Butterworth output", dsp::SoundKind::Output, dsp::ReconstructionKind::Butterworth, 96000, 2000, 500, 2000,
            500},
        {"hold output", dsp::SoundKind::Output, dsp::ReconstructionKind::ZeroOrderHold, 192000, 440, 880, 440, 880},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveSound sound(kRate, NoCost);
        sound.Set(Describe(c.sampleRate, c.fromHz, c.kind, c.reconstruction));
        std::vector<double> x;
        Pull(sound, x, 10);
        const std::size_t change = x.size();
        sound.Set(Describe(c.sampleRate, c.toHz, c.kind, c.reconstruction));
        Pull(sound, x, 10);

        // 10 ms windows: the old tone alone just before the change, the new one alone in
        // the window that ends 20 ms after it (the crossfade of at most 20 ms over), well
        // within the 50 ms in which a change is to be heard.
        const std::size_t window = 480, by = change + std::size_t(0.020 * kRate);
        // The hold and the filter lose some level at the tone's frequency (the hold's sinc,
        // at most 0.2 dB here).
        const double tolerance = 0.03 * kLevel;
        EXPECT_NEAR(AmplitudeAt(x, change - window, window, c.heardFromHz), kLevel, tolerance);
        EXPECT_NEAR(AmplitudeAt(x, by - window, window, c.heardToHz), kLevel, tolerance);
        EXPECT_LT(AmplitudeAt(x, by - window, window, c.heardFromHz), 0.01 * kLevel);
        // No step beyond the faster tone's own slope, A 2 pi f / fd, and the crossfade's,
        // at most 2 A (pi / 2) / (10 ms x fd).
        const double slope = kLevel * 2.0 * kPi * std::max(c.heardFromHz, c.heardToHz) / kRate;
        const double fade = 2.0 * kLevel * (kPi / 2.0) / (LiveSound::kCrossfadeSeconds * kRate);
        EXPECT_LE(LargestStep(x), 1.02 * slope + fade);
        EXPECT_EQ(sound.Crossfades(), 2u); // in from silence, then to the new tone
    }
}

TEST(LiveSound, TheKindAndTheLevelChangeWithoutLosingThePhase)
{
    // 1 kHz sampled at 48 kHz and rebuilt by the sinc is the input to within -100 dB, so
    // that from input to output and back the sound stays the one sine, A sin(2 pi f t);
    // the error, some -100 dB, is heard at once, within the 10 ms crossfade.
    LiveSound sound(kRate, NoCost);
    sound.Set(Describe(48000, 1000, dsp::SoundKind::Input));
    std::vector<double> x;
    Pull(sound, x, 4);
    sound.Set(Describe(48000, 1000, dsp::SoundKind::Output));
    Pull(sound, x, 4);
    sound.Set(Describe(48000, 1000, dsp::SoundKind::Input));
    Pull(sound, x, 4);
    const std::size_t toLevel = x.size();
    sound.Set(Describe(48000, 1000, dsp::SoundKind::Input, dsp::ReconstructionKind::Sinc, -6.0));
    Pull(sound, x, 4);
    const std::size_t toError = x.size();
    sound.Set(Describe(48000, 1000, dsp::SoundKind::Error));
    Pull(sound, x, 4);

    const std::size_t fade = std::size_t(LiveSound::kCrossfadeSeconds * kRate);
    const double louder = std::pow(10.0, -6.0 / 20.0);
    for (std::size_t i = fade; i < toError; ++i) {
        const double sine = std::sin(2.0 * kPi * 1000.0 * double(i) / kRate);
        if (i < toLevel) {
            ASSERT_NEAR(x[i], kLevel * sine, 1e-4) << "at frame " << i;
        } else if (i >= toLevel + fade) {
            ASSERT_NEAR(x[i], louder * sine, 1e-4) << "at frame " << i;
        } else if (std::fabs(sine) > 0.1) {
            // Within the crossfade the level rises between the two, in phase.
            const double gain = x[i] / sine;
            ASSERT_GE(gain, kLevel - 1e-4) << "at frame " << i;
            ASSERT_LE(gain, louder + 1e-4) << "at frame " << i;
        }
    }
    for (std::size_t i = toError + fade; i < x.size(); ++i)
        ASSERT_LT(std::fabs(x[i]), 1e-4) << "at frame " << i;
    EXPECT_EQ(sound.Clipped(), 0u);

    // At +6 dB over full scale every sample above 1 in size is clipped to it, and counted.
    sound.Set(Describe(48000, 1000, dsp::SoundKind::Input, dsp::ReconstructionKind::Sinc, 6.0));
    const std::size_t loud = x.size();
    Pull(sound, x, 4);
    std::size_t beyond = 0;
    for (std::size_t i = loud + fade; i < x.size(); ++i) {
        const double ideal = std::pow(10.0, 6.0 / 20.0) * std::sin(2.0 * kPi * 1000.0 * double(i) / kRate);
        ASSERT_NEAR(x[i], std::clamp(ideal, -1.0, 1.0), 1e-4) << "at frame " << i;
        beyond += std::fabs(ideal) > 1.0;
    }
    EXPECT_GE(sound.Clipped(), beyond);
    EXPECT_LE(sound.Clipped(), beyond + fade);
}

TEST(LiveSound, ASoundThatCannotBePlayedIsSilentAndSaysWhy)
{
    // 30 kHz is above half the device's rate: the input is not played.
    LiveSound sound(kRate, NoCost);
    sound.Set(Describe(96000, 30000, dsp::SoundKind::Input));
    std::vector<double> x;
    Pull(sound, x, 2);
    EXPECT_EQ(LargestStep(x), 0.0);
    const std::optional<LiveSoundStatus> status = sound.TakeStatus();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->Silent);
    EXPECT_NE(status->Message.find("above half the sound device's rate"), std::string::npos) << status->Message;
    EXPECT_FALSE(sound.TakeStatus()); // told once
    // Nothing to play at all: silence, with nothing to say.
    sound.Set(nullptr);
    Pull(sound, x, 1);
    EXPECT_EQ(sound.TakeStatus(), (LiveSoundStatus{true, false, ""}));
}

TEST(LiveSound, ASettingTooSlowForRealTimePlaysALighterOneAndSaysSo)
{
    // A clock on which every block takes 0.7 of its own time to make, whatever the
    // setting: the setting falls by steps that should bring it to a quarter (2^2 lighter
    // each time), down to the lightest, and there it stays; the tone is heard all the
    // while. The sinc first takes fewer samples a side, and above the device's rate then a
    // lower multiple of it; the filters are taken at a lower multiple of the device's rate.
    const auto playing = [](const std::string& what) {
        return "Too slow to make in real time here: playing " + what + " instead.";
    };
    struct Case {
        dsp::ReconstructionKind kind;
        double sampleRate;
        std::vector<std::string> messages;
    } cases[] = {
        {dsp::ReconstructionKind::Sinc, 44100,
            {playing("the sinc at 256 samples a side"), playing("the sinc at 64 samples a side"),
                playing("the sinc at 16 samples a side")}},
        {dsp::ReconstructionKind::Sinc, 192000,
            {playing("the sinc at 256 samples a side"), playing("the sinc at 64 samples a side"),
                playing("the sinc at 16 samples a side"),
                playing("the sinc at 16 samples a side taken at 4 times the sound device's rate"),
                playing("the sinc at 16 samples a side taken at 2 times the sound device's rate")}},
        {dsp::ReconstructionKind::Butterworth, 44100,
            {playing("Butterworth taken at 4 times the sound device's rate"),
                playing("Butterworth taken at 2 times the sound device's rate")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.messages.front());
        double now = 0.0;
        LiveSound sound(kRate, [&now] { return now += 0.7 * double(kBlock) / kRate; });
        auto d = std::make_shared<LiveSoundDescription>(*Describe(c.sampleRate, 1000, dsp::SoundKind::Output, c.kind));
        d->Settings.Taps = 1024;
        sound.Set(d);
        std::vector<double> x;
        std::vector<std::string> messages;
        for (int b = 0; b < 200; ++b) {
            Pull(sound, x, 1);
            if (const auto status = sound.TakeStatus(); status && !status->Message.empty())
                messages.push_back(status->Message);
        }
        EXPECT_EQ(messages, c.messages);
        EXPECT_TRUE(sound.Status().Lighter);
        // The Butterworth's own loss at 1 kHz, at a cutoff of 22 kHz, is far below 1 %.
        EXPECT_NEAR(AmplitudeAt(x, x.size() - 4800, 4800, 1000), kLevel, 0.01 * kLevel);

        // A new frequency at the same cost starts at the lighter setting it had come to.
        const std::uint64_t fades = sound.Crossfades();
        auto e = std::make_shared<LiveSoundDescription>(*d);
        e->Params = Tone(c.sampleRate, 2000);
        sound.Set(e);
        Pull(sound, x, 1);
        EXPECT_EQ(sound.Crossfades(), fades + 1);
        EXPECT_EQ(sound.Status().Message, c.messages.back());
    }
}

TEST(LiveSound, ADragIsNotTakenForASlowSetting)
{
    // At 0.3 of real time a setting is lightened after two judgements in a row, but not
    // while a drag hands a new description over at every block, each crossfade making two
    // streams at once.
    for (const bool dragging : {true, false}) {
        SCOPED_TRACE(dragging ? "dragging" : "still");
        double now = 0.0;
        LiveSound sound(kRate, [&now] { return now += 0.3 * double(kBlock) / kRate; });
        std::vector<double> x;
        for (int b = 0; b < 60; ++b) {
            if (b == 0 || dragging)
                sound.Set(Describe(44100, 1000.0 + 10.0 * b, dsp::SoundKind::Output));
            Pull(sound, x, 1);
        }
        EXPECT_EQ(sound.Status().Lighter, !dragging);
    }
}

TEST(LiveSound, TheSweepGlidesFromTheFrameItIsTakenAt)
{
    // 100 Hz to 10 kHz over half a second, the input: its frequency in 5 ms windows is the
    // glide's, f0 (f1 / f0)^(t / S), and a description with the same sweep at another
    // level goes on with it.
    LiveSound sound(kRate, NoCost);
    sound.Set(Describe(48000, 100, dsp::SoundKind::Input));
    std::vector<double> x;
    Pull(sound, x, 2);
    const std::size_t start = x.size();
    auto d = std::make_shared<LiveSoundDescription>(*Describe(48000, 100, dsp::SoundKind::Input));
    d->Sweep = LabSweep{100.0, 10000.0, 0.5, 0};
    sound.Set(d);
    Pull(sound, x, 12);
    // 12 blocks into the glide: f0 (f1 / f0)^(t / S), here and as the window would follow it.
    const double t = 12.0 * double(kBlock) / kRate;
    EXPECT_NEAR(sound.FrequencyHz(), 100.0 * std::pow(100.0, t / 0.5), 1e-6);
    EXPECT_NEAR(LabSweepFrequencyHz(*d->Sweep, d->Params, t), 100.0 * std::pow(100.0, t / 0.5), 1e-6);
    auto louder = std::make_shared<LiveSoundDescription>(*d);
    louder->LevelDb = -6.0;
    sound.Set(louder);
    Pull(sound, x, 14);
    EXPECT_NEAR(sound.FrequencyHz(), 10000.0, 1e-6);

    // Between two upward zero crossings lies one cycle: the glide's cycles between them,
    // f0 L (e^(t2 / L) - e^(t1 / L)), L = S / ln(f1 / f0), are 1.
    const double l = 0.5 / std::log(100.0);
    std::vector<double> crossings;
    for (std::size_t i = start + 1; i < start + std::size_t(0.5 * kRate); ++i)
        if (x[i - 1] < 0.0 && x[i] >= 0.0)
            crossings.push_back(double(i - 1) + x[i - 1] / (x[i - 1] - x[i]));
    ASSERT_GT(crossings.size(), 900u); // of the 1075 cycles
    for (std::size_t j = 1; j < crossings.size(); ++j) {
        const double t1 = (crossings[j - 1] - double(start)) / kRate, t2 = (crossings[j] - double(start)) / kRate;
        ASSERT_NEAR(100.0 * l * (std::exp(t2 / l) - std::exp(t1 / l)), 1.0, 0.02) << "at " << t1 << " s";
    }
    EXPECT_LE(LargestStep(x), std::pow(10.0, -6.0 / 20.0) * 2.0 * kPi * 10000.0 / kRate * 1.02 + 0.01);
}

TEST(LiveSound, ASoundThatJoinsASweepGlidesOnFromTheSweepsPlace)
{
    // 200 Hz to 20 kHz over 2 s, joined 0.7 s into it: the frequency at the first frame is
    // f0 (f1 / f0)^(0.7 / 2), then it glides on by the same law. A later description of the
    // same sweep (another level, a place that the window's frame gave it) goes on where the
    // glide is; the sweep's Run started again starts from the place that it gives.
    const LabSweep sweep {200.0, 20000.0, 2.0, 3};
    const auto law = [](double t) { return 200.0 * std::pow(100.0, std::clamp(t, 0.0, 2.0) / 2.0); };
    LiveSound sound(kRate, NoCost);
    auto d = std::make_shared<LiveSoundDescription>(*Describe(48000, 200, dsp::SoundKind::Input));
    d->Sweep = sweep;
    d->SweepPlaceSeconds = 0.7;
    sound.Set(d);
    std::vector<double> x;
    Pull(sound, x, 10);
    const double block = double(kBlock) / kRate;
    EXPECT_NEAR(sound.FrequencyHz(), law(0.7 + 10 * block), 1e-6);

    auto later = std::make_shared<LiveSoundDescription>(*d);
    later->LevelDb = -20.0;
    later->SweepPlaceSeconds = 0.1;
    sound.Set(later);
    Pull(sound, x, 10);
    EXPECT_NEAR(sound.FrequencyHz(), law(0.7 + 20 * block), 1e-6);

    auto again = std::make_shared<LiveSoundDescription>(*later);
    again->Sweep->Run = 4;
    again->SweepPlaceSeconds = 0.25;
    sound.Set(again);
    Pull(sound, x, 10);
    EXPECT_NEAR(sound.FrequencyHz(), law(0.25 + 10 * block), 1e-6);

    // The glide's cycles between upward zero crossings of the first 10 blocks are 1:
    // f0 L (e^(t2 / L) - e^(t1 / L)), L = S / ln(f1 / f0), t the sweep's time.
    const double l = 2.0 / std::log(100.0);
    for (std::size_t i = 1, last = 0; i < 10 * kBlock; ++i) {
        if (!(x[i - 1] < 0.0 && x[i] >= 0.0))
            continue;
        if (last > 0) {
            const double t1 = 0.7 + (double(last - 1) + x[last - 1] / (x[last - 1] - x[last])) / kRate;
            const double t2 = 0.7 + (double(i - 1) + x[i - 1] / (x[i - 1] - x[i])) / kRate;
            ASSERT_NEAR(200.0 * l * (std::exp(t2 / l) - std::exp(t1 / l)), 1.0, 0.02) << "at " << t1 << " s";
        }
        last = i;
    }
}

TEST(LiveSound, AFadeOutEndsInSilenceWithinAFewMillisecondsWithoutAClick)
{
    // A 5 kHz output and a 440 Hz input, faded out mid-block and mid-crossfade: silence
    // from FadedOutAt on, reached within kFadeOutSeconds (after a crossfade on its way), and
    // no step beyond the tone's slope plus the fade's, A pi / 2 / (5 ms x fd).
    struct Case {
        const char* name;
        dsp::SoundKind kind;
        double hz;
        bool duringCrossfade;
    } cases[] = {
        {"output", dsp::SoundKind::Output, 5000, false},
        {"input, as a crossfade runs", dsp::SoundKind::Input, 440, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveSound sound(kRate, NoCost);
        sound.Set(Describe(48000, c.hz, c.kind));
        std::vector<double> x;
        Pull(sound, x, 10);
        if (c.duringCrossfade) {
            sound.Set(Describe(48000, c.hz, c.kind, dsp::ReconstructionKind::Sinc, -6.0));
            x.resize(x.size() + 100);
            sound.Next(x.data() + x.size() - 100, 100);
        }
        const std::size_t asked = x.size();
        sound.FadeOut();
        Pull(sound, x, 4);
        const std::size_t end = std::size_t(sound.FadedOutAt());
        const double most = (c.duringCrossfade ? LiveSound::kCrossfadeSeconds : 0.0) + LiveSound::kFadeOutSeconds;
        ASSERT_GT(end, asked);
        EXPECT_LE(double(end - asked) / kRate, most + 1e-9);
        EXPECT_TRUE(std::all_of(x.begin() + std::ptrdiff_t(end), x.end(), [](double v) { return v == 0.0; }));
        const double level = std::pow(10.0, (c.duringCrossfade ? -6.0 : -12.0) / 20.0);
        const double slope = level * 2.0 * kPi * c.hz / kRate;
        const double fade = level * (kPi / 2.0) / (LiveSound::kFadeOutSeconds * kRate);
        const std::vector<double> tail(x.begin() + std::ptrdiff_t(asked - 1), x.end());
        EXPECT_LE(LargestStep(tail), 1.02 * slope + 2.0 * fade);
    }
}

} // namespace
