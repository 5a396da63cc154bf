// The main window's numbers as sliders in the lab, moved by the mouse and the keys, and the
// sweep: each step writes the main window's field as text that its grammar reads back as
// the number, and both views redraw; steps faster than a frame are entered once.

#include "LabTestWindow.h"

#include "lab/LabSliders.h"
#include "model/NumberText.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace {

using labtest::Settle;

// A main window of the test's: the fields' texts entered are read as the main window reads
// them, and the lab told, as Enter there does.
class EnteringHost : public labtest::TestHost {
public:
    void EnterFields(const LabFieldTexts& texts) override
    {
        const std::pair<const std::optional<std::string>*, std::string*> fields[] = {
            {&texts.SampleRate, &Inputs.SampleRate},
            {&texts.SignalFrequency, &Inputs.SignalFrequency},
            {&texts.SignalAmplitude, &Inputs.SignalAmplitude},
            {&texts.SignalPhase, &Inputs.SignalPhase},
            {&texts.ViewportCycles, &Inputs.ViewportCycles},
            {&texts.ViewportBits, &Inputs.ViewportBits},
            {&texts.ViewportAmplitudeZoom, &Inputs.AmplitudeZoom},
        };
        for (auto [text, field] : fields)
            if (*text)
                *field = **text;
        ReadParameters(Params, Inputs);
        Entered.push_back(texts);
        // A fault's dialog: a modal loop of its own until the user answers.
        if (DialogMs > 0) {
            ++depth;
            Deepest = std::max(Deepest, depth);
            QTest::qWait(std::exchange(DialogMs, 0));
            --depth;
        }
        if (Lab)
            Lab->HostRecalculated(true);
    }

    ParameterInputs Inputs;
    std::vector<LabFieldTexts> Entered;
    class Lab* Lab = nullptr;
    int DialogMs = 0; // the next entry holds a dialog open so long
    int Deepest = 0;

private:
    int depth = 0;
};

class LabSlidersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("PULSE_SERVER", "unix:/nonexistent/corvelle-test-has-no-sound-server", 1);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        lab = std::make_unique<Lab>(host);
        host.Lab = lab.get();
        window = lab->Window();
        sliders = window->Sliders();
        lab->Open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->resize(LabWindow::kDefaultWidth, LabWindow::kDefaultHeight);
        Settle();
    }
    void TearDown() override
    {
        host.Lab = nullptr;
        lab.reset();
    }

    QSlider* Slider(LabSliders::Number n) const { return sliders->Slider(n); }
    static QPoint Handle(QSlider* slider)
    {
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = slider->orientation();
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = slider->sliderPosition();
        option.sliderValue = slider->value();
        option.upsideDown = slider->invertedAppearance();
        return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
    }
    static QImage Shot(LabPlot* view)
    {
        Settle();
        view->repaint();
        return view->Picture();
    }
    std::pair<QImage, QImage> Pictures() const { return {Shot(window->TimeView()), Shot(window->SpectrumView())}; }
    void Key(QWidget* to, Qt::Key key)
    {
        to->setFocus();
        QTest::keyClick(to, key);
        Settle();
    }
    const LabFieldTexts& Last() const { return host.Entered.back(); }

    QTemporaryDir settings;
    EnteringHost host;
    std::unique_ptr<Lab> lab;
    LabWindow* window = nullptr;
    LabSliders* sliders = nullptr;
};

// Four significant digits, as a logarithmic slider's numbers are written: the double
// nearest to the decimal number.
double FourDigits(double value)
{
    // Not printf's: the application's locale may write a decimal comma.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::scientific, 3).ptr;
    *end = '\0';
    return TextToNumber(text);
}

TEST_F(LabSlidersTest, AMouseDragWritesTheFrequencyAndRedrawsBothViews)
{
    const auto before = Pictures();
    QSlider* slider = Slider(LabSliders::Frequency);
    const QPoint from = Handle(slider);
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, from);
    std::vector<double> seen;
    for (int dx = 2; dx <= 12; dx += 2) {
        QTest::mouseMove(slider, from + QPoint(dx, 0));
        Settle();
        ASSERT_FALSE(host.Entered.empty());
        seen.push_back(host.Params.SignalFrequency);
    }
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, from + QPoint(12, 0));
    Settle();
    // Every step of the drag is entered at once, higher and higher.
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_GT(seen[i], seen[i - 1]);
    const std::string text = *Last().SignalFrequency;
    EXPECT_EQ(TextToNumber(text), host.Params.SignalFrequency) << text;
    EXPECT_GT(host.Params.SignalFrequency, 8000.0);
    EXPECT_FALSE(Last().SampleRate); // only the number moved is written
    const auto after = Pictures();
    EXPECT_NE(after.first, before.first);
    EXPECT_NE(after.second, before.second);
    EXPECT_TRUE(host.Faults.empty());
}

