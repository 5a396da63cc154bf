#include "model/Theme.h"

#include "model/LabLabels.h"

namespace {

constexpr LabPalette kDarkLab{kLabGroundColor, kLabInputColor, kLabSamplesColor, kLabOutputColor, kLabErrorColor,
    kLabResponseColor, kLabFloorColor, kLabAxisColor, kLabTextColor, kLabFigureColor, kLabHiddenColor,
    kLabFilteredColor};

// Okabe and Ito's hues, darkened to stand at least 5:1 against white; the yellow response,
// which no darkening keeps yellow and legible, in black, which no text takes.
constexpr LabPalette kLightLab{
    clWhite,
    RGB(0x0A, 0x7A, 0x48), // input: bluish green
    RGB(0x1B, 0x5E, 0xB0), // samples: blue
    RGB(0xA8, 0x46, 0x7F), // output: reddish purple
    RGB(0xB3, 0x50, 0x00), // error: vermilion
    clBlack,               // response
    RGB(0xB3, 0x50, 0x00), // floor: vermilion, dotted
    clGray,
    RGB(0x40, 0x40, 0x40), // text
    RGB(0x1A, 0x1A, 0x1A), // figures
    RGB(0x70, 0x70, 0x70), // hidden
    RGB(0x9A, 0x5F, 0x00), // filtered: orange
};

// The main window's colours, and their counterparts on white from the lab's light palette.
constexpr ViewportPalette kDarkViewport{clBlack, clBlue, clLime, clFuchsia, clRed};
constexpr ViewportPalette kLightViewport{
    clWhite, kLightLab.Samples, kLightLab.Input, kLightLab.Output, kLightLab.Error};

} // namespace

std::optional<FigureTheme> FigureThemeNamed(std::string_view key)
{
    for (const FigureThemeRow& row : kFigureThemeRows)
        if (row.Key == key)
            return row.Kind;
    return std::nullopt;
}

const LabPalette& LabPaletteOf(FigureTheme theme) { return theme == FigureTheme::Light ? kLightLab : kDarkLab; }

const ViewportPalette& ViewportPaletteOf(FigureTheme theme)
{
    return theme == FigureTheme::Light ? kLightViewport : kDarkViewport;
}
