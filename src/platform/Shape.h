#pragma once
// TShape: a window-less figure drawn with a pen and a brush. The figure is inset by half the
// pen's width so that a wide pen stays inside the control: with a pen of width w (w >= 1)
// it is drawn in the rectangle (w / 2, w / 2, w / 2 + Width - w + 1, w / 2 + Height - w + 1),
// and a round rectangle's corners are ellipses a quarter of the rectangle's shorter side
// wide and high. Defaults: 65 x 65, rectangle, black one-pixel pen, white solid brush.

#include "gfx/Canvas.h"
#include "platform/GraphicControl.h"

#include <cstdint>

enum TShapeType : std::uint8_t { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

class TShape : public TGraphicControl {
public:
    explicit TShape(TComponent* AOwner);
    ~TShape() override;

    TShapeType Shape() const { return shape_; }
    void SetShape(TShapeType value);
    const TPen& Pen() const { return pen_; }
    void SetPen(const TPen& pen);
    const TBrush& Brush() const { return brush_; }
    void SetBrush(const TBrush& brush);

protected:
    void Paint() override;

private:
    TShapeType shape_ = stRectangle;
    TPen pen_;
    TBrush brush_;
};
