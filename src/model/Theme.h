#pragma once
// The looks that figures come in: the dark one of the windows, and a light one for paper
// and slides, black and dark colours on white. Each view takes its colours from its
// palette; the dark palettes are the windows' own colours.

#include "gfx/Color.h"

#include <cstdint>
#include <optional>
#include <string_view>

enum class FigureTheme : std::uint8_t { Dark, Light };

// The themes, each with its command-line key and its name in a menu.
struct FigureThemeRow {
    FigureTheme Kind;
    std::string_view Key;
    std::string_view Name;
};
inline constexpr FigureThemeRow kFigureThemeRows[] = {
    {FigureTheme::Dark, "dark", "Dark"},
    {FigureTheme::Light, "light", "Light (for Print)"},
};
std::optional<FigureTheme> FigureThemeNamed(std::string_view key);

// The lab's views: the ground, a colour for each trace, and the axes and texts. Every text
// colour (Text, Figure, Hidden) stands at least 4.5:1 against the ground, and the traces are
// told apart also by people with red-green colour blindness: the dark palette is Okabe and
// Ito's, the light one the same hues darkened to stand out on white.
struct LabPalette {
    TColor Ground;
    TColor Input, Samples, Output, Error, Response, Floor;
    TColor Axis;   // axes, ticks, grid lines, fold marks
    TColor Text;   // the axes' numbers, the legend's names
    TColor Figure; // figures and marks: the SNR, the alias
    TColor Hidden; // the legend's name of a trace not shown
    TColor Filtered; // the input after an anti-aliasing filter, and the filter's response
    bool operator==(const LabPalette&) const = default;
};
const LabPalette& LabPaletteOf(FigureTheme theme);

// The main viewport: the ground, the zero axis and the bars (one colour, as the window draws
// them), the input, the output and the error.
struct ViewportPalette {
    TColor Ground, Bars, Input, Output, Error;
    bool operator==(const ViewportPalette&) const = default;
};
const ViewportPalette& ViewportPaletteOf(FigureTheme theme);
