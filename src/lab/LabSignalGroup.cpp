/*
 * Builds and runs the lab's controls for the input signal and its anti-aliasing filter, and the
 * readouts about partials, aliases and SINAD. A choice in a box goes through hooks_.Commit as a
 * change to the settings, and ShowControls writes settings back into the widgets and hides the
 * rows that do not apply. Recordings come in by the menu, by a drop on the window or by Load, and
 * each of these ways replaces an analog filter by the ideal one. Typed fields are read by
 * ReadFields, while Save and Load carry the same settings to and from a QSettings store.
 */
#include "lab/LabSignalGroup.h"

#include "dsp/AnalogFilter.h"
#include "dsp/Recording.h"
#include "dsp/Signals.h"
#include "lab/LabRows.h"
#include "model/LabSignal.h"
#include "model/NumberText.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QStandardItemModel>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The hook is one for the whole program, not one for each group. As a static inside the function
// it is made at the first call, so it can be set before a group exists.
TOpenFileHook& OpenHook()
{
    static TOpenFileHook hook;
    return hook;
}

using labrows::Fill;
using labrows::IndexOf;
using labrows::KeyOf;
using labrows::KindOf;

// The kind's value is used as the row number, so kAntiAliasRows has to keep its rows in the order
// of the enum. The same holds for the other places that index this table by a kind.
bool IsAnalog(dsp::AntiAliasKind kind) { return dsp::kAntiAliasRows[std::size_t(kind)].IsAnalog; }

std::string Level(double db) { return NumberToText(db, std::chars_format::fixed, 1) + " dB"; }

// Which of the signal's partials lies at hz: the tone's harmonics by their number, the two
// tones by theirs.
std::string PartialName(const LabSettings& settings, double toneHz, double hz)
{
    // A frequency equal to toneHz is the first tone. The comparison is exact, so hz must be the
    // partial's own unrounded frequency and not the place where it folds to.
    switch (settings.Signal.Kind) {
    case dsp::SignalKind::Sine:
        return "the tone";
    case dsp::SignalKind::TwoTone:
        return hz == toneHz ? "tone 1" : "tone 2";
    default:
        break;
    }
    // Written as a negation so that a NaN is caught as well as zero, before the division below.
    if (!(toneHz > 0.0))
        return "a partial";
    // Rounding takes up the small error of the division: with a tone of 1000 Hz, a partial at
    // 2999.9999 Hz gives harmonic 3. A partial at 0 Hz gives 0, which is the constant part.
    const double n = std::round(hz / toneHz);
    return n == 0.0 ? "the constant" : "harmonic " + NumberToText(n, std::chars_format::fixed, 0);
}

} // namespace

void SetOpenRecordingHook(TOpenFileHook hook) { OpenHook() = std::move(hook); }

