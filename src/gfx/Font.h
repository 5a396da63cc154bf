#pragma once
// A font as the windows describe it: a face name, a height in pixels (negative: the
// character height without internal leading, as "-11" in a window description; positive:
// the cell height), styles and a colour.

#include "gfx/Color.h"

#include <string>

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = -11;
    TFontStyles Style = 0;
    TColor Color = clWindowText;

    friend bool operator==(const TFont&, const TFont&) = default;
};
