#include "platform/SoundOutput.h"

#include "platform/Application.h"
#include "platform_base/Exceptions.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>
#include <cmath>
#include <functional>
#include <utility>

namespace {

QAudioDevice DefaultOutput()
{
    if (!QCoreApplication::instance())
        return {};
    return QMediaDevices::defaultAudioOutput();
}

const char* SinkErrorText(QAudio::Error error)
{
    switch (error) {
    case QAudio::OpenError:
        return "The audio device could not be opened";
    case QAudio::IOError:
        return "The audio device stopped taking sound";
    case QAudio::UnderrunError:
        return "The audio device ran out of sound";
    case QAudio::FatalError:
        return "The audio device is not usable";
    case QAudio::NoError:
        break;
    }
    return "";
}

constexpr char kBehindText[] = "The sound could not be made as fast as the device plays it";

// Frames that the device has played of the sink's sound.
std::int64_t PlayedFrames(const QAudioSink& sink)
{
    return sink.processedUSecs() * sink.format().sampleRate() / 1000000;
}

// The sound's samples in the device's format: made by the worker into a buffer of every
// frame, and read by the device behind it. `made` is published with release order after
// the frames are written, so that the reader, which loads it with acquire, reads only whole
// frames.
struct MadeSound {
    std::shared_ptr<TSoundSource> source;
    QByteArray bytes; // sized once, before the worker starts, and never shared
    char* data = nullptr;
    std::size_t frames = 0;
    int channels = 1;
    bool isFloat = false;
    std::atomic<std::size_t> made{0};
    std::atomic<bool> done{false};    // the worker has ended: made is final
    std::atomic<bool> stop{false};    // drop the work

    std::size_t FrameBytes() const { return std::size_t(channels) * (isFloat ? 4 : 2); }