// Arrow keys step a slider by one position, Page Up and Down by a page; the text written
// reads back as the number, and the main window's number is it.
TEST_F(LabSlidersTest, KeysStepEachNumber)
{
    struct Case {
        LabSliders::Number Slider;
        Qt::Key Key;
        double SignalParameters::*Field;
        double Expected; // in the main window's own unit
        bool SpectrumChanges = true;
    };
    const double cyclesStep = FourDigits(std::pow(10.0, 201.0 / LabSliders::kStepsPerDecade));
    const double frequencyStep
        = FourDigits(std::pow(10.0, (std::round(std::log10(8000.0) * LabSliders::kStepsPerDecade) + 1)
            / LabSliders::kStepsPerDecade));
    // 44.1 kHz lies at position 329; a page up leaves the detents behind.
    const double ratePage = FourDigits(1e3 * std::pow(10.0, 349.0 / LabSliders::kStepsPerDecade));
    const Case cases[] = {
        {LabSliders::Bits, Qt::Key_Right, &SignalParameters::ViewportBits, 16.1},
        {LabSliders::Bits, Qt::Key_PageDown, &SignalParameters::ViewportBits, 15.1},
        {LabSliders::Amplitude, Qt::Key_Left, &SignalParameters::SignalAmplitude, 0.99},
        {LabSliders::Amplitude, Qt::Key_PageDown, &SignalParameters::SignalAmplitude, 0.49},
        {LabSliders::Phase, Qt::Key_Left, &SignalParameters::SignalPhase, -1.0},
        {LabSliders::Phase, Qt::Key_PageUp, &SignalParameters::SignalPhase, 14.0},
        {LabSliders::Cycles, Qt::Key_Right, &SignalParameters::ViewportCycles, cyclesStep, false},
        {LabSliders::Frequency, Qt::Key_Up, &SignalParameters::SignalFrequency, frequencyStep},
        {LabSliders::SampleRate, Qt::Key_PageUp, &SignalParameters::SampleRate, ratePage},
    };
    for (const Case& c : cases) {
        const auto before = Pictures();
        Key(Slider(c.Slider), c.Key);
        const double got = host.Params.*c.Field;
        if (c.Field == &SignalParameters::SignalPhase) {
            EXPECT_NEAR(got, c.Expected * std::numbers::pi / 180.0, 1e-15);
            EXPECT_EQ(TextToNumber(*Last().SignalPhase), c.Expected);
        } else {
            EXPECT_EQ(got, c.Expected) << Slider(c.Slider)->objectName().toStdString();
        }
        const auto after = Pictures();
        EXPECT_NE(after.first, before.first) << Slider(c.Slider)->objectName().toStdString();
        if (c.SpectrumChanges) { // the spectrum is of the samples, whatever the viewport's span
            EXPECT_NE(after.second, before.second) << Slider(c.Slider)->objectName().toStdString();
        }
    }
    EXPECT_EQ(host.Params.SignalFrequency, frequencyStep);
    // The spin boxes show the numbers, and one typed there is written the same way.
    auto* spin = window->findChild<QAbstractSpinBox*>("SpinBits");
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->text(), "15.1");
    spin->setFocus();
    spin->selectAll();
    QTest::keyClicks(spin, "7.5");
    QTest::keyClick(spin, Qt::Key_Return);
    Settle();
    EXPECT_EQ(*Last().ViewportBits, "7.5");
    EXPECT_EQ(Slider(LabSliders::Bits)->value(), 75);
    EXPECT_TRUE(host.Faults.empty());
}

TEST_F(LabSlidersTest, ADoubleClickReturnsTheStartValue)
{
    Key(Slider(LabSliders::Bits), Qt::Key_PageUp);
    Key(Slider(LabSliders::Frequency), Qt::Key_PageDown);
    ASSERT_EQ(host.Params.ViewportBits, 17.0);
    ASSERT_LT(host.Params.SignalFrequency, 8000.0);
    for (auto [n, text] : {std::pair{LabSliders::Bits, "16"}, std::pair{LabSliders::Frequency, "8e3"}}) {
        QSlider* slider = Slider(n);
        QTest::mouseDClick(slider, Qt::LeftButton, Qt::NoModifier, Handle(slider));
        Settle();
    }
    EXPECT_EQ(host.Inputs.ViewportBits, "16");
    EXPECT_EQ(host.Inputs.SignalFrequency, "8e3");
    EXPECT_EQ(host.Params.ViewportBits, 16.0);
    EXPECT_EQ(host.Params.SignalFrequency, 8000.0);
    EXPECT_EQ(Slider(LabSliders::Bits)->value(), 160);
}

