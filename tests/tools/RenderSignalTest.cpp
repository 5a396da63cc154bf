// corvelle-render's signals and anti-aliasing filter: the values it refuses, the help that
// names them, the readouts of a square wave sampled with and without the filter, and the
// recordings: one the test writes, the files refused, and the speech that the program ships.
#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ToolRun.h"
#include "dsp/Wav.h"
#include "support/WavFile.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

QJsonObject Measure(const QStringList& args)
{
    const ToolResult r = Render(QStringList(args) << "--measure");
    EXPECT_EQ(r.status, 0) << r.err;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out;
    return doc.object();
}

TEST(RenderSignal, RefusesBadValuesWithTheReasonAndWritesNothing)
{
    const struct {
        QStringList args;
        const char* says;
    } cases[] = {
        {{"--signal", "Square"}, "--signal takes sine, square, sawtooth, triangle, pulse, harmonics, two-tone or noise"},
        {{"--signal", "chirp"}, ", not \"chirp\""},
        {{"--signal"}, "--signal takes"},
        {{"--harmonics", "0"}, "--harmonics takes a whole number from 1 to 1000"},
        {{"--harmonics", "1001"}, "--harmonics takes"},
        {{"--harmonics", "2.5"}, "--harmonics takes"},
        {{"--slope", "1/n"}, "--slope takes inverse, inverse-square or flat"},
        {{"--which", "prime"}, "--which takes odd, even or all"},
        {{"--duty", "0.5"}, "--duty takes a percentage from 1 to 99"},
        {{"--duty", "100"}, "--duty takes"},
        {{"--duty", "50%"}, "--duty takes"},
        {{"--second-frequency", "0"}, "--second-frequency takes a positive number of hertz"},
        {{"--second-frequency", "inf"}, "--second-frequency takes"},
        {{"--second-level", "nan"}, "--second-level takes a number of dB up to 6165"},
        {{"--second-level", "7000"}, "--second-level takes"},
        {{"--noise", "brown"}, "--noise takes white or pink"},
        {{"--anti-alias", "bessel"}, "--anti-alias takes none, butterworth, chebyshev or ideal"},
        {{"--anti-alias-order", "0"}, "--anti-alias-order takes a whole number from 1 to 10"},
        {{"--anti-alias-order", "11"}, "--anti-alias-order takes"},
        {{"--anti-alias-cutoff", "-1k"}, "--anti-alias-cutoff takes a positive number of hertz"},
        {{"--anti-alias-ripple", "3.5"}, "--anti-alias-ripple takes a number of dB from 0.1 to 3"},
    };
    QTemporaryDir dir;
    const QString out = dir.filePath("out.png");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ToolResult r = Render(QStringList(c.args) << "--view" << "spectrum" << "-o" << out);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(QFile::exists(out));
    }
}

