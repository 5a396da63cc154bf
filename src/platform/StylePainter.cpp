/*
 * Draws bevelled frames and layered text on a canvas, and turns an alignment into a text-layout
 * flag. The text functions form a chain: the engraved look only picks colours and an offset for
 * the copies function, which lays the text out once and hands that layout to a helper for each
 * copy drawn.
 */
#include "platform/StylePainter.h"

namespace {

void DrawTextAt(TCanvas& canvas, const TTextLayout& text, TRect rect, int offset, TColor color)
{
    // The rectangle came by value, so the shift does not reach the caller or the next copy.
    OffsetRect(rect, offset, offset);
    canvas.Font.Color = color;
    canvas.DrawText(text, rect);
}

} // namespace

void Frame3D(TCanvas& canvas, TRect& rect, TColor topLeft, TColor bottomRight, int width)
{
    TCanvasStateSaver saver(canvas);
    // Stops early once the rectangle is used up, so a width larger than the rectangle allows draws
    // only the rings that fit.
    for (int ring = 0; ring < width && !rect.IsEmpty(); ++ring) {
        const int right = rect.Right - 1;
        const int bottom = rect.Bottom - 1;
        canvas.Brush.SetStyle(bsSolid);
        canvas.Brush.SetColor(topLeft);
        canvas.FillRect(TRect{rect.Left, rect.Top, right, rect.Top + 1});
        canvas.FillRect(TRect{rect.Left, rect.Top, rect.Left + 1, bottom});
        canvas.Brush.SetColor(bottomRight);
        // For a rectangle from 0,0 to 4,3 this fills x 3, y 0 to 2, and the next line y 2, x 0 to
        // 3; the top row ended at x 2 and the left column at y 1. In a rectangle one pixel wide it
        // covers the left column, so the order matters.
        canvas.FillRect(TRect{right, rect.Top, right + 1, bottom + 1});
        canvas.FillRect(TRect{rect.Left, bottom, right + 1, bottom + 1});
        InflateRect(rect, -1, -1);
    }
}

void DrawTextCopies(TCanvas& canvas, std::string_view text, const TRect& rect, unsigned flags,
    const TTextCopies& copies)
{
    // A copy at offset 0 lies wholly under the text; drawn, it would tint the antialiased
    // edges of the glyphs.
    // Every copy breaks into the same lines: the text is laid out once.
    const TTextLayout laidOut = canvas.LayOutText(text, rect.Width(), flags);
    if (copies.Light && copies.Offset != 0)
        DrawTextAt(canvas, laidOut, rect, -copies.Offset, *copies.Light);
    if (copies.Dark && copies.Offset != 0)
        DrawTextAt(canvas, laidOut, rect, copies.Offset, *copies.Dark);
    DrawTextAt(canvas, laidOut, rect, 0, copies.Text);
}

void DrawEngravedText(TCanvas& canvas, std::string_view text, const TRect& rect, unsigned flags)
{
    DrawTextCopies(canvas, text, rect, flags, TTextCopies{std::nullopt, clBtnHighlight, clBtnShadow, 1});
}

unsigned AlignmentTextFlag(TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify:
        return DT_RIGHT;
    case taCenter:
        return DT_CENTER;
    case taLeftJustify:
        break;
    }
    return DT_LEFT;
}
