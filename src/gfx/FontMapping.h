#pragma once
// The one place where a window's font description becomes a Qt font. The canvas draws
// its text with it, and the platform layer uses it for the widgets that Qt draws, so
// that both show the same faces at the same sizes. For the toolkit's side only: a caller
// includes <QFont> and <QString> itself.

#include "gfx/Font.h"

#include <string_view>

class QFont;
class QString;

// The installed family that stands in for a face name: "MS Sans Serif", "Microsoft Sans
// Serif", "Arial" and "Helvetica" become "Liberation Sans", "Courier New" and "Courier"
// "Liberation Mono", "Times New Roman" "Liberation Serif" (names compared without regard
// to case); any other name is kept as it is.
QString MapFontFamily(std::string_view faceName);

// The Qt font for a font description. Height < 0 is the character (em) height |Height| in
// pixels; Height > 0 the cell height (ascent plus descent) in pixels; 0 the default 11-pixel
// characters. Styles map to bold, italic, underline and strike-out. Glyphs are drawn without
// antialiasing and fully hinted, so that every glyph pixel has exactly the text colour and
// the same text always gives the same pixels; kerning is off.
QFont ToQFont(const TFont& font);
