// Creating and destroying windows full of controls many times leaves no control, widget or
// timer behind, whichever way they are freed.

#include "platform/Button.h"
#include "platform/Edit.h"
#include "platform/Label.h"
#include "platform/PaintBox.h"
#include "platform/Panel.h"
#include "platform/Shape.h"
#include "platform/Timer.h"

#include "PlatformTestSupport.h"

using namespace platform_test;

namespace {

void BuildWindow(TForm& form)
{
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetAlign(alClient);
    auto* edit = new TEdit(&form);
    edit->SetParent(panel);
    auto* button = new TButton(&form);
    button->SetParent(panel);
    button->SetDefault(true);
    auto* label = new TLabel(&form);
    label->SetParent(panel);
    label->SetCaption("text");
    auto* shape = new TShape(&form);
    shape->SetParent(panel);
    auto* box = new TPaintBox(&form);
    box->SetParent(panel);
    auto* timer = new TTimer(label); // owned by a control
    timer->SetOnTimer([](TObject*) {});
}

} // namespace

TEST(Leaks, WindowsBuiltAndFreedManyTimesLeaveNothingBehind)
{
    Pump();
    const int controls = qtbridge::LiveControls();
    const int widgets = static_cast<int>(QApplication::allWidgets().size());
    const int timers = qtbridge::ArmedTimers();
    for (int round = 0; round < 100; ++round) {
        auto* form = new TForm(nullptr);
        BuildWindow(*form);
        if (round % 10 == 0) {
            form->Show();
            QTest::mouseClick(W(form), Qt::LeftButton);
            Pump();
        }
        switch (round % 3) {
        case 0:
            delete form; // the form frees what it owns
            break;
        case 1:
            delete form->Controls(0); // the panel first, taking its children with it
            delete form;
            break;
        case 2:
            form->DestroyComponents(); // the owner's list, newest first
            EXPECT_EQ(form->ControlCount(), 0);
            delete form;
            break;
        }
    }
    Pump();
    EXPECT_EQ(qtbridge::LiveControls(), controls);
    EXPECT_EQ(static_cast<int>(QApplication::allWidgets().size()), widgets);
    EXPECT_EQ(qtbridge::ArmedTimers(), timers);
}
