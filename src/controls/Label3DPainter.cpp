/*
 * Fills the background if wanted, then maps Bevel to the colours of the shifted copies and leaves
 * their drawing to DrawTextCopies.
 */
#include "controls/Label3DPainter.h"

#include "platform/StylePainter.h"

void TLabel3DPainter::Paint()
{
    if (!state_.Transparent) {
        canvas_.Brush.SetColor(state_.Color);
        canvas_.Brush.SetStyle(bsSolid);
        canvas_.FillRect(state_.Client);
    }
    // With a filled text background each copy would cover the one beneath it.
    canvas_.Brush.SetStyle(bsClear);
    DrawLabelText(state_.Client, state_.AlignmentFlag | DT_WORDBREAK | DT_EXPANDTABS);
}

void TLabel3DPainter::DrawLabelText(const TRect& rect, unsigned flags)
{
    if (!state_.ShowAccelChar)
        flags |= DT_NOPREFIX;
    canvas_.Font = state_.Font;
    switch (look_.Bevel) {
    case TLabel3DBevel::bvNone: {
        // Flat text in the font's own colour, enabled or not.
        TRect r = rect;
        canvas_.DrawText(state_.Caption, r, flags);
        return;
    }
    case TLabel3DBevel::bvLowered:
        // The light and dark parameters name positions, not brightness: lowered text puts
        // ShadowColor up and left, HighLightColor down and right.
        DrawBevelText(look_.ShadowColor, look_.HighLightColor, rect, flags);
        return;
    case TLabel3DBevel::bvRaised:
        DrawBevelText(look_.HighLightColor, look_.ShadowColor, rect, flags);
        return;
    case TLabel3DBevel::bvShadow:
        DrawBevelText(std::nullopt, look_.ShadowColor, rect, flags);
        return;
    }
    // A bevel value outside the four members draws no text.
}

void TLabel3DPainter::DrawBevelText(std::optional<TColor> light, TColor dark, const TRect& rect, unsigned flags)
{
    const bool shadow = look_.Bevel == TLabel3DBevel::bvShadow;
    TTextCopies copies;
    // A disabled lowered label thus shows grey text over a single HighLightColor copy.
    copies.Light = !shadow && state_.Enabled ? light : std::nullopt;
    copies.Dark = dark;
    copies.Text = state_.Enabled ? state_.Font.Color : clGrayText;
    copies.Offset = look_.ShadowSize;
    DrawTextCopies(canvas_, state_.Caption, rect, flags, copies);
}
