#include "lab/LabWindow.h"

#include "dsp/AnalogFilter.h"
#include "lab/LabExperiments.h"
#include "lab/LabFigures.h"
#include "lab/LabLive.h"
#include "lab/LabPlacement.h"
#include "lab/LabPlot.h"
#include "lab/LabRows.h"
#include "lab/LabSliders.h"
#include "lab/LabSignalGroup.h"
#include "lab/SaveDialog.h"
#include "lab/SoundOutput.h"
#include "model/LabCursor.h"
#include "model/LabSpectrum.h"
#include "model/NumberText.h"
#include "platform_base/FileWrite.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <utility>

// A sound on its way: what it is for, and the samples once they are made.
struct LabWindow::SoundJob {
    bool Save = false;    // written to Path, or played
    bool Dropped = false; // Stop or closing the lab: nothing is done with it
    dsp::SoundKind Kind = dsp::SoundKind::Input;
    LabSoundRequest Request;
    std::string Path;   // where a saved sound goes
    std::string Advice; // what the listener is told beside "Playing"
    std::future<std::vector<double>> Samples;
};

// Ctrl+Z and Ctrl+Shift+Z in a field step through the lab's settings, as everywhere in the
// window, not through the field's own typing: a field's text counts once it is read.
class UndoKeysToWindow : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)
                || QKeySequence(key->keyCombination()) == QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)) {
                event->ignore();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// One change of the lab's settings, undone and done again by whole states.
class LabWindow::Change : public QUndoCommand {
public:
    Change(LabWindow& window, LabState before, LabState after, int mergeId)
        : window_(window), before_(std::move(before)), after_(std::move(after)), id_(mergeId)
    {
    }
    void undo() override { window_.SetState(before_); }
    void redo() override { window_.SetState(after_); }
    int id() const override { return id_; }
    bool mergeWith(const QUndoCommand* other) override
    {
        after_ = static_cast<const Change*>(other)->after_;
        setObsolete(after_ == before_);
        return true;
    }

private:
    LabWindow& window_;
    LabState before_, after_;
    int id_;
};

namespace {

const char* KindName(dsp::SoundKind kind)
{
    switch (kind) {
    case dsp::SoundKind::Input:
        return "input";
    case dsp::SoundKind::Output:
        return "output";
    case dsp::SoundKind::Error:
        return "error";
    }
    return "";
}

// A number as the status line shows it, the same under every locale.
std::string Number(double value)
{
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return std::string(text, ec == std::errc() ? end : text);
}

// A sentence for the status line from one that may end in a full stop, or not.
std::string Sentence(std::string text)
{
    if (!text.empty() && text.back() != '.')
        text += '.';
    return text;
}

// A value as its field shows it: the shortest text that reads back as the same number,
// without an exponent unless the number is very large or very small.
std::string FieldText(double value)
{
    value += 0.0; // no "-0"
    const double a = std::fabs(value);
    const bool plain = a == 0.0 || (a >= 1e-6 && a < 1e16);
    char text[400];
    const auto [end, ec] = plain ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed)
                                 : std::to_chars(text, text + sizeof text, value);
    return std::string(text, ec == std::errc() ? end : text);
}

std::string FieldText(const std::optional<double>& value) { return value ? FieldText(*value) : ""; }

std::string Text(const QLineEdit* field) { return field->text().toStdString(); }
void SetText(QLineEdit* field, const std::string& text) { field->setText(QString::fromStdString(text)); }

// Reads the lab's fields by LabTextToNumber's grammar. A number out of range is brought to
// the nearest one allowed, and its field then shows it; text that is not a number keeps
// the value before, which its field shows again, and the status line is told.
class FieldReader {
public:
    double Number(QLineEdit* field, double previous, double low, double high, bool whole)
    {
        const std::optional<double> typed = LabTextToNumber(Text(field));
        if (!typed) {
            Keep(field, FieldText(previous), FieldText(previous), "is not a number");
            return previous;
        }
        double value = std::clamp(*typed, low, high);
        if (whole)
            value = std::round(value);
        if (value != *typed)
            SetText(field, FieldText(value));
        return value;
    }

    // A frequency above 0 and up to most; none, the default, for an empty field.
    std::optional<double> Frequency(
        QLineEdit* field, const std::optional<double>& previous, double most, const std::string& defaultName)
    {
        if (IsBlank(Text(field))) {
            field->clear();
            return std::nullopt;
        }
        const std::optional<double> typed = LabTextToNumber(Text(field));
        if (!typed || !(*typed > 0.0)) {
            Keep(field, FieldText(previous), previous ? FieldText(*previous) : defaultName,
                typed ? "is not a frequency above 0 Hz" : "is not a number");
            return previous;
        }
        const double value = std::min(*typed, most);
        if (value != *typed)
            SetText(field, FieldText(value));
        return value;
    }

    // A whole number from 0 to 2^64 - 1, read exactly, shown as the digits of the number used.
    std::uint64_t Whole(QLineEdit* field, std::uint64_t previous)
    {
        const std::optional<std::uint64_t> typed = LabTextToWhole(Text(field));
        const std::uint64_t value = typed ? *typed : previous;
        if (!typed)
            Keep(field, std::to_string(previous), std::to_string(previous), "is not a number");
        else if (Text(field) != std::to_string(value))
            SetText(field, std::to_string(value));
        return value;
    }

    // What the status line says of the fields read, or empty when every one held a number.
    const std::string& Complaints() const { return complaints_; }

private:
    static bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\n\v\f\r") == std::string::npos; }

    void Keep(QLineEdit* field, const std::string& fieldText, const std::string& keptName, const char* why)
    {
        std::string text = Text(field);
        if (text.size() > kQuotedLength)
            text = text.substr(0, kQuotedLength) + "...";
        std::string complaint = field->accessibleName().toStdString() + ": ";
        complaint += IsBlank(text) ? std::string("nothing given") : "\"" + text + "\" " + why;
        complaint += "; kept " + keptName + ".";
        complaints_ += (complaints_.empty() ? "" : " ") + complaint;
        SetText(field, fieldText);
    }

    static constexpr std::size_t kQuotedLength = 24; // of a text quoted, so that the line stays one
    std::string complaints_;
};

// The traces that the View menu switches, in the legends' order, with their names there.
struct TraceRow {
    LabTrace Trace;
    const char* Text;
    const char* Name;
};
constexpr TraceRow kTraceRows[] = {
    {LabTrace::Input, "&Input", "Input"},
    {LabTrace::Samples, "&Samples", "Samples"},
    {LabTrace::Output, "&Output", "Output"},
    {LabTrace::Error, "&Error", "Error"},
    {LabTrace::Response, "&Response", "Response"},
    {LabTrace::Floor, "&Theory Floor", "Floor"},
};

// A caption for a label: the text with its mnemonic, and the name of what it captions
// without the mnemonic and the colon.
QString Plain(const char* caption)
{
    QString text = QString::fromUtf8(caption);
    text.remove('&');
    if (text.endsWith(':'))
        text.chop(1);
    return text;
}

using labrows::IndexOf;
using labrows::KeyOf;
using labrows::KindOf;

QSettings Store()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, LabWindow::kSettingsOrganisation,
        LabWindow::kSettingsApplication);
}

} // namespace

