#pragma once
// LabLive: the lab's live sound. Play Input, Play Output and Play Error play their stream
// without end until Stop, through one LiveSound (model/LiveSound.h) that the output
// device's worker pulls a block at a time on its own thread, never the window's. Every
// change of the lab's settings or of the main window's numbers hands the source a new
// description, which it crossfades to; a switch between the input, the output and the
// error while playing is one more description, heard as soon. While a sweep runs, the
// description holds it and the source glides by itself: the sweep's steps of the frequency
// are no new description (see SweepingDescription).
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
class QElapsedTimer;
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
    // Stops the sound: the source fades out over a few milliseconds, and the output stops
    // once the device has played the fade, or kMostStopMs after Stop at the latest; the
    // output's OnFinished follows then. Playing() is false at once.
    void Stop();
    // The output has ended the sound (Stop, or it broke off): the source goes.
    void Ended();

    bool Playing() const { return source_ != nullptr; }
    // Whether a stopped sound is still fading out.
    bool Stopping() const { return stopping_ != nullptr; }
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
    // The longest that Stop leaves the output playing, and how often it looks.
    static constexpr int kMostStopMs = 60;
    static constexpr int kStopPollMs = 2;

private:
    class Pulled;
    void Poll();
    void PollStop();
    // Ends a fade-out that is still on its way: the output stops now.
    void StopNow();

    TSoundOutput& output_;
    std::shared_ptr<Pulled> source_;
    std::shared_ptr<const LiveSoundDescription> description_;
    int rate_ = 0;
    LiveSoundStatus status_;
    bool clipped_ = false;
    std::string told_;
    std::unique_ptr<QTimer> poll_;
    std::shared_ptr<Pulled> stopping_;
    std::unique_ptr<QTimer> stopPoll_;
    std::unique_ptr<QElapsedTimer> stopClock_;
};

// The description d while the sweep runs, `elapsed` seconds into it: the source plays the
// sweep as one glide, joining it there, and the main window's frequency, which the sweep
// writes at every frame, is not part of it (it is the sweep's start).
LiveSoundDescription SweepingDescription(LiveSoundDescription d, const LabSweep& sweep, double elapsed);

// The window's actions for the live sound, with their keys: Ctrl+1 plays the input, Ctrl+2
// the output, Ctrl+3 the error, and Ctrl+0 stops (play with none). Added to window, so
// that they work wherever its focus is; their object names are ActionPlayInput,
// ActionPlayOutput, ActionPlayError and ActionStop.
std::vector<QAction*> AddLiveActions(QWidget* window, const std::function<void(std::optional<dsp::SoundKind>)>& play);
