/*
 * Turns mouse, space bar and focus events into a push, and a completed push into a click. Presses,
 * moves and releases change the pushed state through SetPushed, which repaints with the reason for
 * the change; WMPaint then draws the standard look or hands the same state to CNDrawItem. The
 * mouse and the space bar have separate flags, so a mouse release leaves a push that the space bar
 * still holds. Losing the focus or being disabled clears both flags without a click.
 */
#include "platform/Button.h"

#include "platform/Form.h"
#include "platform/PlatformInternals.h"
#include "platform/StylePainter.h"

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner)
{
    Widget()->setFocusPolicy(Qt::StrongFocus);
    // SetColor also stops the button from following its parent's colour, so a later colour change
    // of the form does not reach it.
    SetColor(clBtnFace);
    SetBounds(0, 0, 75, 25);
    SetAccessibleRole(arPushButton);
    SetTabStop(true);
}

TButton::~TButton() = default;

void TButton::SetDefault(bool value)
{
    if (value == default_)
        return;
    default_ = value;
    // Whether it is the active button now follows the rule for the current focus.
    if (TForm* form = GetParentForm(this); form && !detail::Dying(form)) {
        // While some push button has the focus, the active flag belongs to that one and a change
        // of Default must not move it. With the focus elsewhere, or on nothing, the cast gives
        // null and the new value takes effect at once.
        auto* focused = dynamic_cast<TButton*>(form->ActiveControl());
        if (!focused)
            detail::Dispatch::ButtonStyle(this, value);
    }
}

void TButton::Click()
{
    // The form gets its result before OnClick runs, so a handler that sets the form's result
    // itself has the last word.
    if (TForm* form = GetParentForm(this); form && modalResult_ != mrNone)
        form->SetModalResult(modalResult_);
    TWinControl::Click();
}

void TButton::CreateParams(TCreateParams& Params)
{
    TWinControl::CreateParams(Params);
    Params.Style |= default_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TButton::SetButtonStyle(bool ADefault)
{
    // Stored before the repaint, because WMPaint reads active_ to decide on the outer frame.
    StoreActive(ADefault);
    Repaint();
}

void TButton::CNDrawItem(TDrawItemStruct&) {}

void TButton::CNMeasureItem(TMeasureItemStruct&) {}

void TButton::WMLButtonDown(TShiftState shift, int x, int y)
{
    if (CanFocus() && !Focused())
        SetFocus();
    detail::AppEngine::Get().SetCapture(this);
    mousePushing_ = true;
    // The push comes before OnMouseDown, so a handler already finds Pushed() true.
    SetPushed(true, ODA_SELECT);
    MouseDown(mbLeft, shift, x, y);
}

void TButton::WMLButtonDblClk(TShiftState shift, int x, int y)
{
    const bool ownerDraw = (WindowParams().Style & BS_TYPEMASK) == BS_OWNERDRAW;
    if (!ownerDraw) {
        WMLButtonDown(shift | ssDouble, x, y);
        return;
    }
    // An owner-drawn button only reports the double click; it is not pushed.
    DblClick();
    MouseDown(mbLeft, shift | ssDouble, x, y);
}

void TButton::CMEnabledChanged()
{
    // With the flags cleared, a release that arrives after the button was disabled finds no push
    // to complete and cannot click.
    if (!Enabled()) {
        mousePushing_ = false;
        spacePushing_ = false;
        pushed_ = false;
    }
    TWinControl::CMEnabledChanged();
}

void TButton::SetPushed(bool pushed, unsigned action)
{
    if (pushed == pushed_)
        return;
    pushed_ = pushed;
    // The action is set only around Repaint: a paint made within that call reports why it
    // happened, and any later one reports ODA_DRAWENTIRE.
    pendingAction_ = action;
    Repaint();
    pendingAction_ = ODA_DRAWENTIRE;
}

void TButton::RepaintFocus()
{
    pendingAction_ = ODA_FOCUS;
    Repaint();
    pendingAction_ = ODA_DRAWENTIRE;
}

void TButton::WMMouseDown(TMouseButton button, TShiftState shift, int x, int y, bool doubleClick)
{
    if (button != mbLeft)
        MouseDown(button, shift, x, y);
    else if (doubleClick)
        WMLButtonDblClk(shift, x, y);
    else
        WMLButtonDown(shift, x, y);
}

void TButton::WMMouseMove(TShiftState shift, int x, int y)
{
    // Dragging off the button lifts it and dragging back pushes it again, as long as the left
    // button holds the push. At 75 x 25, a move to x = 80 lifts it and a return to x = 40 pushes
    // it.
    if (mousePushing_)
        SetPushed(ClientRect().Contains(x, y), ODA_SELECT);
    TWinControl::WMMouseMove(shift, x, y);
}

// The button's own click rule stands in for the base's.
void TButton::WMMouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft && mousePushing_) {
        mousePushing_ = false;
        // If the space bar is down as well, the button stays pushed here and the key's release
        // does the click, so the two together click once.
        if (pushed_ && !spacePushing_) {
            const bool over = ClientRect().Contains(x, y);
            SetPushed(false, ODA_SELECT);
            if (over)
                Click();
        }
    }
    MouseUp(button, shift, x, y);
}

