#pragma once
// The looks that several controls share, drawn on any canvas: the 3D frame of panels and
// buttons, text drawn in copies (raised, lowered, shadowed and engraved text), and the
// text-layout flag of an alignment.

#include "gfx/Canvas.h"
#include "platform/Types.h"

#include <optional>
#include <string_view>

// The 3D frame: `width` rings from the outside in, each with `topLeft` on its top row and
// left column and `bottomRight` on its bottom row and right column (the top-right and
// bottom-left corner pixels belong to the bottom-right colour); the rectangle is shrunk by
// one for each ring. Pen, brush and font are left as they were.
void Frame3D(TCanvas& canvas, TRect& rect, TColor topLeft, TColor bottomRight, int width);

struct TTextCopies {
    std::optional<TColor> Light; // drawn at (-Offset, -Offset) when given
    std::optional<TColor> Dark;  // drawn at (+Offset, +Offset) when given
    TColor Text = clBlack;       // the text itself, in place, drawn last
    int Offset = 1;
};

// Draws the copies in the order light, dark, text, each with the same flags and a rectangle
// of the same size, so that every copy breaks into the same lines; with an offset of 0 only
// the text is drawn. Uses the canvas's brush
// and font as they are apart from the font colour, which is left at copies.Text.
void DrawTextCopies(TCanvas& canvas, std::string_view text, const TRect& rect, unsigned flags,
    const TTextCopies& copies);

// The text of a disabled control: a clBtnHighlight copy one pixel down and to the right,
// then the text in clBtnShadow in place.
void DrawEngravedText(TCanvas& canvas, std::string_view text, const TRect& rect, unsigned flags);

// DT_LEFT, DT_RIGHT or DT_CENTER for a horizontal alignment.
unsigned AlignmentTextFlag(TAlignment alignment);
