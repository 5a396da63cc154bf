// The lab window driven as a user drives it: by Tab and Alt+letter, by its menus and its
// legends, its fields read as typed, every change undone, and everything remembered from
// one start to the next.

#include "LabTestWindow.h"

#include "lab/SaveDialog.h"
#include "model/LabSpectrum.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTextBrowser>
#include <QUndoStack>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <set>

namespace {

using labtest::Settle;

class LabTest : public labtest::LabWindowTest {
protected:
    void TearDown() override
    {
        SetSaveFileHook(nullptr);
        LabWindowTest::TearDown();
    }
    int CountColor(const QImage& image, TColor color) const
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += PixelToColor(image.pixel(x, y)) == color;
        return n;
    }
};

// Every control that takes the focus, in reading order: the settings' groups from the top
// down (the main window's numbers, each slider before its spin box, and the sweep first;
// then the input signal and its filter), then the sound.
const char* const kReadingOrder[] = {"SliderFrequency", "SpinFrequency", "SliderSampleRate", "SpinSampleRate",
    "SliderBits", "SpinBits", "SliderAmplitude", "SpinAmplitude", "SliderPhase", "SpinPhase", "SliderCycles",
    "SpinCycles", "EditSweepFrom", "EditSweepTo", "EditSweepSeconds", "ButtonSweep", "ComboSignal", "ComboAntiAlias",
    "ComboReconstruction", "EditTaps", "EditOrder", "EditRipple", "EditCutoff",
    "CheckRemoveDelay", "EditErrorZoom", "ComboQuantiser", "ComboDither", "EditSeed", "CheckShaping", "EditLimit",
    "ButtonPlayInput", "ButtonPlayOutput", "ButtonPlayError", "ButtonStop", "EditLevel", "EditErrorGain"};
// The controls of the order that the letters of the alphabet run out before: reached by Tab
// from the one before them.
const std::set<std::string> kWithoutMnemonic = {"SliderFrequency", "SpinFrequency", "SliderSampleRate", "SpinSampleRate", "SliderBits",
    "SpinBits", "SliderAmplitude", "SpinAmplitude", "SliderPhase", "SpinPhase", "SliderCycles", "SpinCycles",
    "EditSweepFrom", "EditSweepTo", "EditSweepSeconds", "ButtonSweep"};

// The control that has the focus: a spin box for its own line.
QWidget* Control(QWidget* widget)
{
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget ? widget->parentWidget() : nullptr))
        return spin;
    return widget;
}

TEST_F(LabTest, TabVisitsEveryControlInReadingOrder)
{
    Open();
    Find<QWidget>(kReadingOrder[0])->setFocus();
    Settle();
    std::vector<std::string> visited;
    for (std::size_t i = 0; i < std::size(kReadingOrder) + 1; ++i) {
        visited.push_back(Control(QApplication::focusWidget())->objectName().toStdString());
        Key(Qt::Key_Tab);
    }
    std::vector<std::string> expected(std::begin(kReadingOrder), std::end(kReadingOrder));
    expected.push_back(kReadingOrder[0]); // round again
    EXPECT_EQ(visited, expected);

    // Nothing else in the window takes the focus by Tab, and every control has a name, a
    // one-sentence tooltip and an accessible name.
    std::set<std::string> inOrder(std::begin(kReadingOrder), std::end(kReadingOrder));
    for (QWidget* found : window->findChildren<QWidget*>()) {
        QWidget* widget = Control(found);
        if (!widget->isVisibleTo(window) || !(widget->focusPolicy() & Qt::TabFocus))
            continue;
        if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget)
            || qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractSlider*>(widget)
            || qobject_cast<QAbstractSpinBox*>(widget)) {
            const std::string name = widget->objectName().toStdString();
            EXPECT_TRUE(inOrder.count(name))
                << "not in the order: " << name << " (" << widget->metaObject()->className() << ")";
            const QString tip = widget->toolTip();
            EXPECT_TRUE(tip.endsWith('.') && tip.count(". ") == 0) << name << ": " << tip.toStdString();
            EXPECT_FALSE(widget->accessibleName().isEmpty() && qobject_cast<QAbstractButton*>(widget) == nullptr)
                << name;
        }
    }
}

