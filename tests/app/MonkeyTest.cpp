// A monkey on the real windows: a long seeded stream of clicks, double clicks, drags, keys,
// bad texts, resizes, switch toggles and showings of the information window, with every paint
// allowed to happen between them. After it the program must still answer as on the first
// day: the viewport draws, a drag measures, no window is left open, and the controls and
// timers it made are gone once the windows are.
//
// The stream is fixed by its seed. A failure names the seed and the event (so does a crash,
// on standard error); the same build replays it. To run another stream or a longer one, set
// CORVELLE_MONKEY_SEED and CORVELLE_MONKEY_EVENTS.

#include "AppWindows.h"
#include "platform/Panel.h"
#include "platform/Shape.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <chrono>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MONKEY_UNDER_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MONKEY_UNDER_SANITIZER 1
#endif
#if defined(MONKEY_UNDER_SANITIZER)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

using apptest::WindowOf;

constexpr unsigned kSeed = 20240611;
constexpr int kEvents = 10000;

unsigned FromEnvironment(const char* name, unsigned fallback)
{
    const char* text = std::getenv(name);
    return text && *text ? unsigned(std::strtoul(text, nullptr, 0)) : fallback;
}

// ---- Where the stream is, for a report when the process dies in the middle of it --------

char gWhere[256] = "monkey: not started\n";

void SayWhere() { [[maybe_unused]] auto n = write(STDERR_FILENO, gWhere, std::strlen(gWhere)); }

#if !defined(MONKEY_UNDER_SANITIZER)
void OnFatalSignal(int sig)
{
    SayWhere();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}
#endif

// Names the seed and the event on stderr if the process dies (a crash, an abort, or a finding
// of the sanitizers) while it lives.
class DeathReport {
public:
    DeathReport()
    {
#if defined(MONKEY_UNDER_SANITIZER)
        __sanitizer_set_death_callback(SayWhere);
#else
        for (int sig : kSignals)
            std::signal(sig, OnFatalSignal);
#endif
    }
    ~DeathReport()
    {
#if defined(MONKEY_UNDER_SANITIZER)
        __sanitizer_set_death_callback(nullptr);
#else
        for (int sig : kSignals)
            std::signal(sig, SIG_DFL);
#endif
    }
    DeathReport(const DeathReport&) = delete;
    DeathReport& operator=(const DeathReport&) = delete;

private:
    static constexpr std::array<int, 5> kSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
};

// Qt Test warns for every mouse event outside the window; the stream sends many on purpose.
QtMessageHandler gPreviousHandler = nullptr;
void QuietOutsideWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.contains(QLatin1String("occurs outside target window")))
        return;
    if (gPreviousHandler)
        gPreviousHandler(type, context, message);
}

// ---- The texts ---------------------------------------------------------------------------

// Texts that fault somewhere (reading, painting or measuring) or read as nothing sensible.
const char* const kBadTexts[] = {"0", "-0", "1e400", "-1e400", "1e-400", "1e308", "-1e308", "1e300", "1e15",
    "1e9", "123456789012345678901234567890", "-44100", "-1", "2000", "-2000", "", " ", "abc", "e", "1e",
    ".", "-", "+", "+.e3", "44.1e3e3", "1,5", "nan", "inf", "-inf", "0x10", "4.9e-324", "1e-320", "  8e3  ",
    "00000000000000000000000000000000000000000000000001", "9999999999999999999999999999999999999999999999999"};

// Per field: a faulting text it is known for (the zero frequency, huge cycle counts, negative
// rates, absurd word lengths, a huge zoom).
const std::vector<std::vector<const char*>> kFieldFaults = {
    {"0", "-44100", "-1", "1e-300", "1e308"},         // sample rate
    {"0", "1e400", "-8e3", "1e308", "1e-300"},        // signal frequency
    {"1e400", "1e308", "-1e308", "0"},                // signal amplitude
    {"1e400", "1e308", "-1e308", "720"},              // signal phase
    {"1e9", "1e15", "1e300", "0", "-10", "1e400"},    // cycles per viewport
    {"2000", "-2000", "0", "1e9", "-1e9", "64"},      // bits
    {"1e300", "-1e300", "0", "1e400", "1e-300"},      // zoom
};

const char* const kDefaults[] = {"44.1e3", "8e3", "1.0", "0", "10", "16", "1.0"};

