#pragma once
// TShortCut: a key that runs a command anywhere in one form, whichever control of the form
// has the focus ("F2", "Ctrl+S"; the names of the keys as a menu shows them). The key goes
// to the command and to nothing else; held down, it runs the command once. While another
// form is modal the key does nothing, as every other input to this form.

#include "platform/Component.h"
#include "platform/Types.h"

#include <string>

class TForm;

class TShortCut : public TComponent {
public:
    // Active for the form as long as the shortcut exists; the form may go first. Raises
    // EInvalidOperation for a key text that names no key.
    TShortCut(TComponent* AOwner, TForm* form, const std::string& keys);
    ~TShortCut() override;

    TForm* Form() const { return form_; }
    // The key as a menu shows it ("F2").
    const std::string& Keys() const { return keys_; }

    TNotifyEvent OnExecute;

private:
    friend class ShortCutFilter;
    TForm* form_;
    std::string keys_;
    int key_ = 0; // the toolkit's key code with its modifiers
};
