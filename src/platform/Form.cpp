/*
 * Runs top-level windows over toolkit widgets: their size, first placement, focus, closing and
 * modal loops. Width and Height are outer sizes; a fixed frame thickness for each border style is
 * taken off to get the client size the widget is given, and added back when the toolkit reports a
 * resize. Showing a form places it once, then picks a focus target, and each focus change updates
 * which button is active. ShowModal wraps that same showing and hiding around a nested event loop,
 * which closing, hiding or a modal result ends.
 */
#include "platform/Form.h"

#include "platform/Application.h"
#include "platform_base/Exceptions.h"
#include "platform/PlatformInternals.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

using detail::AppEngine;
namespace {

// A window shown modally is a dialog of the window it came from, so that the window system
// keeps the two together (transient for it) as it does with desktop dialogs. Its frame keeps
// the system menu and the minimise, maximise and close buttons.
void MakeDialogOf(QWidget* widget, const QWidget* owner)
{
    const Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
    // Setting window flags makes the toolkit hide the widget and may recreate its native window,
    // so equal flags are left alone.
    if (widget->windowFlags() != flags)
        widget->setWindowFlags(flags);
    widget->winId(); // the window exists and can be told its owner
    if (QWindow* window = widget->windowHandle())
        window->setTransientParent(owner ? owner->windowHandle() : nullptr);
}

} // namespace

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner)
{
    // Written directly rather than through SetVisible, so no show or hide runs during
    // construction.
    visible_ = false;
    parentFont_ = false;
    SetAccessibleRole(arWindow);
    SetColor(clBtnFace);
    SetBounds(0, 0, 320, 240);
    Widget()->setWindowTitle(QString());
}

TForm::~TForm()
{
    MarkDestroying();
    if (modal_)
        AppEngine::Get().EndModal(this);
    // isAncestorOf is false for the widget itself, so this clears the focus of widgets inside the
    // form, not of the form's own widget.
    if (QWidget* focus = QApplication::focusWidget(); focus && Widget()->isAncestorOf(focus))
        focus->clearFocus();
    if (Application->mainForm_ == this)
        Application->mainForm_ = nullptr;
}

// The four fields are border thicknesses, not corners: Top includes the caption.
TRect TForm::Frame() const
{
    switch (borderStyle_) {
    case bsNone:
        return TRect{0, 0, 0, 0};
    case bsSizeable:
        return TRect{4, 19, 4, 4};
    case bsSingle:
    case bsDialog:
        break;
    }
    return TRect{3, 18, 3, 3};
}

// The outer size less the frame, never below zero. A sizeable form of 320 x 240 has a client area
// of 312 x 217 (320 - 4 - 4, 240 - 19 - 4).
TRect TForm::ClientRect() const
{
    const TRect frame = Frame();
    return TRect{0, 0, std::max(Width() - frame.Left - frame.Right, 0), std::max(Height() - frame.Top - frame.Bottom, 0)};
}

void TForm::SetBorderStyle(TFormBorderStyle value)
{
    if (value == borderStyle_)
        return;
    // The outer size stays; the client area follows the new frame.
    borderStyle_ = value;
    ApplyGeometry();
    Realign();
    Invalidate();
}

void TForm::SetPosition(TPosition value) { position_ = value; }

void TForm::SetBounds(int left, int top, int width, int height) { TWinControl::SetBounds(left, top, width, height); }

void TForm::PlaceWidget() { ApplyGeometry(); }

// A form hears of its new size from its window.
void TForm::SizeChanged() { Realign(); }

bool TForm::Showing() const
{
    if (!Visible())
        return false;
    return Parent() ? Parent()->Showing() : Widget()->isVisible();
}

// Paints at once instead of waiting for a paint event. Called from inside the form's own paint,
// Render returns immediately and the dirty mark stays for a later paint.
void TForm::Repaint()
{
    Widget()->SetDirty();
    Widget()->Render();
    Widget()->repaint();
}

