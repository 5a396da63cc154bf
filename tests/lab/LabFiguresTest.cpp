// The lab's figures as a user makes them: Ctrl+E's dialog and the save dialog, each format
// written as the view shows it; Ctrl+C on a view, the clipboard holding its image and SVG;
// and the View menu's theme, undone and remembered.

#include "LabTestWindow.h"

#include "lab/SaveDialog.h"
#include "model/Theme.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QUndoStack>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

namespace {

using labtest::Settle;
using labtest::WhenDialogShows;

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QImage Rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

// The rows first to last of the image.
QImage Rows(const QImage& image, int first, int count) { return Rgb(image).copy(0, first, image.width(), count); }

// How many of the image's pixels are the colour.
int Count(const QImage& image, TColor color)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += PixelToColor(image.pixel(x, y)) == color;
    return n;
}

class LabFiguresTest : public labtest::LabWindowTest {
protected:
    void TearDown() override
    {
        SetSaveFileHook(nullptr);
        LabWindowTest::TearDown();
    }
    // The save dialog answers with the folder's file of that name (nothing: cancelled), and
    // keeps the name it proposed.
    void SaveAs(const std::optional<std::string>& name)
    {
        SetSaveFileHook([this, name](const std::string&, const std::string& proposed) -> std::optional<std::string> {
            proposedName = proposed;
            if (!name)
                return std::nullopt;
            return name->starts_with('/') ? *name : folder.filePath(QString::fromStdString(*name)).toStdString();
        });
    }
    QString File(const char* name) const { return folder.filePath(name); }
    // A combo box of the dialog set to the entry of that text by its keys.
    static void Choose(QDialog* dialog, const char* combo, const QString& text)
    {
        auto* box = dialog->findChild<QComboBox*>(combo);
        ASSERT_NE(box, nullptr) << combo;
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(box, Qt::Key_Down);
        ASSERT_EQ(box->currentIndex(), index);
    }
    static void Type(QDialog* dialog, const char* spin, int value)
    {
        auto* box = dialog->findChild<QSpinBox*>(spin);
        ASSERT_NE(box, nullptr) << spin;
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QString::number(value));
    }
    static void Press(QDialog* dialog, const char* button)
    {
        auto* push = dialog->findChild<QPushButton*>(button);
        ASSERT_NE(push, nullptr) << button;
        QTest::mouseClick(push, Qt::LeftButton);
    }
    // The lab active again after a dialog, as a desktop makes it (the offscreen one does not).
    void Activate()
    {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    // A click in the middle of the view, away from its legend: the view takes the focus.
    void Focus(LabPlot* view)
    {
        Activate();
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(view->width() / 2, view->height() * 2 / 3));
        Settle();
        ASSERT_TRUE(view->hasFocus());
    }
    // Ctrl+E with the dialog answered by answer; whether it came.
    bool Export(std::function<void(QDialog*)> answer)
    {
        bool came = false;
        if (!window->isActiveWindow())
            Activate();
        WhenDialogShows(std::move(answer), &came);
        Key(Qt::Key_E, Qt::ControlModifier);
        return came;
    }

    QTemporaryDir folder;
    std::string proposedName;
};