// The README, embedded.
static void InitLabHelp() { Q_INIT_RESOURCE(corvelle_lab_help); }

namespace {

// The README's sections on the lab, as Markdown.
QString LabHelpText()
{
    InitLabHelp();
    QFile file(":/lab/README.md");
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QString readme = QString::fromUtf8(file.readAll());
    QString help;
    bool inLab = false;
    for (const QString& line : readme.split('\n')) {
        if (line.startsWith("## "))
            inLab = line.contains("lab", Qt::CaseInsensitive);
        if (inLab)
            help += line + '\n';
    }
    return help;
}

} // namespace

LabWindow::LabWindow(LabHost& host) : host_(host)
{
    setObjectName("LabWindow");
    setWindowTitle("Corvelle Lab");
    setAttribute(Qt::WA_DeleteOnClose, false);
    undo_ = new QUndoStack(this);
    undoKeys_ = new UndoKeysToWindow(this);
    sound_ = std::make_unique<TSoundOutput>();
    sound_->OnStarted = [this] { Guarded([this] { SoundStarted(); }); };
    sound_->OnFinished = [this] { Guarded([this] { SoundFinished(); }); };
    live_ = std::make_unique<LabLive>(*sound_);
    live_->OnStatus = [this](const std::string& text) {
        if (sound_->Started())
            SetStatus(text);
    };
    AddLiveActions(this, [this](std::optional<dsp::SoundKind> kind) { PlayLive(kind); });
    soundTimer_ = new QTimer(this);
    soundTimer_->setInterval(int(kSoundPoll.count()));
    connect(soundTimer_, &QTimer::timeout, this, [this] { Guarded([this] { CheckSound(); }); });

    figures_ = std::make_unique<LabFigures>(*this);
    experiments_ = std::make_unique<LabExperiments>(*this);
    CreateMenus();
    auto* central = new QWidget(this);
    central->setObjectName("Central");
    auto* layout = new QHBoxLayout(central);
    auto* side = new QScrollArea(central);
    side->setObjectName("SettingsArea");
    side->setWidgetResizable(true);
    side->setFrameShape(QFrame::NoFrame);
    side->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    side->setFocusPolicy(Qt::NoFocus);
    auto* column = new QWidget(side);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->addWidget(CreateSettings());
    columnLayout->addStretch(1);
    side->setWidget(column);
    side->setMinimumWidth(column->sizeHint().width() + 16);
    side->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    splitter_ = new QSplitter(Qt::Vertical, central);
    splitter_->setObjectName("ViewSplitter");
    splitter_->setChildrenCollapsible(false);
    timeView_ = new LabPlot(splitter_);
    timeView_->setObjectName("TimeView");
    timeView_->setAccessibleName("Time view");
    timeView_->setAccessibleDescription("The input, the samples, the reconstructed output and the error");
    timeView_->setToolTip("The tone, its samples, the chosen reconstruction and the error; click a legend entry to "
                          "switch that trace.");
    spectrumView_ = new LabPlot(splitter_);
    spectrumView_->setObjectName("SpectrumView");
    spectrumView_->setAccessibleName("Spectrum");
    spectrumView_->setAccessibleDescription(
        "The samples' spectrum with its images, the tone, the reconstruction's response and the output, in dB");
    splitter_->addWidget(timeView_);
    splitter_->addWidget(spectrumView_);
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 1);
    timeView_->Paint
        = [this](TCanvas& c, int w, int h, int r, LabViewReport& report) { PaintTime(c, w, h, r, report); };
    spectrumView_->Paint
        = [this](TCanvas& c, int w, int h, int r, LabViewReport& report) { PaintSpectrum(c, w, h, r, report); };
    for (LabPlot* view : {timeView_, spectrumView_})
        view->setFocusPolicy(Qt::ClickFocus); // a click gives it Ctrl+C
    for (LabPlot* view : {timeView_, spectrumView_})
        view->LegendClicked = [this](LabTrace trace) { Guarded([this, trace] { ToggleTrace(trace); }); };
    spectrumView_->Hovered = [this](const std::optional<TPoint>& at) { ShowCursor(at); };

    // The views take every pixel that the readouts below them leave.
    auto* right = new QVBoxLayout();
    right->addWidget(experiments_->Panel());
    right->addWidget(splitter_, 1);
    right->addWidget(CreateReadouts());
    layout->addWidget(side);
    layout->addLayout(right, 1);
    setCentralWidget(central);

    status_ = new QLabel(this);
    status_->setObjectName("StatusText");
    status_->setAccessibleName("Status");
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long line widens nothing: it is cut at the window's edge (its tooltip holds it whole).
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar()->setObjectName("StatusBar");
    statusBar()->addWidget(status_, 1);
    statusBar()->setSizeGripEnabled(true);

    signal_->AddToFileMenu(menuBar()->findChild<QMenu*>("MenuFile"));
    // Tab runs in reading order: the settings from the top down, group by group.
    const std::vector<QWidget*> signalOrder = signal_->TabOrder();
    setTabOrder(sliders_->LastInTabOrder(), signalOrder.front());
    for (std::size_t i = 1; i < signalOrder.size(); ++i)
        setTabOrder(signalOrder[i - 1], signalOrder[i]);
    setTabOrder(signalOrder.back(), reconstruction_);
    QWidget* const order[] = {reconstruction_, taps_, order_, ripple_, cutoff_, removeDelay_, errorZoom_, quantiser_,
        dither_, seed_, shaping_, limit_, playInput_, playOutput_, playError_, stop_, level_, errorGain_};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    LoadSettings();
    ShowControls();
    ShowDevice(sound_->Available());
}

LabWindow::~LabWindow()
{
    // The fields that lose the focus as the window goes change nothing.
    applying_ = true;
    for (QLineEdit* field : fields_)
        field->disconnect(this);
    // A sound still being made is waited for: its work holds only its own copies.
    job_.reset();
    if (placed_)
        SaveGeometry();
    live_.reset();
    sound_.reset();
}

