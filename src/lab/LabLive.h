#pragma once
// LabLive: the lab's live sound. Play Input, Play Output and Play Error play their stream
// without end until Stop, through one LiveSound (model/LiveSound.h) that the output
// device's worker pulls a block at a time on its own thread, never the window's. Every
// change of the lab's settings or of the main window's numbers hands the source a new
// description, which it crossfades to; a switch between the input, the output and the
// error while playing is one more description, heard as soon.
//
// What the source says of what it plays (a setting too slow for real time and the lighter
// one it plays instead, numbers that cannot be played, samples clipped at full scale) is
// looked at on a timer of the window's thread and told through OnStatus.

#include "model/LiveSound.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QTimer;
class QWidget;
class TSoundOutput;

class LabLive {
public:
    explicit LabLive(TSoundOutput& output);
    ~LabLive();
    LabLive(const LabLive&) = delete;
    LabLive& operator=(const LabLive&) = delete;

    // Plays the description's kind without end at the device's rate; while playing, hands
    // the source the description instead (at the rate it plays at). False, with the reason
    // in the output's ErrorText, where no sound starts.
    bool Play(const LiveSoundDescription& description, int deviceRateHz);
    // A new description while playing; nothing otherwise.
    void Describe(const LiveSoundDescription& description);
    // Stops the sound; the output's OnFinished follows.
    void Stop();
    // The output has ended the sound (Stop, or it broke off): the source goes.
    void Ended();

    bool Playing() const { return source_ != nullptr; }
    // The stream that plays, while playing.
    std::optional<dsp::SoundKind> Kind() const;
    // The source, while playing (for tests).
    const LiveSound* Source() const;

    // What the status line says of the sound that plays: "Playing the output at 48000 Hz
    // until Stop." and what the source says beside it.
    std::string StatusText() const;
    // Called on the window's thread when StatusText changes while playing.
    std::function<void(const std::string&)> OnStatus;

    // How often the source's status is looked at.
    static constexpr int kStatusPollMs = 50;

private:
    class Pulled;
    void Poll();

    TSoundOutput& output_;
    std::shared_ptr<Pulled> source_;
    std::shared_ptr<const LiveSoundDescription> description_;
    int rate_ = 0;
    LiveSoundStatus status_;
    bool clipped_ = false;
    std::string told_;
    std::unique_ptr<QTimer> poll_;
};

// The window's actions for the live sound, with their keys: Ctrl+1 plays the input, Ctrl+2
// the output, Ctrl+3 the error, and Ctrl+0 stops (play with none). Added to window, so
// that they work wherever its focus is; their object names are ActionPlayInput,
// ActionPlayOutput, ActionPlayError and ActionStop.
std::vector<QAction*> AddLiveActions(QWidget* window, const std::function<void(std::optional<dsp::SoundKind>)>& play);
