// The context menu over an edit field, asked for by a real right click: inside a control
// with a menu, the field's own edit commands, a separator and then the menu's items, which
// still act once chosen; elsewhere, the field's own menu alone.

#include "platform/Edit.h"
#include "platform/Panel.h"
#include "platform/PopupMenu.h"
#include "PlatformTestSupport.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <string>
#include <vector>

using namespace platform_test;

namespace {

// Right-clicks the control and returns the menu that opened, or null.
QMenu* RightClick(const TControl* control, QPoint at)
{
    QWidget* window = W(control)->window();
    const QPoint inWindow = W(control)->mapTo(window, at);
    QTest::mousePress(window->windowHandle(), Qt::RightButton, {}, inWindow);
    QTest::mouseRelease(window->windowHandle(), Qt::RightButton, {}, inWindow);
    Pump();
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// The texts of the menu's entries, a separator as "-".
std::vector<std::string> Texts(const QMenu* menu)
{
    std::vector<std::string> texts;
    for (const QAction* action : menu->actions())
        texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    return texts;
}

bool HasCopy(const std::vector<std::string>& texts)
{
    for (const std::string& text : texts)
        if (text.rfind("&Copy", 0) == 0)
            return true;
    return false;
}

} // namespace

TEST_F(FormFixture, AFieldsMenuHoldsItsEditCommandsThenTheItemsOfTheMenuAroundIt)
{
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    panel->SetBounds(0, 0, 300, 100);
    auto* inside = new TEdit(form.get());
    inside->SetParent(panel);
    inside->SetBounds(10, 10, 121, 21);
    auto* outside = new TEdit(form.get());
    outside->SetParent(form.get());
    outside->SetBounds(10, 150, 121, 21);
    auto* menu = new TPopupMenu(form.get());
    int chosen = 0;
    menu->Add("Open", [&](TObject*) { ++chosen; }, "F2");
    menu->AttachTo(panel);
    ShowAndActivate(*form);

    QMenu* shown = RightClick(inside, QPoint(10, 10));
    ASSERT_NE(shown, nullptr);
    std::vector<std::string> texts = Texts(shown);
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts.back(), "Open\tF2");
    EXPECT_EQ(texts[texts.size() - 2], "-");
    EXPECT_TRUE(HasCopy(texts));
    EXPECT_TRUE(menu->Open());
    QAction* open = shown->actions().back();
    QTest::mouseClick(shown, Qt::LeftButton, {}, shown->actionGeometry(open).center());
    Pump();
    EXPECT_EQ(chosen, 1);
    EXPECT_FALSE(menu->Open());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    shown = RightClick(outside, QPoint(10, 10));
    ASSERT_NE(shown, nullptr);
    texts = Texts(shown);
    EXPECT_TRUE(HasCopy(texts));
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Open\tF2"), 0);
    EXPECT_FALSE(menu->Open());
    shown->close();
    Pump();
    EXPECT_EQ(chosen, 1);
}
