/*
 * Rectangle arithmetic that saturates instead of wrapping: moving and growing both send each edge
 * through one 64-bit addition.
 */
#include "gfx/Rect.h"

#include <algorithm>
#include <cmath>
#include <limits>

int SaturatingAdd(int a, std::int64_t b)
{
    // Clamping b first keeps the 64-bit sum itself from overflowing.
    const std::int64_t sum = std::int64_t(a) + std::clamp<std::int64_t>(b, INT32_MIN, INT32_MAX);
    return static_cast<int>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

void OffsetRect(TRect& rect, int dx, int dy)
{
    rect.Left = SaturatingAdd(rect.Left, dx);
    rect.Right = SaturatingAdd(rect.Right, dx);
    rect.Top = SaturatingAdd(rect.Top, dy);
    rect.Bottom = SaturatingAdd(rect.Bottom, dy);
}

void InflateRect(TRect& rect, int dx, int dy)
{
    // Widened before negating, as -INT32_MIN does not fit an int.
    rect.Left = SaturatingAdd(rect.Left, -std::int64_t(dx));
    rect.Right = SaturatingAdd(rect.Right, dx);
    rect.Top = SaturatingAdd(rect.Top, -std::int64_t(dy));
    rect.Bottom = SaturatingAdd(rect.Bottom, dy);
}

TRect IntersectRect(const TRect& a, const TRect& b)
{
    TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
        std::min(a.Bottom, b.Bottom)};
    // Rectangles that only share an edge count as apart too.
    if (r.IsEmpty())
        return TRect{};
    return r;
}