void LabWindow::CreateMenus()
{
    menuBar()->setObjectName("MenuBar");
    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("MenuFile");
    saveSound_ = file->addAction("&Save Sound...", this, [this] { Guarded([this] { SaveSound(); }); });
    saveSound_->setObjectName("ActionSaveSound");
    saveSound_->setShortcut(QKeySequence::Save);
    saveSound_->setStatusTip("Writes the sound last played (the input at first) to a WAV file.");
    figures_->AddExportAction(file);
    file->addSeparator();
    experiments_->AddSetupActions(file);
    file->addSeparator();
    QAction* close = file->addAction("&Close", this, [this] { this->close(); });
    close->setObjectName("ActionClose");
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    // Every window closed, the main window with them: the program ends as when its main
    // window is closed.
    QAction* quit = file->addAction("&Quit", this, [] { QApplication::closeAllWindows(); });
    quit->setObjectName("ActionQuit");
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setStatusTip("Ends Corvelle, as closing its main window does.");

    QMenu* edit = menuBar()->addMenu("&Edit");
    edit->setObjectName("MenuEdit");
    QAction* undo = undo_->createUndoAction(this, "&Undo");
    undo->setObjectName("ActionUndo");
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction* redo = undo_->createRedoAction(this, "&Redo");
    redo->setObjectName("ActionRedo");
    redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    edit->addAction(undo);
    edit->addAction(redo);
    edit->addSeparator();
    figures_->AddCopyAction(edit);

    QMenu* view = menuBar()->addMenu("&View");
    view->setObjectName("MenuView");
    for (const TraceRow& row : kTraceRows) {
        QAction* action = view->addAction(row.Text);
        action->setObjectName(QString("ActionTrace") + row.Name);
        action->setCheckable(true);
        action->setChecked(true);
        action->setStatusTip("Shows or hides this trace in both views.");
        const LabTrace trace = row.Trace;
        connect(action, &QAction::triggered, this, [this, trace] {
            if (!applying_)
                Guarded([this, trace] { ToggleTrace(trace); });
        });
        traceActions_.emplace_back(trace, action);
    }
    view->addSeparator();
    logAxis_ = view->addAction("&Logarithmic Frequency Axis");
    logAxis_->setObjectName("ActionLogAxis");
    logAxis_->setCheckable(true);
    logAxis_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    logAxis_->setStatusTip("Draws the spectrum's frequency axis over three decades, logarithmically.");
    connect(logAxis_, &QAction::triggered, this, [this](bool on) {
        if (!applying_)
            Guarded([this, on] { Commit([on](LabState& s) { s.Settings.LogFrequency = on; }); });
    });
    QAction* zoom = view->addAction("Error &Zoom...", this, [this] {
        errorZoom_->setFocus(Qt::ShortcutFocusReason);
        errorZoom_->selectAll();
    });
    zoom->setObjectName("ActionErrorZoom");
    zoom->setStatusTip("Goes to the error zoom's field.");
    view->addSeparator();
    figures_->AddThemeMenu(view);
    experiments_->AddMenu(menuBar());

    QMenu* help = menuBar()->addMenu("&Help");
    help->setObjectName("MenuHelp");
    QAction* about = help->addAction("&Lab Help", this, [this] { ShowHelp(); });
    about->setObjectName("ActionHelp");
    about->setShortcut(QKeySequence::HelpContents);

    QToolBar* tools = addToolBar("Tools");
    tools->setObjectName("ToolBar");
    tools->setMovable(false);
    tools->addAction(saveSound_);
    tools->addSeparator();
    tools->addAction(undo);
    tools->addAction(redo);
    tools->addSeparator();
    tools->addAction(logAxis_);
}

QLineEdit* LabWindow::NewField(const char* name, const char* tip)
{
    auto* field = new QLineEdit(this);
    field->installEventFilter(undoKeys_);
    field->setObjectName(name);
    field->setToolTip(tip);
    field->setMaximumWidth(110);
    const int index = int(fields_.size());
    fields_.push_back(field);
    // Enter reads the fields and redraws, as Enter in the main window does; leaving the field
    // reads them too, and changes what it changed.
    connect(field, &QLineEdit::returnPressed, this, [this, index] {
        Guarded([this, index] {
            if (!Commit([](LabState&) {}, 1000 + index))
                Refresh(Cause::Lab);
        });
    });
    connect(field, &QLineEdit::editingFinished, this, [this, field, index] {
        if (!applying_ && !field->hasFocus())
            Guarded([this, index] { Commit([](LabState&) {}, 1000 + index); });
    });
    return field;
}

