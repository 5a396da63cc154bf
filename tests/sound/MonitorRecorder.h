#pragma once
// Shared by the sound tests: the tests' own PulseAudio server, tones, the amplitude of one
// frequency, and a recorder of what the null sink plays, run by the server's own tools.

#include <QProcess>
#include <QString>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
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

// Records the null sink's monitor (mono, 16 bits, 48 kHz) from start to Stop.
class MonitorRecorder {
public:
    MonitorRecorder()
    {
        const int before = SourceOutputs();
        process_.start("parec", {"--device=corvelle_null.monitor", "--format=s16le", "--channels=1",
                                    "--rate=" + QString::number(kRecordRate), "--raw", "--latency-msec=20"});
        EXPECT_TRUE(process_.waitForStarted(5000));
        // Recording once the server lists the recorder's stream.
        EXPECT_TRUE(QTest::qWaitFor([&] { return SourceOutputs() > before; }, 10000));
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
        const QByteArray bytes = process_.readAllStandardOutput();
        std::vector<double> samples(static_cast<std::size_t>(bytes.size() / 2));
        const auto* raw = reinterpret_cast<const std::int16_t*>(bytes.constData());
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = raw[i] / 32768.0;
        return samples;
    }

private:
    QProcess process_;
};

} // namespace soundtest
