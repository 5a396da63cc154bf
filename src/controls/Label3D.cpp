#include "controls/Label3D.h"

#include <string>

namespace {

unsigned AlignmentFlag(TAlignment alignment)
{
    switch (alignment) {
    case taLeftJustify:
        return DT_LEFT;
    case taRightJustify:
        return DT_RIGHT;
    case taCenter:
        return DT_CENTER;
    }
    return DT_LEFT;
}

} // namespace

TLabel3D::TLabel3D(TComponent* AOwner) : TLabel(AOwner) {}

template <class T>
void TLabel3D::Store(T& field, T value)
{
    if (field == value)
        return;
    field = value;
    Invalidate();
}

void TLabel3D::SetHighLightColor(TColor value) { Store(look_.HighLightColor, value); }
void TLabel3D::SetShadowColor(TColor value) { Store(look_.ShadowColor, value); }
void TLabel3D::SetBevel(TLabel3DBevel value) { Store(look_.Bevel, value); }
void TLabel3D::SetShadowSize(std::uint8_t value) { Store(look_.ShadowSize, value); }

void TLabel3D::Paint()
{
    const std::string text = GetLabelText();
    TLabel3DDrawState state;
    state.Client = ClientRect();
    state.Transparent = Transparent();
    state.Color = Color();
    state.AlignmentFlag = AlignmentFlag(Alignment());
    state.ShowAccelChar = ShowAccelChar();
    state.Enabled = Enabled();
    state.Caption = text;
    state.Font = Font();
    TLabel3DPainter(Canvas(), look_, state).Paint();
}