// Each format from Ctrl+E on the time view: the dialog proposes the view and its size on
// screen, the save dialog a name of its format; the PNG is the view's picture, the SVG has
// its labels as text, the PDF is a PDF. A name that ends in another format's extension is
// written in that format; one with none gets the chosen one's.
TEST_F(LabFiguresTest, ExportFigureWritesTheViewInEachFormat)
{
    Open();
    LabPlot* view = window->TimeView();
    const QImage picture = Shot(view);
    struct Case {
        const char* Format; // as the dialog names it
        const char* Name;   // as the save dialog answers
        const char* Proposed;
        const char* Written;
        const char* Starts; // the file's first bytes
    };
    const Case cases[] = {
        {"PNG Image", "time", "corvelle-lab.png", "time.png", "\x89PNG"},
        {"SVG Drawing", "time.svg", "corvelle-lab.svg", "time.svg", "<?xml"},
        {"PDF Document", "time.pdf", "corvelle-lab.pdf", "time.pdf", "%PDF"},
        {"PNG Image", "chosen-by-name.pdf", "corvelle-lab.png", "chosen-by-name.pdf", "%PDF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Written);
        Focus(view);
        SaveAs(c.Name);
        const bool came = Export([&](QDialog* dialog) {
            EXPECT_EQ(dialog->findChild<QComboBox*>("ComboFigureView")->currentText(), "Time View");
            EXPECT_EQ(dialog->findChild<QSpinBox*>("SpinFigureWidth")->value(), view->width());
            EXPECT_EQ(dialog->findChild<QSpinBox*>("SpinFigureHeight")->value(), view->height());
            Choose(dialog, "ComboFigureFormat", c.Format);
            Press(dialog, "ButtonExport");
        });
        ASSERT_TRUE(came);
        EXPECT_EQ(proposedName, c.Proposed);
        const QByteArray bytes = ReadAll(File(c.Written));
        ASSERT_TRUE(bytes.startsWith(c.Starts)) << bytes.left(16).toStdString();
        EXPECT_NE(Status().find(File(c.Written).toStdString()), std::string::npos) << Status();
        if (std::string(c.Starts) == "\x89PNG") {
            EXPECT_EQ(Rgb(QImage::fromData(bytes, "PNG")), Rgb(picture));
        }
        if (std::string(c.Starts) == "<?xml") {
            for (const char* label : {">input</text>", ">samples</text>", ">output</text>", ">error</text>"})
                EXPECT_TRUE(bytes.contains(label)) << label;
        }
    }
    EXPECT_TRUE(host.Faults.empty());
    EXPECT_TRUE(host.Messages.empty());
    EXPECT_EQ(Shot(view), picture); // exporting changes nothing on screen
}

// Both views as one figure, from Ctrl+E with no view focused: at their size on screen it is
// the time view over the spectrum, as the screen shows them; at a size typed in, in the light
// theme chosen there, it has that size and the light ground, while the views stay dark.
TEST_F(LabFiguresTest, BothViewsAreOneFigureAtTheSizeAndInTheThemeChosen)
{
    Open();
    const auto [time, spectrum] = Pictures();
    Find<QLineEdit>("EditTaps")->setFocus();
    SaveAs("both.png");
    ASSERT_TRUE(Export([](QDialog* dialog) {
        EXPECT_EQ(dialog->findChild<QComboBox*>("ComboFigureView")->currentText(), "Time View and Spectrum");
        Choose(dialog, "ComboFigureFormat", "PNG Image");
        Press(dialog, "ButtonExport");
    }));
    const QImage both = QImage::fromData(ReadAll(File("both.png")), "PNG");
    ASSERT_EQ(both.size(), QSize(time.width(), time.height() + spectrum.height()));
    EXPECT_EQ(Rows(both, 0, time.height()), Rgb(time));
    EXPECT_EQ(Rows(both, time.height(), spectrum.height()), Rgb(spectrum));

    SaveAs("light.png");
    ASSERT_TRUE(Export([](QDialog* dialog) {
        Choose(dialog, "ComboFigureTheme", "Light (for Print)");
        Type(dialog, "SpinFigureWidth", 300);
        Type(dialog, "SpinFigureHeight", 500);
        Press(dialog, "ButtonExport");
    }));
    const QImage light = QImage::fromData(ReadAll(File("light.png")), "PNG");
    ASSERT_EQ(light.size(), QSize(300, 500));
    const TColor ground = LabPaletteOf(FigureTheme::Light).Ground;
    EXPECT_GT(Count(light, ground), 300 * 500 / 2);
    EXPECT_EQ(Count(Shot(window->TimeView()), ground), 0);
    EXPECT_EQ(window->State().Settings.Theme, FigureTheme::Dark);
}

// Cancelling either dialog writes nothing; a file that cannot be written is named with the
// system's reason in a message and the status line.
TEST_F(LabFiguresTest, ACancelledOrFailedExportWritesNothingAndSaysWhy)
{
    Open();
    SaveAs("never.png");
    ASSERT_TRUE(Export([](QDialog* dialog) { Press(dialog, "ButtonCancel"); }));
    SaveAs(std::nullopt);
    ASSERT_TRUE(Export([](QDialog* dialog) { Press(dialog, "ButtonExport"); }));
    EXPECT_FALSE(QFile::exists(File("never.png")));
    EXPECT_TRUE(host.Messages.empty());

    SaveAs(File("missing-folder/figure.png").toStdString());
    ASSERT_TRUE(Export([](QDialog* dialog) { Press(dialog, "ButtonExport"); }));
    ASSERT_EQ(host.Messages.size(), 1u);
    EXPECT_NE(host.Messages[0].find(std::strerror(ENOENT)), std::string::npos) << host.Messages[0];
    EXPECT_TRUE(Status().starts_with("Not exported: ")) << Status();
    EXPECT_TRUE(host.Faults.empty());
}

// Ctrl+C on a view puts its picture and its SVG on the clipboard; with the focus in a field,
// Ctrl+C is the field's copy of its text, and the clipboard holds no figure.
TEST_F(LabFiguresTest, CtrlCOnAViewPutsItsImageAndSvgOnTheClipboard)
{
    Open();
    QClipboard* clipboard = QApplication::clipboard();
    for (LabPlot* view : {window->TimeView(), window->SpectrumView()}) {
        SCOPED_TRACE(view->objectName().toStdString());
        clipboard->clear();
        const QImage picture = Shot(view);
        Focus(view);
        Key(Qt::Key_C, Qt::ControlModifier);
        const QMimeData* data = clipboard->mimeData();
        ASSERT_NE(data, nullptr);
        ASSERT_TRUE(data->hasImage());
        EXPECT_EQ(Rgb(qvariant_cast<QImage>(data->imageData())), Rgb(picture));
        const QByteArray svg = data->data("image/svg+xml");
        EXPECT_TRUE(svg.startsWith("<?xml")) << svg.left(32).toStdString();
        EXPECT_TRUE(svg.contains("<svg"));
        EXPECT_TRUE(svg.contains("</text>"));
        EXPECT_TRUE(Status().starts_with("Copied ")) << Status();
    }

    clipboard->clear();
    QLineEdit* taps = Find<QLineEdit>("EditTaps");
    taps->setFocus();
    taps->selectAll();
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "128");
    EXPECT_FALSE(clipboard->mimeData()->hasImage());
    EXPECT_TRUE(host.Faults.empty());
}

