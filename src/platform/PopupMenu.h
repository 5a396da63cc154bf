#pragma once
// TPopupMenu: a context menu. Attached to controls, it opens where the right mouse button
// (or the keyboard's menu key) asks for a context menu over one of them or over a control
// inside one of them; over an edit field inside one of them, the field's own edit commands
// (undo, cut, copy, paste, ...) come first, then a separator and this menu's items. Choosing
// an item raises its OnClick after the menu has closed; the menu never waits inside an event:
// it opens and the message loop goes on.
//
// While another form is modal the menu does not open, as the form takes no input then.

#include "platform/Component.h"
#include "platform/Types.h"

#include <memory>
#include <string>
#include <vector>

class TControl;

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;

    // Adds an item; keys is the shortcut shown beside the caption (the menu does not bind it).
    void Add(const std::string& caption, TNotifyEvent onClick, const std::string& keys = "");
    int Count() const { return static_cast<int>(items_.size()); }
    const std::string& Caption(int index) const { return items_.at(static_cast<std::size_t>(index)).Caption; }

    // A context menu asked for over the control (or a control inside it) opens this menu.
    // The control may go before the menu.
    void AttachTo(TControl* control);
    // Opens the menu with its top-left corner at the screen point.
    void Popup(int screenX, int screenY);
    // Whether the menu is open now.
    bool Open() const;

private:
    friend class PopupMenuFilter;
    struct Item {
        std::string Caption;
        std::string Keys;
        TNotifyEvent OnClick;
    };
    struct Engine;
    std::vector<Item> items_;
    std::vector<TControl*> attached_;
    std::unique_ptr<Engine> engine_;
};