// The sample rate is held at each common rate over a few positions on either side; between
// them it runs freely.
TEST_F(LabSlidersTest, TheSampleRateIsHeldAtTheCommonRates)
{
    QSlider* slider = Slider(LabSliders::SampleRate);
    for (double rate : {8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0}) {
        const int at = int(std::lround(std::log10(rate / 1e3) * LabSliders::kStepsPerDecade));
        for (int offset : {-2, 0, 2}) {
            slider->setValue(at + offset);
            Settle();
            EXPECT_EQ(host.Params.SampleRate, rate) << "position " << at + offset;
        }
    }
    // Midway between 16 and 22.05 kHz (positions 241 and 269): no detent.
    slider->setValue(255);
    Settle();
    EXPECT_EQ(host.Params.SampleRate, FourDigits(1e3 * std::pow(10.0, 255.0 / LabSliders::kStepsPerDecade)));

    // Step by step up from 44.1 kHz with the arrow key: it stays there, then goes to 48 kHz
    // and nowhere between.
    slider->setValue(int(std::lround(std::log10(44.1) * LabSliders::kStepsPerDecade)));
    Settle();
    std::vector<double> rates;
    for (int i = 0; i < 10; ++i) {
        Key(slider, Qt::Key_Right);
        rates.push_back(host.Params.SampleRate);
    }
    EXPECT_EQ(rates.front(), 44100.0);
    std::size_t held = 0;
    while (held < rates.size() && rates[held] == 44100.0)
        ++held;
    ASSERT_LT(held, rates.size());
    EXPECT_EQ(rates[held], 48000.0);
}

// Twenty key presses within one pass of the event loop enter the main window's field once,
// with the last value, and each view paints once.
TEST_F(LabSlidersTest, StepsFasterThanAFrameAreMerged)
{
    QSlider* slider = Slider(LabSliders::Bits);
    slider->setFocus();
    Settle();
    const std::size_t entered = host.Entered.size();
    const int timePaints = window->TimeView()->Paints(), spectrumPaints = window->SpectrumView()->Paints();
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(host.Entered.size(), entered); // nothing yet: the steps wait for the loop
    Settle();
    ASSERT_EQ(host.Entered.size(), entered + 1);
    EXPECT_EQ(*Last().ViewportBits, "18");
    EXPECT_EQ(host.Params.ViewportBits, 18.0);
    EXPECT_EQ(window->TimeView()->Paints(), timePaints + 1);
    EXPECT_EQ(window->SpectrumView()->Paints(), spectrumPaints + 1);
}

// A step that the main window answers with a fault's dialog holds the sweep up: the sweep
// ends there, and nothing more is entered while the dialog is open or after it.
TEST_F(LabSlidersTest, AFaultsDialogEndsTheSweep)
{
    window->findChild<QLineEdit*>("EditSweepSeconds")->setText("2");
    QTest::mouseClick(window->findChild<QPushButton*>("ButtonSweep"), Qt::LeftButton);
    QTest::qWait(100);
    ASSERT_TRUE(sliders->Sweeping());
    host.DialogMs = 300;
    ASSERT_TRUE(QTest::qWaitFor([this] { return host.DialogMs == 0; }, 1000));
    EXPECT_FALSE(sliders->Sweeping());
    const std::size_t entered = host.Entered.size();
    QTest::qWait(100);
    EXPECT_EQ(host.Entered.size(), entered);
    EXPECT_EQ(host.Deepest, 1);
    EXPECT_FALSE(window->findChild<QPushButton*>("ButtonSweep")->isChecked());
}

// The text written into the main window's fields reads back by its grammar (the C library's
// atof, without words or hexadecimal) as the very same double, however many digits that takes.
TEST(MainFieldText, ReadsBackAsTheSameNumber)
{
    const double values[] = {0.0, -0.0, 0.1 + 0.2, 1.0 / 3.0, 8013.0, 22050.000000000004, 1e-7, 1.5e20,
        5e-324, 1.7976931348623157e308, -180.0, 2.0 / 3.0 * 1e5, 20.0 * std::pow(4410.0, 0.37)};
    for (double value : values) {
        const std::string text = MainFieldText(value);
        EXPECT_EQ(TextToNumber(text), value) << text;
        EXPECT_EQ(text[0] == '-', value < 0) << text;
    }
    EXPECT_EQ(MainFieldText(-0.0), "0");
    EXPECT_EQ(MainFieldText(8013.0), "8013");
    EXPECT_EQ(MainFieldText(0.49), "0.49");
}

