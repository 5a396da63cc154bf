#pragma once
// Dispatch: the calls from the toolkit side into the controls. It only guards and routes:
// each call reaches the control's own message handler (see the WM messages of TControl),
// under a guard that catches the platform's exceptions, abandons the handler and hands the
// exception to the application object. Not for use outside src/platform.

#include "platform/Button.h"
#include "platform/Control.h"
#include "platform/Form.h"

#include <functional>

class QImage;

namespace detail {

class ControlWidget;

class Dispatch {
public:
    static void Guard(TObject* sender, const std::function<void()>& call);

    // Rebuilds the control's picture on the surface (counted as a paint in progress).
    static void Paint(ControlWidget& widget, QImage& surface);
    static void MousePress(TControl* target, TMouseButton button, TShiftState shift, int x, int y, bool dbl);
    static void MouseMove(TControl* target, TShiftState shift, int x, int y);
    // Also ends the mouse capture of a left release.
    static void MouseRelease(TControl* target, TMouseButton button, TShiftState shift, int x, int y);
    static void MouseEnter(TControl* control) { control->CMMouseEnter(control); }
    static void MouseLeave(TControl* control) { control->CMMouseLeave(control); }
    // Return whether the control took the key.
    static bool KeyDown(TControl* control, int key, bool autoRepeat);
    static bool KeyUp(TControl* control, int key, bool autoRepeat);
    static void FocusIn(TControl* control);
    static void FocusOut(TControl* control);
    // The control's own window was resized by the toolkit (the user dragged its frame), asked
    // to close, or asked to move the focus with Tab (returns whether it did).
    static void Resized(TControl* control, int clientWidth, int clientHeight);
    static void Moved(TControl* control, int left, int top);
    static void CloseRequested(TControl* control);
    static bool Tab(TControl* control, bool forward);
    // The keyboard focus moved on the form (to focused, or to no control).
    static void FocusMoved(TForm* form, TWinControl* focused) { form->FocusMoved(focused); }
    // Tells a button whether it is now the active one: its hook runs first, then the flag is
    // stored.
    static void ButtonStyle(TButton* button, bool active);
    static void ButtonClickFromKey(TButton* button) { button->Click(); }
    static ControlWidget* WidgetOf(const TControl* control) { return control->widget_; }
};

} // namespace detail
