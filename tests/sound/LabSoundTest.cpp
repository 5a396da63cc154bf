// The lab window's sound through the tests' own PulseAudio server: what "Play Output" plays
// until Stop is recorded back from the null sink's monitor, and an alias is heard as the
// lower tone it is; a tone that the device cannot play is not played, and the window says
// why.

#include "app/LabWindows.h"
#include "model/LabSound.h"
#include "lab/LabLive.h"
#include "lab/SoundOutput.h"
#include "platform/QtBridge.h"
#include "sound/MonitorRecorder.h"

#include <QGroupBox>

#include <cstdio>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

using soundtest::AmplitudeAt;
using soundtest::Bursts;
using soundtest::kRecordRate;
using soundtest::LaterThanPaplay;
using soundtest::MonitorRecorder;
using soundtest::NowMs;
using soundtest::Paplay;
using soundtest::Tone;

class LabSoundTest : public apptest::LabWindows {
protected:
    void SetUp() override
    {
        LabWindows::SetUp();
        apptest::Key(form->EditSampleRate, Qt::Key_F2);
        ASSERT_TRUE(lab->isVisible());
        ASSERT_TRUE(lab->Sound().Available()) << "no PulseAudio server at " << CORVELLE_PULSE_SERVER;
    }
    // Stop ends the live sound at once, and the output once it has played the fade-out.
    bool Stopped() const
    {
        return !lab->Live().Playing()
            && QTest::qWaitFor([&] { return !lab->Sound().Playing(); }, LabLive::kMostStopMs + 200);
    }
};

// A 30 kHz tone sampled at 44.1 kHz: the output sounds at 44.1 - 30 = 14.1 kHz.
TEST_F(LabSoundTest, PlayOutputSoundsTheAliasAtTheDevicesRate)
{
    Enter(form->EditSignalFrequency, "30e3");
    EXPECT_EQ(Find<QGroupBox>("GroupSound")->title().toStdString(), "Sound");
    MonitorRecorder recorder;
    ClickSound(Find<QPushButton>("ButtonPlayOutput"));
    ASSERT_TRUE(lab->Sound().Playing());
    // "Starting" until the device plays it, then "Playing".
    if (!lab->Sound().Started()) {
        EXPECT_EQ(Status(), "Starting the output...");
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return lab->Sound().Started(); }, 5000));
    EXPECT_EQ(Status(), "Playing the output at 48000 Hz until Stop.");
    // It plays on until Stop.
    QTest::qWait(2000);
    EXPECT_TRUE(lab->Sound().Playing());
    Click(Find<QPushButton>("ButtonStop"));
    EXPECT_TRUE(Stopped());
    EXPECT_EQ(Status(), "Stopped the output.");
    QTest::qWait(300);
    const std::vector<double> recorded = recorder.Stop();

    // Half a second from the middle of the loud part of the recording.
    std::size_t first = recorded.size(), last = 0;
    for (std::size_t i = 0; i < recorded.size(); ++i)
        if (std::abs(recorded[i]) > 0.1) {
            first = std::min(first, i);
            last = i;
        }
    ASSERT_LT(first, last);
    EXPECT_NEAR(double(last - first) / kRecordRate, 2.0, 0.1);
    const std::size_t mid = (first + last) / 2;
    const std::vector<double> middle(recorded.begin() + std::ptrdiff_t(mid - kRecordRate / 4),
        recorded.begin() + std::ptrdiff_t(mid + kRecordRate / 4));
    const double level = std::pow(10.0, -12.0 / 20); // the lab's default, -12 dB of full scale
    EXPECT_NEAR(AmplitudeAt(middle, 14100, kRecordRate), level, 0.05 * level);
    EXPECT_LT(AmplitudeAt(middle, 30000 - kRecordRate / 2, kRecordRate), 0.02 * level);
}