// Each caption's and button's Alt+letter: one letter for one control in the whole window,
// menus included; a caption's takes the focus to its field or box, a button's pushes it.
TEST_F(LabTest, EachMnemonicReachesItsControl)
{
    Open();
    const auto mnemonic = [](const QString& text) -> QChar {
        const qsizetype at = text.indexOf('&');
        return at >= 0 && at + 1 < text.size() ? text[at + 1].toLower() : QChar();
    };
    std::map<QChar, std::string> owners;
    const auto own = [&](QChar letter, const std::string& what) {
        ASSERT_FALSE(letter.isNull()) << what << " has no mnemonic";
        EXPECT_TRUE(owners.emplace(letter, what).second)
            << "Alt+" << QString(letter).toStdString() << ": " << what << " and " << owners[letter];
    };
    for (QAction* menu : window->menuBar()->actions())
        own(mnemonic(menu->text()), menu->text().toStdString());

    // The options that the waveform and the filter in use do not read are hidden.
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->buddy() || !label->isVisibleTo(window))
            continue;
        const QChar letter = mnemonic(label->text());
        own(letter, label->text().toStdString());
        window->TimeView()->setFocus();
        Key(letter.unicode() - 'a' + Qt::Key_A, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), label->buddy()) << label->text().toStdString();
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (button->objectName().isEmpty() || button->text().isEmpty() || !button->isVisibleTo(window)
            || kWithoutMnemonic.contains(button->objectName().toStdString()))
            continue;
        const QChar letter = mnemonic(button->text());
        own(letter, button->text().toStdString());
        int clicks = 0;
        const auto connection = QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
        window->TimeView()->setFocus();
        Key(letter.unicode() - 'a' + Qt::Key_A, Qt::AltModifier);
        // A mnemonic shows its click before it clicks.
        EXPECT_TRUE(QTest::qWaitFor([&] { return clicks > 0; }, 1000)) << button->text().toStdString();
        EXPECT_EQ(clicks, 1) << button->text().toStdString();
        QObject::disconnect(connection);
    }
    EXPECT_GE(owners.size(), 4u + std::size(kReadingOrder) - kWithoutMnemonic.size());
}