// Makes the widgets as children of the window but does not place the two boxes or the readout
// labels in a layout of the window. The boxes are connected through activated, which Qt sends for
// a user's choice only, so the setCurrentIndex calls in ShowControls do not commit anything. No
// values are shown until ShowControls runs.
LabSignalGroup::LabSignalGroup(QWidget* window, Hooks hooks)
    : QObject(window), window_(window), hooks_(std::move(hooks))
{
    // The signal: the waveform, and the options that each reads.
    signalBox_ = new QGroupBox("Input Signal", window);
    signalBox_->setObjectName("GroupInputSignal");
    // The partials' words wrap below the form: a form's rows hidden beside a row whose height
    // depends on its width are laid out wrongly by Qt 6.4.
    auto* signalLayout = new QVBoxLayout(signalBox_);
    signalForm_ = new QFormLayout();
    signalLayout->addLayout(signalForm_);
    signal_ = new QComboBox(signalBox_);
    signal_->setObjectName("ComboSignal");
    signal_->setToolTip("Chooses the waveform made at the main window's frequency, amplitude and phase, or the "
                        "recording opened.");
    // Fill adds the rows in table order, so a box's index is also its row in the table. The
    // handlers below rely on this, and an item added or sorted by hand would make them pick the
    // wrong kind.
    Fill(signal_, dsp::kSignalRows);
    signalForm_->addRow(Caption("&Waveform:", signal_), signal_);
    channel_ = new QComboBox(signalBox_);
    channel_->setObjectName("ComboChannel");
    channel_->setToolTip("Chooses the recording's channels mixed (their mean), or one of them.");
    signalForm_->addRow(Caption("Channel:", channel_), channel_);
    // The number fields come from the hook and get no connection here. Their text reaches the
    // settings through ReadFields.
    harmonics_ = hooks_.NewField("EditHarmonics", "How many harmonics of the chosen set the series holds, 1 to 1000.");
    signalForm_->addRow(Caption("Harmonics:", harmonics_), harmonics_);
    slope_ = new QComboBox(signalBox_);
    slope_->setObjectName("ComboSlope");
    slope_->setToolTip("Chooses how the harmonics' levels fall: as 1/n, as 1/n^2, or not at all.");
    Fill(slope_, dsp::kHarmonicSlopeRows);
    signalForm_->addRow(Caption("Slope:", slope_), slope_);
    which_ = new QComboBox(signalBox_);
    which_->setObjectName("ComboWhich");
    which_->setToolTip("Chooses the odd harmonics (the tone itself among them), the even ones or all of them.");
    Fill(which_, dsp::kHarmonicSetRows);
    signalForm_->addRow(Caption("Harmonics Taken:", which_), which_);
    duty_ = hooks_.NewField("EditDuty", "The pulse's share of each period at its high level, 1 to 99 %.");
    signalForm_->addRow(Caption("Duty (%):", duty_), duty_);
    secondHz_ = hooks_.NewField("EditSecondFrequency", "The second tone's frequency in hertz.");
    signalForm_->addRow(Caption("Second Tone (Hz):", secondHz_), secondHz_);
    secondDb_ = hooks_.NewField("EditSecondLevel", "The second tone's level relative to the first's, -160 to 20 dB.");
    signalForm_->addRow(Caption("Second Level (dB):", secondDb_), secondDb_);
    colour_ = new QComboBox(signalBox_);
    colour_->setObjectName("ComboNoise");
    colour_->setToolTip("Chooses white noise, or pink noise with the same power in every octave (its phases from the "
                        "dither seed).");
    Fill(colour_, dsp::kNoiseColourRows);
    signalForm_->addRow(Caption("Noise:", colour_), colour_);
    partials_ = new QLabel(signalBox_);
    partials_->setObjectName("ValuePartials");
    partials_->setAccessibleName("Partials used");
    partials_->setWordWrap(true);
    partials_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    signalLayout->addWidget(partials_);

    // Choosing a waveform sets the kind and drops the recording in one commit, so the settings
    // never pass through a state in which the new kind is set but the recording still hides it.
    connect(signal_, &QComboBox::activated, this, [this](int index) {
        if (index >= int(dsp::kSignalCount))
            return; // the recording, which is the input already
        const dsp::SignalKind kind = dsp::kSignalRows[index].Kind;
        hooks_.Commit([kind](LabSettings& s) {
            s.Signal.Kind = kind;
            s.Recording = nullptr;
        });
    });
    connect(channel_, &QComboBox::activated, this, [this](int index) { TakeChannel(index); });
    connect(slope_, &QComboBox::activated, this, [this](int index) {
        hooks_.Commit([index](LabSettings& s) { s.Signal.Slope = dsp::kHarmonicSlopeRows[index].Kind; });
    });
    connect(which_, &QComboBox::activated, this, [this](int index) {
        hooks_.Commit([index](LabSettings& s) { s.Signal.Which = dsp::kHarmonicSetRows[index].Kind; });
    });
    connect(colour_, &QComboBox::activated, this, [this](int index) {
        hooks_.Commit([index](LabSettings& s) { s.Signal.Colour = dsp::kNoiseColourRows[index].Kind; });
    });

    // The anti-aliasing filter in front of the sampler.
    filterBox_ = new QGroupBox("Anti-Aliasing Filter", window);
    filterBox_->setObjectName("GroupAntiAlias");
    filterForm_ = new QFormLayout(filterBox_);
    filter_ = new QComboBox(filterBox_);
    filter_->setObjectName("ComboAntiAlias");
    filter_->setToolTip("Chooses the low-pass filter that the signal passes before it is sampled, or none.");
    Fill(filter_, dsp::kAntiAliasRows);
    filterForm_->addRow(Caption("Filter T&ype:", filter_), filter_);
    order_ = hooks_.NewField("EditAntiAliasOrder", "The anti-aliasing filter's order, 1 to 10.");
    filterForm_->addRow(Caption("Order:", order_), order_);
    cutoff_ = hooks_.NewField(
        "EditAntiAliasCutoff", "The anti-aliasing filter's cutoff in hertz; empty for half the sample rate.");
    cutoff_->setPlaceholderText("fs / 2");
    cutoff_->setAccessibleDescription("Empty: half the sample rate");
    filterForm_->addRow(Caption("Cutoff (Hz):", cutoff_), cutoff_);
    ripple_ = hooks_.NewField("EditAntiAliasRipple", "The Chebyshev filter's ripple in its pass band, 0.1 to 3 dB.");
    filterForm_->addRow(Caption("Ripple (dB):", ripple_), ripple_);
    // An analog kind cannot be picked here while a recording is the input, because ShowControls
    // disables those items. The handler therefore commits the kind without a check of its own.
    connect(filter_, &QComboBox::activated, this, [this](int index) {
        const dsp::AntiAliasKind kind = dsp::kAntiAliasRows[index].Kind;
        hooks_.Commit([kind](LabSettings& s) { s.AntiAlias.Kind = kind; });
    });

    // The readouts' rows.
    aliases_ = new QLabel(window);
    // The readout labels belong to the window and start empty. ShowReadouts fills them and
    // ClearReadouts empties them again.
    aliases_->setObjectName("ValueAliases");
    aliases_->setAccessibleName("Aliases in the base band");
    aliases_->setWordWrap(true);
    aliases_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    sinad_ = new QLabel(window);
    sinad_->setObjectName("ValueSinad");
    sinad_->setAccessibleName("SINAD");
    sinad_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // A sound file dropped anywhere on the window is its input.
    window_->setAcceptDrops(true);
    // The window's events now pass through eventFilter first, which is where drags and drops are
    // handled.
    window_->installEventFilter(this);
}