// At the lab's defaults (the band-limited output of 128 samples a side, the main window's
// 8 kHz at 44.1 kHz), a click on Play Input, Play Output or Play Error is heard, and a click
// on Stop silences it, as soon as a desktop's player plays and stops a sound that it has
// ready: within 100 ms of paplay. The sound is made as it plays, a block at a time: what
// making it whole would take (measured here, and printed with the figures) is not waited
// for.
TEST_F(LabSoundTest, PlayIsHeardAndStopSilencesAsSoonAsWithPaplay)
{
    const auto makingMs = [&](dsp::SoundKind kind) {
        LabSoundRequest request;
        request.Kind = kind;
        request.DeviceRateHz = lab->Sound().DeviceRate();
        request.ErrorGainDb = 60.0;
        const double start = NowMs();
        const std::vector<double> samples = LabSoundSamples(form->SignalParameters, lab->State().Settings, request);
        EXPECT_FALSE(samples.empty());
        return NowMs() - start;
    };
    // The error at 16 bits, raised by 60 dB, plays at about -38 dB: loud enough to be found.
    EnterLab(Find<QLineEdit>("EditErrorGain"), "60");
    MonitorRecorder recorder;
    const Paplay reference(Tone(8000, 0.25, 2, kRecordRate), 500);
    struct Played {
        const char* Name;
        double MakingMs;
        double StartMs;
        double StopMs;
    };
    std::vector<Played> played;
    const struct {
        const char* Name;
        QPushButton* Button;
        dsp::SoundKind Kind;
    } sounds[] = {{"Play Input", Find<QPushButton>("ButtonPlayInput"), dsp::SoundKind::Input},
        {"Play Output", Find<QPushButton>("ButtonPlayOutput"), dsp::SoundKind::Output},
        {"Play Error", Find<QPushButton>("ButtonPlayError"), dsp::SoundKind::Error}};
    for (const auto& [name, button, kind] : sounds) {
        const double making = makingMs(kind);
        QTest::qWait(300);
        const double startMs = NowMs();
        Click(button);
        // The click waited for nothing: the sound is on its way.
        EXPECT_TRUE(lab->Sound().Playing()) << name;
        EXPECT_FALSE(lab->MakingSound()) << name;
        QTest::qWait(500);
        const double stopMs = NowMs();
        Click(Find<QPushButton>("ButtonStop"));
        played.push_back({name, making, startMs, stopMs});
    }
    QTest::qWait(300);
    const std::vector<soundtest::Burst> heard = Bursts(recorder.Stop(), 0.002);
    ASSERT_EQ(heard.size(), 1 + played.size()) << "paplay's tone and each of ours, apart";
    for (std::size_t i = 0; i < played.size(); ++i) {
        const soundtest::Lateness late = LaterThanPaplay(reference, heard[0], played[i].StartMs, played[i].StopMs, heard[i + 1]);
        std::printf("%s: later than paplay by %.1f ms to start (making it whole takes %.1f ms), %.1f ms to stop\n",
            played[i].Name, late.StartMs, played[i].MakingMs, late.StopMs);
        EXPECT_LT(late.StartMs, 100) << played[i].Name;
        EXPECT_LT(late.StopMs, 100) << played[i].Name;
    }
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(LabSoundTest, WhatTheDeviceCannotPlayIsNotPlayedAndWhatMayNotBeHeardIsSaid)
{
    // The input at 30 kHz is above half the device's 48 kHz.
    Enter(form->EditSignalFrequency, "30e3");
    ClickSound(Find<QPushButton>("ButtonPlayInput"));
    EXPECT_FALSE(lab->Sound().Playing());
    EXPECT_EQ(Status(), "Not played: 30 kHz is above half the sound device's rate of 48 kHz.");

    // 10 Hz plays, with a word of warning; Stop ends it.
    Enter(form->EditSignalFrequency, "10");
    ClickSound(Find<QPushButton>("ButtonPlayInput"));
    EXPECT_TRUE(lab->Sound().Playing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return lab->Sound().Started(); }, 5000));
    const std::string playing
        = "Playing the input at 48000 Hz until Stop. 10 Hz is outside 20 Hz to 20 kHz and may be inaudible.";
    EXPECT_TRUE(QTest::qWaitFor([&] { return Status() == playing; }, 2000)) << Status();
    Click(Find<QPushButton>("ButtonStop"));
    EXPECT_TRUE(Stopped());
    EXPECT_EQ(Status(), "Stopped the input.");
    EXPECT_TRUE(dialogs.empty());
}

