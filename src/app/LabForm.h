#pragma once
// TLabForm: the lab window, "Corvelle Lab". Beside the main window, not modal, it shows the
// main window's tone through the reconstruction the user picks (hold, linear, band-limited,
// Butterworth, Chebyshev), its error on a zoom of its own with the readouts beside it, the
// spectrum below with the images, the alias and the quantisation noise of the lab's own
// quantiser (rounding, dither, shaping), and plays the input, the output and the error, or
// saves them as a WAV file.
//
// It follows the main window: every recalculation there (Recalculate, Enter, a display
// switch, a resize) redraws the lab from the main window's SignalParameters. Its own
// settings are read from its fields by "Apply" (and Enter in a field) and by its lamps.
// Its controls and their settings live in the window description (LabFormDescription.cpp).

#include "app/FaultReport.h"
#include "model/LabSound.h"
#include "model/LabView.h"
#include "model/SignalParameters.h"
#include "platform/Form.h"

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TALed;
class TAliasForm;
class TButton3D;
class TEdit;
class TLabel;
class TPaintBox;
class TPanel;
class TShape;
class TSoundOutput;
class TTimer;

class TLabForm : public TForm {
public:
    explicit TLabForm(TComponent* AOwner);
    ~TLabForm() override;

    // Follows the main window from now on: its recalculations redraw the lab, and F2 or the
    // context menu of its title and parameter panels open the lab.
    void Follow(TAliasForm* main);

    // Title.
    TPanel* PanelTitle = nullptr;
    TLabel* LabelTitle = nullptr;
    // Settings: the reconstruction lamps (one lit at a time) and the fields.
    TPanel* PanelSettings = nullptr;
    TShape* ShapeReconstruction = nullptr;
    TLabel* LabelReconstruction = nullptr;
    // One lamp and its caption per row of dsp::kReconstructionRows, in its order.
    TLabel* ReconstructionLabels[dsp::kReconstructionCount] = {};
    TALed* ReconstructionLamps[dsp::kReconstructionCount] = {};
    // The same lamps by name.
    TLabel* LabelHold = nullptr;
    TALed* ALedHold = nullptr;
    TLabel* LabelLinear = nullptr;
    TALed* ALedLinear = nullptr;
    TLabel* LabelSinc = nullptr;
    TALed* ALedSinc = nullptr;
    TLabel* LabelButterworth = nullptr;
    TALed* ALedButterworth = nullptr;
    TLabel* LabelChebyshev = nullptr;
    TALed* ALedChebyshev = nullptr;
    TLabel* LabelTaps = nullptr;
    TLabel* LabelOrder = nullptr;
    TLabel* LabelRipple = nullptr;
    TLabel* LabelCutoff = nullptr;
    TLabel* LabelErrorZoom = nullptr;
    TLabel* LabelRemoveDelay = nullptr;
    TALed* ALedRemoveDelay = nullptr;
    TLabel* LabelWindow = nullptr;
    TEdit* EditTaps = nullptr;
    TEdit* EditOrder = nullptr;
    TEdit* EditRipple = nullptr;
    TEdit* EditCutoff = nullptr;
    TEdit* EditErrorZoom = nullptr;
    TButton3D* ButtonApply = nullptr;
    // Status line.
    TPanel* PanelStatus = nullptr;
    TLabel* LabelStatus = nullptr;
    // Sound.
    TPanel* PanelSound = nullptr;
    TButton3D* ButtonPlayInput = nullptr;
    TButton3D* ButtonPlayOutput = nullptr;
    TButton3D* ButtonPlayError = nullptr;
    TButton3D* ButtonStop = nullptr;
    TButton3D* ButtonSave = nullptr;
    TLabel* LabelLevel = nullptr;
    TEdit* EditLevel = nullptr;
    TLabel* LabelErrorGain = nullptr;
    TEdit* EditErrorGain = nullptr;
    // The time view and its readouts.
    TPanel* PanelView = nullptr;
    TPanel* PanelReadouts = nullptr;
    TLabel* LabelReadouts = nullptr;
    // A caption and a value per row of kLabReadoutRows, in its order.
    TLabel* ReadoutLabels[kLabReadoutCount] = {};
    TLabel* ReadoutValues[kLabReadoutCount] = {};
    // The same by name.
    TLabel* LabelSamplesPerPeriod = nullptr;
    TLabel* ValueSamplesPerPeriod = nullptr;
    TLabel* LabelNyquist = nullptr;
    TLabel* ValueNyquist = nullptr;
    TLabel* LabelErrorRms = nullptr;
    TLabel* ValueErrorRms = nullptr;
    TLabel* LabelErrorPeak = nullptr;
    TLabel* ValueErrorPeak = nullptr;
    TLabel* LabelDelay = nullptr;
    TLabel* ValueDelay = nullptr;
    TPaintBox* PaintBoxLab = nullptr;
    // The spectrum, with its settings and the lab's quantiser above it.
    TPanel* PanelSpectrum = nullptr;
    TPanel* PanelSpectrumSettings = nullptr;
    TLabel* LabelLimit = nullptr;
    TLabel* LabelLog = nullptr;
    TALed* ALedLog = nullptr;
    TLabel* LabelQuantiser = nullptr;
    // The quantiser's lamps and the dither's, one per row of dsp::kQuantizerRows and
    // dsp::kDitherRows, in their order; below, the same by name.
    TLabel* QuantiserLabels[std::size(dsp::kQuantizerRows)] = {};
    TALed* QuantiserLamps[std::size(dsp::kQuantizerRows)] = {};
    TLabel* DitherLabels[std::size(dsp::kDitherRows)] = {};
    TALed* DitherLamps[std::size(dsp::kDitherRows)] = {};
    TLabel* LabelNearest = nullptr;
    TALed* ALedNearest = nullptr;
    TLabel* LabelMainRule = nullptr;
    TALed* ALedMainRule = nullptr;
    TLabel* LabelShaping = nullptr;
    TALed* ALedShaping = nullptr;
    TLabel* LabelDither = nullptr;
    TLabel* LabelDitherNone = nullptr;
    TALed* ALedDitherNone = nullptr;
    TLabel* LabelRpdf = nullptr;
    TALed* ALedRpdf = nullptr;
    TLabel* LabelTpdf = nullptr;
    TALed* ALedTpdf = nullptr;
    TLabel* LabelSeed = nullptr;
    TLabel* ValueNoise = nullptr; // the measured SNR, the theory's and the alias
    TEdit* EditLimit = nullptr;
    TEdit* EditSeed = nullptr;
    TPaintBox* PaintBoxSpectrum = nullptr;
    // The desktop's audio output.
    TSoundOutput* Sound = nullptr;