// Makes the label for a control and names both. The control's object name must be set before the
// call, because the label's name is built from it: ComboSignal gives LabelComboSignal. The label
// has no parent until addRow puts it into the form.
QLabel* LabSignalGroup::Caption(const char* text, QWidget* control) const
{
    auto* label = new QLabel(text);
    label->setObjectName("Label" + control->objectName());
    label->setBuddy(control);
    QString plain = QString::fromUtf8(text);
    // The accessible name is the caption without its shortcut mark and final colon, so
    // "&Waveform:" becomes "Waveform". Any '&' goes, so a caption cannot show a literal one this
    // way.
    plain.remove('&');
    if (plain.endsWith(':'))
        plain.chop(1);
    control->setAccessibleName(plain);
    return label;
}

// The order follows the rows on the screen, first the signal's and then the filter's. Rows that
// are hidden at the moment are listed too, so the order still holds when another waveform shows
// them.
std::vector<QWidget*> LabSignalGroup::TabOrder() const
{
    return {signal_, channel_, harmonics_, slope_, which_, duty_, secondHz_, secondDb_, colour_, filter_, order_, cutoff_,
        ripple_};
}

void LabSignalGroup::AddToFileMenu(QMenu* file)
{
    QAction* open = new QAction("&Open Recording...", file);
    open->setObjectName("ActionOpenRecording");
    open->setShortcut(QKeySequence::Open);
    open->setStatusTip("Takes a WAV, FLAC or Ogg file as the input in place of the waveform; dropping a file on the "
                       "lab does the same.");
    connect(open, &QAction::triggered, this, [this] { PromptForRecording(); });
    const QList<QAction*> actions = file->actions();
    // Puts the entry at the top of the menu. In an empty menu the null position makes insertAction
    // append it.
    file->insertAction(actions.isEmpty() ? nullptr : actions.front(), open);
}

// Reads the fields into settings, each with the value already there passed along as its fallback.
// Hidden fields are read too, so ShowControls has to keep their texts up to date even while they
// do not apply.
void LabSignalGroup::ReadFields(LabSettings& settings, const FieldReading& read) const
{
    dsp::SignalSettings& g = settings.Signal;
    // Both frequency fields share this upper limit, which is taken from the current parameters and
    // not from the settings being filled.
    const double most = LabMostHz(hooks_.Parameters());
    g.Harmonics = int(read.Number(harmonics_, g.Harmonics, dsp::kMinHarmonics, dsp::kMaxHarmonics, true));
    g.DutyPercent = read.Number(duty_, g.DutyPercent, dsp::kMinDutyPercent, dsp::kMaxDutyPercent, false);
    // Empty, the second tone keeps its frequency, which the field then shows again.
    g.SecondFrequencyHz
        = read.Frequency(secondHz_, g.SecondFrequencyHz, most, hooks_.FieldText(g.SecondFrequencyHz) + " Hz")
              .value_or(g.SecondFrequencyHz);
    g.SecondLevelDb = read.Number(secondDb_, g.SecondLevelDb, kMinSecondLevelDb, kMaxSecondLevelDb, false);
    dsp::AntiAliasSettings& a = settings.AntiAlias;
    a.Order = int(read.Number(order_, a.Order, dsp::kMinFilterOrder, dsp::kMaxFilterOrder, true));
    // Unlike the second tone, the cutoff keeps an empty result as it is: no value stands for half
    // the sample rate, and it then follows the rate when that changes.
    a.CutoffHz = read.Frequency(cutoff_, a.CutoffHz, most, "half the sample rate");
    a.RippleDb = read.Number(ripple_, a.RippleDb, dsp::kMinRippleDb, dsp::kMaxRippleDb, false);
}

