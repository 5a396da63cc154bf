// Drawing at a whole device-pixel ratio: the geometry is the ratio-1 picture enlarged, block
// for block (the enlargement worked out here, pixel by pixel); text is laid out as at ratio 1
// and drawn at device resolution.

#include "gfx/Bitmap.h"
#include "gfx/Canvas.h"

#include <QImage>
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <set>
#include <string>

namespace {

// Runs the same drawing code on a plain canvas and on one set to a higher pixel ratio, then
// compares the two images. The figures in kFigures are functions that take a canvas, so one set of
// coordinates serves both sides: the plain result goes through Enlarged and FirstDifference names
// the first pixel that disagrees. Separate tests cover single pixels, the scope that switches a
// canvas to device pixels for a while, and text, which is compared by measurements and ink boxes
// because its glyphs are not enlarged blocks.
constexpr int kW = 40;
constexpr int kH = 30;

// Every pixel of the picture as an r x r block.
QImage Enlarged(const QImage& image, int r)
{
    // Integer division maps each block back to one source pixel: with r = 3, output columns 3, 4
    // and 5 read source column 1. The format is kept so that alpha survives the enlargement.
    QImage out(image.width() * r, image.height() * r, image.format());
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.setPixel(x, y, image.pixel(x / r, y / r));
    return out;
}

std::string FirstDifference(const QImage& a, const QImage& b)
{
    // Sizes are compared first because the loop reads b at a's coordinates. An empty string means
    // equal, so a failing EXPECT_EQ against "" prints the coordinates of the first mismatch in row
    // order.
    if (a.size() != b.size())
        return "sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return "";
}

// A background that is not one colour, so that what a primitive must leave alone shows.
QImage Background(bool transparent)
{
    QImage image(kW, kH, QImage::Format_ARGB32_Premultiplied);
    // The pattern is diagonal: the lighter colour appears where x + y is a multiple of 3, as at
    // (0, 0), (1, 2) and (3, 0). The transparent variant is zero in all channels, alpha included.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            image.setPixel(x, y, transparent ? 0u : ((x + y) % 3 ? 0xFF204060u : 0xFF80A0C0u));
    return image;
}

struct Figure {
    const char* Name;
    // Called once per canvas and ratio, so it must set up the pen, brush and position it relies on
    // and give its coordinates in canvas pixels.
    std::function<void(TCanvas&)> Draw;
};

const Figure kFigures[] = {
    {"solid and hatched fills", [](TCanvas& c) {
         c.Brush.SetColor(clRed);
         c.FillRect(TRect{3, 2, 17, 11});
         c.Brush.SetColor(clBlue);
         c.Brush.SetStyle(bsDiagCross);
         c.FillRect(TRect{10, 5, 38, 28});
     }},
    {"wide outlines and a round rectangle", [](TCanvas& c) {
         c.Pen = TPen{clYellow, 3, psSolid};
         c.Brush.SetStyle(bsClear);
         c.Rectangle(2, 2, 20, 15);
         c.Pen = TPen{clPurple, 2, psDash};
         c.Brush.SetColor(clBlue);
         c.Brush.SetStyle(bsDiagCross);
         c.RoundRect(8, 6, 39, 29, 9, 7);
     }},
    {"lines thin, wide, dotted and from far off", [](TCanvas& c) {
         c.Pen = TPen{clLime, 1, psSolid};
         c.MoveTo(0, 0);
         c.LineTo(39, 17);
         c.Pen = TPen{clFuchsia, 2, psSolid};
         // There is no MoveTo before this line, so it continues from (39, 17), where the thin line
         // ended.
         c.LineTo(5, 29);
         c.Pen = TPen{clWhite, 1, psDot};
         c.MoveTo(1, 25);
         c.LineTo(38, 3);
         c.Pen = TPen{clRed, 1, psSolid};
         // The horizontal span is 4294967295, too large for a 32-bit int even before any scaling.
         // The line passes far above the surface, near y = -536870912 at x = 0, so a wrapped
         // coordinate could show up as stray ink.
         c.MoveTo(INT32_MIN, INT32_MIN);
         c.LineTo(INT32_MAX, INT32_MAX / 2);
     }},
    {"origin and clip", [](TCanvas& c) {
         c.SetOrigin(5, 4);
         // The clip is given relative to the origin: columns -2 to 19 are image columns 3 to 24 at
         // ratio 1. The fill below is larger on all sides, so the clip alone decides its edges.
         c.SetClipRect(TRect{-2, -1, 20, 15});
         c.Brush.SetColor(clOlive);
         c.FillRect(TRect{-10, -10, 50, 50});
         c.Pen = TPen{clNavy, 1, psSolid};
         c.MoveTo(-5, 0);
         c.LineTo(30, 20);
         c.SetPixel(3, 3, clWhite);
     }},
    {"a stretched bitmap", [](TCanvas& c) {
         TBitmap bitmap;
         bitmap.SetSize(5, 4);
         bitmap.Canvas().Brush.SetColor(clMaroon);
         bitmap.Canvas().FillRect(TRect{1, 1, 4, 3});
         bitmap.Canvas().SetPixel(0, 3, clLime);
         c.StretchDraw(TRect{2, 3, 12, 11}, bitmap); // twice its size
         // Seven columns are made from five, so some source columns repeat and others do not.
         // Stretching straight to 14 device columns could change source column in the middle of a
         // block, so the choice has to be made in canvas pixels.
         c.StretchDraw(TRect{15, 5, 22, 25}, bitmap); // uneven
     }},
    {"flood fill and focus rectangles", [](TCanvas& c) {
         c.Pen = TPen{clBlack, 1, psSolid};
         c.Brush.SetColor(clLime);
         c.Rectangle(4, 4, 30, 22);
         c.Brush.SetColor(clRed);
         c.FloodFill(10, 10, clLime, fsSurface);
         c.DrawFocusRect(TRect{1, 1, 37, 27});
         c.DrawFocusRect(TRect{6, 6, 25, 19});
         c.DrawFocusRect(TRect{6, 6, 25, 19}); // twice restores
     }},
};

TEST(PixelRatio, GeometryIsTheRatioOnePictureEnlargedBlockForBlock)
{
    for (const int ratio : {2, 3})
        for (const bool transparent : {false, true})
            for (const Figure& figure : kFigures) {
                QImage one = Background(transparent);
                TCanvas small(&one);
                figure.Draw(small);

                // The device picture starts from the enlarged background, so pixels that the
                // figure leaves alone are compared as well.
                QImage device = Enlarged(Background(transparent), ratio);
                TCanvas big(&device);
                big.SetPixelRatio(ratio);
                figure.Draw(big);
                EXPECT_EQ(FirstDifference(device, Enlarged(one, ratio)), "")
                    << figure.Name << " at ratio " << ratio << (transparent ? " over transparent" : "");
            }
}

TEST(PixelRatio, PixelsAreReadAndWrittenInCanvasPixels)
{
    QImage device(kW * 2, kH * 2, QImage::Format_RGB32);
    device.fill(0xFF000000u);
    TCanvas canvas(&device);
    canvas.SetPixelRatio(2);
    // At ratio 2 this covers device columns 14 and 15 and rows 10 and 11, the four points checked
    // below; column 16 is the first one beyond the block.
    canvas.SetPixel(7, 5, clYellow);
    EXPECT_EQ(canvas.Pixel(7, 5), clYellow);
    EXPECT_EQ(canvas.Pixel(6, 5), clBlack);
    EXPECT_EQ(canvas.Pixel(kW - 1, kH - 1), clBlack);
    EXPECT_EQ(canvas.Pixel(kW, 0), std::nullopt) << "the canvas is the image's size halved";
    for (const QPoint p : {QPoint(14, 10), QPoint(15, 10), QPoint(14, 11), QPoint(15, 11)})
        EXPECT_EQ(device.pixel(p), 0xFFFFFF00u);
    EXPECT_EQ(device.pixel(16, 10), 0xFF000000u);
}

// The picture of a device canvas's own: ratio 1 with the origin and the clip enlarged, for
// as long as the scope lives.
TEST(PixelRatio, ADevicePixelScopeDrawsDevicePixels)
{
    QImage device(kW * 2, kH * 2, QImage::Format_RGB32);
    device.fill(0xFF000000u);
    TCanvas canvas(&device);
    canvas.SetPixelRatio(2);
    canvas.SetOrigin(3, 2);
    // In device pixels the origin becomes (6, 4) and the clip 20 x 20, so it ends before device
    // column 26.
    canvas.SetClipRect(TRect{0, 0, 10, 10});
    {
        const TDevicePixelScope scope(canvas);
        EXPECT_EQ(scope.Ratio(), 2);
        EXPECT_EQ(canvas.PixelRatio(), 1);
        canvas.Brush.SetColor(clWhite);
        canvas.FillRect(TRect{1, 1, 2, 2}); // one device pixel
        canvas.FillRect(TRect{19, 0, 40, 1}); // cut at the clip, 20 device pixels wide
    }
    // Leaving the block ends the scope, which must give back both the ratio and the clip in canvas
    // pixels.
    EXPECT_EQ(canvas.PixelRatio(), 2);
    EXPECT_EQ(canvas.ClipRect(), (TRect{0, 0, 10, 10}));
    EXPECT_EQ(device.pixel(7, 5), 0xFFFFFFFFu);
    EXPECT_EQ(device.pixel(8, 5), 0xFF000000u);
    // Only column 19 of the second fill lies inside the clip: device column 25 is lit and 26 is
    // not.
    EXPECT_EQ(device.pixel(6 + 19, 4), 0xFFFFFFFFu);
    EXPECT_EQ(device.pixel(6 + 20, 4), 0xFF000000u);
}

// Text at ratio 2: the same layout as at ratio 1, the glyphs drawn at device resolution with
// antialiasing, so that they are not 2 x 2 blocks and hold shades between ink and paper.
TEST(PixelRatio, TextIsLaidOutInCanvasPixelsAndDrawnAtDeviceResolution)
{
    const std::string text = "Signal Phase (degrees):";
    TFont font{"Arial", -11, fsBold, clBlack};
    // QRect's right and bottom are the last column and row inside the box, not one past them,
    // which matters for the comparison below.
    const auto inkBox = [](const QImage& image) {
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != 0xFFFFFFFFu)
                    box |= QRect(x, y, 1, 1);
        return box;
    };

