#pragma once
// TPaintBox: a window-less drawing area. Its OnPaint handler draws on Canvas whenever the
// platform paints it (after Invalidate, Repaint, a resize or an exposure). Mouse events carry
// coordinates relative to the paint box; a left press captures the mouse, so that moves
// and the release are delivered to the paint box wherever they happen until the left
// button is released. Presses of other buttons capture nothing. Default size 105 x 105.

#include "platform/GraphicControl.h"

class TPaintBox : public TGraphicControl {
public:
    explicit TPaintBox(TComponent* AOwner);
    ~TPaintBox() override;

    TNotifyEvent OnPaint;

protected:
    void Paint() override;
};