// Brings the widgets in line with s, in the order items, current choices, texts, visible rows. It
// is also the way to undo a choice that failed, as TakeChannel does.
void LabSignalGroup::ShowControls(const LabSettings& s)
{
    // The former value is restored at the end, not a plain false, so a call made while the flag is
    // already set leaves it set.
    const bool was = std::exchange(applying_, true);
    // The recording stands after the table's waveforms while it is the input.
    while (signal_->count() > int(dsp::kSignalCount))
        signal_->removeItem(signal_->count() - 1);
    if (s.Recording) {
        const QString name = QFileInfo(QString::fromStdString(s.Recording->Name)).fileName();
        signal_->addItem("Recording: " + name);
        // The loop above cut the box back to the table's rows, so the item just added has the
        // index kSignalCount. The box's handler knows the recording by that index.
        signal_->setCurrentIndex(int(dsp::kSignalCount));
    } else {
        signal_->setCurrentIndex(IndexOf(dsp::kSignalRows, s.Signal.Kind));
    }
    // Mixed, then each of the recording's channels.
    const int channels = s.Recording ? int(s.Recording->Channels) : 0;
    // The list is rebuilt only when its length is wrong. A new box has 0 items and needs 1 even
    // without a recording, so the first call adds "Mixed"; a stereo recording needs 3. Another
    // recording with as many channels can keep the items, since their texts hold nothing but
    // numbers.
    if (channel_->count() != channels + 1) {
        channel_->clear();
        channel_->addItem("Mixed");
        for (int c = 1; c <= channels; ++c)
            channel_->addItem("Channel " + QString::number(c));
    }
    // The item's index is the channel number itself, with 0 for the mix, which is why TakeChannel
    // can use the index unchanged.
    channel_->setCurrentIndex(s.Recording ? s.Recording->Channel : 0);
    slope_->setCurrentIndex(IndexOf(dsp::kHarmonicSlopeRows, s.Signal.Slope));
    which_->setCurrentIndex(IndexOf(dsp::kHarmonicSetRows, s.Signal.Which));
    colour_->setCurrentIndex(IndexOf(dsp::kNoiseColourRows, s.Signal.Colour));
    filter_->setCurrentIndex(IndexOf(dsp::kAntiAliasRows, s.AntiAlias.Kind));
    harmonics_->setText(QString::fromStdString(hooks_.FieldText(s.Signal.Harmonics)));
    duty_->setText(QString::fromStdString(hooks_.FieldText(s.Signal.DutyPercent)));
    secondHz_->setText(QString::fromStdString(hooks_.FieldText(s.Signal.SecondFrequencyHz)));
    secondDb_->setText(QString::fromStdString(hooks_.FieldText(s.Signal.SecondLevelDb)));
    order_->setText(QString::fromStdString(hooks_.FieldText(s.AntiAlias.Order)));
    cutoff_->setText(s.AntiAlias.CutoffHz ? QString::fromStdString(hooks_.FieldText(*s.AntiAlias.CutoffHz)) : "");
    ripple_->setText(QString::fromStdString(hooks_.FieldText(s.AntiAlias.RippleDb)));

    const dsp::SignalRow& row = dsp::SignalRowOf(s.Signal.Kind);
    const bool waveform = !s.Recording;
    // The row shows from two channels up, since a mono recording offers no real choice.
    signalForm_->setRowVisible(channel_, channels > 1);
    signalForm_->setRowVisible(harmonics_, waveform && row.ReadsHarmonics);
    signalForm_->setRowVisible(slope_, waveform && row.ReadsHarmonics);
    signalForm_->setRowVisible(which_, waveform && row.ReadsHarmonics);
    signalForm_->setRowVisible(duty_, waveform && row.ReadsDuty);
    signalForm_->setRowVisible(secondHz_, waveform && row.ReadsSecond);
    signalForm_->setRowVisible(secondDb_, waveform && row.ReadsSecond);
    signalForm_->setRowVisible(colour_, waveform && s.Signal.Kind == dsp::SignalKind::Noise);
    // The filter's rows depend on its kind alone, so they stay in view for a recording as well,
    // unlike the waveform's options above.
    const dsp::AntiAliasRow& filter = dsp::kAntiAliasRows[std::size_t(s.AntiAlias.Kind)];
    filterForm_->setRowVisible(order_, filter.IsAnalog);
    filterForm_->setRowVisible(cutoff_, filter.ReadsCutoff);
    filterForm_->setRowVisible(ripple_, s.AntiAlias.Kind == dsp::AntiAliasKind::Chebyshev);
    // A recording takes the brickwall or none: the analog filters are for the waveforms.
    if (auto* model = qobject_cast<QStandardItemModel*>(filter_->model()))
        for (std::size_t i = 0; i < std::size(dsp::kAntiAliasRows); ++i)
            if (QStandardItem* item = model->item(int(i)))
                item->setEnabled(!(s.Recording && dsp::kAntiAliasRows[i].IsAnalog));
    applying_ = was;
}

