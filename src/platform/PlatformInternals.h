#pragma once
// The platform layer's internal classes, one header each (ControlWidget, Dispatch,
// AppEngine) with the walks of the control tree and the accessibility notifications; this
// header brings them all to the platform's own sources. Not for use outside src/platform.

#include "platform/AccessibleControl.h"
#include "platform/AppEngine.h"
#include "platform/Application.h"
#include "platform/Button.h"
#include "platform/Control.h"
#include "platform/ControlTree.h"
#include "platform/ControlWidget.h"
#include "platform/Dispatch.h"
#include "platform/Form.h"
#include "platform/GraphicControl.h"
#include "platform/WinControl.h"

#include <QEventLoop>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
