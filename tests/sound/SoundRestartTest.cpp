// Sound after the sound server goes away and comes back, as a desktop's does after a crash or
// a change of device: a PulseAudio server of this test's own, in a folder of its own, stopped
// and started again while the program runs. While it is away there is no device, a sound
// that was playing breaks off and says why, and nothing waits for it; once it is back, the
// next Play is heard.

#include "app/LabWindows.h"
#include <QGroupBox>
#include "platform/Application.h"
#include "lab/SoundOutput.h"
#include "sound/MonitorRecorder.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

using soundtest::Bursts;
using soundtest::kRecordRate;
using soundtest::MonitorRecorder;
using soundtest::NowMs;
using soundtest::Tone;

// Starts or stops the test's own server; a stop also removes its folder.
void Server(const char* action)
{
    QProcess script;
    script.start("sh", {CORVELLE_PULSE_SCRIPT, action, CORVELLE_PULSE_DIR});
    ASSERT_TRUE(script.waitForFinished(30000));
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
}

// Longer than a client that retries its connection once, some seconds after it lost it,
// would bridge: the server is found again however long it was away.
constexpr int kAwayMs = 4000;

class SoundRestartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        Server("start");
        sound.OnFinished = [this] { ++finished; };
    }
    void TearDown() override { Server("stop"); }
    TSoundOutput sound;
    int finished = 0;
};

TEST_F(SoundRestartTest, ASoundBreaksOffWhenTheServerGoesAndTheNextPlayIsHeardWhenItReturns)
{
    ASSERT_TRUE(sound.Available());
    ASSERT_EQ(sound.DeviceRate(), 48000);
    const int rate = sound.DeviceRate();
    {
        // A recorder first, as in every sound test: a null sink that nobody has listened to
        // yet has worked seconds ahead, and takes no new sound until its clock catches up.
        MonitorRecorder recorder;
        ASSERT_TRUE(sound.Play(Tone(440, 0.25, 0.2, rate), rate)) << sound.ErrorText();
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 1; }, 10000));
        EXPECT_EQ(sound.ErrorText(), "");

        // The server dies (SIGKILL, as in a crash) while a sound plays: the sound ends
        // with a reason, soon.
        ASSERT_TRUE(sound.Play(Tone(440, 0.25, 5, rate), rate)) << sound.ErrorText();
        ASSERT_TRUE(QTest::qWaitFor([&] { return sound.Started(); }, 5000));
        const double goneMs = NowMs();
        QProcess::execute("sh", {"-c", "kill -9 $(cat \"$0\"/runtime/pid)", CORVELLE_PULSE_DIR});
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 2; }, 5000));
        std::printf("The sound broke off %.0f ms after the server was killed\n", NowMs() - goneMs);
        EXPECT_EQ(sound.ErrorText(), "The audio device stopped taking sound");
        EXPECT_FALSE(sound.Playing());
    }
    Server("stop"); // removes what the dead server left

    // Away: no device, and Play refuses at once.
    EXPECT_FALSE(sound.Available());
    EXPECT_EQ(sound.DeviceRate(), 0);
    EXPECT_EQ(sound.DeviceName(), "");
    const double askedMs = NowMs();
    EXPECT_FALSE(sound.Play(Tone(440, 0.25, 0.2, rate), rate));
    EXPECT_LT(NowMs() - askedMs, 100);
    EXPECT_EQ(sound.ErrorText(), "No audio device");
    EXPECT_EQ(finished, 2);
    QTest::qWait(kAwayMs);
    EXPECT_FALSE(sound.Available());

    // Back: the same output, and the next Play is heard whole.
    Server("start");
    ASSERT_TRUE(sound.Available());
    EXPECT_EQ(sound.DeviceRate(), 48000);
    EXPECT_NE(sound.DeviceName(), "");
    std::vector<double> tone(static_cast<std::size_t>(rate / 10), 0.0);
    const std::vector<double> sine = Tone(1000, 0.5, 0.6, rate);
    tone.insert(tone.end(), sine.begin(), sine.end());
    MonitorRecorder recorder;
    ASSERT_TRUE(sound.Play(tone, rate)) << sound.ErrorText();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 3; }, 10000));
    QTest::qWait(300);
    const std::vector<double> recorded = recorder.Stop();
    EXPECT_EQ(sound.ErrorText(), "");
    EXPECT_EQ(sound.ProcessedFrames(), static_cast<std::int64_t>(tone.size()));
    const std::vector<soundtest::Burst> heard = Bursts(recorded);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_NEAR(double(heard[0].Last - heard[0].First) / kRecordRate, 0.6, 0.001);
}

// The lab's sound: "No Audio Device" while the server is away, as without a device, and
// playing again at the next click once it is back, in the same window.
class LabSoundRestartTest : public apptest::LabWindows {
protected:
    void SetUp() override
    {
        Server("start");
        LabWindows::SetUp();
        apptest::Key(form->EditSampleRate, Qt::Key_F2);
        ASSERT_TRUE(lab->isVisible());
    }
    void TearDown() override
    {
        LabWindows::TearDown();
        Server("stop");
    }
};

TEST_F(LabSoundRestartTest, TheSoundSaysNoAudioWhileTheServerIsAwayAndPlaysOnceItIsBack)
{
    auto* group = Find<QGroupBox>("GroupSound");
    auto* playOutput = Find<QPushButton>("ButtonPlayOutput");
    EXPECT_EQ(group->title().toStdString(), "Sound");
    Server("stop");
    ClickSound(playOutput);
    EXPECT_FALSE(lab->Sound().Playing());
    EXPECT_EQ(group->title().toStdString(), "Sound: No Audio Device");
    EXPECT_EQ(Status(), "No audio device: the output cannot be played here. Save Sound... writes it to a file.");
    QTest::qWait(kAwayMs);

    Server("start");
    ClickSound(playOutput);
    EXPECT_EQ(group->title().toStdString(), "Sound");
    ASSERT_TRUE(lab->Sound().Playing()) << Status();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lab->Sound().Started(); }, 5000));
    Click(Find<QPushButton>("ButtonStop"));
    // The output stops once it has played the sound's fade-out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !lab->Sound().Playing(); }, 500));
    EXPECT_EQ(lab->Sound().ErrorText(), "");
}

} // namespace
