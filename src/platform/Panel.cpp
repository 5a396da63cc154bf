/*
 * Draws a panel as nested rings and keeps its aligned children inside them. Paint works inwards on
 * one rectangle, while AdjustClientRect takes the same widths off the client area, so a change to
 * one must be matched in the other. The setters return early on an unchanged value; those that can
 * alter the rings realign the children before repainting.
 */
#include "platform/Panel.h"

#include "platform/StylePainter.h"

namespace {

// Picks the two edge colours of a bevel. bvNone and bvSpace both give the face colour, so bvSpace
// takes up its width without showing.
void BevelColors(TPanelBevel bevel, TColor face, TColor& topLeft, TColor& bottomRight)
{
    switch (bevel) {
    case TPanelBevel::bvLowered:
        topLeft = clBtnShadow;
        bottomRight = clBtnHighlight;
        return;
    case TPanelBevel::bvRaised:
        topLeft = clBtnHighlight;
        bottomRight = clBtnShadow;
        return;
    case TPanelBevel::bvNone:
    case TPanelBevel::bvSpace:
        break;
    }
    topLeft = face;
    bottomRight = face;
}

} // namespace

TPanel::TPanel(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetColor(clBtnFace);
    SetBounds(0, 0, 185, 41);
    SetAccessibleRole(arPane);
}

TPanel::~TPanel() = default;

void TPanel::SetBevelInner(TPanelBevel value)
{
    if (value == bevelInner_)
        return;
    bevelInner_ = value;
    Realign();
    Invalidate();
}

void TPanel::SetBevelOuter(TPanelBevel value)
{
    if (value == bevelOuter_)
        return;
    bevelOuter_ = value;
    Realign();
    Invalidate();
}

void TPanel::SetBevelWidth(int value)
{
    if (value == bevelWidth_)
        return;
    bevelWidth_ = value;
    Realign();
    Invalidate();
}

void TPanel::SetBorderWidth(int value)
{
    if (value == borderWidth_)
        return;
    borderWidth_ = value;
    Realign();
    Invalidate();
}

void TPanel::SetAlignment(TAlignment value)
{
    if (value == alignment_)
        return;
    alignment_ = value;
    // The caption's alignment leaves the content area as it is, so a repaint is enough.
    Invalidate();
}

void TPanel::AdjustClientRect(TRect& rect)
{
    TCustomControl::AdjustClientRect(rect);
    InflateRect(rect, -borderWidth_, -borderWidth_);
    // With BorderWidth 2, BevelWidth 3, a raised outer and no inner bevel, each side loses 2 + 3 =
    // 5 pixels; bvSpace counts like a drawn bevel.
    int bevel = 0;
    if (bevelOuter_ != TPanelBevel::bvNone)
        bevel += bevelWidth_;
    if (bevelInner_ != TPanelBevel::bvNone)
        bevel += bevelWidth_;
    InflateRect(rect, -bevel, -bevel);
}

void TPanel::Paint()
{
    TCanvas& canvas = Canvas();
    TRect rect = ClientRect();
    TColor topLeft = Color();
    TColor bottomRight = Color();
    if (bevelOuter_ != TPanelBevel::bvNone) {
        BevelColors(bevelOuter_, Color(), topLeft, bottomRight);
        Frame3D(canvas, rect, topLeft, bottomRight, bevelWidth_);
    }
    Frame3D(canvas, rect, Color(), Color(), borderWidth_);
    if (bevelInner_ != TPanelBevel::bvNone) {
        BevelColors(bevelInner_, Color(), topLeft, bottomRight);
        Frame3D(canvas, rect, topLeft, bottomRight, bevelWidth_);
    }
    canvas.Brush.SetColor(Color());
    canvas.Brush.SetStyle(bsSolid);
    canvas.FillRect(rect);
    if (!Caption().empty()) {
        // The face is already filled, so the text is drawn with a clear brush.
        canvas.Brush.SetStyle(bsClear);
        canvas.Font = Font();
        const unsigned flags = DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS | AlignmentTextFlag(alignment_);
        canvas.DrawText(Caption(), rect, flags);
    }
}