// A change and its undo give the pictures from before; redo gives the change's again. Every
// kind of change is a step: a box, a field, a switch, a trace, the axis; repeated edits of one
// field merge into one step.
// Quit (Ctrl+Q) closes every window the program shows, the main window among them, whose
// closing ends the program.
TEST_F(LabTest, QuitClosesEveryWindow)
{
    Open();
    QWidget main;
    main.setWindowTitle("Corvelle");
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    Key(Qt::Key_Q, Qt::ControlModifier);
    Settle();
    EXPECT_FALSE(main.isVisible());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(LabTest, UndoAndRedoStepThroughEveryChange)
{
    Open();
    const auto start = Pictures();
    auto* reconstruction = Find<QComboBox>("ComboReconstruction");
    reconstruction->setFocus();
    Key(Qt::Key_Up); // the band-limited sinc to linear interpolation
    ASSERT_EQ(window->State().Settings.Reconstruction, dsp::ReconstructionKind::Linear);
    const auto linear = Pictures();
    EXPECT_NE(linear.first, start.first);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window->State().Settings.Reconstruction, dsp::ReconstructionKind::Sinc);
    EXPECT_EQ(reconstruction->currentIndex(), 2);
    EXPECT_EQ(Pictures(), start);
    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Pictures(), linear);

    // Error zoom 10, then 100: one step back to 1.
    auto* zoom = Find<QLineEdit>("EditErrorZoom");
    Enter(zoom, "10");
    Enter(zoom, "100");
    EXPECT_EQ(window->State().Settings.ErrorZoom, 100);
    const int steps = window->UndoStack()->index();
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window->State().Settings.ErrorZoom, 1);
    EXPECT_EQ(zoom->text(), "1");
    EXPECT_EQ(window->UndoStack()->index(), steps - 1);
    EXPECT_EQ(Pictures(), linear);

    // A switch, a trace and the axis, each its own step, undone in turn.
    ClickBox(Find<QCheckBox>("CheckRemoveDelay"));
    Find<QAction>("ActionTraceSamples")->trigger();
    Find<QAction>("ActionLogAxis")->trigger();
    const LabSettings all = window->State().Settings;
    EXPECT_TRUE(all.RemoveDelay && !all.Shows(LabTrace::Samples) && all.LogFrequency);
    for (int i = 0; i < 3; ++i)
        Key(Qt::Key_Z, Qt::ControlModifier);
    LabSettings linearOnly;
    linearOnly.Reconstruction = dsp::ReconstructionKind::Linear;
    EXPECT_EQ(window->State().Settings, linearOnly);
    EXPECT_FALSE(Find<QCheckBox>("CheckRemoveDelay")->isChecked());
    EXPECT_TRUE(Find<QAction>("ActionTraceSamples")->isChecked());
    EXPECT_EQ(Pictures(), linear);
    EXPECT_TRUE(host.Faults.empty());
}

// A click on a legend's entry switches that trace in both views, and the View menu's action
// follows; a second click brings it back.
TEST_F(LabTest, ALegendClickSwitchesItsTrace)
{
    Open();
    LabPlot* view = window->TimeView();
    const QImage shown = Shot(view);
    ASSERT_GT(CountColor(shown, kLabOutputColor), 100);
    const auto entry = [&](LabTrace trace) {
        for (const LabLegendEntry& e : view->Report().Legend)
            if (e.Trace == trace)
                return QPoint((e.Rect.Left + e.Rect.Right) / 2, (e.Rect.Top + e.Rect.Bottom) / 2);
        ADD_FAILURE() << "no legend entry";
        return QPoint();
    };
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, entry(LabTrace::Output));
    Settle();
    EXPECT_FALSE(window->State().Settings.Shows(LabTrace::Output));
    EXPECT_FALSE(Find<QAction>("ActionTraceOutput")->isChecked());
    const QImage hidden = Shot(view);
    // Only the legend's swatch of the trace is left out with it: no pixel of the colour.
    EXPECT_EQ(CountColor(hidden, kLabOutputColor), 0);
    EXPECT_EQ(CountColor(Shot(window->SpectrumView()), kLabOutputColor), 0);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, entry(LabTrace::Output));
    Settle();
    EXPECT_TRUE(Find<QAction>("ActionTraceOutput")->isChecked());
    EXPECT_EQ(Shot(view), shown);
    // A click beside the legend switches nothing.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(view->width() / 2, view->height() / 2));
    Settle();
    EXPECT_EQ(window->State().Settings.Traces, kAllLabTraces);
}

