/*
 * Loads the canvas with the control's own font and colour before each OnPaint, so a handler starts
 * from those.
 */
#include "platform/PaintBox.h"

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner)
{
    SetBounds(0, 0, 105, 105);
    SetAccessibleRole(arCanvas);
}

TPaintBox::~TPaintBox() = default;

void TPaintBox::Paint()
{
    TCanvas& canvas = Canvas();
    canvas.Font = Font();
    canvas.Brush.SetColor(Color());
    if (OnPaint)
        OnPaint(this);
}