QWidget* LabWindow::CreateSettings()
{
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    // A row of a form: the caption with its mnemonic, buddy of the control.
    const auto row = [](QFormLayout* form, const char* caption, QWidget* control) {
        auto* label = new QLabel(caption);
        label->setObjectName("Label" + control->objectName());
        label->setBuddy(control);
        control->setAccessibleName(Plain(caption));
        form->addRow(label, control);
    };

    signal_ = new LabSignalGroup(this,
        LabSignalGroup::Hooks{[this](const char* name, const char* tip) { return NewField(name, tip); },
            [this](const std::function<void(LabSettings&)>& change) {
                Guarded([&] { Commit([&](LabState& s) { change(s.Settings); }); });
            },
            [this]() -> const LabSettings& { return state_.Settings; },
            [this]() -> const SignalParameters& { return host_.Parameters(); },
            [](double value) { return FieldText(value); }, [this](const std::string& text) { SetStatus(text); },
            [this](const std::string& text) { host_.ShowMessage(text); }});

    auto* reconstruction = new QGroupBox("Reconstruction", box);
    reconstruction->setObjectName("GroupReconstruction");
    auto* form = new QFormLayout(reconstruction);
    reconstruction_ = new QComboBox(reconstruction);
    reconstruction_->setObjectName("ComboReconstruction");
    reconstruction_->setToolTip("Chooses how the output is rebuilt from the samples.");
    labrows::Fill(reconstruction_, dsp::kReconstructionRows);
    row(form, "&Reconstruction:", reconstruction_);
    taps_ = NewField("EditTaps", "The samples on each side of the sinc, 1 to 1024.");
    row(form, "Sinc &Samples per Side:", taps_);
    order_ = NewField("EditOrder", "The order of the Butterworth and Chebyshev filters, 1 to 10.");
    row(form, "Filter &Order:", order_);
    ripple_ = NewField("EditRipple", "The Chebyshev filter's ripple in its pass band, 0.1 to 3 dB.");
    row(form, "Che&byshev Ripple (dB):", ripple_);
    cutoff_ = NewField("EditCutoff", "The filters' cutoff in hertz; empty for half the sample rate.");
    cutoff_->setPlaceholderText("fs / 2");
    cutoff_->setAccessibleDescription("Empty: half the sample rate");
    row(form, "Filter &Cutoff (Hz):", cutoff_);
    removeDelay_ = new QCheckBox("Re&move Delay", reconstruction);
    removeDelay_->setObjectName("CheckRemoveDelay");
    removeDelay_->setToolTip("Takes the reconstruction's delay at the tone's frequency away, so that input and output "
                             "line up.");
    form->addRow(removeDelay_);
    errorZoom_ = NewField("EditErrorZoom", "How many times the error trace is magnified on its own scale, 1 to 1e12.");
    row(form, "Error &Zoom:", errorZoom_);
    connect(reconstruction_, &QComboBox::activated, this, [this](int index) {
        Guarded([this, index] {
            Commit([index](LabState& s) { s.Settings.Reconstruction = dsp::kReconstructionRows[index].Kind; });
        });
    });
    connect(removeDelay_, &QCheckBox::toggled, this, [this](bool on) {
        if (!applying_)
            Guarded([this, on] { Commit([on](LabState& s) { s.Settings.RemoveDelay = on; }); });
    });

    auto* quantiser = new QGroupBox("Quantiser", box);
    quantiser->setObjectName("GroupQuantiser");
    form = new QFormLayout(quantiser);
    quantiser_ = new QComboBox(quantiser);
    quantiser_->setObjectName("ComboQuantiser");
    quantiser_->setToolTip("Chooses how the lab rounds the samples to the main window's word length.");
    labrows::Fill(quantiser_, dsp::kQuantizerRows);
    row(form, "&Quantiser:", quantiser_);
    dither_ = new QComboBox(quantiser);
    dither_->setObjectName("ComboDither");
    dither_->setToolTip("Chooses the noise added before rounding: none, one step uniform, or two steps triangular.");
    labrows::Fill(dither_, dsp::kDitherRows);
    row(form, "&Dither:", dither_);
    seed_
        = NewField("EditSeed", "The dither's seed, a whole number from 0 to 2^64 - 1, so that every picture repeats.");
    row(form, "D&ither Seed:", seed_);
    // The shaping is one switch, which the table's second row names.
    QString shapingText = QString::fromUtf8(dsp::kShapingRows[1].WindowText.data(),
        qsizetype(dsp::kShapingRows[1].WindowText.size()));
    shapingText.insert(shapingText.lastIndexOf('g'), '&');
    shaping_ = new QCheckBox(shapingText, quantiser);
    shaping_->setObjectName("CheckShaping");
    shaping_->setToolTip("Feeds the rounding's error back, first order, shaping the noise towards high frequencies.");
    form->addRow(shaping_);
    connect(quantiser_, &QComboBox::activated, this, [this](int index) {
        Guarded(
            [this, index] { Commit([index](LabState& s) { s.Settings.Rounding = dsp::kQuantizerRows[index].Kind; }); });
    });
    connect(dither_, &QComboBox::activated, this, [this](int index) {
        Guarded([this, index] { Commit([index](LabState& s) { s.Settings.Dither = dsp::kDitherRows[index].Kind; }); });
    });
    connect(shaping_, &QCheckBox::toggled, this, [this](bool on) {
        if (!applying_)
            Guarded([this, on] {
                Commit([on](LabState& s) { s.Settings.Shaping = dsp::kShapingRows[on ? 1 : 0].Kind; });
            });
    });

    auto* spectrum = new QGroupBox("Spectrum", box);
    spectrum->setObjectName("GroupSpectrum");
    form = new QFormLayout(spectrum);
    limit_ = NewField("EditLimit", "The spectrum's highest frequency in hertz; empty for 3 times the sample rate.");
    limit_->setPlaceholderText("3 fs");
    limit_->setAccessibleDescription("Empty: 3 times the sample rate");
    row(form, "S&pectrum to (Hz):", limit_);

    auto* sound = new QGroupBox("Sound", box);
    sound->setObjectName("GroupSound");
    soundGroup_ = sound;
    auto* soundLayout = new QVBoxLayout(sound);
    auto* buttons = new QGridLayout();
    playInput_ = new QPushButton("Play I&nput", sound);
    playInput_->setObjectName("ButtonPlayInput");
    playInput_->setToolTip("Plays the ideal tone until Stop, following every change (Ctrl+1).");
    playOutput_ = new QPushButton("Play O&utput", sound);
    playOutput_->setObjectName("ButtonPlayOutput");
    playOutput_->setToolTip(
        "Plays the quantised samples rebuilt by the chosen reconstruction until Stop, following every change (Ctrl+2).");
    playError_ = new QPushButton("P&lay Error", sound);
    playError_->setObjectName("ButtonPlayError");
    playError_->setToolTip(
        "Plays the input minus the output, raised by the error gain, until Stop, following every change (Ctrl+3).");
    stop_ = new QPushButton("S&top", sound);
    stop_->setObjectName("ButtonStop");
    stop_->setToolTip("Stops the sound that plays, or drops the one being saved (Ctrl+0).");
    buttons->addWidget(playInput_, 0, 0);
    buttons->addWidget(playOutput_, 0, 1);
    buttons->addWidget(playError_, 1, 0);
    buttons->addWidget(stop_, 1, 1);
    soundLayout->addLayout(buttons);
    form = new QFormLayout();
    level_ = NewField("EditLevel", "The level that the input and the output play at, -60 to 0 dB of full scale.");
    row(form, "Playbac&k Level (dBFS):", level_);
    errorGain_ = NewField("EditErrorGain", "How far the error is raised over its true size when played, 0 to 120 dB.");
    row(form, "Error G&ain (dB):", errorGain_);
    soundLayout->addLayout(form);
    // Switches, one at a time: a click on the one that plays stops it.
    for (auto [button, kind] : {std::pair{playInput_, dsp::SoundKind::Input},
             std::pair{playOutput_, dsp::SoundKind::Output}, std::pair{playError_, dsp::SoundKind::Error}}) {
        button->setCheckable(true);
        connect(button, &QPushButton::clicked, this,
            [this, kind = kind](bool on) { PlayLive(on ? std::optional(kind) : std::nullopt); });
    }
    connect(stop_, &QPushButton::clicked, this, [this] { PlayLive(std::nullopt); });

    sliders_ = new LabSliders(host_, box);
    sliders_->Status = [this](const std::string& text) { SetStatus(text); };
    sliders_->SweepChanged = [this] { DescribeLive(); };
    connect(stop_, &QPushButton::clicked, sliders_, [this] { sliders_->StopSweep(); });
    layout->addWidget(sliders_);
    layout->addWidget(signal_->SignalBox());
    layout->addWidget(signal_->FilterBox());
    layout->addWidget(reconstruction);
    layout->addWidget(quantiser);
    layout->addWidget(spectrum);
    layout->addWidget(sound);
    return box;
}

QWidget* LabWindow::CreateReadouts()
{
    auto* box = new QGroupBox("Readouts", this);
    box->setObjectName("GroupReadouts");
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Two readouts a row, each caption beside its value; the reconstruction in use and the
    // noise in a row each below.
    auto* grid = new QGridLayout(box);
    constexpr int perRow = 2;
    for (std::size_t i = 0; i < kLabReadoutCount; ++i) {
        const LabReadoutRow& row = kLabReadoutRows[i];
        const QString tag = QString::fromUtf8(row.Tag.data(), qsizetype(row.Tag.size()));
        auto* caption = new QLabel(QString::fromUtf8(row.Caption.data(), qsizetype(row.Caption.size())) + ":", box);
        caption->setObjectName("Label" + tag);
        auto* value = new QLabel(box);
        value->setObjectName("Value" + tag);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setAccessibleName(QString::fromUtf8(row.Caption.data(), qsizetype(row.Caption.size())));
        readoutCaptions_.push_back(caption);
        readoutValues_.push_back(value);
        const int line = int(i) / perRow, column = 2 * (int(i) % perRow);
        grid->addWidget(caption, line, column);
        grid->addWidget(value, line, column + 1);
    }
    for (int column = 1; column < 2 * perRow; column += 2)
        grid->setColumnStretch(column, 1);
    window_ = new QLabel(box);
    window_->setObjectName("ValueWindow");
    window_->setAccessibleName("Reconstruction in use");
    window_->setWordWrap(true);
    noise_ = new QLabel(box);
    noise_->setObjectName("ValueNoise");
    noise_->setAccessibleName("Noise");
    noise_->setWordWrap(true);
    const int below = int(kLabReadoutCount + perRow - 1) / perRow;
    grid->addWidget(window_, below, 0, 1, 2 * perRow);
    grid->addWidget(noise_, below + 1, 0, 1, 2 * perRow);
    grid->addWidget(signal_->AliasesReadout(), below + 2, 0, 1, 2 * perRow);
    grid->addWidget(signal_->SinadReadout(), below + 3, 0, 1, 2 * perRow);
    return box;
}