// Every reconstruction, quantiser and dither of their tables is an entry of its box, named
// by the table's text, and choosing it by the arrow keys chooses it alone; every readout of
// its table has its caption and a value, named for the screen reader.
TEST_F(LabTest, TheBoxesAndTheReadoutsAreMadeFromTheirTables)
{
    Open();
    const auto check = [&](const char* box, const auto& rows, const auto& chosen) {
        auto* combo = Find<QComboBox>(box);
        ASSERT_EQ(combo->count(), int(std::size(rows))) << box;
        combo->setFocus();
        while (combo->currentIndex() > 0)
            Key(Qt::Key_Up);
        for (std::size_t i = 0; i < std::size(rows); ++i) {
            SCOPED_TRACE(std::string(box) + " " + std::string(rows[i].Key));
            if (i > 0)
                Key(Qt::Key_Down);
            EXPECT_EQ(combo->currentText().toStdString(), rows[i].WindowText);
            EXPECT_EQ(chosen(), rows[i].Kind);
        }
    };
    check("ComboReconstruction", dsp::kReconstructionRows, [&] { return window->State().Settings.Reconstruction; });
    check("ComboQuantiser", dsp::kQuantizerRows, [&] { return window->State().Settings.Rounding; });
    check("ComboDither", dsp::kDitherRows, [&] { return window->State().Settings.Dither; });
    // The shaping is one switch, named by its table's second row.
    auto* shaping = Find<QCheckBox>("CheckShaping");
    EXPECT_EQ(shaping->text().remove('&').toStdString(), dsp::kShapingRows[1].WindowText);
    ClickBox(shaping);
    EXPECT_EQ(window->State().Settings.Shaping, dsp::kShapingRows[1].Kind);
    EXPECT_EQ(Find<QComboBox>("ComboReconstruction")->accessibleName(), "Reconstruction");

    for (const LabReadoutRow& row : kLabReadoutRows) {
        SCOPED_TRACE(std::string(row.Tag));
        auto* caption = Find<QLabel>(("Label" + std::string(row.Tag)).c_str());
        auto* value = Find<QLabel>(("Value" + std::string(row.Tag)).c_str());
        ASSERT_TRUE(caption && value);
        EXPECT_EQ(caption->text().toStdString(), std::string(row.Caption) + ":");
        EXPECT_EQ(value->accessibleName().toStdString(), row.Caption);
        EXPECT_NE(value->text(), "");
    }
    EXPECT_TRUE(host.Faults.empty());
}

// Read through a double, 2^64 - 1 and 2^64 - 2 would be one seed.
TEST_F(LabTest, TheLargestSeedsAreSeedsOfTheirOwn)
{
    host.Params.ViewportBits = 8;
    Open();
    Find<QComboBox>("ComboDither")->setFocus();
    Key(Qt::Key_Down);
    Key(Qt::Key_Down); // TPDF
    auto* seed = Find<QLineEdit>("EditSeed");
    Enter(seed, "18446744073709551615");
    const QImage last = Shot(window->SpectrumView());
    Enter(seed, "18446744073709551614");
    EXPECT_NE(Shot(window->SpectrumView()), last);
    Enter(seed, "18446744073709551615");
    EXPECT_EQ(Shot(window->SpectrumView()), last);
}

// F1 shows the README's sections on the lab in a window of their own.
TEST_F(LabTest, HelpShowsTheReadmesLabSections)
{
    Open();
    Key(Qt::Key_F1);
    auto* help = Find<QTextBrowser>("LabHelp");
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(help->isWindow());
    const std::string text = help->toPlainText().toStdString();
    EXPECT_EQ(text.rfind("The lab window", 0), 0u) << text.substr(0, 80);
    EXPECT_NE(text.find("Reconstruction"), std::string::npos);
    EXPECT_EQ(text.find("For developers"), std::string::npos);
}

// The mouse over the spectrum: the readout at its column in the status bar, over the status
// line, which is back once the mouse leaves the view. At the tone's column it names the tone.
TEST_F(LabTest, TheSpectrumsReadoutFollowsTheMouse)
{
    Open();
    LabPlot* view = window->SpectrumView();
    Shot(view);
    const TRect plot = view->Report().Plot; // at 1x, the window's pixels
    ASSERT_GT(plot.Width(), 100);
    // The linear axis runs from 0 to 3 x 44.1 kHz across the plot.
    const int toneX = plot.Left + int(std::lround(8000.0 / 132300.0 * double(plot.Width())));
    QTest::mouseMove(view, QPoint(toneX, int(plot.Top + plot.Height() / 2)));
    Settle();
    const std::string readout = window->statusBar()->currentMessage().toStdString();
    EXPECT_NE(readout.find(" kHz: "), std::string::npos) << readout;
    EXPECT_NE(readout.find("tone"), std::string::npos) << readout;
    EXPECT_NE(readout.find("samples "), std::string::npos) << readout;
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view, &leave);
    Settle();
    EXPECT_EQ(window->statusBar()->currentMessage().toStdString(), "");
}

