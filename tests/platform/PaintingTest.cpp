// Painting of window-less controls: later or now, what an immediate draw keeps, what shows
// through, and where exceptions from a paint go.

#include "platform_base/Exceptions.h"
#include "platform/GraphicControl.h"
#include "platform/Timer.h"

#include "PlatformTestSupport.h"

#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <functional>

using namespace platform_test;

namespace {

// Paints itself red, or throws after painting its left half when asked to.
class Probe : public TGraphicControl {
public:
    explicit Probe(TComponent* owner) : TGraphicControl(owner) {}
    // Read at each paint, so a test can switch it on after the form has been shown normally.
    bool throwInPaint = false;
    bool paintingWhenShown = false;

protected:
    void Paint() override
    {
        TCanvas& canvas = Canvas();
        canvas.Brush.SetColor(clRed);
        if (throwInPaint) {
            // Half of a 16 pixel wide probe is columns 0 to 7. The exception comes before the full
            // fill, so columns 8 to 15 stay untouched.
            canvas.FillRect(TRect{0, 0, Width() / 2, Height()});
            throw EZeroDivide();
        }
        canvas.FillRect(ClientRect());
    }
};

// The message boxes that really open, as a user meets them: each stays open while the
// message loop runs and hold() says so (at most two seconds), then its OK is pressed.
class OpenBoxes {
public:
    explicit OpenBoxes(std::function<bool()> hold) : hold_(std::move(hold))
    {
        Application->SetMessageBoxHook(nullptr);
        QObject::connect(&watch_, &QTimer::timeout, [this] { Look(); });
        watch_.start(1);
    }
    int opened = 0;
    int mostAtOnce = 0;
    std::vector<std::string> texts;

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
                texts.push_back(box->text().toStdString());
                rounds_ = 0;
            }
        }
        mostAtOnce = std::max(mostAtOnce, open);
        auto* top = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!top)
            return;
        ++rounds_;
        if ((rounds_ > 5 && !hold_()) || rounds_ > 2000)
            QTest::keyClick(top, Qt::Key_Return);
    }
    std::function<bool()> hold_;
    QTimer watch_;
    int rounds_ = 0;
};

// Draws a single pixel at (1, 1) and leaves the rest of its rectangle alone.
class Dot : public TGraphicControl {
public:
    explicit Dot(TComponent* owner) : TGraphicControl(owner) {}

protected:
    void Paint() override { Canvas().SetPixel(1, 1, clYellow); }
};

} // namespace

struct Painting : FormFixture {
    void SetUp() override
    {
        // The base creates the form that the probe needs. It is not shown here, because one test
        // draws before the first paint.
        FormFixture::SetUp();
        probe = new Probe(form.get());
        probe->SetParent(form.get());
        probe->SetBounds(20, 30, 16, 10);
    }
    Probe* probe = nullptr;
};

TEST_F(Painting, InvalidatePaintsLaterRepaintPaintsBeforeReturning)
{
    ShowAndActivate(*form);
    // Showing may paint more than once, so the later counts are taken relative to this one.
    const int settled = probe->PaintCount();
    ASSERT_GE(settled, 1);

    probe->Invalidate();
    // Invalidate only marks the control; the paint runs when Pump processes messages.
    EXPECT_EQ(probe->PaintCount(), settled);
    Pump();
    EXPECT_EQ(probe->PaintCount(), settled + 1);

    probe->Repaint();
    EXPECT_EQ(probe->PaintCount(), settled + 2);
    Pump();
    EXPECT_EQ(probe->PaintCount(), settled + 2) << "a repaint leaves nothing pending";
}

TEST_F(Painting, ImmediateDrawShowsAtOnceAndSurvivesRepaintsOfTheParent)
{
    ShowAndActivate(*form);
    TCanvas& canvas = probe->Canvas();
    canvas.Brush.SetColor(clBlue);
    // Drawn outside any paint. The rectangle's right and bottom are exclusive, so it covers pixels
    // 0 to 3 each way and (4, 4) stays red.
    canvas.FillRect(TRect{0, 0, 4, 4});
    const int painted = probe->PaintCount();

    QImage now = qtbridge::Grab(probe);
    EXPECT_EQ(PixelAt(now, 1, 1), clBlue);
    EXPECT_EQ(PixelAt(now, 8, 8), clRed);
    EXPECT_EQ(PixelAt(now, 4, 4), clRed) << "the fill stops before its right and bottom edges";

    // Both kinds of parent paint are tried, the immediate one and the pending one that Pump runs.
    form->Repaint();
    form->Invalidate();
    Pump();
    QImage later = qtbridge::Grab(probe);
    EXPECT_EQ(PixelAt(later, 1, 1), clBlue);
    EXPECT_EQ(probe->PaintCount(), painted) << "the parent's paints reuse the kept picture";

    // Only an invalidation of the control itself runs its paint again.
    probe->Invalidate();
    Pump();
    // The probe's own paint fills its whole rectangle red, which wipes out the blue square.
    EXPECT_EQ(PixelAt(qtbridge::Grab(probe), 1, 1), clRed);
}

