/*
 * Looks up the widget behind a control and the reverse, cuts a control's picture out of its
 * window, and reaches the timer switch and the live counts in AppEngine.
 */
#include "platform/QtBridge.h"

#include "platform/PlatformInternals.h"

#include <QPixmap>

namespace qtbridge {

QWidget* WidgetOf(const TControl* control)
{
    detail::ControlWidget* widget = detail::WidgetOfControl(control);
    if (widget && widget->LineEdit())
        return widget->LineEdit();
    return widget;
}

TControl* ControlOf(const QWidget* widget) { return detail::ControlOfWidget(widget); }

QImage Grab(const TControl* control)
{
    detail::ControlWidget* widget = detail::WidgetOfControl(control);
    QWidget* window = widget->window();
    const QImage whole = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = whole.devicePixelRatio();
    const QPoint origin = widget->mapTo(window, QPoint(0, 0));
    // At ratio 2, a 50 x 30 widget at (10, 20) is cut as 100 x 60 pixels at (20, 40).
    QImage part = whole.copy(QRect(origin * ratio, widget->size() * ratio));
    // With the ratio back at 1, positions in the result count pixels.
    part.setDevicePixelRatio(1);
    return part;
}

void SetTimersExhausted(bool exhausted) { detail::AppEngine::Get().timersExhausted = exhausted; }

int LiveControls() { return detail::AppEngine::Get().liveControls; }

int ArmedTimers() { return detail::AppEngine::Get().armedTimers; }

} // namespace qtbridge