// Writes the three readouts from the parameters and settings, with figures from MeasureLabSignal.
// The SINAD is set before the early return for a recording, so it is shown for either kind of
// input.
void LabSignalGroup::ShowReadouts(const SignalParameters& params, const LabSettings& settings,
    const LabReadouts& readouts)
{
    // The text comes back empty for the plain sine, which gets its own words below. The
    // frequency's sign is dropped there, as a negative one is named by its size.
    std::string words = FormatLabSignal(params, settings);
    if (words.empty()) // the sine
        words = "Sine, 1 partial at " + FrequencyText(std::fabs(params.SignalFrequency));
    partials_->setText(QString::fromStdString(words));
    partials_->setToolTip(partials_->text());

    const LabSignalFigures figures = MeasureLabSignal(params, settings, readouts);
    sinad_->setText(QString::fromStdString("SINAD " + FormatSnr(figures.SinadDb)));
    if (!figures.AliasesInBand) {
        aliases_->setText("Aliases: none counted for a recording");
        return;
    }
    // The strongest of the partials above half the sample rate, where their samples put them.
    const double nyquist = params.SampleRate * 0.5;
    // At 48000 Hz the limit is 24000, so a partial at 27000 Hz is kept and one at exactly 24000 Hz
    // is not. Partials at or below the level floor are left out.
    std::vector<dsp::PartialLanding> folded;
    for (const dsp::PartialLanding& p : figures.Partials)
        if (p.Hz > nyquist && p.LevelDb > dsp::kAliasCountFloorDb)
            folded.push_back(p);
    // Strongest first. The stable sort keeps partials of equal level in the order they came, so
    // the listed ones do not change places between updates.
    std::stable_sort(folded.begin(), folded.end(),
        [](const dsp::PartialLanding& a, const dsp::PartialLanding& b) { return a.LevelDb > b.LevelDb; });
    // The number shown is the measured count, while the names come from the sorted list and stop
    // at kListedAliases, so the count can be larger than the list.
    const std::size_t count = *figures.AliasesInBand;
    std::string text = "Aliases in the band: ";
    if (count == 0) {
        text += "none";
    } else {
        // A count of 1 reads "1:" and a count of 3 reads "3, the strongest:". The first entry
        // follows after a space and later ones after a semicolon.
        text += std::to_string(count) + (count == 1 ? "" : ", the strongest") + ":";
        const double toneHz = std::fabs(params.SignalFrequency);
        for (std::size_t i = 0; i < std::min(folded.size(), kListedAliases); ++i) {
            const dsp::PartialLanding& p = folded[i];
            text += std::string(i == 0 ? " " : "; ") + FrequencyText(p.AliasHz) + " at " + Level(p.LevelDb) + " ("
                + PartialName(settings, toneHz, p.Hz) + ", " + FrequencyText(p.Hz) + ")";
        }
    }
    aliases_->setText(QString::fromStdString(text));
}

void LabSignalGroup::ClearReadouts()
{
    aliases_->clear();
    sinad_->clear();
    partials_->clear();
}