// The views show what the model paints at their size (what corvelle-render writes), and
// grow with the window: the splitter gives them every pixel it has.
TEST_F(LabTest, TheViewsShowTheModelsPicturesAndGrowWithTheWindow)
{
    Open();
    LabPlot* time = window->TimeView();
    LabPlot* spectrum = window->SpectrumView();
    const QSize before = time->size(), spectrumBefore = spectrum->size();
    window->resize(1600, 1000);
    Settle();
    EXPECT_GT(time->width(), before.width() + 400);
    EXPECT_GT(time->height() + spectrum->height(), before.height() + spectrumBefore.height() + 200);
    EXPECT_GT(spectrum->height(), spectrumBefore.height() + 100);

    QImage expected(spectrum->width(), spectrum->height(), QImage::Format_RGB32);
    expected.fill(Qt::black);
    TCanvas canvas(&expected);
    PaintLabSpectrum(canvas, expected.width(), expected.height(), host.Params, window->State().Settings);
    QImage shown = Shot(spectrum);
    shown.setDevicePixelRatio(1);
    EXPECT_EQ(shown, expected);
}

// Every setting, the window's place and size and the splitter survive a restart; a place
// that is no longer on a screen is not taken again.
TEST_F(LabTest, SettingsSurviveARestart)
{
    Open();
    Find<QComboBox>("ComboReconstruction")->setFocus();
    Key(Qt::Key_Down); // Butterworth
    Enter(Find<QLineEdit>("EditOrder"), "6");
    Enter(Find<QLineEdit>("EditCutoff"), "12k");
    ClickBox(Find<QCheckBox>("CheckRemoveDelay"));
    Find<QComboBox>("ComboDither")->setFocus();
    Key(Qt::Key_Down);
    Enter(Find<QLineEdit>("EditSeed"), "18446744073709551615");
    Enter(Find<QLineEdit>("EditLevel"), "-20");
    Find<QAction>("ActionTraceError")->trigger();
    Find<QAction>("ActionLogAxis")->trigger();
    window->move(40, 30);
    window->resize(900, 700);
    Settle();
    const LabState state = window->State();
    ASSERT_EQ(state.Settings.Reconstruction, dsp::ReconstructionKind::Butterworth);
    ASSERT_EQ(state.Settings.Seed, std::numeric_limits<std::uint64_t>::max());
    const QRect frame = window->frameGeometry();
    window->close();

    Restart();
    EXPECT_EQ(window->State(), state);
    EXPECT_EQ(Find<QComboBox>("ComboReconstruction")->currentText(), "Butterworth");
    EXPECT_EQ(Find<QLineEdit>("EditCutoff")->text(), "12000");
    EXPECT_FALSE(Find<QAction>("ActionTraceError")->isChecked());
    lab->Open();
    Settle();
    EXPECT_EQ(window->size(), QSize(900, 700));
    EXPECT_EQ(window->frameGeometry().topLeft(), frame.topLeft());

    // Somewhere no screen is: beside the main window instead.
    window->move(30000, 30000);
    window->close();
    Restart();
    host.MainFrame = TRect{0, 0, 300, 200};
    lab->Open();
    Settle();
    const QRect placed = window->frameGeometry();
    EXPECT_TRUE(placed.left() >= 300 || placed.top() >= 200) << placed.left() << ", " << placed.top();
    EXPECT_TRUE(window->screen()->geometry().contains(placed.topLeft()));
}

