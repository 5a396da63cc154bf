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
#include <QTimer>

#include <algorithm>
#include <cmath>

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

// One sound at a time: the sink pulls the samples from a buffer that it owns with them.
struct TSoundOutput::Engine {
    QObject context; // the connections go when the engine goes
    // Destroyed from the last up: the sink before the source it pulls from, the source
    // before the bytes it reads.
    QByteArray bytes;
    std::unique_ptr<QBuffer> source;
    std::unique_ptr<QAudioSink> sink;
    int channels = 1;
    std::int64_t totalFrames = 0;
    std::int64_t processedFrames = 0;
    bool playing = false;
    // After the buffer is handed over (idle), the device still plays what it holds; the
    // sound ends when the device has played every frame, or when it stops making progress.
    QTimer drain;
    int stalledTicks = 0;
    std::int64_t lastPlayed = 0;
};

TSoundOutput::TSoundOutput(TComponent* AOwner) : TComponent(AOwner), engine_(std::make_unique<Engine>())
{
    engine_->drain.setInterval(20);
    QObject::connect(&engine_->drain, &QTimer::timeout, &engine_->context, [this] {
        Engine& e = *engine_;
        if (!e.playing || !e.sink)
            return;
        const std::int64_t played = PlayedFrames(*e.sink);
        e.processedFrames = std::min(e.totalFrames, played);
        e.stalledTicks = played > e.lastPlayed ? 0 : e.stalledTicks + 1;
        e.lastPlayed = played;
        if (played >= e.totalFrames)
            Finished("");
        else if (e.stalledTicks >= 25) // half a second without a frame played
            Finished(SinkErrorText(QAudio::IOError));
    });
}

TSoundOutput::~TSoundOutput()
{
    MarkDestroying();
    if (engine_->sink) {
        QObject::disconnect(engine_->sink.get(), nullptr, &engine_->context, nullptr);
        engine_->sink->stop();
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
    e.channels = format.channelCount();
    e.bytes.resize(static_cast<qsizetype>(samples.size() * static_cast<std::size_t>(e.channels) * 2));
    auto* out = reinterpret_cast<std::int16_t*>(e.bytes.data());
    for (double v : samples) {
        const std::int16_t s = ToInt16(v);
        for (int c = 0; c < e.channels; ++c)
            *out++ = s;
    }
    e.source = std::make_unique<SourceBuffer>(&e.bytes);
    e.source->open(QIODevice::ReadOnly);
    e.sink = std::make_unique<QAudioSink>(device, format);
    e.processedFrames = 0;
    QAudioSink* sink = e.sink.get();
    e.totalFrames = static_cast<std::int64_t>(samples.size());
    e.stalledTicks = 0;
    e.lastPlayed = 0;
    QObject::connect(sink, &QAudioSink::stateChanged, &e.context, [this, sink](QAudio::State state) {
        if (!engine_->playing || engine_->sink.get() != sink)
            return;
        if (state == QAudio::IdleState) {
            if (!engine_->drain.isActive())
                engine_->drain.start();
        } else if (state == QAudio::StoppedState) {
            // The device broke off. The sink is not destroyed inside its own signal.
            const std::string error = SinkErrorText(sink->error());
            QMetaObject::invokeMethod(
                &engine_->context, [this, sink, error] {
                    if (engine_->sink.get() == sink && engine_->playing)
                        Finished(error);
                },
                Qt::QueuedConnection);
        }
    });
    e.playing = true;
    sink->start(e.source.get());
    if (sink->error() != QAudio::NoError) {
        errorText_ = SinkErrorText(sink->error());
        e.playing = false;
        sink->stop();
        return false;
    }
    return true;
}

void TSoundOutput::Stop()
{
    if (engine_->playing)
        Finished("");
}

bool TSoundOutput::Playing() const { return engine_->playing; }

std::int64_t TSoundOutput::ProcessedFrames() const
{
    if (engine_->playing && engine_->sink)
        engine_->processedFrames =
            std::min(engine_->totalFrames, PlayedFrames(*engine_->sink));
    return engine_->processedFrames;
}

void TSoundOutput::Finished(const std::string& error)
{
    Engine& e = *engine_;
    e.playing = false;
    e.drain.stop();
    if (e.sink) {
        e.processedFrames = std::min(e.totalFrames, PlayedFrames(*e.sink));
        QObject::disconnect(e.sink.get(), nullptr, &e.context, nullptr);
        e.sink->stop();
    }
    e.sink.reset();
    e.source.reset();
    errorText_ = error;
    if (OnFinished && !Destroying()) {
        try {
            OnFinished(this);
        } catch (const Exception& E) {
            Application->HandleException(this, E);
        }
    }
}
