#pragma once
// Dispatch: the calls from the toolkit side into the controls. Not for use outside
// src/platform.

#include "platform/Button.h"
#include "platform/Control.h"
#include "platform/Form.h"

#include <functional>

class QImage;

namespace detail {

class ControlWidget;

// Calls into the controls' protected operations on behalf of the toolkit side. Every call
// that can reach the program's own code catches the platform's exceptions and hands them
// to the application object.
class Dispatch {
public:
    static void Guard(TObject* sender, const std::function<void()>& call);

    static void Paint(ControlWidget& widget, QImage& surface);
    static void PaintButton(TButton* button, QImage& surface);
    static void ApplyFormGeometry(TForm* form) { form->ApplyGeometry(); }
    static void MousePress(TControl* target, TMouseButton button, TShiftState shift, int x, int y, bool dbl);
    static void MouseMove(TControl* target, TShiftState shift, int x, int y);
    static void MouseRelease(TControl* target, TMouseButton button, TShiftState shift, int x, int y);
    static void MouseEnter(TControl* control) { control->CMMouseEnter(control); }
    static void MouseLeave(TControl* control) { control->CMMouseLeave(control); }
    static void KeyPress(TControl* control, int key, bool autoRepeat, bool& handled);
    static void KeyRelease(TControl* control, int key, bool autoRepeat, bool& handled);
    static void FocusIn(TControl* control);
    static void FocusOut(TControl* control);
    // The toolkit resized a form (the user dragged its frame).
    static void FormResized(TForm* form, int clientWidth, int clientHeight);
    // The user (or the window system, when it destroyed the form's window) closes the form.
    static void FormCloseRequested(TForm* form);
    static bool FormTab(TForm* form, bool forward);
    static void FocusMoved(TForm* form, TWinControl* focused);
    static void ButtonStyle(TButton* button, bool active);
    static void ButtonClickFromKey(TButton* button) { button->Click(); }
    static void CountPaint(TControl* control) { ++control->paintCount_; }
    static ControlWidget* WidgetOf(const TControl* control) { return control->widget_; }
    static bool ClickEvents(const TControl* control);
};

} // namespace detail
