#pragma once
// Shared by the sound tests: the tests' own PulseAudio server, tones, the amplitude of one
// frequency, and a recorder of what the null sink plays, run by the server's own tools.

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

namespace soundtest {

// Before anything asks for the audio devices: the tests' own server, never the desktop's.
inline const bool serverChosen = [] {
    setenv("PULSE_SERVER", CORVELLE_PULSE_SERVER, 1);
    return true;
}();

inline constexpr int kRecordRate = 48000;

inline std::vector<double> Tone(double hz, double amplitude, double seconds, int rate)
{
    std::vector<double> samples(static_cast<std::size_t>(seconds * rate));
    for (std::size_t n = 0; n < samples.size(); ++n)
        samples[n] = (amplitude * std::sin(2 * std::numbers::pi * hz * double(n) / rate));
    return samples;
}

// The amplitude of the component at hz (a single-bin DFT).
inline double AmplitudeAt(const std::vector<double>& x, double hz, int rate)
{
    double re = 0, im = 0;
    for (std::size_t n = 0; n < x.size(); ++n) {
        const double phase = 2 * std::numbers::pi * hz * double(n) / rate;
        re += x[n] * std::cos(phase);
        im -= x[n] * std::sin(phase);
    }
    return 2 * std::hypot(re, im) / double(x.size());
}

inline int SourceOutputs()
{
    QProcess pactl;
    pactl.start("pactl", {"list", "short", "source-outputs"});
    pactl.waitForFinished(5000);
    return pactl.readAllStandardOutput().count('\n');
}

// Records the null sink's monitor (mono, 16 bits or 32-bit floats, 48 kHz) from start to Stop, into a file
// of its own: a pipe that the test's event loop does not drain in time would stall the
// recorder, and the server would drop what it missed.
class MonitorRecorder {
public:
    explicit MonitorRecorder(bool floats = false) : floats_(floats)
    {
        const int before = SourceOutputs();
        process_.setStandardOutputFile(dir_.filePath("monitor.raw"));
        process_.start("parec", {"--device=corvelle_null.monitor", floats ? "--format=float32le" : "--format=s16le", "--channels=1",
                                    "--rate=" + QString::number(kRecordRate), "--raw", "--latency-msec=20"});
        EXPECT_TRUE(process_.waitForStarted(5000));
        // Recording once the server lists the recorder's stream and the monitor's frames
        // come in as they are played. A null sink that nobody listened to has worked up to
        // two seconds ahead, and gives the recorder nothing until the clock catches up.
        EXPECT_TRUE(QTest::qWaitFor([&] { return SourceOutputs() > before; }, 10000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(dir_.filePath("monitor.raw")).size() >= kRecordRate / 5; }, 10000));
    }
    ~MonitorRecorder()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }
    std::vector<double> Stop()
    {
        process_.terminate();
        process_.waitForFinished(5000);
        EXPECT_EQ(process_.readAllStandardError(), "");
        QFile file(dir_.filePath("monitor.raw"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        std::vector<double> samples(static_cast<std::size_t>(bytes.size() / (floats_ ? 4 : 2)));
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (floats_) {
                float v = 0;
                std::memcpy(&v, bytes.constData() + 4 * i, 4);
                samples[i] = v;
            } else {
                std::int16_t v = 0;
                std::memcpy(&v, bytes.constData() + 2 * i, 2);
                samples[i] = v / 32768.0;
            }
        }
        return samples;
    }

private:
    bool floats_;
    QTemporaryDir dir_;
    QProcess process_;
};

// A stretch of sound in a recording: its first and its last non-silent frame.
struct Burst {
    std::size_t First = 0;
    std::size_t Last = 0;
};

// The sounds of a recording, in order: frames louder than threshold, a burst ending where
// a tenth of a second passes without one.
inline std::vector<Burst> Bursts(const std::vector<double>& recorded, double threshold = 0.01)
{
    std::vector<Burst> bursts;
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        if (std::abs(recorded[i]) <= threshold)
            continue;
        if (bursts.empty() || i - bursts.back().Last > std::size_t(kRecordRate / 10))
            bursts.push_back({i, i});
        bursts.back().Last = i;
    }
    return bursts;
}

// Milliseconds on one clock for the whole test: when a sound was asked for and when it was
// stopped, to set against where the monitor heard it begin and end.
inline double NowMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return double(clock.nsecsElapsed()) / 1e6;
}

// paplay, as a desktop plays a sound: it plays the samples (mono, at kRecordRate) from a
// file of its own, started at StartedMs and stopped (as by Ctrl+C) at StoppedMs.
class Paplay {
public:
    Paplay(const std::vector<double>& samples, double playMs)
    {
        std::vector<std::int16_t> raw(samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i)
            raw[i] = std::int16_t(std::lround(std::clamp(samples[i], -1.0, 1.0) * 32767));
        QFile file(dir_.filePath("tone.raw"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(raw.data()), qint64(raw.size() * 2));
        file.close();
        StartedMs = NowMs();
        process_.start("paplay", {"--raw", "--format=s16le", "--channels=1", "--rate=" + QString::number(kRecordRate),
                                     file.fileName()});
        EXPECT_TRUE(process_.waitForStarted(5000));
        QTest::qWait(int(playMs));
        StoppedMs = NowMs();
        process_.terminate();
        EXPECT_TRUE(process_.waitForFinished(5000));
    }
    double StartedMs = 0;
    double StoppedMs = 0;

private:
    QTemporaryDir dir_;
    QProcess process_;
};

// How much later than paplay's a sound was heard to start and to stop: the time from
// asking (startMs, stopMs) to its first and last frame at the monitor, less paplay's own.
// Both are heard on the monitor's clock, which runs with the test's.
struct Lateness {
    double StartMs = 0;
    double StopMs = 0;
};

inline Lateness LaterThanPaplay(const Paplay& reference, const Burst& heardReference, double startMs,
    double stopMs, const Burst& heard)
{
    const auto frameMs = [](std::size_t frame) { return double(frame) * 1000.0 / kRecordRate; };
    const double referenceStart = frameMs(heardReference.First) - reference.StartedMs;
    const double referenceStop = frameMs(heardReference.Last) - reference.StoppedMs;
    return {frameMs(heard.First) - startMs - referenceStart, frameMs(heard.Last) - stopMs - referenceStop};
}

} // namespace soundtest
