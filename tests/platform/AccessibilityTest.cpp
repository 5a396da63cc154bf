// What assistive technology sees of the controls, through the toolkit's accessibility
// interfaces, and the Alt key that clicks a control without changing its caption.

#include "platform/Button.h"
#include "platform/Edit.h"
#include "platform/GraphicControl.h"
#include "platform/Label.h"
#include "platform/Panel.h"

#include "PlatformTestSupport.h"

#include <QAccessible>

using namespace platform_test;

namespace {

// A window-less switch that counts its clicks and reports an on/off state.
class Switch : public TGraphicControl {
public:
    explicit Switch(TComponent* owner) : TGraphicControl(owner) { SetAccessibleRole(arCheckBox); }
    bool AccessibleChecked() const override { return on; }
    void Click() override
    {
        ++clicks;
        on = !on;
        AccessibleStateChanged();
        TGraphicControl::Click();
    }
    int clicks = 0;
    bool on = false;
};

QAccessibleInterface* Accessible(const TControl* control)
{
    return QAccessible::queryAccessibleInterface(qtbridge::WidgetOf(control));
}

std::string Name(const TControl* control) { return Accessible(control)->text(QAccessible::Name).toStdString(); }

struct Controls : FormFixture {
    void SetUp() override
    {
        FormFixture::SetUp();
        form->SetCaption("Window");
        panel = new TPanel(form.get());
        panel->SetParent(form.get());
        panel->SetBounds(0, 0, 300, 100);
        edit = new TEdit(form.get());
        edit->SetParent(panel);
        edit->SetBounds(10, 10, 80, 22);
        edit->SetText("44.1e3");
        label = new TLabel(form.get());
        label->SetParent(panel);
        label->SetBounds(100, 10, 80, 14);
        label->SetCaption("Rate &&c:");
        button = new TButton(form.get());
        button->SetParent(form.get());
        button->SetBounds(10, 120, 75, 25);
        button->SetCaption("&Go");
        button->OnClick = [this](TObject*) { ++buttonClicks; };
        lamp = new Switch(form.get());
        lamp->SetParent(panel);
        lamp->SetBounds(200, 10, 16, 16);
        lamp->SetClickKey('o');
        ShowAndActivate(*form);
        edit->SetFocus();
        Pump();
    }
    TPanel* panel = nullptr;
    TEdit* edit = nullptr;
    TLabel* label = nullptr;
    TButton* button = nullptr;
    Switch* lamp = nullptr;
    int buttonClicks = 0;
};

} // namespace

TEST_F(Controls, EachClassHasItsRoleAndANameFromItsCaption)
{
    struct Case {
        const TControl* control;
        QAccessible::Role role;
        const char* name;
    };
    const Case cases[] = {
        {form.get(), QAccessible::Window, "Window"},
        {panel, QAccessible::Pane, ""},
        {edit, QAccessible::EditableText, ""}, // the field's text is its value, not its name
        {label, QAccessible::StaticText, "Rate &c:"},
        {button, QAccessible::PushButton, "Go"},
        {lamp, QAccessible::CheckBox, ""},
    };
    for (const Case& c : cases) {
        QAccessibleInterface* accessible = Accessible(c.control);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), c.role) << c.name;
        EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), c.name);
    }
    EXPECT_EQ(Accessible(edit)->text(QAccessible::Value).toStdString(), "44.1e3");

    // A set name replaces the caption, also on the field's line edit, and stays when the
    // caption or the text changes; an unset name follows the caption.
    edit->SetAccessibleName("Sample Rate");
    edit->SetAccessibleDescription("Samples per second");
    edit->SetText("48e3");
    EXPECT_EQ(Name(edit), "Sample Rate");
    EXPECT_EQ(Accessible(edit)->text(QAccessible::Description).toStdString(), "Samples per second");
    label->SetCaption("8.00e+00 samples\t1.81e-04 seconds");
    EXPECT_EQ(Name(label), "8.00e+00 samples\t1.81e-04 seconds");
    button->SetAccessibleName("Start");
    button->SetCaption("&Stop");
    EXPECT_EQ(Name(button), "Start");
}

// The tree runs from the window through the panel to the controls on it.
TEST_F(Controls, TheTreeReachesEveryControlFromItsWindow)
{
    QAccessibleInterface* window = Accessible(form.get());
    QAccessibleInterface* pane = Accessible(panel);
    EXPECT_GE(window->indexOfChild(pane), 0);
    EXPECT_GE(window->indexOfChild(Accessible(button)), 0);
    for (const TControl* onPanel : {static_cast<const TControl*>(label), static_cast<const TControl*>(lamp)})
        EXPECT_GE(pane->indexOfChild(Accessible(onPanel)), 0);
    EXPECT_EQ(Accessible(lamp)->parent(), pane);
}

TEST_F(Controls, ASwitchReportsItsStateAndItsActionsClickIt)
{
    QAccessibleInterface* accessible = Accessible(lamp);
    EXPECT_TRUE(accessible->state().checkable);
    EXPECT_FALSE(accessible->state().checked);
    EXPECT_EQ(accessible->text(QAccessible::Value).toStdString(), "off");
    EXPECT_EQ(accessible->text(QAccessible::Accelerator).toStdString(), "Alt+O");
    QAccessibleActionInterface* actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    actions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(lamp->clicks, 1);
    EXPECT_TRUE(accessible->state().checked);
    EXPECT_EQ(actions->keyBindingsForAction(QAccessibleActionInterface::toggleAction()), QStringList{"Alt+O"});

    Accessible(button)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(buttonClicks, 1);
    // A label has nothing to do, and a disabled control is not clicked.
    EXPECT_TRUE(Accessible(label)->actionInterface()->actionNames().isEmpty());
    lamp->SetEnabled(false);
    actions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(lamp->clicks, 1);
}

// Alt with the key clicks the control from wherever the focus is, in either case; the
// focus stays and the field takes no character. Without Alt the key is typed; a hidden or
// disabled control, or one on a disabled panel, is not clicked.
TEST_F(Controls, AltWithTheClickKeyClicksTheControl)
{
    QTest::keyClick(W(edit), Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(lamp->clicks, 1);
    button->SetFocus();
    QTest::keyClick(W(button), Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(lamp->clicks, 2);
    EXPECT_TRUE(button->Focused());
    edit->SetFocus();
    Pump();
    EXPECT_EQ(edit->Text(), "44.1e3");

    QTest::keyClick(W(edit), Qt::Key_O);
    EXPECT_EQ(lamp->clicks, 2);
    EXPECT_EQ(edit->Text(), "44.1e3o");

    lamp->Hide();
    QTest::keyClick(W(edit), Qt::Key_O, Qt::AltModifier);
    lamp->Show();
    lamp->SetEnabled(false);
    QTest::keyClick(W(edit), Qt::Key_O, Qt::AltModifier);
    lamp->SetEnabled(true);
    panel->SetEnabled(false);
    QTest::keyClick(W(button), Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(lamp->clicks, 2);
    panel->SetEnabled(true);
    QTest::keyClick(W(button), Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(lamp->clicks, 3);
}
