// The lab window's sound through the tests' own PulseAudio server: what "Play Output" plays
// is recorded back from the null sink's monitor, and an alias is heard as the lower tone it
// is; a tone that the device cannot play is not played, and the window says why.

#include "app/LabWindows.h"
#include "model/LabSound.h"
#include "lab/SoundOutput.h"
#include "sound/MonitorRecorder.h"

#include <QGroupBox>

#include <cstdio>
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
    EXPECT_EQ(Status(), "Playing the output: 2 s at 48000 Hz.");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lab->Sound().Playing(); }, 30000));
    EXPECT_EQ(Status(), "Played the output.");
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
    EXPECT_NEAR(double(last - first) / kRecordRate, 2.0, 0.05);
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
    EXPECT_EQ(Status(),
        "Playing the input: 2 s at 48000 Hz. 10 Hz is outside 20 Hz to 20 kHz and may be inaudible.");
    Click(Find<QPushButton>("ButtonStop"));
    EXPECT_FALSE(lab->Sound().Playing());
    EXPECT_EQ(Status(), "Stopped the input.");
    EXPECT_TRUE(dialogs.empty());
}

} // namespace
