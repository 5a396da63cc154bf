// The canvas's drawing rules, pixel by pixel, with guide pixels around every edge.
#include "gfx/Canvas.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr TColor kGround = RGB(0x12, 0x34, 0x56);

using Pixels = std::set<std::pair<int, int>>;

struct Surface {
    Surface(int width, int height) : image(width, height, QImage::Format_RGB32), canvas(&image)
    {
        image.fill(ColorToPixel(kGround));
    }
    // The image pixels that are not the ground any more.
    Pixels Drawn() const
    {
        Pixels p;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (PixelToColor(image.pixel(x, y)) != kGround)
                    p.insert({x, y});
        return p;
    }
    QImage image;
    TCanvas canvas;
};

Pixels Box(int left, int top, int right, int bottom)
{
    Pixels p;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            p.insert({x, y});
    return p;
}

std::string Describe(const Pixels& p)
{
    std::string s;
    for (const auto& [x, y] : p)
        s += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
    return s.empty() ? "none" : s;
}

// The pixels of the line from (x0, y0) toward (x1, y1) on a width x height image: at step i
// of the major axis, the exact line's minor coordinate rounded to nearest, halves away from
// the start; the end point left out. Worked out from the quotient and remainder of i x m / n.
Pixels LinePixels(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, int width, int height)
{
    __extension__ using Int128 = __int128;
    Pixels p;
    const std::int64_t dx = x1 - x0, dy = y1 - y0;
    const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const std::int64_t n = xMajor ? (dx < 0 ? -dx : dx) : (dy < 0 ? -dy : dy);
    const std::int64_t m = xMajor ? (dy < 0 ? -dy : dy) : (dx < 0 ? -dx : dx);
    const int sMajor = (xMajor ? dx : dy) > 0 ? 1 : -1;
    const int sMinor = (xMajor ? dy : dx) >= 0 ? 1 : -1;
    const int majorSize = xMajor ? width : height;
    for (int major = 0; major < majorSize; ++major) {
        const std::int64_t i = (major - (xMajor ? x0 : y0)) * sMajor;
        if (i < 0 || i >= n)
            continue;
        const Int128 product = Int128(i) * m;
        const std::int64_t off = std::int64_t(product / n) + (2 * (product % n) >= n ? 1 : 0);
        const std::int64_t minor = (xMajor ? y0 : x0) + sMinor * off;
        const std::int64_t x = xMajor ? major : minor, y = xMajor ? minor : major;
        if (x >= 0 && x < width && y >= 0 && y < height)
            p.insert({int(x), int(y)});
    }
    return p;
}

} // namespace

