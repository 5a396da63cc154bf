// Focus rectangle, stretched copy and round rectangle, pixel by pixel with guard pixels.

#include "gfx/Bitmap.h"
#include "gfx/Canvas.h"

#include <QImage>
#include <gtest/gtest.h>

#include <ostream>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Guard colour with three different channel values. It must differ from the pen and brush colours
// used below, or a stray or missing pixel could go unnoticed.
constexpr std::uint32_t kPaper = 0xFF336699u;

// Fills at once because a new QImage starts with uninitialised pixels. The fill is a raw pixel
// value in the given format, so with ARGB32 its top byte is the alpha.
QImage Paper(int w, int h, QImage::Format format = QImage::Format_RGB32, std::uint32_t fill = kPaper)
{
    QImage image(w, h, format);
    image.fill(fill);
    return image;
}

// ---- Focus rectangle

struct FocusCase {
    const char* Name;
    TRect Rect;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name in failures
    // instead of the struct's raw bytes.
    friend void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.Name; }
};

class FocusRectTest : public ::testing::TestWithParam<FocusCase> {};

// The border pixels with x + y even are inverted, once each; everything else keeps its
// colour; a second draw restores the surface.
TEST_P(FocusRectTest, InvertsAlternateBorderPixelsAndTwiceRestores)
{
    const TRect r = GetParam().Rect;
    QImage image = Paper(10, 8);
    // Red steps by 20 per column and green by 30 per row, so no two pixels share a colour and an
    // inversion that mixed up its source pixels would show.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            image.setPixel(x, y, 0xFF000000u | std::uint32_t(x * 20 << 16 | y * 30 << 8 | 7));
    // Taken before the canvas draws. QImage copies share their pixels until one is written to, so
    // this keeps the old colours.
    const QImage before = image;
    TCanvas canvas(&image);
    canvas.DrawFocusRect(r);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            // Right and Bottom are exclusive, hence the - 1 for the last column and row. The
            // pattern follows x + y and not the rectangle's corner: Box starts with an inverted
            // pixel at (1, 1), while OddCorner leaves its corner (2, 1) alone because 2 + 1 is
            // odd.
            const bool border = r.Contains(x, y)
                && (x == r.Left || x == r.Right - 1 || y == r.Top || y == r.Bottom - 1);
            const bool inverted = border && (x + y) % 2 == 0;
            // The mask flips the three colour channels and leaves alpha at 0xFF. Applying it twice
            // gives back the old value, which the second draw relies on.
            const std::uint32_t expected = inverted ? (before.pixel(x, y) ^ 0x00FFFFFFu) : before.pixel(x, y);
            ASSERT_EQ(image.pixel(x, y), expected) << "(" << x << ", " << y << ")";
        }
    canvas.DrawFocusRect(r);
    EXPECT_EQ(image, before);
}

// The thin cases have coinciding opposite edges: drawing both would invert a pixel twice and
// cancel out. OnePixelHigh must change x = 1, 3, 5 and 7 of row 3. The lambda turns Name into the
// test's suffix, so names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Shapes, FocusRectTest,
    ::testing::Values(FocusCase{"Box", Rect(1, 1, 8, 7)}, FocusCase{"OddCorner", Rect(2, 1, 7, 6)},
        FocusCase{"OnePixelHigh", Rect(1, 3, 9, 4)}, FocusCase{"OnePixelWide", Rect(4, 0, 5, 8)},
        FocusCase{"TwoByTwo", Rect(2, 2, 4, 4)}, FocusCase{"Empty", Rect(3, 3, 3, 6)}),
    [](const ::testing::TestParamInfo<FocusCase>& info) { return std::string(info.param.Name); });

