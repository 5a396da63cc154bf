#pragma once
// TControl: a visible element of a window. It has bounds in its parent's coordinates, an
// alignment, visibility, an enabled state, a font and a colour (each optionally taken from
// the parent) and a caption; it can be invalidated (painted later) or
// repainted now, and it raises click and mouse events.
//
// Every control is backed by one widget of the toolkit, hidden from the callers.
// Notifications that the platform dispatches by message carry the message's name
// (CMMouseEnter, CMFontChanged, ...); a derived control overrides them and normally calls
// the inherited handler first. The toolkit's events reach a control the same way, as the
// WM messages below: each class keeps the state its messages change in its own file.

#include "gfx/Color.h"
#include "gfx/Font.h"
#include "gfx/Rect.h"
#include "platform/Component.h"
#include "platform/DeviceContext.h"
#include "platform/Types.h"

#include <string>

class TWinControl;
class TForm;

namespace detail {
class ControlWidget;
class Dispatch;
} // namespace detail

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    // The window the control lives on; setting it moves the control there (null takes it
    // off every window).
    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* parent);

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int value) { SetBounds(value, top_, width_, height_); }
    void SetTop(int value) { SetBounds(left_, value, width_, height_); }
    void SetWidth(int value) { SetBounds(left_, top_, value, height_); }
    void SetHeight(int value) { SetBounds(left_, top_, width_, value); }
    // Moves and resizes the control; the parent realigns its aligned children.
    virtual void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const { return TRect{left_, top_, left_ + width_, top_ + height_}; }

    // The client area, (0, 0, ClientWidth, ClientHeight). For a window with a frame (a form)
    // it is smaller than Width x Height.
    virtual TRect ClientRect() const;
    int ClientWidth() const { return ClientRect().Right; }
    int ClientHeight() const { return ClientRect().Bottom; }
    void SetClientWidth(int value);
    void SetClientHeight(int value);

    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);

    bool Visible() const { return visible_; }
    virtual void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible, and so are all its parents up to a shown form.
    virtual bool Showing() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    // The font. Setting it stops taking the parent's font (ParentFont false); while
    // ParentFont is true the control follows its parent's font.
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& font);
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool value);

    // The background colour, with the same rule as the font (ParentColor).
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool value);

    // Caption and Text are one string (labels, buttons and forms call it Caption, edit
    // fields Text).
    const std::string& Caption() const { return text_; }
    void SetCaption(const std::string& caption) { SetText(caption); }
    const std::string& Text() const { return text_; }
    void SetText(const std::string& text);

    // Paint later: the control is painted in the next paint cycle.
    virtual void Invalidate();
    // Paint now: the control's picture is rebuilt and put on the screen before this
    // returns. Refresh is the same.
    virtual void Repaint();
    void Refresh() { Repaint(); }

    // The click event and the operation that raises it.
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    virtual void Click();

    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;

    // Diagnostics: how many times the control's picture has been painted.
    int PaintCount() const { return paintCount_; }

    // What assistive technology (a screen reader) is told about the control: its role, its
    // name (the caption, without accelerator ampersands, unless a name is set) and a
    // description. Each class sets its own role; a window may change it.
    TAccessibleRole AccessibleRole() const { return accessibleRole_; }
    void SetAccessibleRole(TAccessibleRole role);
    std::string AccessibleName() const;
    void SetAccessibleName(const std::string& name);
    const std::string& AccessibleDescription() const { return accessibleDescription_; }
    void SetAccessibleDescription(const std::string& description);
    // Whether the control is on, for a control with an on/off state (a switch, a lamp); the
    // default is off.
    virtual bool AccessibleChecked() const { return false; }
    // Alt with this letter or digit (either case) clicks the control, as a left click does,
    // while its form takes input and the control is showing and enabled; 0 for none. The
    // caption and the tab order stay as they are.
    char ClickKey() const { return clickKey_; }
    void SetClickKey(char key);

