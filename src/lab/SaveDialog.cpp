#include "lab/SaveDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

TSaveFileHook& Hook()
{
    static TSaveFileHook hook;
    return hook;
}

TOpenFileDialogHook& OpenHook()
{
    static TOpenFileDialogHook hook;
    return hook;
}

// The folder of the file last chosen in the dialog; empty before the first.
QString& LastFolder()
{
    static QString folder;
    return folder;
}

// Where the dialog opens: the proposed name in the folder last used while it is still
// there, else in the home folder, never in the working directory the program happened to
// be started in. A proposal with a folder of its own keeps it.
QString StartPath(const std::string& defaultName)
{
    const QString name = QString::fromStdString(defaultName);
    if (QDir::isAbsolutePath(name))
        return name;
    const QString& last = LastFolder();
    return QDir(!last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::homePath()).filePath(name);
}

} // namespace

void SetSaveFileHook(TSaveFileHook hook) { Hook() = std::move(hook); }

std::optional<std::string> PromptForSaveFile(QWidget* owner, const std::string& title, const std::string& filter,
    const std::string& defaultName)
{
    if (Hook())
        return Hook()(title, defaultName);
    const QString path = QFileDialog::getSaveFileName(
        owner, QString::fromStdString(title), StartPath(defaultName), QString::fromStdString(filter));
    if (path.isEmpty())
        return std::nullopt;
    LastFolder() = QFileInfo(path).absolutePath();
    return path.toStdString();
}

void SetOpenFileHook(TOpenFileDialogHook hook) { OpenHook() = std::move(hook); }

std::optional<std::string> PromptForOpenFile(QWidget* owner, const std::string& title, const std::string& filter)
{
    if (OpenHook())
        return OpenHook()(title);
    const QString& last = LastFolder();
    const QString folder = !last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::homePath();
    const QString path
        = QFileDialog::getOpenFileName(owner, QString::fromStdString(title), folder, QString::fromStdString(filter));
    if (path.isEmpty())
        return std::nullopt;
    LastFolder() = QFileInfo(path).absolutePath();
    return path.toStdString();
}