TEST(FocusRectClipTest, TouchesNothingOutsideTheClip)
{
    QImage image = Paper(10, 8);
    TCanvas canvas(&image);
    canvas.SetClipRect(Rect(0, 0, 10, 3));
    canvas.DrawFocusRect(Rect(0, 0, 10, 8));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            // The bottom edge, row 7, is absent because the clip ends before row 3. What remains
            // is x = 0, 2, 4, 6, 8 in row 0, x = 9 in row 1 and x = 0 in row 2.
            const bool inverted = y < 3 && (y == 0 || x == 0 || x == 9) && (x + y) % 2 == 0;
            ASSERT_EQ(image.pixel(x, y), inverted ? kPaper ^ 0x00FFFFFFu : kPaper) << "(" << x << ", " << y << ")";
        }
}

// ---- Stretched copy

TBitmap& Checker(TBitmap& bitmap)
{
    // 3 x 2 distinct colours.
    bitmap.SetSize(3, 2);
    // Red is 10, 50 or 90 by column and green 200 or 110 by row, so swapped or shifted rows and
    // columns are detected.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            bitmap.Canvas().SetPixel(x, y, RGB(std::uint8_t(10 + 40 * x), std::uint8_t(200 - 90 * y), 77));
    return bitmap;
}

// The image value of a pixel set by Checker, with red in bits 16 to 23; (0, 0) gives 0xFF0AC84D.
// Keep the two formulas in step.
std::uint32_t CheckerPixel(int x, int y) { return 0xFF000000u | std::uint32_t((10 + 40 * x) << 16 | (200 - 90 * y) << 8 | 77); }

TEST(StretchDrawTest, AtItsOwnSizeIsAPixelCopyThatCoversTransparency)
{
    TBitmap bitmap;
    Checker(bitmap);
    // A transparent surface: the copy is opaque, the rest stays transparent.
    QImage image = Paper(6, 5, QImage::Format_ARGB32, 0x00000000u);
    TCanvas canvas(&image);
    // Moves the destination one column right: canvas columns 1 to 3 become image columns 2 to 4,
    // which is why the check below subtracts 2 from x.
    canvas.SetOrigin(1, 0);
    canvas.StretchDraw(Rect(1, 2, 4, 4), bitmap);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 2 && y < 4;
            ASSERT_EQ(image.pixel(x, y), inside ? CheckerPixel(x - 2, y - 2) : 0x00000000u) << "(" << x << ", " << y << ")";
        }
}

TEST(StretchDrawTest, ScalesByNearestPixelWithinTheClip)
{
    TBitmap bitmap;
    Checker(bitmap);
    QImage image = Paper(8, 6);
    TCanvas canvas(&image);
    // Cuts the copy at image column 5, in the middle of the doubled bitmap. The scale must still
    // come from the full rectangle: column 4 reads source column (4 - 1) / 2 = 1, and source
    // column 2 does not appear.
    canvas.SetClipRect(Rect(0, 0, 5, 6));
    canvas.StretchDraw(Rect(1, 1, 7, 5), bitmap); // twice the size
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 1 && x < 5 && y >= 1 && y < 5;
            ASSERT_EQ(image.pixel(x, y), inside ? CheckerPixel((x - 1) / 2, (y - 1) / 2) : kPaper)
                << "(" << x << ", " << y << ")";
        }
}

TEST(StretchDrawTest, EmptyBitmapOrRectangleDrawsNothing)
{
    TBitmap empty;
    TBitmap bitmap;
    Checker(bitmap);
    QImage image = Paper(4, 4);
    TCanvas canvas(&image);
    // Three ways to have nothing to copy: a bitmap that was given no size, a rectangle with its
    // right edge left of its left edge, and one of zero height.
    canvas.StretchDraw(Rect(0, 0, 4, 4), empty);
    canvas.StretchDraw(Rect(3, 0, 1, 4), bitmap);
    canvas.StretchDraw(Rect(0, 2, 4, 2), bitmap);
    EXPECT_EQ(image, Paper(4, 4));
}

// ---- Round rectangle