// The output plays on at 1 kHz while Enter in the main window's frequency field makes it
// 2 kHz: the device plays the new tone at half its level within 50 ms of the key, the
// sound never falls silent, and no step from one frame to the next goes beyond what the
// faster tone's own slope (and the crossfade's) allows: no click. The monitor's recording
// is set against the frames that the device had played at the key.
TEST_F(LabSoundTest, AKeyThatChangesTheFrequencyIsHeardWithin50msWithNoGapAndNoClick)
{
    Enter(form->EditSignalFrequency, "1000");
    MonitorRecorder recorder(true);
    Click(Find<QPushButton>("ButtonPlayOutput"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return lab->Sound().Started(); }, 5000));
    QTest::qWait(700);
    apptest::Retype(form->EditSignalFrequency, "2000");
    const std::int64_t playedAtKey = lab->Sound().ProcessedFrames();
    apptest::Key(form->EditSignalFrequency, Qt::Key_Return);
    QTest::qWait(700);
    Click(Find<QPushButton>("ButtonStop"));
    QTest::qWait(300);
    const std::vector<double> recorded = recorder.Stop();
    ASSERT_EQ(lab->Sound().ErrorText(), "");

    const double level = std::pow(10.0, -12.0 / 20); // the lab's default, -12 dB of full scale
    std::size_t first = recorded.size(), last = 0;
    for (std::size_t i = 0; i < recorded.size(); ++i)
        if (std::abs(recorded[i]) > 1e-4) {
            first = std::min(first, i);
            last = i;
        }
    ASSERT_LT(first + kRecordRate, last);
    // Stretches of 5 ms, a whole number of periods of both tones, in which each is measured
    // apart from the other.
    constexpr std::size_t kStretch = kRecordRate / 200;
    std::size_t changed = 0;
    double weakest = 1.0;
    for (std::size_t at = first + 2 * kStretch; at + 2 * kStretch < last; at += kStretch) {
        const std::vector<double> part(recorded.begin() + std::ptrdiff_t(at), recorded.begin() + std::ptrdiff_t(at + kStretch));
        const double low = AmplitudeAt(part, 1000, kRecordRate), high = AmplitudeAt(part, 2000, kRecordRate);
        weakest = std::min(weakest, low + high);
        if (changed == 0 && high > level / 2)
            changed = at + kStretch;
    }
    ASSERT_GT(changed, 0u) << "the 2 kHz tone was never heard";
    const double lateMs = (double(changed - first) - double(playedAtKey)) * 1000.0 / kRecordRate;
    std::printf("the new tone at half its level %.1f ms after the key (to the end of a %zu-frame stretch)\n", lateMs,
        kStretch);
    EXPECT_LT(lateMs, 50.0);
    EXPECT_GT(lateMs, 0.0) << "before the key: the recording is not lined up with the frames played";
    EXPECT_GT(weakest, 0.9 * level) << "a gap";

    // A tone A sin(2 pi f t) moves at most 2 pi f A / fs a frame; the crossfade's raised
    // cosine weights over 10 ms, at most pi / 2 / (0.01 fs) a frame each, add at most
    // pi A / (0.01 fs).
    const double slope
        = 2.0 * std::numbers::pi * 2000.0 * level / kRecordRate + std::numbers::pi * level / (0.01 * kRecordRate);
    double steepest = 0.0;
    std::size_t where = 0;
    for (std::size_t i = first; i + kStretch < last; ++i)
        if (std::abs(recorded[i + 1] - recorded[i]) > steepest) {
            steepest = std::abs(recorded[i + 1] - recorded[i]);
            where = i;
        }
    EXPECT_LT(steepest, 1.05 * slope) << "at " << double(where - first) * 1000.0 / kRecordRate << " ms";
    EXPECT_TRUE(dialogs.empty());
}

