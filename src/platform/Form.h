#pragma once
// TForm: a top-level window.
//
// Size: Width and Height are the outer size, frame included; the client area is what is
// left inside the frame. A sizeable frame takes 4 pixels left and right, 19 at the top and
// 4 at the bottom (outer 644 x 456 gives a client area of 636 x 433); a single fixed border
// takes 3 pixels left and right, 18 at the top and 3 at the bottom. ClientWidth and
// ClientHeight set the client area directly. A single border cannot be resized by the user.
//
// Position: poDesigned places the frame's top-left corner at (Left, Top); poScreenCenter
// centres the window on the screen when it is shown.
//
// Focus: the keyboard focus runs through the windowed controls that are tab stops, by
// TabOrder, depth first through nested windows; Tab and Shift+Tab move it. When the form is
// shown the focus goes to the first control in tab order (unless ActiveControl names one).
// Enter pushes the active button (see Button.h), Escape the Cancel button; in a form shown
// modally that has none, Escape closes the form.
//
// Closing (the frame's close button, Alt+F4 or Close) hides the form. Closing the
// application's main form ends the application's message loop; closing a form shown with
// ShowModal ends its modal loop (ModalResult becomes mrCancel unless already set).
//
// Defaults: 320 x 240 outer, sizeable, poDesigned at (0, 0), colour clBtnFace, font
// "MS Sans Serif" -11, hidden.

#include "platform/WinControl.h"

#include <cstdint>

enum TFormBorderStyle : std::uint8_t { bsNone, bsSingle, bsSizeable, bsDialog };
enum TPosition : std::uint8_t { poDesigned, poDefault, poScreenCenter };

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle value);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition value);

    TRect ClientRect() const override;
    void SetBounds(int left, int top, int width, int height) override;
    void SetVisible(bool visible) override;
    // A form shows while it is visible and its window is on the screen.
    bool Showing() const override;
    // A form paints without a parent.
    void Repaint() override;

    // Shows the form, brings it to the front and activates it.
    void Show();
    // Closes the form (see above).
    void Close();
    // Shows the form modally, as a dialog of the window that was active (else of the main
    // form): runs a local event loop until the form is closed, its window is destroyed (by
    // whoever) or ModalResult is set; meanwhile the other windows take no input, and a click
    // on or the activation of one of them brings the form back, restored if minimised. Hides
    // the form and returns the modal result. Raises EInvalidOperation for a form that is
    // already visible.
    TModalResult ShowModal();
    TModalResult ModalResult() const { return modalResult_; }
    // Setting a result other than mrNone ends a running modal loop.
    void SetModalResult(TModalResult value);
    bool Modal() const { return modal_; }

    // The control that has (or, while the form is not active, will get) the focus.
    TWinControl* ActiveControl() const { return activeControl_; }
    void SetActiveControl(TWinControl* control);
    // Moves the focus to the next (or previous) control in tab order.
    void SelectNext(bool forward = true);

    // Raised after the client area changed size (also when the form is first shown).
    TNotifyEvent OnResize;
    TNotifyEvent OnShow;
    TNotifyEvent OnClose;

protected:
    void Resize() override;
    void CMTextChanged() override;
    void CMColorChanged() override;

    // The form's window: the widget is the client area; a new size realigns the children,
    // and OnResize comes when the window reports its size (WMSize). The window's close
    // button closes the form, Tab moves the focus through the tab stops. Moved by the user or
    // the window manager once shown, the form's Left and Top follow its frame (WMMove).
    void PlaceWidget() override;
    void SizeChanged() override;
    void WMSize(int clientWidth, int clientHeight) override;
    void WMMove(int left, int top) override;
    void WMClose() override;
    void WMTab(bool forward, bool& handled) override;

private:
    friend class detail::Dispatch;
    friend class TWinControl;
    TRect Frame() const; // left, top, right, bottom widths of the frame
    void ApplyGeometry();
    // The keyboard focus moved on the form (to focused, or to no control): remembers it and
    // tells every push button whether it is now the active one, once per move.
    void FocusMoved(TWinControl* focused);

    TFormBorderStyle borderStyle_ = bsSizeable;
    TPosition position_ = poDesigned;
    TModalResult modalResult_ = mrNone;
    bool modal_ = false;
    bool shownOnce_ = false;
    TWinControl* activeControl_ = nullptr;
    // The focus that the buttons were last told about (each focus move is told once).
    TWinControl* notifiedFocus_ = nullptr;
    bool focusNotified_ = false;
};