// Whatever is typed, after Enter every field holds the value that the views use: a number
// out of range is brought into it, "48k" is 48000, and text that is not a number keeps the
// value before, which the status line names. The field then shows the number used.
TEST_F(LabTest, EveryFieldHoldsTheValueUsedWhateverIsTyped)
{
    Open();
    struct Case {
        const char* Field;
        std::string Typed;
        std::string Shown;
        double Value;       // as used (-1: the default of an empty field)
        std::string Status; // empty: nothing said of the fields
    };
    const auto used = [&](const std::string& field) {
        const LabState& s = window->State();
        const std::map<std::string, double> values{{"EditTaps", s.Settings.Taps}, {"EditOrder", s.Settings.Order},
            {"EditRipple", s.Settings.RippleDb}, {"EditCutoff", s.Settings.CutoffHz.value_or(-1)},
            {"EditErrorZoom", s.Settings.ErrorZoom}, {"EditLimit", s.Settings.SpectrumLimitHz.value_or(-1)},
            {"EditLevel", s.LevelDb}, {"EditErrorGain", s.ErrorGainDb}};
        return values.at(field);
    };
    const double hz = 4410000.0; // 100 x 44.1 kHz
    const Case cases[] = {
        {"EditTaps", "abc", "128", 128, "Sinc Samples per Side: \"abc\" is not a number; kept 128."},
        {"EditTaps", "", "128", 128, "Sinc Samples per Side: nothing given; kept 128."},
        {"EditTaps", "0.5k", "500", 500, ""},
        {"EditTaps", "1e400", "1024", 1024, ""},
        {"EditTaps", "12abc", "1024", 1024, "Sinc Samples per Side: \"12abc\" is not a number; kept 1024."},
        {"EditOrder", "inf", "4", 4, "Filter Order: \"inf\" is not a number; kept 4."},
        {"EditOrder", "2.5", "3", 3, ""},
        {"EditRipple", "1,5", "1", 1, "Chebyshev Ripple (dB): \"1,5\" is not a number; kept 1."},
        {"EditRipple", "500m", "0.5", 0.5, ""},
        {"EditCutoff", "48k", "48000", 48000, ""},
        {"EditCutoff", "0", "48000", 48000, "Filter Cutoff (Hz): \"0\" is not a frequency above 0 Hz; kept 48000."},
        {"EditCutoff", "1e50", "4410000", hz, ""},
        {"EditCutoff", "", "", -1, ""},
        {"EditErrorZoom", "-5", "1", 1, ""},
        {"EditErrorZoom", "1G", "1000000000", 1e9, ""},
        {"EditLevel", "abc", "-12", -12, "Playback Level (dBFS): \"abc\" is not a number; kept -12."},
        {"EditLevel", "-100", "-60", -60, ""},
        {"EditErrorGain", "200", "120", 120, ""},
        {"EditLimit", "1.5M", "1500000", 1.5e6, ""},
        {"EditLimit", std::string(40, '9') + "x", "1500000", 1.5e6,
            "Spectrum to (Hz): \"999999999999999999999999...\" is not a number; kept 1500000."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Field) + " \"" + c.Typed + "\"");
        auto* field = Find<QLineEdit>(c.Field);
        Enter(field, c.Typed);
        EXPECT_EQ(field->text().toStdString(), c.Shown);
        EXPECT_EQ(used(c.Field), c.Value);
        if (c.Status.empty())
            EXPECT_EQ(Status().find("kept"), std::string::npos) << Status();
        else
            EXPECT_EQ(Status(), c.Status);
    }
    // The seed, read exactly as --seed takes it: 2^64 - 1 stays itself.
    auto* seed = Find<QLineEdit>("EditSeed");
    Enter(seed, "18446744073709551616");
    EXPECT_EQ(seed->text(), "18446744073709551615");
    EXPECT_EQ(window->State().Settings.Seed, std::numeric_limits<std::uint64_t>::max());
    Enter(seed, "5k");
    EXPECT_EQ(window->State().Settings.Seed, 5000u);
    // Typed and left by Tab, a field is read as by Enter.
    auto* taps = Find<QLineEdit>("EditTaps");
    taps->setFocus();
    taps->selectAll();
    QTest::keyClicks(taps, "64");
    Key(Qt::Key_Tab);
    EXPECT_EQ(window->State().Settings.Taps, 64);
    EXPECT_TRUE(host.Faults.empty());
}