// 'P' pen, 'B' brush, '.' untouched.
std::vector<std::string> Classes(const QImage& image, std::uint32_t pen, std::uint32_t brush)
{
    std::vector<std::string> rows;
    for (int y = 0; y < image.height(); ++y) {
        std::string row;
        for (int x = 0; x < image.width(); ++x) {
            const std::uint32_t p = image.pixel(x, y);
            // A colour that is none of the three, such as a blended edge, becomes '?' and so fails
            // the comparison with the expected rows.
            row += p == pen ? 'P' : p == brush ? 'B' : p == kPaper ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(RoundRectTest, CornersFollowTheEllipseThroughTheBoxPixelCentres)
{
    QImage image = Paper(8, 8);
    TCanvas canvas(&image);
    canvas.Pen.Color = clRed;
    canvas.Brush.SetColor(clYellow);
    // The box covers pixels 1 to 6 both ways. Each corner leaves three pixels untouched, at the
    // top left (1, 1), (2, 1) and (1, 2), and all four corners mirror one another.
    canvas.RoundRect(1, 1, 7, 7, 4, 4);
    EXPECT_EQ(Classes(image, 0xFFFF0000u, 0xFFFFFF00u), (std::vector<std::string>{
                                                            "........",
                                                            "...PP...",
                                                            "..PBBP..",
                                                            ".PBBBBP.",
                                                            ".PBBBBP.",
                                                            "..PBBP..",
                                                            "...PP...",
                                                            "........",
                                                        }));
}

TEST(RoundRectTest, SmallEllipsesGiveTheRectangleAndReversedCornersAreSwapped)
{
    // One dimension of 1 or less is enough to square the corners, however large the other is: 1 x
    // 6 and 6 x 1 must give the same picture as 0 x 0.
    for (const auto& [w, h] : {std::pair{0, 0}, std::pair{1, 6}, std::pair{6, 1}, std::pair{-1, -1}}) {
        QImage image = Paper(6, 5);
        TCanvas canvas(&image);
        canvas.Pen.Color = clRed;
        canvas.Brush.SetColor(clYellow);
        // Right and bottom come first here; the expected figure is that of (1, 1, 5, 4), columns 1
        // to 4 and rows 1 to 3.
        canvas.RoundRect(5, 4, 1, 1, w, h);
        EXPECT_EQ(Classes(image, 0xFFFF0000u, 0xFFFFFF00u), (std::vector<std::string>{
                                                                "......",
                                                                ".PPPP.",
                                                                ".PBBP.",
                                                                ".PPPP.",
                                                                "......",
                                                            }))
            << w << " x " << h;
    }
}

// A wide pen stamps its square, -w/2 .. +(w-1)/2, on every outline pixel of the thin
// figure, whatever its dash style; a hatched brush paints only its lines inside.
TEST(RoundRectTest, WideDashedPenDrawsSolidStampsAroundTheThinOutline)
{
    const std::vector<std::string> thin = {
        "..........",
        "..........",
        "....PP....",
        "...PBBP...",
        "..PBBBBP..",
        "..PBBBBP..",
        "...PBBP...",
        "....PP....",
        "..........",
        "..........",
    };
    // Neighbouring stamps overlap and the set merges them. At width 2 the offsets run from -1 to
    // 0, so outline pixel (4, 2) covers (3, 1), (4, 1), (3, 2) and (4, 2).
    std::set<std::pair<int, int>> pen;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            if (thin[std::size_t(y)][std::size_t(x)] == 'P')
                for (int dy = -1; dy <= 0; ++dy)
                    for (int dx = -1; dx <= 0; ++dx)
                        pen.insert({x + dx, y + dy});

    QImage image = Paper(10, 10);
    TCanvas canvas(&image);
    canvas.Pen.Color = clRed;
    canvas.Pen.Width = 2;
    canvas.Pen.Style = psDash;
    canvas.Brush.SetColor(clYellow);
    canvas.Brush.SetStyle(bsDiagCross);
    canvas.RoundRect(2, 2, 8, 8, 4, 4);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            // The pen is tested first because its stamps also cover some 'B' pixels, such as (5,
            // 3). Hatch lines are aligned to the image, not the figure: (4, 4) is yellow since x -
            // y is 0, while (4, 5) stays paper.
            std::uint32_t expected = kPaper;
            if (pen.count({x, y}))
                expected = 0xFFFF0000u;
            else if (thin[std::size_t(y)][std::size_t(x)] == 'B' && (((x - y) & 7) == 0 || ((x + y) & 7) == 0))
                expected = 0xFFFFFF00u;
            ASSERT_EQ(image.pixel(x, y), expected) << "(" << x << ", " << y << ")";
        }
}

TEST(RoundRectTest, KeepsToTheClip)
{
    QImage image = Paper(8, 8);
    TCanvas canvas(&image);
    canvas.SetClipRect(Rect(0, 0, 4, 8));
    canvas.Pen.Color = clRed;
    canvas.Pen.Width = 3;
    canvas.Brush.SetColor(clYellow);
    canvas.RoundRect(1, 1, 7, 7, 4, 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 4; x < 8; ++x)
            ASSERT_EQ(image.pixel(x, y), kPaper) << "(" << x << ", " << y << ")";
    // Column 1 of row 3 is on the outline and inside the clip, so the test cannot pass by drawing
    // nothing.
    EXPECT_EQ(image.pixel(1, 3), 0xFFFF0000u);
}

// ---- Far-off coordinates are clipped, never wrapped, and cost only the visible part.

TEST(FarOffCoordinatesTest, AreaPrimitivesDrawOnlyWhatLiesOnTheSurface)
{
    // The width kMax - kMin is 4294967295, which does not fit in a 32-bit int, so these figures
    // exercise the size arithmetic as well as the clipping.
    constexpr int kMin = INT32_MIN, kMax = INT32_MAX;
    QImage image = Paper(10, 10);
    TCanvas canvas(&image);
    canvas.Pen.Color = clRed;
    canvas.Pen.Width = 3;
    canvas.Brush.SetColor(clYellow);
    // The whole surface lies deep inside the figure: all brush, no outline.
    canvas.RoundRect(kMin, kMin, kMax, kMax, 40, 40);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(image.pixel(x, y), 0xFFFFFF00u) << "(" << x << ", " << y << ")";

    // A figure whose far edge saturates still ends where it should on the surface.
    image = Paper(10, 10);
    // The assignment gave image a new pixel buffer, so the canvas is pointed at it again before
    // drawing. The checks below also expect the pen and brush colours to carry over.
    canvas.SetTarget(&image);
    // At the earlier width of 3 the stamps would reach column 3, which the first check below
    // expects untouched.
    canvas.Pen.Width = 1;
    canvas.RoundRect(4, 4, kMax, kMax, 0, 0);
    EXPECT_EQ(image.pixel(3, 5), kPaper);
    EXPECT_EQ(image.pixel(4, 5), 0xFFFF0000u);
    EXPECT_EQ(image.pixel(5, 5), 0xFFFFFF00u);

    // A huge stretched copy: the visible pixels all come from the source's first pixel.
    TBitmap bitmap;
    bitmap.SetSize(2, 2);
    // Blue goes to the first pixel alone, so blue at (9, 9) shows that source index 9 * 2 /
    // 2147483647 = 0 was used in both directions.
    bitmap.Canvas().SetPixel(0, 0, clBlue);
    image = Paper(10, 10);
    canvas.SetTarget(&image);
    canvas.StretchDraw(Rect(0, 0, kMax, kMax), bitmap);
    EXPECT_EQ(image.pixel(9, 9), 0xFF0000FFu);

    image = Paper(10, 10);
    canvas.SetTarget(&image);
    canvas.DrawFocusRect(Rect(kMin, 3, kMax, 4));
    int inverted = 0;
    for (int x = 0; x < 10; ++x)
        inverted += image.pixel(x, 3) != kPaper;
    // Row 3 inverts where x + 3 is even: x = 1, 3, 5, 7 and 9. Inverting the coinciding top and
    // bottom edges separately would give 0.
    EXPECT_EQ(inverted, 5);
}

} // namespace
