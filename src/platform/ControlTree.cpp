/*
 * Walks the control tree through Parent and Controls; both collectors append to the caller's
 * vector without clearing it, and leave out the root itself.
 */
#include "platform/ControlTree.h"

#include <algorithm>

namespace detail {

bool Dying(const TControl* control)
{
    // A null control skips the loop and counts as not dying.
    for (; control; control = control->Parent())
        if (control->Destroying())
            return true;
    return false;
}

void CollectButtons(TWinControl* root, std::vector<TButton*>& buttons)
{
    for (int i = 0; i < root->ControlCount(); ++i) {
        TControl* child = root->Controls(i);
        if (auto* button = dynamic_cast<TButton*>(child))
            buttons.push_back(button);
        if (auto* win = dynamic_cast<TWinControl*>(child))
            CollectButtons(win, buttons);
    }
}

void CollectTabOrder(TWinControl* root, std::vector<TWinControl*>& list)
{
    std::vector<TWinControl*> children;
    for (int i = 0; i < root->ControlCount(); ++i)
        if (auto* win = dynamic_cast<TWinControl*>(root->Controls(i)))
            children.push_back(win);
    // Stable, so siblings with equal TabOrder keep their Controls order: 2, 0, 2 comes out as
    // second, first, third.
    std::stable_sort(children.begin(), children.end(),
        [](const TWinControl* a, const TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
    for (TWinControl* child : children) {
        list.push_back(child);
        CollectTabOrder(child, list);
    }
}

} // namespace detail