// Ctrl+1, Ctrl+2 and Ctrl+3 play the input, the output and the error in either window, a
// switch on the sound that plays, one button down at a time; the level and the error's
// gain change it as it plays; Ctrl+0 stops it, and a click on the button that is down
// stops it too.
TEST_F(LabSoundTest, CtrlOneTwoThreeAndZeroStartSwitchAndStopInBothWindows)
{
    QWidget* main = qtbridge::WidgetOf(form)->window();
    const auto press = [](QWidget* window, Qt::Key key) {
        QTest::keyClick(window, key, Qt::ControlModifier);
        apptest::Settle();
    };
    auto* input = Find<QPushButton>("ButtonPlayInput");
    auto* output = Find<QPushButton>("ButtonPlayOutput");
    auto* error = Find<QPushButton>("ButtonPlayError");
    const auto down = [&] {
        std::string names;
        for (QPushButton* b : {input, output, error})
            names += b->isChecked() ? b->objectName().toStdString() + " " : "";
        return names;
    };
    // The null sink consumes its streams on time only while its monitor is heard (see
    // MonitorRecorder).
    MonitorRecorder recorder;
    press(main, Qt::Key_1);
    ASSERT_TRUE(lab->Sound().Playing()) << Status();
    EXPECT_EQ(lab->Live().Kind(), dsp::SoundKind::Input);
    EXPECT_EQ(down(), "ButtonPlayInput ");
    const LiveSound* source = lab->Live().Source();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lab->Sound().Started(); }, 5000));

    const struct {
        QWidget* Window;
        Qt::Key Key;
        dsp::SoundKind Kind;
        const char* Down;
    } switches[] = {{lab, Qt::Key_2, dsp::SoundKind::Output, "ButtonPlayOutput "},
        {main, Qt::Key_3, dsp::SoundKind::Error, "ButtonPlayError "},
        {lab, Qt::Key_1, dsp::SoundKind::Input, "ButtonPlayInput "}};
    for (const auto& s : switches) {
        const std::uint64_t crossfades = source->Crossfades();
        press(s.Window, s.Key);
        EXPECT_EQ(lab->Live().Kind(), s.Kind) << s.Down;
        EXPECT_EQ(down(), s.Down);
        // The same sound, crossfaded to the other stream: nothing stopped or started again.
        EXPECT_EQ(lab->Live().Source(), source);
        EXPECT_TRUE(QTest::qWaitFor([&] { return source->Crossfades() > crossfades; }, 1000)) << s.Down;
        EXPECT_TRUE(lab->Sound().Started());
    }
    // The level and the error's gain apply as they play, each a new description; a field
    // entered again unchanged hands over nothing.
    for (const auto& [name, value] : {std::pair{"EditLevel", "-30"}, std::pair{"EditErrorGain", "20"},
             std::pair{"EditErrorGain", "20"}}) {
        const std::uint64_t crossfades = source->Crossfades();
        const bool again = lab->State().ErrorGainDb == 20.0;
        EnterLab(Find<QLineEdit>(name), value);
        QTest::qWait(200);
        EXPECT_EQ(source->Crossfades(), crossfades + (again ? 0 : 1)) << name << " " << value;
    }
    EXPECT_EQ(lab->State().LevelDb, -30.0);
    press(lab, Qt::Key_0);
    EXPECT_TRUE(Stopped());
    EXPECT_EQ(Status(), "Stopped the input.");
    EXPECT_EQ(down(), "");

    press(lab, Qt::Key_2);
    EXPECT_EQ(lab->Live().Kind(), dsp::SoundKind::Output);
    press(main, Qt::Key_0);
    EXPECT_TRUE(Stopped());
    EXPECT_EQ(Status(), "Stopped the output.");

    Click(error);
    EXPECT_EQ(lab->Live().Kind(), dsp::SoundKind::Error);
    EXPECT_EQ(down(), "ButtonPlayError ");
    Click(error);
    EXPECT_TRUE(Stopped());
    EXPECT_EQ(down(), "");
    EXPECT_TRUE(dialogs.empty());
}

// The upward zero crossings of x, in frames, between samples by a line.
std::vector<double> UpwardCrossings(const std::vector<double>& x, std::size_t first, std::size_t last)
{
    std::vector<double> at;
    for (std::size_t i = first + 1; i < last; ++i)
        if (x[i - 1] < 0.0 && x[i] >= 0.0)
            at.push_back(double(i - 1) + x[i - 1] / (x[i - 1] - x[i]));
    return at;
}

