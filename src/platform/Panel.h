#pragma once
// TPanel: a windowed container with bevels. From the outside in: the outer bevel
// (BevelWidth pixels), a border of BorderWidth pixels in Color, the inner bevel (BevelWidth
// pixels), then the content filled with Color and the caption centred on it. Aligned
// children share the content area: with an inner bevel lowered, an outer bevel raised and
// BevelWidth 3 they start 6 pixels inside each edge; children placed by position use the
// panel's own coordinates. A raised bevel is clBtnHighlight on the top and left edges and
// clBtnShadow on the bottom and right edges (the top-right and bottom-left corner pixels
// belong to the shadow), a lowered one the reverse.
//
// Defaults: 185 x 41, outer bevel raised, no inner bevel, BevelWidth 1, BorderWidth 0,
// colour clBtnFace (not the parent's), caption centred.

#include "platform/WinControl.h"

#include <cstdint>

enum class TPanelBevel : std::uint8_t { bvNone, bvLowered, bvRaised, bvSpace };

class TPanel : public TCustomControl {
public:
    explicit TPanel(TComponent* AOwner);
    ~TPanel() override;

    TPanelBevel BevelInner() const { return bevelInner_; }
    void SetBevelInner(TPanelBevel value);
    TPanelBevel BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TPanelBevel value);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int value);
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);

protected:
    void AdjustClientRect(TRect& rect) override;
    void Paint() override;

private:
    TPanelBevel bevelInner_ = TPanelBevel::bvNone;
    TPanelBevel bevelOuter_ = TPanelBevel::bvRaised;
    int bevelWidth_ = 1;
    int borderWidth_ = 0;
    TAlignment alignment_ = taCenter;
};
