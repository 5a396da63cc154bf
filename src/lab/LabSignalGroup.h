#pragma once
// The lab's input: the "Input Signal" group (the waveform from the signals' table and the
// options that it reads, or a recording in its place) and the "Anti-Aliasing Filter" group
// in front of the sampler, the readouts of the aliases that fold into the base band and of
// the SINAD, and a recording opened from the File menu or dropped on the window, its
// channels mixed or one of them taken.
//
// The group binds its controls to LabSettings and leaves the rest to the window through
// its hooks: the window's fields (read on Enter or leaving them, undone as one step), its
// undo stack, its status line and its message box.

#include "model/LabCursor.h"
#include "model/LabView.h"
#include "model/SignalParameters.h"

#include <QObject>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSettings;
class QWidget;

class LabSignalGroup : public QObject {
public:
    struct Hooks {
        // A field of the window's, named and with its tooltip.
        std::function<QLineEdit*(const char* name, const char* tip)> NewField;
        // The settings of the window's controls, then changed by change, as one undo step.
        std::function<void(const std::function<void(LabSettings&)>& change)> Commit;
        // The settings in use, and the main window's numbers.
        std::function<const LabSettings&()> Settings;
        std::function<const SignalParameters&()> Parameters;
        // A value as the window's fields show it.
        std::function<std::string(double)> FieldText;
        std::function<void(const std::string&)> Status;
        // A message box of the main window's.
        std::function<void(const std::string&)> Message;
    };
    // How the window reads a field: a number brought into low .. high (whole, rounded), or
    // a frequency above 0 and up to most, none for an empty field; text that is not a
    // number keeps the value before.
    struct FieldReading {
        std::function<double(QLineEdit*, double previous, double low, double high, bool whole)> Number;
        std::function<std::optional<double>(
            QLineEdit*, const std::optional<double>& previous, double most, const std::string& defaultName)>
            Frequency;
    };

    LabSignalGroup(QWidget* window, Hooks hooks);

    QGroupBox* SignalBox() const { return signalBox_; }
    QGroupBox* FilterBox() const { return filterBox_; }
    // The readouts' rows: the strongest aliases in the base band, and the SINAD.
    QLabel* AliasesReadout() const { return aliases_; }
    QLabel* SinadReadout() const { return sinad_; }
    // Its controls that take the focus, in reading order.
    std::vector<QWidget*> TabOrder() const;
    // File > Open Recording...
    void AddToFileMenu(QMenu* file);

    void ReadFields(LabSettings& settings, const FieldReading& read) const;
    // The controls show the settings; the options that the waveform and the filter do not
    // read are hidden.
    void ShowControls(const LabSettings& settings);
    // The readouts for the numbers, the settings and the readouts that MeasureLab gave.
    void ShowReadouts(const SignalParameters& params, const LabSettings& settings, const LabReadouts& readouts);
    void ClearReadouts();
    // The partial nearest the spectrum's column under the mouse, within 3 columns, in words
    // ("harmonic 5 at 5 kHz, its alias at 3 kHz"), or empty.
    std::string PartialAt(const LabSpectrumCursor& cursor) const;

    // Reads the file and takes it as the input, one undo step; a file that cannot be read
    // leaves the signal as it was, and its message, which names the file and the reason,
    // is told in the status line and returned (empty when the file was taken).
    std::string OpenRecording(const std::string& path);

    void Save(QSettings& store, const LabSettings& settings) const;
    // The settings kept, read as the fields read them; a recording kept is read again at its
    // channel (mixed where the file no longer has it), and left out (the waveform in its
    // place) where it can no longer be.
    static void Load(QSettings& store, LabSettings& settings);

    // The readouts list at most this many aliases.
    static constexpr std::size_t kListedAliases = 3;
    // The second tone's level relative to the first's, in dB.
    static constexpr double kMinSecondLevelDb = -160.0;
    static constexpr double kMaxSecondLevelDb = 20.0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PromptForRecording();
    void TakeRecording(std::shared_ptr<const dsp::Recording> recording);
    // Reads the recording's file again at the channel (0 for them mixed), one undo step.
    void TakeChannel(int channel);
    QLabel* Caption(const char* text, QWidget* control) const;

    QWidget* window_;
    Hooks hooks_;
    bool applying_ = false; // ShowControls is at work: the controls' signals change nothing

    QGroupBox* signalBox_ = nullptr;
    QFormLayout* signalForm_ = nullptr;
    QComboBox* signal_ = nullptr; // the table's waveforms, and the recording after them while one is the input
    QComboBox* channel_ = nullptr; // a recording's channels mixed, or one of them
    QLineEdit* harmonics_ = nullptr;
    QComboBox* slope_ = nullptr;
    QComboBox* which_ = nullptr;
    QLineEdit* duty_ = nullptr;
    QLineEdit* secondHz_ = nullptr;
    QLineEdit* secondDb_ = nullptr;
    QComboBox* colour_ = nullptr;
    QLabel* partials_ = nullptr; // the partials used, or the recording and what the main window still sets

    QGroupBox* filterBox_ = nullptr;
    QFormLayout* filterForm_ = nullptr;
    QComboBox* filter_ = nullptr;
    QLineEdit* order_ = nullptr;
    QLineEdit* cutoff_ = nullptr;
    QLineEdit* ripple_ = nullptr;

    QLabel* aliases_ = nullptr;
    QLabel* sinad_ = nullptr;
};

// When set, File > Open Recording... asks this in place of the file dialog (tests answer it
// this way); an empty hook opens the dialog again.
using TOpenFileHook = std::function<std::optional<std::string>()>;
void SetOpenRecordingHook(TOpenFileHook hook);
