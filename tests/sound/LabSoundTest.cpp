// The lab window's sound through the tests' own PulseAudio server: what "Play Output" plays
// is recorded back from the null sink's monitor, and an alias is heard as the lower tone it
// is; a tone that the device cannot play is not played, and the window says why.

#include "app/LabWindows.h"
#include "app/LabForm.h"
#include "platform/SoundOutput.h"
#include "sound/MonitorRecorder.h"

namespace {

using soundtest::AmplitudeAt;
using soundtest::kRecordRate;
using soundtest::MonitorRecorder;

class LabSoundTest : public apptest::LabWindows {
protected:
    void SetUp() override
    {
        LabWindows::SetUp();
        apptest::Key(form->EditSampleRate, Qt::Key_F2);
        ASSERT_TRUE(lab->Visible());
        ASSERT_TRUE(lab->Sound->Available()) << "no PulseAudio server at " << CORVELLE_PULSE_SERVER;
    }
};

// A 30 kHz tone sampled at 44.1 kHz: the output sounds at 44.1 - 30 = 14.1 kHz.
TEST_F(LabSoundTest, PlayOutputSoundsTheAliasAtTheDevicesRate)
{
    Enter(form->EditSignalFrequency, "30e3");
    EXPECT_EQ(lab->ButtonPlayOutput->Caption(), "Play Output");
    MonitorRecorder recorder;
    ClickSound(lab->ButtonPlayOutput);
    EXPECT_EQ(lab->LabelStatus->Caption(), "Playing the output: 2 s at 48000 Hz.");
    ASSERT_TRUE(lab->Sound->Playing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lab->Sound->Playing(); }, 30000));
    EXPECT_EQ(lab->LabelStatus->Caption(), "Played the output.");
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

TEST_F(LabSoundTest, WhatTheDeviceCannotPlayIsNotPlayedAndWhatMayNotBeHeardIsSaid)
{
    // The input at 30 kHz is above half the device's 48 kHz.
    Enter(form->EditSignalFrequency, "30e3");
    ClickSound(lab->ButtonPlayInput);
    EXPECT_FALSE(lab->Sound->Playing());
    EXPECT_EQ(lab->LabelStatus->Caption(), "Not played: 30 kHz is above half the sound device's rate of 48 kHz.");

    // 10 Hz plays, with a word of warning; Stop ends it.
    Enter(form->EditSignalFrequency, "10");
    ClickSound(lab->ButtonPlayInput);
    EXPECT_TRUE(lab->Sound->Playing());
    EXPECT_EQ(lab->LabelStatus->Caption(),
        "Playing the input: 2 s at 48000 Hz. 10 Hz is outside 20 Hz to 20 kHz and may be inaudible.");
    apptest::ClickCentre(lab->ButtonStop);
    EXPECT_FALSE(lab->Sound->Playing());
    EXPECT_EQ(lab->LabelStatus->Caption(), "Stopped the input.");
    EXPECT_TRUE(dialogs.empty());
}

} // namespace
