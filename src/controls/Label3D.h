#pragma once
// TLabel3D: a label whose text looks raised, lowered or shadowed, drawn up to three times: a
// copy up and to the left, a copy down and to the right, the text on top. The text always
// wraps at word breaks, whatever WordWrap holds. In every other respect it is the platform's
// label.

#include "controls/Label3DPainter.h"
#include "platform/Label.h"

class TLabel3D : public TLabel {
public:
    explicit TLabel3D(TComponent* AOwner);

    // The published properties; each write of a new value invalidates the label.
    TColor HighLightColor() const { return look_.HighLightColor; }
    void SetHighLightColor(TColor value);
    TColor ShadowColor() const { return look_.ShadowColor; }
    void SetShadowColor(TColor value);
    TLabel3DBevel Bevel() const { return look_.Bevel; }
    void SetBevel(TLabel3DBevel value);
    std::uint8_t ShadowSize() const { return look_.ShadowSize; }
    void SetShadowSize(std::uint8_t value);

protected:
    void Paint() override;

private:
    TLabel3DLook look_;
};
