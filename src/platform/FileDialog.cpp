/*
 * Gets a save path from the one hook shared by the whole program or, when none is set, from the
 * toolkit's dialog.
 */
#include "platform/FileDialog.h"

#include "platform/Form.h"
#include "platform/PlatformInternals.h"

#include <QFileDialog>

namespace {

// Built on first use, so it is ready whenever it is first set.
TSaveFileHook& Hook()
{
    static TSaveFileHook hook;
    return hook;
}

} // namespace

void SetSaveFileHook(TSaveFileHook hook) { Hook() = std::move(hook); }

std::optional<std::string> PromptForSaveFile(TForm* owner, const std::string& title, const std::string& filter,
    const std::string& defaultName)
{
    if (Hook())
        return Hook()(title, defaultName);
    QWidget* parent = owner ? detail::WidgetOfControl(owner) : nullptr;
    const QString path = QFileDialog::getSaveFileName(
        parent, QString::fromStdString(title), QString::fromStdString(defaultName), QString::fromStdString(filter));
    // The toolkit reports a cancelled dialog as an empty path.
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
}