// A sweep while the output plays is heard as one glide: 1 kHz to 7 kHz over 2 s at a
// sample rate of 8 kHz, whose alias |f(t) - 8 kHz round(f(t) / 8 kHz)| rises to 4 kHz and
// folds back down to 1 kHz. Each cycle's frequency, from one upward zero crossing to the
// next, lies on that path, f(t) = f0 (f1 / f0)^((t - t0) / S), at one start t0 that lies
// between the Sweep's click and the output's lead after it; no cycle is missing, and no
// step lies beyond the tone's slope. The window's steps of 60 a second would be heard as a
// staircase of some 1.6 % a step, and as crossfades between tones of unrelated phase.
TEST_F(LabSoundTest, ASweepIsHeardAsOneGlideOnTheFoldedPath)
{
    Enter(form->EditSampleRate, "8000");
    Enter(form->EditSignalFrequency, "1000");
    EnterLab(Find<QLineEdit>("EditLevel"), "-6");
    Find<QLineEdit>("EditSweepFrom")->setText("1000");
    Find<QLineEdit>("EditSweepTo")->setText("7000");
    Find<QLineEdit>("EditSweepSeconds")->setText("2");
    MonitorRecorder recorder(true);
    Click(Find<QPushButton>("ButtonPlayOutput"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return lab->Sound().Started(); }, 5000));
    QTest::qWait(500);
    const std::int64_t playedAtSweep = lab->Sound().ProcessedFrames();
    Click(Find<QPushButton>("ButtonSweep"));
    const std::uint64_t crossfades = lab->Live().Source()->Crossfades();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Find<QPushButton>("ButtonSweep")->isChecked(); }, 5000));
    // The window's frames handed the source nothing new: only the sweep's start and end.
    EXPECT_LE(lab->Live().Source()->Crossfades(), crossfades + 1);
    QTest::qWait(500);
    Click(Find<QPushButton>("ButtonStop"));
    QTest::qWait(300);
    const std::vector<double> recorded = recorder.Stop();
    ASSERT_EQ(lab->Sound().ErrorText(), "");

    std::size_t first = recorded.size();
    for (std::size_t i = 0; i < recorded.size() && first == recorded.size(); ++i)
        if (std::abs(recorded[i]) > 1e-4)
            first = i;
    const double clickAt = double(first) + double(playedAtSweep); // the frame heard at the click
    ASSERT_LT(clickAt + 2.6 * kRecordRate, double(recorded.size()));
    const std::vector<double> crossings
        = UpwardCrossings(recorded, std::size_t(clickAt - 0.2 * kRecordRate), std::size_t(clickAt + 2.2 * kRecordRate));
    const double fs = 8000.0, f0 = 1000.0, f1 = 7000.0, length = 2.0;
    const auto heard = [&](double t) {
        const double f = f0 * std::pow(f1 / f0, std::clamp(t, 0.0, length) / length);
        return std::fabs(f - fs * std::round(f / fs));
    };
    // Each cycle's frequency against the path for a start t0 (in frames): the share of
    // cycles off it by more than 0.4 %, left aside within 3 % of the fold at 4 kHz, where
    // the tone and its image lie too close to part in one cycle.
    const auto offPath = [&](double t0, bool report) {
        std::size_t off = 0, counted = 0;
        for (std::size_t j = 1; j < crossings.size(); ++j) {
            const double t = (0.5 * (crossings[j] + crossings[j - 1]) - t0) / kRecordRate;
            const double want = heard(t), got = kRecordRate / (crossings[j] - crossings[j - 1]);
            if (t < 0.0 || t > length || std::fabs(want - fs / 2) < 0.03 * fs / 2)
                continue;
            ++counted;
            if (std::fabs(got / want - 1.0) > 0.004) {
                ++off;
                if (report && off <= 5)
                    ADD_FAILURE() << got << " Hz at " << t << " s into the sweep, not " << want << " Hz";
            }
        }
        return counted ? double(off) / double(counted) : 1.0;
    };
    double best = clickAt, bestOff = 2.0;
    for (double t0 = clickAt - 0.05 * kRecordRate; t0 <= clickAt + 0.1 * kRecordRate; t0 += 0.0005 * kRecordRate)
        if (const double o = offPath(t0, false); o < bestOff) {
            bestOff = o;
            best = t0;
        }
    const double lateMs = (best - clickAt) * 1000.0 / kRecordRate;
    std::printf("the glide starts %.1f ms after the Sweep's click; %.2f %% of its cycles off the path\n", lateMs,
        100.0 * bestOff);
    EXPECT_GT(lateMs, -5.0);
    EXPECT_LT(lateMs, 60.0);
    EXPECT_EQ(offPath(best, true), 0.0);
    // No cycle missing: 2 s of the path hold its integral's cycles, f0 S (f1 / f0 - 1) / ln(f1 / f0) of the
    // swept tone, less twice what lies above fs / 2, which folds back.
    std::size_t cycles = 0;
    for (const double c : crossings)
        cycles += c >= best && c < best + length * kRecordRate;
    double expected = 0.0;
    for (int i = 0; i < 20000; ++i)
        expected += heard((i + 0.5) / 20000.0 * length) * length / 20000.0;
    EXPECT_NEAR(double(cycles), expected, 2.0);

    // A tone of amplitude A moves at most 2 pi f A / fs a frame, at its highest 4 kHz; the
    // sweep's start and end crossfade (10 ms) add at most pi A / (0.01 fs).
    const double level = std::pow(10.0, -6.0 / 20);
    const double slope = 2.0 * std::numbers::pi * 4000.0 * level / kRecordRate
        + std::numbers::pi * level / (0.01 * kRecordRate);
    double steepest = 0.0;
    for (std::size_t i = first; i + 1 < std::size_t(clickAt + 2.4 * kRecordRate); ++i)
        steepest = std::max(steepest, std::abs(recorded[i + 1] - recorded[i]));
    EXPECT_LT(steepest, 1.05 * slope);
    EXPECT_TRUE(dialogs.empty());
}

