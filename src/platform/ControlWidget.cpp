// The toolkit side of the controls: the widget behind every control, the routing of mouse
// and key events to the controls, and the lookups between widgets and controls.

#include "platform/ControlWidget.h"

#include "platform/PlatformInternals.h"

#include "platform/Edit.h"
#include "platform_base/Exceptions.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <unordered_map>

namespace detail {

namespace {

std::unordered_map<const QWidget*, ControlWidget*>& Registry()
{
    static std::unordered_map<const QWidget*, ControlWidget*> registry;
    return registry;
}

TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    TShiftState shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (modifiers & Qt::AltModifier)
        shift |= ssAlt;
    if (modifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    if (buttons & Qt::LeftButton)
        shift |= ssLeft;
    if (buttons & Qt::RightButton)
        shift |= ssRight;
    if (buttons & Qt::MiddleButton)
        shift |= ssMiddle;
    return shift;
}

bool ButtonOf(Qt::MouseButton qtButton, TMouseButton& button)
{
    switch (qtButton) {
    case Qt::LeftButton:
        button = mbLeft;
        return true;
    case Qt::RightButton:
        button = mbRight;
        return true;
    case Qt::MiddleButton:
        button = mbMiddle;
        return true;
    default:
        return false;
    }
}

enum class MousePhase { Press, DoublePress, Move, Release };

// Windows semantics on top of the toolkit's: an event goes to the control that captured
// the mouse, else to the control under the pointer (never to a control the pointer is not
// over, whatever widget the toolkit grabbed for the press).
static_assert(Qt::Key_Space == VK_SPACE, "the key messages pass the toolkit's key codes on");

void RouteMouse(ControlWidget* widget, QMouseEvent* event, MousePhase phase)
{
    event->accept();
    if (!widget->Control())
        return;
    AppEngine& engine = AppEngine::Get();
    QWidget* window = widget->window();
    const QPoint global = event->globalPosition().toPoint();
    TControl* under = ControlAt(window, window->mapFromGlobal(global));
    engine.UpdateHover(under);
    // The capture lasts from a left press to its release. The toolkit can lose that release
    // (a modal window that comes up while another button is held takes it), and then a new
    // left press, or any event without the left button held, finds the capture stale: it
    // ends, or every later event would go to the old control, perhaps in a window now hidden.
    if (engine.Capture()) {
        const bool leftEvent = event->button() == Qt::LeftButton;
        const bool leftPress = leftEvent && (phase == MousePhase::Press || phase == MousePhase::DoublePress);
        const bool leftRelease = leftEvent && phase == MousePhase::Release;
        if (leftPress || (!(event->buttons() & Qt::LeftButton) && !leftRelease))
            engine.SetCapture(nullptr);
    }
    TControl* target = engine.Capture() ? engine.Capture() : under;
    if (!target || Dying(target))
        return;
    const QPoint local = WidgetOfControl(target)->mapFromGlobal(global);
    const TShiftState shift = ShiftOf(event->modifiers(), event->buttons());
    TMouseButton button = mbLeft;
    switch (phase) {
    case MousePhase::Press:
    case MousePhase::DoublePress:
        if (ButtonOf(event->button(), button))
            Dispatch::MousePress(target, button, shift, local.x(), local.y(), phase == MousePhase::DoublePress);
        break;
    case MousePhase::Move:
        Dispatch::MouseMove(target, shift, local.x(), local.y());
        break;
    case MousePhase::Release:
        if (ButtonOf(event->button(), button))
            Dispatch::MouseRelease(target, button, shift, local.x(), local.y());
        break;
    }
}

TControl* ControlAtRecursive(ControlWidget* parent, QPoint pos)
{
    // Topmost child first (the toolkit's stacking order is the painting order).
    const QObjectList& children = parent->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* child = dynamic_cast<ControlWidget*>(*it);
        if (!child || !child->Control() || child->isWindow() || !child->isVisibleTo(parent))
            continue;
        if (!child->geometry().contains(pos))
            continue;
        if (!child->Control()->Enabled())
            continue; // a disabled control lets its parent have the pointer
        if (TControl* deeper = ControlAtRecursive(child, pos - child->pos()))
            return deeper;
        return child->Control();
    }
    return nullptr;
}

} // namespace

// --- ControlWidget ------------------------------------------------------------------------

ControlWidget::ControlWidget(TControl* control) : control_(control)
{
    AppEngine::Get();
    Registry()[this] = this;
    setMouseTracking(true);
}

QLineEdit* ControlWidget::AddLineEdit()
{
    if (!lineEdit_) {
        lineEdit_ = new QLineEdit(this);
        lineEdit_->setMouseTracking(true);
        lineEdit_->setFocusPolicy(Qt::StrongFocus);
        setFocusProxy(lineEdit_);
    }
    return lineEdit_;
}