void TButton::WMKeyDown(int key, bool autoRepeat, bool& handled)
{
    if (key != VK_SPACE) {
        TWinControl::WMKeyDown(key, autoRepeat, handled);
        return;
    }
    handled = true;
    // The key counts as handled even when it is ignored, so neither repeats nor a space bar
    // pressed during a mouse push go on to the inherited handling.
    if (autoRepeat || mousePushing_)
        return;
    spacePushing_ = true;
    SetPushed(true, ODA_SELECT);
}

void TButton::WMKeyUp(int key, bool autoRepeat, bool& handled)
{
    if (key != VK_SPACE) {
        TWinControl::WMKeyUp(key, autoRepeat, handled);
        return;
    }
    handled = true;
    if (autoRepeat || !spacePushing_)
        return;
    spacePushing_ = false;
    if (pushed_) {
        SetPushed(false, ODA_SELECT);
        Click();
    }
}

void TButton::WMSetFocus()
{
    TWinControl::WMSetFocus();
    RepaintFocus();
}

void TButton::WMKillFocus()
{
    TWinControl::WMKillFocus();
    // The flags are cleared directly, not through SetPushed, so that the lost push and the lost
    // focus show in one repaint with ODA_FOCUS. The capture is given up only if this button holds
    // it.
    mousePushing_ = false;
    spacePushing_ = false;
    if (detail::AppEngine::Get().Capture() == this)
        detail::AppEngine::Get().SetCapture(nullptr);
    pushed_ = false;
    RepaintFocus();
}

namespace {

// The platform's own look of a push button.
void DrawStandardButton(TCanvas& canvas, const TRect& client, const std::string& caption, const TFont& font,
    bool pushed, bool focused, bool active, bool enabled)
{
    TRect r = client;
    if (active || focused) {
        canvas.Pen.Color = clWindowFrame;
        canvas.Pen.Width = 1;
        canvas.Brush.SetStyle(bsClear);
        canvas.Rectangle(r);
        InflateRect(r, -1, -1);
    }
    if (pushed) {
        canvas.Pen.Color = clBtnShadow;
        canvas.Brush.SetColor(clBtnFace);
        canvas.Rectangle(r);
        InflateRect(r, -1, -1);
    } else {
        Frame3D(canvas, r, clBtnHighlight, clWindowFrame, 1);
        Frame3D(canvas, r, clBtnFace, clBtnShadow, 1);
    }
    // Measured from the whole client area, not from r, so the caption stays put when the outer
    // frame comes or goes. For 75 x 25 the text area is 2..73 by 2..23; a push moves it to 3..74
    // by 3..24.
    TRect text = client;
    InflateRect(text, -2, -2);
    if (pushed)
        OffsetRect(text, 1, 1);
    canvas.Brush.SetStyle(bsClear);
    canvas.Font = font;
    const unsigned flags = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
    if (enabled)
        canvas.DrawText(caption, text, flags);
    else
        DrawEngravedText(canvas, caption, text, flags);
    if (focused) {
        TRect focus = client;
        InflateRect(focus, -4, -4);
        canvas.DrawFocusRect(focus);
    }
}

} // namespace

void TButton::WMPaint(HDC dc)
{
    QImage& surface = *dc->Surface;
    surface.fill(ColorToPixel(clBtnFace));
    const bool ownerDraw = (WindowParams().Style & BS_TYPEMASK) == BS_OWNERDRAW;
    const TRect client = ClientRect();
    const bool focused = Focused();
    if (!ownerDraw) {
        TCanvas canvas(&surface);
        DrawStandardButton(canvas, client, Caption(), Font(), pushed_, focused, active_, Enabled());
        return;
    }
    if (!measured_) {
        // Set before the call, so a hook that throws or causes another paint is not asked a second
        // time.
        measured_ = true;
        TMeasureItemStruct measure;
        detail::Dispatch::Guard(this, [&] { CNMeasureItem(measure); });
    }
    TDrawItemStruct item;
    item.CtlType = ODT_BUTTON;
    item.itemAction = pendingAction_;
    // The states are combined as bits: pushed and focused while enabled gives 0x0001 | 0x0010 =
    // 0x0011.
    item.itemState = (pushed_ ? ODS_SELECTED : 0u) | (focused ? ODS_FOCUS : 0u) | (Enabled() ? 0u : ODS_DISABLED);
    item.hwndItem = this;
    item.hDC = dc;
    item.rcItem = client;
    detail::Dispatch::Guard(this, [&] { CNDrawItem(item); });
}
