/*
 * Brings set-ups into both windows, from the Experiments menu or a file, saves them, and shows an
 * experiment's question with an answer to reveal. Choose and OpenSetup first read the recording
 * that a set-up names, then call EnterSetup, which gives the host its numbers and TakeSetup the
 * rest; TakeSetup changes the lab and calls ShowQuestion. The checkable action answer_ holds
 * whether the answer is shown, and menu entry, shortcut and button all work through it. It is
 * disabled until a question has built the panel, whose widgets ShowAnswer needs.
 */
#include "lab/LabExperiments.h"

#include "lab/LabWindow.h"
#include "lab/SaveDialog.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char kSetupFilter[] = "Corvelle set-up (*.corvelle)";

// A text for a menu entry, its ampersands shown as such.
QString MenuText(const std::string& text) { return QString::fromStdString(text).replace('&', "&&"); }

// Ends a message with a full stop unless it has one: "No such file" gains it. An empty text stays
// empty, and the test for that must come first, as back() needs a character.
std::string Sentence(std::string text)
{
    if (!text.empty() && text.back() != '.')
        text += '.';
    return text;
}

} // namespace

LabExperiments::LabExperiments(LabWindow& window) : window_(window)
{
    // The letters of the window's buttons are all taken: the answer has a key of its own.
    answer_ = new QAction("Show &Answer", this);
    answer_->setObjectName("ActionShowAnswer");
    answer_->setCheckable(true);
    // ShowAnswer uses the panel's widgets without a check, so the action must not be toggled
    // before ShowQuestion has made them.
    answer_->setEnabled(false);
    answer_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    answer_->setStatusTip("Shows the answer of the experiment whose question the lab shows, or hides it again.");
    connect(answer_, &QAction::toggled, this, [this](bool shown) { ShowAnswer(shown); });
}

void LabExperiments::AddSetupActions(QMenu* file)
{
    QAction* open = file->addAction("O&pen Set-up...", this, [this] { OpenSetup(); });
    open->setObjectName("ActionOpenSetup");
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)); // Ctrl+O opens a recording
    open->setStatusTip("Reads a set-up file into both windows: every number of the main window and every setting of "
                       "the lab.");
    QAction* save = file->addAction("Save Set-&up...", this, [this] { SaveSetup(); });
    save->setObjectName("ActionSaveSetup");
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    save->setStatusTip("Writes every number of the main window and every setting of the lab to a set-up file.");
}

void LabExperiments::AddMenu(QMenuBar* bar)
{
    menu_ = bar->addMenu("E&xperiments");
    menu_->setObjectName("MenuExperiments");
    menu_->setToolTipsVisible(true);
    // A teacher's new file is listed the next time the menu opens.
    connect(menu_, &QMenu::aboutToShow, this, [this] { FillMenu(); });
    // Filled now as well, so that the answer's action is in a menu, where its shortcut can be
    // heard, before the menu first opens.
    FillMenu();
}

void LabExperiments::FillMenu()
{
    menu_->clear(); // the answer's action is not the menu's, and stays
    menu_->addAction(answer_);
    menu_->addSeparator();
    const ExperimentListing listing = ListExperiments();
    int number = 0;
    for (const Experiment& experiment : listing.Experiments) {
        ++number;
        // The digits 1 to 9 are access keys; from the tenth experiment on, an entry has none.
        const QString key = number <= 9 ? QString("&%1 ").arg(number) : QString();
        QAction* action = menu_->addAction(key + MenuText(experiment.Value.Title));
        action->setObjectName("ActionExperiment-" + QString::fromStdString(experiment.Name));
        action->setToolTip(QString::fromStdString(experiment.Value.Question));
        action->setStatusTip(QString::fromStdString(experiment.Path));
        // The experiment is captured by value, since the listing is gone once this method returns,
        // before any click.
        connect(action, &QAction::triggered, this, [this, experiment] { Choose(experiment); });
    }
    if (listing.Experiments.empty())
        menu_->addAction("No experiments found")->setEnabled(false);
    // A teacher's file that is not an experiment says why, where the teacher looks for it.
    if (!listing.Problems.empty())
        menu_->addSeparator();
    for (const std::string& problem : listing.Problems) {
        QAction* action = menu_->addAction(MenuText("Not read: " + problem));
        action->setEnabled(false);
    }
}

