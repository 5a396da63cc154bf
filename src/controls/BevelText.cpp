/*
 * Paints one text up to three times, each copy over the last, so the call order decides which
 * colour wins where glyphs overlap.
 */
#include "controls/BevelText.h"

namespace {

// rect is a copy, so shifts never add up between calls.
void DrawTextAt(TCanvas& canvas, std::string_view text, TRect rect, int offset, unsigned flags, TColor color)
{
    OffsetRect(rect, offset, offset);
    canvas.Font.Color = color;
    canvas.DrawText(text, rect, flags);
}

} // namespace

void DrawTextCopies(TCanvas& canvas, std::string_view text, const TRect& rect, unsigned flags,
    const TTextCopies& copies)
{
    if (copies.Light)
        DrawTextAt(canvas, text, rect, -copies.Offset, flags, *copies.Light);
    if (copies.Dark)
        DrawTextAt(canvas, text, rect, copies.Offset, flags, *copies.Dark);
    DrawTextAt(canvas, text, rect, 0, flags, copies.Text);
}