    // Converts frames [at, at + n) of the block into the buffer.
    void Store(std::size_t at, const double* block, std::size_t n)
    {
        char* out = data + at * FrameBytes();
        for (std::size_t i = 0; i < n; ++i) {
            const double v = std::clamp(std::isnan(block[i]) ? 0.0 : block[i], -1.0, 1.0);
            for (int c = 0; c < channels; ++c) {
                if (isFloat) {
                    const float f = float(v);
                    std::memcpy(out, &f, 4);
                    out += 4;
                } else {
                    const auto i16 = static_cast<std::int16_t>(std::lround(v * 32767.0));
                    std::memcpy(out, &i16, 2);
                    out += 2;
                }
            }
        }
    }
};

// The made samples as the sink pulls them, never waiting: what is made is given, and
// nothing where the worker has not made the next block yet. The device plays on from its
// buffer meanwhile; once the frames given fall behind the time since the start by more
// than that buffer holds, the device has run dry, and the watch breaks the sound off as
// having fallen behind.
//
// The sink is never told that they are at their end: when the server runs dry at the end of
// a sound, Qt 6.4's PulseAudio sink asks the server to drain the stream with a callback to
// itself, and never cancels that request when the sink is stopped or destroyed, so that the
// answer can reach a sink that is gone (on PulseAudio's thread, in the sink's errorChanged
// or stateChanged). The end of a sound is ours to find anyway, from the frames that the
// device has played.
class MadeReader : public QIODevice {
public:
    explicit MadeReader(std::shared_ptr<MadeSound> made) : made_(std::move(made)) {}
    bool isSequential() const override { return true; }
    bool atEnd() const override { return false; }
    qint64 bytesAvailable() const override
    {
        return qint64(made_->made.load(std::memory_order_acquire) * made_->FrameBytes() - position_);
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const std::size_t ready = made_->made.load(std::memory_order_acquire) * made_->FrameBytes();
        const std::size_t n = std::min(std::size_t(maxSize), ready - position_);
        std::memcpy(data, made_->data + position_, n);
        position_ += n;
        return qint64(n);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

public:
    // The frames given to the device so far.
    std::int64_t Given() const { return std::int64_t(position_ / made_->FrameBytes()); }

private:
    std::shared_ptr<MadeSound> made_;
    std::size_t position_ = 0;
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

} // namespace

// One sound, watched and destroyed on the sound's thread: the sink pulls the samples from
// the buffer that the worker fills, and a timer of that thread reads what the device has
// played. Destroyed from the last up: the watch first, then the sink before the
// source it pulls from, the source before the bytes it reads.
struct TSoundOutput::Stream {
    std::uint64_t id = 0;
    std::shared_ptr<MadeSound> made;
    std::unique_ptr<MadeReader> source;
    std::unique_ptr<QAudioSink> sink;
    std::unique_ptr<QTimer> watch;
    // Tells the user-interface thread that the sound has started, or ended with a reason.
    std::function<void(bool finished, const std::string& why)> tell;
    std::int64_t totalFrames = 0;
    int rate = 0;
    std::chrono::steady_clock::time_point startedAt; // when the device was started
    bool started = false;
    // After the sink has taken the last bytes (idle), the device still plays what it holds:
    // the sound ends when the device has played every frame, or when it stops making progress.
    bool idle = false;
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

TSoundOutput::TSoundOutput(TComponent* AOwner) : TComponent(AOwner), engine_(std::make_unique<Engine>())
{
    engine_->thread.setObjectName("Sound output");
    engine_->worker.moveToThread(&engine_->thread);
}

TSoundOutput::~TSoundOutput()
{
    MarkDestroying();
    Engine& e = *engine_;
    if (e.thread.isRunning()) {
        e.OnSoundThread([&e] { e.stream.reset(); });
        e.thread.quit();
        e.thread.wait();
    }
    e.JoinDone(true);
}

bool TSoundOutput::Available() const { return !DefaultOutput().isNull(); }

std::string TSoundOutput::DeviceName() const { return DefaultOutput().description().toStdString(); }

int TSoundOutput::DeviceRate() const
{
    const QAudioDevice device = DefaultOutput();
    return device.isNull() ? 0 : device.preferredFormat().sampleRate();
}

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
    const QAudioDevice device = DefaultOutput();
    if (device.isNull()) {
        errorText_ = "No audio device";
        return false;
    }
    if (!source || source->Frames() == 0) {
        errorText_ = "Nothing to play";
        return false;
    }
    // Floats where the device takes them, one channel where it does.
    QAudioFormat format;
    format.setSampleRate(rateHz);
    format.setChannelCount(1);
    bool supported = false;
    for (const auto sampleFormat : {QAudioFormat::Float, QAudioFormat::Int16}) {
        format.setSampleFormat(sampleFormat);
        format.setChannelCount(1);
        if (!device.isFormatSupported(format))
            format.setChannelCount(std::max(device.preferredFormat().channelCount(), 1));
        if (rateHz > 0 && device.isFormatSupported(format)) {
            supported = true;
            break;
        }
    }
    if (!supported) {
        errorText_ = "The audio device cannot play " + std::to_string(rateHz) + " samples per second";
        return false;
    }

    auto made = std::make_shared<MadeSound>();
    made->source = std::move(source);
    made->frames = made->source->Frames();
    made->channels = format.channelCount();
    made->isFloat = format.sampleFormat() == QAudioFormat::Float;
    float_ = made->isFloat;
    try {
        made->bytes.resize(qsizetype(made->frames * made->FrameBytes()));
        made->data = made->bytes.data();
    } catch (const std::bad_alloc&) {
        errorText_ = "Not enough memory for the sound";
        return false;
    }

    auto stream = std::make_unique<Stream>();
    stream->id = ++e.lastId;
    stream->totalFrames = static_cast<std::int64_t>(made->frames);
    stream->made = made;
    stream->rate = rateHz;
    const std::uint64_t id = stream->id;

