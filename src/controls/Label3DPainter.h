#pragma once
// The look of the 3D label, drawn from a settled state onto any canvas: the optional
// background, then the text up to three times (light copy up and to the left, dark copy down
// and to the right, the text on top). TLabel3D gathers the state in its paint hook; tests and
// the gallery draw with it directly.

#include "gfx/Canvas.h"

#include <cstdint>
#include <optional>
#include <string_view>

// How the text is drawn. Scoped: the 3D button has a bevel type with the same member names.
enum class TLabel3DBevel : std::uint8_t { bvNone = 0, bvLowered = 1, bvRaised = 2, bvShadow = 3 };

// The label's own published properties, with their defaults.
struct TLabel3DLook {
    TColor HighLightColor = clBtnHighlight;
    TColor ShadowColor = clBtnShadow;
    TLabel3DBevel Bevel = TLabel3DBevel::bvRaised;
    std::uint8_t ShadowSize = 1;
};

// What the label's painting reads of its base.
struct TLabel3DDrawState {
    TRect Client;                 // (0, 0, Width, Height)
    bool Transparent = false;
    TColor Color = clBtnFace;     // the background when not transparent
    unsigned AlignmentFlag = DT_LEFT; // DT_LEFT, DT_RIGHT or DT_CENTER
    bool ShowAccelChar = true;
    bool Enabled = true;
    std::string_view Caption;
    TFont Font;
};

class TLabel3DPainter {
public:
    TLabel3DPainter(TCanvas& canvas, const TLabel3DLook& look, const TLabel3DDrawState& state)
        : canvas_(canvas), look_(look), state_(state)
    {
    }

    // The whole paint: background unless transparent, then the text, which always wraps at
    // word breaks and expands tabs (WordWrap plays no part).
    void Paint();
    // The text in the rectangle with the look that Bevel selects.
    void DrawLabelText(const TRect& rect, unsigned flags);
    // The three-copy drawing of DrawLabelText's text, rectangle and flags. A disabled label
    // drops the light copy and greys the text; its dark copy stays.
    void DrawBevelText(std::optional<TColor> light, TColor dark, const TRect& rect, unsigned flags);

private:
    TCanvas& canvas_;
    const TLabel3DLook& look_;
    const TLabel3DDrawState& state_;
};
