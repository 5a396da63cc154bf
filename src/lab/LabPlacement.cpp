/*
 * Works out where a second window opens beside the main one, from the arguments alone. It measures
 * the free strip on each side of the main frame, picks a side by fixed preference and then by
 * area, and fits the size to that strip. Within then settles the position along the other axis.
 */
#include "lab/LabPlacement.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

// start as close to wanted as the span [low, high) lets a length of size begin.
int Within(int wanted, int size, int low, int high)
{
    // The outer max lets low win where size exceeds the span, so the start stays on the screen and
    // the end runs past high. In a span of 0 to 1080, wanted 900 with size 400 gives 680, and size
    // 1200 gives 0.
    return std::max(low, std::min(wanted, high - size));
}

} // namespace

TRect PlaceLabWindow(const TRect& screen, const TRect& mainFrame, int width, int height, int minWidth, int minHeight)
{
    width = std::max(width, minWidth);
    height = std::max(height, minHeight);
    const int gap = kLabPlacementGap;
    // The room on each side of the main window, gap taken off.
    const int right = screen.Right - mainFrame.Right - gap;
    const int below = screen.Bottom - mainFrame.Bottom - gap;
    const int left = mainFrame.Left - screen.Left - gap;
    const int above = mainFrame.Top - screen.Top - gap;
    const int screenWidth = int(screen.Width());
    const int screenHeight = int(screen.Height());

    enum class Side { Right, Below, Left, Above };
    Side side;
    if (right >= width)
        side = Side::Right;
    else if (below >= height)
        side = Side::Below;
    else {
        // The side whose free strip holds the largest part of the lab.
        const auto area = [](std::int64_t w, std::int64_t h) { return std::max<std::int64_t>(w, 0) * h; };
        const std::int64_t tall = std::min(height, screenHeight);
        const std::int64_t wide = std::min(width, screenWidth);
        const std::int64_t rooms[] = {area(std::min(right, width), tall), area(wide, std::min(below, height)),
            area(std::min(left, width), tall), area(wide, std::min(above, height))};
        // The rooms stand in the order of Side's values, so the index is the side. Of equal areas
        // the first wins.
        side = Side(std::max_element(std::begin(rooms), std::end(rooms)) - std::begin(rooms));
    }

    TRect lab;
    if (side == Side::Right || side == Side::Left) {
        const int room = side == Side::Right ? right : left;
        const int w = std::max(minWidth, std::min(width, room));
        const int h = std::max(minHeight, std::min(height, screenHeight));
        // Without room for the least width the screen's edge decides: a frame edge of 1500, a
        // screen edge of 1920 and w = 480 give min(1508, 1440) = 1440.
        lab.Left = side == Side::Right ? std::min(mainFrame.Right + gap, screen.Right - w)
                                       : std::max(mainFrame.Left - gap - w, screen.Left);
        lab.Top = Within(mainFrame.Top, h, screen.Top, screen.Bottom);
        lab.Right = lab.Left + w;
        lab.Bottom = lab.Top + h;
    } else {
        const int room = side == Side::Below ? below : above;
        const int h = std::max(minHeight, std::min(height, room));
        const int w = std::max(minWidth, std::min(width, screenWidth));
        lab.Top = side == Side::Below ? std::min(mainFrame.Bottom + gap, screen.Bottom - h)
                                      : std::max(mainFrame.Top - gap - h, screen.Top);
        lab.Left = Within(mainFrame.Left, w, screen.Left, screen.Right);
        lab.Right = lab.Left + w;
        lab.Bottom = lab.Top + h;
    }
    return lab;
}