    e.played = 0;
    e.OnSoundThread([this, &e, &stream, device, format] {
        Stream& s = *stream;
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
        s.source = std::make_unique<MadeReader>(s.made);
        s.source->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        s.sink = std::make_unique<QAudioSink>(device, format);
        // A small buffer, fed on the sound's thread whatever the windows are doing. Qt's
        // PulseAudio sink feeds it 20 ms at a time and the server keeps part of the request
        // as its own latency: asked for 50 ms, it holds 20 ms, one feed, and runs dry at
        // every feed; asked for kBufferMs, it holds 40 ms. Play and Stop do not wait for
        // the buffer (the sound starts once the first feeds are in, and Stop drops it).
        s.sink->setBufferSize(format.bytesForDuration(std::int64_t(kBufferMs) * 1000));
        QAudioSink* sink = s.sink.get();
        QObject::connect(sink, &QAudioSink::stateChanged, &e.worker, [&e, &s, sink, tell](QAudio::State state) {
            if (e.stream.get() != &s)
                return;
            if (state == QAudio::IdleState) {
                s.idle = true;
            } else if (state == QAudio::StoppedState && s.watch->isActive()) {
                // The device broke off.
                s.watch->stop();
                tell(true, SinkErrorText(sink->error()));
            }
        });
        s.watch = std::make_unique<QTimer>();
        s.watch->setInterval(kWatchMs);
        QObject::connect(s.watch.get(), &QTimer::timeout, &e.worker, [&e, &s, tell] {
            // A sound that its source ended early ends where it did.
            if (s.made->done.load(std::memory_order_acquire))
                s.totalFrames = std::int64_t(s.made->made.load(std::memory_order_acquire));
            // Every frame that the time since the start asks for, beyond what the device's
            // buffer holds, should have been given by now.
            const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - s.startedAt).count();
            const double due = (elapsed - kBufferMs / 1000.0) * s.rate;
            if (s.source->Given() < s.totalFrames && double(s.source->Given()) < due) {
                s.watch->stop();
                tell(true, kBehindText);
                return;
            }
            const std::int64_t played = std::min(s.totalFrames, PlayedFrames(*s.sink));
            e.played = played;
            if (!s.started && played > 0) {
                s.started = true;
                tell(false, "");
            }
            s.stalledTicks = s.idle && played <= s.lastPlayed ? s.stalledTicks + 1 : 0;
            s.lastPlayed = played;
            // The played frames are the server's estimate, which can run ahead of the last
            // frames by a few milliseconds: the stream, whose end Stop would cut, is left to
            // play out for as long as its buffer lasts.
            if (played >= s.totalFrames)
                s.endTicks += 1;
            if (s.endTicks * kWatchMs > kBufferMs || s.stalledTicks >= kStalledTicks) {
                s.watch->stop();
                tell(true, played >= s.totalFrames ? "" : SinkErrorText(QAudio::IOError));
            }
        });
        e.stream = std::move(stream);
    });

    // The worker: block after block as fast as they come; the device is started on the
    // sound's thread once kStartFrames are in (or all of a shorter sound).
    const auto startDevice = [&e, id] {
        Stream* s = e.stream.get();
        if (!s || s->id != id || s->watch->isActive() || s->sink->state() != QAudio::StoppedState)
            return;
        if (s->made->made.load(std::memory_order_acquire) == 0) {
            // The source made nothing at all.
            if (s->made->done.load(std::memory_order_acquire))
                s->tell(true, "Nothing to play");
            return;
        }
        s->startedAt = std::chrono::steady_clock::now();
        s->sink->start(s->source.get());
        if (s->sink->error() != QAudio::NoError) {
            QObject::disconnect(s->sink.get(), nullptr, &e.worker, nullptr);
            s->tell(true, SinkErrorText(s->sink->error()));
            return;
        }
        s->watch->start();
    };
    try {
        e.workers.emplace_back(std::thread([made, startDevice, &e] {
            std::vector<double> block(kBlockFrames);
            std::size_t at = 0;
            while (at < made->frames && !made->stop) {
                std::size_t n = 0;
                try {
                    n = made->source->Next(block.data(), std::min(kBlockFrames, made->frames - at));
                } catch (...) {
                    n = 0; // the source keeps what went wrong for its owner
                }
                if (n == 0)
                    break;
                made->Store(at, block.data(), n);
                made->made.store(at + n, std::memory_order_release);
                const bool lead = at < kStartFrames && at + n >= kStartFrames;
                at += n;
                if (lead)
                    QMetaObject::invokeMethod(&e.worker, startDevice, Qt::QueuedConnection);
            }
            made->done.store(true, std::memory_order_release);
            if (at < kStartFrames)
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

void TSoundOutput::Raise(const TNotifyEvent& event)
{
    if (event && !Destroying()) {
        try {
            event(this);
        } catch (const Exception& E) {
            Application->HandleException(this, E);
        }
    }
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
        e.played = std::min(s.totalFrames, PlayedFrames(*s.sink));
        QObject::disconnect(s.sink.get(), nullptr, &e.worker, nullptr);
        s.sink->stop();
        e.stream.reset();
    });
    e.processedFrames = e.played;
    errorText_ = error;
    Raise(OnFinished);
}
