// Modal windows as a desktop user meets them. A window shown modally whose window the window
// system destroys (whoever asked it to) ends its modal loop, as a close would; so does the
// standard dialog of a message box. While a modal window is up, a click on or the activation
// of a window that it blocks brings the modal window back, restored if it was minimised (or
// taken off the screen by another client), raised and activated, with a window manager or
// without one.

#include "platform/PlatformInternals.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QWindow>
#include <qguiapplication_platform.h>

#include <xcb/xcb.h>

namespace detail {

namespace {

QWidget* TopLevelOf(const QWindow* window)
{
    if (!window)
        return nullptr;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* widget : windows)
        if (widget->windowHandle() == window)
            return widget;
    return nullptr;
}

// A top-level window that the modal window keeps from input.
bool Blocked(const QWidget* window)
{
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && window && window->isWindow() && window != modal && !modal->isAncestorOf(window);
}

xcb_connection_t* X11Connection()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// A window that the toolkit shows may have been unmapped behind its back by another client:
// the toolkit still counts it as shown, and raising it would not bring it back. Asking for
// it to be mapped does, with a window manager (which then manages it again) or without one;
// a minimised window is restored by the same request, and one on screen stays as it is.
void MapAgain(QWidget* window)
{
    xcb_connection_t* connection = X11Connection();
    if (!connection || !window->windowHandle() || !window->windowHandle()->handle())
        return;
    xcb_map_window(connection, static_cast<xcb_window_t>(window->winId()));
    xcb_flush(connection);
}

void BringModalBack()
{
    const QPointer<QWidget> modal = QApplication::activeModalWidget();
    if (!modal)
        return;
    QMetaObject::invokeMethod(
        modal,
        [modal] {
            if (!modal || !modal->isVisible() || QApplication::activeModalWidget() != modal)
                return;
            if (modal->isMinimized())
                modal->setWindowState(modal->windowState() & ~Qt::WindowMinimized);
            if (QGuiApplication::platformName() == QLatin1String("xcb"))
                MapAgain(modal);
            if (QGuiApplication::platformName() != QLatin1String("offscreen"))
                modal->raise(); // the offscreen platform has no stacking and says so
            modal->activateWindow();
        },
        Qt::QueuedConnection);
}

// The window of a top-level widget is gone. A form that is shown closes (its modal loop
// ends); a dialog of the toolkit's own that is up is rejected (its loop ends). The toolkit
// may have hidden the widget on its way, behind the form's back, so the form's own state is
// what counts.
void WindowGone(QWidget* widget)
{
    if (auto* form = dynamic_cast<TForm*>(ControlOfWidget(widget))) {
        if (!Dying(form) && (form->Visible() || form->Modal()))
            Dispatch::CloseRequested(form);
    } else if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) {
        dialog->reject();
    }
}

// Tells the widget of the window once the toolkit has finished with what it is doing.
void WindowGoneLater(QWindow* window)
{
    const QPointer<QWidget> widget = TopLevelOf(window);
    if (!widget)
        return;
    QMetaObject::invokeMethod(
        widget,
        [widget] {
            if (widget)
                WindowGone(widget);
        },
        Qt::QueuedConnection);
}

class ModalWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::PlatformSurface:
            if (static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType()
                == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
                if (auto* window = qobject_cast<QWindow*>(watched))
                    WindowGoneLater(window);
            break;
        case QEvent::WindowActivate:
            if (watched->isWidgetType() && Blocked(static_cast<QWidget*>(watched)))
                BringModalBack();
            break;
        default:
            break;
        }
        return false;
    }
};

// On X11 the window system tells of a window destroyed from outside (another client's
// XDestroyWindow) only in its own events, and a blocked window never becomes active: the
// toolkit hands its focus to the modal window, which it cannot activate while minimised.
// A window taken off the screen behind the toolkit's back comes back the same way, on the
// focus that the click on a blocked window brings it (the toolkit asks for the activation of
// the clicked window; a window manager gives the focus, or without one the toolkit takes it).
class X11Watch : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
        case XCB_DESTROY_NOTIFY: {
            const auto* destroy = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
            if (QWindow* window = WindowOfNative(destroy->window)) {
                // Once the toolkit has handled this event: the form or dialog is told while it
                // still counts as shown, then the toolkit lets go of the dead window.
                const QPointer<QWindow> gone = window;
                const QPointer<QWidget> widget = TopLevelOf(window);
                QMetaObject::invokeMethod(
                    window,
                    [gone, widget] {
                        if (widget)
                            WindowGone(widget);
                        if (gone)
                            gone->destroy();
                    },
                    Qt::QueuedConnection);
            }
            break;
        }
        case XCB_FOCUS_IN: {
            const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
            if (focus->mode == XCB_NOTIFY_MODE_NORMAL && Blocked(TopLevelOf(WindowOfNative(focus->event))))
                BringModalBack();
            break;
        }
        case XCB_BUTTON_PRESS: {
            const auto* press = reinterpret_cast<const xcb_button_press_event_t*>(event);
            if (Blocked(TopLevelOf(WindowOfNative(press->event))))
                BringModalBack();
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    static QWindow* WindowOfNative(xcb_window_t id)
    {
        const QWindowList windows = QGuiApplication::topLevelWindows();
        for (QWindow* window : windows)
            if (window->handle() && window->winId() == id)
                return window;
        return nullptr;
    }
};

} // namespace

void InstallModalWindowHooks()
{
    auto* watch = new ModalWatch;
    watch->setParent(qApp);
    qApp->installEventFilter(watch);
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        static X11Watch x11;
        qApp->installNativeEventFilter(&x11);
    }
}

} // namespace detail
