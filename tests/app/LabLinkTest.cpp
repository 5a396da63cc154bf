// The lab beside the main window: opened with F2 and from the context menu of the title and
// parameter panels, beside the main window and not over it, following every recalculation
// of the main window, setting its fields as if typed, and closed without touching it.

#include "LabWindows.h"

#include "app/OpenSetup.h"
#include "lab/SaveDialog.h"
#include "model/NumberText.h"
#include "platform/Panel.h"
#include "support/DialogAnswer.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// These tests have no sound: a server that does not exist, never the desktop's.
const bool noSoundServer = [] {
    setenv("PULSE_SERVER", "unix:/nonexistent/corvelle-test-has-no-sound-server", 1);
    return true;
}();

using apptest::Settle;

class LabLinkTest : public apptest::LabWindows {
protected:
    void OpenWithF2()
    {
        apptest::Key(form->EditSampleRate, Qt::Key_F2);
        ASSERT_TRUE(lab->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(lab));
        Settle();
    }
    std::string Readout(const char* tag) const { return Find<QLabel>(tag)->text().toStdString(); }
    QImage Viewport() const { return apptest::Picture(form->PaintBox1); }

    static QMenu* OpenMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
    static void RightClick(const TControl* control, QPoint at)
    {
        apptest::Press(control, at, Qt::RightButton);
        apptest::Release(control, at, Qt::RightButton);
        Settle();
    }
};

TEST_F(LabLinkTest, F2OpensTheLabBesideTheMainWindowWhichGoesOnTakingInput)
{
    EXPECT_FALSE(lab->isVisible());
    OpenWithF2();
    EXPECT_EQ(lab->windowTitle().toStdString(), "Corvelle Lab");
    EXPECT_FALSE(lab->isModal());
    EXPECT_EQ(Readout("ValueSamplesPerPeriod"), "5.5125"); // 44100 / 8000
    EXPECT_EQ(Readout("ValueNyquist"), "22.05 kHz");
    EXPECT_GT(apptest::CountColor(Shot(lab->TimeView()), kLabOutputColor), 0);
    // On the screen, as far below the main window as it goes: the offscreen screen (800 x
    // 600) has room for it on no side, and the most below (the smoke test sees it beside the
    // main window on a larger screen, under a window manager).
    const QRect main = qtbridge::WidgetOf(form)->window()->frameGeometry();
    const QRect screen = lab->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(lab->frameGeometry()));
    EXPECT_EQ(lab->frameGeometry().bottom(), screen.bottom());
    EXPECT_GT(lab->frameGeometry().top(), main.top());

    // F2 again, with the focus on a button this time: still the one lab.
    apptest::ClickCentre(form->Button3D1);
    apptest::Key(form->Button3D1, Qt::Key_F2);
    EXPECT_TRUE(lab->isVisible());

    // The main window still reads its fields while the lab is open.
    Enter(form->EditSignalFrequency, "4e3");
    EXPECT_EQ(form->SignalParameters.ViewportSamples, 110.25);
    EXPECT_EQ(Readout("ValueSamplesPerPeriod"), "11.025");
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(LabLinkTest, TheContextMenuOfTheTitleTheParametersAndTheFieldsOpensTheLab)
{
    RightClick(form->Label1, QPoint(20, 10));
    QMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text().toStdString(), "Corvelle Lab\tF2");
    EXPECT_EQ(menu->actions()[1]->text().toStdString(), "Export Figure...");
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    Settle();
    EXPECT_EQ(OpenMenu(), nullptr);
    EXPECT_TRUE(lab->isVisible());
    lab->close();
    Settle();

    // Over the panel between its controls, over a switch, and over a field, whose own edit
    // commands come first.
    for (auto [control, at] : {std::pair<const TControl*, QPoint>{form->Panel1, {20, 60}}, {form->ALedInput, {5, 5}},
             {form->EditSignalPhase, {10, 10}}}) {
        RightClick(control, at);
        menu = OpenMenu();
        ASSERT_NE(menu, nullptr) << control->Name();
        const QList<QAction*> actions = menu->actions();
        ASSERT_GE(actions.size(), 2);
        EXPECT_EQ(actions[actions.size() - 2]->text().toStdString(), "Corvelle Lab\tF2") << control->Name();
        EXPECT_EQ(actions.back()->text().toStdString(), "Export Figure...") << control->Name();
        QTest::keyClick(menu, Qt::Key_Escape);
        Settle();
        EXPECT_EQ(OpenMenu(), nullptr);
    }
    EXPECT_FALSE(lab->isVisible()); // closing the menu chose nothing
}

