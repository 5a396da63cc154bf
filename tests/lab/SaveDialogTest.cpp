// The save dialog: the folder it opens in, answered on Qt's offscreen platform as a user would.
#include "lab/SaveDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Opens the dialog and, once it shows, notes the folder it shows and answers it from the
// keyboard: Enter on `choose` when that is not empty, else Escape.
std::optional<std::string> Prompt(std::string& shownFolder, const QString& choose)
{
    shownFolder.clear();
    std::function<void()> answer = [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, answer);
            return;
        }
        shownFolder = dialog->directory().canonicalPath().toStdString();
        QWidget* field = dialog->focusWidget() ? dialog->focusWidget() : dialog;
        if (choose.isEmpty()) {
            QTest::keyClick(field, Qt::Key_Escape);
            return;
        }
        dialog->selectFile(choose);
        QTest::keyClick(field, Qt::Key_Return);
    };
    QTimer::singleShot(0, answer);
    return PromptForSaveFile(nullptr, "Save Sound", "WAV sound (*.wav)", "corvelle-output.wav");
}

} // namespace

TEST(SaveDialog, OpensInTheFolderLastUsedElseInTheHomeFolder)
{
    QTemporaryDir home, elsewhere;
    ASSERT_TRUE(home.isValid() && elsewhere.isValid());
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    // The working directory is not where it opens.
    const QString savedWorking = QDir::currentPath();
    QDir::setCurrent(QDir::rootPath());

    std::string shown;
    const QString chosen = QDir(elsewhere.path()).filePath("alias.wav");
    EXPECT_EQ(Prompt(shown, chosen), chosen.toStdString());
    EXPECT_EQ(shown, QDir(home.path()).canonicalPath().toStdString());

    // The folder of that choice next time, also after a cancel; the home folder again
    // once the folder is gone.
    EXPECT_EQ(Prompt(shown, {}), std::nullopt);
    EXPECT_EQ(shown, QDir(elsewhere.path()).canonicalPath().toStdString());
    EXPECT_EQ(Prompt(shown, {}), std::nullopt);
    EXPECT_EQ(shown, QDir(elsewhere.path()).canonicalPath().toStdString());
    ASSERT_TRUE(elsewhere.remove());
    EXPECT_EQ(Prompt(shown, {}), std::nullopt);
    EXPECT_EQ(shown, QDir(home.path()).canonicalPath().toStdString());

    QDir::setCurrent(savedWorking);
    qputenv("HOME", savedHome);
}