// Describes the partial nearest to the cursor, or returns an empty text where there is none to
// name. The signal is worked out anew from the current settings at each call, with the filter
// applied, so the levels given are those behind the filter.
std::string LabSignalGroup::PartialAt(const LabSpectrumCursor& cursor) const
{
    const LabSettings& settings = hooks_.Settings();
    const SignalParameters& params = hooks_.Parameters();
    const double fs = params.SampleRate;
    // A recording has no list of partials to name, and the sine has just one. The rate must be
    // positive and finite before the landings are computed from it; the negated comparison catches
    // a NaN too.
    if (!cursor.InPlot || settings.Recording || settings.Signal.Kind == dsp::SignalKind::Sine || !(fs > 0.0)
        || !std::isfinite(fs))
        return "";
    const dsp::Signal signal = dsp::ApplyAntiAlias(LabIdealSignal(params, settings), settings.AntiAlias, fs);
    // The reach is three columns on either side of the cursor's own, so that a thin line need not
    // be hit exactly. A column from 1000 to 1010 Hz takes lines from 970 to 1040 Hz.
    const double column = cursor.HighHz - cursor.LowHz;
    const double low = cursor.LowHz - 3.0 * column, high = cursor.HighHz + 3.0 * column;
    // The nearest line, the stronger partial where two are as near.
    const dsp::PartialLanding* best = nullptr;
    // Tells whether the best match was found at the partial's own frequency or at its folded
    // place, which decides the wording at the end.
    bool bestOwn = true;
    double bestDistance = 0.0;
    // Keeps a pointer to the partial, not a copy. It points into landings, which must therefore
    // stay unchanged until the text is built.
    const auto consider = [&](const dsp::PartialLanding& p, double at, bool own) {
        if (at < low || at > high)
            return;
        const double distance = std::fabs(at - cursor.FrequencyHz);
        if (!best || distance < bestDistance || (distance == bestDistance && p.LevelDb > best->LevelDb)) {
            best = &p;
            bestOwn = own;
            bestDistance = distance;
        }
    };
    const std::vector<dsp::PartialLanding> landings = dsp::PartialLandings(signal, fs);
    // Each partial is tried at its own frequency and, if it folds, at its alias as well. With a
    // rate of 48000 Hz, a partial at 27000 Hz can be found at 27000 and at 21000. One that does
    // not fold is tried once and counts as found at its own place.
    for (const dsp::PartialLanding& p : landings) {
        consider(p, p.Hz, true);
        if (p.AliasHz != p.Hz)
            consider(p, p.AliasHz, false);
    }
    if (!best)
        return "";
    // The name is taken from the partial's own frequency even when the cursor is on its alias,
    // because the harmonic's number cannot be had from the folded frequency.
    const std::string name = PartialName(settings, std::fabs(params.SignalFrequency), best->Hz);
    if (bestOwn)
        return name + " at " + FrequencyText(best->Hz) + ", " + Level(best->LevelDb);
    return name + " (" + FrequencyText(best->Hz) + ", " + Level(best->LevelDb) + ") folded to "
        + FrequencyText(best->AliasHz);
}

// Asks for a path, through the hook if one is set and otherwise through the file dialog. No path
// means cancelled, and then nothing changes. A failure is shown in a message here, as
// OpenRecording itself only writes the status line.
void LabSignalGroup::PromptForRecording()
{
    std::optional<std::string> path;
    if (OpenHook()) {
        path = OpenHook()();
    } else {
        const QString chosen = QFileDialog::getOpenFileName(window_, "Open Recording", QString(),
            "Sound files (*.wav *.flac *.ogg *.oga *.aif *.aiff);;All files (*)");
        if (!chosen.isEmpty())
            path = chosen.toStdString();
    }
    if (!path)
        return;
    if (const std::string problem = OpenRecording(*path); !problem.empty())
        hooks_.Message(problem);
}

// Returns the problem's text, or an empty one on success. The caller decides how to show it, since
// a drop must delay its message while the menu can show it at once. On failure the settings are
// left as they were.
std::string LabSignalGroup::OpenRecording(const std::string& path)
{
    const dsp::RecordingRead read = dsp::ReadRecording(path);
    if (!read.Recording) {
        // The full stop is added only where the problem's text does not end in one already.
        hooks_.Status("Not opened: " + read.Problem + (read.Problem.ends_with('.') ? "" : "."));
        return read.Problem;
    }
    TakeRecording(read.Recording);
    return "";
}

