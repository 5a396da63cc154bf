// The information window: shown modally by "?", the same page in the same place every time,
// and the main window deaf to input while it is up.

#include "AppWindows.h"
#include "controls/Label3D.h"
#include "platform/Panel.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace {

using InfoWindowTest = apptest::AppWindows;

struct Line {
    TLabel3D* TFormInfo::*Label;
    const char* Text;
};

// The page from top to bottom, as the program is meant to show it.
const Line kPage[] = {
    {&TFormInfo::Label3D9, ""},
    {&TFormInfo::Label3D2, "Welcome to the Corvelle"},
    {&TFormInfo::Label3D5, "This simple program was created to illustrate the effects"},
    {&TFormInfo::Label3D3, "of Digitally Sampling Audio"},
    {&TFormInfo::Label3D10, "___________"},
    {&TFormInfo::Label3D8, ""},
    {&TFormInfo::Label3D1, "You can experiment with it to see what kind of distortion"},
    {&TFormInfo::Label3D6, "artifacts occur at various signal frequencies, sample rates"},
    {&TFormInfo::Label3D7, "and bit resolutions."},
    {&TFormInfo::Label3D15, "___________"},
    {&TFormInfo::Label3D12, ""},
    {&TFormInfo::Label3D13, "Things to try:"},
    {&TFormInfo::Label3D14, "* Compare 10 KHZ signal sampled at 44.1KHz and 48KHz"},
    {&TFormInfo::Label3D16, "* Examine 6.010 KHz signal sampled at 48KHz - Find the 80 Hz artifact"},
    {&TFormInfo::Label3D22, "* Is a 10Khz signal rendered better by 24 bits at 48 KHz or by 16 bits at 96Khz?"},
    {&TFormInfo::Label3D17, "* Examine a 12 Khz signal sampled at 48 khz at phase=0 and phase=45"},
    {&TFormInfo::Label3D19, "* Click and Drag the mouse on the viewport to measure time and frequency"},
    {&TFormInfo::Label3D4, "___________"},
    {&TFormInfo::Label3D18, ""},
    {&TFormInfo::Label3D20, nullptr}, // the three credit lines: the project's own words
    {&TFormInfo::Label3D21, nullptr},
    {&TFormInfo::Label3D11, nullptr},
};

// What a showing of the window looks like from the inside.
struct Showing {
    bool Visible = false;
    bool Modal = false;
    int Left = 0, Top = 0, ClientWidth = 0, ClientHeight = 0;
    QImage Page;
};

// Presses "?" and, while the window is up, runs inside() and then closes it with the
// window's own close (as its close button does). A window that does not close in time is
// closed by force, and the test fails.
Showing ShowInfo(TAliasForm* form, const std::function<void()>& inside = {})
{
    Showing seen;
    bool closedInTime = false;
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(apptest::WindowOf(FormInfo)));
        apptest::Settle();
        seen.Visible = FormInfo->Visible();
        seen.Modal = FormInfo->Modal();
        seen.Left = FormInfo->Left();
        seen.Top = FormInfo->Top();
        seen.ClientWidth = FormInfo->ClientWidth();
        seen.ClientHeight = FormInfo->ClientHeight();
        seen.Page = apptest::Picture(FormInfo->Panel1);
        if (inside)
            inside();
        qtbridge::WidgetOf(FormInfo)->window()->close();
        closedInTime = true;
    });
    QTimer::singleShot(10000, [] {
        if (FormInfo && FormInfo->Visible())
            FormInfo->Close();
    });
    apptest::ClickCentre(form->Button3D2);
    EXPECT_TRUE(closedInTime) << "the information window did not open";
    EXPECT_FALSE(FormInfo->Visible());
    return seen;
}

TEST_F(InfoWindowTest, StartsHiddenWithItsLinesStackedInOrder)
{
    EXPECT_FALSE(FormInfo->Visible());
    EXPECT_EQ(FormInfo->Caption(), "Corvelle Info");
    EXPECT_EQ(FormInfo->BorderStyle(), bsSingle);
    EXPECT_EQ(FormInfo->Panel1->Color(), clMaroon);

    int top = 1; // inside the panel's one-pixel bevel
    for (const Line& line : kPage) {
        const TLabel3D* label = FormInfo->*line.Label;
        SCOPED_TRACE(label->Name());
        if (line.Text)
            EXPECT_EQ(label->Caption(), line.Text);
        else
            EXPECT_NE(label->Caption().find_first_not_of(' '), std::string::npos);
        EXPECT_EQ(label->Top(), top);
        EXPECT_EQ(label->Left(), 1);
        EXPECT_EQ(label->Width(), 547);
        top += label->Height();
    }
    EXPECT_EQ(FormInfo->Label3D2->Height(), 19);
    EXPECT_EQ(top, 1 + 355);
    EXPECT_NE(FormInfo->Label3D20->Caption().find("Corvelle"), std::string::npos);
    // The program has no web page or mail box of its own: no line names one for a user to try.
    for (const Line& line : kPage)
        for (const char* address : {"://", "www.", ".org", ".com", ".net", "@"})
            EXPECT_EQ((FormInfo->*line.Label)->Caption().find(address), std::string::npos)
                << (FormInfo->*line.Label)->Name() << " names an address";
}

