// Mouse delivery: enter and leave as the control under the pointer changes, the capture of
// a left press, and clicks of window-less controls.

#include "platform/GraphicControl.h"
#include "platform/PaintBox.h"
#include "platform/Panel.h"

#include "PlatformTestSupport.h"

#include <QTimer>

#include <string>
#include <vector>

using namespace platform_test;

namespace {

std::vector<std::string> heard;

std::string NameOf(const TControl* control) { return control ? control->Name() : "none"; }

class ListeningPanel : public TPanel {
public:
    explicit ListeningPanel(TComponent* owner) : TPanel(owner) {}

protected:
    void CMMouseEnter(TControl* Source) override
    {
        heard.push_back(Name() + " hears enter " + NameOf(Source));
        TPanel::CMMouseEnter(Source);
    }
    void CMMouseLeave(TControl* Source) override
    {
        heard.push_back(Name() + " hears leave " + NameOf(Source));
        TPanel::CMMouseLeave(Source);
    }
};

// Handles the notifications as an indicator does: the base first, then its own event.
class Lamp : public TGraphicControl {
public:
    explicit Lamp(TComponent* owner) : TGraphicControl(owner) {}

protected:
    void CMMouseEnter(TControl* Source) override
    {
        TGraphicControl::CMMouseEnter(Source);
        heard.push_back(Name() + " entered");
    }
    void CMMouseLeave(TControl* Source) override
    {
        TGraphicControl::CMMouseLeave(Source);
        heard.push_back(Name() + " left");
    }
};

} // namespace

struct Mouse : FormFixture {
    void SetUp() override
    {
        FormFixture::SetUp();
        heard.clear();
        panel = new ListeningPanel(form.get());
        panel->SetName("panel");
        panel->SetParent(form.get());
        panel->SetBounds(10, 10, 100, 60);
        lamp = new Lamp(form.get());
        lamp->SetName("lamp");
        lamp->SetParent(panel);
        lamp->SetBounds(20, 20, 16, 16);
        other = new Lamp(form.get());
        other->SetName("other");
        other->SetParent(panel);
        other->SetBounds(50, 20, 16, 16);
        ShowAndActivate(*form);
    }
    // Moves the pointer to a point of the form's client area.
    void MoveTo(int x, int y) { QTest::mouseMove(W(form.get()), QPoint(x, y)); }
    ListeningPanel* panel = nullptr;
    Lamp* lamp = nullptr;
    Lamp* other = nullptr;
};

TEST_F(Mouse, EnterAndLeaveOnceEachLeaveFirstAndThroughTheParent)
{
    MoveTo(15, 15); // over the panel
    MoveTo(35, 35); // over the lamp
    MoveTo(36, 36); // still over it
    MoveTo(65, 35); // over the other lamp
    MoveTo(100, 65); // back over the panel
    MoveTo(200, 150); // over the form
    EXPECT_EQ(heard, (std::vector<std::string>{
                         "panel hears enter panel",
                         "panel hears leave panel",
                         "panel hears enter lamp",
                         "lamp entered",
                         "panel hears leave lamp",
                         "lamp left",
                         "panel hears enter other",
                         "other entered",
                         "panel hears leave other",
                         "other left",
                         "panel hears enter panel",
                         "panel hears leave panel",
                     }));
}

TEST_F(Mouse, PointerLeavingTheWindowLeavesTheControl)
{
    MoveTo(35, 35);
    heard.clear();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(W(form.get()), &leave);
    EXPECT_EQ(heard, (std::vector<std::string>{"panel hears leave lamp", "lamp left"}));
}