// ---- State, undo and the controls --------------------------------------------------------

bool LabWindow::Commit(const std::function<void(LabState&)>& change, int mergeId)
{
    LabState next = state_;
    ReadFields(next);
    change(next);
    if (next == state_) {
        ShowControls(); // the fields show the values in use
        return false;
    }
    undo_->push(new Change(*this, state_, next, mergeId));
    return true;
}

void LabWindow::ChangeTo(const LabState& state)
{
    Commit([&state](LabState& s) { s = state; });
}

void LabWindow::SetState(const LabState& state)
{
    state_ = state;
    ShowControls();
    Refresh(Cause::Lab);
    SaveSettings();
}

void LabWindow::ReadFields(LabState& state)
{
    LabSettings& s = state.Settings;
    FieldReader read;
    s.Taps = int(read.Number(taps_, s.Taps, dsp::kMinSincTaps, dsp::kMaxSincTaps, true));
    s.Order = int(read.Number(order_, s.Order, dsp::kMinFilterOrder, dsp::kMaxFilterOrder, true));
    s.RippleDb = read.Number(ripple_, s.RippleDb, dsp::kMinRippleDb, dsp::kMaxRippleDb, false);
    // The cutoff and the spectrum's limit go up to 100 x the sample rate; empty, they are
    // the defaults.
    const double most = LabMostHz(host_.Parameters());
    s.CutoffHz = read.Frequency(cutoff_, s.CutoffHz, most, "half the sample rate");
    s.ErrorZoom = read.Number(errorZoom_, s.ErrorZoom, kMinLabErrorZoom, kMaxLabErrorZoom, false);
    s.SpectrumLimitHz = read.Frequency(limit_, s.SpectrumLimitHz, most, "3 x the sample rate");
    s.Seed = read.Whole(seed_, s.Seed);
    state.LevelDb = read.Number(level_, state.LevelDb, kMinLevelDb, 0.0, false);
    state.ErrorGainDb = read.Number(errorGain_, state.ErrorGainDb, 0.0, kMaxErrorGainDb, false);
    signal_->ReadFields(s,
        {[&read](QLineEdit* f, double previous, double low, double high, bool whole) {
             return read.Number(f, previous, low, high, whole);
         },
            [&read](QLineEdit* f, const std::optional<double>& previous, double most, const std::string& name) {
                return read.Frequency(f, previous, most, name);
            }});
    // The status line tells what was not a number until the fields hold numbers again.
    if (!read.Complaints().empty()) {
        SetStatus(read.Complaints());
        statusTellsFields_ = true;
    } else if (statusTellsFields_) {
        SetStatus("");
    }
}

void LabWindow::ShowControls()
{
    const bool was = std::exchange(applying_, true);
    const LabSettings& s = state_.Settings;
    reconstruction_->setCurrentIndex(IndexOf(dsp::kReconstructionRows, s.Reconstruction));
    quantiser_->setCurrentIndex(IndexOf(dsp::kQuantizerRows, s.Rounding));
    dither_->setCurrentIndex(IndexOf(dsp::kDitherRows, s.Dither));
    shaping_->setChecked(s.Shaping == dsp::kShapingRows[1].Kind);
    removeDelay_->setChecked(s.RemoveDelay);
    SetText(taps_, FieldText(s.Taps));
    SetText(order_, FieldText(s.Order));
    SetText(ripple_, FieldText(s.RippleDb));
    SetText(cutoff_, FieldText(s.CutoffHz));
    SetText(errorZoom_, FieldText(s.ErrorZoom));
    SetText(limit_, FieldText(s.SpectrumLimitHz));
    SetText(seed_, std::to_string(s.Seed));
    SetText(level_, FieldText(state_.LevelDb));
    SetText(errorGain_, FieldText(state_.ErrorGainDb));
    for (auto [trace, action] : traceActions_)
        action->setChecked(s.Shows(trace));
    logAxis_->setChecked(s.LogFrequency);
    figures_->ShowTheme(s.Theme);
    signal_->ShowControls(s);
    applying_ = was;
}

void LabWindow::ToggleTrace(LabTrace trace)
{
    Commit([trace](LabState& s) { s.Settings.Traces ^= LabTraceBit(trace); });
}

// ---- Following the main window, readouts and faults ----------------------------------------

void LabWindow::Open()
{
    if (!isVisible()) {
        const bool first = !placed_;
        const bool beside = first && !Place();
        placed_ = true;
        const QSize frameBefore = frameGeometry().size() - geometry().size();
        show();
        // The desktop draws the frame once the window shows, a moment later under a window
        // manager: placed again with the frame's real size, unless the user moved it since.
        if (beside) {
            const auto again = [this, frameBefore, at = pos()] {
                if (pos() == at && frameGeometry().size() - geometry().size() != frameBefore)
                    PlaceBeside(size());
            };
            again();
            QTimer::singleShot(kFramePlacementWait, this, again);
        }
        // Each opening starts with the status of now, not what the last one said.
        SetStatus("");
        ShowDevice(sound_->Available());
        Refresh(Cause::MainWindow);
    }
    raise();
    activateWindow();
}

void LabWindow::HostRecalculated()
{
    if (isVisible())
        Refresh(Cause::MainWindow);
    else
        DescribeLive();
}

void LabWindow::Refresh(Cause cause)
{
    const SignalParameters& params = host_.Parameters();
    sliders_->Follow(params);
    // A new sample rate may bring the cutoff and the limit down, which their fields then show.
    if (BoundLabSettings(state_.Settings, params))
        ShowControls();
    // The sound first: the readouts take a moment.
    DescribeLive();
    if (cause == Cause::Lab) {
        followed_.reset();
        fault_.Arm();
    } else {
        followed_ = Key{params, state_.Settings};
    }
    // Numbers that the lab cannot show leave its views empty (see the paints), and it says why.
    if (const std::string why = LabNumbersProblem(params); !why.empty())
        ShowNumbersFault(why);
    else
        ShowReadouts();
    timeView_->update();
    spectrumView_->update();
}

template <class Work>
void LabWindow::Guarded(Work&& work)
{
    try {
        work();
    } catch (const Exception& E) {
        Report(E);
    }
}

void LabWindow::Report(const Exception& fault)
{
    if (!painting_) {
        host_.ReportFault(fault);
        return;
    }
    // Never a modal loop inside a paint: the dialog opens once the paint is over.
    QTimer::singleShot(0, this, [this, message = fault.Message()] { host_.ReportFault(Exception(message)); });
}

