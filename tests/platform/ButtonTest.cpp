// The push button: pushed and focused states reported to an owner-drawn button, clicks by
// mouse, space, Enter, Escape and accelerator, and the active-button rule.

#include "platform/Button.h"
#include "platform/Edit.h"

#include "PlatformTestSupport.h"

#include <QDialog>
#include <QTimer>

#include <string>
#include <vector>

using namespace platform_test;

namespace {

// An owner-drawn button that records what the platform tells it.
class Drawn : public TButton {
public:
    // The flag picks the answer to a double click: false leaves the second press to TButton, true
    // handles it as one more press.
    explicit Drawn(TComponent* owner, bool pushOnDoubleClick = false)
        : TButton(owner), pushOnDoubleClick_(pushOnDoubleClick)
    {
    }
    // One entry is added per draw, so the tests check the order and the number of repaints: an
    // extra draw with an unchanged state makes the comparison fail.
    std::vector<unsigned> states; // item state of each draw notification
    std::vector<bool> styles;     // each active flag handed to the hook
    int measured = 0;
    int enabledChanges = 0;
    int fontChanges = 0;
    int clicks = 0;
    // Counted before the base call, so the count is already up to date when the base class runs
    // what hangs on the click.
    void Click() override
    {
        ++clicks;
        TButton::Click();
    }

protected:
    void CreateParams(TCreateParams& Params) override
    {
        TButton::CreateParams(Params);
        // Added after the base call, so that whatever the base class writes to Style cannot drop
        // the bit.
        Params.Style |= BS_OWNERDRAW;
    }
    void CNDrawItem(TDrawItemStruct& item) override
    {
        EXPECT_EQ(item.hwndItem, this);
        EXPECT_EQ(item.rcItem, ClientRect());
        // Only these three bits are kept, so any other state bit in the notification cannot upset
        // the exact comparisons in the tests.
        states.push_back(item.itemState & (ODS_SELECTED | ODS_FOCUS | ODS_DISABLED));
        TCanvas canvas;
        // The canvas only borrows the notification's device context, and the handle is taken away
        // again below, before the local canvas is destroyed.
        SetCanvasHandle(canvas, item.hDC);
        // The colour makes the state readable from the screen: a grabbed pixel is red while the
        // button is pushed and lime otherwise.
        canvas.Brush.SetColor((item.itemState & ODS_SELECTED) ? clRed : clLime);
        canvas.FillRect(item.rcItem);
        SetCanvasHandle(canvas, nullptr);
    }
    void CNMeasureItem(TMeasureItemStruct&) override { ++measured; }
    // Records the flag and does not call the base class, so these buttons keep their look
    // whichever of them is active.
    void SetButtonStyle(bool ADefault) override { styles.push_back(ADefault); }
    void WMLButtonDblClk(TShiftState shift, int x, int y) override
    {
        if (pushOnDoubleClick_)
            WMLButtonDown(shift, x, y);
        else
            TButton::WMLButtonDblClk(shift, x, y);
    }
    void CMEnabledChanged() override
    {
        ++enabledChanges;
        TButton::CMEnabledChanged();
    }
    void CMFontChanged() override
    {
        ++fontChanges;
        TButton::CMFontChanged();
    }

private:
    bool pushOnDoubleClick_;
};

constexpr unsigned kFocus = ODS_FOCUS;
// A button pushed by mouse or space also holds the focus, hence both bits.
constexpr unsigned kPushed = ODS_SELECTED | ODS_FOCUS;

} // namespace

// The form owns the three controls and the pointers here only refer to them. The tests rely on the
// order of creation: the field comes first and has the focus once the form is active, and Tab then
// goes from the field to "OK", to "Go" and round again.
struct Buttons : FormFixture {
    void SetUp() override
    {
        FormFixture::SetUp();
        edit = new TEdit(form.get());
        edit->SetParent(form.get());
        edit->SetBounds(10, 10, 80, 22);
        ok = new Drawn(form.get());
        ok->SetParent(form.get());
        ok->SetBounds(10, 50, 75, 25);
        ok->SetCaption("OK");
        ok->SetDefault(true);
        other = new Drawn(form.get());
        other->SetParent(form.get());
        other->SetBounds(100, 50, 75, 25);
        other->SetCaption("&Go");
        ShowAndActivate(*form);
    }
    // Drops what showing the form and earlier steps recorded, so that a test can compare whole
    // lists. The counters are not reset: clicks, measured and the change counts run from the start
    // of the test.
    void Forget()
    {
        for (Drawn* b : {ok, other}) {
            b->states.clear();
            b->styles.clear();
        }
    }
    TEdit* edit = nullptr;
    Drawn* ok = nullptr;
    Drawn* other = nullptr;
};

