#pragma once
// TEdit: a single-line text field. Text is what it holds (kept up to date while the user
// types); Color fills it and Font draws its text. Enter in the field pushes the form's
// active button (the Default button). Defaults: 121 x 21, colour clWindow, tab stop on.

#include "platform/WinControl.h"

class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* AOwner);
    ~TEdit() override;

    // The text changed, by the user or by SetText.
    TNotifyEvent OnChange;

protected:
    void CMTextChanged() override;
    void CMFontChanged() override;
    void CMColorChanged() override;
    void CMEnabledChanged() override;
    // A field is never clicked: its release only raises OnMouseUp.
    void WMMouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
};
