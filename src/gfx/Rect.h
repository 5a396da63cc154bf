#pragma once
// Integer geometry. Rectangles are (left, top, right, bottom) with right and bottom
// exclusive; origin top left, y growing downwards.

#include <cstdint>

struct TPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    // Widths and heights in 64 bits: a saturated rectangle may span more than 2^31.
    std::int64_t Width() const { return std::int64_t(Right) - Left; }
    std::int64_t Height() const { return std::int64_t(Bottom) - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

inline TRect Rect(int left, int top, int right, int bottom) { return TRect{left, top, right, bottom}; }

// Adds two coordinates, saturating at the 32-bit range.
int SaturatingAdd(int a, std::int64_t b);

// Moves a rectangle by (dx, dy). Coordinates saturate at the 32-bit range.
void OffsetRect(TRect& rect, int dx, int dy);
// Grows a rectangle by dx on the left and right and dy on the top and bottom;
// negative values shrink it. Coordinates saturate at the 32-bit range.
void InflateRect(TRect& rect, int dx, int dy);
// The common part of two rectangles; empty (all zero) when they do not meet.
TRect IntersectRect(const TRect& a, const TRect& b);

// Real-to-pixel conversion: truncation toward zero. Values beyond the 32-bit range
// saturate at its ends, so that a far-off point still lies in the right direction;
// NaN gives 0.
// Inline: the viewport converts several coordinates for each of millions of samples.
inline int TruncToPixel(double value)
{
    if (value != value) // NaN
        return 0;
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(value); // truncates toward zero
}
