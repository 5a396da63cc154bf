#pragma once
// The writer of a property that only changes a control's look: a new value is stored and the
// control invalidated (painted later); the value it already holds changes nothing.

#include "platform/Control.h"

template <class T>
void StoreAndInvalidate(TControl& control, T& field, const T& value)
{
    if (field == value)
        return;
    field = value;
    control.Invalidate();
}