TEST(RenderSignal, HelpNamesEverySignalAndTheFilterOptions)
{
    const ToolResult r = Render({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* word : {"--signal", "--harmonics", "--slope", "--which", "--duty", "--second-frequency",
             "--second-level", "--noise", "--anti-alias", "--anti-alias-order", "--anti-alias-cutoff",
             "--anti-alias-ripple", "square", "sawtooth", "triangle", "pulse", "harmonics", "two-tone", "noise",
             "inverse-square", "partials", "aliases_in_band", "sinad_db"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    // help2man's layout: no line past 79 columns.
    std::size_t start = 0;
    for (std::size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 79u) << r.out.substr(start, end - start);
}

TEST(RenderSignal, ASquareWavesReadoutsWithAndWithoutTheFilter)
{
    // 1 kHz at 8 kHz: odd harmonics at 4 / (pi n) up to 999 kHz, those from 5 kHz on
    // folding to 1 or 3 kHz.
    const QStringList square = {"--sample-rate", "8e3", "--frequency", "1e3", "--amplitude", "0.5", "--bits", "24",
        "--signal", "square"};
    const QJsonObject plain = Measure(square);
    EXPECT_EQ(plain["partial_count"].toInt(), 500);
    EXPECT_EQ(plain["aliases_in_band"].toInt(), 498);
    const QJsonArray partials = plain["partials"].toArray();
    ASSERT_EQ(partials.size(), 500);
    const double expected[][2] = {{1000, 1000}, {3000, 3000}, {5000, 3000}, {7000, 1000}, {9000, 1000}};
    for (int i = 0; i < 5; ++i) {
        const QJsonObject p = partials[i].toObject();
        EXPECT_EQ(p.keys(), (QStringList{"alias_hz", "hz", "level_db"}));
        EXPECT_EQ(p["hz"].toDouble(), expected[i][0]);
        EXPECT_EQ(p["alias_hz"].toDouble(), expected[i][1]);
        EXPECT_NEAR(p["level_db"].toDouble(), 20.0 * std::log10(2.0 / (std::numbers::pi * (2 * i + 1))), 1e-9);
    }
    EXPECT_LT(plain["sinad_db"].toDouble(), 10.0);

    // The brickwall below half the rate: only 1 and 3 kHz reach the sampler, nothing
    // folds, and the sinc gives them back.
    const QJsonObject ideal = Measure(QStringList(square) << "--anti-alias" << "ideal" << "--anti-alias-cutoff" << "3.5k");
    EXPECT_EQ(ideal["partial_count"].toInt(), 500);
    EXPECT_EQ(ideal["partials"].toArray().size(), 2);
    EXPECT_EQ(ideal["aliases_in_band"].toInt(), 0);
    EXPECT_GT(ideal["sinad_db"].toDouble(), 100.0);

    // The sine stays the sine: one partial, no alias below half the rate.
    const QJsonObject sine = Measure({"--frequency", "30e3"});
    EXPECT_EQ(sine["partial_count"].toInt(), 1);
    EXPECT_EQ(sine["aliases_in_band"].toInt(), 1);
    EXPECT_DOUBLE_EQ(sine["partials"].toArray()[0].toObject()["alias_hz"].toDouble(), 44100.0 - 30000.0);
}

TEST(RenderSignal, ARecordingAsTheInputAndTheFilesItRefuses)
{
    QTemporaryDir dir;
    // 0.1 s of 440 Hz at 44.1 kHz, 24 bits.
    std::vector<double> samples(4410);
    for (std::size_t n = 0; n < samples.size(); ++n)
        samples[n] = 0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * double(n) / 44100.0);
    const QString tone = dir.filePath("tone.wav"), notes = dir.filePath("notes.wav");
    const auto write = [](const QString& path, const std::string& bytes) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), qint64(bytes.size()));
    };
    write(tone, dsp::EncodeWav(samples, 44100, dsp::WavFormat::Pcm24));
    write(notes, "not a sound\n");

    const QJsonObject readouts = Measure({"--input", tone, "--cycles", "400"});
    EXPECT_EQ(readouts["partial_count"].toInt(), 0);
    EXPECT_TRUE(readouts["samples_per_period"].isNull());
    EXPECT_TRUE(readouts["alias_hz"].isNull());
    EXPECT_TRUE(readouts["aliases_in_band"].isNull());
    // Sampled at the recording's own rate and rebuilt by the sinc: only the 16 bits'
    // rounding and the ends' ringing are left.
    EXPECT_LT(readouts["error_rms_db"].toDouble(), -80.0);

    // Played at 48 kHz, whatever --frequency says: the 440 Hz tone between the fades.
    const QString out = dir.filePath("out.wav");
    const ToolResult played = Render({"--input", tone, "--frequency", "30e3", "--sound", "input", "--seconds", "0.1",
        "--wav", "float", "-o", out});
    ASSERT_EQ(played.status, 0) << played.err;
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const WavFile wav = ReadWavFile(f.readAll().toStdString());
    ASSERT_EQ(wav.samples.size(), 4800u);
    const double gain = std::pow(10.0, -12.0 / 20.0);
    EXPECT_NEAR(wav.samples[2400], gain * 0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * 2400.0 / 48000.0), 1e-5);

    const struct {
        QStringList args;
        std::string says;
    } refused[] = {
        {{"--input", notes}, notes.toStdString() + ": the file cannot be read as a sound"},
        {{"--input", dir.filePath("none.wav")}, dir.filePath("none.wav").toStdString() + ": "},
        {{"--input", tone, "--channel", "2"}, "1 channel, no channel 2"},
        {{"--input", tone, "--anti-alias", "butterworth"}, "takes the ideal anti-aliasing filter or none"},
        {{"--input"}, "--input needs a sound file's name"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ToolResult r = Render(QStringList{"--measure"} << c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

// The speech in data/recordings, as the README takes it: 8 kHz and 4 bits, with and without
// the ideal filter in front, measured, and its output written as a sound of six seconds.
TEST(RenderSignal, TheShippedSpeechIsReadSampledAndPlayed)
{
    const QString speech = CORVELLE_SOURCE_DIR "/data/recordings/speech.flac";
    const QStringList at8k4bits = {"--input", speech, "--sample-rate", "8e3", "--bits", "4", "--frequency", "1",
        "--cycles", "1"};
    for (const char* filter : {"none", "ideal"}) {
        SCOPED_TRACE(filter);
        const QJsonObject readouts = Measure(QStringList(at8k4bits) << "--anti-alias" << filter);
        ASSERT_TRUE(readouts["sinad_db"].isDouble()) << "no SINAD: the span holds no sound";
        EXPECT_TRUE(std::isfinite(readouts["sinad_db"].toDouble()));
        // Four bits leave an error that no speech stands far above, and the file is not silence.
        EXPECT_GT(readouts["sinad_db"].toDouble(), 0.0);
        EXPECT_LT(readouts["snr_measured_db"].toDouble(), readouts["sqnr_theory_db"].toDouble());
    }

    QTemporaryDir dir;
    const QString out = dir.filePath("speech.wav");
    const ToolResult played = Render(QStringList(at8k4bits) << "--sound" << "output" << "--seconds" << "6" << "-o" << out);
    ASSERT_EQ(played.status, 0) << played.err;
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const WavFile wav = ReadWavFile(f.readAll().toStdString());
    ASSERT_EQ(wav.samples.size(), 6u * 48000u);
    double peak = 0.0;
    for (double v : wav.samples)
        peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.05) << "the speech is heard";
}

} // namespace
