#pragma once
// What assistive technology sees of the controls. Not for use outside src/platform.

namespace detail {

class ControlWidget;

// Assistive technology sees every control widget through its control (role, name,
// description, on/off state and the click); these tell it what changed.
void InstallAccessibility();
void AccessibleNameChanged(ControlWidget* widget);
void AccessibleDescriptionChanged(ControlWidget* widget);
void AccessibleStateChanged(ControlWidget* widget);

} // namespace detail
