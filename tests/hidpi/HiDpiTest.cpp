// The windows on a 2x screen (QT_SCALE_FACTOR=2, or 1.5, which is made 2): every surface is
// drawn in device pixels, the geometry as the 1x picture enlarged, the viewport worked out
// at twice the size, the text at device resolution; the mouse still works in the window's
// pixels.

#include "../app/AppWindows.h"
#include "model/ViewportRendering.h"
#include "platform/Panel.h"

#include <QImage>

#include <algorithm>
#include <set>
#include <string>

namespace {

using HiDpiTest = apptest::AppWindows;
constexpr int kRatio = 2;

std::string FirstDifference(const QImage& actual, const QImage& expected)
{
    if (actual.size() != expected.size())
        return "sizes differ";
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if ((actual.pixel(x, y) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF))
                return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return "";
}

// How many 2 x 2 blocks of the picture are not of one colour.
int UnevenBlocks(const QImage& image)
{
    int n = 0;
    for (int y = 0; y + 1 < image.height(); y += 2)
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const QRgb p = image.pixel(x, y);
            n += p != image.pixel(x + 1, y) || p != image.pixel(x, y + 1) || p != image.pixel(x + 1, y + 1);
        }
    return n;
}

TEST_F(HiDpiTest, TheScreenIsTwoDevicePixelsToAPixel)
{
    EXPECT_EQ(qtbridge::WidgetOf(form)->devicePixelRatioF(), 2.0) << "a fractional factor is made whole";
    EXPECT_EQ(form->PaintBox1->Width(), 624);
    EXPECT_EQ(form->PaintBox1->Height(), 180);
    EXPECT_EQ(Viewport().size(), QSize(1248, 360));
}

// The viewport is the painting of the same parameters at twice the size, with every trace:
// not a 624 x 180 picture enlarged.
TEST_F(HiDpiTest, TheViewportIsPaintedAtTwiceTheSize)
{
    for (const Qt::Key key : {Qt::Key_unknown, Qt::Key_O, Qt::Key_E}) {
        if (key != Qt::Key_unknown)
            QTest::keyClick(apptest::WindowOf(form), key, Qt::AltModifier); // the switch, as a click
        QImage expected(1248, 360, QImage::Format_RGB32);
        TCanvas canvas(&expected);
        PaintViewport(canvas, 1248, 360, form->SignalParameters);
        const QImage grabbed = Viewport();
        EXPECT_EQ(FirstDifference(grabbed, expected), "") << "after key " << key;
        EXPECT_GT(UnevenBlocks(grabbed), 100) << "the traces are one device pixel thin";
    }
    EXPECT_TRUE(form->SignalParameters.ShowOutput && form->SignalParameters.ShowDifference);
}

// The status line's panel at start, bevels and fill only: its 1x picture, worked out here
// from the bevel rule (three raised rings outside, three lowered inside, the top-right and
// bottom-left corners of each ring in its bottom-right colour), enlarged two times.
TEST_F(HiDpiTest, ABevelIsTheOneXBevelEnlarged)
{
    const TPanel* panel = form->Panel3;
    const int w = panel->Width(), h = panel->Height();
    const QImage grabbed = apptest::Picture(panel);
    ASSERT_EQ(grabbed.size(), QSize(w * kRatio, h * kRatio));
    const TColor highlight = ColorToRGB(clBtnHighlight), shadow = ColorToRGB(clBtnShadow);
    int differences = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int ring = std::min({x, y, w - 1 - x, h - 1 - y});
            TColor expected = clYellow;
            if (ring < 6) {
                const bool bottomRight = y == h - 1 - ring || x == w - 1 - ring;
                const bool raised = ring < 3;
                expected = (bottomRight == raised) ? shadow : highlight;
            }
            for (int dy = 0; dy < kRatio; ++dy)
                for (int dx = 0; dx < kRatio; ++dx)
                    differences += apptest::At(grabbed, x * kRatio + dx, y * kRatio + dy) != expected;
        }
    EXPECT_EQ(differences, 0);
}

// A lamp's picture is enlarged by whole pixels: every 2 x 2 block is of one colour.
TEST_F(HiDpiTest, TheLampsAreTheirPicturesEnlarged)
{
    for (const TALed* led : {form->ALedInput, form->ALedOutput, form->ALed4}) {
        const QImage lamp = apptest::Picture(led);
        ASSERT_EQ(lamp.size(), QSize(32, 32));
        EXPECT_EQ(UnevenBlocks(lamp), 0) << led->Name();
    }
    EXPECT_EQ(apptest::At(apptest::Picture(form->ALedInput), 16, 16), clFuchsia);
    EXPECT_EQ(apptest::At(apptest::Picture(form->ALedOutput), 16, 16), clPurple);
}

// Text is drawn at device resolution with antialiasing: shades between the yellow ink and the
// navy panel, and edges that are not 2 x 2 blocks.
TEST_F(HiDpiTest, TextIsDrawnAtDeviceResolution)
{
    const QImage label = apptest::Picture(form->Label6); // "Signal Phase (degrees):"
    std::set<QRgb> shades;
    for (int y = 0; y < label.height(); ++y)
        for (int x = 0; x < label.width(); ++x)
            shades.insert(label.pixel(x, y));
    EXPECT_GT(shades.size(), 8u);
    EXPECT_GT(UnevenBlocks(label), 40);
    // Right-aligned as at 1x: the ink ends within a pixel of the label's right edge.
    int right = -1;
    for (int y = 0; y < label.height(); ++y)
        for (int x = 0; x < label.width(); ++x)
            if (apptest::At(label, x, y) != clNavy)
                right = std::max(right, x);
    EXPECT_GE(right, label.width() - 2 * kRatio);
}

// The mouse works in the window's pixels: the same drag on the screen gives the same status
// line as at 1x.
TEST_F(HiDpiTest, TheDragMeasuresInTheWindowsPixels)
{
    apptest::Press(form->PaintBox1, {200, 90});
    apptest::Move(form->PaintBox1, {300, 90});
    apptest::Release(form->PaintBox1, {300, 90});
    EXPECT_EQ(form->LabelMeasure->Caption(), "8.00e+00 samples\t1.81e-04 seconds\t5.51e+03 Hz");
    apptest::Press(form->PaintBox1, {0, 90});
    apptest::Move(form->PaintBox1, {624, 90});
    apptest::Release(form->PaintBox1, {624, 90});
    EXPECT_EQ(form->LabelMeasure->Caption(), "5.50e+01 samples\t1.25e-03 seconds\t8.02e+02 Hz");
}

} // namespace