    QImage one(160, 20, QImage::Format_RGB32);
    one.fill(0xFFFFFFFFu);
    TCanvas small(&one);
    small.Font = font;
    small.Brush.SetStyle(bsClear);
    TRect r1{2, 3, 160, 20};
    small.DrawText(text, r1, DT_LEFT);

    QImage device(320, 40, QImage::Format_RGB32);
    device.fill(0xFFFFFFFFu);
    TCanvas big(&device);
    big.SetPixelRatio(2);
    big.Font = font;
    big.Brush.SetStyle(bsClear);
    TRect r2{2, 3, 160, 20};
    // The small canvas only measures here, so its picture from the first call is not drawn over;
    // the large one draws and returns its height in canvas pixels.
    EXPECT_EQ(big.DrawText(text, r2, DT_LEFT), small.DrawText(text, r1, DT_CALCRECT | DT_LEFT));
    EXPECT_EQ(big.TextWidth(text), small.TextWidth(text));
    TRect m1{0, 0, 0, 0}, m2{0, 0, 0, 0};
    small.DrawText(text, m1, DT_CALCRECT);
    big.DrawText(text, m2, DT_CALCRECT);
    EXPECT_EQ(m1, m2);

    const QRect a = inkBox(one), b = inkBox(device);
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NEAR(b.left(), 2 * a.left(), 2);
    // The last ink column k of the small picture becomes device columns 2k and 2k + 1, hence the +
    // 1: 10 gives 21. The tolerance leaves room for glyph edges that fall differently at the finer
    // resolution.
    EXPECT_NEAR(b.right(), 2 * a.right() + 1, 3);
    EXPECT_NEAR(b.top(), 2 * a.top(), 2);
    EXPECT_NEAR(b.bottom(), 2 * a.bottom() + 1, 2);

    std::set<QRgb> shades;
    int unevenBlocks = 0;
    // Each step looks at one 2 x 2 block. An enlarged picture would have no block with differing
    // pixels, so the count below tells real device-resolution glyphs from blown-up ones.
    for (int y = 0; y + 1 < device.height(); y += 2)
        for (int x = 0; x + 1 < device.width(); x += 2) {
            const QRgb p = device.pixel(x, y);
            shades.insert(p);
            unevenBlocks += p != device.pixel(x + 1, y) || p != device.pixel(x, y + 1) || p != device.pixel(x + 1, y + 1);
        }
    EXPECT_GT(shades.size(), 8u) << "intermediate shades";
    EXPECT_GT(unevenBlocks, 50) << "the glyphs are drawn at device resolution, not enlarged";
}

} // namespace
