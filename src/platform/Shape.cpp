/*
 * Paints one of six figures in a rectangle fitted to the control and the pen. The setters only
 * store and invalidate; Paint works out the geometry afresh.
 */
#include "platform/Shape.h"

#include <algorithm>

TShape::TShape(TComponent* AOwner) : TGraphicControl(AOwner)
{
    SetBounds(0, 0, 65, 65);
    SetAccessibleRole(arGraphic);
}

TShape::~TShape() = default;

void TShape::SetShape(TShapeType value)
{
    if (value == shape_)
        return;
    shape_ = value;
    Invalidate();
}

void TShape::SetPen(const TPen& pen)
{
    pen_ = pen;
    Invalidate();
}

void TShape::SetBrush(const TBrush& brush)
{
    brush_ = brush;
    Invalidate();
}

void TShape::Paint()
{
    TCanvas& canvas = Canvas();
    canvas.Pen = pen_;
    canvas.Brush = brush_;
    const int penWidth = pen_.Width;
    int x = penWidth / 2;
    int y = x;
    int w = Width() - penWidth + 1;
    int h = Height() - penWidth + 1;
    // Width 0 is laid out like width 1: a 65-pixel side gives 65 either way.
    if (penWidth == 0) {
        --w;
        --h;
    }
    const int side = std::min(w, h);
    // At 100 x 60 with a one-pixel pen the side is 60 and x moves by 20, which centres the figure.
    if (shape_ == stSquare || shape_ == stRoundSquare || shape_ == stCircle) {
        x += (w - side) / 2;
        y += (h - side) / 2;
        w = side;
        h = side;
    }
    switch (shape_) {
    case stRectangle:
    case stSquare:
        canvas.Rectangle(x, y, x + w, y + h);
        break;
    case stRoundRect:
    case stRoundSquare:
        canvas.RoundRect(x, y, x + w, y + h, side / 4, side / 4);
        break;
    case stEllipse:
    case stCircle:
        // Corner ellipses as large as the rectangle leave no straight edges.
        canvas.RoundRect(x, y, x + w, y + h, w, h);
        break;
    }
}