// A sound started while a sweep runs joins its glide where the sweep is: the input,
// played 1.5 s into a sweep of 500 Hz to 8 kHz over 4 s at 44.1 kHz (which it never folds
// at), has each cycle's frequency on f0 (f1 / f0)^((t - t0) / S) for a t0 at the Sweep's
// click, give or take the output's lead, and not on a glide that starts at the Play.
TEST_F(LabSoundTest, ASoundStartedDuringASweepJoinsItsGlideWhereItIs)
{
    Enter(form->EditSignalFrequency, "500");
    Find<QLineEdit>("EditSweepFrom")->setText("500");
    Find<QLineEdit>("EditSweepTo")->setText("8000");
    Find<QLineEdit>("EditSweepSeconds")->setText("4");
    MonitorRecorder recorder(true);
    // The sweep starts within the click, which a slow build (the sanitizers') can make take
    // tens of milliseconds: its start is placed at the click's beginning, and may come as late
    // as the click's end.
    const double sweepMs = NowMs();
    Click(Find<QPushButton>("ButtonSweep"));
    const double clickMs = NowMs() - sweepMs;
    QTest::qWait(1500);
    Click(Find<QPushButton>("ButtonPlayInput"));
    ASSERT_TRUE(lab->Live().Playing()) << Status();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lab->Sound().ProcessedFrames() > kRecordRate / 10; }, 5000));
    // The wall time of the sound's first frame, from a frame that the device has played.
    const double frameZeroMs = NowMs() - double(lab->Sound().ProcessedFrames()) * 1000.0 / kRecordRate;
    QTest::qWait(800);
    Click(Find<QPushButton>("ButtonStop"));
    QTest::qWait(300);
    const std::vector<double> recorded = recorder.Stop();
    Click(Find<QPushButton>("ButtonSweep")); // the sweep ends

    std::size_t first = recorded.size();
    for (std::size_t i = 0; i < recorded.size() && first == recorded.size(); ++i)
        if (std::abs(recorded[i]) > 1e-4)
            first = i;
    ASSERT_LT(first + kRecordRate / 2, recorded.size());
    const double clickAt = double(first) - (frameZeroMs - sweepMs) * kRecordRate / 1000.0;
    // The first half second of the sound, leaving out its fade in.
    const std::vector<double> crossings
        = UpwardCrossings(recorded, first + kRecordRate / 50, first + kRecordRate / 2);
    ASSERT_GT(crossings.size(), 500u);
    const auto law = [](double t) { return 500.0 * std::pow(16.0, std::clamp(t, 0.0, 4.0) / 4.0); };
    const auto worst = [&](double t0) {
        double most = 0.0;
        for (std::size_t j = 1; j < crossings.size(); ++j) {
            const double t = (0.5 * (crossings[j] + crossings[j - 1]) - t0) / kRecordRate;
            most = std::max(most, std::fabs(kRecordRate / (crossings[j] - crossings[j - 1]) / law(t) - 1.0));
        }
        return most;
    };
    double best = clickAt, least = 1e9;
    for (double t0 = clickAt - 0.1 * kRecordRate; t0 <= clickAt + 0.2 * kRecordRate; t0 += 0.0005 * kRecordRate)
        if (const double w = worst(t0); w < least) {
            least = w;
            best = t0;
        }
    const double lateMs = (best - clickAt) * 1000.0 / kRecordRate;
    std::printf("joined the glide %.1f ms after where the Sweep's click puts it; cycles off by %.2f %% at most\n",
        lateMs, 100.0 * least);
    EXPECT_LT(least, 0.004);
