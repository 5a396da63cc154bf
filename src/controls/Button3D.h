#pragma once
// TButton3D: a push button that draws its own face, frame and caption in colours of its own.
// Released it shows a flat face with an outline, a highlight along the top and left and a
// shadow band along the bottom and right; pushed, highlight and band go and the caption moves
// by (1, 1). In every other respect it is the platform's push button.

#include "controls/Button3DPainter.h"
#include "platform/Button.h"

#include <memory>

class TButton3D : public TButton {
public:
    explicit TButton3D(TComponent* AOwner);
    ~TButton3D() override;

    // The published properties. Each write of a new value invalidates the button, except
    // PressState's, which takes effect at the next drawing.
    TColor FaceColor() const { return look_.FaceColor; }
    void SetFaceColor(TColor value);
    TColor FaceShadowColor() const { return look_.FaceShadowColor; }
    void SetFaceShadowColor(TColor value);
    TColor HighLightColor() const { return look_.HighLightColor; }
    void SetHighLightColor(TColor value);
    TColor ShadowColor() const { return look_.ShadowColor; }
    void SetShadowColor(TColor value);
    TButton3DBevel Bevel() const { return look_.Bevel; }
    void SetBevel(TButton3DBevel value);
    std::uint8_t ShadowSize() const { return look_.ShadowSize; }
    void SetShadowSize(std::uint8_t value);
    TButton3DPressState PressState() const { return look_.PressState; }
    void SetPressState(TButton3DPressState value);

    // Diagnostics: the last drawing showed the button pushed. (Active, the button that
    // Enter pushes, is the platform button's.)
    bool Pressed() const { return pressed_; }

protected:
    // Owner-drawn; the native style is then the same whether Default is set or not, and the
    // default look comes from the active flag alone.
    void CreateParams(TCreateParams& Params) override;
    // A new active flag is stored and repaints at once; the same flag does nothing. The
    // base's own handling is not run.
    void SetButtonStyle(bool ADefault) override;
    void CNDrawItem(TDrawItemStruct& DrawItem) override;
    void CNMeasureItem(TMeasureItemStruct& MeasureItem) override;
    void CMEnabledChanged() override;
    void CMFontChanged() override;
    // The second press of a double click is an ordinary press, so a double click pushes the
    // button twice.
    void WMLButtonDblClk(TShiftState shift, int x, int y) override;

private:
    void DrawButton(const TDrawItemStruct& DrawItem);

    std::unique_ptr<TCanvas> DrawCanvas;
    TButton3DLook look_;
    bool pressed_ = false;
};
