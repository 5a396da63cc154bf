/*
 * Gives six numbers of the host a slider and a spin box apiece, and glides the signal frequency on
 * a timer. Moved, Typed, Reset and the sweep's frames put a field text into pending_ through
 * Submit, and a zero-delay timer has Flush hand what is pending to the host in one call. The
 * numbers come back through Follow, which skips those still pending and sets the controls with
 * their signals blocked, so that showing a number does not enter it again. ValueAt and PositionOf
 * convert between slider positions and numbers, using the ranges in kRows. A sweep takes its
 * frequency from the elapsed time and not from a count of frames, so late frames do not stretch
 * it.
 */
#include "lab/LabSliders.h"

#include "model/NumberText.h"

#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <utility>
#include <system_error>

// A spin box that reads and writes numbers as the lab's fields do, under every locale:
// "48k" is 48000, and a number shows without trailing zeros.
class NumberSpin : public QDoubleSpinBox {
public:
    using QDoubleSpinBox::QDoubleSpinBox;

protected:
    QString textFromValue(double value) const override
    {
        // Adding 0.0 turns -0 into 0, so the box does not show "-0"; ten significant digits are
        // written at most.
        return QString::fromStdString(NumberToText(value + 0.0, std::chars_format::general, 10));
    }
    double valueFromText(const QString& text) const override
    {
        // Text that does not read as a number leaves the box at the value it has.
        return LabTextToNumber(Stripped(text)).value_or(value());
    }
    // Text is never Invalid, which would refuse the keystroke: "4" on the way to "48k" lies below
    // the sample rate's minimum and still has to be typed.
    QValidator::State validate(QString& text, int&) const override
    {
        const std::optional<double> value = LabTextToNumber(Stripped(text));
        if (!value)
            return QValidator::Intermediate;
        return *value >= minimum() && *value <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
    }

private:
    // The spin box hands over its whole text, prefix and suffix included, and these would keep the
    // number from being read.
    std::string Stripped(const QString& text) const
    {
        QString t = text;
        if (t.startsWith(prefix()))
            t.remove(0, prefix().size());
        if (t.endsWith(suffix()))
            t.chop(suffix().size());
        return t.toStdString();
    }
};

// Equal times multiply the frequency by equal factors: from 20 Hz to 20000 Hz over 10 s, 5 s gives
// 20 * 1000^0.5, about 632.5 Hz.
double SweepFrequencyHz(double startHz, double endHz, double length, double seconds)
{
    // The negated comparison also catches a NaN time.
    if (!(seconds > 0.0))
        return startHz;
    // A length of zero or less ends here too, so the division below has a positive length.
    if (!(seconds < length))
        return endHz;
    return startHz * std::pow(endHz / startHz, seconds / length);
}

// std::to_chars without a precision writes the shortest digits that give the same double back.
// Should it fail, the text is empty.
std::string MainFieldText(double value)
{
    value += 0.0; // no "-0"
    const double a = std::fabs(value);
    char text[400];
    // In this range the number is written without an exponent: 1000000 and not 1e+06, which
    // to_chars would choose as the shorter one.
    const bool plain = a == 0.0 || (a >= 1e-4 && a < 1e15);
    const auto [end, ec] = plain ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed)
                                 : std::to_chars(text, text + sizeof text, value);
    return std::string(text, ec == std::errc() ? end : text);
}