ControlWidget::~ControlWidget() { Registry().erase(this); }

int WholePixelRatio(qreal ratio) { return std::max(1, qRound(ratio)); }

// The surface has a device pixel for each pixel of the screen: the control's size times the
// window's device-pixel ratio, taken whole (a fractional ratio is rounded, halves up, as
// the application's rounding policy rounds the screens' scale factors).
QImage& ControlWidget::Surface()
{
    const int ratio = WholePixelRatio(devicePixelRatioF());
    const QSize wanted(control_ ? std::max(control_->ClientWidth(), 0) * ratio : 0,
        control_ ? std::max(control_->ClientHeight(), 0) * ratio : 0);
    if (surface_.size() != wanted || surface_.devicePixelRatio() != ratio) {
        surface_ = QImage(wanted, QImage::Format_ARGB32_Premultiplied);
        surface_.setDevicePixelRatio(ratio);
        surface_.fill(Qt::transparent);
        dirty_ = true;
    }
    return surface_;
}

void ControlWidget::RenderIfDirty()
{
    Surface();
    if (dirty_ && !rendering_)
        Render();
}

void ControlWidget::Render()
{
    if (!control_ || rendering_ || lineEdit_)
        return;
    QImage& surface = Surface();
    rendering_ = true;
    dirty_ = false;
    Dispatch::Paint(*this, surface);
    rendering_ = false;
}

void ControlWidget::paintEvent(QPaintEvent*)
{
    if (!control_ || lineEdit_)
        return;
    RenderIfDirty();
    QPainter painter(this);
    painter.drawImage(0, 0, surface_);
}

void ControlWidget::mousePressEvent(QMouseEvent* event) { RouteMouse(this, event, MousePhase::Press); }
void ControlWidget::mouseReleaseEvent(QMouseEvent* event) { RouteMouse(this, event, MousePhase::Release); }
void ControlWidget::mouseDoubleClickEvent(QMouseEvent* event) { RouteMouse(this, event, MousePhase::DoublePress); }
void ControlWidget::mouseMoveEvent(QMouseEvent* event) { RouteMouse(this, event, MousePhase::Move); }

void ControlWidget::keyPressEvent(QKeyEvent* event)
{
    if (control_ && !Dying(control_) && Dispatch::KeyDown(control_, event->key(), event->isAutoRepeat()))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void ControlWidget::keyReleaseEvent(QKeyEvent* event)
{
    if (control_ && !Dying(control_) && Dispatch::KeyUp(control_, event->key(), event->isAutoRepeat()))
        event->accept();
    else
        QWidget::keyReleaseEvent(event);
}

void ControlWidget::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (control_ && !Dying(control_))
        Dispatch::FocusIn(control_);
}

void ControlWidget::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    if (control_ && !Dying(control_))
        Dispatch::FocusOut(control_);
}

void ControlWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (lineEdit_)
        lineEdit_->setGeometry(rect());
    if (control_ && !Dying(control_))
        Dispatch::Resized(control_, event->size().width(), event->size().height());
}

// A window moved by the user or the window manager: its form's Left and Top say where it is.
void ControlWidget::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (isWindow() && control_ && !Dying(control_))
        Dispatch::Moved(control_, x(), y());
}

void ControlWidget::closeEvent(QCloseEvent* event)
{
    // The control decides what closing means (a form hides, ends its modal loop or ends
    // the program).
    event->ignore();
    if (control_ && !Dying(control_))
        Dispatch::CloseRequested(control_);
}

bool ControlWidget::focusNextPrevChild(bool next)
{
    if (control_ && !Dying(control_) && Dispatch::Tab(control_, next))
        return true;
    return QWidget::focusNextPrevChild(next);
}

// --- lookups ------------------------------------------------------------------------------

TControl* ControlOfWidget(const QWidget* widget)
{
    const auto& registry = Registry();
    for (; widget; widget = widget->parentWidget()) {
        const auto it = registry.find(widget);
        if (it != registry.end())
            return it->second->Control();
        // A window of the toolkit's own (a message box, a context menu) belongs to no control,
        // even where the toolkit made it a child of one: its keys and focus are its own.
        if (widget->isWindow())
            break;
    }
    return nullptr;
}

ControlWidget* WidgetOfControl(const TControl* control)
{
    return control ? Dispatch::WidgetOf(control) : nullptr;
}

TControl* ControlAt(QWidget* window, QPoint windowPos)
{
    auto* root = dynamic_cast<ControlWidget*>(window);
    if (!root || !root->Control() || !root->rect().contains(windowPos))
        return nullptr;
    if (TControl* child = ControlAtRecursive(root, windowPos))
        return child;
    return root->Control()->Enabled() ? root->Control() : nullptr;
}

} // namespace detail
