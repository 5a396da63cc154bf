#pragma once
// TButton: the push button. It takes the keyboard focus and is pushed with the mouse (pushed
// while the left button is held over it, clicked when released over it), with the space bar
// (pushed while it is held, clicked on release), with Enter while it is the active button
// and with its accelerator character (Alt+character, or the character alone while the focus
// is on a button). A completed push calls Click, which raises OnClick and hands ModalResult
// to its form.
//
// The active button is the one that Enter pushes. Each time the focus moves on the form the
// platform calls SetButtonStyle on every push button of the form: when the focus is on a
// push button, that button gets true and all others false; when it is on any other
// control, the Default button gets true and the others false.
//
// Owner drawing: when the creation parameters (CreateParams) carry the style BS_OWNERDRAW,
// the platform does not draw the button; it calls CNDrawItem whenever the button has to be
// painted and at every change of its pushed or focused state, with ODS_SELECTED while it is
// pushed, ODS_FOCUS while it has the focus and ODS_DISABLED while it is disabled, and with a
// device context (hDC) for a canvas to draw on (SetCanvasHandle). The surface starts filled
// with clBtnFace. CNMeasureItem is called once, when the owner-drawn window is created.
//
// Defaults: 75 x 25, tab stop on.

#include "platform/DeviceContext.h"
#include "platform/WinControl.h"

#include <cstdint>

// Owner-draw control types, actions and item states.
inline constexpr unsigned ODT_BUTTON = 4;
inline constexpr unsigned ODA_DRAWENTIRE = 0x0001;
inline constexpr unsigned ODA_SELECT = 0x0002;
inline constexpr unsigned ODA_FOCUS = 0x0004;
inline constexpr unsigned ODS_SELECTED = 0x0001;
inline constexpr unsigned ODS_DISABLED = 0x0004;
inline constexpr unsigned ODS_FOCUS = 0x0010;

struct TDrawItemStruct {
    unsigned CtlType = ODT_BUTTON;
    unsigned CtlID = 0;
    unsigned itemID = 0;
    unsigned itemAction = ODA_DRAWENTIRE;
    unsigned itemState = 0;
    TControl* hwndItem = nullptr;
    HDC hDC = nullptr;
    TRect rcItem;
    std::uintptr_t itemData = 0;
};

struct TMeasureItemStruct {
    unsigned CtlType = ODT_BUTTON;
    unsigned CtlID = 0;
    unsigned itemID = 0;
    unsigned itemWidth = 0;
    unsigned itemHeight = 0;
    std::uintptr_t itemData = 0;
};

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* AOwner);
    ~TButton() override;

    // The default button is the active one while the focus is not on a push button.
    bool Default() const { return default_; }
    void SetDefault(bool value);
    // The cancel button is pushed by Escape.
    bool Cancel() const { return cancel_; }
    void SetCancel(bool value) { cancel_ = value; }
    // Handed to the form when the button is clicked (mrNone: nothing).
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult value) { modalResult_ = value; }

    void Click() override;

    // Whether the button is pushed now, and the active flag that the platform last gave
    // it (the button that Enter pushes).
    bool Pushed() const { return pushed_; }
    bool Active() const { return active_; }

protected:
    // Adds BS_PUSHBUTTON (BS_DEFPUSHBUTTON when Default) to the inherited parameters.
    void CreateParams(TCreateParams& Params) override;
    // The active-flag hook, called at every focus move with the new flag while Active()
    // still holds the old one; the platform stores the flag after the hook has run. The
    // default stores it and repaints the button in the platform's own look.
    virtual void SetButtonStyle(bool ADefault);
    // Stores the active flag (for a hook that draws from it before it returns).
    void StoreActive(bool active) { active_ = active; }
    // Owner drawing; see above. The defaults do nothing.
    virtual void CNDrawItem(TDrawItemStruct& DrawItem);
    virtual void CNMeasureItem(TMeasureItemStruct& MeasureItem);
    // The left-button press: raises OnMouseDown, takes the focus, captures the mouse and
    // pushes the button.
    virtual void WMLButtonDown(TShiftState shift, int x, int y);
    // The second press of a double click. A standard button treats it as a press
    // (WMLButtonDown); an owner-drawn one only raises OnDblClick.
    virtual void WMLButtonDblClk(TShiftState shift, int x, int y);

    void CMEnabledChanged() override;

    // The push, by its own rules: a left press goes to WMLButtonDown or WMLButtonDblClk
    // (other buttons only raise OnMouseDown and capture nothing); while the left button
    // holds the push, the button is pushed while the pointer is over it; the left release
    // over the pushed button clicks it, unless the space bar holds it down as well. The
    // space bar pushes it while held and clicks it on release (repeats are ignored).
    // Losing the focus lets go of a push without a click.
    void WMMouseDown(TMouseButton button, TShiftState shift, int x, int y, bool doubleClick) override;
    void WMMouseMove(TShiftState shift, int x, int y) override;
    void WMMouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void WMKeyDown(int key, bool autoRepeat, bool& handled) override;
    void WMKeyUp(int key, bool autoRepeat, bool& handled) override;
    void WMSetFocus() override;
    void WMKillFocus() override;
    // The platform's own look, or the owner drawing (see above).
    void WMPaint(HDC dc) override;

private:
    friend class detail::Dispatch;
    void SetPushed(bool pushed, unsigned action);
    // Repaints for a change of the focus.
    void RepaintFocus();

    bool default_ = false;
    bool cancel_ = false;
    TModalResult modalResult_ = mrNone;
    bool active_ = false;
    bool pushed_ = false;
    bool mousePushing_ = false; // the left button went down on it and is still held
    bool spacePushing_ = false; // the space bar went down on it and is still held
    bool measured_ = false;     // the measure-item notification has been sent
    unsigned pendingAction_ = ODA_DRAWENTIRE;
};
