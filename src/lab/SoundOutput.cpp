#include "lab/SoundOutput.h"

#include <pulse/pulseaudio.h>

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>

// The sound goes to the sound server (PulseAudio, or PipeWire, which answers the same
// protocol) through libpulse. Every question about the device and every sound opens a
// connection of its own, so that a server that went away and came back is found again.

namespace {

constexpr char kUnusableText[] = "The audio device is not usable";
constexpr char kGoneText[] = "The audio device stopped taking sound";
constexpr char kBehindText[] = "The sound could not be made as fast as the device plays it";
constexpr char kFailedText[] = "The sound could not be made to its end";

// How long a server that accepts the connection may take to answer before it counts as none.
constexpr std::chrono::milliseconds kAnswerTime{2000};

// The default output as the server describes it; ok is false without a server or an output.
struct DeviceInfo {
    bool ok = false;
    std::string name;
    int rate = 0;
};

DeviceInfo AskDevice()
{
    DeviceInfo info;
    pa_mainloop* loop = pa_mainloop_new();
    if (!loop)
        return info;
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Corvelle");
    const auto deadline = std::chrono::steady_clock::now() + kAnswerTime;
    // Runs the loop until done() or the deadline; false at the deadline or on a fault.
    const auto runUntil = [&](const std::function<bool()>& done) {
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || pa_mainloop_prepare(loop, int(left.count())) < 0 || pa_mainloop_poll(loop) < 0
                || pa_mainloop_dispatch(loop) < 0)
                return false;
        }
        return true;
    };
    // Never starts a server of its own: the desktop's is the one, or none.
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        const auto settled = [context] {
            const pa_context_state_t state = pa_context_get_state(context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        };
        if (runUntil(settled) && pa_context_get_state(context) == PA_CONTEXT_READY) {
            const auto onSink = [](pa_context*, const pa_sink_info* sink, int eol, void* userdata) {
                auto* out = static_cast<DeviceInfo*>(userdata);
                if (eol == 0 && sink) {
                    out->ok = true;
                    out->name = sink->description ? sink->description : sink->name;
                    out->rate = int(sink->sample_spec.rate);
                }
            };
            DeviceInfo found;
            if (pa_operation* op = pa_context_get_sink_info_by_name(context, "@DEFAULT_SINK@", onSink, &found)) {
                if (runUntil([op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; }))
                    info = found;
                pa_operation_unref(op);
            }
        }
        pa_context_disconnect(context);
    }
    if (context)
        pa_context_unref(context);
    pa_mainloop_free(loop);
    return info;
}

// The sound's samples as 32-bit floats: made by the worker into a buffer of every frame,
// or for an endless sound into a ring of kRingFrames that the worker keeps only its lead
// ahead of what the stream has taken, and read by the stream behind it. `made` is
// published with release order after the frames are written, so that the reader, which
// loads it with acquire, reads only whole frames; `taken` alike the other way.
struct MadeSound {
    static constexpr std::size_t kRingFrames = 8192; // a power of two, well above the lead

    std::shared_ptr<TSoundSource> source;
    std::vector<float> samples; // sized once, before the worker starts
    std::size_t frames = 0;
    bool endless = false;
    std::atomic<std::size_t> made{0};
    std::atomic<std::size_t> taken{0}; // frames given to the server
    std::atomic<bool> done{false}; // the worker has ended: made is final
    std::atomic<bool> stop{false}; // drop the work
    std::atomic<bool> failed{false}; // the source threw: the sound ends where it did, with a reason

    std::size_t Index(std::size_t frame) const { return endless ? frame & (kRingFrames - 1) : frame; }
    // Converts frames [at, at + n) of the block into the buffer.
    void Store(std::size_t at, const double* block, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            samples[Index(at + i)] = float(std::clamp(std::isnan(block[i]) ? 0.0 : block[i], -1.0, 1.0));
    }
};

// A sound of samples made already.
class SamplesSource : public TSoundSource {
public:
    explicit SamplesSource(const std::vector<double>& samples) : samples_(samples) {}
    std::size_t Frames() const override { return samples_.size(); }
    std::size_t Next(double* out, std::size_t count) override
    {
        const std::size_t n = std::min(count, samples_.size() - at_);
        std::copy_n(samples_.data() + at_, n, out);
        at_ += n;
        return n;
    }

private:
    std::vector<double> samples_;
    std::size_t at_ = 0;
};