void TForm::WMSize(int clientWidth, int clientHeight)
{
    // A resize that came from ApplyGeometry already matches and only raises OnResize. Otherwise
    // the outer size is rebuilt from the client size: 400 x 300 on a sizeable form gives 408 x
    // 323. The fields are set directly, so the widget is not resized again from here.
    if (clientWidth != ClientWidth() || clientHeight != ClientHeight()) {
        const TRect frame = Frame();
        width_ = clientWidth + frame.Left + frame.Right;
        height_ = clientHeight + frame.Top + frame.Bottom;
        Invalidate();
        Realign();
    }
    Resize();
}

// Only where the window stands once shown: before, Left and Top are where it is to go.
void TForm::WMMove(int left, int top)
{
    if (shownOnce_ && Widget()->isVisible()) {
        left_ = left;
        top_ = top;
    }
}

void TForm::WMClose() { Close(); }

void TForm::WMTab(bool forward, bool& handled)
{
    // Set before the move, so the toolkit's own tab handling stays out even when the form has no
    // tab stop.
    handled = true;
    SelectNext(forward);
}

void TForm::FocusMoved(TWinControl* focused)
{
    // A null focus leaves activeControl_ alone, so that SetVisible can give the focus back to it.
    if (focused && focused != this)
        activeControl_ = focused;
    // Without focusNotified_, a first call with null could pass for a repeat and leave the buttons
    // untold.
    if (focusNotified_ && notifiedFocus_ == focused)
        return;
    focusNotified_ = true;
    notifiedFocus_ = focused;
    std::vector<TButton*> buttons;
    detail::CollectButtons(this, buttons);
    auto* focusedButton = dynamic_cast<TButton*>(focused);
    // A focused button is the sole active one; with the focus elsewhere, say in an edit field, the
    // Default button is.
    for (TButton* button : buttons)
        detail::Dispatch::ButtonStyle(button, focusedButton ? button == focusedButton : button->Default());
}

void TForm::ApplyGeometry()
{
    QWidget* widget = Widget();
    const QSize client(ClientWidth(), ClientHeight());
    if (borderStyle_ == bsSizeable) {
        // Lifts the limits an earlier setFixedSize left, which would otherwise clamp the resize.
        widget->setMinimumSize(0, 0);
        widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        widget->resize(client);
    } else {
        widget->setFixedSize(client);
    }
    // Until the first show, a form that is not poDesigned has no final position, so its widget is
    // not moved.
    if (position_ == poDesigned || shownOnce_)
        widget->move(Left(), Top());
}

void TForm::SetVisible(bool visible)
{
    QWidget* widget = Widget();
    // Both the flag and the widget must agree, since the widget can be hidden while visible_ is
    // still true.
    if (visible == Visible() && visible == widget->isVisible())
        return;
    visible_ = visible;
    if (!visible) {
        widget->hide();
        // Hiding a modal form ends its modal loop.
        if (modal_) {
            if (modalResult_ == mrNone)
                modalResult_ = mrCancel;
            AppEngine::Get().EndModal(this);
        }
        return;
    }
    if (!shownOnce_) {
        if (position_ == poScreenCenter) {
            if (const QScreen* screen = QGuiApplication::primaryScreen()) {
                const QRect area = screen->availableGeometry();
                // Centred in the area's own coordinates: a width of 320 in an area 1920 wide
                // starting at 0 gives Left 800.
                left_ = area.x() + (area.width() - Width()) / 2;
                top_ = area.y() + (area.height() - Height()) / 2;
            }
        }
        // Must precede ApplyGeometry, which moves a centred form only once this is set. Later
        // shows keep the position.
        shownOnce_ = true;
        ApplyGeometry();
    }
    widget->show();
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        widget->raise(); // the offscreen platform has no stacking and says so
    widget->activateWindow();
    // The focus goes to the control that had it, else to the first one in tab order.
    TWinControl* target = activeControl_ && activeControl_->CanFocus() ? activeControl_ : nullptr;
    if (!target) {
        std::vector<TWinControl*> order;
        detail::CollectTabOrder(this, order);
        for (TWinControl* c : order)
            if (c->TabStop() && c->CanFocus()) {
                target = c;
                break;
            }
    }
    if (target)
        SetActiveControl(target);
    else
        FocusMoved(nullptr);
    if (OnShow)
        OnShow(this);
}