#if !defined(CORVELLE_SANITIZED_BUILD)
    // Where the sound joins is told from the wall clock against the frames that the server
    // has taken: under the sanitizers' slow build that estimate itself is off by tens of
    // milliseconds, so there the glide's path alone is checked.
    EXPECT_GT(lateMs, -20.0);
    EXPECT_LT(lateMs, 80.0 + clickMs);
#endif
    EXPECT_TRUE(dialogs.empty());
}

// Stop fades the sound out: the recording ends without a step beyond the tone's own slope
// and the fade's, and soon after the click.
TEST_F(LabSoundTest, StopFadesOutWithoutAClick)
{
    Enter(form->EditSignalFrequency, "3000");
    EnterLab(Find<QLineEdit>("EditLevel"), "0");
    MonitorRecorder recorder(true);
    std::vector<std::int64_t> playedAtStop;
    for (int run = 0; run < 3; ++run) {
        Click(Find<QPushButton>("ButtonPlayInput"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return lab->Sound().Started(); }, 5000));
        QTest::qWait(300 + 37 * run); // stopped at another place of the cycle each time
        playedAtStop.push_back(lab->Sound().ProcessedFrames());
        Click(Find<QPushButton>("ButtonStop"));
        EXPECT_FALSE(lab->Live().Playing());
        EXPECT_EQ(Status(), "Stopped the input.");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !lab->Sound().Playing(); }, 1000));
        QTest::qWait(200);
    }
    const std::vector<double> recorded = recorder.Stop();
    ASSERT_EQ(lab->Sound().ErrorText(), "");
    const std::vector<soundtest::Burst> heard = Bursts(recorded, 0.002);
    ASSERT_EQ(heard.size(), 3u);
    // The tone's slope, 2 pi f A / fs, and the fade's sin^2 over 5 ms, at most
    // pi A / 2 / (5 ms fs) a frame.
    const double slope = 2.0 * std::numbers::pi * 3000.0 / kRecordRate + std::numbers::pi / 2.0 / (0.005 * kRecordRate);
    for (std::size_t k = 0; k < heard.size(); ++k) {
        const soundtest::Burst& burst = heard[k];
        const double afterMs = (double(burst.Last) - double(burst.First) - double(playedAtStop[k])) * 1000.0 / kRecordRate;
        std::printf("heard for %.1f ms after Stop\n", afterMs);
        EXPECT_LT(afterMs, 60.0);
        double steepest = 0.0;
        for (std::size_t i = burst.Last - kRecordRate / 10; i + 1 < std::min(recorded.size(), burst.Last + 100); ++i)
            steepest = std::max(steepest, std::abs(recorded[i + 1] - recorded[i]));
        EXPECT_LT(steepest, 1.05 * slope);
    }
    EXPECT_TRUE(dialogs.empty());
}

} // namespace