QWidget* LabExperiments::Panel()
{
    // Built on first use and then kept; the window, as its parent, deletes it.
    if (panel_)
        return panel_;
    auto* panel = new QFrame(&window_);
    panel->setObjectName("ExperimentPanel");
    panel->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(panel);
    auto* top = new QHBoxLayout();
    title_ = new QLabel(panel);
    title_->setObjectName("ExperimentTitle");
    title_->setWordWrap(true);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    showAnswer_ = new QPushButton(panel);
    showAnswer_->setObjectName("ButtonShowAnswer");
    showAnswer_->setToolTip("Shows the experiment's answer, or hides it again (Ctrl+Shift+A).");
    auto* close = new QToolButton(panel);
    close->setObjectName("ButtonCloseExperiment");
    close->setIcon(panel->style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close->setAccessibleName("Close Experiment");
    close->setToolTip("Hides the experiment's question.");
    top->addWidget(title_, 1);
    top->addWidget(showAnswer_, 0, Qt::AlignTop);
    top->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(top);
    question_ = new QLabel(panel);
    question_->setObjectName("ExperimentQuestion");
    question_->setAccessibleName("Question");
    answerText_ = new QLabel(panel);
    answerText_->setObjectName("ExperimentAnswer");
    answerText_->setAccessibleName("Answer");
    for (QLabel* label : {question_, answerText_}) {
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(label);
    }
    // Toggles the action instead of calling ShowAnswer, so that the menu's check mark and the
    // button cannot disagree.
    connect(showAnswer_, &QPushButton::clicked, this, [this] { answer_->toggle(); });
    // With the question hidden, the answer's menu entry and shortcut must do nothing either, hence
    // the disabling.
    connect(close, &QToolButton::clicked, this, [this] {
        panel_->hide();
        answer_->setEnabled(false);
    });
    // Must wait until the button and the labels exist, as it writes to them; it also gives the
    // button its first text.
    ShowAnswer(false);
    panel->hide();
    panel_ = panel;
    return panel_;
}

// Runs on the action's toggled signal and by direct calls. A direct call that changes the state
// makes setChecked send toggled, which runs this once more with the same value; that second
// setChecked changes nothing, so it ends there.
void LabExperiments::ShowAnswer(bool shown)
{
    showAnswer_->setText(shown ? "Hide Answer" : "Show Answer");
    answer_->setText(shown ? "Hide &Answer" : "Show &Answer");
    answer_->setChecked(shown);
    answerText_->setVisible(shown);
}

void LabExperiments::ShowQuestion(const Setup& setup)
{
    // Makes the widgets used below if this is the first question.
    Panel();
    // A set-up without a title is not an experiment; the question of an earlier one must not stay
    // beside its settings.
    if (setup.Title.empty()) {
        panel_->hide();
        answer_->setEnabled(false);
        return;
    }
    title_->setText(QString::fromStdString(setup.Title));
    question_->setText(QString::fromStdString(setup.Question));
    answerText_->setText(QString::fromStdString(setup.Answer));
    // The answer to the previous experiment may still be showing, and the new one would be given
    // away with its question.
    ShowAnswer(false);
    answer_->setEnabled(true);
    panel_->show();
}

void LabExperiments::TakeSetup(const Setup& setup)
{
    try {
        // Starts from the present state and replaces its settings alone, so that whatever else it
        // holds is kept.
        LabState next = window_.State();
        next.Settings = setup.Lab;
        // An experiment leaves the theme as the user has it; a set-up without a title brings its
        // own.
        if (!setup.Title.empty())
            next.Settings.Theme = window_.State().Settings.Theme;
        // If this throws, ShowQuestion is skipped, so no question appears over settings that were
        // not taken.
        window_.ChangeTo(next);
        ShowQuestion(setup);
    } catch (const Exception& e) {
        window_.Report(e);
    }
}

void LabExperiments::EnterSetup(const Setup& setup)
{
    const ParameterInputs& in = setup.Main;
    // Each member is given a value: EnterFields replaces only what it is given, and a number left
    // out would stay from before and mix with the set-up's.
    LabFieldTexts texts;
    texts.SampleRate = in.SampleRate;
    texts.SignalFrequency = in.SignalFrequency;
    texts.SignalAmplitude = in.SignalAmplitude;
    texts.SignalPhase = in.SignalPhase;
    texts.ViewportCycles = in.ViewportCycles;
    texts.ViewportBits = in.ViewportBits;
    texts.ViewportAmplitudeZoom = in.AmplitudeZoom;
    texts.Input = in.Input;
    texts.Digital = in.Digital;
    texts.Output = in.Output;
    texts.Difference = in.Difference;
    // The main window's numbers first: the lab's cutoff and limit are bounded by its sample
    // rate.
    window_.host_.EnterFields(texts);
    TakeSetup(setup);
}

void LabExperiments::Choose(const Experiment& experiment)
{
    // A copy, because reading the recording works on the set-up itself and the menu's experiment
    // is const.
    Setup setup = experiment.Value;
    // An empty problem means success. Reading comes before EnterSetup, so that a failure leaves
    // both windows as they were.
    if (const std::string problem = ReadSetupRecording(setup); !problem.empty()) {
        window_.SetStatus("Not opened: " + Sentence(problem));
        window_.host_.ShowMessage("The experiment " + experiment.Path + " could not be opened: " + problem);
        return;
    }
    EnterSetup(setup);
    window_.SetStatus("Experiment: " + Sentence(experiment.Value.Title));
}

void LabExperiments::OpenSetup()
{
    // No path means that none was chosen: nothing changes and no message appears.
    const auto path = PromptForOpenFile(&window_, "Open Set-up", kSetupFilter);
    if (!path)
        return;
    // A recording that fails turns the whole reading into a failed one below, so that a single
    // branch reports both kinds of problem.
    SetupReading read = ReadSetupFile(*path);
    // The recording that it names is read before anything changes.
    if (read)
        if (std::string problem = ReadSetupRecording(*read.Value); !problem.empty())
            read = SetupReading {std::nullopt, std::move(problem)};
    if (!read) {
        window_.SetStatus("Not opened: " + *path + ": " + Sentence(read.Problem));
        window_.host_.ShowMessage("The set-up " + *path + " could not be opened: " + read.Problem);
        return;
    }
    EnterSetup(*read.Value);
    window_.SetStatus("Opened the set-up " + *path + ".");
}

void LabExperiments::SaveSetup()
{
    // Lab fields that cannot be taken end the save here, before a file name is asked for.
    try {
        // What the lab's fields hold counts, as for every action of the lab's.
        window_.Commit([](LabState&) {});
    } catch (const Exception& e) {
        window_.Report(e);
        return;
    }
    Setup setup;
    // These are the texts as they stand, entered or not, so the file may hold a number that the
    // main window has not read yet.
    setup.Main = window_.host_.Inputs();
    setup.Lab = window_.State().Settings;
    // Names the recording in use by its name and channel; without one, both members keep their
    // defaults.
    if (setup.Lab.Recording) {
        setup.Input = setup.Lab.Recording->Name;
        setup.Channel = setup.Lab.Recording->Channel;
    }
    const auto chosen = PromptForSaveFile(&window_, "Save Set-up", kSetupFilter, "corvelle-setup.corvelle");
    if (!chosen)
        return;
    std::string path = *chosen;
    if (!path.ends_with(kSetupExtension))
        path += kSetupExtension;
    const FileWriteResult written = WriteSetupFile(path, setup);
    // The status line gives the reason alone, the message box the path as well.
    if (!written) {
        window_.SetStatus("Not saved: " + Sentence(written.Reason));
        window_.host_.ShowMessage("The set-up could not be saved to " + path + ": " + written.Reason);
        return;
    }
    window_.SetStatus("Saved the set-up to " + path + ".");
}
