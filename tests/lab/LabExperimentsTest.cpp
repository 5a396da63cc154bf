// The lab's experiments and set-ups as a user meets them: the Experiments menu lists the
// program's and the teacher's, and one chosen there sets both windows, asks its question and
// answers it on request, undone in one step; a set-up saved and opened again brings back the
// same pictures and numbers; a file that is not a set-up changes nothing and says why.

#include "LabTestWindow.h"

#include "lab/LabExperiments.h"
#include "lab/SaveDialog.h"
#include "model/Setup.h"
#include "support/WavWriter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QUndoStack>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

using labtest::Settle;

void Write(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(text);
}

// A teacher's experiment: every main-window number and some lab settings of its own.
const char kTeachersExperiment[] = R"({
  "version": 1,
  "title": "Four bits & a Butterworth",
  "question": "Where do the steps go?",
  "answer": "The filter smooths them into ripple.",
  "sample-rate": "96e3",
  "frequency": "1e3",
  "amplitude": "0.5",
  "phase": "30",
  "cycles": "3",
  "bits": "4",
  "zoom": "2",
  "show": ["input", "output"],
  "filter": "butterworth",
  "order": 6,
  "cutoff": 20000,
  "traces": ["input", "output"],
  "theme": "light"
}
)";

class LabExperimentsTest : public labtest::LabWindowTest {
protected:
    void SetUp() override
    {
        const char* data = std::getenv("XDG_DATA_HOME");
        dataBefore = data ? std::optional<std::string>(data) : std::nullopt;
        setenv("XDG_DATA_HOME", teacher.path().toUtf8().constData(), 1);
        ASSERT_TRUE(QDir(teacher.path()).mkpath("corvelle/experiments"));
        LabWindowTest::SetUp();
    }
    void TearDown() override
    {
        SetSaveFileHook(nullptr);
        SetOpenFileHook(nullptr);
        LabWindowTest::TearDown();
        if (dataBefore)
            setenv("XDG_DATA_HOME", dataBefore->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    QString TeachersFile(const char* name) const { return teacher.filePath(QString("corvelle/experiments/") + name); }

    // Opens the Experiments menu by its Alt+letter, as a user does.
    QMenu* OpenExperimentsMenu()
    {
        Key(Qt::Key_X, Qt::AltModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        EXPECT_NE(menu, nullptr);
        EXPECT_EQ(menu ? menu->objectName() : QString(), "MenuExperiments");
        return menu;
    }
    // Chooses the experiment of that name in the menu with a click.
    void ChooseExperiment(const QString& name)
    {
        QMenu* menu = OpenExperimentsMenu();
        ASSERT_NE(menu, nullptr);
        QAction* action = menu->findChild<QAction*>("ActionExperiment-" + name);
        ASSERT_NE(action, nullptr) << name.toStdString();
        ASSERT_TRUE(action->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
        Settle();
    }
    QWidget* Panel() const { return Find<QWidget>("ExperimentPanel"); }
    std::string Text(const char* label) const { return Find<QLabel>(label)->text().toStdString(); }
    bool Shows(const char* widget) const { return Find<QWidget>(widget)->isVisible(); }

    // The set-up file dialogs answer with these paths.
    void OpenFrom(const QString& path)
    {
        SetOpenFileHook([path](const std::string&) { return std::optional<std::string>(path.toStdString()); });
    }
    void SaveTo(const QString& path)
    {
        SetSaveFileHook([path](const std::string&, const std::string&) {
            return std::optional<std::string>(path.toStdString());
        });
    }

    QTemporaryDir teacher;
    std::optional<std::string> dataBefore;
};

// Every experiment that comes with the program is in the menu; each, chosen, enters its
// numbers into the main window and asks its question, whose answer Show Answer reveals (the
// file read back here by Qt's own JSON reader); the views draw it without a fault.
TEST_F(LabExperimentsTest, EveryShippedExperimentIsListedAndAsksItsQuestion)
{
    Open();
    EXPECT_FALSE(Panel()->isVisible());
    const QDir shipped(CORVELLE_SOURCE_DIR "/data/experiments");
    const QStringList files = shipped.entryList({"*.corvelle"}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const QJsonObject json = QJsonDocument::fromJson(
            [&] {
                QFile f(shipped.filePath(file));
                return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            }())
                                     .object();
        ChooseExperiment(QFileInfo(file).completeBaseName());
        ASSERT_TRUE(Panel()->isVisible());
        EXPECT_EQ(Text("ExperimentTitle"), json["title"].toString().toStdString());
        EXPECT_EQ(Text("ExperimentQuestion"), json["question"].toString().toStdString());
        EXPECT_FALSE(Shows("ExperimentAnswer"));
        Click(Find<QPushButton>("ButtonShowAnswer"));
        ASSERT_TRUE(Shows("ExperimentAnswer"));
        EXPECT_EQ(Text("ExperimentAnswer"), json["answer"].toString().toStdString());
        EXPECT_EQ(host.Fields.SampleRate, json["sample-rate"].toString("44.1e3").toStdString());
        EXPECT_EQ(host.Fields.SignalFrequency, json["frequency"].toString("8e3").toStdString());
        EXPECT_EQ(host.Fields.ViewportCycles, json["cycles"].toString("10").toStdString());
        const auto [time, spectrum] = Pictures();
        EXPECT_GT(time.width(), 0);
        EXPECT_TRUE(Status().starts_with("Experiment: ")) << Status();
    }
    EXPECT_TRUE(host.Faults.empty());
    EXPECT_TRUE(host.Messages.empty());
}

// A teacher's experiment, chosen: the main window's fields and switches as its file says,
// every lab setting its file's or the program's default (the taps typed before go back to
// 128), the viewer's theme kept; one undo step brings back the lab as it was. A teacher's
// file that is not an experiment is named in the menu with its reason.
TEST_F(LabExperimentsTest, ATeachersExperimentSetsBothWindowsAndIsUndoneInOneStep)
{
    Write(TeachersFile("four-bits.corvelle"), kTeachersExperiment);
    Write(TeachersFile("no-question.corvelle"), R"({"version": 1, "title": "Half done"})");
    Open();
    Enter(Find<QLineEdit>("EditTaps"), "50");
    const LabState before = window->State();
    const auto picturesBefore = Pictures();
    const int steps = window->UndoStack()->index();

    QMenu* menu = OpenExperimentsMenu();
    ASSERT_NE(menu, nullptr);
    bool named = false;
    for (QAction* action : menu->actions())
        if (action->text().contains("no-question.corvelle")) {
            named = true;
            EXPECT_FALSE(action->isEnabled());
            EXPECT_TRUE(action->text().contains("needs its \"question\"")) << action->text().toStdString();
        }
    EXPECT_TRUE(named);
    QTest::keyClick(menu, Qt::Key_Escape);
    Settle();

    ChooseExperiment("four-bits");
    const ParameterInputs expected{"96e3", "1e3", "0.5", "30", "3", "4", "2", true, false, true, false};
    EXPECT_EQ(host.Fields, expected);
    EXPECT_EQ(host.Params.SampleRate, 96000.0);
    const LabSettings& s = window->State().Settings;
    EXPECT_EQ(s.Reconstruction, dsp::ReconstructionKind::Butterworth);
    EXPECT_EQ(s.Order, 6);
    EXPECT_EQ(s.CutoffHz, 20000.0);
    EXPECT_EQ(s.Traces, LabTraceBit(LabTrace::Input) | LabTraceBit(LabTrace::Output));
    EXPECT_EQ(s.Taps, 128);
    EXPECT_EQ(s.Theme, FigureTheme::Dark);
    EXPECT_EQ(Find<QLineEdit>("EditOrder")->text(), "6");
    EXPECT_EQ(window->UndoStack()->index(), steps + 1);
    EXPECT_EQ(Text("ExperimentTitle"), "Four bits & a Butterworth");
    EXPECT_EQ(Text("ExperimentQuestion"), "Where do the steps go?");
    EXPECT_FALSE(Shows("ExperimentAnswer"));
    QPushButton* show = Find<QPushButton>("ButtonShowAnswer");
    Click(show);
    EXPECT_TRUE(Shows("ExperimentAnswer"));
    EXPECT_EQ(Text("ExperimentAnswer"), "The filter smooths them into ripple.");
    EXPECT_EQ(show->text(), "Hide Answer");
    Click(show);
    EXPECT_FALSE(Shows("ExperimentAnswer"));
    // From the keyboard too, where no letter of the window's is left for the button.
    Key(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(Shows("ExperimentAnswer"));
    Key(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(Shows("ExperimentAnswer"));

    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window->State(), before);
    EXPECT_EQ(Find<QLineEdit>("EditTaps")->text(), "50");
    // The main window has no undo of its own: its numbers stay the experiment's. Once its
    // question is closed, the views have their room back.
    EXPECT_EQ(host.Fields, expected);
    Click(Find<QAbstractButton>("ButtonCloseExperiment"));
    EXPECT_FALSE(Panel()->isVisible());
    Key(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier); // no question, no answer
    EXPECT_FALSE(Panel()->isVisible());
    host.Fields = {};
    ReadParameters(host.Params, host.Fields);
    window->HostRecalculated();
    EXPECT_EQ(Pictures(), picturesBefore);
    EXPECT_TRUE(host.Faults.empty());
}

// Saved with Ctrl+Shift+S and opened again with Ctrl+Shift+O after both windows changed, a set-up
// brings back every number of the main window, every setting of the lab and the same
// pictures; the file names every key as corvelle-render's options do.
TEST_F(LabExperimentsTest, ASetupSavedAndOpenedAgainGivesTheSamePicturesAndNumbers)
{
    Open();
    host.Fields = {"48e3", "997", "0.97", "45", "20", "8", "1.5", true, true, false, true};
    ReadParameters(host.Params, host.Fields);
    LabState state = window->State();
    state.Settings.Reconstruction = dsp::ReconstructionKind::Chebyshev;
    state.Settings.Order = 5;
    state.Settings.RippleDb = 0.5;
    state.Settings.RemoveDelay = true;
    state.Settings.ErrorZoom = 1000;
    state.Settings.Dither = dsp::DitherKind::Triangular;
    state.Settings.Seed = 18446744073709551615u;
    state.Settings.SpectrumLimitHz = 24000;
    state.Settings.LogFrequency = true;
    state.Settings.Theme = FigureTheme::Light;
    window->ChangeTo(state);
    Settle();
    const LabState saved = window->State();
    const ParameterInputs savedFields = host.Fields;
    const auto pictures = Pictures();

    const QString path = teacher.filePath("case.corvelle");
    SaveTo(teacher.filePath("case")); // the extension is added
    Key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    const QByteArray text = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const QJsonObject json = QJsonDocument::fromJson(text).object();
    EXPECT_EQ(json["version"].toInt(), 1);
    EXPECT_EQ(json["sample-rate"].toString(), "48e3");
    EXPECT_EQ(json["filter"].toString(), "chebyshev");
    EXPECT_EQ(json["theme"].toString(), "light");
    EXPECT_EQ(json["show"].toArray().size(), 3);
    EXPECT_FALSE(json.contains("title"));

    host.Fields = {};
    ReadParameters(host.Params, host.Fields);
    window->ChangeTo(LabState{});
    Settle();
    ASSERT_NE(Pictures(), pictures);
    OpenFrom(path);
    Key(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(host.Fields, savedFields);
    EXPECT_EQ(window->State().Settings, saved.Settings);
    EXPECT_EQ(Pictures(), pictures);
    EXPECT_FALSE(Panel()->isVisible());
    EXPECT_TRUE(host.Messages.empty());
    EXPECT_TRUE(host.Faults.empty());
}

// A set-up saved with a recording as the input names it beside itself and its channel; opened
// again, from a lab whose input is the sine, it reads the recording at that channel.
TEST_F(LabExperimentsTest, ASetupSavedWithARecordingOpensItAgain)
{
    ASSERT_TRUE(QDir(teacher.path()).mkpath("class/sounds"));
    const QString sound = teacher.filePath("class/sounds/stereo.wav");
    wavwriter::Write(sound.toStdString(), 2, 8000, {100, -7000, 200, -8000, 300, -9000});
    Open();
    LabState state = window->State();
    state.Settings.Recording = dsp::ReadRecording(sound.toStdString(), 2).Recording;
    ASSERT_TRUE(state.Settings.Recording);
    window->ChangeTo(state);
    Settle();
    const auto pictures = Pictures();

    const QString path = teacher.filePath("class/with-sound.corvelle");
    SaveTo(path);
    Key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    const QJsonObject json = QJsonDocument::fromJson([&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }()).object();
    EXPECT_EQ(json["input"].toString(), "sounds/stereo.wav");
    EXPECT_EQ(json["channel"].toInt(), 2);

    window->ChangeTo(LabState {});
    Settle();
    ASSERT_FALSE(window->State().Settings.Recording);
    OpenFrom(path);
    Key(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    const auto& recording = window->State().Settings.Recording;
    ASSERT_TRUE(recording);
    EXPECT_EQ(recording->Name, sound.toStdString());
    EXPECT_EQ(recording->Channel, 2);
    EXPECT_EQ(recording->Samples, (std::vector<double> {-7000 / 32768.0, -8000 / 32768.0, -9000 / 32768.0}));
    EXPECT_EQ(Pictures(), pictures);
    EXPECT_TRUE(host.Messages.empty());
}

// A file that is not a set-up (broken off, a wrong type, a key not known, a newer version,
// 1 MB of text, no file at all) is named with its reason, and neither window changes.
TEST_F(LabExperimentsTest, AHostileSetupChangesNothingAndShowsItsMessage)
{
    Open();
    Enter(Find<QLineEdit>("EditTaps"), "77");
    const LabState state = window->State();
    const ParameterInputs fields = host.Fields;
    const auto pictures = Pictures();
    const int steps = window->UndoStack()->index();
    struct Case {
        const char* Name;
        QByteArray Text;
        const char* Says;
    };
    const Case cases[] = {
        {"cut.corvelle", R"({"version": 1, "frequency": "1e3", "taps": 12)", "cut short"},
        {"type.corvelle", R"({"version": 1, "frequency": "1e3", "taps": "many"})", "\"taps\""},
        {"unknown.corvelle", R"({"version": 1, "frequency": "1e3", "colour": "red"})", "\"colour\""},
        {"newer.corvelle", R"({"version": 2, "frequency": "1e3"})", "newer"},
        {"large.corvelle", "{\"version\": 1, \"title\": \"" + QByteArray(1 << 20, 'x') + "\"}", "64 KiB"},
        {"missing.corvelle", QByteArray(), std::strerror(ENOENT)}, // as the system words it in the user's language
        {"recording.corvelle", R"({"version": 1, "frequency": "1e3", "input": "sounds/gone.flac"})", "sounds/gone.flac"},
    };
    std::size_t messages = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = teacher.filePath(c.Name);
        if (!c.Text.isNull())
            Write(path, c.Text);
        OpenFrom(path);
        Key(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_EQ(host.Messages.size(), ++messages);
        const std::string& message = host.Messages.back();
        EXPECT_NE(message.find(path.toStdString()), std::string::npos) << message;
        EXPECT_NE(message.find(c.Says), std::string::npos) << message;
        EXPECT_TRUE(Status().starts_with("Not opened: ")) << Status();
        EXPECT_EQ(host.Entered, 0);
        EXPECT_EQ(host.Fields, fields);
        EXPECT_EQ(window->State(), state);
        EXPECT_EQ(window->UndoStack()->index(), steps);
    }
    EXPECT_EQ(Pictures(), pictures);
    EXPECT_FALSE(Panel()->isVisible());
    EXPECT_TRUE(host.Faults.empty());
}

} // namespace
