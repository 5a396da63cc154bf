#pragma once
// The desktop's file dialogs, for saving the lab's sounds, figures and set-ups and opening
// set-ups. Each runs its own modal loop, so it is opened from a user's action (a click),
// never from a paint.

#include <functional>
#include <optional>
#include <string>

class QWidget;

// Asks where to save. filter is the dialog's list of file types ("WAV sound (*.wav)");
// defaultName the name it proposes, in the folder of the file last chosen (while that
// folder is there) or else in the home folder. Returns the chosen path, or nothing when
// the user cancelled.
std::optional<std::string> PromptForSaveFile(QWidget* owner, const std::string& title, const std::string& filter,
    const std::string& defaultName);

// When set, PromptForSaveFile asks this instead of opening the dialog (tests answer the
// dialog this way); an empty hook opens the dialog again.
using TSaveFileHook
    = std::function<std::optional<std::string>(const std::string& title, const std::string& defaultName)>;
void SetSaveFileHook(TSaveFileHook hook);

// Asks which file to open, in the folder of the file last chosen in either dialog (while
// that folder is there) or else in the home folder. Returns the chosen path, or nothing
// when the user cancelled.
std::optional<std::string> PromptForOpenFile(QWidget* owner, const std::string& title, const std::string& filter);

// When set, PromptForOpenFile asks this instead of opening the dialog (tests answer it so).
using TOpenFileDialogHook = std::function<std::optional<std::string>(const std::string& title)>;
void SetOpenFileHook(TOpenFileDialogHook hook);