// The sweep's law: a geometric glide, so that equal times multiply the frequency by equal
// ratios, half-way is the geometric mean, and half the sample rate is passed at the time that
// the logarithms say.
TEST(SweepLaw, FollowsTheExponentialGlide)
{
    const double f0 = 20.0, f1 = 88200.0, length = 10.0;
    EXPECT_EQ(SweepFrequencyHz(f0, f1, length, -1.0), f0);
    EXPECT_EQ(SweepFrequencyHz(f0, f1, length, 0.0), f0);
    EXPECT_EQ(SweepFrequencyHz(f0, f1, length, length), f1);
    EXPECT_EQ(SweepFrequencyHz(f0, f1, length, 60.0), f1);
    EXPECT_NEAR(SweepFrequencyHz(f0, f1, length, 5.0), std::sqrt(f0 * f1), 1e-9);
    const double half = length * std::log(22050.0 / f0) / std::log(f1 / f0);
    EXPECT_NEAR(SweepFrequencyHz(f0, f1, length, half), 22050.0, 1e-8);
    const double ratio = SweepFrequencyHz(f0, f1, length, 1.0) / f0;
    EXPECT_NEAR(ratio, std::pow(f1 / f0, 0.1), 1e-12);
    for (double t = 1.0; t < length - 1.0; t += 1.25)
        EXPECT_NEAR(SweepFrequencyHz(f0, f1, length, t + 1.0) / SweepFrequencyHz(f0, f1, length, t), ratio, 1e-12);
    // Downwards too.
    EXPECT_NEAR(SweepFrequencyHz(1000.0, 10.0, 2.0, 1.0), 100.0, 1e-9);
}

// Sweep glides the main window's frequency from its start to its end, one step a frame, ever
// higher, and stops at the end; Stop stops it on the way, and so does the frequency's slider.
TEST_F(LabSlidersTest, TheSweepGlidesTheFrequencyAndStops)
{
    auto* from = window->findChild<QLineEdit*>("EditSweepFrom");
    auto* seconds = window->findChild<QLineEdit*>("EditSweepSeconds");
    auto* sweep = window->findChild<QPushButton*>("ButtonSweep");
    ASSERT_TRUE(from && seconds && sweep);
    EXPECT_EQ(from->text(), "20");
    EXPECT_EQ(seconds->text(), "10");
    seconds->setText("0.4");
    const std::size_t first = host.Entered.size();
    QTest::mouseClick(sweep, Qt::LeftButton);
    EXPECT_TRUE(sliders->Sweeping());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !sliders->Sweeping(); }, 5000));
    Settle();
    EXPECT_FALSE(sweep->isChecked());
    std::vector<double> path;
    for (std::size_t i = first; i < host.Entered.size(); ++i) {
        const std::string text = *host.Entered[i].SignalFrequency;
        path.push_back(TextToNumber(text));
        // Short enough to read in the main window's field: at most six significant digits.
        std::string digits;
        for (char c : text)
            if (c >= '0' && c <= '9' && !(digits.empty() && c == '0'))
                digits += c;
        EXPECT_LE(digits.size(), 6u) << text;
    }
    ASSERT_GE(path.size(), 4u);
    EXPECT_EQ(path.front(), 20.0);
    EXPECT_EQ(path.back(), 2 * 44100.0);
    for (std::size_t i = 1; i < path.size(); ++i)
        EXPECT_GT(path[i], path[i - 1]);
    EXPECT_EQ(host.Params.SignalFrequency, 88200.0);
    // The frequency slider followed to the end's position: log10(88200) of 200 a decade.
    EXPECT_EQ(Slider(LabSliders::Frequency)->value(), std::lround(std::log10(88200.0) * 200));

    // A long sweep, stopped by the sound's Stop.
    seconds->setText("10");
    QTest::mouseClick(sweep, Qt::LeftButton);
    QTest::qWait(100);
    QTest::mouseClick(window->findChild<QPushButton*>("ButtonStop"), Qt::LeftButton);
    EXPECT_FALSE(sliders->Sweeping());
    EXPECT_FALSE(sweep->isChecked());
    Settle();
    const std::size_t stopped = host.Entered.size();
    const double at = host.Params.SignalFrequency;
    EXPECT_GT(at, 20.0);
    EXPECT_LT(at, 200.0); // 20 Hz x 4410^(0.1 / 10) is 21.8 Hz; a slow machine may lag
    QTest::qWait(100);
    EXPECT_EQ(host.Entered.size(), stopped);

    // A step of the frequency's own slider takes the frequency over from the sweep.
    QTest::mouseClick(sweep, Qt::LeftButton);
    ASSERT_TRUE(sliders->Sweeping());
    Key(Slider(LabSliders::Frequency), Qt::Key_Right);
    EXPECT_FALSE(sliders->Sweeping());
    EXPECT_FALSE(sweep->isChecked());

    // A start that is not a number starts nothing and says so.
    from->setText("fast");
    QTest::mouseClick(sweep, Qt::LeftButton);
    EXPECT_FALSE(sliders->Sweeping());
    EXPECT_FALSE(sweep->isChecked());
    EXPECT_NE(window->findChild<QLabel*>("StatusText")->text().indexOf("\"fast\""), -1);
    EXPECT_TRUE(host.Faults.empty());
}

} // namespace
