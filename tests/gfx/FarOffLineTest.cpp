// Clipped lines that start far off the surface with a dotted or a wide pen: the dots keep
// the phase they have from the line's true start, and the pen's square reaches in from
// lines just outside. Every pixel is compared with the line rule worked out here pixel by
// pixel (which step of the line, if any, lands on it), not by walking the line as the
// canvas does.

#include "gfx/Canvas.h"

#include <QImage>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ostream>

namespace {

constexpr std::uint32_t kPaper = 0xFF336699u;
constexpr std::uint32_t kInk = 0xFF000000u;
constexpr int kW = 16;
constexpr int kH = 12;

__extension__ using Int128 = __int128;

struct LineCase {
    const char* Name;
    std::int64_t X0, Y0, X1, Y1;
    int Width;
    TPenStyle Style;
    friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.Name; }
};

// Whether step i of a one-pixel line is drawn by the pen style: a dotted pen draws three
// pixels and leaves three, counted from the line's start wherever it is clipped.
bool StyleDraws(TPenStyle style, std::int64_t i) { return style != psDot || i % 6 < 3; }

// Whether (px, py) is a pixel of the one-pixel line from (x0, y0) toward (x1, y1): along
// the longer axis the line takes one pixel per step, i = 0 .. n - 1 (the end point left
// out), and across it the exact line's coordinate rounded to nearest, halves away from the
// start. The pixel's major coordinate tells its step; the rounding is checked exactly.
bool OnThinLine(const LineCase& c, std::int64_t px, std::int64_t py)
{
    const std::int64_t dx = c.X1 - c.X0;
    const std::int64_t dy = c.Y1 - c.Y0;
    const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const std::int64_t dMajor = xMajor ? dx : dy;
    const std::int64_t dMinor = xMajor ? dy : dx;
    const std::int64_t n = dMajor < 0 ? -dMajor : dMajor;
    const std::int64_t i = ((xMajor ? px - c.X0 : py - c.Y0)) * (dMajor < 0 ? -1 : 1);
    if (n == 0 || i < 0 || i >= n || !StyleDraws(c.Style, i))
        return false;
    // Distance across from the start, taken away from it: o such that o - 1/2 <= i |dMinor| / n < o + 1/2.
    const std::int64_t across = (xMajor ? py - c.Y0 : px - c.X0) * (dMinor < 0 ? -1 : 1);
    const Int128 exact2 = Int128(2) * i * (dMinor < 0 ? -dMinor : dMinor); // 2 i m, against n
    return across >= 0 && Int128(2 * across - 1) * n <= exact2 && exact2 < Int128(2 * across + 1) * n;
}

// A pen w pixels wide covers -w / 2 .. (w - 1) / 2 across the line at each pixel of the
// thin line: vertically for a mostly horizontal line, horizontally for a mostly vertical one.
bool Covered(const LineCase& c, int px, int py)
{
    const int lo = -(c.Width / 2);
    const int hi = (c.Width - 1) / 2;
    const std::int64_t dx = c.X1 - c.X0;
    const std::int64_t dy = c.Y1 - c.Y0;
    const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    for (int o = lo; o <= hi; ++o)
        if (OnThinLine(c, std::int64_t(px) - (xMajor ? 0 : o), std::int64_t(py) - (xMajor ? o : 0)))
            return true;
    return false;
}

class FarOffLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(FarOffLineTest, LightsExactlyThePixelsOfTheUnclippedLine)
{
    const LineCase& c = GetParam();
    QImage image(kW, kH, QImage::Format_RGB32);
    image.fill(kPaper);
    TCanvas canvas(&image);
    canvas.Pen.Color = clBlack;
    canvas.Pen.Width = c.Width;
    canvas.Pen.Style = c.Style;
    canvas.MoveTo(int(c.X0), int(c.Y0));
    canvas.LineTo(int(c.X1), int(c.Y1));

    int lit = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const bool expected = Covered(c, x, y);
            lit += expected;
            EXPECT_EQ(image.pixel(x, y), expected ? kInk : kPaper) << "(" << x << ", " << y << ")";
        }
    }
    EXPECT_GT(lit, 0) << "the case should cross the surface";
}

INSTANTIATE_TEST_SUITE_P(Lines, FarOffLineTest,
    ::testing::Values(
        LineCase{"DottedFromFarOff", -1000001, 4, 30, 9, 1, psDot},
        LineCase{"DottedFromFarOffBackwards", 1000004, 11, -20, 0, 1, psDot},
        LineCase{"DottedSteepFromTheRangeEnd", 9, INT_MIN, 3, 40, 1, psDot},
        // A trace segment between two far-off samples in neighbouring columns: each half of
        // the rows belongs to one column.
        LineCase{"SteepSplitOnTheSurface", 7, -1000005, 8, 1000010, 1, psSolid},
        LineCase{"WidePenJustOutside", -1, INT_MIN, -1, INT_MAX, 3, psSolid},
        LineCase{"WidePenSteepFromFarOff", 3, -999999, 12, 1000000, 4, psSolid}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.Name; });

} // namespace
