// Recordings read back: a chirp made here, written as a 24-bit WAV file, a 16-bit FLAC file
// and a stereo float WAV file, read, mixed or its channel taken, and its band-limited signal
// at a table of instants against the chirp itself; and the files that are refused.
#include "dsp/Recording.h"
#include "support/WavWriter.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 44100.0;

// A linear chirp from 200 Hz to 6 kHz over 0.2 s at 0.6 of full scale: far below half the
// rate, so that the samples hold it and a band-limited interpolation gives it back.
double Chirp(double t) { return 0.6 * std::sin(2.0 * std::numbers::pi * (200.0 * t + 0.5 * 29000.0 * t * t)); }

// Writes frames of `channels` interleaved values with libsndfile.
void Write(const std::string& path, int format, int channels, const std::vector<double>& interleaved)
{
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.samplerate = int(kRate);
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    sf_writef_double(f, interleaved.data(), sf_count_t(interleaved.size()) / channels);
    sf_close(f);
}

TEST(Recording, AChirpIsReadBackAndReconstructedBetweenItsSamples)
{
    QTemporaryDir dir;
    const std::size_t frames = std::size_t(0.2 * kRate);
    std::vector<double> mono(frames), stereo(2 * frames);
    for (std::size_t n = 0; n < frames; ++n) {
        mono[n] = Chirp(double(n) / kRate);
        stereo[2 * n] = mono[n] + 0.2; // the mean of the two is the chirp
        stereo[2 * n + 1] = mono[n] - 0.2;
    }
    const std::string wav24 = dir.filePath("chirp24.wav").toStdString(), flac = dir.filePath("chirp.flac").toStdString(),
                      wavFloat = dir.filePath("stereo.wav").toStdString();
    Write(wav24, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, mono);
    Write(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, mono);
    Write(wavFloat, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, stereo);

    const struct {
        const char* name;
        std::string path;
        int channel;
        double offset;    // what the channel adds to the chirp
        double tolerance; // the format's rounding, and the interpolation's own error
    } cases[] = {
        {"24-bit WAV", wav24, 0, 0.0, 1e-5},
        {"16-bit FLAC", flac, 0, 0.0, 1e-4},
        {"stereo float, mixed", wavFloat, 0, 0.0, 1e-5},
        {"stereo float, channel 2", wavFloat, 2, -0.2, 1e-5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const dsp::RecordingRead read = dsp::ReadRecording(c.path, c.channel);
        ASSERT_TRUE(read.Recording) << read.Problem;
        const dsp::Recording& r = *read.Recording;
        EXPECT_EQ(r.RateHz, kRate);
        ASSERT_EQ(r.Samples.size(), frames);
        EXPECT_NEAR(r.Samples[1234], Chirp(1234.0 / kRate) + c.offset, c.tolerance);
        // Between the samples, away from the ends (where the chirp starts and stops at
        // once), the signal is the chirp; at a sample instant, the sample.
        for (double samples : {1000.0, 1000.25, 2000.5, 3456.75, 5000.125, 8000.9}) {
            const double t = samples / kRate;
            EXPECT_NEAR(r.ValueAt(t), Chirp(t) + c.offset, c.tolerance) << samples;
        }
        EXPECT_EQ(r.ValueAt(1000.0 / kRate), r.Samples[1000]);
        EXPECT_EQ(r.ValueAt(-1.0), 0.0);
        EXPECT_EQ(r.ValueAt(1.0), 0.0);
    }
    // A brickwall below the chirp's end takes away what lies above it: at 2 kHz the
    // chirp's early, slow part is kept, its late, fast part (above 5 kHz) gone.
    const dsp::RecordingRead read = dsp::ReadRecording(wav24);
    ASSERT_TRUE(read.Recording);
    const dsp::Recording& r = *read.Recording;
    double early = 0.0, late = 0.0;
    for (int i = 0; i < 200; ++i) {
        const double a = (500.0 + i * 0.37) / kRate, b = (7800.0 + i * 0.37) / kRate;
        early = std::max(early, std::fabs(r.ValueAt(a, 2000.0) - Chirp(a)));
        late = std::max(late, std::fabs(r.ValueAt(b, 2000.0)));
    }
    EXPECT_LT(early, 1e-3);
    EXPECT_LT(late, 1e-3);
}

TEST(Recording, FilesThatAreNoUsableSoundAreRefusedWithTheirReason)
{
    QTemporaryDir dir;
    const auto file = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path.toStdString();
    };
    // A WAV header by hand: channels, rate, bits, and the data's bytes (its size as given).
    const auto wav = [](int channels, int rate, int dataBytes, int declared) {
        return QByteArray::fromStdString(
            wavwriter::Bytes(channels, rate, std::uint32_t(declared), std::string(std::size_t(dataBytes), '\x10')));
    };
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {file("notes.wav", "These are my notes, not a sound.\n"), "cannot be read as a sound"},
        {file("empty.flac", QByteArray()), "the file is empty"},
        {file("header.wav", wav(1, 44100, 0, 0).left(20)), "cannot be read as a sound"},
        {file("cut.wav", wav(1, 44100, 200, 20000)), "truncated"},
        {file("silent.wav", wav(1, 44100, 0, 0)), "holds no samples"},
        {file("nochannels.wav", wav(0, 44100, 200, 200)), "has no channels"},
        {file("norate.wav", wav(1, 0, 200, 200)), "sample rate of 0 Hz"},
        {dir.filePath("missing.wav").toStdString(), "cannot be read as a sound"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const dsp::RecordingRead read = dsp::ReadRecording(c.path);
        EXPECT_FALSE(read.Recording);
        EXPECT_EQ(read.Problem.rfind(c.path + ": ", 0), 0u) << read.Problem;
        EXPECT_NE(read.Problem.find(c.reason), std::string::npos) << read.Problem;
    }
    // A channel that the file does not have.
    const dsp::RecordingRead third = dsp::ReadRecording(file("one.wav", wav(1, 8000, 200, 200)), 3);
    EXPECT_FALSE(third.Recording);
    EXPECT_NE(third.Problem.find("1 channel, no channel 3"), std::string::npos) << third.Problem;
}

