#pragma once
// Where the lab window opens: beside the main window, never over it.

#include "gfx/Rect.h"

// The gap left between the two windows' frames, in pixels: room for a frame that the
// desktop draws a little wider than the window was told.
inline constexpr int kLabPlacementGap = 8;

// The lab's frame (of width x height, at least minWidth x minHeight) on the screen's
// free area, beside the main window's frame: to its right where the screen has room, else
// below it, else on the side (right, below, left or above) with the most room, made as
// small as that side needs down to the least size. Where even that side has no room for the
// least size, the lab keeps the least size at that side's edge of the screen. Along the
// other axis it lines up with the main window, kept on the screen.
TRect PlaceLabWindow(const TRect& screen, const TRect& mainFrame, int width, int height, int minWidth, int minHeight);
