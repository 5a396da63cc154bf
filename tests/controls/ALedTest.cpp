// The LED: its pictures against the letter pictures, its state table, its writer rules, its
// timer and its events.
#include "controls/ALed.h"

#include "ControlFixture.h"
#include "LedLetters.h"
#include "PixelArt.h"

#include "platform_base/Exceptions.h"
#include "platform/Timer.h"

#include <QTest>
#include <QWindow>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

const std::vector<TLEDStyle> kStyles = {LEDSmall, LEDLarge, LEDSqSmall, LEDSqLarge, LEDVertical, LEDHorizontal};

// The style's letter picture with the lamp (the L pixels) in the colour, stretched to w x h:
// each pixel takes the source pixel under its centre.
QImage ExpectedPicture(TLEDStyle style, TColor lamp, int w = 0, int h = 0)
{
    const TArt& art = LedLetterPictures().at(style).Rows;
    const QImage own = ImageFromArt(art, {{'W', clWhite}, {'S', clSilver}, {'G', clGray}, {'K', clBlack}, {'L', lamp}});
    if (w == 0)
        return own;
    QImage stretched(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            stretched.setPixel(x, y, own.pixel((2 * x + 1) * own.width() / (2 * w), (2 * y + 1) * own.height() / (2 * h)));
    return stretched;
}

std::string Difference(const QImage& actual, const QImage& expected)
{
    if (actual.size() != expected.size())
        return "size " + std::to_string(actual.width()) + " x " + std::to_string(actual.height()) + ", expected "
            + std::to_string(expected.width()) + " x " + std::to_string(expected.height());
    return FirstDifference(actual, expected, TRect{0, 0, actual.width(), actual.height()});
}

class LedTest : public ControlTest {
protected:
    QImage Shown(const TALed* led) { return qtbridge::Grab(led); }
    // Marks the LED's picture at a frame pixel, so that a later draw shows as its absence.
    static void Scribble(TALed* led) { led->Canvas().SetPixel(0, 0, clFuchsia); }
    bool Scribbled(const TALed* led) { return PixelToColor(Shown(led).pixel(0, 0)) == clFuchsia; }
    // One tick of the blink timer, as the timer delivers it.
    static void Tick(TALed* led)
    {
        ASSERT_NE(led->BlinkTimer(), nullptr);
        led->BlinkTimer()->OnTimer()(led->BlinkTimer());
    }
};

// ---- Pictures -----------------------------------------------------------------------------

struct PictureCase {
    TLEDStyle style;
    bool value;
    TColor trueColor;
    TColor falseColor;
};

void PrintTo(const PictureCase& c, std::ostream* os)
{
    *os << "style " << int(c.style) << (c.value ? " lit" : " unlit") << " true " << std::hex << c.trueColor
        << " false " << c.falseColor;
}

class LedPicture : public LedTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(LedPicture, IsTheLetterPictureWithTheLampRecoloured)
{
    const PictureCase& c = GetParam();
    TALed* led = Create<TALed>();
    led->SetBlink(false);
    led->SetTrueColor(c.trueColor);
    led->SetFalseColor(c.falseColor);
    led->SetLEDStyle(c.style);
    led->SetValue(c.value);
    const QImage expected = ExpectedPicture(c.style, c.value ? c.trueColor : c.falseColor);
    EXPECT_EQ(Difference(Shown(led), expected), "");
    // Painted again by the platform, it is the same picture.
    led->Invalidate();
    Settle();
    EXPECT_EQ(Difference(Shown(led), expected), "");
}

std::vector<PictureCase> PictureCases()
{
    std::vector<PictureCase> cases;
    for (const TLEDStyle style : kStyles) {
        cases.push_back({style, true, clRed, clNavy});
        cases.push_back({style, false, clRed, clNavy});
        cases.push_back({style, true, clLime, clSilver}); // a lime lamp stays lime
        cases.push_back({style, false, clFuchsia, clWhite}); // a white lamp next to the white glint
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Styles, LedPicture, ::testing::ValuesIn(PictureCases()));

TEST_F(LedTest, NewLed)
{
    TALed* led = Create<TALed>();
    EXPECT_EQ(led->Width(), 16);
    EXPECT_EQ(led->Height(), 16);
    EXPECT_EQ(led->TrueColor(), clLime);
    EXPECT_EQ(led->FalseColor(), clSilver);
    EXPECT_TRUE(led->Blink());
    EXPECT_FALSE(led->Value());
    EXPECT_EQ(led->Interval(), 1000);
    EXPECT_EQ(led->LEDStyle(), LEDSmall);
    EXPECT_EQ(led->BlinkTimer(), nullptr);
    EXPECT_EQ(led->ShownIndex(), 1);
    Settle();
    EXPECT_EQ(Difference(Shown(led), ExpectedPicture(LEDSmall, clSilver)), "");
}

// Width and height written before a colour or a style are overridden by the rebuild; written
// afterwards (or with neither), they stretch the picture.
TEST_F(LedTest, SizeFollowsTheStyleUnlessSetAfterwards)
{
    struct Case {
        const char* name;
        std::function<void(TALed*)> write;
        int w, h;
    };
    const std::vector<Case> cases = {
        {"true colour", [](TALed* l) { l->SetTrueColor(clRed); }, 16, 16},
        {"false colour", [](TALed* l) { l->SetFalseColor(clGreen); }, 16, 16},
        {"style", [](TALed* l) { l->SetLEDStyle(LEDVertical); }, 14, 22},
        {"style horizontal", [](TALed* l) { l->SetLEDStyle(LEDHorizontal); }, 22, 14},
        {"neither", [](TALed* l) { l->SetValue(false); }, 40, 30},
    };
    for (const Case& c : cases) {
        TALed* led = Create<TALed>();
        led->SetWidth(40);
        led->SetHeight(30);
        c.write(led);
        EXPECT_EQ(led->Width(), c.w) << c.name;
        EXPECT_EQ(led->Height(), c.h) << c.name;
        Settle();
        EXPECT_EQ(Difference(Shown(led), ExpectedPicture(led->LEDStyle(), led->FalseColor(), c.w, c.h)), "")
            << c.name;
        delete led;
    }

    TALed* led = Create<TALed>();
    led->SetLEDStyle(LEDSqSmall);
    led->SetWidth(32);
    Settle();
    EXPECT_EQ(Difference(Shown(led), ExpectedPicture(LEDSqSmall, clSilver, 32, 16)), "");
}

// ---- State table --------------------------------------------------------------------------

enum class From { Unlit, UnlitBlink, SteadyLit, Blinking, BlinkingUnlitPhase, DesignUnlit, DesignSteadyLit };
enum class Drawn { Nothing, Lit, Unlit };

struct Transition {
    const char* name;
    From from;
    std::function<void(TALed*)> trigger;
    Drawn drawn;         // what the LED shows afterwards; Nothing: the picture was not touched
    bool timer;          // a blink timer exists afterwards
    bool sameTimer;      // ... and it is the one from before
    int shownIndex;
    int onTimerCalls;
    bool repainted;      // painted anew before the write returned
};

void PrintTo(const Transition& t, std::ostream* os) { *os << t.name; }

void Reach(TALed* led, From from)
{
    led->SetInterval(100000); // ticks come from the test, not the clock
    switch (from) {
    case From::Unlit:
        led->SetBlink(false);
        break;
    case From::UnlitBlink:
        break;
    case From::SteadyLit:
        led->SetBlink(false);
        led->SetValue(true);
        break;
    case From::Blinking:
        led->SetValue(true);
        break;
    case From::BlinkingUnlitPhase:
        led->SetValue(true);
        led->BlinkTimer()->OnTimer()(led->BlinkTimer());
        break;
    case From::DesignUnlit:
        led->SetDesigning(true);
        break;
    case From::DesignSteadyLit:
        led->SetDesigning(true);
        led->SetValue(true);
        break;
    }
}

class LedTransition : public LedTest, public ::testing::WithParamInterface<Transition> {};

TEST_P(LedTransition, DrawsAndTimes)
{
    const Transition& t = GetParam();
    TALed* led = Create<TALed>();
    led->SetTrueColor(clRed);
    led->SetFalseColor(clNavy);
    Reach(led, t.from);
    int onTimer = 0;
    led->OnTimer = [&](TObject* sender) {
        EXPECT_EQ(sender, led);
        ++onTimer;
    };
    Settle();
    if (led->BlinkTimer())
        led->BlinkTimer()->SetTag(1);
    Scribble(led);
    const int paints = led->PaintCount();

    t.trigger(led);

    EXPECT_EQ(led->BlinkTimer() != nullptr, t.timer);
    if (t.timer) {
        EXPECT_EQ(led->BlinkTimer()->Tag() == 1, t.sameTimer) << "the timer from before";
    }
    EXPECT_EQ(led->ShownIndex(), t.shownIndex);
    EXPECT_EQ(onTimer, t.onTimerCalls);
    EXPECT_EQ(led->PaintCount() > paints, t.repainted);
    switch (t.drawn) {
    case Drawn::Nothing:
        EXPECT_TRUE(Scribbled(led)) << "the picture was drawn";
        break;
    case Drawn::Lit:
        EXPECT_EQ(Difference(Shown(led), ExpectedPicture(led->LEDStyle(), led->TrueColor())), "");
        break;
    case Drawn::Unlit:
        EXPECT_EQ(Difference(Shown(led), ExpectedPicture(led->LEDStyle(), led->FalseColor())), "");
        break;
    }
    // Whatever the platform paints later shows the same picture.
    if (t.drawn != Drawn::Nothing) {
        led->Invalidate();
        Settle();
        EXPECT_EQ(Difference(Shown(led),
                      ExpectedPicture(led->LEDStyle(), t.shownIndex == 0 ? led->TrueColor() : led->FalseColor())),
            "");
    }
}

auto Set(bool value) { return [value](TALed* l) { l->SetValue(value); }; }
auto SetBlink(bool value) { return [value](TALed* l) { l->SetBlink(value); }; }
auto SetTrue(TColor c) { return [c](TALed* l) { l->SetTrueColor(c); }; }
auto SetFalse(TColor c) { return [c](TALed* l) { l->SetFalseColor(c); }; }
auto SetStyle(TLEDStyle s) { return [s](TALed* l) { l->SetLEDStyle(s); }; }
auto TickOnce() { return [](TALed* l) { l->BlinkTimer()->OnTimer()(l->BlinkTimer()); }; }

INSTANTIATE_TEST_SUITE_P(Table, LedTransition,
    ::testing::Values(
        // name, from, trigger, drawn, timer, same timer, shown index, OnTimer calls, repainted
        Transition{"UnlitValueTrueSteady", From::Unlit, Set(true), Drawn::Lit, false, false, 0, 0, false},
        Transition{"UnlitValueTrueBlinks", From::UnlitBlink, Set(true), Drawn::Lit, true, false, 0, 0, false},
        Transition{"UnlitBlinkOff", From::UnlitBlink, SetBlink(false), Drawn::Unlit, false, false, 1, 0, false},
        Transition{"UnlitBlinkOn", From::Unlit, SetBlink(true), Drawn::Unlit, false, false, 1, 0, false},
        Transition{"SteadyLitValueFalse", From::SteadyLit, Set(false), Drawn::Unlit, false, false, 1, 0, false},
        Transition{"SteadyLitBlinkOn", From::SteadyLit, SetBlink(true), Drawn::Lit, true, false, 0, 0, false},
        Transition{"DesignValueTrue", From::DesignUnlit, Set(true), Drawn::Lit, false, false, 0, 0, false},
        Transition{"DesignSteadyLitBlinkOff", From::DesignSteadyLit, SetBlink(false), Drawn::Lit, false, false, 0, 0, false},
        Transition{"DesignSteadyLitColour", From::DesignSteadyLit, SetTrue(clYellow), Drawn::Lit, false, false, 0, 0, true},
        Transition{"BlinkingTickToUnlit", From::Blinking, TickOnce(), Drawn::Unlit, true, true, 1, 1, false},
        Transition{"BlinkingTickToLit", From::BlinkingUnlitPhase, TickOnce(), Drawn::Lit, true, true, 0, 1, false},
        Transition{"BlinkingValueFalse", From::BlinkingUnlitPhase, Set(false), Drawn::Unlit, false, false, 1, 0, false},
        Transition{"BlinkingBlinkOffIsLit", From::BlinkingUnlitPhase, SetBlink(false), Drawn::Lit, false, false, 0, 0, false},
        Transition{"BlinkingTrueColourRestarts", From::BlinkingUnlitPhase, SetTrue(clYellow), Drawn::Lit, true, false, 0, 0, true},
        Transition{"BlinkingFalseColourRestarts", From::Blinking, SetFalse(clOlive), Drawn::Lit, true, false, 0, 0, true},
        Transition{"UnlitColour", From::UnlitBlink, SetFalse(clOlive), Drawn::Unlit, false, false, 1, 0, true},
        Transition{"SteadyLitColour", From::SteadyLit, SetTrue(clYellow), Drawn::Lit, false, false, 0, 0, true},
        Transition{"BlinkingStyleKeepsPhase", From::BlinkingUnlitPhase, SetStyle(LEDVertical), Drawn::Unlit, true, true, 1, 0, true},
        Transition{"SteadyLitStyle", From::SteadyLit, SetStyle(LEDSqLarge), Drawn::Lit, false, false, 0, 0, true},
        // Writes of the stored value: nothing drawn, nothing rebuilt, the timer kept.
        Transition{"SameValueTrue", From::Blinking, Set(true), Drawn::Nothing, true, true, 0, 0, false},
        Transition{"SameValueFalse", From::UnlitBlink, Set(false), Drawn::Nothing, false, false, 1, 0, false},
        Transition{"SameBlink", From::BlinkingUnlitPhase, SetBlink(true), Drawn::Nothing, true, true, 1, 0, false},
        Transition{"SameBlinkOff", From::SteadyLit, SetBlink(false), Drawn::Nothing, false, false, 0, 0, false},
        Transition{"SameTrueColour", From::Blinking, SetTrue(clRed), Drawn::Nothing, true, true, 0, 0, false},
        Transition{"SameFalseColour", From::BlinkingUnlitPhase, SetFalse(clNavy), Drawn::Nothing, true, true, 1, 0, false},
        Transition{"SameStyle", From::Blinking, SetStyle(LEDSmall), Drawn::Nothing, true, true, 0, 0, false},
        Transition{"IntervalWhileBlinking", From::BlinkingUnlitPhase, [](TALed* l) { l->SetInterval(50); },
            Drawn::Nothing, true, true, 1, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Timer --------------------------------------------------------------------------------

// With a short period the real timer steps the LED: unlit first, then lit, and so on, each
// step after its picture is drawn and reported with the LED as sender.
TEST_F(LedTest, BlinksWithTheClock)
{
    TALed* led = Create<TALed>();
    led->SetInterval(20);
    std::vector<TColor> seen;
    led->OnTimer = [&](TObject* sender) {
        EXPECT_EQ(sender, led);
        seen.push_back(PixelToColor(Shown(led).pixel(8, 8)));
    };
    led->SetValue(true);
    EXPECT_EQ(PixelToColor(Shown(led).pixel(8, 8)), clLime);
    ASSERT_TRUE(WaitFor([&] { return seen.size() >= 4; }));
    EXPECT_EQ(seen[0], clSilver);
    EXPECT_EQ(seen[1], clLime);
    EXPECT_EQ(seen[2], clSilver);
    EXPECT_EQ(seen[3], clLime);
}

TEST_F(LedTest, SteadyLitNeverTicks)
{
    TALed* led = Create<TALed>();
    led->SetBlink(false);
    led->SetInterval(10);
    int ticks = 0;
    led->OnTimer = [&](TObject*) { ++ticks; };
    led->SetValue(true);
    EXPECT_FALSE(WaitFor([&] { return ticks > 0; }, 150));
    EXPECT_EQ(led->BlinkTimer(), nullptr);
}

// Interval is stored whatever it is and reaches a running timer; 0 stops the steps.
TEST_F(LedTest, IntervalIsStoredAndPassedOn)
{
    TALed* led = Create<TALed>();
    led->SetInterval(-5);
    EXPECT_EQ(led->Interval(), -5);
    led->SetInterval(0);
    EXPECT_EQ(led->Interval(), 0);
    EXPECT_EQ(led->BlinkTimer(), nullptr);

    int ticks = 0;
    int firstIndex = -1;
    led->OnTimer = [&](TObject*) {
        if (ticks++ == 0)
            firstIndex = led->ShownIndex();
    };
    led->SetValue(true); // blinking with a period of 0: lit, steadily
    ASSERT_NE(led->BlinkTimer(), nullptr);
    EXPECT_EQ(led->BlinkTimer()->Interval(), 0u);
    EXPECT_FALSE(led->BlinkTimer()->Armed());
    EXPECT_FALSE(WaitFor([&] { return ticks > 0; }, 100));

    led->SetInterval(15);
    EXPECT_EQ(led->BlinkTimer()->Interval(), 15u);
    EXPECT_TRUE(led->BlinkTimer()->Armed());
    ASSERT_TRUE(WaitFor([&] { return ticks >= 1; }));
    EXPECT_EQ(firstIndex, 1);

    // Stopped in the phase it shows, which may be unlit although Value is true.
    led->SetInterval(0);
    const int stopped = ticks;
    EXPECT_FALSE(WaitFor([&] { return ticks > stopped; }, 100));
    EXPECT_TRUE(led->Value());
    EXPECT_EQ(Difference(Shown(led), ExpectedPicture(LEDSmall, led->ShownIndex() == 0 ? clLime : clSilver)), "");
}

// An Interval that a blink timer cannot count (negative, which the timer takes as a huge
// unsigned period, or beyond its range) is stored as it is and blinks at the timer's longest
// period, whether it was set before blinking started or while it runs; a later ordinary
// Interval ticks again.
TEST_F(LedTest, IntervalBeyondTheTimersRangeBlinksAtItsLongestPeriod)
{
    for (const int interval : {-1, -5, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        for (const bool whileBlinking : {false, true}) {
            SCOPED_TRACE(std::to_string(interval) + (whileBlinking ? " while blinking" : " before blinking"));
            TALed* led = Create<TALed>();
            int ticks = 0;
            led->OnTimer = [&](TObject*) { ++ticks; };
            if (whileBlinking) {
                led->SetInterval(20);
                led->SetValue(true);
                EXPECT_NO_THROW(led->SetInterval(interval));
            } else {
                EXPECT_NO_THROW(led->SetInterval(interval));
                EXPECT_NO_THROW(led->SetValue(true));
            }
            EXPECT_EQ(led->Interval(), interval);
            ASSERT_NE(led->BlinkTimer(), nullptr);
            EXPECT_EQ(led->BlinkTimer()->Interval(), static_cast<unsigned>(interval));
            EXPECT_TRUE(led->BlinkTimer()->Armed());
            EXPECT_FALSE(WaitFor([&] { return ticks > 0; }, 100));

            led->SetInterval(15);
            EXPECT_TRUE(WaitFor([&] { return ticks > 0; }));
            delete led;
        }
    }
}

// In the design state no write ever creates a timer.
TEST_F(LedTest, DesignStateNeverCreatesATimer)
{
    TALed* led = Create<TALed>();
    led->SetDesigning(true);
    const std::vector<std::function<void()>> writes = {
        [&] { led->SetValue(true); }, [&] { led->SetBlink(false); }, [&] { led->SetBlink(true); },
        [&] { led->SetTrueColor(clRed); }, [&] { led->SetFalseColor(clBlue); },
        [&] { led->SetLEDStyle(LEDLarge); }, [&] { led->SetInterval(10); }, [&] { led->SetValue(false); },
        [&] { led->SetValue(true); }};
    for (const auto& write : writes) {
        write();
        EXPECT_EQ(led->BlinkTimer(), nullptr);
    }
    EXPECT_EQ(led->ShownIndex(), 0);
    EXPECT_EQ(Difference(Shown(led), ExpectedPicture(LEDLarge, clRed)), "");
}

// With no timer left the error leaves the write that started blinking; the LED holds a timer
// that does not tick and shows the lit picture until blinking is stopped and started again.
TEST_F(LedTest, NoTimerLeft)
{
    TALed* led = Create<TALed>();
    qtbridge::SetTimersExhausted(true);
    EXPECT_THROW(led->SetValue(true), EOutOfResources);
    qtbridge::SetTimersExhausted(false);
    EXPECT_TRUE(led->Value());
    ASSERT_NE(led->BlinkTimer(), nullptr);
    EXPECT_FALSE(led->BlinkTimer()->Armed());
    EXPECT_EQ(Difference(Shown(led), ExpectedPicture(LEDSmall, clLime)), "");

    led->SetBlink(false);
    led->SetBlink(true);
    ASSERT_NE(led->BlinkTimer(), nullptr);
    EXPECT_TRUE(led->BlinkTimer()->Armed());
}

// The main window's display switches: never a timer, whatever the clicks do to Value.
TEST_F(LedTest, MainWindowSwitchesNeverBlink)
{
    const int timers = qtbridge::ArmedTimers();
    TALed* led = Create<TALed>();
    led->SetTrueColor(clFuchsia);
    led->SetFalseColor(clPurple);
    led->SetBlink(false);
    led->SetInterval(100);
    led->SetLEDStyle(LEDSqSmall);
    for (int i = 0; i < 4; ++i) {
        led->SetValue(!led->Value());
        EXPECT_EQ(led->BlinkTimer(), nullptr);
    }
    EXPECT_EQ(qtbridge::ArmedTimers(), timers);
}

// ---- Events -------------------------------------------------------------------------------

TEST_F(LedTest, ClickFiresOnClickAndChangesNothingElse)
{
    TALed* led = Create<TALed>();
    led->SetBlink(false);
    led->SetValue(true);
    int clicks = 0;
    led->OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, led);
        ++clicks;
    };
    Settle();
    const QImage before = Shown(led);
    QTest::mouseClick(qtbridge::WidgetOf(led), Qt::LeftButton, {}, QPoint(8, 8));
    Settle();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(led->Value());
    EXPECT_FALSE(led->Blink());
    EXPECT_EQ(led->BlinkTimer(), nullptr);
    EXPECT_EQ(led->ShownIndex(), 0);
    EXPECT_EQ(Difference(Shown(led), before), "");
}

// A form that records the enter and leave notifications it receives.
class RecordingForm : public TForm {
public:
    explicit RecordingForm(std::vector<std::string>& log) : TForm(nullptr), log_(log) {}

protected:
    void CMMouseEnter(TControl* Source) override
    {
        if (Source != this)
            log_.push_back("parent enter");
        TForm::CMMouseEnter(Source);
    }
    void CMMouseLeave(TControl* Source) override
    {
        if (Source != this)
            log_.push_back("parent leave");
        TForm::CMMouseLeave(Source);
    }

private:
    std::vector<std::string>& log_;
};

TEST_F(LedTest, PointerEnteringAndLeaving)
{
    std::vector<std::string> log;
    RecordingForm form(log);
    form.SetBounds(0, 0, 200, 120);
    form.Show();
    auto* led = new TALed(&form);
    led->SetParent(&form);
    led->SetLeft(40);
    led->SetTop(40);
    led->OnMouseEnter = [&](TObject* sender) {
        EXPECT_EQ(sender, led);
        log.push_back("enter");
    };
    led->OnMouseLeave = [&](TObject* sender) {
        EXPECT_EQ(sender, led);
        log.push_back("leave");
    };
    Settle();
    QWindow* window = qtbridge::WidgetOf(&form)->windowHandle();
    ASSERT_NE(window, nullptr);
    QTest::mouseMove(window, QPoint(10, 10));
    Settle();
    log.clear();

    QTest::mouseMove(window, QPoint(48, 48));
    ASSERT_TRUE(WaitFor([&] { return log.size() >= 2; }, 1000));
    Settle();
    QTest::mouseMove(window, QPoint(48, 52)); // moving on the LED tells nothing new
    Settle();
    QTest::mouseMove(window, QPoint(150, 100));
    ASSERT_TRUE(WaitFor([&] { return log.size() >= 4; }, 1000));
    Settle();
    EXPECT_EQ(log, (std::vector<std::string>{"parent enter", "enter", "parent leave", "leave"}));
}

} // namespace
