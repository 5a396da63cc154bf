/*
 * Gathers what the platform label holds into a state and lets TLabel3DPainter draw it on the
 * label's canvas; the setters only change look_ and ask for a repaint.
 */
#include "controls/Label3D.h"

#include "controls/PropertyWriter.h"
#include "platform/StylePainter.h"

#include <string>

TLabel3D::TLabel3D(TComponent* AOwner) : TLabel(AOwner) {}

void TLabel3D::SetHighLightColor(TColor value) { StoreAndInvalidate(*this, look_.HighLightColor, value); }
void TLabel3D::SetShadowColor(TColor value) { StoreAndInvalidate(*this, look_.ShadowColor, value); }
void TLabel3D::SetBevel(TLabel3DBevel value) { StoreAndInvalidate(*this, look_.Bevel, value); }
void TLabel3D::SetShadowSize(std::uint8_t value) { StoreAndInvalidate(*this, look_.ShadowSize, value); }

void TLabel3D::Paint()
{
    // Held in a local because state.Caption is only a view, and the characters must outlive the
    // painting below.
    const std::string text = GetLabelText();
    TLabel3DDrawState state;
    state.Client = ClientRect();
    state.Transparent = Transparent();
    state.Color = Color();
    state.AlignmentFlag = AlignmentTextFlag(Alignment());
    state.ShowAccelChar = ShowAccelChar();
    state.Enabled = Enabled();
    state.Caption = text;
    state.Font = Font();
    TLabel3DPainter(Canvas(), look_, state).Paint();
}
