#include "platform/GraphicControl.h"

#include "platform_base/Exceptions.h"
#include "platform/PlatformInternals.h"

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {}

TGraphicControl::~TGraphicControl() = default;

TCanvas& TGraphicControl::Canvas()
{
    if (!Parent())
        throw EInvalidOperation("Control '" + Name() + "' has no parent window");
    detail::ControlWidget* widget = Widget();
    if (!widget->Rendering()) {
        // A draw outside the paint goes on top of the current picture, so that picture has
        // to exist first; the screen takes the result at its next update.
        widget->RenderIfDirty();
        widget->update();
    }
    canvas_.SetTarget(&widget->Surface());
    canvas_.SetOrigin(0, 0);
    canvas_.SetClipRect(ClientRect());
    return canvas_;
}

void TGraphicControl::Paint() {}

void TGraphicControl::WMPaint(HDC dc)
{
    TControl::WMPaint(dc);
    SetCanvasHandle(canvas_, dc);
    detail::Dispatch::Guard(this, [this] { Paint(); });
}
