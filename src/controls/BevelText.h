#pragma once
// The raised, lowered and shadowed text that the 3D button and the 3D label share: a text
// drawn up to three times, a light copy moved up and to the left, a dark copy moved down and
// to the right, and the text itself on top.

#include "gfx/Canvas.h"

#include <optional>
#include <string_view>

struct TTextCopies {
    std::optional<TColor> Light; // drawn at (-Offset, -Offset) when given
    std::optional<TColor> Dark;  // drawn at (+Offset, +Offset) when given
    TColor Text = clBlack;       // the text itself, in place, drawn last
    int Offset = 1;
};

// Draws the copies in the order light, dark, text, each with the same flags and a rectangle
// of the same size, so that every copy breaks into the same lines. Uses the canvas's brush
// and font as they are apart from the font colour, which is left at copies.Text.
void DrawTextCopies(TCanvas& canvas, std::string_view text, const TRect& rect, unsigned flags,
    const TTextCopies& copies);
