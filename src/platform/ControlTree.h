#pragma once
// Walks of the control tree that the platform's own sources share. Not for use outside
// src/platform.

#include "platform/Button.h"
#include "platform/WinControl.h"

#include <vector>

namespace detail {

// The control or one of its parents is being destroyed.
bool Dying(const TControl* control);
// All push buttons of a window, depth first.
void CollectButtons(TWinControl* root, std::vector<TButton*>& buttons);
// The windowed controls of a window in tab order, depth first (all of them, tab stops or
// not).
void CollectTabOrder(TWinControl* root, std::vector<TWinControl*>& list);

} // namespace detail