// Three tones at 0.3 of full scale, faded in and out over 50 ms, as a 24-bit WAV file:
// the brickwall keeps those below its cutoff, exactly, and nothing of the others.
TEST(Recording, ABrickwallKeepsTheTonesBelowItsCutoffAndNothingAbove)
{
    constexpr double kSeconds = 0.5, kRamp = 0.05;
    const double tones[] = {500.0, 3000.0, 9000.0};
    const auto below = [&](double t, double cutoffHz) {
        const double edge = std::min(t, kSeconds - t);
        const double fade = edge <= 0.0 ? 0.0 : edge >= kRamp ? 1.0 : 0.5 - 0.5 * std::cos(std::numbers::pi * edge / kRamp);
        double sum = 0.0;
        for (double hz : tones)
            if (hz < cutoffHz)
                sum += 0.3 * std::sin(2.0 * std::numbers::pi * hz * t + hz / 1000.0);
        return fade * sum;
    };
    QTemporaryDir dir;
    std::vector<double> samples(std::size_t(kSeconds * kRate));
    for (std::size_t n = 0; n < samples.size(); ++n)
        samples[n] = below(double(n) / kRate, 1e9);
    const std::string path = dir.filePath("tones.wav").toStdString();
    Write(path, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, samples);
    const std::shared_ptr<const dsp::Recording> recording = dsp::ReadRecording(path).Recording;
    ASSERT_TRUE(recording);

    for (double cutoff : {2000.0, 4000.0, 6000.0, 12000.0}) {
        SCOPED_TRACE(cutoff);
        const std::shared_ptr<const dsp::Recording> filtered = dsp::BrickwallRecording(recording, cutoff);
        ASSERT_TRUE(filtered);
        EXPECT_EQ(filtered->BandHz, cutoff);
        EXPECT_EQ(filtered->RateHz, kRate);
        ASSERT_EQ(filtered->Samples.size(), samples.size());
        for (double t : {0.02, 0.1, 0.1234567, 0.25, 0.3333, 0.47})
            EXPECT_NEAR(filtered->ValueAt(t), below(t, cutoff), 1e-5) << t;
        // Asked again, the same one; a cutoff that it lies below already leaves it.
        EXPECT_EQ(dsp::BrickwallRecording(recording, cutoff), filtered);
        EXPECT_EQ(dsp::BrickwallRecording(filtered, cutoff * 2.0), filtered);
    }
    // At half the rate or above there is nothing to take away.
    EXPECT_EQ(dsp::BrickwallRecording(recording, kRate * 0.5), recording);
}

} // namespace