// While the information window is modal the main window takes no input: neither F2 nor the
// context menu opens the lab.
TEST_F(LabLinkTest, NeitherKeyNorMenuOpensTheLabWhileAnotherWindowIsModal)
{
    bool inside = false;
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(apptest::WindowOf(FormInfo)));
        Settle();
        QTest::keyClick(apptest::WindowOf(form), Qt::Key_F2);
        RightClick(form->Label1, QPoint(20, 10));
        EXPECT_EQ(OpenMenu(), nullptr);
        EXPECT_FALSE(lab->isVisible());
        inside = true;
        FormInfo->Close();
    });
    QTimer::singleShot(10000, [] {
        if (FormInfo && FormInfo->Visible())
            FormInfo->Close();
    });
    apptest::ClickCentre(form->Button3D2);
    EXPECT_TRUE(inside);
    EXPECT_FALSE(lab->isVisible());
    apptest::Key(form->EditSampleRate, Qt::Key_F2);
    EXPECT_TRUE(lab->isVisible());
}

// Recalculate, Enter, a display lamp and a resize of the main window all redraw the lab
// from the main window's numbers; editing a field alone does not. A new sample rate brings
// a cutoff and a limit above 100 times it down, and their fields show it.
TEST_F(LabLinkTest, TheLabFollowsEveryRecalculationOfTheMainWindow)
{
    OpenWithF2();
    const QImage before = Shot(lab->TimeView());
    apptest::Retype(form->EditSignalFrequency, "4e3");
    EXPECT_EQ(Readout("ValueSamplesPerPeriod"), "5.5125");
    EXPECT_EQ(Shot(lab->TimeView()), before);
    apptest::ClickCentre(form->Button3D1); // Recalculate
    EXPECT_EQ(Readout("ValueSamplesPerPeriod"), "11.025");
    EXPECT_NE(Shot(lab->TimeView()), before);
    apptest::Retype(form->EditSampleRate, "96e3");
    apptest::ClickCentre(form->ALedOutput);
    EXPECT_EQ(Readout("ValueSamplesPerPeriod"), "24");
    const int paints = lab->TimeView()->Paints();
    qtbridge::WidgetOf(form)->window()->resize(700, 433);
    Settle();
    EXPECT_GT(lab->TimeView()->Paints(), paints);

    EnterLab(Find<QLineEdit>("EditCutoff"), "1M");
    EnterLab(Find<QLineEdit>("EditLimit"), "2M");
    Enter(form->EditSampleRate, "5000");
    EXPECT_EQ(lab->State().Settings.CutoffHz, 500000.0);
    EXPECT_EQ(lab->State().Settings.SpectrumLimitHz, 500000.0);
    EXPECT_EQ(Find<QLineEdit>("EditCutoff")->text(), "500000");
    EXPECT_EQ(Find<QLineEdit>("EditLimit")->text(), "500000");
    EXPECT_TRUE(dialogs.empty());
}

// The lab sets the main window's fields as if typed and entered: the main window reads them
// and the lab follows; a text that faults is reported once, as Enter there reports it.
TEST_F(LabLinkTest, TheLabSetsTheMainWindowsFieldsAsIfTypedAndEntered)
{
    OpenWithF2();
    LabFieldTexts texts;
    texts.SignalFrequency = "4e3";
    texts.SampleRate = "48e3";
    link->EnterFields(texts);
    Settle();
    EXPECT_EQ(form->EditSignalFrequency->Text(), "4e3");
    EXPECT_EQ(form->SignalParameters.SampleRate, 48000);
    EXPECT_EQ(form->EditSignalAmplitude->Text(), "1.0");
    EXPECT_EQ(Readout("ValueSamplesPerPeriod"), "12");
    EXPECT_TRUE(dialogs.empty());
    texts = {};
    texts.SignalFrequency = "0";
    link->EnterFields(texts);
    Settle();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Text, "Floating point division by zero");
}

