#pragma once
// TWinControl: a control with a window of its own. It holds child controls, lays out the
// aligned ones, takes the keyboard focus and has a place in its parent's tab order.
// TCustomControl adds a canvas and a paint hook.

#include "gfx/Canvas.h"
#include "platform/Control.h"

#include <string>
#include <vector>

// Window styles of the creation parameters.
inline constexpr unsigned WS_TABSTOP = 0x00010000;
inline constexpr unsigned WS_VISIBLE = 0x10000000;
inline constexpr unsigned WS_CHILD = 0x40000000;
inline constexpr unsigned BS_PUSHBUTTON = 0x00;
inline constexpr unsigned BS_DEFPUSHBUTTON = 0x01;
inline constexpr unsigned BS_OWNERDRAW = 0x0B;
inline constexpr unsigned BS_TYPEMASK = 0x0F;

// What the native window is created with; a control amends it in CreateParams.
struct TCreateParams {
    std::string Caption;
    unsigned Style = 0;
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    // The child controls, in creation order (which is also the order of alignment and,
    // for the window-less ones, of painting: later ones over earlier ones).
    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const { return controls_.at(static_cast<std::size_t>(index)); }

    // Position among the windowed siblings in the keyboard focus order. A new control
    // takes the next free position; setting a value moves the others along.
    int TabOrder() const;
    void SetTabOrder(int order);
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool value) { tabStop_ = value; }

    // Whether the control can take the focus: it and all its parents are visible and
    // enabled, and its form is shown.
    virtual bool CanFocus() const;
    bool Focused() const;
    // Gives the control the keyboard focus; raises EInvalidOperation when it cannot take it.
    virtual void SetFocus();

    // Lays out the aligned children again (the platform calls it whenever something that
    // matters changes).
    void Realign();

protected:
    // The window's creation parameters; called once, when the native window is created.
    virtual void CreateParams(TCreateParams& Params);
    // The creation parameters in effect (asks CreateParams the first time).
    const TCreateParams& WindowParams();

    // The area that aligned children share; the default is the client rectangle.
    virtual void AdjustClientRect(TRect& rect);

    // A window's picture starts filled with its colour.
    void WMPaint(HDC dc) override;
    // A new size realigns the children first.
    void SizeChanged() override;

private:
    friend class TControl;
    friend class detail::Dispatch;
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    void AlignControls();
    void PassFontToChildren() override;
    void PassColorToChildren() override;

    std::vector<TControl*> controls_;
    std::vector<TWinControl*> tabList_;
    bool tabStop_ = false;
    bool paramsValid_ = false;
    bool aligning_ = false;
    TCreateParams params_;
};

// A windowed control that paints itself on a canvas.
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* AOwner);
    ~TCustomControl() override;

    // The control's canvas, origin at its top-left, clipped to it; valid while Paint runs.
    TCanvas& Canvas() { return canvas_; }

protected:
    // Paints the control; the window's background is already filled with Color.
    virtual void Paint();

    // Fills the window, then runs Paint on the canvas.
    void WMPaint(HDC dc) override;

private:
    TCanvas canvas_;
};
