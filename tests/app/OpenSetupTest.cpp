// A set-up entered into the main window, as `corvelle FILE.corvelle` does: its texts stand
// in the fields, its switches are lit or dark, and the window has read them as if they had
// been typed and Recalculate pressed, faults and all.

#include "AppWindows.h"

#include "app/OpenSetup.h"
#include "model/SignalParameters.h"

namespace {

using OpenSetupTest = apptest::AppWindows;

TEST_F(OpenSetupTest, TheFieldsAndSwitchesTakeTheSetupAndAreRead)
{
    const QImage before = Viewport();
    ::Setup setup;
    setup.Main = {"48e3", "6010", "0.5", "-90", "75", "8", "2", false, true, true, true};
    EnterSetup(*form, setup);
    apptest::Settle();

    EXPECT_EQ(form->EditSampleRate->Text(), "48e3");
    EXPECT_EQ(form->EditSignalFrequency->Text(), "6010");
    EXPECT_EQ(form->EditSignalAmplitude->Text(), "0.5");
    EXPECT_EQ(form->EditSignalPhase->Text(), "-90");
    EXPECT_EQ(form->EditViewportCycles->Text(), "75");
    EXPECT_EQ(form->EditViewportBits->Text(), "8");
    EXPECT_EQ(form->EditViewportAmplitudeZoom->Text(), "2");
    EXPECT_FALSE(form->ALedInput->Value());
    EXPECT_TRUE(form->ALedDigital->Value());
    EXPECT_TRUE(form->ALedOutput->Value());
    EXPECT_TRUE(form->ALedDifference->Value());

    ::SignalParameters expected;
    ReadParameters(expected, setup.Main);
    EXPECT_EQ(form->SignalParameters, expected);
    EXPECT_DOUBLE_EQ(form->SignalParameters.SampleRate, 48000.0);
    EXPECT_DOUBLE_EQ(form->SignalParameters.ViewportSamples, 75 * 48000.0 / 6010);
    EXPECT_NE(Viewport(), before);
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(OpenSetupTest, ANumberTheWindowCannotWorkWithReportsItsFaultOnce)
{
    ::Setup setup;
    setup.Main.SignalFrequency = "0";
    EnterSetup(*form, setup);
    apptest::Settle();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Text, "Floating point division by zero");
    EXPECT_FALSE(dialogs[0].DuringPaint);
    EXPECT_EQ(form->EditSignalFrequency->Text(), "0");
}

} // namespace
