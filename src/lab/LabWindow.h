#pragma once
// LabWindow: the lab, "Corvelle Lab", on the toolkit's own widgets. Beside the main window,
// not modal, it shows the main window's tone through the reconstruction that the user picks,
// its error on a zoom of its own with the readouts beside it, the spectrum with the images,
// the alias and the quantisation noise of the lab's own quantiser, and plays the input, the
// output or the error without end, following every change (lab/LabLive.h), or saves two
// seconds of one as a WAV file.
//
// The settings stand in groups on the left (the main window's numbers as sliders and the
// sweep, lab/LabSliders.h; the input signal and the anti-aliasing filter,
// lab/LabSignalGroup.h; Reconstruction, Quantiser, Spectrum, Sound) above the readouts;
// the time view over the spectrum in a splitter takes the rest. Every change of a setting
// (but the sliders', which are the main window's) is one step of the undo stack (repeated
// edits of one field merge), and the settings, the window's place and size and the
// splitter are remembered between starts. A field is read when Enter is pressed in it or
// the focus leaves it: a value out of
// range is brought to the nearest one allowed and the field shows it; text that is not a
// number keeps the value before, and the status line says so. The fields read "48k" as
// 48000 (model/NumberText.h's LabTextToNumber).
//
// Faults: the lab's own actions report a fault through the host's dialog, once per action
// (a view's paint after the paint); following the main window, whose own views report the
// same numbers' faults, the lab says it in its status line instead. Numbers that the lab
// cannot show at all (LabNumbersProblem) are told in the status line, its views empty.

#include "lab/Lab.h"
#include "model/FaultReport.h"
#include "model/LabSound.h"
#include "model/LabSpectrum.h"
#include "model/LabView.h"
#include "model/LiveSound.h"

#include <QMainWindow>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class LabExperiments;
class LabFigures;
class LabLive;
class LabPlot;
class LabSignalGroup;
class LabSliders;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTimer;
class QUndoStack;
class TSoundOutput;

// Everything that the lab's settings say: what the views show, and the sound's level and gain.
struct LabState {
    LabSettings Settings{};
    double LevelDb = -12.0;
    double ErrorGainDb = 0.0;
    bool operator==(const LabState&) const = default;
};

class LabWindow : public QMainWindow {
public:
    explicit LabWindow(LabHost& host);
    ~LabWindow() override;

    // See Lab.h.
    void Open();
    void HostRecalculated();

    const LabState& State() const { return state_; }
    // Changes every setting to state's, as one step of the undo stack.
    void ChangeTo(const LabState& state);
    QUndoStack* UndoStack() const { return undo_; }
    LabPlot* TimeView() const { return timeView_; }
    LabPlot* SpectrumView() const { return spectrumView_; }
    // Figures and themes; experiments and set-ups.
    LabFigures& Figures() const { return *figures_; }
    LabExperiments& Experiments() const { return *experiments_; }
    // The main window's numbers as sliders, and the sweep.
    LabSliders* Sliders() const { return sliders_; }

    // The desktop's audio output that the lab plays through, and the live sound on it.
    TSoundOutput& Sound() const { return *sound_; }
    const LabLive& Live() const { return *live_; }
    // Plays the stream without end (or switches to it while one plays), or stops with
    // none: Play Input, Play Output, Play Error and Stop, and their keys in both windows.
    void PlayLive(std::optional<dsp::SoundKind> kind);
    // The sound that "Save Sound..." writes: the last one played, the input at first.
    dsp::SoundKind SaveKind() const { return saveKind_; }
    // Whether a sound is being saved: made in the background, so that no click waits for it.
    bool MakingSound() const { return job_ != nullptr; }
    // How often the timer looks whether the sound being made is ready.
    static constexpr std::chrono::milliseconds kSoundPoll{5};

    // The ranges of the sound's fields.
    static constexpr double kMinLevelDb = -60.0;
    static constexpr double kMaxErrorGainDb = 120.0;

    // Where the settings are kept (QSettings, ~/.config/corvelle/lab.conf).
    static constexpr const char* kSettingsOrganisation = "corvelle";
    static constexpr const char* kSettingsApplication = "lab";
    // The size that the lab opens at the first time, in the window's pixels.
    static constexpr int kDefaultWidth = 1100;
    static constexpr int kDefaultHeight = 760;
    // How long after its first showing the lab looks again at the frame that the desktop
    // drew round it, in milliseconds.
    static constexpr int kFramePlacementWait = 300;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class Change;
    friend class Change;
    friend class LabExperiments;
    friend class LabFigures;
    struct Key {
        ::SignalParameters Params;
        LabSettings Settings;
        bool operator==(const Key&) const = default;
    };
    struct SoundJob;
    enum class Cause { Lab, MainWindow };

    void CreateMenus();
    QWidget* CreateSettings();
    QWidget* CreateReadouts();
    QLineEdit* NewField(const char* name, const char* tip);