void LabSignalGroup::TakeRecording(std::shared_ptr<const dsp::Recording> recording)
{
    // Taken before the commit, which may replace the kind; the status text below needs the old one
    // to name the filter that was given up.
    const dsp::AntiAliasKind before = hooks_.Settings().AntiAlias.Kind;
    // The recording and the filter change in one commit, so no state with both a recording and an
    // analog filter is ever passed on. The lambda holds the recording by reference and so has to
    // run before this function returns.
    hooks_.Commit([&recording](LabSettings& s) {
        s.Recording = recording;
        if (IsAnalog(s.AntiAlias.Kind))
            s.AntiAlias.Kind = dsp::AntiAliasKind::Ideal;
    });
    std::string text = "Opened " + FormatLabSignal(hooks_.Parameters(), hooks_.Settings()) + ".";
    if (IsAnalog(before))
        text += " The " + std::string(dsp::kAntiAliasRows[std::size_t(before)].WindowText)
            + " filter in front became the ideal one, which a recording takes.";
    hooks_.Status(text);
}

// Switches the recording to another channel by reading its file again, since a Recording holds the
// one channel it was read with. The file must still be at the path in Name.
void LabSignalGroup::TakeChannel(int channel)
{
    // The copied pointer keeps the old recording alive through the read and the commit. Choosing
    // the channel already in use ends here, without reading the file.
    const std::shared_ptr<const dsp::Recording> now = hooks_.Settings().Recording;
    if (!now || now->Channel == channel)
        return;
    const dsp::RecordingRead read = dsp::ReadRecording(now->Name, channel);
    if (!read.Recording) {
        ShowControls(hooks_.Settings()); // the box back at the channel in use
        hooks_.Status("Not changed: " + read.Problem + (read.Problem.ends_with('.') ? "" : "."));
        hooks_.Message(read.Problem);
        return;
    }
    hooks_.Commit([&read](LabSettings& s) { s.Recording = read.Recording; });
    hooks_.Status("Took " + FormatLabSignal(hooks_.Parameters(), hooks_.Settings()) + ".");
}

// Handles drags and drops for the window. True means the event is used up here; false lets the
// window treat it as usual, which is what happens to a drag without a local file.
bool LabSignalGroup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_)
        return QObject::eventFilter(watched, event);
    // Only the first URL counts, so of several files dropped together one is opened. An empty
    // result stands for nothing usable: no URLs, or a first one that is not a local file.
    const auto localFile = [](const QMimeData* data) -> QString {
        if (!data || !data->hasUrls() || data->urls().isEmpty())
            return QString();
        const QUrl url = data->urls().front();
        return url.isLocalFile() ? url.toLocalFile() : QString();
    };
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        // One cast serves both event types, because Qt's QDragEnterEvent derives from
        // QDragMoveEvent.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!localFile(drag->mimeData()).isEmpty()) {
            drag->acceptProposedAction();
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString path = localFile(drop->mimeData());
        if (path.isEmpty())
            return false;
        // The drop is accepted before the file is read, so it counts as handled even if the file
        // cannot be opened. The delayed message is tied to this object, and Qt drops it if the
        // group is destroyed first.
        drop->acceptProposedAction();
        // The message box once the drop is over, not inside the desktop's drag.
        if (std::string problem = OpenRecording(path.toStdString()); !problem.empty())
            QTimer::singleShot(0, this, [this, problem = std::move(problem)] { hooks_.Message(problem); });
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// Choices are stored by their table keys and not by index, so the rows can be reordered without
// changing what a stored file means. A key that is renamed here or in a table is no longer found
// by Load.
void LabSignalGroup::Save(QSettings& store, const LabSettings& s) const
{
    store.setValue("Signal", KeyOf(dsp::kSignalRows, s.Signal.Kind));
    store.setValue("Harmonics", s.Signal.Harmonics);
    store.setValue("Slope", KeyOf(dsp::kHarmonicSlopeRows, s.Signal.Slope));
    store.setValue("Which", KeyOf(dsp::kHarmonicSetRows, s.Signal.Which));
    store.setValue("DutyPercent", QString::fromStdString(hooks_.FieldText(s.Signal.DutyPercent)));
    store.setValue("SecondFrequencyHz", QString::fromStdString(hooks_.FieldText(s.Signal.SecondFrequencyHz)));
    store.setValue("SecondLevelDb", QString::fromStdString(hooks_.FieldText(s.Signal.SecondLevelDb)));
    store.setValue("Noise", KeyOf(dsp::kNoiseColourRows, s.Signal.Colour));
    store.setValue("AntiAlias", KeyOf(dsp::kAntiAliasRows, s.AntiAlias.Kind));
    store.setValue("AntiAliasOrder", s.AntiAlias.Order);
    // An empty text stands for no cutoff, and Load turns it back into no value.
    store.setValue("AntiAliasCutoffHz",
        s.AntiAlias.CutoffHz ? QString::fromStdString(hooks_.FieldText(*s.AntiAlias.CutoffHz)) : QString());
    store.setValue("AntiAliasRippleDb", QString::fromStdString(hooks_.FieldText(s.AntiAlias.RippleDb)));
    // Only the path and the channel are stored, not the samples, so Load depends on the file still
    // being there.
    store.setValue("Recording", s.Recording ? QString::fromStdString(s.Recording->Name) : QString());
    store.setValue("RecordingChannel", s.Recording ? s.Recording->Channel : 0);
}

