#pragma once
// The bridge between the platform's controls and the toolkit, for tests and for the
// platform's own sources: the widget that stands for a control (to send it real events
// with Qt Test) and the pixels of a control or a form as they are on the screen.
//
// The only public header of the program that includes Qt Widgets.

#include "platform/Control.h"

#include <QImage>
#include <QWidget>

namespace qtbridge {

// The widget that receives the control's input: for an edit field, the line edit.
QWidget* WidgetOf(const TControl* control);
// The control a widget stands for (also for a widget inside it), or null.
TControl* ControlOf(const QWidget* widget);
// What the control looks like on the screen, composed over its parents as they are, one
// pixel per device pixel (the control's size times the device-pixel ratio), RGB32.
QImage Grab(const TControl* control);
// Makes the platform behave as if the system had no timer left (arming raises
// EOutOfResources) until called with false.
void SetTimersExhausted(bool exhausted);
// How many controls and armed timers exist now (for leak tests).
int LiveControls();
int ArmedTimers();

} // namespace qtbridge
