// Where the lab opens: beside the main window wherever that sits, never over it.

#include "lab/LabPlacement.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool Overlap(const TRect& a, const TRect& b)
{
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

bool Inside(const TRect& inner, const TRect& outer)
{
    return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right
        && inner.Bottom <= outer.Bottom;
}

TEST(LabPlacement, BesideTheMainWindowWhereverItSitsNeverOverIt)
{
    const TRect full{0, 0, 1920, 1080};
    const TRect small{0, 0, 1366, 768};
    const TRect second{1920, 24, 3840, 1080}; // a second screen, with a panel along its top
    const int w = 1100, h = 760, minW = 480, minH = 360;
    const int gap = kLabPlacementGap;
    enum Side { Right, Below, Left, Above };
    const struct Case {
        const char* Name;
        TRect Screen, Main;
        Side Expected;
        int Width, Height; // the lab's, as placed
    } cases[] = {
        {"main at the left", full, {0, 0, 644, 456}, Right, w, h},
        {"main at the right", full, {1276, 100, 1920, 556}, Left, w, h},
        {"main at the top of a wide screen", full, {100, 0, 1100, 300}, Below, w, h},
        {"main at the top, no room beside", small, {0, 0, 1366, 300}, Below, w, 768 - 300 - gap},
        {"main in the middle", full, {638, 312, 1282, 768}, Right, 1920 - 1282 - gap, h},
        {"main in the middle of a small screen", small, {300, 156, 780, 612}, Right, 1366 - 780 - gap, 760},
        {"main at the bottom right of the second screen", second, {3196, 624, 3840, 1080}, Left, w, h},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TRect lab = PlaceLabWindow(c.Screen, c.Main, w, h, minW, minH);
        EXPECT_FALSE(Overlap(lab, c.Main));
        EXPECT_TRUE(Inside(lab, c.Screen)) << lab.Left << ", " << lab.Top << ", " << lab.Right << ", " << lab.Bottom;
        EXPECT_EQ(lab.Width(), c.Width);
        EXPECT_EQ(lab.Height(), c.Height);
        switch (c.Expected) {
        case Right:
            EXPECT_EQ(lab.Left, c.Main.Right + gap);
            break;
        case Left:
            EXPECT_EQ(lab.Right, c.Main.Left - gap);
            break;
        case Below:
            EXPECT_EQ(lab.Top, c.Main.Bottom + gap);
            break;
        case Above:
            EXPECT_EQ(lab.Bottom, c.Main.Top - gap);
            break;
        }
    }
}

// A main window that leaves no side room for the lab's least size (it cannot be made
// smaller): the lab keeps that size on the screen, on the side with the most room, as far
// from the main window as the screen lets it go, over as little of it as it can.
TEST(LabPlacement, WithoutRoomForTheLeastSizeItStaysOnTheScreenAtTheSideWithMostRoom)
{
    const TRect screen{0, 0, 1024, 768};
    const TRect main{190, 156, 834, 612}; // centred, as the main window opens
    const TRect lab = PlaceLabWindow(screen, main, 1100, 760, 480, 360);
    // Below holds 1024 x 148 of it, either side 182 x 760: below.
    EXPECT_EQ(lab.Width(), 1024);
    EXPECT_EQ(lab.Height(), 360);
    EXPECT_EQ(lab.Bottom, 768);
    EXPECT_TRUE(Inside(lab, screen));
}

} // namespace
