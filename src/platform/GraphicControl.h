#pragma once
// TGraphicControl: a control without a window of its own. It lives on its parent window and
// is drawn as part of it; where it draws nothing, the parent shows through.

#include "gfx/Canvas.h"
#include "platform/Control.h"

class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* AOwner);
    ~TGraphicControl() override;

    // The control's own canvas: origin at its top-left corner, clipped to its rectangle.
    // While Paint runs it draws the control's picture. Outside Paint it draws at once: what
    // it draws is on the control's picture when the call returns and shows on the screen
    // without a paint cycle; a later paint of the parent keeps it, only an invalidation of
    // the control itself (Invalidate, Repaint, a resize) runs Paint again. Pen, brush and
    // font persist between uses. Raises EInvalidOperation ("Control '<Name>' has no parent
    // window") when the control has no parent.
    TCanvas& Canvas();

protected:
    // Paints the control on its canvas; the picture starts transparent. The default paints
    // nothing.
    virtual void Paint();

    // Clears the picture to transparent, then runs Paint on the canvas.
    void WMPaint(HDC dc) override;

private:
    TCanvas canvas_;
};