// View > Theme > Light draws both views on the light ground as one step of the undo stack;
// undo brings the dark back; the theme chosen is there at the next start.
TEST_F(LabFiguresTest, TheThemeSwitchesTheViewsIsUndoneAndIsRemembered)
{
    Open();
    const auto dark = Pictures();
    const TColor ground = LabPaletteOf(FigureTheme::Light).Ground;
    QAction* light = window->findChild<QAction*>("ActionThemeLight");
    QAction* darkAction = window->findChild<QAction*>("ActionThemeDark");
    ASSERT_NE(light, nullptr);
    ASSERT_NE(darkAction, nullptr);
    EXPECT_TRUE(darkAction->isChecked());
    const int steps = window->UndoStack()->index();
    light->trigger();
    Settle();
    EXPECT_EQ(window->State().Settings.Theme, FigureTheme::Light);
    EXPECT_TRUE(light->isChecked());
    EXPECT_EQ(window->UndoStack()->index(), steps + 1);
    for (LabPlot* view : {window->TimeView(), window->SpectrumView()}) {
        const QImage shot = Shot(view);
        EXPECT_GT(Count(shot, ground), shot.width() * shot.height() / 2) << view->objectName().toStdString();
    }
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Pictures(), dark);
    EXPECT_TRUE(darkAction->isChecked());
    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(light->isChecked());

    Restart();
    Open();
    EXPECT_EQ(window->State().Settings.Theme, FigureTheme::Light);
    EXPECT_TRUE(window->findChild<QAction*>("ActionThemeLight")->isChecked());
    EXPECT_GT(Count(Shot(window->TimeView()), ground), 0);
}

} // namespace