// One connection to the server, with its own thread (libpulse's threaded main loop), and
// the stream of one sound on it. The stream takes what is made whenever the server asks
// for more, and on each of the watch's ticks, never waiting: where the worker has not made
// the next block yet it gets nothing, and the server plays on from its buffer meanwhile.
// Everything here is touched with the loop's lock held.
class PulseStream {
public:
    explicit PulseStream(std::shared_ptr<MadeSound> made) : made_(std::move(made)) {}
    PulseStream(const PulseStream&) = delete;
    PulseStream& operator=(const PulseStream&) = delete;

    ~PulseStream()
    {
        if (!loop_)
            return;
        pa_threaded_mainloop_lock(loop_);
        if (stream_) {
            pa_stream_set_write_callback(stream_, nullptr, nullptr);
            pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
            // The server drops what it holds of the sound at once.
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
        }
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        pa_threaded_mainloop_unlock(loop_);
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
    }

    // Connects to the server and waits until it answers (false without one).
    bool Connect()
    {
        loop_ = pa_threaded_mainloop_new();
        if (!loop_)
            return false;
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Corvelle");
        if (!context_ || pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0
            || pa_threaded_mainloop_start(loop_) < 0)
            return false;
        // The loop's thread does the talking; this one looks in now and then.
        const auto deadline = std::chrono::steady_clock::now() + kAnswerTime;
        for (;;) {
            pa_threaded_mainloop_lock(loop_);
            const pa_context_state_t state = pa_context_get_state(context_);
            pa_threaded_mainloop_unlock(loop_);
            if (state == PA_CONTEXT_READY)
                return true;
            if (!PA_CONTEXT_IS_GOOD(state) || std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Starts the stream: mono floats at rate, with a buffer of bufferMs asked of the server.
    bool Start(int rate, int bufferMs)
    {
        Lock lock(loop_);
        rate_ = rate;
        const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, std::uint32_t(rate), 1};
        stream_ = pa_stream_new(context_, "Corvelle", &format, nullptr);
        if (!stream_)
            return false;
        pa_stream_set_write_callback(stream_, [](pa_stream*, std::size_t, void* self) {
            static_cast<PulseStream*>(self)->FeedLocked();
        }, this);
        // The server has run dry: after the last frames, the device has taken them all.
        pa_stream_set_underflow_callback(stream_, [](pa_stream*, void* self) {
            auto* me = static_cast<PulseStream*>(self);
            me->drained_ = me->triggered_;
        }, this);
        // The server's latency (its buffer and the sink's) is kept to bufferMs; it starts
        // playing once it holds that much, or once the last frames are in.
        pa_buffer_attr attr;
        attr.maxlength = std::uint32_t(-1);
        attr.tlength = std::uint32_t(pa_usec_to_bytes(pa_usec_t(bufferMs) * 1000, &format));
        attr.prebuf = std::uint32_t(-1);
        attr.minreq = std::uint32_t(-1);
        attr.fragsize = std::uint32_t(-1);
        const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING
            | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_NOT_MONOTONIC);
        return pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) >= 0;
    }

    struct Status {
        bool failed = false;     // the server or the stream went away
        std::int64_t given = 0;  // frames given to the server
        std::int64_t played = 0; // frames the device has played
    };
    // Gives the server what it asks for of what is made, and says where the sound is.
    Status Look()
    {
        Lock lock(loop_);
        FeedLocked();
        Status status;
        status.given = std::int64_t(given_);
        status.failed = !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))
            || (stream_ && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)));
        // The time played trails the frames taken by the sink's own latency, and stops when
        // the stream runs dry: at the end, the frames taken have been played once that
        // latency has passed, which the watch leaves them.
        pa_usec_t usec = 0;
        if (stream_ && pa_stream_get_time(stream_, &usec) >= 0)
            status.played = std::int64_t(usec * std::uint64_t(rate_) / 1000000);
        if (drained_)
            status.played = status.given;
        return status;
    }