void TForm::Show() { SetVisible(true); }

// OnClose runs first, so a modal result it sets is kept. A modal form only ends its loop here;
// ShowModal does the hiding.
void TForm::Close()
{
    if (OnClose)
        OnClose(this);
    if (modal_) {
        if (modalResult_ == mrNone)
            modalResult_ = mrCancel;
        AppEngine::Get().EndModal(this);
        return;
    }
    SetVisible(false);
    if (Application->MainForm() == this)
        Application->Terminate();
}

void TForm::SetModalResult(TModalResult value)
{
    modalResult_ = value;
    // mrNone is stored without ending the loop.
    if (modal_ && value != mrNone)
        AppEngine::Get().EndModal(this);
}

TModalResult TForm::ShowModal()
{
    if (Visible() || modal_)
        throw EInvalidOperation("Cannot make a visible window modal");
    AppEngine& engine = AppEngine::Get();
    // The window that was active gets the focus back afterwards.
    QPointer<QWidget> previous = QApplication::activeWindow();
    const QWidget* owner = previous && previous != Widget() ? previous.data() : nullptr;
    if (!owner && Application->MainForm() && Application->MainForm() != this)
        owner = detail::WidgetOfControl(Application->MainForm());
    MakeDialogOf(Widget(), owner);
    modalResult_ = mrNone;
    // Set before the form is shown, so that a result set in OnShow counts; the loop is then not
    // entered.
    modal_ = true;
    QEventLoop loop;
    engine.PushModal(this, &loop);
    Widget()->setWindowModality(Qt::ApplicationModal);
    try {
        SetVisible(true);
        if (modalResult_ == mrNone && !Application->Terminated())
            loop.exec();
    } catch (...) {
        engine.PopModal(this);
        modal_ = false;
        Widget()->setWindowModality(Qt::NonModal);
        SetVisible(false);
        throw;
    }
    engine.PopModal(this);
    // Cleared before hiding, or SetVisible would try to end the modal loop a second time.
    modal_ = false;
    SetVisible(false);
    Widget()->setWindowModality(Qt::NonModal);
    // The loop can end without a result, as on termination; callers never receive mrNone.
    if (modalResult_ == mrNone)
        modalResult_ = mrCancel;
    if (previous)
        previous->activateWindow();
    return modalResult_;
}

// Null is accepted, but a control of another form throws. On a hidden form the control is just
// remembered, and SetVisible focuses it later.
void TForm::SetActiveControl(TWinControl* control)
{
    if (control && (GetParentForm(control) != this))
        throw EInvalidOperation("Invalid focus target");
    activeControl_ = control;
    if (control && Visible() && control->CanFocus())
        detail::WidgetOfControl(control)->setFocus(Qt::OtherFocusReason);
    FocusMoved(control);
}

// Moves through the focusable tab stops and wraps: from the last of three, forward gives the
// first. If the active control is not among them, forward starts at the first and backward at the
// last.
void TForm::SelectNext(bool forward)
{
    std::vector<TWinControl*> order;
    detail::CollectTabOrder(this, order);
    std::vector<TWinControl*> stops;
    for (TWinControl* c : order)
        if (c->TabStop() && c->CanFocus())
            stops.push_back(c);
    if (stops.empty())
        return;
    const auto it = std::find(stops.begin(), stops.end(), activeControl_);
    TWinControl* next = nullptr;
    if (it == stops.end())
        next = forward ? stops.front() : stops.back();
    else if (forward)
        next = (it + 1 == stops.end()) ? stops.front() : *(it + 1);
    else
        next = (it == stops.begin()) ? stops.back() : *(it - 1);
    activeControl_ = next;
    detail::WidgetOfControl(next)->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    FocusMoved(next);
}

void TForm::Resize()
{
    // Sizes set before the first show raise no event.
    if (shownOnce_ && OnResize)
        OnResize(this);
}

void TForm::CMTextChanged() { Widget()->setWindowTitle(QString::fromStdString(Caption())); }

void TForm::CMColorChanged() { Invalidate(); }

