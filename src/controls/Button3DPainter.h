#pragma once
// The look of the 3D push button, drawn from a settled state onto any canvas: frame, face,
// shadow band, highlight, caption copies, pushed offset, disabled engraving and the focus
// rectangle of the active button. TButton3D settles the state from its draw notification and
// hands it over; tests and the gallery draw with it directly.

#include "gfx/Canvas.h"

#include <cstdint>
#include <optional>
#include <string_view>

// How the caption is drawn. Scoped: the 3D label has a bevel type with the same member names.
enum class TButton3DBevel : std::uint8_t { bvNone = 0, bvLowered = 1, bvRaised = 2, bvShadow = 3 };
// Whether a raised or lowered caption swaps its look while the button is pushed.
enum TButton3DPressState : std::uint8_t { bvNonePress = 0, bvPress = 1 };

enum class TButton3DCaptionState : std::uint8_t { Up, Down, Disabled };

// The button's own published properties, with their defaults.
struct TButton3DLook {
    TColor HighLightColor = clBtnHighlight;
    TColor ShadowColor = clBtnShadow;
    TColor FaceColor = clBtnFace;
    TColor FaceShadowColor = clBtnShadow;
    TButton3DBevel Bevel = TButton3DBevel::bvRaised;
    std::uint8_t ShadowSize = 1;
    TButton3DPressState PressState = bvNonePress;
};

// Everything else one drawing depends on.
struct TButton3DDrawState {
    TRect Client;          // (0, 0, client width, client height)
    bool Pressed = false;  // the button is shown pushed
    bool Focused = false;  // the button has the keyboard focus
    bool Active = false;   // the button is the one that Enter pushes
    bool Enabled = true;
    std::string_view Caption;
    TFont Font;            // the caption's font and its normal colour
};

class TButton3DPainter {
public:
    TButton3DPainter(TCanvas& canvas, const TButton3DLook& look, const TButton3DDrawState& state)
        : canvas_(canvas), look_(look), state_(state)
    {
    }

    // Frame, face, caption and focus rectangle. Leaves the canvas's pen, brush and font as
    // the drawing left them, as the owner-drawn button always did.
    void DrawButton();
    // The caption in its state: engraved when disabled, else flat or with its copies.
    void DrawCaption(TButton3DCaptionState captionState, TRect rect);
    // The light copy at (-s, -s), the dark copy at (+s, +s), then the caption in its own colour.
    // A bvShadow caption has no light copy, and no dark copy while pushed.
    void DrawBevelCaption(std::optional<TColor> light, TColor dark, const TRect& rect);

private:
    void DrawFace(TRect& rect);

    TCanvas& canvas_;
    const TButton3DLook& look_;
    const TButton3DDrawState& state_;
};

// The caption's text flags: one line, centred both ways, clipped.
inline constexpr unsigned kButton3DCaptionFlags = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