    // The state that the controls show now, then changed by change; a step of the undo
    // stack when it differs (merged with the step before of the same mergeId, when not -1);
    // false when nothing changed.
    bool Commit(const std::function<void(LabState&)>& change, int mergeId = -1);
    // Sets the state (an undo step), shows it in the controls and redraws.
    void SetState(const LabState& state);
    // Reads every field into state; see the header's comment.
    void ReadFields(LabState& state);
    void ShowControls();
    void Refresh(Cause cause);
    void ShowReadouts();
    void ShowNumbersFault(const std::string& message);
    template <class Work>
    void RunReported(Work&& work);
    // A fault of the lab's own: to the host's dialog, after the paint during one.
    void Report(const Exception& fault);
    // Runs a handler of the window's; its fault is reported.
    template <class Work>
    void Guarded(Work&& work);
    void PaintTime(TCanvas& canvas, int width, int height, int ratio, LabViewReport& report);
    void PaintSpectrum(TCanvas& canvas, int width, int height, int ratio, LabViewReport& report);
    void ToggleTrace(LabTrace trace);
    // The spectrum's readout under the mouse, in the status line and the view's tooltip.
    void ShowCursor(const std::optional<TPoint>& at);

    // Sound.
    void PlaySound(dsp::SoundKind kind);
    void StopSound();
    LiveSoundDescription LiveDescription(dsp::SoundKind kind) const;
    // Hands the live sound, while it plays, the settings and numbers of now.
    void DescribeLive();
    void SaveSound();
    void StartSound(std::unique_ptr<SoundJob> job);
    void CheckSound();
    void FinishSound();
    void SoundStarted();
    void SoundFinished();
    void ShowDevice(bool available);
    void ShowSoundButtons();
    LabSoundRequest SoundRequest(dsp::SoundKind kind, double deviceRateHz) const;
    QPushButton* PlayButton(dsp::SoundKind kind) const;

    void SetStatus(const std::string& text);
    void LoadSettings();
    void SaveSettings() const;
    void SaveGeometry() const;
    // Places the window for its first opening; true when at its place of the last start.
    bool Place();
    void PlaceBeside(QSize size);
    void ShowHelp();

    LabHost& host_;
    LabState state_;
    QUndoStack* undo_ = nullptr;
    QObject* undoKeys_ = nullptr; // the fields' undo keys go to the stack
    bool applying_ = false; // SetState is showing a state: the controls' signals change nothing

    // Settings.
    LabSignalGroup* signal_ = nullptr;
    QComboBox* reconstruction_ = nullptr;
    QLineEdit* taps_ = nullptr;
    QLineEdit* order_ = nullptr;
    QLineEdit* ripple_ = nullptr;
    QLineEdit* cutoff_ = nullptr;
    QCheckBox* removeDelay_ = nullptr;
    QLineEdit* errorZoom_ = nullptr;
    QComboBox* quantiser_ = nullptr;
    QComboBox* dither_ = nullptr;
    QLineEdit* seed_ = nullptr;
    QCheckBox* shaping_ = nullptr;
    QLineEdit* limit_ = nullptr;
    QPushButton* playInput_ = nullptr;
    QPushButton* playOutput_ = nullptr;
    QPushButton* playError_ = nullptr;
    QPushButton* stop_ = nullptr;
    QGroupBox* soundGroup_ = nullptr; // its title says when there is no audio device
    QLineEdit* level_ = nullptr;
    QLineEdit* errorGain_ = nullptr;
    std::vector<QLineEdit*> fields_; // every field, in reading order
    LabSliders* sliders_ = nullptr;
    // Readouts.
    std::vector<QLabel*> readoutCaptions_, readoutValues_; // per row of kLabReadoutRows
    QLabel* window_ = nullptr; // the sinc's window and the filters' cutoff
    QLabel* noise_ = nullptr;  // the measured SNR, the theory's and the alias
    QLabel* status_ = nullptr;
    // Views and actions.
    QSplitter* splitter_ = nullptr;
    LabPlot* timeView_ = nullptr;
    LabPlot* spectrumView_ = nullptr;
    std::vector<std::pair<LabTrace, QAction*>> traceActions_;
    // The spectrum's columns that the hover readout reads, and what they were worked out for.
    struct CursorColumns {
        Key For;
        QSize Size;
        LabSpectrumColumns Columns;
    };
    std::optional<CursorColumns> cursor_;
    QAction* logAxis_ = nullptr;
    QAction* saveSound_ = nullptr;
    QWidget* help_ = nullptr;
    std::unique_ptr<LabFigures> figures_;
    std::unique_ptr<LabExperiments> experiments_;

    // Faults: the readouts and the pictures share one report.
    FaultReport<Key> fault_;
    std::optional<Key> followed_;
    bool painting_ = false;
    bool statusTellsFault_ = false;
    bool statusTellsFields_ = false;

    // Sound.
    std::unique_ptr<TSoundOutput> sound_;
    std::unique_ptr<LabLive> live_;
    std::unique_ptr<SoundJob> job_;
    QTimer* soundTimer_ = nullptr;
    dsp::SoundKind saveKind_ = dsp::SoundKind::Input;
    bool deviceAvailable_ = false;
    std::string playing_;
    std::string playingText_;

    bool placed_ = false; // opened once: its place is the user's from then on
};