template <class Work>
void LabWindow::RunReported(Work&& work)
{
    const Key key{host_.Parameters(), state_.Settings};
    if (followed_ && *followed_ == key) {
        try {
            work();
        } catch (const Exception& E) {
            ShowNumbersFault(E.Message());
        }
        return;
    }
    try {
        fault_.Run(key, work, true);
    } catch (const Exception& E) {
        Report(E);
    }
}

void LabWindow::ShowNumbersFault(const std::string& message)
{
    for (QLabel* value : readoutValues_)
        value->clear();
    noise_->clear();
    signal_->ClearReadouts();
    SetStatus("The main window's numbers cannot be shown here: " + Sentence(message));
    statusTellsFault_ = true;
}

void LabWindow::ShowReadouts()
{
    RunReported([this] {
        const SignalParameters& params = host_.Parameters();
        const LabSettings& settings = state_.Settings;
        const LabReadouts measured = MeasureLab(params, settings);
        const LabReadoutTexts texts = FormatLabReadouts(measured);
        signal_->ShowReadouts(params, settings, measured);
        // The error's captions say what its figures are taken over, where not the span.
        const std::string over = texts.ErrorOver.empty() ? "" : ", " + texts.ErrorOver;
        for (std::size_t i = 0; i < kLabReadoutCount; ++i) {
            const LabReadoutRow& row = kLabReadoutRows[i];
            if (row.SaysOver)
                readoutCaptions_[i]->setText(QString::fromStdString(std::string(row.Caption) + over + ":"));
            readoutValues_[i]->setText(QString::fromStdString(texts.*row.Text));
        }
        const double cutoff = dsp::EffectiveCutoffHz(LabReconstruction(settings), params.SampleRate);
        std::string window = "Sinc window: " + texts.SincWindow + "     Filter cutoff: " + Number(cutoff) + " Hz";
        if (const std::string note = LabShapingNote(params, settings); !note.empty())
            window += "     " + note;
        window_->setText(QString::fromStdString(window));
        const LabNoiseFigures noise = MeasureLabNoise(params, settings);
        std::string text = FormatMeasuredSnr(noise.SnrMeasuredDb) + ", theory " + FormatSnr(noise.SqnrTheoryDb);
        if (noise.AliasHz)
            text += "; " + FormatAlias(noise.AliasHz);
        noise_->setText(QString::fromStdString(text));
        // The numbers are good again.
        if (statusTellsFault_)
            SetStatus("");
    });
}

// A fault leaves on the view what was drawn before it, and is reported after the paint.
void LabWindow::PaintTime(TCanvas& canvas, int width, int height, int ratio, LabViewReport& report)
{
    const SignalParameters& params = host_.Parameters();
    if (!LabNumbersProblem(params).empty()) {
        PaintLabEmpty(canvas, width, height, state_.Settings.Theme);
        return;
    }
    painting_ = true;
    RunReported([&] { PaintLabView(canvas, width, height, params, state_.Settings, ratio, &report); });
    painting_ = false;
}

// The spectrum shares the time view's report: the same fault in both views is one fault.
void LabWindow::PaintSpectrum(TCanvas& canvas, int width, int height, int ratio, LabViewReport& report)
{
    const SignalParameters& params = host_.Parameters();
    if (!LabNumbersProblem(params).empty()) {
        PaintLabEmpty(canvas, width, height, state_.Settings.Theme);
        return;
    }
    painting_ = true;
    RunReported([&] { PaintLabSpectrum(canvas, width, height, params, state_.Settings, ratio, &report); });
    painting_ = false;
}

// The spectrum's readout under the mouse: the frequency, the level of each trace there and
// which image or alias a line is, in the status bar (over the status line, which comes back
// when the mouse leaves the plot) and in a tooltip. The view's columns are worked out once
// for the numbers, the settings and the size that it shows.
void LabWindow::ShowCursor(const std::optional<TPoint>& at)
{
    const SignalParameters& params = host_.Parameters();
    std::string text;
    if (at && LabNumbersProblem(params).empty()) {
        const Key key{params, state_.Settings};
        const QSize size = spectrumView_->size();
        if (!cursor_ || !(cursor_->For == key) || cursor_->Size != size)
            cursor_ = CursorColumns{
                key, size, MeasureLabSpectrumColumns(params, state_.Settings, size.width(), size.height())};
        const LabSpectrumCursor cursor = SpectrumCursorAt(cursor_->Columns, at->X);
        text = FormatSpectrumCursor(cursor);
        if (const std::string partial = signal_->PartialAt(cursor); !partial.empty() && !text.empty())
            text += " \u00b7 " + partial;
    }
    if (text.empty()) {
        statusBar()->clearMessage();
        QToolTip::hideText();
        return;
    }
    const QString readout = QString::fromStdString(text);
    statusBar()->showMessage(readout);
    QToolTip::showText(spectrumView_->mapToGlobal(QPoint(at->X, at->Y)), readout, spectrumView_);
}

// ---- Sound ---------------------------------------------------------------------------------

LabSoundRequest LabWindow::SoundRequest(dsp::SoundKind kind, double deviceRateHz) const
{
    LabSoundRequest request;
    request.Kind = kind;
    request.DeviceRateHz = deviceRateHz;
    request.LevelDb = state_.LevelDb;
    request.ErrorGainDb = state_.ErrorGainDb;
    return request;
}

QPushButton* LabWindow::PlayButton(dsp::SoundKind kind) const
{
    switch (kind) {
    case dsp::SoundKind::Output:
        return playOutput_;
    case dsp::SoundKind::Error:
        return playError_;
    case dsp::SoundKind::Input:
        break;
    }
    return playInput_;
}

// Without a device the play buttons say so; a click on one still chooses the sound that
// "Save Sound..." writes.
void LabWindow::ShowDevice(bool available)
{
    deviceAvailable_ = available;
    ShowSoundButtons();
    if (!available)
        SetStatus("No audio device: nothing can be played here. Save Sound... still writes the sound to a file.");
}

void LabWindow::ShowSoundButtons()
{
    const bool available = deviceAvailable_;
    soundGroup_->setTitle(available ? "Sound" : "Sound: No Audio Device");
    saveSound_->setText(job_ && job_->Save ? "Saving..." : "&Save Sound...");
    const std::optional<dsp::SoundKind> live = live_->Kind();
    for (QPushButton* button : {playInput_, playOutput_, playError_}) {
        button->setEnabled(!job_);
        button->setChecked(live && PlayButton(*live) == button);
    }
    saveSound_->setEnabled(!job_);
}

void LabWindow::PlayLive(std::optional<dsp::SoundKind> kind)
{
    Guarded([this, kind] {
        if (kind) {
            PlaySound(*kind);
        } else {
            // Stop, by its button or its key in either window: the sweep too.
            StopSound();
            sliders_->StopSweep();
        }
        ShowSoundButtons();
    });
}

