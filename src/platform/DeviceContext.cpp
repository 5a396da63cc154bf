/*
 * Each call replaces target, origin and clip together, so nothing of the canvas's previous binding
 * remains.
 */
#include "platform/DeviceContext.h"

void SetCanvasHandle(TCanvas& canvas, HDC dc)
{
    if (!dc) {
        canvas.SetTarget(nullptr);
        canvas.SetOrigin(0, 0);
        canvas.ResetClip();
        return;
    }
    canvas.SetTarget(dc->Surface);
    canvas.SetOrigin(dc->Origin.X, dc->Origin.Y);
    canvas.SetClipRect(dc->ClipRect);
}
