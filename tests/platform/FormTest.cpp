// Forms: frame and client sizes, placement, resize events, the tab order, modal showing, and
// exceptions from event handlers.

#include "platform/Button.h"
#include "platform/Edit.h"
#include "platform_base/Exceptions.h"
#include "platform/Panel.h"

#include "PlatformTestSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

using namespace platform_test;

// Checks forms against the real Qt widgets behind them: a test sets form properties or acts on the
// widget that W() returns, then compares what the other side reports. Plain tests build their own
// form, while fixture tests share a form with a 300 by 200 client area and captured message boxes.
// TabOrder and Modal extend that fixture with child controls. Steps that depend on focus come
// after ShowAndActivate, and steps meant for a modal dialog are queued before ShowModal, which
// returns only when the dialog ends.
TEST(FormFrame, OuterSizeAndClientSizeDifferByTheFrame)
{
    TForm sizeable(nullptr);
    // The default frame takes 8 pixels of width and 23 of height: 644 - 8 = 636 and 456 - 23 =
    // 433.
    sizeable.SetBounds(0, 0, 644, 456);
    EXPECT_EQ(sizeable.ClientWidth(), 636);
    EXPECT_EQ(sizeable.ClientHeight(), 433);

    TForm fixed(nullptr);
    fixed.SetBorderStyle(bsSingle);
    // The border style is already set, so each client size grows the outer size by the single
    // frame's margins: 549 becomes 555 and 377 becomes 398.
    fixed.SetClientWidth(549);
    fixed.SetClientHeight(377);
    EXPECT_EQ(fixed.ClientWidth(), 549);
    EXPECT_EQ(fixed.ClientHeight(), 377);
    EXPECT_EQ(fixed.Width(), 549 + 3 + 3);
    EXPECT_EQ(fixed.Height(), 377 + 18 + 3);

    fixed.SetPosition(poDesigned);
    fixed.SetLeft(46);
    fixed.SetTop(22);
    fixed.Show();
    QWidget* window = W(&fixed);
    EXPECT_EQ(window->size(), QSize(549, 377)) << "the window's inside is the client area";
    // Equal minimum and maximum sizes are how Qt pins a window to one size.
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "a single border is not sizeable";
    EXPECT_EQ(fixed.Left(), 46);
    EXPECT_EQ(fixed.Top(), 22);
}

TEST(FormFrame, LeftAndTopFollowTheWindowMovedByTheUser)
{
    TForm form(nullptr);
    form.SetBounds(30, 40, 300, 200);
    form.SetPosition(poDesigned);
    form.SetLeft(30);
    form.SetTop(40);
    form.Show();
    // As a window manager moves it when the user drags its title bar.
    W(&form)->move(210, 120);
    // Lets pending window events arrive before the form's position is read back.
    QCoreApplication::processEvents();
    EXPECT_EQ(form.Left(), 210);
    EXPECT_EQ(form.Top(), 120);
    EXPECT_EQ(form.Width(), 300) << "a move keeps the size";
}

TEST(FormFrame, ScreenCentredFormIsCentredWhenShown)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    form.SetPosition(poScreenCenter);
    form.Show();
    // The available area may not start at 0, 0, so its origin is added. An area 800 wide starting
    // at 0 puts the 300 wide form at 250.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(form.Left(), area.x() + (area.width() - 300) / 2);
    EXPECT_EQ(form.Top(), area.y() + (area.height() - 200) / 2);
}

TEST_F(FormFixture, ResizeEventOnShowAndOnEveryNewSizeWithChildrenRealigned)
{
    auto* fill = new TPanel(form.get());
    fill->SetParent(form.get());
    fill->SetAlign(alClient);
    std::vector<int> widths;
    form->OnResize = [&](TObject* sender) {
        EXPECT_EQ(sender, form.get());
        widths.push_back(form->ClientWidth());
    };
    form->SetWidth(400); // not shown yet: no event
    EXPECT_TRUE(widths.empty());
    ShowAndActivate(*form);
    // Showing reports the size once, although the width changed earlier. The outer 400 less the
    // frame's 8 gives the 392 below.
    ASSERT_EQ(widths.size(), 1u);
    EXPECT_EQ(widths[0], 392);

    // The user drags the frame.
    W(form.get())->resize(500, 250);
    Pump();
    ASSERT_EQ(widths.size(), 2u);
    // The widget covers only the client area, so resizing it to 500 by 250 makes the form 508 by
    // 273 outside.
    EXPECT_EQ(widths[1], 500);
    EXPECT_EQ(form->Width(), 508);
    EXPECT_EQ(form->Height(), 273);
    EXPECT_EQ(fill->BoundsRect(), (TRect{0, 0, 500, 250}));
}

// Panels in tab order 1 and 0, fields inside the first one in tab order 1 and 0.
struct TabOrder : FormFixture {
    void SetUp() override
    {
        // The base creates the form that owns the controls below, so it must run first.
        FormFixture::SetUp();
        fields = new TPanel(form.get());
        fields->SetParent(form.get());
        fields->SetBounds(0, 0, 300, 100);
        first = new TEdit(fields);
        first->SetName("first");
        first->SetParent(fields);
        second = new TEdit(fields);
        second->SetName("second");
        second->SetParent(fields);
        second->SetTop(30);
        // Taking place 0 pushes the earlier field to 1, so tab order is the reverse of creation
        // order and a test can tell them apart.
        second->SetTabOrder(0);
        buttons = new TPanel(form.get());
        buttons->SetParent(form.get());
        buttons->SetBounds(0, 100, 300, 100);
        buttons->SetTabOrder(0);
        button = new TButton(buttons);
        button->SetName("button");
        button->SetParent(buttons);
        skipped = new TEdit(buttons);
        skipped->SetParent(buttons);
        skipped->SetTop(40);
        // Still visible and enabled, so only the missing tab stop can keep Tab away from it.
        skipped->SetTabStop(false);
    }
    std::string FocusName()
    {
        TControl* c = qtbridge::ControlOf(QApplication::focusWidget());
        return c ? c->Name() : "none";
    }
    TPanel* fields = nullptr;
    TPanel* buttons = nullptr;
    TEdit* first = nullptr;
    TEdit* second = nullptr;
    TButton* button = nullptr;
    TEdit* skipped = nullptr;
};