    // The event handlers that the description binds.
    void ChooseReconstruction(TObject* Sender);
    void ToggleRemoveDelay(TObject* Sender);
    void Apply(TObject* Sender);
    void PlaySound(TObject* Sender);
    void StopSound(TObject* Sender);
    void SaveSound(TObject* Sender);
    void SoundStarted(TObject* Sender);
    void SoundFinished(TObject* Sender);
    void PaintBoxLabPaint(TObject* Sender);
    void PaintBoxSpectrumPaint(TObject* Sender);
    void ChooseQuantiser(TObject* Sender);
    void ChooseDither(TObject* Sender);
    void ToggleLog(TObject* Sender);
    void ToggleShaping(TObject* Sender);
    void FormClose(TObject* Sender);
    // Shows the lab (or brings it to the front) with the main window's numbers as they are.
    void ShowLab(TObject* Sender);

    // Reads the fields into Settings (and the sound's level and gain), so that each field
    // then holds the value used. The fields read "48k" as 48000 (model/NumberText.h's
    // LabTextToNumber). A value outside its range is brought to the nearest one allowed, and
    // its field then shows it; text that is not a number keeps the value before, and the
    // status line says so ("Sinc Samples per Side: "abc" is not a number; kept 128.").
    // The seed is read as a whole number, exactly.
    void ReadSettings();

    // The ranges of the sound's fields.
    static constexpr double kMinLevelDb = -60.0;
    static constexpr double kMaxErrorGainDb = 120.0;

    // What the lab shows, beside the main window's SignalParameters.
    LabSettings Settings{};
    // The sound that "Save Sound..." writes: the last one played, the input at first.
    dsp::SoundKind SaveKind = dsp::SoundKind::Input;

