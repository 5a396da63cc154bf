#include "controls/Button3DPainter.h"

#include "platform/StylePainter.h"

namespace {

void Shrink(TRect& rect) { InflateRect(rect, -1, -1); }

void SetPen(TCanvas& canvas, TColor color, int width)
{
    canvas.Pen.Color = color;
    canvas.Pen.Width = width;
}

} // namespace

void TButton3DPainter::DrawButton()
{
    TRect r = state_.Client;

    if (state_.Focused || state_.Active) {
        SetPen(canvas_, clWindowFrame, 1);
        canvas_.Brush.SetStyle(bsClear);
        canvas_.Rectangle(r);
        Shrink(r);
    }
    DrawFace(r);

    // The active button's caption is centred in the client rectangle shrunk once, whatever
    // the frame and face took from it.
    if (state_.Active) {
        r = state_.Client;
        Shrink(r);
    }
    canvas_.Font = state_.Font;
    if (state_.Pressed)
        OffsetRect(r, 1, 1);

    const TButton3DCaptionState captionState = !state_.Enabled ? TButton3DCaptionState::Disabled
        : state_.Pressed                                       ? TButton3DCaptionState::Down
                                                               : TButton3DCaptionState::Up;
    DrawCaption(captionState, r);

    if (state_.Active) {
        TRect focus = state_.Client;
        InflateRect(focus, -4, -4);
        canvas_.Pen.Color = clWindowFrame;
        canvas_.Brush.SetColor(look_.FaceColor);
        canvas_.DrawFocusRect(focus);
    }
}

// Pushed: the band is painted over in the face colour first and the outlined face drawn on
// top. Released: the outlined face, then the shadow band with a pen ShadowSize + 1 wide, then
// the one-pixel highlight along the left and top. The band's vertical run lies on R.right,
// one pixel right of the face rectangle, and its ends reach ShadowSize above it: that is the
// button's look, kept on purpose.
void TButton3DPainter::DrawFace(TRect& r)
{
    const int s = look_.ShadowSize;
    if (state_.Pressed) {
        SetPen(canvas_, look_.FaceColor, s + 1);
        canvas_.MoveTo(r.Left, r.Bottom - s);
        canvas_.LineTo(r.Right, r.Bottom - s);
        canvas_.LineTo(r.Right, r.Top - s);

        SetPen(canvas_, look_.FaceShadowColor, 1);
        canvas_.Brush.SetColor(look_.FaceColor);
        canvas_.Rectangle(r);
        Shrink(r);
        return;
    }
    SetPen(canvas_, look_.FaceShadowColor, 1);
    canvas_.Brush.SetColor(look_.FaceColor);
    canvas_.Rectangle(r);
    Shrink(r);

    SetPen(canvas_, look_.FaceShadowColor, s + 1);
    canvas_.MoveTo(r.Left, r.Bottom - s);
    canvas_.LineTo(r.Right, r.Bottom - s);
    canvas_.LineTo(r.Right, r.Top - s);

    SetPen(canvas_, look_.HighLightColor, 1);
    canvas_.MoveTo(r.Left, r.Bottom);
    canvas_.LineTo(r.Left, r.Top);
    canvas_.LineTo(r.Right, r.Top);
}

void TButton3DPainter::DrawCaption(TButton3DCaptionState captionState, TRect r)
{
    canvas_.Brush.SetStyle(bsClear);

    if (captionState == TButton3DCaptionState::Disabled) {
        // Engraved, whatever Bevel and PressState hold.
        DrawTextCopies(canvas_, state_.Caption, r, kButton3DCaptionFlags,
            TTextCopies{std::nullopt, clWhite, clGray, 1});
        return;
    }

    const bool swap = state_.Pressed && look_.PressState == bvPress;
    switch (look_.Bevel) {
    case TButton3DBevel::bvNone:
        canvas_.DrawText(state_.Caption, r, kButton3DCaptionFlags);
        return;
    case TButton3DBevel::bvLowered:
        if (swap)
            DrawBevelCaption(look_.HighLightColor, look_.ShadowColor, r);
        else
            DrawBevelCaption(look_.ShadowColor, look_.HighLightColor, r);
        return;
    case TButton3DBevel::bvRaised:
        if (swap)
            DrawBevelCaption(look_.ShadowColor, look_.HighLightColor, r);
        else
            DrawBevelCaption(look_.HighLightColor, look_.ShadowColor, r);
        return;
    case TButton3DBevel::bvShadow:
        DrawBevelCaption(std::nullopt, look_.ShadowColor, r);
        return;
    }
    // A bevel value outside the four members draws no caption.
}

void TButton3DPainter::DrawBevelCaption(std::optional<TColor> light, TColor dark, const TRect& r)
{
    const bool shadow = look_.Bevel == TButton3DBevel::bvShadow;
    TTextCopies copies;
    copies.Light = shadow ? std::nullopt : light;
    copies.Dark = shadow && state_.Pressed ? std::nullopt : std::optional<TColor>(dark);
    copies.Offset = look_.ShadowSize;
    // The caption itself in the font's own colour, as assigning the control's font gives it.
    canvas_.Font = state_.Font;
    copies.Text = state_.Font.Color;
    DrawTextCopies(canvas_, state_.Caption, r, kButton3DCaptionFlags, copies);
}