private:
    struct Lock {
        explicit Lock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
        ~Lock() { pa_threaded_mainloop_unlock(loop_); }
        pa_threaded_mainloop* loop_;
    };

    void FeedLocked()
    {
        if (!stream_ || pa_stream_get_state(stream_) != PA_STREAM_READY)
            return;
        const std::size_t made = made_->made.load(std::memory_order_acquire);
        const std::size_t writable = pa_stream_writable_size(stream_);
        if (writable == std::size_t(-1))
            return;
        std::size_t n = std::min(writable / sizeof(float), made - given_);
        while (n > 0) {
            // A ring's frames up to its end at most, then from its start.
            const std::size_t at = made_->Index(given_);
            const std::size_t part = made_->endless ? std::min(n, MadeSound::kRingFrames - at) : n;
            if (pa_stream_write(stream_, made_->samples.data() + at, part * sizeof(float), nullptr, 0, PA_SEEK_RELATIVE) < 0)
                break;
            given_ += part;
            n -= part;
        }
        made_->taken.store(given_, std::memory_order_release);
        // A sound shorter than the buffer plays all the same.
        if (!triggered_ && made_->done.load(std::memory_order_acquire) && given_ == made) {
            triggered_ = true;
            if (pa_operation* op = pa_stream_trigger(stream_, nullptr, nullptr))
                pa_operation_unref(op);
        }
    }

    std::shared_ptr<MadeSound> made_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    int rate_ = 0;
    std::size_t given_ = 0;
    bool triggered_ = false; // the last frames are given
    bool drained_ = false;   // and the server has run dry after them
};

} // namespace

// One sound, watched and destroyed on the sound's thread: the stream takes the samples from
// the buffer that the worker fills, and a timer of that thread feeds it and reads what the
// device has played. Destroyed from the last up: the watch first, then the stream before
// the samples it reads.
struct TSoundOutput::Stream {
    std::uint64_t id = 0;
    std::shared_ptr<MadeSound> made;
    std::unique_ptr<PulseStream> pulse;
    std::unique_ptr<QTimer> watch;
    // Tells the user-interface thread that the sound has started, or ended with a reason.
    std::function<void(bool finished, const std::string& why)> tell;
    std::int64_t totalFrames = 0;
    int rate = 0;
    std::chrono::steady_clock::time_point startedAt; // when the stream was started
    bool started = false;
    // After the stream has taken the last frames, the device still plays what it holds:
    // the sound ends when the device has played every frame, or when it stops making progress.
    int stalledTicks = 0;
    std::int64_t lastPlayed = 0;
    int endTicks = 0; // watched since the device played the last frame
};

struct TSoundOutput::Engine {
    QObject context; // on the user-interface thread: what the sound's thread tells it
    QThread thread;
    QObject worker; // on the sound's thread
    std::unique_ptr<Stream> stream; // touched on the sound's thread only
    std::atomic<std::int64_t> played{0};
    std::uint64_t lastId = 0;
    // The user-interface thread's view of the current sound.
    std::uint64_t current = 0;
    bool playing = false;
    bool started = false;
    std::int64_t processedFrames = 0;
    // The workers that make the sounds, each with its sound; joined once done, or at the end.
    std::vector<std::pair<std::thread, std::shared_ptr<MadeSound>>> workers;

