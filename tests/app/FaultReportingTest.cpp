// Floating-point faults reach the user in the standard dialog, once for each action of the
// user's, never from inside a paint, and the program goes on.

#include "AppWindows.h"
#include "LabWindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

using FaultTest = apptest::AppWindows;
using apptest::At;
using apptest::CountColor;

void Enter(TEdit* field, const std::string& text)
{
    apptest::Retype(field, text);
    apptest::Key(field, Qt::Key_Return);
}

TEST_F(FaultTest, ZeroFrequencyReportsADivisionByZeroAndKeepsThePicture)
{
    const QImage before = Viewport();
    Enter(form->EditSignalFrequency, "0");

    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Text, "Floating point division by zero");
    EXPECT_EQ(dialogs[0].Caption, Application->Title());
    EXPECT_FALSE(dialogs[0].DuringPaint);
    EXPECT_EQ(Viewport(), before);
    // The reading stopped at the viewport's length: what came before it is read.
    EXPECT_EQ(form->SignalParameters.SignalFrequency, 0);
    EXPECT_EQ(form->SignalParameters.ViewportSamples, 55.125);

    // The program goes on.
    Enter(form->EditSignalFrequency, "4e3");
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(form->SignalParameters.ViewportSamples, 110.25);
    EXPECT_NE(Viewport(), before);
}

// Zero cycles: the bars' width divides by zero in the middle of the paint, after the ground
// and the axis. The dialog comes after the paint.
TEST_F(FaultTest, APaintThatFaultsKeepsWhatItDrew)
{
    Enter(form->EditViewportCycles, "0");
    apptest::Settle();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Text, "Floating point division by zero");
    EXPECT_FALSE(dialogs[0].DuringPaint);

    const QImage viewport = Viewport();
    EXPECT_EQ(CountColor(viewport, clLime), 0);
    EXPECT_EQ(At(viewport, 14, 50), clBlack);
    EXPECT_EQ(At(viewport, 300, 90), clBlue);
    EXPECT_EQ(CountColor(viewport, clBlack) + CountColor(viewport, clBlue), 624 * 180);

    // Good numbers paint again; bad ones after them are reported again.
    Enter(form->EditViewportCycles, "10");
    EXPECT_GT(CountColor(Viewport(), clLime), 0);
    EXPECT_EQ(dialogs.size(), 1u);
    Enter(form->EditViewportCycles, "0");
    EXPECT_EQ(dialogs.size(), 2u);
}

// Numbers that fault while the viewport is painted, and one that faults while the fields are
// read. Every action of the user's that reads the fields answers with the dialog, however
// often the same fault was shown before; the repaints that the platform asks for on its own
// (exposures, the steps of a resize) stay quiet while the fault is the one last shown.
struct StandingFault {
    const char* Name;
    TEdit* TAliasForm::*Field;
    const char* Text;
    const char* Message;
};

const StandingFault kStandingFaults[] = {
    {"zero cycles, in the paint", &TAliasForm::EditViewportCycles, "0", "Floating point division by zero"},
    {"2000 bits, in the paint", &TAliasForm::EditViewportBits, "2000", "Floating point overflow"},
    {"zero frequency, in the reading", &TAliasForm::EditSignalFrequency, "0", "Floating point division by zero"},
};