namespace {

// One number's slider and spin box. kRows is indexed by LabSliders::Number, so its rows must keep
// the order of that enum. Name has to start with the six letters "Slider", which the constructor
// skips to name the spin box, and Caption has to end in a colon, which it cuts off for the
// accessible name. A logarithmic row leaves Scale and SpinStep at 0, as they are not read for it.
struct NumberRow {
    const char* Caption;
    const char* Name;     // of the slider; its spin box's is "Spin" + the same
    const char* Tip;      // the slider's; the spin box's says that it types the same number
    bool Logarithmic;
    double Low, High;     // the range (High of the frequency: set from the sample rate)
    double Scale;         // of a linear slider: positions per unit
    int Decimals;         // of the spin box
    double SpinStep;      // of a linear spin box
};

// The captions' mnemonics are the letters that the lab's other controls leave.
const NumberRow kRows[LabSliders::kNumbers] = {
    {"Frequency (Hz):", "SliderFrequency",
        "The main window's signal frequency, 1 Hz to 3 times its sample rate, logarithmic; double click for 8 kHz.",
        true, 1.0, 3 * 44100.0, 0, 3, 0},
    {"Sample Rate (Hz):", "SliderSampleRate",
        "The main window's sample rate, 1 kHz to 1 MHz, logarithmic, held at the common rates; double click for "
        "44.1 kHz.",
        true, 1e3, 1e6, 0, 3, 0},
    {"Bits:", "SliderBits", "The main window's word length, 1 to 32 bits in tenths; double click for 16.", false, 1.0,
        32.0, 10, 1, 0.1},
    {"Amplitude:", "SliderAmplitude", "The main window's signal amplitude, 0 to 2 of full scale; double click for 1.",
        false, 0.0, 2.0, 100, 2, 0.01},
    {"Phase (degrees):", "SliderPhase", "The main window's signal phase, -180 to 180 degrees; double click for 0.",
        false, -180.0, 180.0, 1, 1, 1.0},
    {"Cycles per Viewport:", "SliderCycles",
        "The signal periods across the main window's viewport, 1 to 1e6, logarithmic; double click for 10.", true, 1.0,
        1e6, 0, 3, 0},
};

// The main window's start text of each number.
std::string DefaultText(LabSliders::Number n)
{
    // A default-constructed ParameterInputs holds the start texts, so a reset enters the same text
    // and not a number formatted anew.
    const ParameterInputs start;
    switch (n) {
    case LabSliders::Frequency:
        return start.SignalFrequency;
    case LabSliders::SampleRate:
        return start.SampleRate;
    case LabSliders::Bits:
        return start.ViewportBits;
    case LabSliders::Amplitude:
        return start.SignalAmplitude;
    case LabSliders::Phase:
        return start.SignalPhase;
    default:
        return start.ViewportCycles;
    }
}

// A positive value to so many significant digits: the double nearest to that decimal
// number, so that a logarithmic slider writes 8013 rather than 8013.2874...
double Rounded(double value, int digits)
{
    // Zero, negative, infinite and NaN values go back unchanged, as the logarithm below gives no
    // usable exponent for them.
    if (!(value > 0.0) || !std::isfinite(value))
        return value;
    // The power of ten of the leading digit: 3 for 8013.2874, 1 for 43.6516.
    const int e = int(std::floor(std::log10(value)));
    // Two branches keep the power of ten at 1 or above, where it is a whole number. With four
    // digits, 8013.2874 has a unit of 1 and gives 8013, while 43.6516 has a scale of 100 and gives
    // 4365 / 100 = 43.65. Multiplying by 0.01 instead could miss the double nearest to 43.65.
    if (e >= digits - 1) {
        const double unit = std::pow(10.0, e - digits + 1);
        return std::round(value / unit) * unit;
    }
    const double scale = std::pow(10.0, digits - 1 - e);
    return std::round(value * scale) / scale;
}

// The significant digits that a slider's step and a sweep's frame write.
constexpr int kSliderDigits = 4;
// Neighbouring slider positions differ by a factor of 10^(1/200), about 1.2 %, which four digits
// keep apart. The frames of a slow sweep lie closer together and need more digits.
constexpr int kSweepDigits = 6;

// The position of the range's upper end, counted from 0 at its lower end: 1 kHz to 1 MHz is three
// decades, so 600. An end between two positions is rounded: 1 Hz to 132300 Hz is 1024.3 positions,
// so 1024.
int LogPositions(double low, double high)
{
    return int(std::lround(std::log10(high / low) * LabSliders::kStepsPerDecade));
}

} // namespace