    void JoinDone(bool all)
    {
        for (auto it = workers.begin(); it != workers.end();) {
            if (all)
                it->second->stop = true;
            if (all || it->second->done) {
                it->first.join();
                it = workers.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Runs work on the sound's thread and waits for it; that thread never waits for this one.
    template <class Work>
    void OnSoundThread(Work&& work)
    {
        if (!thread.isRunning())
            thread.start();
        QMetaObject::invokeMethod(&worker, std::forward<Work>(work), Qt::BlockingQueuedConnection);
    }
};

namespace {
constexpr int kWatchMs = 10;
constexpr int kStalledTicks = 500 / kWatchMs; // half a second without a frame played
} // namespace

TSoundOutput::TSoundOutput() : engine_(std::make_unique<Engine>())
{
    engine_->thread.setObjectName("Sound output");
    engine_->worker.moveToThread(&engine_->thread);
}

TSoundOutput::~TSoundOutput()
{
    destroying_ = true;
    Engine& e = *engine_;
    if (e.thread.isRunning()) {
        e.OnSoundThread([&e] { e.stream.reset(); });
        e.thread.quit();
        e.thread.wait();
    }
    e.JoinDone(true);
}

bool TSoundOutput::Available() const { return AskDevice().ok; }

std::string TSoundOutput::DeviceName() const { return AskDevice().name; }

int TSoundOutput::DeviceRate() const { return AskDevice().rate; }

bool TSoundOutput::Play(const std::vector<double>& samples, int rateHz)
{
    return Play(std::make_shared<SamplesSource>(samples), rateHz);
}

bool TSoundOutput::Play(std::shared_ptr<TSoundSource> source, int rateHz)
{
    Stop();
    errorText_.clear();
    Engine& e = *engine_;
    e.JoinDone(false);
    if (!AskDevice().ok) {
        errorText_ = "No audio device";
        return false;
    }
    if (!source || source->Frames() == 0) {
        errorText_ = "Nothing to play";
        return false;
    }
    // The server takes floats at any rate it can resample from, to every channel of the device.
    if (rateHz <= 0 || std::uint32_t(rateHz) > PA_RATE_MAX) {
        errorText_ = "The audio device cannot play " + std::to_string(rateHz) + " samples per second";
        return false;
    }

    auto made = std::make_shared<MadeSound>();
    made->source = std::move(source);
    made->frames = made->source->Frames();
    made->endless = made->frames == kEndless;
    try {
        made->samples.resize(made->endless ? MadeSound::kRingFrames : made->frames);
    } catch (const std::bad_alloc&) {
        errorText_ = "Not enough memory for the sound";
        return false;
    }

    auto stream = std::make_unique<Stream>();
    stream->id = ++e.lastId;
    stream->totalFrames = made->endless ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(made->frames);
    stream->made = made;
    stream->rate = rateHz;
    const std::uint64_t id = stream->id;

    e.played = 0;
    bool connected = false;
    e.OnSoundThread([this, &e, &stream, &connected] {
        Stream& s = *stream;
        // A connection of its own: a server that was restarted since the last sound is found.
        s.pulse = std::make_unique<PulseStream>(s.made);
        if (!s.pulse->Connect())
            return;
        connected = true;
        const std::uint64_t id = s.id;
        // What the sound's thread tells the user-interface thread, for this sound only.
        const auto tell = [this, &e, id](bool finished, const std::string& why) {
            QMetaObject::invokeMethod(
                &e.context, [this, &e, id, finished, why] {
                    if (!e.playing || e.current != id)
                        return;
                    if (finished) {
                        Finished(why);
                    } else if (!e.started) {
                        e.started = true;
                        Raise(OnStarted);
                    }
                },
                Qt::QueuedConnection);
        };
        s.tell = tell;
        s.watch = std::make_unique<QTimer>();
        s.watch->setInterval(kWatchMs);
        QObject::connect(s.watch.get(), &QTimer::timeout, &e.worker, [&e, &s, tell] {
            // A sound that its source ended early ends where it did.
            if (s.made->done.load(std::memory_order_acquire))
                s.totalFrames = std::int64_t(s.made->made.load(std::memory_order_acquire));
            const PulseStream::Status status = s.pulse->Look();
            if (status.failed) {
                s.watch->stop();
                tell(true, kGoneText);
                return;
            }
            // Every frame that the time since the start asks for, beyond what the device's
            // buffer holds, should have been made by now. What the server has taken is not
            // the measure: it takes frames only as it asks for them, and a sink that wakes
            // slowly asks late.
            const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - s.startedAt).count();
            const double due = (elapsed - kBufferMs / 1000.0) * s.rate;
            const auto made = std::int64_t(s.made->made.load(std::memory_order_acquire));
            // An endless sound is made only its lead ahead of the device: a moment behind is
            // a moment's gap, which the server plays through.
            if (!s.made->endless && made < s.totalFrames && double(made) < due) {
                s.watch->stop();
                tell(true, kBehindText);
                return;
            }
            const std::int64_t played = std::min(s.totalFrames, status.played);
            e.played = played;
            if (!s.started && played > 0) {
                s.started = true;
                tell(false, "");
            }
            const bool allGiven = status.given >= s.totalFrames;
            s.stalledTicks = allGiven && played <= s.lastPlayed ? s.stalledTicks + 1 : 0;
            s.lastPlayed = played;
            // The played frames are the server's estimate, which can run ahead of the last
            // frames by a few milliseconds: the stream, whose end Stop would cut, is left to
            // play out for as long as its buffer lasts.
            if (played >= s.totalFrames)
                s.endTicks += 1;
            if (s.endTicks * kWatchMs > kBufferMs || s.stalledTicks >= kStalledTicks) {
                s.watch->stop();
                tell(true, played < s.totalFrames                               ? kGoneText
                        : s.made->failed.load(std::memory_order_acquire) ? kFailedText
                                                                         : "");
            }
        });
        e.stream = std::move(stream);
    });
    if (!connected) {
        e.OnSoundThread([&stream] { stream.reset(); });
        errorText_ = kUnusableText;
        return false;
    }

    // The worker: block after block as fast as they come; the stream is started on the
    // sound's thread once kStartFrames are in (or all of a shorter sound).
    const auto startDevice = [&e, id] {
        Stream* s = e.stream.get();
        if (!s || s->id != id || s->watch->isActive() || s->startedAt != std::chrono::steady_clock::time_point())
            return;
        if (s->made->made.load(std::memory_order_acquire) == 0) {
            // The source made nothing at all.
            if (s->made->done.load(std::memory_order_acquire))
                s->tell(true, "Nothing to play");
            return;
        }
        s->startedAt = std::chrono::steady_clock::now();
        if (!s->pulse->Start(s->rate, s->made->endless ? kLiveBufferMs : kBufferMs)) {
            s->tell(true, kUnusableText);
            return;
        }
        s->watch->start();
    };
    try {
        e.workers.emplace_back(std::thread([made, startDevice, &e] {
            const std::size_t blockFrames = made->endless ? kLiveBlockFrames : kBlockFrames;
            const std::size_t startFrames = made->endless ? kLiveLeadFrames : kStartFrames;
            std::vector<double> block(blockFrames);
            std::size_t at = 0;
            while (at < made->frames && !made->stop) {
                // An endless sound waits while its lead over what the server took is full, so
                // that what it makes next follows the latest description within the lead.
                if (made->endless && at >= kLiveLeadFrames
                    && at + blockFrames > made->taken.load(std::memory_order_acquire) + kLiveLeadFrames) {
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
                    continue;
                }
                std::size_t n = 0;
                try {
                    n = made->source->Next(block.data(), std::min(blockFrames, made->frames - at));
                } catch (...) {
                    // The source may keep what went wrong for its owner; the sound says it
                    // ended early in any case.
                    made->failed.store(true, std::memory_order_release);
                    n = 0;
                }
                if (n == 0)
                    break;
                made->Store(at, block.data(), n);
                made->made.store(at + n, std::memory_order_release);
                const bool lead = at < startFrames && at + n >= startFrames;
                at += n;
                if (lead)
                    QMetaObject::invokeMethod(&e.worker, startDevice, Qt::QueuedConnection);
            }
            made->done.store(true, std::memory_order_release);
            if (at < startFrames)
                QMetaObject::invokeMethod(&e.worker, startDevice, Qt::QueuedConnection);
        }), made);
    } catch (const std::system_error&) {
        // No thread to be had (a process limit).
        e.OnSoundThread([&e] { e.stream.reset(); });
        errorText_ = "No thread to make the sound";
        return false;
    }
    e.current = id;
    e.playing = true;
    e.started = false;
    return true;
}

void TSoundOutput::Stop()
{
    if (engine_->playing)
        Finished("");
}

bool TSoundOutput::Playing() const { return engine_->playing; }

bool TSoundOutput::Started() const { return engine_->playing && engine_->started; }

std::int64_t TSoundOutput::ProcessedFrames() const
{
    return engine_->playing ? engine_->played.load() : engine_->processedFrames;
}

void TSoundOutput::Raise(const std::function<void()>& event)
{
    if (event && !destroying_)
        event();
}

void TSoundOutput::Finished(const std::string& error)
{
    Engine& e = *engine_;
    e.playing = false;
    e.OnSoundThread([&e] {
        if (!e.stream)
            return;
        Stream& s = *e.stream;
        s.made->stop = true;
        s.watch->stop();
        e.played = std::min(s.totalFrames, s.pulse->Look().played);
        e.stream.reset();
    });
    e.processedFrames = e.played;
    errorText_ = error;
    Raise(OnFinished);
}
