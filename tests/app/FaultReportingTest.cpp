// Floating-point faults reach the user in the standard dialog, once, never from inside a
// paint, and the program goes on.

#include "AppWindows.h"

namespace {

using FaultTest = apptest::AppWindows;
using apptest::At;
using apptest::CountColor;

void Enter(TEdit* field, const std::string& text)
{
    apptest::Retype(field, text);
    apptest::Key(field, Qt::Key_Return);
}

TEST_F(FaultTest, ZeroFrequencyReportsADivisionByZeroAndKeepsThePicture)
{
    const QImage before = Viewport();
    Enter(form->EditSignalFrequency, "0");

    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Text, "Floating point division by zero");
    EXPECT_EQ(dialogs[0].Caption, Application->Title());
    EXPECT_FALSE(dialogs[0].DuringPaint);
    EXPECT_EQ(Viewport(), before);
    // The reading stopped at the viewport's length: what came before it is read.
    EXPECT_EQ(form->SignalParameters.SignalFrequency, 0);
    EXPECT_EQ(form->SignalParameters.ViewportSamples, 55.125);

    // The program goes on.
    Enter(form->EditSignalFrequency, "4e3");
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(form->SignalParameters.ViewportSamples, 110.25);
    EXPECT_NE(Viewport(), before);
}

// Zero cycles: the bars' width divides by zero in the middle of the paint, after the ground
// and the axis. The dialog comes after the paint and only once, however often the viewport
// is painted again with the same numbers.
TEST_F(FaultTest, APaintThatFaultsKeepsWhatItDrewAndReportsOnce)
{
    Enter(form->EditViewportCycles, "0");
    apptest::Settle();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Text, "Floating point division by zero");
    EXPECT_FALSE(dialogs[0].DuringPaint);

    const QImage viewport = Viewport();
    EXPECT_EQ(CountColor(viewport, clLime), 0);
    EXPECT_EQ(At(viewport, 14, 50), clBlack);
    EXPECT_EQ(At(viewport, 300, 90), clBlue);
    EXPECT_EQ(CountColor(viewport, clBlack) + CountColor(viewport, clBlue), 624 * 180);

    const int paints = form->PaintBox1->PaintCount();
    for (int i = 0; i < 3; ++i) {
        form->PaintBox1->Invalidate();
        apptest::Settle();
    }
    apptest::ClickCentre(form->Button3D1); // recalculated, but the same numbers
    qtbridge::WidgetOf(form)->window()->resize(700, 433);
    apptest::Settle();
    EXPECT_GT(form->PaintBox1->PaintCount(), paints + 3);
    EXPECT_EQ(dialogs.size(), 1u);

    // Good numbers paint again; bad ones after them are reported again.
    Enter(form->EditViewportCycles, "10");
    EXPECT_GT(CountColor(Viewport(), clLime), 0);
    EXPECT_EQ(dialogs.size(), 1u);
    Enter(form->EditViewportCycles, "0");
    EXPECT_EQ(dialogs.size(), 2u);
}

// A sample rate of 0 faults the paint, and every drag measurement as well. Each is reported
// once; the drag goes on as a drag.
TEST_F(FaultTest, ADragThatCannotMeasureReportsOnceAndKeepsTheStatusLine)
{
    Enter(form->EditSampleRate, "0");
    ASSERT_EQ(dialogs.size(), 1u);

    apptest::Press(form->PaintBox1, {100, 90});
    apptest::Move(form->PaintBox1, {200, 90});
    apptest::Settle();
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[1].Text, "Floating point division by zero");
    EXPECT_TRUE(form->Dragging);
    EXPECT_EQ(form->LabelMeasure->Caption(), "");
    for (int x : {250, 300, 350})
        apptest::Move(form->PaintBox1, {x, 90});
    apptest::Settle();
    EXPECT_EQ(dialogs.size(), 2u);
    apptest::Release(form->PaintBox1, {350, 90});
    EXPECT_FALSE(form->Dragging);

    Enter(form->EditSampleRate, "44100");
    apptest::Press(form->PaintBox1, {200, 90});
    apptest::Move(form->PaintBox1, {300, 90});
    EXPECT_EQ(form->LabelMeasure->Caption(), "8.00e+00 samples\t1.81e-04 seconds\t5.51e+03 Hz");
    apptest::Release(form->PaintBox1, {300, 90});
    EXPECT_EQ(dialogs.size(), 2u);
}

} // namespace