protected:
    // Mouse handling; the defaults raise OnMouseDown, OnMouseMove and OnMouseUp.
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void DblClick();

    // The pointer entered or left the control Source (this control, or one of its children
    // passing the notification on). Sent when the control under the pointer changes: the
    // leave to the old control first, then the enter to the new one. The defaults pass the
    // notification on to the parent.
    virtual void CMMouseEnter(TControl* Source);
    virtual void CMMouseLeave(TControl* Source);
    // Enabled, Font, Color or Caption changed; the defaults invalidate.
    virtual void CMEnabledChanged();
    virtual void CMFontChanged();
    virtual void CMColorChanged();
    virtual void CMTextChanged();
    // Size changed (after the new bounds are in place).
    virtual void Resize();

    // Messages from the platform: the toolkit's events, translated and routed to the control
    // they are for, each under a guard that hands a fault of the platform to the application
    // and abandons the handler. A class overrides the ones it handles and calls the inherited
    // handler for what it leaves to its base.
    //
    // A mouse button went down (doubleClick: the second press of a double click). The
    // default: a left press captures the mouse until it is released and makes the control
    // the one its release clicks, then raises DblClick (for a double click, which clicks
    // nothing) and MouseDown (with ssDouble for a double click); another button only raises
    // MouseDown.
    virtual void WMMouseDown(TMouseButton button, TShiftState shift, int x, int y, bool doubleClick);
    // The default raises MouseMove.
    virtual void WMMouseMove(TShiftState shift, int x, int y);
    // The default: the left release of the control that its press made the one to click
    // clicks it when it is over the control; then it raises MouseUp.
    virtual void WMMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    // A key (its VK_ code) went down or up while the control has the focus; set handled when
    // the control took it, and the toolkit does nothing more with it. The defaults take
    // nothing.
    virtual void WMKeyDown(int key, bool autoRepeat, bool& handled);
    virtual void WMKeyUp(int key, bool autoRepeat, bool& handled);
    // The control got or lost the keyboard focus. The defaults do nothing.
    virtual void WMSetFocus();
    virtual void WMKillFocus();
    // Paints the control's picture on the device context (a surface of the client size),
    // when the control has been invalidated. The default clears it to transparent: a
    // control without a window of its own draws nothing, its parent shows through.
    virtual void WMPaint(HDC dc);
    // The control's own window was resized by the user (to the new client size), moved (its
    // frame's top-left corner now at left, top), asked to close, or asked to move the focus
    // with Tab (set handled when it did). Only a form has such a window; the defaults do
    // nothing.
    virtual void WMSize(int clientWidth, int clientHeight);
    virtual void WMMove(int left, int top);
    virtual void WMClose();
    virtual void WMTab(bool forward, bool& handled);

    // SetBounds changed the size; the default raises Resize.
    virtual void SizeChanged();
    // Puts the widget where the bounds say; the default places it in the parent.
    virtual void PlaceWidget();

    // A control with an on/off state calls this when AccessibleChecked changes.
    void AccessibleStateChanged();

    // The toolkit widget of this control (for the platform's own classes).
    detail::ControlWidget* Widget() const { return widget_; }

private:
    friend class detail::Dispatch;
    friend class TWinControl;
    friend class TForm;
    void ParentFontChanged(const TFont& font);
    void ParentColorChanged(TColor color);
    void ApplyFont(const TFont& font);
    void ApplyColor(TColor color);
    // Hand a new font or colour on to the children that follow their parent's; a control
    // without children has none.
    virtual void PassFontToChildren() {}
    virtual void PassColorToChildren() {}

    detail::ControlWidget* widget_ = nullptr;
    TWinControl* parent_ = nullptr;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    TAlign align_ = alNone;
    bool visible_ = true;
    bool enabled_ = true;
    TFont font_;
    bool parentFont_ = true;
    TColor color_ = clBtnFace;
    bool parentColor_ = true;
    std::string text_;
    int paintCount_ = 0;
    TAccessibleRole accessibleRole_ = arClient;
    std::string accessibleName_;
    bool hasAccessibleName_ = false;
    std::string accessibleDescription_;
    char clickKey_ = 0;
};

// The form a control lives on (the control itself when it is a form), or null.
TForm* GetParentForm(const TControl* control);