LabSliders::LabSliders(LabHost& host, QWidget* parent) : QWidget(parent), host_(host)
{
    setObjectName("Sliders");
    flush_ = new QTimer(this);
    flush_->setSingleShot(true);
    // With an interval of 0 the timer fires once the events already waiting have been handled,
    // which merges a burst of slider steps into one Flush.
    flush_->setInterval(0);
    connect(flush_, &QTimer::timeout, this, [this] { Flush(); });
    frame_ = new QTimer(this);
    // A coarse timer may be off by 5 % of its interval, which would make the frames uneven.
    frame_->setTimerType(Qt::PreciseTimer);
    connect(frame_, &QTimer::timeout, this, [this] { SweepFrame(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* numbers = new QGroupBox("Tone and Sampling", this);
    numbers->setObjectName("GroupSliders");
    auto* grid = new QGridLayout(numbers);
    for (int i = 0; i < kNumbers; ++i) {
        const NumberRow& row = kRows[i];
        const auto n = Number(i);
        auto* slider = new QSlider(Qt::Horizontal, numbers);
        slider->setObjectName(row.Name);
        slider->setToolTip(row.Tip);
        auto* spin = new NumberSpin(numbers);
        // Skips "Slider" in the name: "SliderBits" gives "SpinBits".
        spin->setObjectName(QString("Spin") + (row.Name + 6));
        spin->setToolTip("Types the same number as the slider beside it.");
        // valueChanged then waits for Enter, a step or the loss of focus, so a half-typed number
        // is not entered into the main window.
        spin->setKeyboardTracking(false);
        // Set before the range, because the box rounds its limits to its decimals.
        spin->setDecimals(row.Decimals);
        spin->setRange(row.Low, row.High);
        spin->setMinimumWidth(90);
        slider->setMinimumWidth(100);
        if (row.Logarithmic) {
            // The step follows the value, one power of ten below it: 10 at 440, 1000 at 44100.
            spin->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
            slider->setRange(0, LogPositions(row.Low, row.High));
            // 20 positions, a tenth of a decade, which is a factor of about 1.26.
            slider->setPageStep(kStepsPerDecade / 10);
        } else {
            spin->setSingleStep(row.SpinStep);
            // Positions are the number times Scale: the bits run from 10 to 320, so that position
            // 160 is 16 bits.
            slider->setRange(int(std::lround(row.Low * row.Scale)), int(std::lround(row.High * row.Scale)));
            slider->setPageStep(n == Phase ? 15 : n == Bits ? 10 : 50); // 15 degrees, a bit, half of full scale
        }
        // The accessible name is the caption without its mnemonic mark and its colon.
        QString plain = QString::fromUtf8(row.Caption).remove('&');
        plain.chop(1);
        slider->setAccessibleName(plain);
        spin->setAccessibleName(plain);
        auto* label = new QLabel(row.Caption, numbers);
        label->setObjectName(QString("Label") + row.Name);
        if (QString(row.Caption).contains('&'))
            label->setBuddy(slider);
        // The filter turns a double click on the slider into Reset.
        slider->installEventFilter(this);
        grid->addWidget(label, i, 0);
        grid->addWidget(slider, i, 1);
        grid->addWidget(spin, i, 2);
        // Connected after the ranges are set: the bits' range starts at 10, which moves a new
        // slider from 0 and would submit that as a step of the user's.
        connect(slider, &QSlider::valueChanged, this, [this, n](int position) { Moved(n, position); });
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this, n](double value) { Typed(n, value); });
        rows_[i] = Row{slider, spin};
    }
    grid->setColumnStretch(1, 1);

    auto* sweep = new QGroupBox("Sweep", this);
    sweep->setObjectName("GroupSweep");
    // From and To side by side, then the length and the button.
    auto* form = new QGridLayout(sweep);
    // Counts the cells used in a grid of four columns, a caption and a field taking two: From and
    // To fill row 0, Seconds starts row 1, and the button takes that row's last two cells.
    int at = 0;
    const auto field = [&](const char* caption, const char* name, const char* tip, const char* text) {
        auto* edit = new QLineEdit(QString(text), sweep);
        edit->setObjectName(name);
        edit->setToolTip(tip);
        edit->setMaximumWidth(80);
        QString plain = QString(caption);
        plain.chop(1);
        edit->setAccessibleName(plain);
        auto* label = new QLabel(caption, sweep);
        label->setObjectName(QString("Label") + name);
        form->addWidget(label, at / 4, at % 4);
        form->addWidget(edit, at / 4, at % 4 + 1);
        at += 2;
        return edit;
    };
    from_ = field("From (Hz):", "EditSweepFrom", "The signal frequency that the sweep starts at.", "20");
    to_ = field("To (Hz):", "EditSweepTo", "The signal frequency that the sweep ends at; empty for twice the sample rate.",
        "");
    to_->setPlaceholderText("2 fs");
    to_->setAccessibleDescription("Empty: twice the sample rate");
    seconds_ = field("Seconds:", "EditSweepSeconds", "How long the sweep takes, in seconds.", "10");
    sweep_ = new QPushButton("Sweep", sweep);
    sweep_->setObjectName("ButtonSweep");
    sweep_->setCheckable(true);
    sweep_->setToolTip("Glides the signal frequency from the start to the end, logarithmically; again to stop.");
    form->addWidget(sweep_, 1, 2, 1, 2);
    // toggled also comes from setChecked, which is why the code that lifts the button blocks its
    // signals.
    connect(sweep_, &QPushButton::toggled, this, [this](bool on) {
        if (on)
            StartSweep();
        else
            StopSweep();
    });

    layout->addWidget(numbers);
    layout->addWidget(sweep);

    // Tab runs row by row, the slider before its spin box, then the sweep.
    QWidget* previous = nullptr;
    for (const Row& row : rows_) {
        for (QWidget* w : {static_cast<QWidget*>(row.Slider), static_cast<QWidget*>(row.Spin)}) {
            if (previous)
                setTabOrder(previous, w);
            previous = w;
        }
    }
    for (QWidget* w : {static_cast<QWidget*>(from_), static_cast<QWidget*>(to_), static_cast<QWidget*>(seconds_),
             static_cast<QWidget*>(sweep_)}) {
        setTabOrder(previous, w);
        previous = w;
    }
    // Comes last because it needs all of rows_ filled.
    Follow(host_.Parameters());
}

LabSliders::~LabSliders() = default;

QWidget* LabSliders::FirstInTabOrder() const { return rows_[0].Slider; }
QWidget* LabSliders::LastInTabOrder() const { return sweep_; }

double LabSliders::MostFrequency() const
{
    // A rate that is NaN, infinite, below 1 or huge is replaced by 44100. The result is thus at
    // least 3, above the slider's lower end of 1 Hz, and the logarithmic range stays positive.
    const double rate = host_.Parameters().SampleRate;
    return 3.0 * (std::isfinite(rate) && rate >= 1.0 && rate < 1e300 ? rate : 44100.0);
}

// The number at a slider position, the inverse of PositionOf except where common rates and
// rounding hold it at a neighbouring number.
double LabSliders::ValueAt(Number n, int position) const
{
    const NumberRow& row = kRows[n];
    if (!row.Logarithmic)
        return position / row.Scale;
    const double high = n == Frequency ? MostFrequency() : row.High;
    if (n == SampleRate) {
        // Held at the nearest common rate within reach.
        const double* nearest = nullptr;
        // Starts one beyond the reach, so a rate up to kDetentReach positions away is taken and
        // the nearest one wins. 44100 is at position 329 and 48000 at 336: position 332 gives
        // 44100, position 333 gives 48000.
        int distance = kDetentReach + 1;
        for (const double& rate : kCommonSampleRates) {
            const int d = std::abs(position - PositionOf(n, rate));
            if (d < distance) {
                distance = d;
                nearest = &rate;
            }
        }
        if (nearest)
            return *nearest;
    }
    // The ends give the range's exact limits. With a limit of 132300 Hz the last position is 1024,
    // which computed would be about 131800.
    if (position <= 0)
        return row.Low;
    if (position >= rows_[n].Slider->maximum())
        return high;
    // Position 500 of the frequency is 10^2.5 and is given as 316.2.
    return std::min(Rounded(row.Low * std::pow(10.0, double(position) / kStepsPerDecade), kSliderDigits), high);
}

int LabSliders::PositionOf(Number n, double value) const
{
    const NumberRow& row = kRows[n];
    const QSlider* slider = rows_[n].Slider;
    // A NaN would pass through the clamp, and its conversion to a whole number has no defined
    // result.
    if (std::isnan(value))
        return slider->minimum();
    // Zero and negative numbers have no logarithm; -1 puts them at the slider's start after the
    // clamp. 1000 Hz is three decades above 1 Hz, so position 600.
    const double at = row.Logarithmic ? (value > 0.0 ? std::log10(value / row.Low) * kStepsPerDecade : -1.0)
                                      : value * row.Scale;
    // Clamped while still a double, since a huge number would not fit an int.
    return int(std::lround(std::clamp(at, double(slider->minimum()), double(slider->maximum()))));
}

void LabSliders::Show(Number n, double value)
{
    const Row& row = rows_[n];
    // Without the blockers, setting the controls would run Moved and Typed and submit the host's
    // own number back to it.
    const QSignalBlocker a(row.Slider), b(row.Spin);
    // A slider held at a value over several positions (a common rate) stays where it is.
    if (!row.Slider->isSliderDown() && ValueAt(n, row.Slider->value()) != value)
        row.Slider->setValue(PositionOf(n, value));
    row.Spin->setValue(value);
}

void LabSliders::Follow(const SignalParameters& params)
{
    // The frequency's range follows the sample rate.
    const double most = MostFrequency();
    {
        // Done before the values are shown, as both controls clamp to their range. A lower maximum
        // can itself move them, hence the blockers.
        const Row& row = rows_[Frequency];
        const QSignalBlocker a(row.Slider), b(row.Spin);
        row.Slider->setMaximum(LogPositions(kRows[Frequency].Low, most));
        row.Spin->setMaximum(most);
    }
    // In the order of Number. The phase comes in radians and its slider is in degrees: pi / 2
    // shows as 90.
    const double values[kNumbers] = {params.SignalFrequency, params.SampleRate, params.ViewportBits,
        params.SignalAmplitude, params.SignalPhase * 180.0 / std::numbers::pi, params.ViewportCycles};
    for (int i = 0; i < kNumbers; ++i)
        if (!pending_[i]) // a step of the user's on its way wins
            Show(Number(i), values[i]);
}

// The spin box takes the slider's number with its signals blocked, or Typed would run as well and
// move the slider, perhaps away from where the user holds it.
void LabSliders::Moved(Number n, int position)
{
    if (n == Frequency)
        StopSweep(); // the user takes the frequency over
    const double value = ValueAt(n, position);
    {
        const QSignalBlocker block(rows_[n].Spin);
        rows_[n].Spin->setValue(value);
    }
    Submit(n, MainFieldText(value));
}

// The slider goes to the nearest position, but the number entered is the one typed: 44123 stays
// 44123 although no position stands for it.
void LabSliders::Typed(Number n, double value)
{
    if (n == Frequency)
        StopSweep();
    {
        const QSignalBlocker block(rows_[n].Slider);
        rows_[n].Slider->setValue(PositionOf(n, value));
    }
    Submit(n, MainFieldText(value));
}

void LabSliders::Reset(Number n)
{
    if (n == Frequency)
        StopSweep();
    const std::string text = DefaultText(n);
    // Shown here at once, because Follow passes over the number while its text is pending.
    Show(n, TextToNumber(text));
    Submit(n, text);
}

// A newer text replaces one not yet entered, so the host gets the latest number and not the steps
// between. A timer already running is left alone and takes the new text along.
void LabSliders::Submit(Number n, const std::string& text)
{
    pending_[n] = text;
    if (!flush_->isActive())
        flush_->start();
}

void LabSliders::Flush()
{
    // The host may hold a modal loop (its fault's dialog) until the user answers: what comes
    // meanwhile waits for it.
    if (entering_)
        return;
    LabFieldTexts texts;
    std::optional<std::string>* const fields[kNumbers] = {&texts.SignalFrequency, &texts.SampleRate,
        &texts.ViewportBits, &texts.SignalAmplitude, &texts.SignalPhase, &texts.ViewportCycles};
    // Emptied before the host is called: a Follow during the call can then show these numbers, and
    // a text submitted meanwhile is kept for the next round. Fields with nothing pending stay
    // without a text.
    for (int i = 0; i < kNumbers; ++i)
        *fields[i] = std::exchange(pending_[i], std::nullopt);
    entering_ = true;
    host_.EnterFields(texts);
    entering_ = false;
    // A timer that fired during the call returned at entering_ and will not fire again by itself,
    // so texts that came meanwhile need a new start.
    if (std::any_of(pending_.begin(), pending_.end(), [](const auto& text) { return text.has_value(); }))
        flush_->start();
}

bool LabSliders::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick)
        for (int i = 0; i < kNumbers; ++i)
            if (watched == rows_[i].Slider) {
                Reset(Number(i));
                // Keeps the event from the slider, which would take the second press as another
                // click and move again.
                return true;
            }
    return QWidget::eventFilter(watched, event);
}

