#include "platform/SoundOutput.h"

#include "platform/Application.h"
#include "platform_base/Exceptions.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace {

QAudioDevice DefaultOutput()
{
    if (!QCoreApplication::instance())
        return {};
    return QMediaDevices::defaultAudioOutput();
}

std::int16_t ToInt16(double v)
{
    const double clipped = std::clamp(std::isnan(v) ? 0.0 : v, -1.0, 1.0);
    return static_cast<std::int16_t>(std::lround(clipped * 32767.0));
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

// Frames that the device has played of the sink's sound.
std::int64_t PlayedFrames(const QAudioSink& sink)
{
    return sink.processedUSecs() * sink.format().sampleRate() / 1000000;
}

// The samples as the sink pulls them. The sink is never told that they are at their end:
// when the server runs dry at the end of a sound, Qt 6.4's PulseAudio sink asks the server to
// drain the stream with a callback to itself, and never cancels that request when the sink is
// stopped or destroyed, so that the answer can reach a sink that is gone (on PulseAudio's
// thread, in the sink's errorChanged or stateChanged). The end of a sound is ours to find
// anyway, from the frames that the device has played.
class SourceBuffer : public QBuffer {
public:
    using QBuffer::QBuffer;
    bool atEnd() const override { return false; }
};

} // namespace

// One sound, made, watched and destroyed on the sound's thread: the sink pulls the samples
// from a buffer that the stream owns with them, and a timer of that thread reads what the
// device has played. Destroyed from the last up: the watch first, then the sink before the
// source it pulls from, the source before the bytes it reads.
struct TSoundOutput::Stream {
    std::uint64_t id = 0;
    QByteArray bytes;
    std::unique_ptr<QBuffer> source;
    std::unique_ptr<QAudioSink> sink;
    std::unique_ptr<QTimer> watch;
    std::int64_t totalFrames = 0;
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
    Stop();
    errorText_.clear();
    const QAudioDevice device = DefaultOutput();
    if (device.isNull()) {
        errorText_ = "No audio device";
        return false;
    }
    if (samples.empty()) {
        errorText_ = "Nothing to play";
        return false;
    }
    QAudioFormat format;
    format.setSampleRate(rateHz);
    format.setSampleFormat(QAudioFormat::Int16);
    format.setChannelCount(1);
    if (!device.isFormatSupported(format))
        format.setChannelCount(std::max(device.preferredFormat().channelCount(), 1));
    if (rateHz <= 0 || !device.isFormatSupported(format)) {
        errorText_ = "The audio device cannot play " + std::to_string(rateHz) + " samples per second";
        return false;
    }

    Engine& e = *engine_;
    auto stream = std::make_unique<Stream>();
    stream->id = ++e.lastId;
    stream->totalFrames = static_cast<std::int64_t>(samples.size());
    const int channels = format.channelCount();
    stream->bytes.resize(static_cast<qsizetype>(samples.size() * static_cast<std::size_t>(channels) * 2));
    auto* out = reinterpret_cast<std::int16_t*>(stream->bytes.data());
    for (double v : samples) {
        const std::int16_t s = ToInt16(v);
        for (int c = 0; c < channels; ++c)
            *out++ = s;
    }

    std::string error;
    e.played = 0;
    e.OnSoundThread([this, &e, &stream, &error, device, format] {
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
        s.source = std::make_unique<SourceBuffer>(&s.bytes);
        s.source->open(QIODevice::ReadOnly);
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
        sink->start(s.source.get());
        if (sink->error() != QAudio::NoError) {
            error = SinkErrorText(sink->error());
            QObject::disconnect(sink, nullptr, &e.worker, nullptr);
            sink->stop();
            e.stream.reset();
            return;
        }
        s.watch->start();
    });
    if (!error.empty()) {
        errorText_ = error;
        return false;
    }
    e.current = e.lastId;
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