// Texts a user could mean, so that the stream also spends time on pictures that draw.
const std::vector<std::vector<const char*>> kFieldGood = {
    {"44.1e3", "48000", "8000", "96e3", "192000", "22050"},
    {"8e3", "10e3", "6010", "12000", "440", "30e3", "47999"},
    {"1.0", "0.5", "2", "0.01", "-1"},
    {"0", "45", "90", "-180", "359.9"},
    {"10", "1", "0.5", "100", "3.3", "1000"},
    {"16", "8", "24", "1", "2", "32", "4"},
    {"1.0", "2", "0.5", "10", "100"},
};

// ---- The test ----------------------------------------------------------------------------

enum class Kind { Click, DoubleClick, Drag, Key, BadText, GoodText, Resize, Led, Info, Count };
const char* const kKindNames[] = {
    "click", "double click", "drag", "key", "bad text", "good text", "resize", "LED toggle", "information window"};

class MonkeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        controlsBefore = qtbridge::LiveControls();
        timersBefore = qtbridge::ArmedTimers();
        Application->SetMessageBoxHook([this](const std::string& caption, const std::string& text) {
            ++dialogsByText[text];
            ++dialogs;
            EXPECT_EQ(caption, Application->Title()) << where;
            EXPECT_FALSE(Application->Painting()) << "a dialog inside a paint; " << where;
            EXPECT_TRUE(text == "Floating point division by zero" || text == "Floating point overflow" ||
                text == "Invalid floating point operation")
                << "dialog \"" << text << "\"; " << where;
        });
        AliasForm = new TAliasForm(Application);
        FormInfo = new TFormInfo(Application);
        form = AliasForm;
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(WindowOf(form)));
        apptest::Settle();
        gPreviousHandler = qInstallMessageHandler(QuietOutsideWarnings);
    }

    void TearDown() override
    {
        qInstallMessageHandler(gPreviousHandler);
        DestroyWindows();
        Application->SetMessageBoxHook(nullptr);
    }

    void DestroyWindows()
    {
        delete FormInfo;
        delete AliasForm;
        form = nullptr;
        apptest::Settle();
    }

    QWidget* TopLevel() const { return qtbridge::WidgetOf(form)->window(); }

    int Random(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(rng); }
    template <class T>
    const T& Pick(const std::vector<T>& items)
    {
        return items[size_t(Random(0, int(items.size()) - 1))];
    }

    // A point of the main window's client area, now and then a little beyond it.
    QPoint Anywhere()
    {
        const QWidget* top = TopLevel();
        return {Random(-10, top->width() + 10), Random(-10, top->height() + 10)};
    }
    // A point inside a control (in window coordinates), or its centre.
    QPoint Inside(const TControl* control)
    {
        if (control->Width() <= 0 || control->Height() <= 0 || Chance(0.3))
            return apptest::InWindow(control, {control->Width() / 2, control->Height() / 2});
        return apptest::InWindow(control, {Random(0, control->Width() - 1), Random(0, control->Height() - 1)});
    }
    // Whether the pointer at that point of the control is over the control: inside the
    // window and not covered by another control.
    bool Hits(const TControl* control, QPoint inControl) const
    {
        const QPoint p = apptest::InWindow(control, inControl);
        return control->ClientRect().Contains(inControl.x(), inControl.y()) && TopLevel()->rect().contains(p) &&
            qtbridge::ControlOf(TopLevel()->childAt(p)) == control;
    }

    std::vector<const TControl*> Targets() const
    {
        return {form->EditSampleRate, form->EditSignalFrequency, form->EditSignalAmplitude, form->EditSignalPhase,
            form->EditViewportCycles, form->EditViewportBits, form->EditViewportAmplitudeZoom, form->ALedInput,
            form->ALedDigital, form->ALedOutput, form->ALedDifference, form->ALed4, form->ALed5, form->ALed6,
            form->ALed7, form->PaintBox1, form->PaintBox1, form->PaintBox1, form->Button3D1, form->Button3D2,
            form->LabelMeasure, form->Label1, form->Label10, form->Shape1, form->Shape2, form->Panel1, form->Panel4};
    }
    std::vector<TEdit*> Fields() const
    {
        return {form->EditSampleRate, form->EditSignalFrequency, form->EditSignalAmplitude, form->EditSignalPhase,
            form->EditViewportCycles, form->EditViewportBits, form->EditViewportAmplitudeZoom};
    }

    Qt::MouseButton AnyButton()
    {
        const int r = Random(0, 7);
        return r < 5 ? Qt::LeftButton : r < 7 ? Qt::RightButton : Qt::MiddleButton;
    }
    Qt::KeyboardModifiers AnyModifiers()
    {
        const int r = Random(0, 19);
        return r == 0 ? Qt::ShiftModifier : r == 1 ? Qt::ControlModifier : Qt::NoModifier;
    }

    // A window sized down to nothing leaves the screen and is no longer the active window;
    // given a size again it comes back, but on the offscreen platform nothing makes it active
    // again (the platform still counts it as focused, so asking changes nothing). On a desktop
    // the window manager does, or the user clicks it: here the test plays that part.
    void Reactivate()
    {
        if (TopLevel()->size().isEmpty() || QApplication::activeWindow() == TopLevel())
            return;
        QApplication::setActiveWindow(TopLevel());
        Application->ProcessMessages();
        ++reactivations;
    }

    // A right click into a field opens the field's context menu, which takes the next click
    // to close itself (as menus do). The user picks one of its entries from the keyboard
    // (undo, cut, copy, paste, delete, select all), or sends it away.
    void AnswerMenu()
    {
        const QPointer<QWidget> menu = QApplication::activePopupWidget();
        if (!menu)
            return;
        ++menus;
        if (Chance(0.6)) {
            for (int i = Random(1, 8); i > 0; --i)
                QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return); // stays open on an entry that is greyed out
            Application->ProcessMessages();
        }
        if (QApplication::activePopupWidget() == menu)
            QTest::keyClick(menu, Qt::Key_Escape);
        Application->ProcessMessages();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the context menu stayed; " << where;
    }

    // ---- The kinds of event ----

    void Click(QPoint at, Qt::MouseButton button)
    {
        QTest::mouseClick(WindowOf(form), button, AnyModifiers(), at);
    }

    void ClickSomewhere()
    {
        const QPoint at = Chance(0.5) ? Anywhere() : Inside(Pick(Targets()));
        const Qt::MouseButton button = Chance(0.85) ? Qt::LeftButton : AnyButton();
        Describe("click %d at (%d, %d)", int(button), at.x(), at.y());
        Click(at, button);
    }

    void DoubleClickSomewhere()
    {
        const QPoint at = Chance(0.4) ? Anywhere() : Inside(Pick(Targets()));
        const Qt::MouseButton button = Chance(0.85) ? Qt::LeftButton : AnyButton();
        Describe("double click %d at (%d, %d)", int(button), at.x(), at.y());
        QTest::mouseDClick(WindowOf(form), button, AnyModifiers(), at);
    }

    // A press, moves across and beyond the viewport (and the window), a release; now and then
    // something else happens in the middle.
    void Drag()
    {
        const TPaintBox* box = form->PaintBox1;
        const int w = std::max(box->Width(), 1);
        const int h = std::max(box->Height(), 1);
        const Qt::MouseButton button = AnyButton();
        const QPoint from = Chance(0.85) ? QPoint(Random(0, w - 1), Random(0, h - 1))
                                         : QPoint(Random(-60, w + 60), Random(-60, h + 60));
        const int moves = Random(1, 8);
        Describe("drag %d from (%d, %d), %d moves", int(button), from.x(), from.y(), moves);
        QWindow* window = WindowOf(form);
        const int shownBefore = infoShown;
        const bool pressedOnBox = Hits(box, from);
        QTest::mousePress(window, button, Qt::NoModifier, apptest::InWindow(box, from));
        QPoint at = from;
        for (int i = 0; i < moves; ++i) {
            at = Chance(0.7) ? QPoint(Random(0, w - 1), Random(0, h - 1))
                             : QPoint(Random(-400, w + 400), Random(-300, h + 300));
            QTest::mouseMove(window, apptest::InWindow(box, at));
            if (Chance(0.3))
                Application->ProcessMessages();
        }
        if (Chance(0.08)) {
            if (Chance(0.5))
                QTest::keyClick(window, Pick(std::vector<Qt::Key>{Qt::Key_Tab, Qt::Key_Return, Qt::Key_Escape}));
            else
                TopLevel()->resize(Random(100, 1200), Random(100, 900));
        }
        if (Chance(0.1))
            at = QPoint(Random(-400, w + 400), Random(-300, h + 300));
        const bool releasedOnBox = Hits(box, at);
        QTest::mouseRelease(window, button, Qt::NoModifier, apptest::InWindow(box, at));

        // The release ends the drag when the viewport sees it: always after a left press on the
        // viewport (the viewport holds the mouse), and for the other buttons when it happens over
        // the viewport (a left press elsewhere keeps the release for the control pressed). A
        // modal window that came up in the middle (Enter on "?") may take the release.
        const bool seen = button == Qt::LeftButton ? pressedOnBox : releasedOnBox;
        if (seen && infoShown == shownBefore) {
            EXPECT_FALSE(form->Dragging) << "still dragging after the release; " << where;
        }
        const std::string status = form->LabelMeasure->Caption();
        EXPECT_TRUE(status.empty() || IsMeasurement(status))
            << "status line \"" << status << "\"; " << where;
    }

    void KeyPress()
    {
        QWindow* window = WindowOf(form);
        const int r = Random(0, 99);
        if (r < 55) {
            static const char kChars[] = "0123456789012345678901234567890123456789...--++eeeEE   abcxyzQ,;/*";
            const char c = kChars[Random(0, int(sizeof kChars) - 2)];
            Describe("key '%c'", c);
            QTest::keyClick(window, c);
            return;
        }
        struct Special {
            Qt::Key Key;
            Qt::KeyboardModifiers Modifiers;
            const char* Name;
        };
        static const Special kSpecial[] = {
            {Qt::Key_Backspace, Qt::NoModifier, "Backspace"},
            {Qt::Key_Backspace, Qt::NoModifier, "Backspace"},
            {Qt::Key_Delete, Qt::NoModifier, "Delete"},
            {Qt::Key_Return, Qt::NoModifier, "Enter"},
            {Qt::Key_Return, Qt::NoModifier, "Enter"},
            {Qt::Key_Enter, Qt::KeypadModifier, "keypad Enter"},
            {Qt::Key_Tab, Qt::NoModifier, "Tab"},
            {Qt::Key_Tab, Qt::NoModifier, "Tab"},
            {Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab"},
            {Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab"},
            {Qt::Key_Space, Qt::NoModifier, "Space"},
            {Qt::Key_Escape, Qt::NoModifier, "Escape"},
            {Qt::Key_Left, Qt::NoModifier, "Left"},
            {Qt::Key_Right, Qt::NoModifier, "Right"},
            {Qt::Key_Home, Qt::NoModifier, "Home"},
            {Qt::Key_End, Qt::ShiftModifier, "Shift+End"},
            {Qt::Key_A, Qt::ControlModifier, "Ctrl+A"},
            {Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z"},
            {Qt::Key_F4, Qt::AltModifier, "Alt+F4"},
        };
        const Special& key = kSpecial[Random(0, int(std::size(kSpecial)) - 1)];
        Describe("key %s", key.Name);
        QTest::keyClick(window, key.Key, key.Modifiers);
    }

    // Types a text over a field's contents and presses Enter, as a user does to apply it.
    void Enter(int field, const char* text)
    {
        Describe("enter \"%s\" into %s", text, Fields()[size_t(field)]->Name().c_str());
        apptest::Retype(Fields()[size_t(field)], text);
        QTest::keyClick(WindowOf(form), Qt::Key_Return);
    }

    void BadText()
    {
        const int field = Random(0, 6);
        const char* text = Chance(0.6) ? Pick(kFieldFaults[size_t(field)])
                                       : kBadTexts[Random(0, int(std::size(kBadTexts)) - 1)];
        Enter(field, text);
    }

    void GoodText()
    {
        const int field = Random(0, 6);
        Enter(field, Chance(0.3) ? kDefaults[field] : Pick(kFieldGood[size_t(field)]));
    }

    void Resize()
    {
        int w = 0, h = 0;
        const int r = Random(0, 9);
        if (r < 2) { // down to nothing
            w = Random(0, 40);
            h = Random(0, 40);
        } else if (r < 3) { // large
            w = Random(2000, 4000);
            h = Random(1500, 3000);
        } else if (r < 4) { // one side tiny, the other not
            w = Chance(0.5) ? Random(0, 5) : Random(200, 2000);
            h = w < 10 ? Random(200, 1500) : Random(0, 5);
        } else {
            w = Random(100, 1300);
            h = Random(100, 1000);
        }
        Describe("resize to %d x %d", w, h);
        TopLevel()->resize(w, h);
    }

    void ToggleLed()
    {
        static TALed* TAliasForm::*const kLeds[] = {&TAliasForm::ALedInput, &TAliasForm::ALedDigital,
            &TAliasForm::ALedOutput, &TAliasForm::ALedDifference, &TAliasForm::ALedInput, &TAliasForm::ALedDigital,
            &TAliasForm::ALedOutput, &TAliasForm::ALedDifference, &TAliasForm::ALed4, &TAliasForm::ALed5};
        TALed* led = form->*kLeds[Random(0, int(std::size(kLeds)) - 1)];
        const bool display = led == form->ALedInput || led == form->ALedDigital || led == form->ALedOutput ||
            led == form->ALedDifference;
        const QPoint centre(led->Width() / 2, led->Height() / 2);
        Describe("toggle %s", led->Name().c_str());
        const bool before = led->Value();
        Click(apptest::InWindow(led, centre), Qt::LeftButton);
        if (display && Hits(led, centre)) {
            EXPECT_NE(led->Value(), before) << "the switch did not flip; " << where;
        } else if (!display) {
            EXPECT_EQ(led->Value(), before) << "an indicator changed; " << where;
        }
    }

    // "?", by mouse or from the keyboard; WhileInfoIsUp shuts the window again.
    void ShowInfo()
    {
        const int before = infoShown;
        const QPoint centre(form->Button3D2->Width() / 2, form->Button3D2->Height() / 2);
        if (Chance(0.7)) {
            Describe("\"?\" clicked");
            Click(apptest::InWindow(form->Button3D2, centre), Qt::LeftButton);
            Application->ProcessMessages();
            if (Hits(form->Button3D2, centre)) {
                EXPECT_EQ(infoShown, before + 1) << "\"?\" did not show the information window; " << where;
            }
        } else {
            Describe("\"?\" from the keyboard");
            qtbridge::WidgetOf(form->Button3D2)->setFocus(Qt::TabFocusReason);
            const bool space = Chance(0.5);
            QTest::keyClick(WindowOf(form), space ? Qt::Key_Space : Qt::Key_Return);
            Application->ProcessMessages();
            if (!TopLevel()->size().isEmpty()) { // a window sized to nothing takes no keys
                EXPECT_EQ(infoShown, before + 1) << "\"?\" did not show the information window; " << where;
            }
        }
    }

    // While the information window is up: a few events at it and at the main window (which
    // must not react), then one of the ways to close it.
    void WhileInfoIsUp()
    {
        if (inCloser || !FormInfo || !FormInfo->Visible())
            return;
        inCloser = true;
        ++infoShown;
        EXPECT_TRUE(FormInfo->Modal()) << where;
        QWindow* info = WindowOf(FormInfo);
        QWindow* main = WindowOf(form);
        const bool output = form->ALedOutput->Value();
        const int steps = closerRng() % 4;
        for (int i = 0; i < steps; ++i) {
            switch (closerRng() % 5) {
            case 0:
                QTest::mouseClick(main, Qt::LeftButton, Qt::NoModifier,
                    apptest::InWindow(form->ALedOutput, {8, 8}));
                break;
            case 1:
                QTest::keyClick(main, Qt::Key_Return);
                break;
            case 2:
                QTest::mouseClick(info, Qt::LeftButton, Qt::NoModifier,
                    QPoint(int(closerRng() % 560), int(closerRng() % 390)));
                break;
            case 3:
                QTest::keyClick(info, closerRng() % 2 ? Qt::Key_Tab : Qt::Key_Escape);
                break;
            case 4:
                TopLevel()->resize(int(100 + closerRng() % 900), int(100 + closerRng() % 700));
                break;
            }
            Application->ProcessMessages();
        }
        EXPECT_EQ(form->ALedOutput->Value(), output)
            << "the main window took a click under the modal window; " << where;
        if (closerRng() % 3)
            qtbridge::WidgetOf(FormInfo)->window()->close(); // its close button
        else
            FormInfo->Close();
        inCloser = false;
    }

    template <class... Args>
    void Describe(const char* format, Args... args)
    {
        char what[160];
        std::snprintf(what, sizeof what, format, args...);
        std::snprintf(gWhere, sizeof gWhere, "monkey: seed %u, event %d of %d: %s\n", seed, event, events, what);
        where = gWhere;
        where.pop_back();
    }

    // The status text for a drag of that many pixels on a viewport of that width, with the
    // default numbers: 10 periods of 8 kHz at 44.1 kHz.
    static std::string DefaultMeasurement(int pixels, int width)
    {
        const double samples = std::floor(pixels / (width / (10 * 44100.0 / 8000)));
        const double seconds = samples / 44100;
        return apptest::MeasurementText(samples, seconds);
    }

    // Whether the text is what the measurement writes: three numbers as "%1.2e" makes them
    // (an optional sign, d.dd, "e", a signed exponent of two or three digits), with their units.
    static bool IsMeasurement(const std::string& text)
    {
        size_t at = 0;
        const auto digit = [&] { return at < text.size() && std::isdigit(static_cast<unsigned char>(text[at++])); };
        const auto literal = [&](const char* s) {
            const size_t n = std::strlen(s);
            const bool same = text.compare(at, n, s) == 0;
            at += n;
            return same;
        };
        for (const char* unit : {" samples\t", " seconds\t", " Hz"}) {
            if (at < text.size() && text[at] == '-')
                ++at;
            if (!(digit() && literal(".") && digit() && digit() && literal("e")))
                return false;
            if (at >= text.size() || (text[at] != '+' && text[at] != '-'))
                return false;
            ++at;
            if (!(digit() && digit()))
                return false;
            if (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
                ++at;
            if (!literal(unit))
                return false;
        }
        return at == text.size();
    }

    TAliasForm* form = nullptr;
    int controlsBefore = 0;
    int timersBefore = 0;
    unsigned seed = FromEnvironment("CORVELLE_MONKEY_SEED", kSeed);
    int events = int(FromEnvironment("CORVELLE_MONKEY_EVENTS", kEvents));
    int event = 0;
    std::string where = "before the stream";
    std::mt19937 rng{seed};
    std::minstd_rand closerRng{seed ^ 0x5eedu};
    std::map<std::string, int> dialogsByText;
    int dialogs = 0;
    int infoShown = 0;
    int reactivations = 0;
    int menus = 0;
    bool inCloser = false;
};

TEST_F(MonkeyTest, TheProgramStillAnswersAfterALongRandomStreamOfInput)
{
    std::printf("monkey: seed %u, %d events (CORVELLE_MONKEY_SEED, CORVELLE_MONKEY_EVENTS replay others)\n", seed,
        events);
    std::fflush(stdout);
    DeathReport deathReport;

    QTimer closer;
    closer.setInterval(1);
    QObject::connect(&closer, &QTimer::timeout, [this] { WhileInfoIsUp(); });
    closer.start();

    // Weights of the kinds of event, out of 1000.
    const std::pair<Kind, int> mix[] = {{Kind::Click, 160}, {Kind::DoubleClick, 70}, {Kind::Drag, 130},
        {Kind::Key, 330}, {Kind::BadText, 60}, {Kind::GoodText, 40}, {Kind::Resize, 60}, {Kind::Led, 120},
        {Kind::Info, 30}};
    int counts[int(Kind::Count)] = {};
    const int paintsBefore = form->PaintBox1->PaintCount();
    const auto started = std::chrono::steady_clock::now();

    for (event = 0; event < events; ++event) {
        int r = Random(0, 999);
        Kind kind = Kind::Key;
        for (const auto& [k, weight] : mix) {
            if (r < weight) {
                kind = k;
                break;
            }
            r -= weight;
        }
        ++counts[int(kind)];
        Describe("%s", kKindNames[int(kind)]);
        Reactivate();
        AnswerMenu();
        switch (kind) {
        case Kind::Click: ClickSomewhere(); break;
        case Kind::DoubleClick: DoubleClickSomewhere(); break;
        case Kind::Drag: Drag(); break;
        case Kind::Key: KeyPress(); break;
        case Kind::BadText: BadText(); break;
        case Kind::GoodText: GoodText(); break;
        case Kind::Resize: Resize(); break;
        case Kind::Led: ToggleLed(); break;
        case Kind::Info: ShowInfo(); break;
        case Kind::Count: break;
        }
        Application->ProcessMessages();

        ASSERT_FALSE(FormInfo->Visible()) << "the information window was left open; " << where;
        ASSERT_EQ(QApplication::activeModalWidget(), nullptr) << where;
        ASSERT_TRUE(form->Visible()) << where;
        ASSERT_TRUE(form->ALed4->Value() && !form->ALed5->Value() && !form->ALed6->Value() && !form->ALed7->Value())
            << "a filter-style indicator changed; " << where;
        if (HasFailure())
            break; // what follows a fault is noise
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_FALSE(HasFailure()) << where;
    Describe("the checks after the stream");

    std::printf("monkey: %d events in %.1f s, %d paints of the viewport, information window shown %d times, "
                "main window activated again %d times, %d context menus\n",
        events, seconds, form->PaintBox1->PaintCount() - paintsBefore, infoShown, reactivations, menus);
    for (int k = 0; k < int(Kind::Count); ++k)
        std::printf("monkey:   %-20s %6d\n", kKindNames[k], counts[k]);
    for (const auto& [text, n] : dialogsByText)
        std::printf("monkey:   dialog \"%s\" %d times\n", text.c_str(), n);
    EXPECT_GT(form->PaintBox1->PaintCount() - paintsBefore, events / 50) << "the viewport was hardly painted";
    EXPECT_GT(infoShown, 0);

    // The program still answers: back to the design size, the switches and texts of the start,
    // Enter...
    TopLevel()->resize(636, 433);
    apptest::Settle();
    const int shownAfterStream = infoShown; // the closer still watches, but nothing here opens it
    Reactivate(); // the last event may have sized the window to nothing or opened a menu
    AnswerMenu();
    ASSERT_EQ(form->PaintBox1->Width(), 624);
    ASSERT_EQ(form->PaintBox1->Height(), 180);
    for (TALed* led : {form->ALedInput, form->ALedDigital, form->ALedOutput, form->ALedDifference}) {
        const bool lit = led == form->ALedInput || led == form->ALedDigital;
        if (led->Value() != lit)
            apptest::ClickCentre(led);
        EXPECT_EQ(led->Value(), lit) << led->Name();
    }
    const std::vector<TEdit*> fields = Fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        apptest::Retype(fields[i], kDefaults[i]);
        EXPECT_EQ(fields[i]->Text(), kDefaults[i]) << fields[i]->Name();
    }
    const int dialogsBefore = dialogs;
    apptest::Key(form, Qt::Key_Return);
    EXPECT_EQ(form->SignalParameters.SampleRate, 44100);
    EXPECT_EQ(form->SignalParameters.ViewportSamples, 55.125);

    // ...and the viewport draws the lime sine over the blue bars,
    const QImage viewport = apptest::Picture(form->PaintBox1);
    EXPECT_GT(apptest::CountColor(viewport, clLime), 600);
    EXPECT_GT(apptest::CountColor(viewport, clBlue), 1000);

    // a drag measures,
    apptest::Press(form->PaintBox1, {200, 90});
    apptest::Move(form->PaintBox1, {300, 90});
    EXPECT_EQ(form->LabelMeasure->Caption(), "8.00e+00 samples\t1.81e-04 seconds\t5.51e+03 Hz");
    EXPECT_EQ(form->LabelMeasure->Caption(), DefaultMeasurement(100, 624));
    EXPECT_TRUE(IsMeasurement(form->LabelMeasure->Caption())); // the check made after every drag
    apptest::Release(form->PaintBox1, {300, 90});
    EXPECT_FALSE(form->Dragging);
    apptest::Settle();
    EXPECT_EQ(dialogs, dialogsBefore) << "good numbers still raised a dialog";

    // and the switches still switch, with nothing left open.
    EXPECT_EQ(apptest::CountColor(viewport, clFuchsia), 0);
    apptest::ClickCentre(form->ALedOutput);
    EXPECT_TRUE(form->ALedOutput->Value());
    EXPECT_GT(apptest::CountColor(apptest::Picture(form->PaintBox1), clFuchsia), 0);
    EXPECT_FALSE(FormInfo->Visible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    int visibleWindows = 0;
    for (const QWidget* top : QApplication::topLevelWidgets())
        visibleWindows += top->isVisible();
    EXPECT_EQ(visibleWindows, 1) << "a window other than the main window is open";

    EXPECT_EQ(infoShown, shownAfterStream) << "the checks opened the information window";
    closer.stop();

    // Once the windows are gone, so is everything they made.
    DestroyWindows();
    EXPECT_EQ(qtbridge::LiveControls(), controlsBefore);
    EXPECT_EQ(qtbridge::ArmedTimers(), timersBefore);
}

} // namespace