TEST_F(FaultTest, EachActionOfTheUserReportsTheFaultAndRepaintsDoNotRepeatIt)
{
    QWidget* window = qtbridge::WidgetOf(form)->window();
    for (const StandingFault& fault : kStandingFaults) {
        SCOPED_TRACE(fault.Name);
        dialogs.clear();
        Enter(form->*fault.Field, fault.Text);
        ASSERT_EQ(dialogs.size(), 1u);

        apptest::ClickCentre(form->Button3D1);
        EXPECT_EQ(dialogs.size(), 2u) << "a second \"Recalculate\"";
        apptest::ClickCentre(form->Button3D1);
        EXPECT_EQ(dialogs.size(), 3u) << "a third \"Recalculate\"";
        apptest::Key(form->*fault.Field, Qt::Key_Return);
        EXPECT_EQ(dialogs.size(), 4u) << "Enter";
        apptest::ClickCentre(form->ALedOutput);
        apptest::ClickCentre(form->ALedOutput);
        EXPECT_EQ(dialogs.size(), 6u) << "a display lamp, on and off";

        const int paints = form->PaintBox1->PaintCount();
        for (int i = 0; i < 3; ++i) {
            form->PaintBox1->Invalidate();
            apptest::Settle();
        }
        for (int width : {660, 700, 740, 636}) {
            window->resize(width, 433);
            apptest::Settle();
        }
        EXPECT_GE(form->PaintBox1->PaintCount(), paints + 7);
        EXPECT_EQ(dialogs.size(), 6u) << "repaints and a resize with the same fault";
        for (const apptest::Dialog& dialog : dialogs) {
            EXPECT_EQ(dialog.Text, fault.Message);
            EXPECT_FALSE(dialog.DuringPaint);
        }

        Enter(form->*fault.Field, "10");
        EXPECT_GT(CountColor(Viewport(), clLime), 0);
        EXPECT_EQ(dialogs.size(), 6u);
    }
}

// A resize after new text was typed reads the new text: a fault that differs from the one
// last shown is reported once, for the whole resize.
TEST_F(FaultTest, AResizeReportsANewFaultOnce)
{
    Enter(form->EditViewportCycles, "0");
    ASSERT_EQ(dialogs.size(), 1u);
    apptest::Retype(form->EditViewportBits, "2000");
    apptest::Retype(form->EditViewportCycles, "10");
    QWidget* window = qtbridge::WidgetOf(form)->window();
    for (int width : {660, 700, 740}) {
        window->resize(width, 433);
        apptest::Settle();
    }
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[1].Text, "Floating point overflow");
}

// A sample rate of 0 faults the paint, and every drag measurement as well. Each drag reports
// its fault once, also when the drag before it reported the same; the drag goes on as a drag.
TEST_F(FaultTest, EachDragThatCannotMeasureReportsOnceAndKeepsTheStatusLine)
{
    Enter(form->EditSampleRate, "0");
    ASSERT_EQ(dialogs.size(), 1u);

    for (std::size_t drag = 1; drag <= 2; ++drag) {
        SCOPED_TRACE(drag);
        apptest::Press(form->PaintBox1, {100, 90});
        apptest::Move(form->PaintBox1, {200, 90});
        apptest::Settle();
        ASSERT_EQ(dialogs.size(), 1 + drag);
        EXPECT_EQ(dialogs.back().Text, "Floating point division by zero");
        EXPECT_TRUE(form->Dragging);
        EXPECT_EQ(form->LabelMeasure->Caption(), "");
        for (int x : {250, 300, 350, 20})
            apptest::Move(form->PaintBox1, {x, 90});
        apptest::Settle();
        EXPECT_EQ(dialogs.size(), 1 + drag) << "the moves of one drag";
        apptest::Release(form->PaintBox1, {350, 90});
        EXPECT_FALSE(form->Dragging);
        apptest::Move(form->PaintBox1, {400, 90});
        EXPECT_EQ(dialogs.size(), 1 + drag) << "a move after the release";
    }

    Enter(form->EditSampleRate, "44100");
    apptest::Press(form->PaintBox1, {200, 90});
    apptest::Move(form->PaintBox1, {300, 90});
    EXPECT_EQ(form->LabelMeasure->Caption(), "8.00e+00 samples\t1.81e-04 seconds\t5.51e+03 Hz");
    apptest::Release(form->PaintBox1, {300, 90});
    EXPECT_EQ(dialogs.size(), 3u);
}

// The message boxes that really open, as a user meets them: each stays open a few rounds of
// the message loop, in which whileOpen plays the window manager once, and is then closed
// with its OK.
class OpenBoxes {
public:
    explicit OpenBoxes(std::function<void()> whileOpen) : whileOpen_(std::move(whileOpen))
    {
        Application->SetMessageBoxHook(nullptr);
        QObject::connect(&watch_, &QTimer::timeout, [this] { Look(); });
        watch_.start(1);
    }
    // Waits until no box is open and the windows have settled.
    void Settle()
    {
        for (int i = 0; i < 5; ++i) {
            apptest::Settle();
            EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 5000)) << "a box stayed open";
        }
    }
    int opened = 0;
    int mostAtOnce = 0;