TEST(Canvas, FillRectIsHalfOpenAndClipped)
{
    const struct {
        const char* name;
        TRect rect;
        TPoint origin;
        Pixels want;
    } cases[] = {
        {"inside", TRect{2, 3, 6, 5}, {}, Box(2, 3, 6, 5)},
        {"one pixel", TRect{4, 4, 5, 5}, {}, Box(4, 4, 5, 5)},
        {"reversed", TRect{6, 5, 2, 3}, {}, {}},
        {"no width", TRect{2, 3, 2, 5}, {}, {}},
        {"over the top left corner", TRect{-5, -5, 3, 2}, {}, Box(0, 0, 3, 2)},
        {"over the bottom right corner", TRect{7, 5, 99, 99}, {}, Box(7, 5, 10, 8)},
        {"the whole coordinate range", TRect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {}, Box(0, 0, 10, 8)},
        {"moved by the origin", TRect{0, 0, 2, 2}, {2, 1}, Box(2, 1, 4, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s(10, 8);
        s.canvas.SetOrigin(c.origin.X, c.origin.Y);
        s.canvas.Brush.SetColor(clRed);
        s.canvas.FillRect(c.rect);
        EXPECT_EQ(Describe(s.Drawn()), Describe(c.want));
    }
}

TEST(Canvas, FillRectsFillsEachRectangleInsideTheClip)
{
    // Rectangles inside, across the clip's edges, reversed and empty, at once; on a canvas
    // moved by an origin, and at a pixel ratio of 2, where every canvas pixel is a block.
    const std::vector<TRect> rects{{1, 1, 3, 2}, {-4, 4, 2, 6}, {5, 0, 9, 99}, {6, 5, 2, 3}, {2, 3, 2, 5}};
    const TRect clip{0, 1, 8, 7}; // canvas coordinates
    for (const int ratio : {1, 2}) {
        SCOPED_TRACE(ratio);
        Surface s(10 * ratio, 8 * ratio);
        s.canvas.SetPixelRatio(ratio);
        s.canvas.SetOrigin(1, 0);
        s.canvas.SetClipRect(clip);
        s.canvas.Brush.SetColor(clRed);
        s.canvas.FillRects(rects.data(), rects.size());
        // Moved by the origin and inside the clip (image columns 1 .. 8, rows 1 .. 6): columns
        // 2 .. 3 of row 1, 1 .. 2 of rows 4 .. 5, and 6 .. 8 of rows 1 .. 6.
        Pixels want;
        for (const auto& [x, y] : Box(2, 1, 4, 2))
            want.insert({x, y});
        for (const auto& [x, y] : Box(1, 4, 3, 6))
            want.insert({x, y});
        for (const auto& [x, y] : Box(6, 1, 9, 7))
            want.insert({x, y});
        Pixels device;
        for (const auto& [x, y] : want)
            for (const auto& p : Box(x * ratio, y * ratio, (x + 1) * ratio, (y + 1) * ratio))
                device.insert(p);
        EXPECT_EQ(Describe(s.Drawn()), Describe(device));
    }
}

TEST(Canvas, FillRectCoversEveryWidthExactly)
{
    // Narrow spans are stored several pixels at a time: every width up to past the widest
    // such span, at an offset, leaves the pixels beside it and the rows around it alone.
    for (int width = 1; width <= 40; ++width) {
        SCOPED_TRACE(width);
        Surface s(48, 5);
        s.canvas.Brush.SetColor(clRed);
        s.canvas.FillRect(TRect{3, 1, 3 + width, 4});
        EXPECT_EQ(Describe(s.Drawn()), Describe(Box(3, 1, 3 + width, 4)));
    }
}

TEST(Canvas, RectangleOutlinesInThePenAndFillsInTheBrush)
{
    for (const TRect r : {TRect{1, 1, 6, 5}, TRect{6, 5, 1, 1}}) {
        Surface s(8, 7);
        s.canvas.Pen.Color = clRed;
        s.canvas.Brush.SetColor(clBlue);
        s.canvas.Rectangle(r);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool border = (x == 1 || x == 5) && y >= 1 && y <= 4 ? true : (y == 1 || y == 4) && x >= 1 && x <= 5;
                const bool inside = x >= 2 && x <= 4 && y >= 2 && y <= 3;
                EXPECT_EQ(*s.canvas.Pixel(x, y), border ? clRed : inside ? clBlue : kGround) << x << "," << y;
            }
    }
    Surface clear(8, 7);
    clear.canvas.Pen.Color = clRed;
    clear.canvas.Brush.SetStyle(bsClear);
    clear.canvas.Rectangle(1, 1, 6, 5);
    Pixels border = Box(1, 1, 6, 5);
    for (const auto& p : Box(2, 2, 5, 4))
        border.erase(p);
    EXPECT_EQ(Describe(clear.Drawn()), Describe(border));
}

// A wide pen's outline stamps its square at every border pixel, corners included: with a
// 2-pixel pen the outline of (2, 2, 8, 7) is the border grown by one pixel up and left.
TEST(Canvas, AWideRectangleOutlineHasClosedCorners)
{
    Surface s(10, 9);
    s.canvas.Pen.Width = 2;
    s.canvas.Brush.SetStyle(bsClear);
    s.canvas.Rectangle(2, 2, 8, 7);
    Pixels want = Box(1, 1, 8, 7);
    for (const auto& p : Box(3, 3, 6, 5))
        want.erase(p);
    EXPECT_EQ(Describe(s.Drawn()), Describe(want));
}

TEST(Canvas, LineToLeavesOutItsEndAndRoundsHalvesAwayFromTheStart)
{
    const struct {
        TPoint from, to;
        Pixels want;
    } cases[] = {
        {{1, 1}, {5, 1}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {{5, 1}, {1, 1}, {{5, 1}, {4, 1}, {3, 1}, {2, 1}}},
        {{2, 5}, {2, 2}, {{2, 5}, {2, 4}, {2, 3}}},
        {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
        // Half-way steps fall to the side of the end point.
        {{0, 0}, {4, 1}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {{4, 1}, {0, 0}, {{4, 1}, {3, 1}, {2, 0}, {1, 0}}},
        {{0, 0}, {1, 4}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        {{6, 6}, {0, 3}, {{6, 6}, {5, 5}, {4, 5}, {3, 4}, {2, 4}, {1, 3}}},
        {{3, 3}, {3, 3}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Describe({{c.from.X, c.from.Y}}) + " to " + Describe({{c.to.X, c.to.Y}}));
        Surface s(8, 8);
        s.canvas.Pen.Color = clLime;
        s.canvas.MoveTo(c.from.X, c.from.Y);
        s.canvas.LineTo(c.to.X, c.to.Y);
        EXPECT_EQ(Describe(s.Drawn()), Describe(c.want));
        EXPECT_EQ(Describe(LinePixels(c.from.X, c.from.Y, c.to.X, c.to.Y, 8, 8)), Describe(c.want));
        EXPECT_EQ(s.canvas.PenPos, c.to);
    }
}

TEST(Canvas, AClippedLineLightsThePixelsOfTheUnclippedOne)
{
    // Drawn whole on a large surface, and on a small one that shows a window of it.
    const TPoint from{-1000, -500}, to{1000, 503};
    Surface whole(2001, 1004);
    whole.canvas.SetOrigin(1000, 500);
    whole.canvas.MoveTo(from.X, from.Y);
    whole.canvas.LineTo(to.X, to.Y);
    Surface window(20, 20);
    window.canvas.MoveTo(from.X, from.Y);
    window.canvas.LineTo(to.X, to.Y);
    EXPECT_EQ(window.image, whole.image.copy(1000, 500, 20, 20));
    EXPECT_FALSE(window.Drawn().empty());

    // Far-off and saturated end points, against the rule worked out for every step.
    const struct {
        std::int64_t x0, y0, x1, y1;
    } cases[] = {
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
        {INT_MAX, INT_MAX, INT_MIN, INT_MIN + 7},
        {INT_MIN, 5, INT_MAX, 5},
        {INT_MIN, 0, INT_MAX, 3},
        {7, INT_MIN, 9, INT_MAX},
        {-3, 25, 25, -3},
        {-100000, 3, 100000, 17},
        {INT_MAX, 0, INT_MAX, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x0) + "," + std::to_string(c.y0) + " to " + std::to_string(c.x1) + ","
            + std::to_string(c.y1));
        Surface s(20, 20);
        s.canvas.MoveTo(int(c.x0), int(c.y0));
        s.canvas.LineTo(int(c.x1), int(c.y1));
        EXPECT_EQ(Describe(s.Drawn()), Describe(LinePixels(c.x0, c.y0, c.x1, c.y1, 20, 20)));
    }
}

TEST(Canvas, LinesOfEverySlopeLightTheirPixelsInsideAndAcrossTheClip)
{
    // Lines from a point inside the surface and from points past its edges to every third
    // pixel of it: steep and shallow ones, with and without a remainder, seen whole or from
    // a step past their start, against the rule worked out for every step.
    constexpr int kSize = 48;
    for (const TPoint from : {TPoint{20, 23}, TPoint{9, -37}, TPoint{-70, 30}, TPoint{60, 100}})
        for (int y = 0; y < kSize; y += 3)
            for (int x = 0; x < kSize; x += 3) {
                SCOPED_TRACE(Describe({{from.X, from.Y}}) + " to " + Describe({{x, y}}));
                Surface s(kSize, kSize);
                s.canvas.MoveTo(from.X, from.Y);
                s.canvas.LineTo(x, y);
                ASSERT_EQ(Describe(s.Drawn()), Describe(LinePixels(from.X, from.Y, x, y, kSize, kSize)));
            }
}

TEST(Canvas, AWidePenCoversABandAcrossItsLineNotPastItsEnds)
{
    const struct {
        int width;
        TPoint from, to;
        Pixels want;
    } cases[] = {
        {2, {2, 5}, {8, 5}, Box(2, 4, 8, 6)},
        {2, {3, 1}, {3, 6}, Box(2, 1, 4, 6)},
        {3, {2, 5}, {8, 5}, Box(2, 4, 8, 7)},
        {0, {2, 5}, {8, 5}, Box(2, 5, 8, 6)}, // width 0 draws as width 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        Surface s(12, 10);
        s.canvas.Pen.Width = c.width;
        s.canvas.MoveTo(c.from.X, c.from.Y);
        s.canvas.LineTo(c.to.X, c.to.Y);
        EXPECT_EQ(Describe(s.Drawn()), Describe(c.want));
    }
}

TEST(Canvas, HatchedBrushesDrawTheirLinesAlignedToTheImage)
{
    const struct {
        TBrushStyle style;
        bool (*covers)(int x, int y);
    } cases[] = {
        {bsDiagCross, [](int x, int y) { return (x - y) % 8 == 0 || (x + y) % 8 == 0; }},
        {bsHorizontal, [](int, int y) { return y % 8 == 0; }},
        {bsClear, [](int, int) { return false; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.style));
        Surface s(20, 20);
        s.canvas.Brush.SetColor(clBlue);
        s.canvas.Brush.SetStyle(c.style);
        s.canvas.FillRect(TRect{3, 2, 17, 18});
        Pixels want;
        for (const auto& [x, y] : Box(3, 2, 17, 18))
            if (c.covers(x, y))
                want.insert({x, y});
        EXPECT_EQ(Describe(s.Drawn()), Describe(want));
    }
}

TEST(Canvas, SystemColoursResolveToTheClassicScheme)
{
    const struct {
        TColor color;
        TColor rgb;
    } cases[] = {
        {clBtnFace, RGB(192, 192, 192)},
        {clBtnShadow, RGB(128, 128, 128)},
        {clGrayText, RGB(128, 128, 128)},
        {clBtnHighlight, RGB(255, 255, 255)},
        {clWindowFrame, RGB(0, 0, 0)},
        {0x800000FF, clBlack}, // no such system colour
        {clFuchsia, RGB(255, 0, 255)},
        {clNavy, RGB(0, 0, 128)},
        {clOlive, RGB(128, 128, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.color);
        EXPECT_EQ(ColorToRGB(c.color), c.rgb);
        Surface s(3, 3);
        s.canvas.Brush.SetColor(c.color);
        s.canvas.FillRect(TRect{0, 0, 2, 2});
        s.canvas.Pen.Color = c.color;
        s.canvas.MoveTo(2, 0);
        s.canvas.LineTo(2, 3);
        EXPECT_EQ(*s.canvas.Pixel(1, 1), c.rgb);
        EXPECT_EQ(*s.canvas.Pixel(2, 2), c.rgb);
        EXPECT_EQ(*s.canvas.Pixel(1, 2), kGround);
    }
    EXPECT_EQ(ColorToPixel(clRed), 0xFFFF0000u);
    EXPECT_EQ(ColorToPixel(clBlue), 0xFF0000FFu);
}

namespace {

// A line from one point to another, as LineTo draws it (without its end point).
struct Segment {
    TPoint From, To;
};

// The segments as chains of two points each, one batch: for each, MoveTo From and LineTo To.
void DrawAsChains(TCanvas& canvas, const std::vector<Segment>& segments)
{
    std::vector<int> x, y;
    std::vector<std::size_t> ends;
    for (const Segment& segment : segments) {
        x.insert(x.end(), {segment.From.X, segment.To.X});
        y.insert(y.end(), {segment.From.Y, segment.To.Y});
        ends.push_back(x.size());
    }
    canvas.DrawPolylines(x.data(), y.data(), ends.data(), ends.size());
}

} // namespace

TEST(Canvas, ABatchOfSegmentsLightsThePixelsOfEachLine)
{
    // Every step to the same or a neighbouring column, the steps of a dense trace, from
    // points inside the surface, on its edges and just outside, against the rule worked out
    // for every step; and a few longer lines among them.
    constexpr int kSize = 16;
    std::vector<Segment> segments;
    for (const int x0 : {-1, 0, 7, 15, 16})
        for (const int y0 : {-1, 0, 5, 15, 16})
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -13; dy <= 13; ++dy)
                    segments.push_back(Segment{{x0, y0}, {x0 + dx, y0 + dy}});
    segments.push_back(Segment{{0, 0}, {15, 4}});
    segments.push_back(Segment{{14, 15}, {2, 1}});
    for (const Segment& segment : segments) {
        SCOPED_TRACE(Describe({{segment.From.X, segment.From.Y}}) + " to " + Describe({{segment.To.X, segment.To.Y}}));
        Surface s(kSize, kSize);
        s.canvas.Pen.Color = clFuchsia;
        DrawAsChains(s.canvas, {segment});
        ASSERT_EQ(Describe(s.Drawn()),
            Describe(LinePixels(segment.From.X, segment.From.Y, segment.To.X, segment.To.Y, kSize, kSize)));
        EXPECT_EQ(s.canvas.PenPos, segment.To);
    }
    // The same steps on a canvas moved by an origin and clipped inside the surface.
    const TPoint origin{2, 1};
    const TRect clip{1, 0, 11, 12}; // canvas coordinates: image columns 3 .. 12, rows 1 .. 12
    for (const Segment& segment : segments) {
        SCOPED_TRACE(Describe({{segment.From.X, segment.From.Y}}) + " to " + Describe({{segment.To.X, segment.To.Y}})
            + " moved and clipped");
        Surface s(kSize, kSize);
        s.canvas.SetOrigin(origin.X, origin.Y);
        s.canvas.SetClipRect(clip);
        s.canvas.Pen.Color = clFuchsia;
        DrawAsChains(s.canvas, {segment});
        Pixels want;
        for (const auto& [x, y] : LinePixels(segment.From.X + origin.X, segment.From.Y + origin.Y,
                 segment.To.X + origin.X, segment.To.Y + origin.Y, kSize, kSize))
            if (x >= clip.Left + origin.X && x < clip.Right + origin.X && y >= clip.Top + origin.Y
                && y < clip.Bottom + origin.Y)
                want.insert({x, y});
        ASSERT_EQ(Describe(s.Drawn()), Describe(want));
    }
}

TEST(Canvas, ABatchOnAnImageBeyondTheCacheLightsThePixelsOfEachLine)
{
    // On an image larger than a core's cache, the tall segments of a batch are drawn a band
    // of rows at a time and the rest at once: steps to the same or a neighbouring column
    // just short of, at and past the tall ones' height, from inside and across the edges,
    // with longer lines among them, light the pixels of each line all the same.
    constexpr int kWidth = 1100, kHeight = 1000; // 4.4 MB
    std::vector<Segment> segments;
    for (const int x0 : {0, 40, 1099})
        for (const int y0 : {-5, 0, 500, 999})
            for (int dx = -1; dx <= 1; ++dx)
                for (const int dy : {-400, -33, -32, -31, -3, 0, 2, 31, 32, 33, 600})
                    segments.push_back(Segment{{x0 + dx * 3, y0}, {x0 + dx * 3 + dx, y0 + dy}});
    segments.push_back(Segment{{5, 990}, {300, 10}});
    segments.push_back(Segment{{1090, 3}, {700, 980}});
    Surface s(kWidth, kHeight);
    s.canvas.Pen.Color = clFuchsia;
    DrawAsChains(s.canvas, segments);
    Pixels want;
    for (const Segment& segment : segments)
        want.merge(LinePixels(segment.From.X, segment.From.Y, segment.To.X, segment.To.Y, kWidth, kHeight));
    EXPECT_EQ(s.Drawn(), want);
}

TEST(Canvas, ChainsOfLineTosLightThePixelsOfEachStep)
{
    // Chains with the steps of a trace with a point per column (one column right, up to 13
    // rows either way), long enough to be taken a block at a time: inside the clip, running
    // across its edges or only to its last point, with a step of none or two columns or a
    // tall one among them, a chain of one point, and one step back. The steps of every chain light the pixels of each
    // line, on a plain canvas, on one moved by an origin and clipped, and on an image beyond
    // the cache, where tall steps are drawn a band at a time.
    struct Chain {
        std::vector<int> x, y;
    };
    std::uint32_t seed = 12345; // a fixed linear congruential sequence
    const auto next = [&seed](int below) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % std::uint32_t(below));
    };
    const auto walk = [&](int x, int y, int n, int low, int high) {
        Chain c;
        for (int i = 0; i < n; ++i, ++x) {
            c.x.push_back(x);
            c.y.push_back(y);
            y = std::clamp(y + next(27) - 13, low, high);
        }
        return c;
    };
    const auto cases = [&](int width, int height, int tall) {
        std::vector<Chain> chains;
        chains.push_back(walk(2, height / 2, 60, 0, height - 1));                // inside
        chains.push_back(walk(-3, height / 2, width + 8, -2, height + 1));       // across every edge
        Chain gaps = walk(1, height / 3, 70, 0, height - 1);
        for (std::size_t i = 20; i < gaps.x.size(); ++i)
            gaps.x[i] += i >= 40 ? 1 : 0; // two columns at once, then as many
        gaps.x[30] = gaps.x[29];           // none
        gaps.y[50] = std::min(gaps.y[49] + tall, height - 1);
        chains.push_back(gaps);
        Chain out = walk(3, height / 2, 17, 0, height - 1);
        out.y[16] = height + 3; // a block inside but for its last point
        chains.push_back(out);
        chains.push_back(Chain{{5}, {5}});
        chains.push_back(Chain{{width - 2, width - 1, width - 3}, {1, height - 2, 0}});
        return chains;
    };
    const auto draw = [](TCanvas& canvas, const std::vector<Chain>& chains) {
        std::vector<int> x, y;
        std::vector<std::size_t> ends;
        for (const Chain& c : chains) {
            x.insert(x.end(), c.x.begin(), c.x.end());
            y.insert(y.end(), c.y.begin(), c.y.end());
            ends.push_back(x.size());
        }
        canvas.DrawPolylines(x.data(), y.data(), ends.data(), ends.size());
        EXPECT_EQ(canvas.PenPos, (TPoint{x.back(), y.back()}));
    };
    // The pixels of every step, moved by the origin and kept inside the clip (image coordinates).
    const auto want = [](const std::vector<Chain>& chains, int width, int height, TPoint origin, TRect clip) {
        Pixels p;
        for (const Chain& c : chains)
            for (std::size_t i = 1; i < c.x.size(); ++i)
                for (const auto& [x, y] : LinePixels(c.x[i - 1] + origin.X, c.y[i - 1] + origin.Y,
                         c.x[i] + origin.X, c.y[i] + origin.Y, width, height))
                    if (x >= clip.Left && x < clip.Right && y >= clip.Top && y < clip.Bottom)
                        p.insert({x, y});
        return p;
    };
    {
        const std::vector<Chain> chains = cases(48, 40, 20);
        Surface s(48, 40);
        s.canvas.Pen.Color = clFuchsia;
        draw(s.canvas, chains);
        EXPECT_EQ(Describe(s.Drawn()), Describe(want(chains, 48, 40, {0, 0}, TRect{0, 0, 48, 40})));

        Surface moved(48, 40);
        moved.canvas.SetOrigin(2, 1);
        moved.canvas.SetClipRect(TRect{1, 3, 40, 30}); // image columns 3 .. 41, rows 4 .. 30
        moved.canvas.Pen.Color = clFuchsia;
        draw(moved.canvas, chains);
        EXPECT_EQ(Describe(moved.Drawn()), Describe(want(chains, 48, 40, {2, 1}, TRect{3, 4, 42, 31})));
    }
    {
        constexpr int kWidth = 1100, kHeight = 1000; // 4.4 MB
        const std::vector<Chain> chains = cases(kWidth, kHeight, 33);
        Surface s(kWidth, kHeight);
        s.canvas.Pen.Color = clFuchsia;
        draw(s.canvas, chains);
        EXPECT_EQ(s.Drawn(), want(chains, kWidth, kHeight, {0, 0}, TRect{0, 0, kWidth, kHeight}));
    }
}