// A slider of the lab's, moved by the keys and the mouse, types its number into the main
// window's field and enters it there: the main window reads the same number, and both the
// viewport and the lab's views are drawn again from it.
TEST_F(LabLinkTest, TheLabsSlidersTypeAndEnterTheMainWindowsNumbers)
{
    OpenWithF2();
    const QImage viewport = Viewport(), time = Shot(lab->TimeView());
    auto* rate = Find<QSlider>("SliderSampleRate");
    rate->setFocus();
    QTest::keyClick(rate, Qt::Key_PageDown);
    Settle();
    EXPECT_EQ(form->SignalParameters.SampleRate, TextToNumber(form->EditSampleRate->Text()));
    EXPECT_LT(form->SignalParameters.SampleRate, 44100.0);
    const QImage slower = Viewport();
    EXPECT_NE(slower, viewport);
    EXPECT_NE(Shot(lab->TimeView()), time);

    // A click on the groove, right of the handle, moves it up.
    auto* cycles = Find<QSlider>("SliderCycles");
    const QPoint at(cycles->width() * 3 / 4, cycles->height() / 2);
    QTest::mousePress(cycles, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(cycles, Qt::LeftButton, Qt::NoModifier, at);
    Settle();
    EXPECT_EQ(form->SignalParameters.ViewportCycles, TextToNumber(form->EditViewportCycles->Text()));
    EXPECT_GT(form->SignalParameters.ViewportCycles, 10.0);
    EXPECT_NE(Viewport(), slower);
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(LabLinkTest, ClosingTheLabLeavesTheMainWindowAsItWas)
{
    const QImage mainBefore = Viewport();
    OpenWithF2();
    lab->close(); // the frame's close button
    Settle();
    EXPECT_FALSE(lab->isVisible());
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(Viewport(), mainBefore);

    // While it is closed the lab paints nothing; opened again it shows the numbers of now.
    const int paints = lab->TimeView()->Paints();
    Enter(form->EditSignalFrequency, "4e3");
    Settle();
    EXPECT_EQ(lab->TimeView()->Paints(), paints);
    OpenWithF2();
    EXPECT_EQ(Readout("ValueSamplesPerPeriod"), "11.025");
}

// A sound that takes long to make (the band-limited output of 1024 samples a side at four
// times the device's rate) is saved in the background: Save Sound... says so, the sound's
// buttons wait, both windows answer meanwhile; Stop drops it, and nothing is written.
TEST_F(LabLinkTest, ASoundThatTakesLongIsSavedInTheBackgroundWhileBothWindowsAnswer)
{
    Enter(form->EditSampleRate, "192e3");
    OpenWithF2();
    EnterLab(Find<QLineEdit>("EditTaps"), "1024");
    Click(Find<QPushButton>("ButtonPlayOutput")); // no device: it chooses what is saved
    QTemporaryDir dir;
    const QString path = dir.filePath("output.wav");
    SetSaveFileHook(
        [&](const std::string&, const std::string&) { return std::optional<std::string>(path.toStdString()); });
    auto* save = Find<QAction>("ActionSaveSound");
    auto* playOutput = Find<QPushButton>("ButtonPlayOutput");

    save->trigger();
    ASSERT_TRUE(lab->MakingSound());
    EXPECT_EQ(save->text().toStdString(), "Saving...");
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(playOutput->isEnabled());
    EXPECT_EQ(Status(), "Making the output: 2 s at 48000 Hz...");
    Enter(form->EditSignalFrequency, "4e3");
    EXPECT_EQ(form->SignalParameters.SignalFrequency, 4000.0);
    EXPECT_EQ(Readout("ValueSamplesPerPeriod"), "48"); // 192000 / 4000
    WaitForSound();
    EXPECT_EQ(save->text().toStdString(), "&Save Sound...");
    EXPECT_TRUE(save->isEnabled() && playOutput->isEnabled());
    EXPECT_EQ(Status(), "Saved the output to " + path.toStdString() + " (2 s at 48000 Hz, 16-bit mono).");
    EXPECT_TRUE(QFile::exists(path));

    QFile::remove(path);
    save->trigger();
    ASSERT_TRUE(lab->MakingSound());
    Click(Find<QPushButton>("ButtonStop"));
    EXPECT_EQ(Status(), "Stopped making the output.");
    WaitForSound();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(Status(), "Stopped making the output.");
    EXPECT_TRUE(dialogs.empty());
    SetSaveFileHook(nullptr);
}

// The context menu's "Export Figure..." opens the figure dialog with the main viewport at its
// size on screen, the lab left closed; the PNG written is the viewport as the window shows it.
TEST_F(LabLinkTest, TheContextMenusExportFigureWritesTheViewportAsTheWindowShowsIt)
{
    QTemporaryDir folder;
    const std::string path = folder.filePath("viewport.png").toStdString();
    SetSaveFileHook([&](const std::string&, const std::string&) { return std::optional<std::string>(path); });
    const QImage viewport = Viewport();
    RightClick(form->Label1, QPoint(20, 10));
    QMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Down);
    // Answered once the menu has closed and the dialog is open.
    bool came = false;
    testsupport::WhenDialogShows(
        [&](QDialog* dialog) {
            EXPECT_EQ(dialog->findChild<QComboBox*>("ComboFigureView")->currentText(), "Main Viewport");
            EXPECT_EQ(dialog->findChild<QSpinBox*>("SpinFigureWidth")->value(), form->PaintBox1->Width());
            EXPECT_EQ(dialog->findChild<QSpinBox*>("SpinFigureHeight")->value(), form->PaintBox1->Height());
            auto* format = dialog->findChild<QComboBox*>("ComboFigureFormat");
            format->setFocus();
            QTest::keyClick(format, Qt::Key_Home); // PNG, the first
            QTest::mouseClick(dialog->findChild<QPushButton*>("ButtonExport"), Qt::LeftButton);
        },
        &came);
    QTest::keyClick(menu, Qt::Key_Return);
    Settle();
    SetSaveFileHook(nullptr);
    ASSERT_TRUE(came);
    EXPECT_FALSE(lab->isVisible());
    const QImage written(QString::fromStdString(path), "PNG");
    EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32), viewport.convertToFormat(QImage::Format_RGB32));
    EXPECT_TRUE(dialogs.empty());
}

// A set-up entered into the main window at start-up (`corvelle FILE.corvelle`) sets the lab
// too, opened or not: its settings, and an experiment's question once the lab is opened.
TEST_F(LabLinkTest, ASetupEnteredIntoTheMainWindowSetsTheLabToo)
{
    ::Setup setup;
    setup.Main.SignalFrequency = "30e3";
    setup.Lab.Reconstruction = dsp::ReconstructionKind::ZeroOrderHold;
    setup.Lab.SpectrumLimitHz = 60000;
    setup.Title = "An alias";
    setup.Question = "Where is it?";
    setup.Answer = "At 14.1 kHz.";
    EnterSetup(*form, setup);
    Settle();
    EXPECT_EQ(form->SignalParameters.SignalFrequency, 30000.0);
    EXPECT_EQ(lab->State().Settings, setup.Lab);
    OpenWithF2();
    EXPECT_TRUE(Find<QWidget>("ExperimentPanel")->isVisible());
    EXPECT_EQ(Find<QLabel>("ExperimentQuestion")->text().toStdString(), "Where is it?");
    EXPECT_EQ(Find<QLineEdit>("EditLimit")->text(), "60000");
    EXPECT_TRUE(dialogs.empty());
}

} // namespace
