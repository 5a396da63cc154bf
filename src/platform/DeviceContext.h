#pragma once
// A device context: the surface of one drawing, which a canvas is bound to while the drawing
// runs. The platform hands one out with each owner-draw notification.

#include "gfx/Canvas.h"
#include "gfx/Rect.h"

class QImage;

struct TDeviceContext {
    QImage* Surface = nullptr;
    TPoint Origin;   // where (0, 0) of the drawing lies on the surface
    TRect ClipRect;  // in drawing coordinates
};
using HDC = const TDeviceContext*;

// Binds the canvas to the device context: its target, origin and clip rectangle. A null
// context unbinds it (the canvas then has no handle and draws nothing).
void SetCanvasHandle(TCanvas& canvas, HDC dc);