// ---- Sweep ---------------------------------------------------------------------------------

bool LabSliders::Sweeping() const { return frame_->isActive(); }

// Reads the three fields into sweepFrom_, sweepTo_ and sweepLength_. Reading stops at the first
// one that fails, so the status line gets one message.
bool LabSliders::ReadSweep()
{
    const auto read = [this](QLineEdit* field, std::optional<double> empty, double& into) {
        const std::string text = field->text().toStdString();
        // Just the end's field passes a value for empty text; an empty start or length goes on to
        // be reported as not a number.
        if (empty && text.find_first_not_of(" \t") == std::string::npos) {
            into = *empty;
            return true;
        }
        const std::optional<double> value = LabTextToNumber(text);
        if (value && *value > 0.0 && std::isfinite(*value)) {
            into = *value;
            return true;
        }
        // Status may be unset, and calling an empty std::function throws.
        if (Status)
            Status("Sweep " + field->accessibleName().toStdString() + ": \"" + text
                + "\" is not a number above 0; the sweep does not start.");
        return false;
    };
    if (!read(from_, std::nullopt, sweepFrom_) || !read(to_, 2.0 * host_.Parameters().SampleRate, sweepTo_)
        || !read(seconds_, std::nullopt, sweepLength_))
        return false;
    // Twice the sample rate is taken for an empty field without a check, and it may be zero,
    // negative or not finite.
    if (sweepTo_ > 0.0 && std::isfinite(sweepTo_))
        return true;
    if (Status)
        Status("Sweep: twice the main window's sample rate is not a frequency to end at; the sweep does not start.");
    return false;
}

