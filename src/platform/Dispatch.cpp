// Calls from the toolkit into the controls. Every call that can reach the program's own
// code runs under Guard, which catches the platform's exceptions, abandons the handler and
// hands the exception to the application object.

#include "platform/Dispatch.h"

#include "platform/PlatformInternals.h"

#include "platform_base/Exceptions.h"

namespace detail {

namespace {

// Counts the paints in progress, also when a paint ends with an exception.
struct PaintScope {
    PaintScope() { ++AppEngine::Get().paintDepth; }
    ~PaintScope() { --AppEngine::Get().paintDepth; }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
};

} // namespace

void Dispatch::Guard(TObject* sender, const std::function<void()>& call)
{
    try {
        call();
    } catch (const Exception& e) {
        Application->HandleException(sender, e);
    }
}

// The control's paint guards the program's own drawing code itself, so that what comes
// before it (the background) stands when it faults.
void Dispatch::Paint(ControlWidget& widget, QImage& surface)
{
    TControl* control = widget.Control();
    PaintScope scope;
    ++control->paintCount_;
    const TDeviceContext dc{&surface, TPoint{0, 0}, control->ClientRect()};
    control->WMPaint(&dc);
}

void Dispatch::MousePress(TControl* target, TMouseButton button, TShiftState shift, int x, int y, bool dbl)
{
    Guard(target, [&] { target->WMMouseDown(button, shift, x, y, dbl); });
}

void Dispatch::MouseMove(TControl* target, TShiftState shift, int x, int y)
{
    Guard(target, [&] { target->WMMouseMove(shift, x, y); });
}

void Dispatch::MouseRelease(TControl* target, TMouseButton button, TShiftState shift, int x, int y)
{
    AppEngine& engine = AppEngine::Get();
    if (button == mbLeft && engine.Capture() == target)
        engine.SetCapture(nullptr);
    Guard(target, [&] { target->WMMouseUp(button, shift, x, y); });
}

bool Dispatch::KeyDown(TControl* control, int key, bool autoRepeat)
{
    bool handled = false;
    Guard(control, [&] { control->WMKeyDown(key, autoRepeat, handled); });
    return handled;
}

bool Dispatch::KeyUp(TControl* control, int key, bool autoRepeat)
{
    bool handled = false;
    Guard(control, [&] { control->WMKeyUp(key, autoRepeat, handled); });
    return handled;
}

void Dispatch::FocusIn(TControl* control)
{
    Guard(control, [control] { control->WMSetFocus(); });
}

void Dispatch::FocusOut(TControl* control)
{
    Guard(control, [control] { control->WMKillFocus(); });
}

void Dispatch::Resized(TControl* control, int clientWidth, int clientHeight)
{
    Guard(control, [&] { control->WMSize(clientWidth, clientHeight); });
}

void Dispatch::Moved(TControl* control, int left, int top)
{
    Guard(control, [&] { control->WMMove(left, top); });
}

void Dispatch::CloseRequested(TControl* control)
{
    Guard(control, [control] { control->WMClose(); });
}

bool Dispatch::Tab(TControl* control, bool forward)
{
    bool handled = false;
    Guard(control, [&] { control->WMTab(forward, handled); });
    return handled;
}

void Dispatch::ButtonStyle(TButton* button, bool active)
{
    Guard(button, [&] { button->SetButtonStyle(active); });
    button->StoreActive(active);
}

} // namespace detail