TEST_F(InfoWindowTest, QuestionMarkShowsItModallyAtItsPlace)
{
    const Showing seen = ShowInfo(form);
    EXPECT_TRUE(seen.Visible);
    EXPECT_TRUE(seen.Modal);
    EXPECT_EQ(seen.Left, 46);
    EXPECT_EQ(seen.Top, 22);
    EXPECT_EQ(seen.ClientWidth, 549);
    EXPECT_EQ(seen.ClientHeight, 377);

    // White text on maroon; only the welcome line has a red copy. Below the lines the panel
    // stays empty.
    const QImage& page = seen.Page;
    ASSERT_EQ(page.width(), 549);
    EXPECT_GT(apptest::CountColor(page, clWhite), 2000);
    int red = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (apptest::At(page, x, y) == clRed) {
                ++red;
                EXPECT_TRUE(y >= 16 && y < 36) << "red at row " << y;
            }
    EXPECT_GT(red, 0);
    for (int y = 357; y < 376; ++y)
        for (int x = 1; x < 548; ++x)
            ASSERT_EQ(apptest::At(page, x, y), clMaroon) << x << ", " << y;
}

TEST_F(InfoWindowTest, MainWindowTakesNoInputWhileItIsShown)
{
    const int paints = form->PaintBox1->PaintCount();
    ShowInfo(form, [&] {
        apptest::ClickCentre(form->ALedOutput);
        apptest::ClickCentre(form->Button3D1);
        apptest::Press(form->PaintBox1, {100, 90});
        apptest::Move(form->PaintBox1, {300, 90});
        apptest::Release(form->PaintBox1, {300, 90});
        QTest::keyClick(apptest::WindowOf(form), Qt::Key_Return);
        apptest::Settle();
        EXPECT_FALSE(form->ALedOutput->Value());
        EXPECT_FALSE(form->Dragging);
        EXPECT_EQ(form->LabelMeasure->Caption(), "");
        EXPECT_EQ(form->PaintBox1->PaintCount(), paints) << "the viewport was recalculated";
    });

    // Back to normal once it is closed.
    apptest::ClickCentre(form->ALedOutput);
    EXPECT_TRUE(form->ALedOutput->Value());
}

TEST_F(InfoWindowTest, ShowsTheSamePageInTheSamePlaceAgain)
{
    const Showing first = ShowInfo(form);
    const Showing second = ShowInfo(form);
    EXPECT_TRUE(second.Visible);
    EXPECT_TRUE(second.Modal);
    EXPECT_EQ(second.Left, first.Left);
    EXPECT_EQ(second.Top, first.Top);
    EXPECT_EQ(second.Page, first.Page);
}

QWidget* InfoWindow() { return qtbridge::WidgetOf(FormInfo)->window(); }

// The ways a user (or the window system) ends the showing. Each ends the modal loop; the
// main window takes input again, and "?" shows the same page in the same place.
struct Ending {
    const char* Name;
    void (*End)();
};

const Ending kEndings[] = {
    {"the close button", [] { InfoWindow()->close(); }},
    {"Escape", [] { QTest::keyClick(apptest::WindowOf(FormInfo), Qt::Key_Escape); }},
    // What the window system does when another program destroys the window.
    {"its window destroyed from outside", [] { apptest::WindowOf(FormInfo)->destroy(); }},
};

TEST_F(InfoWindowTest, EndsAsTheUserOrTheWindowSystemEndsIt)
{
    const Showing first = ShowInfo(form);
    for (const Ending& ending : kEndings) {
        SCOPED_TRACE(ending.Name);
        bool ended = false;
        QTimer::singleShot(0, [&] {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(apptest::WindowOf(FormInfo)));
            apptest::Settle();
            ending.End();
            ended = true;
        });
        bool forced = false;
        QTimer rescue;
        rescue.setSingleShot(true);
        QObject::connect(&rescue, &QTimer::timeout, [&] {
            forced = FormInfo->Modal();
            FormInfo->Close();
        });
        rescue.start(5000);
        apptest::ClickCentre(form->Button3D2); // returns when the modal loop has ended
        ASSERT_TRUE(ended) << "the information window did not open";
        EXPECT_FALSE(forced) << "the modal loop went on";
        EXPECT_FALSE(FormInfo->Visible());
        EXPECT_FALSE(FormInfo->Modal());

        const bool lit = form->ALedOutput->Value();
        apptest::ClickCentre(form->ALedOutput);
        EXPECT_NE(form->ALedOutput->Value(), lit) << "the main window takes no input";

        const Showing again = ShowInfo(form);
        EXPECT_TRUE(again.Visible);
        EXPECT_EQ(again.Left, first.Left);
        EXPECT_EQ(again.Top, first.Top);
        EXPECT_EQ(again.Page, first.Page);
    }
}

// While it is shown it belongs to the main window (transient for it), and activating the main
// window, as a click on it does on a desktop, brings it back and activates it, restored when
// it was minimised.
TEST_F(InfoWindowTest, ActivatingTheMainWindowBringsItBack)
{
    for (const bool minimised : {false, true}) {
        SCOPED_TRACE(minimised ? "minimised" : "behind the main window");
        ShowInfo(form, [&] {
            EXPECT_EQ(apptest::WindowOf(FormInfo)->transientParent(), apptest::WindowOf(form));
            if (minimised) {
                InfoWindow()->showMinimized();
                apptest::Settle();
                ASSERT_TRUE(InfoWindow()->isMinimized());
            }
            apptest::WindowOf(form)->requestActivate();
            apptest::Settle();
            EXPECT_TRUE(FormInfo->Modal());
            EXPECT_FALSE(InfoWindow()->isMinimized());
            EXPECT_TRUE(InfoWindow()->isVisible());
            EXPECT_EQ(QApplication::activeWindow(), InfoWindow());
        });
    }
}

} // namespace