TEST_F(Painting, ImmediateDrawBeforeTheFirstPaintIsNotLostToIt)
{
    TCanvas& canvas = probe->Canvas(); // the form is not even shown yet
    canvas.Brush.SetColor(clBlue);
    canvas.FillRect(TRect{0, 0, 2, 2});
    ShowAndActivate(*form);
    const QImage image = qtbridge::Grab(probe);
    // Paint fills everything red, so blue here means the early draw ended up on top, and red at
    // (5, 5) means the paint did take place.
    EXPECT_EQ(PixelAt(image, 0, 0), clBlue);
    EXPECT_EQ(PixelAt(image, 5, 5), clRed);
}

TEST_F(Painting, WindowlessControlShowsItsParentWhereItDrawsNothing)
{
    auto* dot = new Dot(form.get());
    dot->SetParent(form.get());
    dot->SetBounds(100, 100, 5, 5);
    ShowAndActivate(*form);
    const QImage image = qtbridge::Grab(dot);
    EXPECT_EQ(PixelAt(image, 1, 1), clYellow);
    // Teal is the colour that FormFixture gives the form.
    EXPECT_EQ(PixelAt(image, 0, 0), clTeal);
    EXPECT_EQ(PixelAt(image, 4, 4), clTeal);
}

TEST_F(Painting, CanvasOfAControlWithoutParentRaises)
{
    Probe orphan(nullptr);
    orphan.SetName("Lonely");
    // Caught by hand instead of with EXPECT_THROW so that the message can be compared, including
    // the control's name.
    try {
        orphan.Canvas();
        FAIL() << "no exception";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "Control 'Lonely' has no parent window");
    }
}

TEST_F(Painting, ExceptionInPaintIsShownOnceThePaintHasEndedAndKeepsWhatWasDrawn)
{
    ShowAndActivate(*form);
    // Starts as true so that the final check also fails if the hook is never called.
    bool shownDuringPaint = true;
    // Replaces the hook of the fixture's MessageCapture, so it has to record the message itself
    // for the counts below.
    Application->SetMessageBoxHook([&](const std::string& caption, const std::string& text) {
        shownDuringPaint = Application->Painting();
        messages.shown.push_back(caption + ": " + text);
    });
    probe->throwInPaint = true;
    probe->Repaint(); // the paint ends with the exception, which does not leave Repaint
    EXPECT_TRUE(messages.shown.empty()) << "not shown inside the paint";
    // The message was held back during Repaint and is shown while messages are processed.
    Pump();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], "Test_platform: Floating point division by zero");
    EXPECT_FALSE(shownDuringPaint);

    const QImage image = qtbridge::Grab(probe);
    EXPECT_EQ(PixelAt(image, 2, 5), clRed) << "the part drawn before the fault stays";
    // Column 12 lies in the half that was never filled, so the form shows through.
    EXPECT_EQ(PixelAt(image, 12, 5), clTeal);
    // throwInPaint is still set, so another run of the paint would have added a second message.
    EXPECT_EQ(messages.shown.size(), 1u) << "an abandoned paint is not run again by itself";
}

// Two controls that fault in one paint: one dialog, after the paint.
TEST_F(Painting, TwoControlsThatFaultInOnePaintOpenOneDialog)
{
    ShowAndActivate(*form);
    auto* second = new Probe(form.get());
    second->SetParent(form.get());
    second->SetBounds(60, 30, 16, 10);
    probe->throwInPaint = second->throwInPaint = true;
    probe->Invalidate();
    second->Invalidate();
    Pump();
    EXPECT_EQ(messages.shown, std::vector<std::string>{"Test_platform: Floating point division by zero"});

    // The next paint that faults is shown again.
    probe->Invalidate();
    Pump();
    EXPECT_EQ(messages.shown.size(), 2u);
}

// The dialog of a paint's fault opens after the paint and is modal: the message loop runs on
// while it is open, and what faults meanwhile (here a timer, as a resize by the window
// manager could) opens no second dialog over it. Once it is closed, a fault is shown again.
TEST_F(Painting, WhileAPaintsDialogIsOpenNoOtherExceptionDialogOpens)
{
    ShowAndActivate(*form);
    TTimer timer(nullptr);
    timer.SetInterval(1);
    int faults = 0;
    timer.SetOnTimer([&](TObject*) {
        if (++faults == 3)
            timer.SetEnabled(false);
        throw EOverflow();
    });
    timer.SetEnabled(false);
    OpenBoxes boxes([&] {
        if (faults == 0)
            timer.SetEnabled(true); // the dialog is open
        return faults < 3;
    });
    probe->throwInPaint = true;
    probe->Invalidate();
    QTRY_VERIFY_WITH_TIMEOUT(faults == 3 && !QApplication::activeModalWidget(), 5000);
    EXPECT_EQ(boxes.opened, 1);
    EXPECT_EQ(boxes.mostAtOnce, 1);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Floating point division by zero"});

    probe->Invalidate();
    QTRY_VERIFY_WITH_TIMEOUT(boxes.opened == 2 && !QApplication::activeModalWidget(), 5000);
    EXPECT_EQ(boxes.mostAtOnce, 1);
}
