#pragma once
// The lab's live sound: the input, output or error of the lab's current settings, made
// without end a block at a time on the audio worker's thread, and the sweep, a glide of
// the signal frequency.
//
// The window describes what is to be heard in an immutable LiveSoundDescription and hands
// it over with Set, from any thread, at any rate; the source takes the latest one at the
// start of its next block (those in between are dropped) and crossfades to it over
// kCrossfadeSeconds. Nothing on the audio path waits for the window: the hand-over is one
// atomic exchange of a pointer. All streams run on one clock from the first frame on, so
// that where only the kind (input, output, error), the level, the volume or the error's
// gain changes, the tone keeps its phase through the crossfade.
//
// Where a setting cannot be made in real time here with a margin (making a second of its
// sound takes more than kMostLoad seconds of the thread's processor time, or more than
// kLightLoad at two judgements in a row, as it costs without a crossfade, judged after its
// first 0.1 s and then every 0.25 s), the source plays the nearest lighter setting that
// should take at most kLightLoad (a sinc of fewer samples a side; the filters, the hold and
// the lines, and the sinc above the device's rate, taken at a lower multiple of the
// device's rate), and its status says so. A later description that costs the same starts
// at that lighter setting.
//
// The frames are handed to the device as they are made: a change is heard as soon as the
// device plays the block that the source made after it, so that the device's own lead and
// buffer add to the crossfade.

#include "model/LabSound.h"
#include "model/LabView.h"
#include "dsp/Sound.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct LiveSoundDescription {
    SignalParameters Params;
    LabSettings Settings;
    dsp::SoundKind Kind = dsp::SoundKind::Input;
    double LevelDb = -12.0;
    double Volume = 1.0;
    double ErrorGainDb = 0.0;
    // With a sweep, the frequency glides from the frame at which the source takes the
    // description, SweepPlaceSeconds into the sweep there (a sound that joins a sweep that
    // runs); a later description with an equal sweep goes on with it where it is, whatever
    // its place says.
    std::optional<LabSweep> Sweep;
    double SweepPlaceSeconds = 0.0;
    bool operator==(const LiveSoundDescription&) const = default;
};

// What the source plays, for the window's status line.
struct LiveSoundStatus {
    bool Silent = true;   // nothing is played: no description, or one that cannot be (Message says why)
    bool Lighter = false; // a lighter setting than the one asked for is played (Message says which)
    std::string Message;  // "" when there is nothing to say
    bool operator==(const LiveSoundStatus&) const = default;
};

class LiveSound {
public:
    static constexpr double kCrossfadeSeconds = 0.010;
    static constexpr double kMostLoad = 0.5;
    static constexpr double kLightLoad = 0.25;

    // The processor time that the making thread has used, in seconds; by default the
    // thread's own clock. A test gives one of its own.
    using CpuClock = std::function<double()>;

    explicit LiveSound(double deviceRateHz, CpuClock clock = {});
    ~LiveSound();
    LiveSound(const LiveSound&) = delete;
    LiveSound& operator=(const LiveSound&) = delete;

    // Hands a description over (none: silence), from any thread; never waits.
    void Set(std::shared_ptr<const LiveSoundDescription> description);
    // Fades whatever plays out to silence over kFadeOutSeconds, from any thread; never
    // waits. Made() is then FadedOutAt() or beyond once the fade has been made. A
    // description handed over later is taken after the fade.
    void FadeOut();
    static constexpr double kFadeOutSeconds = 0.005;
    // The frame after the fade-out's last (0 before one has begun).
    std::uint64_t FadedOutAt() const { return fadedOutAt_.load(std::memory_order_relaxed); }

    // The frames: none is the end, since the live sound has none.
    static constexpr std::size_t Frames() { return SIZE_MAX; }
    // Writes the next count frames to out, full scale -1 to +1, clipped to it, and returns
    // count; a value that is not finite is played as silence.
    std::size_t Next(double* out, std::size_t count);

    // The frames made so far.
    std::uint64_t Made() const { return made_.load(std::memory_order_relaxed); }
    // The signal frequency at the last frame made (a sweep's as it glides), 0 while silent.
    double FrequencyHz() const { return frequencyHz_.load(std::memory_order_relaxed); }
    // The status, when it changed since the last call; from any one thread.
    std::optional<LiveSoundStatus> TakeStatus();
    // The latest status, as the making thread last wrote it (that thread only).
    const LiveSoundStatus& Status() const { return status_; }
    // How many of the frames made so far were beyond full scale, and clipped to it.
    std::uint64_t Clipped() const { return clipped_.load(std::memory_order_relaxed); }
    // How many times the source has crossfaded to a new stream.
    std::uint64_t Crossfades() const { return crossfades_.load(std::memory_order_relaxed); }

private:
    struct Stream;
    struct Pending;
    void Take(std::shared_ptr<const LiveSoundDescription> description, bool keepLightness);
    void Fade(std::unique_ptr<Stream> next, double seconds);
    std::unique_ptr<Stream> MakeStream(std::shared_ptr<const LiveSoundDescription> description, int lightness,
        double sweepStartSeconds);
    void Publish(const LiveSoundStatus& status);

    double rate_;
    CpuClock clock_;
    std::atomic<Pending*> pending_ {nullptr};
    std::atomic<LiveSoundStatus*> published_ {nullptr};
    std::unique_ptr<Stream> current_, fading_;
    std::size_t fadeDone_ = 0, fadeFrames_ = 0;
    std::uint64_t frame_ = 0;
    std::vector<double> scratch_;
    LiveSoundStatus status_;
    std::atomic<bool> fadeOut_ {false};
    std::atomic<std::uint64_t> made_ {0}, crossfades_ {0}, clipped_ {0}, fadedOutAt_ {0};
    std::atomic<double> frequencyHz_ {0.0};
};