// Fills s from the store directly, without a commit or any message. The values s comes in with
// serve as defaults: an unknown key or an unreadable number leaves them in place, the cutoff and a
// stored recording aside.
void LabSignalGroup::Load(QSettings& store, LabSettings& s)
{
    // Text that is no number gives the fallback, and a number outside the limits is moved to the
    // nearer one, so a hand-edited file cannot bring in a value out of range.
    const auto number = [&store](const char* key, double fallback, double low, double high) {
        const std::optional<double> value = LabTextToNumber(store.value(key).toString().toStdString());
        return value ? std::clamp(*value, low, high) : fallback;
    };
    dsp::SignalSettings& g = s.Signal;
    g.Kind = KindOf(dsp::kSignalRows, store.value("Signal").toString(), g.Kind);
    g.Harmonics = int(std::round(number("Harmonics", g.Harmonics, dsp::kMinHarmonics, dsp::kMaxHarmonics)));
    g.Slope = KindOf(dsp::kHarmonicSlopeRows, store.value("Slope").toString(), g.Slope);
    g.Which = KindOf(dsp::kHarmonicSetRows, store.value("Which").toString(), g.Which);
    g.DutyPercent = number("DutyPercent", g.DutyPercent, dsp::kMinDutyPercent, dsp::kMaxDutyPercent);
    const double secondHz = number("SecondFrequencyHz", g.SecondFrequencyHz, 0.0, 1e300);
    // A stored 0 or a negative number, which the clamp turns into 0, is refused here and the tone
    // keeps the frequency it had.
    if (secondHz > 0.0)
        g.SecondFrequencyHz = secondHz;
    g.SecondLevelDb = number("SecondLevelDb", g.SecondLevelDb, kMinSecondLevelDb, kMaxSecondLevelDb);
    g.Colour = KindOf(dsp::kNoiseColourRows, store.value("Noise").toString(), g.Colour);
    dsp::AntiAliasSettings& a = s.AntiAlias;
    a.Kind = KindOf(dsp::kAntiAliasRows, store.value("AntiAlias").toString(), a.Kind);
    a.Order = int(std::round(number("AntiAliasOrder", a.Order, dsp::kMinFilterOrder, dsp::kMaxFilterOrder)));
    const std::optional<double> cutoff
        = LabTextToNumber(store.value("AntiAliasCutoffHz").toString().toStdString());
    // A missing, unreadable or non-positive cutoff becomes no value, which means half the sample
    // rate. The value s came in with is not kept here.
    a.CutoffHz = cutoff && *cutoff > 0.0 ? cutoff : std::nullopt;
    a.RippleDb = number("AntiAliasRippleDb", a.RippleDb, dsp::kMinRippleDb, dsp::kMaxRippleDb);
    // The recording is read again from its file; one that is gone leaves the waveform.
    const QString path = store.value("Recording").toString();
    if (!path.isEmpty()) {
        // The number of channels is not known before the file is read, so this clamp is only a
        // rough bound. Where the stored channel cannot be read, the second attempt below takes the
        // file without naming one.
        const int channel = std::clamp(store.value("RecordingChannel").toInt(), 0, 1024);
        dsp::RecordingRead read = dsp::ReadRecording(path.toStdString(), channel);
        if (!read.Recording && channel != 0)
            read = dsp::ReadRecording(path.toStdString());
        // Null if both attempts failed, which makes the waveform loaded above the input.
        s.Recording = read.Recording;
        // Keeps the same rule as TakeRecording, since the stored filter may be an analog one. It
        // must come after the read, because without a recording the analog filter stays.
        if (s.Recording && IsAnalog(a.Kind))
            a.Kind = dsp::AntiAliasKind::Ideal;
    }
}