void LabSliders::StartSweep()
{
    if (!ReadSweep()) {
        // The click has already pressed the button, so it is lifted again.
        const QSignalBlocker block(sweep_);
        sweep_->setChecked(false);
        return;
    }
    // One step a frame of the screen that the lab is on.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // A screen without a usable refresh rate counts as 60 Hz, which gives an interval of 17 ms.
    // Rounding the interval does not change the sweep's pace, which comes from clock_.
    const double rate = screen && screen->refreshRate() >= 1.0 ? screen->refreshRate() : 60.0;
    frame_->setInterval(std::max(1, int(std::lround(1000.0 / rate))));
    Submit(Frequency, MainFieldText(sweepFrom_));
    // A new number for this run, set before SweepChanged so that RunningSweep already carries it.
    ++sweepRun_;
    clock_.start();
    // Sweeping() reads this timer, so it has to run before SweepChanged is told; a listener asking
    // for RunningSweep would otherwise get none.
    frame_->start();
    if (SweepChanged)
        SweepChanged();
}

void LabSliders::SweepFrame()
{
    // A frame while the host still answers the last one: its fault's dialog waits for the
    // user, and the sweep ends rather than open one dialog after another.
    if (entering_) {
        // Dropped so that Flush does not enter one more step of the sweep when the host returns.
        pending_[Frequency].reset();
        StopSweep();
        return;
    }
    const double seconds = double(clock_.nsecsElapsed()) * 1e-9;
    // Six digits in the main window's field: 4360.24 Hz, not 4360.243269358...
    const double hz = SweepFrequencyHz(sweepFrom_, sweepTo_, sweepLength_, seconds);
    // Sets neither the slider nor the spin box; they move with the next Follow.
    Submit(Frequency, MainFieldText(Rounded(hz, kSweepDigits)));
    if (seconds >= sweepLength_) {
        // The end's frequency is entered before the sweep is told to have stopped, so that
        // the sound goes over to the tone at the end once, not by way of the frame before.
        frame_->stop();
        // The direct call to Flush makes the timer's shot needless. entering_ is false here, as
        // checked above, so the end is entered at once.
        flush_->stop();
        Flush();
        SweepStopped();
    }
}

void LabSliders::StopSweep()
{
    // Moved and Typed call this on each step of the frequency; without a sweep it must not tell
    // SweepChanged.
    if (!frame_->isActive())
        return;
    frame_->stop();
    SweepStopped();
}

// Expects frame_ to be stopped already, so that Sweeping() is false by the time SweepChanged is
// told.
void LabSliders::SweepStopped()
{
    {
        const QSignalBlocker block(sweep_);
        sweep_->setChecked(false);
    }
    if (SweepChanged)
        SweepChanged();
}

double LabSliders::SweepElapsed() const { return Sweeping() ? double(clock_.nsecsElapsed()) * 1e-9 : 0.0; }

std::optional<LabSweep> LabSliders::RunningSweep() const
{
    if (!Sweeping())
        return std::nullopt;
    return LabSweep {sweepFrom_, sweepTo_, sweepLength_, sweepRun_};
}
