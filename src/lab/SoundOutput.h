#pragma once
// TSoundOutput: plays mono samples on the desktop's default audio output, as they are made.
//
// Playing never waits: Play hands a source of samples (of a length, or without end) to a worker thread of its own, which
// makes them a block at a time into the sound's buffer, and returns at once. The stream to
// the sound server starts once the first blocks are made and is fed on threads of the
// sound's own, so that a busy window never starves it, through a buffer of kBufferMs asked
// of the server; nothing on that path waits for the worker or the window. The first sample
// is heard a few tens of milliseconds after Play and the first blocks, and Stop silences as
// soon and drops the worker's work. A worker that falls behind the device (the device has
// had no new frame for as long as its buffer lasts) breaks the sound off, and ErrorText
// says so. OnStarted is raised on the user-interface thread when the device has played the
// first frames, and OnFinished when the sound has ended (played out, stopped by Stop or
// another Play, or broken off by the device or by a server that went away).
//
// The device is the sound server's default output (PulseAudio's, or PipeWire's, which
// speaks the same protocol). Every question about it and every sound opens a connection of
// its own, so that a server that went away and came back (as a desktop's does after a crash
// or a change of device) is found again at the next call. Without a server or an output
// Available() is false, DeviceName() is "", DeviceRate() is 0 and Play refuses with a
// reason in ErrorText(); nothing waits long on a server that is missing or gone.
//
// Samples are reals, full scale -1 to +1 (beyond that they are clipped), at the rate given
// to Play, which should be the device's own (DeviceRate), so that the server has nothing to
// resample. They go out as 32-bit floats, so that a quiet sound (an error far below what 16
// bits hold) is heard as it is; a device with more channels gets the same sample on each.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Where a sound's samples come from: made in order on the worker's thread, a block at a time.
class TSoundSource {
public:
    virtual ~TSoundSource() = default;
    // The sound's frames; TSoundOutput::kEndless for a sound without end.
    virtual std::size_t Frames() const = 0;
    // Writes the next frames to out, at most count; returns how many. Fewer than Frames in
    // all (a fault in making them) ends the sound there.
    virtual std::size_t Next(double* out, std::size_t count) = 0;
};

class TSoundOutput {
public:
    TSoundOutput();
    ~TSoundOutput();
    TSoundOutput(const TSoundOutput&) = delete;
    TSoundOutput& operator=(const TSoundOutput&) = delete;

    // Whether the desktop has an audio output now; asked of the server afresh on each call.
    bool Available() const;
    // The output's name as the desktop shows it ("" without one).
    std::string DeviceName() const;
    // The output's own sample rate in hertz (0 without one).
    int DeviceRate() const;

    // Starts playing the samples, taken at rateHz; a sound that is still playing is stopped
    // first. Returns false, with the reason in ErrorText, when no sound starts (no device,
    // an empty buffer, a rate or format the device refuses).
    bool Play(const std::vector<double>& samples, int rateHz);
    // The same for a sound made as it plays; the source is kept until its worker is done.
    bool Play(std::shared_ptr<TSoundSource> source, int rateHz);
    // Whether the sound goes out as 32-bit floats (it always does: the server takes them).
    static constexpr bool PlaysFloat() { return true; }
    // Stops the sound now; does nothing when nothing plays.
    void Stop();
    bool Playing() const;
    // Whether the device has played frames of the current sound (it is heard).
    bool Started() const;
    // Frames of the current (or last) sound that the device has taken so far.
    std::int64_t ProcessedFrames() const;
    // Why the last Play refused or the last sound broke off ("" when it played out).
    const std::string& ErrorText() const { return errorText_; }

    std::function<void()> OnStarted;
    std::function<void()> OnFinished;

    // The device buffer asked for, in milliseconds of sound.
    static constexpr int kBufferMs = 100;
    // The frames of each block that the worker makes, and the lead that the device waits
    // for: three blocks, some 64 ms of sound at 48 kHz made in a few milliseconds at the
    // lab's defaults, which the worker keeps while it is faster than the device.
    static constexpr std::size_t kBlockFrames = 1024;
    static constexpr std::size_t kStartFrames = 3 * kBlockFrames;

    // A source of kEndless frames plays until Stop (or a fault): the worker keeps at most
    // kLiveLeadFrames made ahead of what the server has taken, in blocks of
    // kLiveBlockFrames, and the server is asked for a buffer of kLiveBufferMs, so that
    // what the source is told is heard within some 40 ms at 48 kHz (the lead's 11 ms, the
    // buffer's 20 ms and the crossfade's), while a worker that a busy machine holds up for
    // a few milliseconds still has some 30 ms of sound in hand.
    static constexpr std::size_t kEndless = SIZE_MAX;
    static constexpr std::size_t kLiveBlockFrames = 256;
    static constexpr std::size_t kLiveLeadFrames = 2 * kLiveBlockFrames;
    static constexpr int kLiveBufferMs = 20;

private:
    struct Engine;
    struct Stream;
    void Raise(const std::function<void()>& event);
    void Finished(const std::string& error);

    std::unique_ptr<Engine> engine_;
    bool destroying_ = false;
    std::string errorText_;
};