    // Whether a sound is being saved. A played sound is made as it plays, a block at a time
    // behind the device; a saved one is made in the background, so that no click waits
    // for one: its button says "Saving...", the play and save buttons wait, and it is
    // written when it is ready (Stop or closing the lab drops it).
    bool MakingSound() const { return job_ != nullptr; }
    // How often the timer looks whether the sound being made is ready: what it adds to the
    // wait for a sound, at most.
    static constexpr std::chrono::milliseconds kSoundPoll{5};

private:
    // The numbers and settings a picture or a readout was computed from.
    struct Key {
        ::SignalParameters Params;
        LabSettings Settings;
        bool operator==(const Key&) const = default;
    };

    // A sound on its way: what it is for, and the samples once they are made.
    struct SoundJob {
        bool Save = false;         // written to Path, or played
        bool Dropped = false;      // Stop or closing the lab: nothing is done with it
        dsp::SoundKind Kind = dsp::SoundKind::Input;
        LabSoundRequest Request;
        std::string Path;          // where a saved sound goes
        std::string Advice;        // what the listener is told beside "Playing"
        TButton3D* Button = nullptr;
        std::future<std::vector<double>> Samples;
    };

    void CreateControls();
    // The main window recalculated: when the lab is shown, its readouts and picture follow.
    void Recalculated(bool usersAction);
    // Settings or parameters changed: the readouts now, the picture at the next paint. The
    // lab's own actions (its fields, lamps and Apply) report a fault with a dialog; following
    // the main window, whose own views report the same numbers' faults, the lab says it in
    // its status line instead and keeps its last picture. Numbers that the lab cannot show at
    // all (LabNumbersProblem) are told in the status line whatever the cause, its views empty.
    enum class Cause { Lab, MainWindow };
    void Refresh(Cause cause);
    void ShowReadouts();
    // Runs one of the lab's views or readouts: its fault goes to the dialog, or for the
    // numbers that the main window gave, to the status line.
    template <class Work>
    void RunReported(Work&& work);
    // The readouts empty, and the status line says why the main window's numbers cannot be
    // shown: a fault's message, or what LabNumbersProblem says.
    void ShowNumbersFault(const std::string& message);
    // While the main window's numbers are ones the lab cannot show (LabNumbersProblem), a
    // view paints its ground alone, and this is true.
    bool PaintNothing(TPaintBox* view);
    // Starts making a sound in the background: it is played or written when the timer
    // finds it ready.
    void StartSound(std::unique_ptr<SoundJob> job);
    // Plays a sound made as it plays, a block at a time (Play's sounds; a saved one is made
    // whole in the background).
    void StreamSound(std::unique_ptr<SoundJob> job);
    // The sound that plays, as its worker makes it: the samples that clipped, and a fault.
    struct PlayedSound;
    std::shared_ptr<PlayedSound> played_;
    void CheckSound(TObject* Sender);
    void FinishSound();
    // The play and save buttons as the device allows, or waiting while a sound is made.
    void ShowSoundButtons();
    LabSoundRequest SoundRequest(dsp::SoundKind kind, double deviceRateHz) const;
    // The lamps of the reconstruction, the quantiser, the dither, the shaping and the
    // axis show Settings.
    void ShowReconstruction();
    void ShowQuantiser();
    // The play buttons say whether there is an audio device.
    void ShowDevice(bool available);
    void SetStatus(const std::string& text);

    TAliasForm* main_ = nullptr;
    const ::SignalParameters* params_ = nullptr; // the main window's
    ::SignalParameters ownParams_{};             // until the lab follows a main window
    double levelDb_ = -12.0;
    double errorGainDb_ = 0.0;
    std::string playing_;     // what is playing, for the status line
    std::string playingText_; // what the status line says once the device plays it
    // The readouts and the picture share one report: the same fault from both is one fault.
    FaultReport<Key> fault_;
    // The numbers the main window last gave the lab: their faults are told in the status
    // line, not by a dialog, until the lab's own action asks for them again.
    std::optional<Key> followed_;
    bool statusTellsFault_ = false; // the status line says why the numbers cannot be shown
    bool statusTellsFields_ = false; // the status line says which fields held no number
    bool deviceAvailable_ = false;  // as the play buttons last said
    std::unique_ptr<SoundJob> job_;
    TTimer* soundTimer_ = nullptr;
};

// The lab window; hidden until F2 or the main window's context menu shows it.
extern TLabForm* LabForm;
