// Measuring a span by dragging across the viewport: the status line's text for the default
// parameters on the 624-pixel viewport (55.125 samples across it, 11.32 pixels a sample).

#include "AppWindows.h"

#include <cmath>

namespace {

using ViewportDragTest = apptest::AppWindows;
using apptest::Move;
using apptest::Press;
using apptest::Release;

constexpr int kRow = 90;

// The status text for a span of that many pixels, worked out here from the default numbers.
std::string Expected(int pixels)
{
    const double samples = std::floor(pixels / (624 / (10 * 44100.0 / 8000)));
    const double seconds = samples / 44100;
    return apptest::MeasurementText(samples, seconds);
}

TEST_F(ViewportDragTest, ShowsTheSpanInWholeSamplesSecondsAndHertz)
{
    struct Drag {
        int From, To;
        Qt::MouseButton Button;
        const char* Text;
    };
    const Drag drags[] = {
        {200, 300, Qt::LeftButton, "8.00e+00 samples\t1.81e-04 seconds\t5.51e+03 Hz"},
        {300, 200, Qt::LeftButton, "8.00e+00 samples\t1.81e-04 seconds\t5.51e+03 Hz"}, // leftwards
        {0, 624, Qt::LeftButton, "5.50e+01 samples\t1.25e-03 seconds\t8.02e+02 Hz"},   // the whole width
        {500, 350, Qt::RightButton, "1.30e+01 samples\t2.95e-04 seconds\t3.39e+03 Hz"}, // any button
    };
    for (const Drag& d : drags) {
        Press(form->PaintBox1, {d.From, kRow}, d.Button);
        EXPECT_TRUE(form->Dragging);
        Move(form->PaintBox1, {d.To, kRow + 20});
        EXPECT_EQ(form->LabelMeasure->Caption(), d.Text) << d.From << " to " << d.To;
        Release(form->PaintBox1, {d.To, kRow + 20}, d.Button);
        EXPECT_FALSE(form->Dragging);
    }
    EXPECT_EQ(Expected(150), drags[3].Text);
}

TEST_F(ViewportDragTest, ASpanShorterThanOneSampleLeavesTheStatusLine)
{
    Press(form->PaintBox1, {100, kRow});
    Move(form->PaintBox1, {105, kRow});
    EXPECT_EQ(form->LabelMeasure->Caption(), "");

    Move(form->PaintBox1, {200, kRow});
    const std::string measured = form->LabelMeasure->Caption();
    ASSERT_EQ(measured, Expected(100));
    Move(form->PaintBox1, {95, kRow});
    EXPECT_EQ(form->LabelMeasure->Caption(), measured);
    Release(form->PaintBox1, {95, kRow});

    // A new drag starts from its own press; the old text stands until it measures.
    Press(form->PaintBox1, {400, kRow});
    Move(form->PaintBox1, {411, kRow});
    EXPECT_EQ(form->LabelMeasure->Caption(), measured);
    Move(form->PaintBox1, {412, kRow}); // 12 pixels: one sample
    EXPECT_EQ(form->LabelMeasure->Caption(), Expected(12));
    Release(form->PaintBox1, {412, kRow});
}

TEST_F(ViewportDragTest, ReleaseKeepsTheTextAndLaterMovesChangeNothing)
{
    Press(form->PaintBox1, {200, kRow});
    Move(form->PaintBox1, {300, kRow});
    Release(form->PaintBox1, {300, kRow});
    EXPECT_EQ(form->LabelMeasure->Caption(), Expected(100));

    for (int x : {500, 0, 623})
        Move(form->PaintBox1, {x, kRow});
    apptest::Settle();
    EXPECT_FALSE(form->Dragging);
    EXPECT_EQ(form->LabelMeasure->Caption(), Expected(100));
    EXPECT_EQ(form->SignalParameters.SampleRate, 44100); // nothing recalculated either
}

// A left press holds the mouse for the viewport: moves beyond its edge, even beyond the
// window, are still measured, and the release there ends the drag.
TEST_F(ViewportDragTest, ALeftDragIsMeasuredBeyondTheViewport)
{
    Press(form->PaintBox1, {24, kRow});
    Move(form->PaintBox1, {724, kRow}); // 700 pixels: 61 samples
    EXPECT_EQ(form->LabelMeasure->Caption(), Expected(700));
    Move(form->PaintBox1, {24, -150}); // over the parameter panel, right above the start
    EXPECT_EQ(form->LabelMeasure->Caption(), Expected(700));
    Release(form->PaintBox1, {724, kRow});
    EXPECT_FALSE(form->Dragging);
}

// The status line shows the text in black, centred across the window.
TEST_F(ViewportDragTest, TheStatusLineShowsTheMeasurement)
{
    const QImage empty = apptest::Picture(form->LabelMeasure);
    Press(form->PaintBox1, {0, kRow});
    Move(form->PaintBox1, {624, kRow});
    Release(form->PaintBox1, {624, kRow});
    const QImage shown = apptest::Picture(form->LabelMeasure);
    ASSERT_NE(shown, empty);
    int left = shown.width(), right = -1;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (apptest::At(shown, x, y) == clBlack) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, 0) << "no black text";
    EXPECT_NEAR((left + right) / 2.0, shown.width() / 2.0, 8.0);
}

} // namespace
