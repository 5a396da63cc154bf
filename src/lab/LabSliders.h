#pragma once
// LabSliders: the main window's numbers as sliders in the lab, and the sweep of the signal
// frequency.
//
// Each number has a slider and a spin box beside it: the signal frequency (logarithmic, 1 Hz
// to 3 x the sample rate), the sample rate (logarithmic, 1 kHz to 1 MHz, held at the common
// rates as it passes them), the bits (1 to 32 in tenths), the amplitude (0 to 2), the phase
// (-180 to 180 degrees) and the cycles per viewport (logarithmic, 1 to 1e6). Moving one
// writes its number into the main window's field as text that the main window reads back as
// the same number, and enters it there, as Enter does: both windows redraw. Steps that come
// faster than the windows can draw are merged: each field's latest value is kept and entered
// once the events waiting have been handled, so that no stale frame is drawn. A double click
// on a slider gives its number the main window's start value. The sliders follow the main
// window's numbers whenever it reads its fields.
//
// Sweep glides the signal frequency from a start to an end, logarithmically, over some
// seconds, one step every frame of the screen, and stops at its end, at Stop, when the user
// moves the frequency's slider or spin box, or when the main window's fault dialog holds a
// step up.

#include "lab/Lab.h"
#include "model/LabSound.h"

#include <QElapsedTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>

class QLineEdit;
class QPushButton;
class QSlider;
class QTimer;
class NumberSpin;

// The signal frequency `seconds` into a sweep from startHz to endHz over length seconds:
// startHz (endHz / startHz)^(seconds / length); startHz before it begins, endHz from its end.
double SweepFrequencyHz(double startHz, double endHz, double length, double seconds);

// The common sample rates at which the sample rate's slider is held, in hertz.
inline constexpr std::array<double, 10> kCommonSampleRates
    = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 192000};

// The text that the main window's field gets for a number: the shortest that its grammar
// reads back as the same double.
std::string MainFieldText(double value);

class LabSliders : public QWidget {
public:
    // The main window's numbers, in the order of the sliders.
    enum Number { Frequency, SampleRate, Bits, Amplitude, Phase, Cycles, kNumbers };

    LabSliders(LabHost& host, QWidget* parent);
    ~LabSliders() override;

    // The main window read its fields: the sliders and spin boxes show its numbers.
    void Follow(const SignalParameters& params);
    // Stops a sweep that runs.
    void StopSweep();
    bool Sweeping() const;

    // The first and the last control in Tab order (each number's slider, then its spin box,
    // then the sweep's fields and button).
    QWidget* FirstInTabOrder() const;
    QWidget* LastInTabOrder() const;

    QSlider* Slider(Number n) const { return rows_[n].Slider; }
    // The sweep that runs, or ran last: its start, its end and its length, and the seconds
    // since it started (0 when none runs). Its frequency at a time is SweepFrequencyHz's.
    double SweepStartHz() const { return sweepFrom_; }
    double SweepEndHz() const { return sweepTo_; }
    double SweepSeconds() const { return sweepLength_; }
    double SweepElapsed() const;
    // The sweep that runs, as the sound plays it (its end fixed as it was read at its
    // start, and a Run of its own, so that a sweep started again starts again); none when
    // none runs.
    std::optional<LabSweep> RunningSweep() const;

    // A sentence for the lab's status line (a field of the sweep that is not a number).
    std::function<void(const std::string&)> Status;
    // Told when a sweep starts and when it stops, so that the sound can follow it.
    std::function<void()> SweepChanged;

    // The slider's resolution of the logarithmic numbers: positions per decade.
    static constexpr int kStepsPerDecade = 200;
    // How near a common sample rate, in positions, the sample rate's slider is held at it.
    static constexpr int kDetentReach = 4;

private:
    struct Row {
        QSlider* Slider = nullptr;
        NumberSpin* Spin = nullptr;
    };

    void Moved(Number n, int position);
    void Typed(Number n, double value);
    void Reset(Number n);
    // Keeps the field's new text, entered once the events waiting are handled.
    void Submit(Number n, const std::string& text);
    void Flush();
    void Show(Number n, double value);
    double ValueAt(Number n, int position) const;
    int PositionOf(Number n, double value) const;
    // The signal frequency's highest value: 3 x the sample rate of the main window.
    double MostFrequency() const;

    void StartSweep();
    void SweepFrame();
    void SweepStopped();
    bool ReadSweep();

    bool eventFilter(QObject* watched, QEvent* event) override;

    LabHost& host_;
    std::array<Row, kNumbers> rows_;
    std::array<std::optional<std::string>, kNumbers> pending_;
    QTimer* flush_ = nullptr;
    bool entering_ = false; // the host is entering the fields

    QLineEdit* from_ = nullptr;
    QLineEdit* to_ = nullptr;
    QLineEdit* seconds_ = nullptr;
    QPushButton* sweep_ = nullptr;
    QTimer* frame_ = nullptr;
    QElapsedTimer clock_;
    double sweepFrom_ = 20.0, sweepTo_ = 0.0, sweepLength_ = 10.0;
    unsigned sweepRun_ = 0;
};