// Numbers that the lab cannot show: its views empty, its readouts too, and the status line
// says why; nothing is played or saved.
TEST_F(LabTest, NumbersThatCannotBeShownLeaveTheViewsEmptyAndSaySo)
{
    Open();
    host.Params.SignalFrequency = 0;
    lab->HostRecalculated(true);
    Settle();
    EXPECT_EQ(Status(), "The main window's numbers cannot be shown here: a frequency of 0 Hz is no tone to show or "
                        "play.");
    for (LabPlot* view : {window->TimeView(), window->SpectrumView()}) {
        const QImage image = Shot(view);
        EXPECT_EQ(CountColor(image, clBlack), image.width() * image.height());
    }
    EXPECT_EQ(Find<QLabel>("ValueErrorRms")->text(), "");
    Click(Find<QPushButton>("ButtonPlayOutput"));
    EXPECT_EQ(Status().rfind("Not played: ", 0), 0u) << Status();
    EXPECT_TRUE(host.Faults.empty());
}

// The WAV file's fields, read back by hand.
struct Wav {
    std::uint16_t Format = 0, Channels = 0, Bits = 0;
    std::uint32_t Rate = 0;
    std::vector<std::int16_t> Samples;
};

Wav ReadWav(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray b = file.readAll();
    Wav w;
    if (b.size() < 44) {
        ADD_FAILURE() << "no WAV header";
        return w;
    }
    EXPECT_EQ(b.left(4), "RIFF");
    EXPECT_EQ(b.mid(8, 8), "WAVEfmt ");
    auto u16 = [&](int at) { return std::uint16_t(std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8); };
    auto u32 = [&](int at) { return std::uint32_t(u16(at)) | std::uint32_t(u16(at + 2)) << 16; };
    w.Format = u16(20);
    w.Channels = u16(22);
    w.Rate = u32(24);
    w.Bits = u16(34);
    EXPECT_EQ(b.mid(36, 4), "data");
    const std::uint32_t bytes = u32(40);
    EXPECT_EQ(std::size_t(b.size()), 44 + std::size_t(bytes));
    w.Samples.resize(bytes / 2);
    std::memcpy(w.Samples.data(), b.constData() + 44, w.Samples.size() * 2);
    return w;
}

// The amplitude of the component at hz (a single-bin DFT over the middle half).
double AmplitudeAt(const std::vector<std::int16_t>& x, double hz, double rate)
{
    double re = 0, im = 0;
    const std::size_t from = x.size() / 4, to = x.size() * 3 / 4;
    for (std::size_t n = from; n < to; ++n) {
        const double phase = 2 * std::numbers::pi * hz * double(n) / rate;
        re += x[n] / 32768.0 * std::cos(phase);
        im -= x[n] / 32768.0 * std::sin(phase);
    }
    return 2 * std::hypot(re, im) / double(to - from);
}