TEST_F(Mouse, ClickIsAPressAndAReleaseOverTheSameControl)
{
    int clicks = 0;
    int doubles = 0;
    lamp->OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, lamp);
        ++clicks;
    };
    lamp->OnDblClick = [&](TObject*) { ++doubles; };
    QTest::mouseClick(W(lamp), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(clicks, 1);

    QTest::mousePress(W(lamp), Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseRelease(W(lamp), Qt::LeftButton, {}, QPoint(40, 4)); // released off it
    EXPECT_EQ(clicks, 1);

    QTest::mouseClick(W(lamp), Qt::RightButton, {}, QPoint(4, 4));
    EXPECT_EQ(clicks, 1) << "only the left button clicks";

    DoubleClick(W(lamp), QPoint(4, 4));
    EXPECT_EQ(clicks, 2) << "the second press of a double click is no click";
    EXPECT_EQ(doubles, 1);
}

struct PaintBoxMouse : FormFixture {
    void SetUp() override
    {
        FormFixture::SetUp();
        box = new TPaintBox(form.get());
        box->SetParent(form.get());
        box->SetBounds(50, 40, 100, 80);
        box->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
            log.push_back("down " + Button(b) + Shift(s) + " " + std::to_string(x) + "," + std::to_string(y));
        };
        box->OnMouseMove = [this](TObject*, TShiftState s, int x, int y) {
            log.push_back("move" + Shift(s) + " " + std::to_string(x) + "," + std::to_string(y));
        };
        box->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
            log.push_back("up " + Button(b) + Shift(s) + " " + std::to_string(x) + "," + std::to_string(y));
        };
        ShowAndActivate(*form);
    }
    static std::string Button(TMouseButton b) { return b == mbLeft ? "left" : b == mbRight ? "right" : "middle"; }
    static std::string Shift(TShiftState s)
    {
        std::string text;
        if (s & ssShift)
            text += " shift";
        if (s & ssLeft)
            text += " +L";
        if (s & ssRight)
            text += " +R";
        return text;
    }
    // The toolkit sends every event of a press to the widget pressed, wherever the pointer is.
    void Press(Qt::MouseButton b, QPoint p) { QTest::mousePress(W(box), b, {}, p); }
    void Move(QPoint p) { QTest::mouseMove(W(box), p); }
    void Release(Qt::MouseButton b, QPoint p) { QTest::mouseRelease(W(box), b, {}, p); }
    TPaintBox* box = nullptr;
    std::vector<std::string> log;
};

TEST_F(PaintBoxMouse, LeftPressCapturesMovesAndReleaseOutside)
{
    Press(Qt::LeftButton, QPoint(10, 20));
    Move(QPoint(130, 20));  // right of the box, over the form
    Move(QPoint(-60, 200)); // outside the window
    Release(Qt::LeftButton, QPoint(-60, 200));
    Move(QPoint(-70, 200)); // no capture any more
    EXPECT_EQ(log, (std::vector<std::string>{
                       "down left +L 10,20",
                       "move +L 130,20",
                       "move +L -60,200",
                       "up left -60,200",
                   }));
}

TEST_F(PaintBoxMouse, OtherButtonsCaptureNothing)
{
    Press(Qt::RightButton, QPoint(10, 20));
    Move(QPoint(130, 20));                    // over the form: not the box's
    Release(Qt::RightButton, QPoint(130, 20)); // released there: the box never hears it
    Move(QPoint(30, 20));                     // back over the box
    EXPECT_EQ(log, (std::vector<std::string>{"down right +R 10,20", "move 30,20"}));
}

TEST_F(PaintBoxMouse, ShiftKeysAndHeldButtonsAreReported)
{
    QTest::mousePress(W(box), Qt::LeftButton, Qt::ShiftModifier, QPoint(1, 2));
    QTest::mouseRelease(W(box), Qt::LeftButton, Qt::ShiftModifier, QPoint(1, 2));
    EXPECT_EQ(log, (std::vector<std::string>{"down left shift +L 1,2", "up left shift 1,2"}));
}

// A release that the toolkit never delivers (here: a right press held while a modal window
// comes up and takes a left click) must not leave the capture behind: the next press over a
// control goes to that control, not to the one in the window that has gone. The events come
// through the windows, as the window system sends them.
TEST_F(PaintBoxMouse, ACaptureWhoseReleaseWasLostEndsWithTheNextPress)
{
    TForm dialog(nullptr);
    dialog.SetBounds(400, 10, 200 + 8, 100 + 23);
    auto* pad = new TPaintBox(&dialog);
    pad->SetParent(&dialog);
    pad->SetBounds(10, 10, 100, 50);
    int padPresses = 0;
    pad->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++padPresses; };

    QWindow* window = W(form.get())->windowHandle();
    const QPoint inBox = W(box)->mapTo(W(form.get()), QPoint(10, 20));
    QTest::mousePress(window, Qt::RightButton, {}, inBox);
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(W(&dialog)->windowHandle(), Qt::LeftButton, {}, W(pad)->mapTo(W(&dialog), QPoint(20, 20)));
        dialog.Close();
    });
    dialog.ShowModal();
    QTest::mouseRelease(window, Qt::RightButton, {}, inBox);
    ASSERT_EQ(padPresses, 1);

    log.clear();
    QTest::mouseClick(window, Qt::LeftButton, {}, inBox);
    EXPECT_EQ(padPresses, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"down left +L 10,20", "up left 10,20"}));
}