TEST_F(TabOrder, FocusRunsByTabOrderThroughNestedWindowsAndStartsAtTheFirst)
{
    ShowAndActivate(*form);
    EXPECT_EQ(FocusName(), "button");
    std::vector<std::string> forward;
    // Starting at the button, Tab passes the field without a tab stop, runs through the other
    // panel and wraps round; the fourth press shows the cycle repeating.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward.push_back(FocusName());
    }
    EXPECT_EQ(forward, (std::vector<std::string>{"second", "first", "button", "second"}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(FocusName(), "button");
    EXPECT_EQ(form->ActiveControl(), button);
}

TEST_F(TabOrder, HiddenOrDisabledControlsAreSkippedAndCannotTakeTheFocus)
{
    second->SetEnabled(false);
    // Only the panel is hidden, yet the button inside it must refuse the focus too.
    buttons->SetVisible(false);
    ShowAndActivate(*form);
    EXPECT_EQ(FocusName(), "first");
    EXPECT_FALSE(button->CanFocus());
    EXPECT_THROW(button->SetFocus(), EInvalidOperation);
    // One focusable field remains, so Tab comes back to it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(FocusName(), "first");
}

struct Modal : FormFixture {
    void SetUp() override
    {
        FormFixture::SetUp();
        mainButton = new TButton(form.get());
        mainButton->SetParent(form.get());
        mainButton->OnClick = [this](TObject*) { ++mainClicks; };
        // The dialog has no owner; the fixture's pointer frees it.
        dialog = std::make_unique<TForm>(nullptr);
        dialog->SetBounds(50, 50, 200, 120);
        ok = new TButton(dialog.get());
        ok->SetParent(dialog.get());
        // Clicking this button is what ends the modal loop with mrOk.
        ok->SetModalResult(mrOk);
        ShowAndActivate(*form);
    }
    // Runs `step` inside the modal loop, as soon as it runs.
    static void Soon(std::function<void()> step) { QTimer::singleShot(0, std::move(step)); }
    TButton* mainButton = nullptr;
    int mainClicks = 0;
    std::unique_ptr<TForm> dialog;
    TButton* ok = nullptr;
};

TEST_F(Modal, OtherWindowsTakeNoInputAndTheResultEndsTheLoop)
{
    bool wasVisible = false;
    Soon([&] {
        // Starts false, so the later check also proves that this step ran inside the loop.
        wasVisible = dialog->Visible();
        QTest::mouseClick(W(mainButton), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::keyClick(W(mainButton), Qt::Key_Space);
        // Must come last, because it ends the loop that the blocked inputs are tested in.
        QTest::mouseClick(W(ok), Qt::LeftButton, {}, QPoint(5, 5));
    });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_TRUE(wasVisible);
    EXPECT_EQ(mainClicks, 0);
    EXPECT_FALSE(dialog->Visible());
    EXPECT_FALSE(W(dialog.get())->isVisible());

    // The same click now counts, which shows that the earlier one was blocked and did not simply
    // miss the button.
    QTest::mouseClick(W(mainButton), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(mainClicks, 1) << "input is back once the modal form is gone";
}

TEST_F(Modal, ClosingTheWindowHidesItAndReturnsCancelAndItCanBeShownAgain)
{
    Soon([&] { W(dialog.get())->close(); });
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    EXPECT_FALSE(dialog->Visible());
    // The first step fired once and is spent, so the second showing needs its own or the loop
    // would not end.
    Soon([&] { dialog->Close(); });
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    EXPECT_EQ(dialog->Left(), 50) << "it keeps its place";
}

TEST_F(Modal, AVisibleFormCannotBeMadeModal)
{
    dialog->Show();
    EXPECT_THROW(dialog->ShowModal(), EInvalidOperation);
}

TEST_F(FormFixture, ExceptionFromAClickHandlerIsShownAndTheFormGoesOn)
{
    auto* button = new TButton(form.get());
    button->SetParent(form.get());
    int clicks = 0;
    button->OnClick = [&](TObject*) {
        // Counted before the throw, so the total shows how often the handler was entered.
        ++clicks;
        throw EOverflow();
    };
    ShowAndActivate(*form);
    // The exception has to be caught before it reaches this call, or the second click would never
    // be sent.
    QTest::mouseClick(W(button), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(W(button), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(messages.shown, (std::vector<std::string>{"Test_platform: Floating point overflow",
                                  "Test_platform: Floating point overflow"}));
    // The throw must not leave the button drawn as held down.
    EXPECT_FALSE(button->Pushed());
}

TEST(ApplicationTitle, DefaultsToTheExecutableNameWithOneCapital)
{
    // This title is also the caption in front of the exception messages expected above.
    EXPECT_EQ(Application->Title(), "Test_platform");
}