private:
    void Look()
    {
        int open = 0;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            if (!box || !box->isVisible())
                continue;
            ++open;
            if (box->property("seen").isNull()) {
                box->setProperty("seen", true);
                ++opened;
                rounds_ = 0;
            }
        }
        mostAtOnce = std::max(mostAtOnce, open);
        auto* top = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!top)
            return;
        if (++rounds_ == 2)
            QTimer::singleShot(0, whileOpen_); // a dialog that it opens leaves the watch going
        else if (rounds_ > 10)
            QTest::keyClick(top, Qt::Key_Return);
    }
    std::function<void()> whileOpen_;
    QTimer watch_;
    int rounds_ = 0;
};

using LabFaultTest = apptest::LabWindows;

// Enter with "nan" in the lab's "Filter Order", and a click on "Remove Delay": each is one
// action of the user's and opens one dialog, also when the fault comes from the time view's
// paint, whose dialog opens after the paint, and the window manager resizes the main window
// while that dialog is open, with a text in a field there that faults when it is read.
TEST_F(LabFaultTest, AnActionWhosePaintFaultsOpensOneDialogWhateverFaultsWhileItIsOpen)
{
    apptest::Key(form->EditSampleRate, Qt::Key_F2);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lab));
    apptest::Settle();
    // A tone far above the sample rate: the main window draws it, the lab's Butterworth
    // filter faults in the time view's paint (and its readouts do not).
    Enter(form->EditSignalFrequency, "1e308");
    auto* reconstruction = Find<QComboBox>("ComboReconstruction");
    reconstruction->setFocus();
    for (int i = reconstruction->currentIndex(); i < 3; ++i)
        QTest::keyClick(reconstruction, Qt::Key_Down);
    apptest::Settle();
    ASSERT_EQ(lab->State().Settings.Reconstruction, dsp::ReconstructionKind::Butterworth);
    ASSERT_EQ(dialogs.size(), 1u) << "the numbers no longer fault in the lab's paint: choose others";
    EXPECT_EQ(dialogs[0].Text, "Invalid floating point operation");
    EXPECT_FALSE(dialogs[0].DuringPaint);
    EXPECT_NE(Find<QLabel>("ValueErrorRms")->text(), "");

    QWidget* mainWindow = qtbridge::WidgetOf(form)->window();
    int resizes = 0;
    OpenBoxes boxes([&] { mainWindow->resize(++resizes % 2 ? 700 : 636, 433); });
    auto* order = Find<QLineEdit>("EditOrder");
    auto* removeDelay = Find<QCheckBox>("CheckRemoveDelay");
    struct Action {
        const char* Name;
        TEdit* TAliasForm::*Field; // typed into in the main window, not entered: the resize reads it
        const char* Typed;
        std::function<void()> Do;
    };
    const Action actions[] = {
        {"Enter with nan in Filter Order", &TAliasForm::EditViewportCycles, "1e400",
            [&] {
                order->setFocus();
                order->selectAll();
                QTest::keyClicks(order, "nan");
                QTest::keyClick(order, Qt::Key_Return);
            }},
        {"a click on Remove Delay", &TAliasForm::EditSignalPhase, "1e400",
            [&] { QTest::mouseClick(removeDelay, Qt::LeftButton, Qt::NoModifier, QPoint(6, removeDelay->height() / 2)); }},
    };
    for (const Action& action : actions) {
        const int resizesBefore = resizes;
        SCOPED_TRACE(action.Name);
        apptest::Retype(form->*action.Field, action.Typed);
        boxes.Settle();
        boxes.opened = boxes.mostAtOnce = 0;
        action.Do();
        boxes.Settle();
        EXPECT_EQ(boxes.opened, 1);
        EXPECT_EQ(boxes.mostAtOnce, 1);
        EXPECT_EQ(resizes, resizesBefore + 1) << "the main window was resized under the dialog";
    }
    EXPECT_EQ(order->text(), "4");
    EXPECT_TRUE(lab->State().Settings.RemoveDelay);
    // The fixture's catch again, for what its end may raise.
    Application->SetMessageBoxHook([this](const std::string& caption, const std::string& text) {
        dialogs.push_back({caption, text, Application->Painting()});
    });
}

} // namespace
