// Calls from the toolkit into the controls. Every call that can reach the program's own
// code runs under Guard, which catches the platform's exceptions, abandons the handler and
// hands the exception to the application object.

#include "platform/Dispatch.h"

#include "platform/PlatformInternals.h"

#include "platform/Edit.h"
#include "platform_base/Exceptions.h"

#include <Qt>

#include <algorithm>

namespace detail {

namespace {

// Counts the paints in progress, also when a paint ends with an exception.
struct PaintScope {
    PaintScope() { ++AppEngine::Get().paintDepth; }
    ~PaintScope() { --AppEngine::Get().paintDepth; }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
};

void BindToSurface(TCanvas& canvas, QImage& surface, const TRect& client)
{
    canvas.SetTarget(&surface);
    canvas.SetOrigin(0, 0);
    canvas.SetClipRect(client);
}

bool Inside(const TControl* control, int x, int y) { return control->ClientRect().Contains(x, y); }

} // namespace

void Dispatch::Guard(TObject* sender, const std::function<void()>& call)
{
    try {
        call();
    } catch (const Exception& e) {
        Application->HandleException(sender, e);
    }
}

void Dispatch::Paint(ControlWidget& widget, QImage& surface)
{
    TControl* control = widget.Control();
    PaintScope scope;
    CountPaint(control);
    switch (widget.Kind()) {
    case WidgetKind::Graphic: {
        surface.fill(Qt::transparent);
        if (auto* graphic = dynamic_cast<TGraphicControl*>(control)) {
            BindToSurface(graphic->canvas_, surface, graphic->ClientRect());
            Guard(graphic, [graphic] { graphic->Paint(); });
        }
        break;
    }
    case WidgetKind::Windowed:
    case WidgetKind::Form: {
        surface.fill(ColorToPixel(control->Color()));
        if (auto* custom = dynamic_cast<TCustomControl*>(control)) {
            BindToSurface(custom->canvas_, surface, custom->ClientRect());
            Guard(custom, [custom] { custom->Paint(); });
        }
        break;
    }
    case WidgetKind::Button:
        PaintButton(static_cast<TButton*>(control), surface);
        break;
    case WidgetKind::Edit:
        break;
    }
}

bool Dispatch::ClickEvents(const TControl* control)
{
    // Push buttons click by their own rules, edit fields not at all.
    return !dynamic_cast<const TButton*>(control) && !dynamic_cast<const TEdit*>(control);
}

void Dispatch::MousePress(TControl* target, TMouseButton button, TShiftState shift, int x, int y, bool dbl)
{
    AppEngine& engine = AppEngine::Get();
    if (auto* pushButton = dynamic_cast<TButton*>(target)) {
        Guard(target, [&] {
            if (button != mbLeft)
                target->MouseDown(button, shift, x, y);
            else if (dbl)
                pushButton->WMLButtonDblClk(shift, x, y);
            else
                pushButton->WMLButtonDown(shift, x, y);
        });
        return;
    }
    if (button != mbLeft) {
        Guard(target, [&] { target->MouseDown(button, shift, x, y); });
        return;
    }
    engine.SetCapture(target);
    engine.clickTarget = (!dbl && ClickEvents(target)) ? target : nullptr;
    Guard(target, [&] {
        if (dbl) {
            target->DblClick();
            target->MouseDown(mbLeft, shift | ssDouble, x, y);
        } else {
            target->MouseDown(mbLeft, shift, x, y);
        }
    });
}

void Dispatch::MouseMove(TControl* target, TShiftState shift, int x, int y)
{
    Guard(target, [&] {
        if (auto* pushButton = dynamic_cast<TButton*>(target); pushButton && pushButton->mousePushing_)
            pushButton->SetPushed(Inside(target, x, y), ODA_SELECT);
        target->MouseMove(shift, x, y);
    });
}

void Dispatch::MouseRelease(TControl* target, TMouseButton button, TShiftState shift, int x, int y)
{
    AppEngine& engine = AppEngine::Get();
    if (button == mbLeft && engine.Capture() == target)
        engine.SetCapture(nullptr);
    Guard(target, [&] {
        if (button == mbLeft) {
            if (auto* pushButton = dynamic_cast<TButton*>(target)) {
                if (pushButton->mousePushing_) {
                    // Clicked when let go over the button, while the space bar is not
                    // holding it down as well.
                    pushButton->mousePushing_ = false;
                    if (pushButton->pushed_ && !pushButton->spacePushing_) {
                        const bool over = Inside(target, x, y);
                        pushButton->SetPushed(false, ODA_SELECT);
                        if (over)
                            pushButton->Click();
                    }
                }
            } else if (engine.clickTarget == target) {
                engine.clickTarget = nullptr;
                if (Inside(target, x, y))
                    target->Click();
            }
        }
        target->MouseUp(button, shift, x, y);
    });
}

void Dispatch::KeyPress(TControl* control, int key, bool autoRepeat, bool& handled)
{
    auto* pushButton = dynamic_cast<TButton*>(control);
    if (!pushButton || key != Qt::Key_Space)
        return;
    handled = true;
    if (autoRepeat || pushButton->mousePushing_)
        return;
    Guard(pushButton, [&] {
        pushButton->spacePushing_ = true;
        pushButton->SetPushed(true, ODA_SELECT);
    });
}

void Dispatch::KeyRelease(TControl* control, int key, bool autoRepeat, bool& handled)
{
    auto* pushButton = dynamic_cast<TButton*>(control);
    if (!pushButton || key != Qt::Key_Space)
        return;
    handled = true;
    if (autoRepeat || !pushButton->spacePushing_)
        return;
    Guard(pushButton, [&] {
        pushButton->spacePushing_ = false;
        if (pushButton->pushed_) {
            pushButton->SetPushed(false, ODA_SELECT);
            pushButton->Click();
        }
    });
}

void Dispatch::FocusIn(TControl* control)
{
    auto* win = dynamic_cast<TWinControl*>(control);
    if (!win)
        return;
    Guard(win, [&] {
        if (auto* pushButton = dynamic_cast<TButton*>(win)) {
            pushButton->pendingAction_ = ODA_FOCUS;
            pushButton->Repaint();
            pushButton->pendingAction_ = ODA_DRAWENTIRE;
        }
    });
}

void Dispatch::FocusOut(TControl* control)
{
    auto* win = dynamic_cast<TWinControl*>(control);
    if (!win)
        return;
    Guard(win, [&] {
        if (auto* pushButton = dynamic_cast<TButton*>(win)) {
            // Losing the focus lets go of a push without a click.
            pushButton->mousePushing_ = false;
            pushButton->spacePushing_ = false;
            if (AppEngine::Get().Capture() == pushButton)
                AppEngine::Get().SetCapture(nullptr);
            pushButton->pushed_ = false;
            pushButton->pendingAction_ = ODA_FOCUS;
            pushButton->Repaint();
            pushButton->pendingAction_ = ODA_DRAWENTIRE;
        }
    });
}

void Dispatch::FormResized(TForm* form, int clientWidth, int clientHeight)
{
    Guard(form, [&] {
        if (clientWidth != form->ClientWidth() || clientHeight != form->ClientHeight()) {
            const TRect frame = form->Frame();
            form->width_ = clientWidth + frame.Left + frame.Right;
            form->height_ = clientHeight + frame.Top + frame.Bottom;
            form->Invalidate();
            form->Realign();
        }
        form->Resize();
    });
}

void Dispatch::FormCloseRequested(TForm* form)
{
    Guard(form, [form] { form->Close(); });
}

bool Dispatch::FormTab(TForm* form, bool forward)
{
    Guard(form, [&] { form->SelectNext(forward); });
    return true;
}

void Dispatch::ButtonStyle(TButton* button, bool active)
{
    Guard(button, [&] { button->SetButtonStyle(active); });
    button->active_ = active;
}

void Dispatch::FocusMoved(TForm* form, TWinControl* focused)
{
    if (focused && focused != form)
        form->activeControl_ = focused;
    if (form->focusNotified_ && form->notifiedFocus_ == focused)
        return;
    form->focusNotified_ = true;
    form->notifiedFocus_ = focused;
    std::vector<TButton*> buttons;
    CollectButtons(form, buttons);
    auto* focusedButton = dynamic_cast<TButton*>(focused);
    for (TButton* button : buttons)
        ButtonStyle(button, focusedButton ? button == focusedButton : button->Default());
}

} // namespace detail
