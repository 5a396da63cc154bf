/*
 * Turns the platform's owner-draw notification into one painter run: CNDrawItem passes it to
 * DrawButton, which gathers the state and hands it over with look_. The look setters draw nothing
 * themselves; they store into look_, which the next drawing reads.
 */
#include "controls/Button3D.h"

#include "controls/PropertyWriter.h"

TButton3D::TButton3D(TComponent* AOwner) : TButton(AOwner), DrawCanvas(std::make_unique<TCanvas>()) {}

TButton3D::~TButton3D() { DrawCanvas.reset(); }

void TButton3D::SetFaceColor(TColor value) { StoreAndInvalidate(*this, look_.FaceColor, value); }
void TButton3D::SetFaceShadowColor(TColor value) { StoreAndInvalidate(*this, look_.FaceShadowColor, value); }
void TButton3D::SetHighLightColor(TColor value) { StoreAndInvalidate(*this, look_.HighLightColor, value); }
void TButton3D::SetShadowColor(TColor value) { StoreAndInvalidate(*this, look_.ShadowColor, value); }
void TButton3D::SetBevel(TButton3DBevel value) { StoreAndInvalidate(*this, look_.Bevel, value); }
void TButton3D::SetShadowSize(std::uint8_t value) { StoreAndInvalidate(*this, look_.ShadowSize, value); }
void TButton3D::SetPressState(TButton3DPressState value) { look_.PressState = value; }

void TButton3D::CreateParams(TCreateParams& Params)
{
    TButton::CreateParams(Params);
    // BS_OWNERDRAW (0x0B) already contains the bit of BS_DEFPUSHBUTTON (0x01), so the result is
    // the same for either push button style.
    Params.Style |= BS_OWNERDRAW;
}

void TButton3D::SetButtonStyle(bool ADefault)
{
    if (ADefault == Active())
        return;
    // Stored before the repaint, because DrawButton reads Active() to choose the frame and focus
    // rectangle.
    StoreActive(ADefault);
    Repaint();
}

void TButton3D::CNDrawItem(TDrawItemStruct& DrawItem) { DrawButton(DrawItem); }

void TButton3D::CNMeasureItem(TMeasureItemStruct& MeasureItem)
{
    MeasureItem.itemWidth = static_cast<unsigned>(Width());
    MeasureItem.itemHeight = static_cast<unsigned>(Height());
}

// Settles the state from the notification (the item state's own disabled bit is not
// consulted: Enabled decides), then draws from it.
void TButton3D::DrawButton(const TDrawItemStruct& DrawItem)
{
    // The device context comes with the notification, so DrawCanvas borrows it for this one
    // drawing and lets go of it at the end.
    SetCanvasHandle(*DrawCanvas, DrawItem.hDC);
    pressed_ = (DrawItem.itemState & ODS_SELECTED) != 0;

    TButton3DDrawState state;
    state.Client = ClientRect();
    state.Pressed = pressed_;
    state.Focused = (DrawItem.itemState & ODS_FOCUS) != 0;
    state.Active = Active();
    state.Enabled = Enabled();
    state.Caption = Caption();
    state.Font = Font();
    // The painter keeps references to look_ and state, so it lives only for this statement.
    TButton3DPainter(*DrawCanvas, look_, state).DrawButton();

    SetCanvasHandle(*DrawCanvas, nullptr);
}

void TButton3D::CMEnabledChanged()
{
    TButton::CMEnabledChanged();
    // Enabled chooses between the engraved and the normal caption, so a change needs a new
    // drawing.
    Invalidate();
}

void TButton3D::CMFontChanged()
{
    TButton::CMFontChanged();
    Invalidate();
}

void TButton3D::WMLButtonDblClk(TShiftState shift, int x, int y) { WMLButtonDown(shift, x, y); }