TEST_F(Buttons, MouseReportsPushedAndFocusedAndClicksOnReleaseOverIt)
{
    ASSERT_TRUE(edit->Focused());
    Forget();
    QTest::mousePress(W(other), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(other->Focused());
    // The press moves the focus before it pushes, so two draws arrive: focused, then pushed and
    // focused.
    EXPECT_EQ(other->states, (std::vector<unsigned>{kFocus, kPushed}));
    EXPECT_EQ(PixelAt(qtbridge::Grab(other), 3, 3), clRed) << "drawn through the device context";

    // The button is 75 wide, so x = 200 lies outside it. Leaving while the mouse is held draws it
    // unpushed, coming back draws it pushed, and the release draws it unpushed again: three more
    // entries after the first two. Grabbing the pixels adds none.
    QTest::mouseMove(W(other), QPoint(200, 5)); // held, off the button
    QTest::mouseMove(W(other), QPoint(6, 6));   // and back
    QTest::mouseRelease(W(other), Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_EQ(other->states, (std::vector<unsigned>{kFocus, kPushed, kFocus, kPushed, kFocus}));
    EXPECT_EQ(other->clicks, 1);
    EXPECT_EQ(PixelAt(qtbridge::Grab(other), 3, 3), clLime);

    QTest::mousePress(W(other), Qt::LeftButton, {}, QPoint(5, 5));
    // The earlier click stays the only one: a release outside cancels the push, and the last draw
    // shows the button merely focused.
    QTest::mouseRelease(W(other), Qt::LeftButton, {}, QPoint(200, 5)); // released off it
    EXPECT_EQ(other->clicks, 1);
    EXPECT_EQ(other->states.back(), kFocus);
}

TEST_F(Buttons, SpaceBarPushesWhileHeldAndClicksOnRelease)
{
    other->SetFocus();
    Forget();
    QTest::keyPress(W(other), Qt::Key_Space);
    // The button had the focus before the lists were cleared, so the first entry is already the
    // pushed state.
    EXPECT_EQ(other->states, (std::vector<unsigned>{kPushed}));
    EXPECT_EQ(other->clicks, 0);
    QTest::keyRelease(W(other), Qt::Key_Space);
    EXPECT_EQ(other->states, (std::vector<unsigned>{kPushed, kFocus}));
    EXPECT_EQ(other->clicks, 1);
}

TEST_F(Buttons, FocusChangesAreDrawNotificationsToo)
{
    Forget();
    other->SetFocus();
    edit->SetFocus();
    // Gaining the focus gives one draw with the focus bit, losing it one draw with none of the
    // three bits.
    EXPECT_EQ(other->states, (std::vector<unsigned>{kFocus, 0u}));
}

TEST_F(Buttons, ActiveFlagFollowsTheFocus)
{
    // Focus in the field: the default button is the active one.
    EXPECT_TRUE(ok->Active());
    EXPECT_FALSE(other->Active());
    Forget();
    QTest::keyClick(W(edit), Qt::Key_Tab); // to "OK"
    EXPECT_TRUE(ok->Focused());
    // Each button's hook is called once although neither flag changes: "OK" was active as the
    // default button and stays so as the focused one.
    EXPECT_EQ(ok->styles, (std::vector<bool>{true}));
    EXPECT_EQ(other->styles, (std::vector<bool>{false}));
    QTest::keyClick(W(ok), Qt::Key_Tab); // to "Go": a focused button is the active one
    EXPECT_TRUE(other->Focused());
    EXPECT_FALSE(ok->Active());
    EXPECT_TRUE(other->Active());
    QTest::keyClick(W(other), Qt::Key_Tab); // round to the field
    EXPECT_TRUE(edit->Focused());
    // With no button focused, the active flag falls back to the default button.
    EXPECT_TRUE(ok->Active());
    EXPECT_FALSE(other->Active());
    EXPECT_EQ(ok->styles.back(), true);
    EXPECT_EQ(other->styles.back(), false);
}

TEST_F(Buttons, EnterPushesTheActiveButtonEscapeTheCancelButton)
{
    QTest::keyClick(W(edit), Qt::Key_Return);
    EXPECT_EQ(ok->clicks, 1);
    EXPECT_EQ(other->clicks, 0);
    other->SetFocus();
    // The keypad's Enter is a different key code from Return and has to push as well. The focused
    // button takes it, so the default button's count stays at 1.
    QTest::keyClick(W(other), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(ok->clicks, 1);
    EXPECT_EQ(other->clicks, 1);

    edit->SetFocus();
    QTest::keyClick(W(edit), Qt::Key_Escape);
    EXPECT_EQ(other->clicks, 1) << "no cancel button yet";
    // From here Escape clicks this button even while the field has the focus.
    other->SetCancel(true);
    QTest::keyClick(W(edit), Qt::Key_Escape);
    EXPECT_EQ(other->clicks, 2);

    ok->SetEnabled(false);
    QTest::keyClick(W(edit), Qt::Key_Return);
    EXPECT_EQ(ok->clicks, 1) << "a disabled button is not pushed";
}

TEST_F(Buttons, AcceleratorCharacterClicks)
{
    // The G comes from the "&Go" caption. With Alt it reaches the button while the focus is in the
    // field.
    QTest::keyClick(W(edit), Qt::Key_G, Qt::AltModifier);
    EXPECT_EQ(other->clicks, 1);
    QTest::keyClick(W(edit), Qt::Key_G);
    EXPECT_EQ(other->clicks, 1) << "a plain letter belongs to the field";
    EXPECT_EQ(edit->Text(), "g");
    // A button takes no text, so with the focus on one the plain letter is enough; the count goes
    // from 1 to 2.
    ok->SetFocus();
    QTest::keyClick(W(ok), Qt::Key_G);
    EXPECT_EQ(other->clicks, 2) << "but not to a button";
}

TEST_F(Buttons, DoubleClickOnAnOwnerDrawnButtonIsOnePushUnlessTheHookPressesAgain)
{
    DoubleClick(W(other), QPoint(5, 5));
    EXPECT_EQ(other->clicks, 1);

    // The same class with the flag set: the hook turns the second press into a push of its own, so
    // one double click counts 2 instead of 1.
    auto* again = new Drawn(form.get(), /*pushOnDoubleClick=*/true);
    again->SetParent(form.get());
    again->SetBounds(10, 100, 75, 25);
    DoubleClick(W(again), QPoint(5, 5));
    EXPECT_EQ(again->clicks, 2);

    auto* plain = new TButton(form.get());
    plain->SetParent(form.get());
    plain->SetBounds(100, 100, 75, 25);
    int plainClicks = 0;
    plain->OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, plain);
        ++plainClicks;
    };
    DoubleClick(W(plain), QPoint(5, 5));
    EXPECT_EQ(plainClicks, 2) << "a standard button treats the second press as a press";
}

TEST_F(Buttons, NotificationsOfEnabledFontAndMeasure)
{
    EXPECT_EQ(other->measured, 1);
    other->SetEnabled(false);
    EXPECT_EQ(other->enabledChanges, 1);
    other->Repaint();
    // The focus is in the field, so the disabled button is drawn with the disabled bit alone.
    EXPECT_EQ(other->states.back(), ODS_DISABLED);
    TFont font = other->Font();
    font.Color = clYellow;
    other->SetFont(font);
    // Setting an equal font a second time is no change and sends no notification, so the count
    // stays at 1.
    other->SetFont(font);
    EXPECT_EQ(other->fontChanges, 1);
    EXPECT_EQ(other->measured, 1) << "measured once, when the window was made";
}

TEST_F(Buttons, ModalResultOfAButtonReachesItsForm)
{
    // The click alone copies the result to the form, which is not running modally here.
    other->SetModalResult(mrOk);
    QTest::mouseClick(W(other), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(form->ModalResult(), mrOk);
}

// A window of the toolkit's own that it hangs on a form (the message box, an edit field's
// context menu) has its own keys: Enter there closes the box or picks the menu's entry, and
// never pushes the default button of the form behind it, whose click could fault again and
// open one more box for every Enter.
TEST_F(Buttons, EnterInAMessageBoxOrAContextMenuIsNotTheFormsEnter)
{
    Application->SetMessageBoxHook(nullptr); // a real box this time
    QTimer rescue; // closes the box should Enter not do it
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            box->reject();
    });
    // MessageBox does not return until the box is closed, so both timers are started beforehand
    // and fire while it waits. Should Enter fail, this one ends the wait after two seconds and the
    // test fails instead of hanging.
    rescue.start(2000);
    bool closedByEnter = false;
    // A zero delay runs the function as soon as events are processed again, which is when the box
    // is up. If no box is found, closedByEnter stays false and the check below fails.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box)
            return;
        QTest::keyClick(box, Qt::Key_Return);
        // Read at once after the key, so a box closed later by the rescue timer does not count as
        // closed by Enter.
        closedByEnter = !box->isVisible();
    });
    Application->MessageBox("Floating point overflow", "Corvelle");
    EXPECT_TRUE(closedByEnter);
    EXPECT_EQ(ok->clicks, 0);

    // The click goes to the form's native window and not to the field's widget, so the point in
    // the field is first mapped to the form's coordinates.
    QWindow* window = W(form.get())->windowHandle();
    QTest::mouseClick(window, Qt::RightButton, {}, W(edit)->mapTo(W(form.get()), QPoint(37, 9)));
    QWidget* menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr) << "no context menu";
    // The count has to stay at 0 here too: the default button of the form must not see an Enter
    // typed into the menu.
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_EQ(ok->clicks, 0);
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}