LiveSoundDescription LabWindow::LiveDescription(dsp::SoundKind kind) const
{
    LiveSoundDescription d;
    d.Params = host_.Parameters();
    d.Settings = state_.Settings;
    d.Kind = kind;
    d.LevelDb = state_.LevelDb;
    d.ErrorGainDb = state_.ErrorGainDb;
    if (const std::optional<LabSweep> sweep = sliders_->RunningSweep())
        return SweepingDescription(d, *sweep, sliders_->SweepElapsed());
    return d;
}

void LabWindow::DescribeLive()
{
    if (const std::optional<dsp::SoundKind> kind = live_->Kind())
        live_->Describe(LiveDescription(*kind));
}

// The stream plays without end, following every change, until Stop; a switch to another
// while it plays is heard at once, on the same sound.
void LabWindow::PlaySound(dsp::SoundKind kind)
{
    if (job_)
        return;
    Commit([](LabState&) {});
    saveKind_ = kind;
    if (live_->Playing()) {
        playing_ = KindName(kind);
        live_->Play(LiveDescription(kind), 0);
        if (sound_->Started())
            SetStatus(live_->StatusText());
        return;
    }
    const SignalParameters& params = host_.Parameters();
    if (const std::string why = LabNumbersProblem(params); !why.empty()) {
        SetStatus("Not played: " + Sentence(why));
        return;
    }
    const int rate = sound_->DeviceRate();
    const bool available = rate > 0; // a rate only where there is a device: one question of the server
    ShowDevice(available);
    if (!available) {
        SetStatus(std::string("No audio device: the ") + KindName(kind)
            + " cannot be played here. Save Sound... writes it to a file.");
        return;
    }
    // During a sweep, what the source will play: the glide, which may pass half the device's rate.
    const LiveSoundDescription described = LiveDescription(kind);
    LabSoundRequest request = SoundRequest(kind, rate);
    request.Sweep = described.Sweep;
    const LabSoundAdvice advice = AdviseLabSound(described.Params, state_.Settings, request);
    if (!advice.Playable) {
        SetStatus(advice.Message);
        return;
    }
    const std::string name = KindName(kind);
    if (!live_->Play(LiveDescription(kind), rate)) {
        SetStatus("The " + name + " cannot be played: " + Sentence(sound_->ErrorText()));
        return;
    }
    // "Playing" once the device plays it, a few tens of milliseconds from now.
    playing_ = name;
    SetStatus("Starting the " + name + "...");
}

void LabWindow::StopSound()
{
    if (job_ && !job_->Dropped) {
        // Its work cannot be stopped half-way: it ends in the background, and is dropped.
        job_->Dropped = true;
        SetStatus(std::string("Stopped making the ") + KindName(job_->Kind) + ".");
        return;
    }
    if (!live_->Playing())
        return;
    const std::string what = playing_;
    playing_.clear();
    live_->Stop();
    SetStatus("Stopped the " + what + ".");
}

void LabWindow::SoundFinished()
{
    live_->Ended();
    ShowSoundButtons();
    if (playing_.empty())
        return;
    const std::string what = std::exchange(playing_, std::string());
    const std::string error = sound_->ErrorText();
    SetStatus(error.empty() ? "Stopped the " + what + "." : "The " + what + " broke off: " + Sentence(error));
}

void LabWindow::SoundStarted()
{
    if (!playing_.empty())
        SetStatus(live_->StatusText());
}

void LabWindow::SaveSound()
{
    if (job_)
        return;
    Commit([](LabState&) {});
    const SignalParameters& params = host_.Parameters();
    if (const std::string why = LabNumbersProblem(params); !why.empty()) {
        SetStatus("Not saved: " + Sentence(why));
        return;
    }
    const int deviceRate = sound_->DeviceRate();
    auto job = std::make_unique<SoundJob>();
    job->Save = true;
    job->Kind = saveKind_;
    job->Request = SoundRequest(saveKind_, deviceRate > 0 ? deviceRate : 48000);
    const LabSoundAdvice advice = AdviseLabSound(params, job->Request);
    if (!advice.Playable) {
        std::string why = advice.Message;
        if (why.starts_with("Not played: "))
            why.erase(0, 12);
        SetStatus("Not saved: " + why);
        return;
    }
    const std::string proposed = std::string("corvelle-") + KindName(saveKind_) + ".wav";
    const auto path = PromptForSaveFile(this, "Save Sound", "WAV sound (*.wav)", proposed);
    if (!path)
        return;
    job->Path = *path;
    job->Advice = advice.Message;
    StartSound(std::move(job));
}

void LabWindow::StartSound(std::unique_ptr<SoundJob> job)
{
    // The work gets copies of the numbers: the windows may change them meanwhile.
    auto work = [params = host_.Parameters(), settings = state_.Settings, request = job->Request] {
        return LabSoundSamples(params, settings, request);
    };
    try {
        job->Samples = std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        // No thread to be had (a process limit): the sound is made here, when it is asked for.
        job->Samples = std::async(std::launch::deferred, work);
    }
    job_ = std::move(job);
    ShowSoundButtons();
    SetStatus(std::string("Making the ") + KindName(job_->Kind) + ": " + Number(job_->Request.Seconds) + " s at "
        + Number(job_->Request.DeviceRateHz) + " Hz...");
    soundTimer_->start();
}

void LabWindow::CheckSound()
{
    // A sound made without a thread of its own (deferred) is made now, in FinishSound.
    if (job_ && job_->Samples.wait_for(std::chrono::milliseconds(0)) != std::future_status::timeout)
        FinishSound();
}

// A fault in making the sound is the user's action's and is reported; the buttons are
// back first.
void LabWindow::FinishSound()
{
    soundTimer_->stop();
    const std::unique_ptr<SoundJob> job = std::move(job_);
    ShowSoundButtons();
    if (job->Dropped) {
        try {
            job->Samples.get();
        } catch (const Exception&) {
            // Nobody waits for it any more.
        }
        return;
    }
    const LabSound sound = ClippedLabSound(job->Samples.get());
    const std::string kind = KindName(job->Kind);
    const LabSoundRequest& request = job->Request;
    const std::string clipped = ClippedText(sound);
    const dsp::WavFormat format = dsp::WavFormatFor(sound.Samples);
    const FileWriteResult written = WriteFileWhole(job->Path, LabSoundWav(sound.Samples, request.DeviceRateHz, format));
    if (!written) {
        SetStatus("Not saved: " + Sentence(written.Reason));
        host_.ShowMessage("The sound could not be saved to " + job->Path + ": " + written.Reason);
        return;
    }
    const std::string text = "Saved the " + kind + " to " + job->Path + " (" + Number(request.Seconds) + " s at "
        + Number(request.DeviceRateHz) + " Hz, " + std::string(dsp::WavFormatText(format)) + " mono).";
    SetStatus(text + (clipped.empty() ? "" : " " + clipped) + (job->Advice.empty() ? "" : " " + job->Advice));
}

// Closing the lab silences it and drops a sound still being made; the main window stays as
// it is.
void LabWindow::closeEvent(QCloseEvent* event)
{
    if (job_)
        job_->Dropped = true;
    Guarded([this] { StopSound(); });
    sliders_->StopSweep();
    SaveGeometry();
    if (help_)
        help_->close();
    event->accept();
}