// Without a device, Ctrl+1, Ctrl+2 and Ctrl+3 say so from whatever field has the focus, no
// button stays down, and each still chooses the sound that Save Sound... writes; Ctrl+0
// changes none of that, and stops a sweep.
TEST_F(LabTest, WithoutADeviceThePlayKeysSaySoAndChooseTheSoundSaved)
{
    Open();
    Find<QLineEdit>("EditTaps")->setFocus();
    const struct {
        Qt::Key Key;
        dsp::SoundKind Kind;
        const char* Name;
    } keys[] = {{Qt::Key_2, dsp::SoundKind::Output, "output"}, {Qt::Key_3, dsp::SoundKind::Error, "error"},
        {Qt::Key_1, dsp::SoundKind::Input, "input"}};
    for (const auto& k : keys) {
        Key(k.Key, Qt::ControlModifier);
        EXPECT_EQ(Status(), std::string("No audio device: the ") + k.Name
                + " cannot be played here. Save Sound... writes it to a file.");
        EXPECT_EQ(window->SaveKind(), k.Kind);
        for (const char* name : {"ButtonPlayInput", "ButtonPlayOutput", "ButtonPlayError"})
            EXPECT_FALSE(Find<QPushButton>(name)->isChecked()) << name;
    }
    Key(Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(window->SaveKind(), dsp::SoundKind::Input);
    // Ctrl+0 stops a sweep, as Stop does.
    auto* sweep = Find<QPushButton>("ButtonSweep");
    Find<QLineEdit>("EditSweepSeconds")->setText("10");
    Click(sweep);
    EXPECT_TRUE(sweep->isChecked());
    Key(Qt::Key_0, Qt::ControlModifier);
    EXPECT_FALSE(sweep->isChecked());
    EXPECT_TRUE(host.Faults.empty());
}

// Without a device the sound's group says so and a play button still chooses the sound that
// Save Sound... (Ctrl+S) writes, in the background; a failed write says why, in the status
// line and in a message.
TEST_F(LabTest, WithoutADeviceSaveSoundWritesTheChosenSoundOrSaysWhyNot)
{
    host.Params.SignalFrequency = 30e3; // its output is the alias at 14.1 kHz
    Open();
    EXPECT_EQ(Find<QGroupBox>("GroupSound")->title().toStdString(), "Sound: No Audio Device");
    Click(Find<QPushButton>("ButtonPlayOutput"));
    EXPECT_EQ(Status(), "No audio device: the output cannot be played here. Save Sound... writes it to a file.");
    EXPECT_EQ(window->SaveKind(), dsp::SoundKind::Output);

    QTemporaryDir dir;
    const QString path = dir.filePath("alias.wav");
    std::string proposed;
    SetSaveFileHook([&](const std::string&, const std::string& name) -> std::optional<std::string> {
        proposed = name;
        return path.toStdString();
    });
    window->activateWindow();
    Key(Qt::Key_S, Qt::ControlModifier);
    WaitForSound();
    EXPECT_EQ(proposed, "corvelle-output.wav");
    EXPECT_EQ(Status(), "Saved the output to " + path.toStdString() + " (2 s at 48000 Hz, 16-bit mono).");
    const Wav wav = ReadWav(path);
    EXPECT_EQ(wav.Format, 1);
    EXPECT_EQ(wav.Channels, 1);
    EXPECT_EQ(wav.Rate, 48000u);
    ASSERT_EQ(wav.Samples.size(), 96000u);
    const double level = std::pow(10.0, -12.0 / 20); // -12 dB of full scale
    EXPECT_NEAR(AmplitudeAt(wav.Samples, 14100, 48000), level, 0.02 * level);
    EXPECT_LT(AmplitudeAt(wav.Samples, 30000 - 48000 / 2, 48000), 0.01 * level);

    const std::string nowhere = dir.filePath("no-such-folder/alias.wav").toStdString();
    SetSaveFileHook([&](const std::string&, const std::string&) { return std::optional<std::string>(nowhere); });
    Find<QAction>("ActionSaveSound")->trigger();
    WaitForSound();
    const std::string reason = std::strerror(ENOENT);
    EXPECT_EQ(Status(), "Not saved: " + reason + ".");
    EXPECT_EQ(host.Messages, std::vector<std::string>{"The sound could not be saved to " + nowhere + ": " + reason});
}

} // namespace