void LabWindow::SetStatus(const std::string& text)
{
    statusTellsFault_ = false;
    statusTellsFields_ = false;
    status_->setText(QString::fromStdString(text));
    status_->setToolTip(status_->text());
}

// ---- Place, settings and help --------------------------------------------------------------

// Where it was last, while that place is still on a screen; else beside the main window.
bool LabWindow::Place()
{
    QSettings store = Store();
    const QRect frame = store.value("Window/Frame").toRect();
    const QSize size = store.value("Window/Size", QSize(kDefaultWidth, kDefaultHeight)).toSize();
    if (store.contains("Window/Splitter"))
        splitter_->restoreState(store.value("Window/Splitter").toByteArray());
    if (frame.isValid() && size.isValid()) {
        // Its title bar must lie on a screen, for the user to take it.
        const QPoint title(frame.center().x(), frame.top() + 8);
        if (QGuiApplication::screenAt(title)) {
            resize(size);
            move(frame.topLeft());
            return true;
        }
    }
    PlaceBeside(size.isValid() ? size : QSize(kDefaultWidth, kDefaultHeight));
    return false;
}

void LabWindow::PlaceBeside(QSize size)
{
    const TRect main = host_.Frame();
    const QPoint mainCentre((main.Left + main.Right) / 2, (main.Top + main.Bottom) / 2);
    QScreen* screen = QGuiApplication::screenAt(mainCentre);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        resize(size);
        return;
    }
    const QRect area = screen->availableGeometry();
    // The frame's own size beyond the window's, once the desktop has drawn one.
    const QSize extra = frameGeometry().size() - geometry().size();
    const QSize least = minimumSizeHint().expandedTo(minimumSize()).expandedTo(QSize(480, 360));
    const TRect lab = PlaceLabWindow(TRect{area.left(), area.top(), area.right() + 1, area.bottom() + 1}, main,
        size.width() + extra.width(), size.height() + extra.height(), least.width() + extra.width(),
        least.height() + extra.height());
    resize(int(lab.Width()) - extra.width(), int(lab.Height()) - extra.height());
    move(lab.Left, lab.Top);
}

void LabWindow::SaveGeometry() const
{
    QSettings store = Store();
    store.setValue("Window/Frame", frameGeometry());
    store.setValue("Window/Size", size());
    store.setValue("Window/Splitter", splitter_->saveState());
}

void LabWindow::SaveSettings() const
{
    QSettings store = Store();
    const LabSettings& s = state_.Settings;
    store.beginGroup("Settings");
    store.setValue("Reconstruction", KeyOf(dsp::kReconstructionRows, s.Reconstruction));
    store.setValue("Taps", s.Taps);
    store.setValue("Order", s.Order);
    store.setValue("RippleDb", s.RippleDb);
    store.setValue("CutoffHz", QString::fromStdString(FieldText(s.CutoffHz)));
    store.setValue("RemoveDelay", s.RemoveDelay);
    store.setValue("ErrorZoom", s.ErrorZoom);
    store.setValue("Quantiser", KeyOf(dsp::kQuantizerRows, s.Rounding));
    store.setValue("Dither", KeyOf(dsp::kDitherRows, s.Dither));
    store.setValue("Seed", QString::number(s.Seed));
    store.setValue("Shaping", KeyOf(dsp::kShapingRows, s.Shaping));
    store.setValue("SpectrumLimitHz", QString::fromStdString(FieldText(s.SpectrumLimitHz)));
    store.setValue("LogFrequency", s.LogFrequency);
    store.setValue("Traces", s.Traces);
    store.setValue("Theme", KeyOf(kFigureThemeRows, s.Theme));
    store.setValue("LevelDb", state_.LevelDb);
    store.setValue("ErrorGainDb", state_.ErrorGainDb);
    signal_->Save(store, s);
    store.endGroup();
}

// A value kept is read as the fields read it: brought into its range, and one that is
// missing or not a number leaves the default.
void LabWindow::LoadSettings()
{
    QSettings store = Store();
    store.beginGroup("Settings");
    LabState state;
    LabSettings& s = state.Settings;
    const auto number = [&store](const char* key, double fallback, double low, double high) {
        const std::optional<double> value = LabTextToNumber(store.value(key).toString().toStdString());
        return value ? std::clamp(*value, low, high) : fallback;
    };
    const auto frequency = [&store](const char* key) -> std::optional<double> {
        const std::optional<double> value = LabTextToNumber(store.value(key).toString().toStdString());
        return value && *value > 0.0 ? value : std::nullopt;
    };
    s.Reconstruction = KindOf(dsp::kReconstructionRows, store.value("Reconstruction").toString(), s.Reconstruction);
    s.Taps = int(std::round(number("Taps", s.Taps, dsp::kMinSincTaps, dsp::kMaxSincTaps)));
    s.Order = int(std::round(number("Order", s.Order, dsp::kMinFilterOrder, dsp::kMaxFilterOrder)));
    s.RippleDb = number("RippleDb", s.RippleDb, dsp::kMinRippleDb, dsp::kMaxRippleDb);
    s.CutoffHz = frequency("CutoffHz");
    s.RemoveDelay = store.value("RemoveDelay", false).toBool();
    s.ErrorZoom = number("ErrorZoom", s.ErrorZoom, kMinLabErrorZoom, kMaxLabErrorZoom);
    s.Rounding = KindOf(dsp::kQuantizerRows, store.value("Quantiser").toString(), s.Rounding);
    s.Dither = KindOf(dsp::kDitherRows, store.value("Dither").toString(), s.Dither);
    if (const auto seed = LabTextToWhole(store.value("Seed").toString().toStdString()))
        s.Seed = *seed;
    s.Shaping = KindOf(dsp::kShapingRows, store.value("Shaping").toString(), s.Shaping);
    s.SpectrumLimitHz = frequency("SpectrumLimitHz");
    s.LogFrequency = store.value("LogFrequency", false).toBool();
    s.Traces = store.value("Traces", kAllLabTraces).toUInt() & kAllLabTraces;
    s.Theme = KindOf(kFigureThemeRows, store.value("Theme").toString(), s.Theme);
    state.LevelDb = number("LevelDb", state.LevelDb, kMinLevelDb, 0.0);
    state.ErrorGainDb = number("ErrorGainDb", state.ErrorGainDb, 0.0, kMaxErrorGainDb);
    LabSignalGroup::Load(store, s);
    store.endGroup();
    state_ = state;
}

void LabWindow::ShowHelp()
{
    if (!help_) {
        auto* browser = new QTextBrowser(this);
        browser->setWindowFlag(Qt::Window);
        browser->setObjectName("LabHelp");
        browser->setWindowTitle("Corvelle Lab Help");
        browser->setAccessibleName("Lab help");
        browser->setMarkdown(LabHelpText());
        browser->resize(720, 640);
        help_ = browser;
    }
    help_->show();
    help_->raise();
    help_->activateWindow();
}
