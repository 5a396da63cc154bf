// corvelle-render's lab options run as a teacher would run them: the readouts as JSON, the
// lab's time view as a PNG, a sound as a WAV file, and the values it refuses.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ToolRun.h"
#include "dsp/Quantizer.h"
#include "dsp/Reconstruction.h"
#include "model/LabView.h"
#include "support/WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <regex>
#include <string>
#include <vector>

namespace {

using Result = ToolResult;

QJsonObject Measure(const QStringList& args)
{
    const Result r = Render(QStringList(args) << "--measure");
    EXPECT_EQ(r.status, 0) << r.err;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out;
    EXPECT_TRUE(doc.isObject()) << r.out;
    return doc.object();
}

class RenderLab : public ::testing::Test {
protected:
    QString Out(const char* name) const { return dir_.filePath(name); }
    // The WAV file that name holds, read back by hand.
    WavFile ReadOut(const char* name) const
    {
        QFile f(Out(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        return ReadWavFile(f.readAll().toStdString());
    }
    QTemporaryDir dir_;
};

// The RMS of the samples between 20 ms fades, relative to a full-scale sine's, in dB.
double RmsDb(const std::vector<double>& x, double rateHz)
{
    const auto fade = std::size_t(0.020 * rateHz) + 1;
    double power = 0.0;
    for (std::size_t i = fade; i + fade < x.size(); ++i)
        power += x[i] * x[i];
    return 10.0 * std::log10(2.0 * power / double(x.size() - 2 * fade));
}

} // namespace

TEST_F(RenderLab, MeasurePrintsTheReadoutsAsOneJsonObject)
{
    const QJsonObject linear = Measure({"--sample-rate", "48e3", "--frequency", "10e3", "--bits", "24", "--filter", "linear"});
    EXPECT_EQ(linear.keys(), (QStringList{"alias_hz", "aliases_in_band", "clipped_samples", "delay_s", "error_over_samples",
                                 "error_peak_db", "error_rms_db", "images_hz", "nyquist_hz", "partial_count", "partials",
                                 "samples_per_period", "sinad_db", "snr_measured_db", "sqnr_theory_db"}));
    EXPECT_DOUBLE_EQ(linear["samples_per_period"].toDouble(), 4.8);
    EXPECT_DOUBLE_EQ(linear["nyquist_hz"].toDouble(), 24000.0);
    EXPECT_NEAR(linear["error_rms_db"].toDouble(), -16.4, 0.1);
    EXPECT_EQ(linear["delay_s"].toDouble(), 0.0);

    const QJsonObject sinc = Measure({"--sample-rate", "96e3", "--frequency", "10e3", "--bits", "16"});
    EXPECT_LT(sinc["error_rms_db"].toDouble(), -85.0);

    // The hold lags half a sample period; a figure left undefined is null.
    EXPECT_DOUBLE_EQ(Measure({"--filter", "zoh"})["delay_s"].toDouble(), 0.5 / 44100.0);
    EXPECT_TRUE(Measure({"--cycles", "-1"})["error_rms_db"].isNull());

    // The error's figures are those of the span, 48 sample periods here; of a span too long
    // to measure quickly, those of its first 2^k sample periods.
    EXPECT_EQ(linear["error_over_samples"].toDouble(), 48.0);
    const double over =
        Measure({"--sample-rate", "48e3", "--frequency", "997", "--cycles", "1e4", "--taps", "1024"})["error_over_samples"]
            .toDouble();
    EXPECT_LT(over, 1e4 * 48000 / 997);
    EXPECT_GE(over, 1024.0);
    EXPECT_EQ(over, std::exp2(std::round(std::log2(over))));

    // Nothing is written, and a fault is reported as for a picture.
    const Result fault = Render({"--sample-rate", "0", "--measure"});
    EXPECT_EQ(fault.status, 1);
    EXPECT_NE(fault.err.find("Floating point division by zero"), std::string::npos) << fault.err;
    EXPECT_EQ(fault.out, "");
}

TEST_F(RenderLab, MeasureGivesTheAliasTheImagesAndTheNoise)
{
    // 30 kHz at 44.1 kHz: the alias at 44.1 - 30 = 14.1 kHz, images at 2 x 44.1 - 30,
    // 44.1 + 30 and 3 x 44.1 - 30 kHz; 10 kHz has no alias.
    const QJsonObject alias = Measure({"--frequency", "30e3"});
    EXPECT_NEAR(alias["alias_hz"].toDouble(), 14100.0, 1e-6);
    const std::vector<double> images = {14100.0, 58200.0, 74100.0, 102300.0};
    ASSERT_EQ(alias["images_hz"].toArray().size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(alias["images_hz"].toArray()[i].toDouble(), images[std::size_t(i)], 1e-6) << i;
    EXPECT_TRUE(Measure({"--frequency", "10e3"})["alias_hz"].isNull());

    // 997 Hz at 48 kHz, 16 bits: 6.02 x 16 + 1.76 = 98.08 dB in theory, measured within
    // 0.5 dB rounding to nearest; the main window's rule 10 log10 7 = 8.45 dB lower; TPDF
    // dither three times the noise power, 4.77 dB lower.
    const QStringList tone = {"--sample-rate", "48e3", "--frequency", "997", "--bits", "16"};
    const QJsonObject nearest = Measure(tone);
    EXPECT_NEAR(nearest["sqnr_theory_db"].toDouble(), 98.08, 1e-9);
    EXPECT_NEAR(nearest["snr_measured_db"].toDouble(), 98.08, 0.5);
    EXPECT_NEAR(Measure(QStringList(tone) << "--quantiser" << "main")["snr_measured_db"].toDouble(),
        98.08 - 10.0 * std::log10(7.0), 0.5);
    const QStringList dithered = QStringList(tone) << "--dither" << "tpdf" << "--seed" << "5";
    const double tpdf = Measure(dithered)["snr_measured_db"].toDouble();
    EXPECT_NEAR(nearest["snr_measured_db"].toDouble() - tpdf, 10.0 * std::log10(3.0), 0.5);
    EXPECT_EQ(Measure(dithered)["snr_measured_db"].toDouble(), tpdf); // the seed repeats it
    EXPECT_NE(Measure(QStringList(tone) << "--dither" << "tpdf" << "--seed" << "6")["snr_measured_db"].toDouble(), tpdf);
    // First-order shaping doubles the total noise power: 3 dB lower.
    EXPECT_NEAR(Measure(QStringList(dithered) << "--shaping" << "first")["snr_measured_db"].toDouble(),
        tpdf - 10.0 * std::log10(2.0), 0.5);
    // Nothing quantised (a word length beyond the double range): no noise, null.
    EXPECT_TRUE(Measure({"--bits", "5000"})["snr_measured_db"].isNull());

    // 1.5 times full scale clips at the codes: the samples of 1.5 sin(2 pi 997 n / 48000)
    // from 0 to 47999 at or above 32767.5 steps of 2^-15, or below -32768.5, counted here;
    // the SNR far below theory. The main window's rule does not clip.
    int beyond = 0;
    for (int n = 0; n < 48000; ++n) {
        const double k = 1.5 * std::sin(2.0 * std::numbers::pi * 997.0 * n / 48000.0) * 32768.0;
        beyond += k >= 32767.5 || k < -32768.5;
    }
    const QJsonObject loud = Measure(QStringList(tone) << "--amplitude" << "1.5");
    EXPECT_EQ(loud["clipped_samples"].toInt(), beyond);
    EXPECT_LT(loud["snr_measured_db"].toDouble(), 40.0);
    EXPECT_EQ(Measure(QStringList(tone) << "--amplitude" << "1.5" << "--quantiser" << "main")["clipped_samples"].toInt(-1), 0);
    EXPECT_EQ(Measure(QStringList(tone) << "--amplitude" << "0.5")["clipped_samples"].toInt(-1), 0);
}

TEST_F(RenderLab, TheSpectrumViewShowsTheAliasWhereItComesFrom)
{
    // 30 kHz at 44.1 kHz over 0 to 132.3 kHz: the samples' lines (sky blue) at the images,
    // the tone (bluish green) at 30 kHz, the output (reddish purple) at the alias, the
    // response (yellow), the alias written.
    const Result r = Render({"--frequency", "30e3", "--view", "spectrum", "--size", "640x240", "-o", Out("s.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    const QImage image(Out("s.png"));
    ASSERT_EQ(image.size(), QSize(640, 240));
    int lime = 0, fuchsia = 0, blue = 0, yellow = 0, white = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const std::uint32_t rgb = image.pixel(x, y) & 0xFFFFFF;
            lime += rgb == 0x009E73;
            fuchsia += rgb == 0xCC79A7;
            blue += rgb == 0x56B4E9;
            yellow += rgb == 0xF0E442;
            white += rgb == 0xFFFFFF;
        }
    EXPECT_GT(lime, 50);
    EXPECT_GT(fuchsia, 100);
    EXPECT_GT(blue, 1000);
    EXPECT_GT(yellow, 100);
    EXPECT_GT(white, 20); // the texts
}

TEST_F(RenderLab, TheLabViewShowsEveryTrace)
{
    const Result r = Render({"--view", "lab", "--filter", "linear", "--error-zoom", "3", "--show", "none", "--size",
        "300x120", "-o", Out("lab.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    const QImage image(Out("lab.png"));
    ASSERT_EQ(image.size(), QSize(300, 120));
    int lime = 0, fuchsia = 0, red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const std::uint32_t rgb = image.pixel(x, y) & 0xFFFFFF;
            lime += rgb == 0x009E73;
            fuchsia += rgb == 0xCC79A7;
            red += rgb == 0xD55E00;
        }
    EXPECT_GT(lime, 100);
    EXPECT_GT(fuchsia, 100);
    EXPECT_GT(red, 100);
}

TEST_F(RenderLab, SoundWritesAWavOfTheRateAndLengthAsked)
{
    // 30 kHz sampled at 44.1 kHz is heard at 14.1 kHz, here at a rate of 32 kHz.
    const Result r = Render({"--frequency", "30e3", "--sound", "output", "--seconds", "0.5", "--rate", "32000",
        "--filter", "butterworth", "--order", "10", "--cutoff", "20000", "-o", Out("alias.wav")});
    ASSERT_EQ(r.status, 0) << r.err;
    QFile f(Out("alias.wav"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    ASSERT_EQ(b.size(), 44 + 16000 * 2);
    const auto le = [&](int at, int size) {
        std::uint32_t v = 0;
        for (int i = size - 1; i >= 0; --i)
            v = (v << 8) | std::uint8_t(b[at + i]);
        return v;
    };
    EXPECT_EQ(b.mid(0, 4), "RIFF");
    EXPECT_EQ(b.mid(36, 4), "data");
    EXPECT_EQ(le(22, 2), 1u);     // channels
    EXPECT_EQ(le(24, 4), 32000u); // rate
    EXPECT_EQ(le(34, 2), 16u);    // bits
    // The main frequency by a direct DFT over the middle 0.25 s.
    std::vector<double> x;
    for (int i = 0; i < 16000; ++i)
        x.push_back(double(std::int16_t(std::uint16_t(le(44 + 2 * i, 2)))) / 32767.0);
    const auto amplitude = [&](double hz) {
        double re = 0.0, im = 0.0;
        for (int i = 4000; i < 12000; ++i) {
            re += x[std::size_t(i)] * std::cos(2 * std::numbers::pi * hz * i / 32000.0);
            im += x[std::size_t(i)] * std::sin(2 * std::numbers::pi * hz * i / 32000.0);
        }
        return 2.0 * std::hypot(re, im) / 8000.0;
    };
    const double at14k1 = amplitude(14100.0);
    EXPECT_GT(at14k1, 0.05);
    for (double other : {2000.0, 14000.0, 14200.0, 15900.0})
        EXPECT_LT(amplitude(other), at14k1 * 0.01) << other;
}

TEST_F(RenderLab, ExtremeCutoffsGiveFiguresAndSounds)
{
    // A tenth-order filter at 1e50 Hz passes the staircase; at 1e-50 Hz it stops the tone.
    for (const char* cutoff : {"1e50", "1e-50"}) {
        SCOPED_TRACE(cutoff);
        const QStringList filter = {"--filter", "butterworth", "--order", "10", "--cutoff", cutoff};
        const QJsonObject m = Measure(filter);
        for (const char* key : {"error_rms_db", "error_peak_db", "delay_s"})
            EXPECT_TRUE(m[key].isDouble()) << key;
        const Result sound = Render(QStringList(filter) << "--sound" << "output" << "--seconds" << "0.1" << "-o" << Out("c.wav"));
        EXPECT_EQ(sound.status, 0) << sound.err;
        const WavFile wav = ReadOut("c.wav");
        ASSERT_EQ(wav.samples.size(), 4800u);
        double peak = 0.0;
        for (double v : wav.samples)
            peak = std::max(peak, std::fabs(v));
        // At -12 dB a full-scale tone peaks at 0.251 of full scale, and the staircase
        // holds it at sinc(8 / 44.1) = 0.947 of that, 0.238. The stopped tone is too
        // quiet for 16 bits, and is written as floats.
        if (std::string(cutoff) == "1e50") {
            EXPECT_NEAR(peak, 0.238, 0.0012);
            EXPECT_EQ(wav.bits, 16u);
        } else {
            EXPECT_LE(peak, 1.0 / 32767.0);
            EXPECT_EQ(wav.formatTag, 3u);
        }
        QFile::remove(Out("c.wav"));
    }
}

// --cutoff, --limit and --error-zoom read their values as the lab's fields do, and the
// cutoff and the limit stop at 100 x the sample rate, 4.41 MHz at 44.1 kHz.
TEST_F(RenderLab, TheLabsFrequenciesTakeMultipliersAndStopAt100TimesTheSampleRate)
{
    const QStringList filter = {"--filter", "butterworth", "--order", "10"};
    const auto measure = [&](const char* cutoff) { return Measure(QStringList(filter) << "--cutoff" << cutoff); };
    EXPECT_EQ(measure("20k"), measure("20000"));
    EXPECT_EQ(measure("0.5M"), measure("500000"));
    // Far above the tone the delay is the hold's half period and the filter's own, about
    // 1 / (2 pi fc sin(pi / 20)) = 2.3e-7 s at 4.41 MHz; at 1e50 Hz it would be nothing.
    const QJsonObject bounded = measure("1e50");
    EXPECT_EQ(bounded, measure("4.41M"));
    EXPECT_NE(bounded, measure("4.4M"));
    const double filterDelay = 1.0 / (2.0 * std::numbers::pi * 4.41e6 * std::sin(std::numbers::pi / 20.0));
    EXPECT_NEAR(bounded["delay_s"].toDouble() - 0.5 / 44100.0, filterDelay, 1e-10);

    const auto spectrum = [&](const char* limit, const char* name) {
        const Result r = Render({"--view", "spectrum", "--limit", limit, "--size", "400x160", "-o", Out(name)});
        EXPECT_EQ(r.status, 0) << r.err;
        QFile f(Out(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };
    const QByteArray most = spectrum("4.41M", "most.png");
    EXPECT_FALSE(most.isEmpty());
    EXPECT_EQ(spectrum("1e300", "huge.png"), most);
    EXPECT_NE(spectrum("4M", "less.png"), most);
    EXPECT_EQ(spectrum("25k", "k.png"), spectrum("25000", "plain.png"));

    for (const char* zoom : {"1", "1e12", "1k", "2.5G"}) {
        const Result r = Render({"--view", "lab", "--error-zoom", zoom, "--size", "40x20", "-o", Out("z.png")});
        EXPECT_EQ(r.status, 0) << zoom << ": " << r.err;
    }
}

TEST_F(RenderLab, RefusesBadValuesAndWritesNothing)
{
    const std::vector<QStringList> cases = {
        {"--view", "spectra"},
        {"--view"},
        {"--limit", "0"},
        {"--limit", "inf"},
        {"--log=yes"},
        {"--quantiser", "floor"},
        {"--dither", "gaussian"},
        {"--dither", "TPDF"},
        {"--seed", "-1"},
        {"--seed", "18446744073709551616"},
        {"--seed", "1.5"},
        {"--seed", ""},
        {"--shaping", "second"},
        {"--filter", "bessel"},
        {"--filter", "Sinc"},
        {"--taps", "0"},
        {"--taps", "1025"},
        {"--taps", "12.5"},
        {"--taps", "64k"},
        {"--order", "0"},
        {"--order", "11"},
        {"--ripple", "0.05"},
        {"--ripple", "3.5"},
        {"--ripple", "nan"},
        {"--cutoff", "0"},
        {"--cutoff", "-100"},
        {"--cutoff", "inf"},
        {"--cutoff", "1e400"},
        {"--error-zoom", "x"},
        {"--error-zoom", "0.5"},
        {"--error-zoom", "-3"},
        {"--error-zoom", "2e12"},
        {"--error-zoom", "inf"},
        {"--cutoff", "20 k"},
        {"--cutoff", "20kHz"},
        {"--cutoff", "nan"},
        {"--limit", "1e400"},
        {"--limit", "1,5k"},
        {"--no-delay=yes"},
        {"--sound", "noise"},
        {"--sound", "output", "--seconds", "0"},
        {"--sound", "output", "--seconds", "61"},
        {"--sound", "output", "--rate", "7999"},
        {"--sound", "output", "--rate", "48000.5"},
        {"--sound", "input", "--frequency", "30e3"}, // above half the rate: cannot be written
        {"--sound", "output", "--measure"},
        {"--sound", "output", "--wav", "pcm8"},
        {"--sound", "output", "--wav"},
        {"--sweep", "20:96k"}, // a sweep is a sound's
        {"--sound", "output", "--sweep", "20"},
        {"--sound", "output", "--sweep", "0:96k"},
        {"--sound", "output", "--sweep", "20:inf"},
        {"--sound", "output", "--sweep", "20:96 k"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Result r = Render(QStringList(args) << "-o" << Out("out.file"));
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("Usage: corvelle-render"), std::string::npos) << r.err;
        EXPECT_FALSE(QFile::exists(Out("out.file")));
    }
    const Result measureWithFile = Render({"--measure", "-o", Out("out.file")});
    EXPECT_EQ(measureWithFile.status, 2);
    EXPECT_FALSE(QFile::exists(Out("out.file")));
}

// A tone swept from 100 Hz to 40 kHz over 2 s, sampled at 16 kHz: its alias rises to
// 8 kHz, falls back to 0 at 16 kHz, rises again, and so on, |f - k x fs| at every instant.
// Between two upward zero crossings of the file lies one cycle of that folded path, and the
// file is the same each time it is written.
TEST_F(RenderLab, SweepFollowsTheFoldedPathOfTheSweptTone)
{
    const QStringList args {"--sample-rate", "16000", "--sweep", "100:40k", "--seconds", "2", "--sound", "output",
        "--wav", "float"};
    const Result r = Render(QStringList(args) << "-o" << Out("sweep.wav"));
    ASSERT_EQ(r.status, 0) << r.err;
    const Result again = Render(QStringList(args) << "-o" << Out("again.wav"));
    ASSERT_EQ(again.status, 0) << again.err;
    QFile a(Out("sweep.wav")), b(Out("again.wav"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_TRUE(a.readAll() == b.readAll());

    const WavFile wav = ReadOut("sweep.wav");
    ASSERT_EQ(wav.samples.size(), 96000u);
    const std::vector<double>& x = wav.samples;
    constexpr double fs = 16000.0, rate = 48000.0;
    const auto f = [](double t) { return 100.0 * std::pow(400.0, t / 2.0); };
    const auto alias = [&](double t) { return std::fabs(f(t) - fs * std::round(f(t) / fs)); };
    // Simpson's rule over 64 steps.
    const auto cycles = [&](double t1, double t2) {
        const int n = 64;
        const double h = (t2 - t1) / n;
        double sum = alias(t1) + alias(t2);
        for (int i = 1; i < n; ++i)
            sum += (i % 2 ? 4.0 : 2.0) * alias(t1 + i * h);
        return sum * h / 3.0;
    };
    // Where the path folds (near a multiple of half the sample rate) the tone and its image
    // pass the sinc's edge together, and near 0 Hz a cycle spans the turn: those are left out.
    const auto nearFold = [&](double t) {
        const double halves = f(t) / (fs / 2.0);
        return std::fabs(halves - std::round(halves)) < 0.08 * std::round(halves) + 0.08;
    };
    std::vector<double> crossings;
    for (std::size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0 && x[i] >= 0.0)
            crossings.push_back((double(i - 1) + x[i - 1] / (x[i - 1] - x[i])) / rate);
    int checked = 0;
    for (std::size_t j = 1; j < crossings.size(); ++j) {
        const double t1 = crossings[j - 1], t2 = crossings[j];
        if (t1 < 0.025 || nearFold(t1) || nearFold(t2))
            continue;
        ASSERT_NEAR(cycles(t1, t2), 1.0, 0.03) << "from " << t1 << " s, at " << f(t1) << " Hz";
        ++checked;
    }
    EXPECT_GT(checked, 2500); // of some 3000 outside the folds
    // No step beyond the band-limited output's own slope, 2 pi (fs / 2) / fd x the level.
    double step = 0.0;
    for (std::size_t i = 1; i < x.size(); ++i)
        step = std::max(step, std::fabs(x[i] - x[i - 1]));
    EXPECT_LE(step, 2.0 * std::numbers::pi * 8000.0 / rate * std::pow(10.0, -12.0 / 20.0) * 1.05);
}

// The input of the same sweep is the tone itself: between two upward zero crossings lies
// one of its cycles, f0 L (e^(t2 / L) - e^(t1 / L)), L = S / ln(f1 / f0) (up to 8 kHz,
// six samples a cycle, where a straight line between two samples finds the crossing),
// and above half of --rate (24 kHz from 1.83 s on) it has faded out instead of folding back.
TEST_F(RenderLab, SweptInputFadesOutAboveHalfTheRate)
{
    const Result r = Render({"--sample-rate", "16000", "--sweep", "100:40k", "--seconds", "2", "--sound", "input",
        "--wav", "float", "-o", Out("input.wav")});
    ASSERT_EQ(r.status, 0) << r.err;
    const WavFile wav = ReadOut("input.wav");
    ASSERT_EQ(wav.samples.size(), 96000u);
    const std::vector<double>& x = wav.samples;
    constexpr double rate = 48000.0;
    const double l = 2.0 / std::log(400.0);
    const auto f = [&](double t) { return 100.0 * std::exp(t / l); };
    double last = 0.0;
    int checked = 0;
    for (std::size_t i = 1; i < x.size(); ++i) {
        if (!(x[i - 1] < 0.0 && x[i] >= 0.0))
            continue;
        const double t = (double(i - 1) + x[i - 1] / (x[i - 1] - x[i])) / rate;
        if (last > 0.025 && f(t) < 8000.0) {
            ASSERT_NEAR(100.0 * l * (std::exp(t / l) - std::exp(last / l)), 1.0, 0.03) << "at " << t << " s, " << f(t) << " Hz";
            ++checked;
        }
        last = t;
    }
    EXPECT_GT(checked, 2000);
    double power = 0.0;
    const std::size_t from = std::size_t(1.87 * rate), to = std::size_t(1.97 * rate); // 27 to 37 kHz, before the fade
    for (std::size_t i = from; i < to; ++i)
        power += x[i] * x[i];
    EXPECT_LT(10.0 * std::log10(2.0 * power / double(to - from)), -90.0);
}

TEST_F(RenderLab, HelpExplainsTheLabOptions)
{
    const Result r = Render({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* option : {"--view", "--filter", "zoh", "linear", "sinc", "butterworth", "chebyshev", "--taps",
             "--order", "--ripple", "--cutoff", "--no-delay", "--error-zoom", "--sound", "--seconds", "--rate",
             "--error-gain", "--measure", "samples_per_period", "nyquist_hz", "error_rms_db", "error_peak_db", "delay_s",
             "spectrum", "--limit", "--log", "--quantiser", "--dither", "rpdf", "tpdf", "--seed", "--shaping",
             "alias_hz", "images_hz", "sqnr_theory_db", "snr_measured_db", "clipped_samples", "--wav", "pcm16", "pcm24", "float",
             "clipped", "--quiet", "--sweep"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

// Every reconstruction of the table is reached by its --filter key, named in --help and in
// the message for a key that is none: each key gives figures of its own, and the default
// is the sinc's.
TEST_F(RenderLab, EveryReconstructionHasItsFilterKey)
{
    const std::string help = Render({"--help"}).out;
    const Result refused = Render({"--filter", "cubic", "--measure"});
    EXPECT_EQ(refused.status, 2);
    std::vector<std::pair<double, double>> figures;
    for (const dsp::ReconstructionRow& row : dsp::kReconstructionRows) {
        const std::string key(row.Key);
        SCOPED_TRACE(key);
        EXPECT_NE(help.find("\n                        " + key + " "), std::string::npos);
        EXPECT_NE(refused.err.find(key), std::string::npos) << refused.err;
        const QJsonObject r = Measure({"--frequency", "5e3", "--filter", QString::fromStdString(key)});
        const std::pair figure(r["error_rms_db"].toDouble(), r["delay_s"].toDouble());
        EXPECT_EQ(std::count(figures.begin(), figures.end(), figure), 0);
        figures.push_back(figure);
        if (row.Kind == dsp::ReconstructionKind::Sinc) {
            const QJsonObject byDefault = Measure({"--frequency", "5e3"});
            EXPECT_EQ(byDefault["error_rms_db"].toDouble(), figure.first);
            EXPECT_EQ(byDefault["delay_s"].toDouble(), figure.second);
        }
    }
}

// Every quantiser, dither and shaping of the tables is reached by its key and named in the
// message for a key that is none: each gives a measured SNR of its own.
TEST_F(RenderLab, EveryQuantiserDitherAndShapingHasItsKey)
{
    const auto keysOf = [](const auto& rows) {
        std::vector<std::string> keys;
        for (const auto& row : rows)
            keys.emplace_back(row.Key);
        return keys;
    };
    const std::pair<QString, std::vector<std::string>> options[] = {{"--quantiser", keysOf(dsp::kQuantizerRows)},
        {"--dither", keysOf(dsp::kDitherRows)}, {"--shaping", keysOf(dsp::kShapingRows)}};
    for (const auto& [option, keys] : options) {
        SCOPED_TRACE(option.toStdString());
        const Result refused = Render({option, "cubic", "--measure"});
        EXPECT_EQ(refused.status, 2);
        std::vector<double> snrs;
        for (const std::string& key : keys) {
            EXPECT_NE(refused.err.find(key), std::string::npos) << refused.err;
            const QJsonObject r = Measure({"--sample-rate", "48e3", "--frequency", "997", "--bits", "12", option,
                QString::fromStdString(key)});
            const double snr = r["snr_measured_db"].toDouble();
            EXPECT_EQ(std::count(snrs.begin(), snrs.end(), snr), 0) << key;
            snrs.push_back(snr);
        }
    }
}

// Every readout of the lab's table is in --measure's object, under its key, and named in
// --help.
TEST_F(RenderLab, EveryReadoutHasItsJsonKey)
{
    const std::string help = Render({"--help"}).out;
    const QJsonObject r = Measure({});
    for (const LabReadoutRow& row : kLabReadoutRows) {
        const std::string key(row.JsonKey);
        EXPECT_TRUE(r[QString::fromStdString(key)].isDouble()) << key;
        EXPECT_NE(help.find(key), std::string::npos) << key;
    }
}

TEST_F(RenderLab, TheErrorSoundIsTheReadoutRaisedByItsGain)
{
    // The error sound's RMS between its fades, from the WAV file by a plain sum, is
    // --measure's error_rms_db plus --error-gain within 1 dB where the error lies below
    // half of --rate: the hold of 50 Hz at 1 kHz (whose error is also the closed form
    // 1 - sin(wT) / (wT) of the tone's power), a Butterworth filter at 8 kHz with its
    // images at 7.5 and 8.5 kHz, and the sinc's quantisation error. A 16-bit error at no
    // gain is too quiet for 16 bits and comes as 24.
    struct Case {
        QStringList args;
        double gainDb;
        std::uint32_t bits;
    };
    const std::vector<Case> cases = {
        {{"--filter", "zoh", "--sample-rate", "1e3", "--frequency", "50"}, 6, 16},
        {{"--filter", "butterworth", "--sample-rate", "8e3", "--frequency", "500", "--no-delay"}, 20, 16},
        {{"--sample-rate", "44.1e3", "--frequency", "1e3", "--bits", "16"}, 0, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const double readout = Measure(c.args)["error_rms_db"].toDouble();
        const Result r = Render(QStringList(c.args) << "--sound" << "error" << "--error-gain"
                                                    << QString::number(c.gainDb) << "-o" << Out("e.wav"));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const WavFile wav = ReadOut("e.wav");
        EXPECT_EQ(wav.bits, c.bits);
        ASSERT_EQ(wav.samples.size(), 96000u);
        EXPECT_NEAR(RmsDb(wav.samples, 48000), readout + c.gainDb, 1.0);
    }
    const double wt = 2 * std::numbers::pi * 50.0 / 1000.0;
    EXPECT_NEAR(Measure(cases[0].args)["error_rms_db"].toDouble(), 10 * std::log10(2 * (1 - std::sin(wt) / wt)), 0.1);
}

TEST_F(RenderLab, TheAnswerThatFlipsIsHeard)
{
    // A 10 kHz tone with the sinc, 24 bits at half the device's rate against 16 bits at
    // its rate (65536 Hz, at which every instant is an exact multiple of half a sample
    // period): the error sounds lie as far apart as the readouts, about 47 dB, and the
    // quieter is written as floats.
    const QStringList fine = {"--sample-rate", "32768", "--frequency", "10e3", "--bits", "24"};
    const QStringList coarse = {"--sample-rate", "65536", "--frequency", "10e3", "--bits", "16"};
    const double apart = Measure(coarse)["error_rms_db"].toDouble() - Measure(fine)["error_rms_db"].toDouble();
    EXPECT_NEAR(apart, 47.0, 1.5);
    const QStringList sound = {"--sound", "error", "--rate", "65536", "--seconds", "1"};
    ASSERT_EQ(Render(QStringList(fine) << sound << "-o" << Out("fine.wav")).status, 0);
    ASSERT_EQ(Render(QStringList(coarse) << sound << "-o" << Out("coarse.wav")).status, 0);
    const WavFile f = ReadOut("fine.wav"), c = ReadOut("coarse.wav");
    EXPECT_EQ(f.formatTag, 3u);
    EXPECT_EQ(c.bits, 24u);
    EXPECT_NEAR(RmsDb(c.samples, 65536) - RmsDb(f.samples, 65536), apart, 1.0);
}

TEST_F(RenderLab, ALongSoundTellsItsProgressOnATerminalOnly)
{
    // Some seconds of work (10 s of the sinc with 1024 samples a side, at a sample rate
    // that is not a whole number, whose instants share no phases): piped, standard error
    // holds nothing; on a terminal (a pseudo-terminal, from bsdutils' script) a line that
    // counts up to 100 %, and nothing with --quiet. Every run writes the same file.
    const QStringList slow
        = {"--sample-rate", "44100.5", "--taps", "1024", "--sound", "output", "--seconds", "10", "--wav", "pcm16"};
    const Result piped = Render(QStringList(slow) << "-o" << Out("piped.wav"));
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.err, "");

    const auto onTerminal = [&](const QStringList& args) {
        QString command = "'" + QString(CORVELLE_RENDER) + "'";
        for (const QString& a : args)
            command += " '" + a + "'";
        QProcess p;
        return RunTool(p, "script", {"-q", "-e", "-c", command, "/dev/null"});
    };
    const Result shown = onTerminal(QStringList(slow) << "-o" << Out("shown.wav"));
    ASSERT_EQ(shown.status, 0) << shown.out << shown.err;
    EXPECT_NE(shown.out.find("corvelle-render: making the sound,"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("making the sound, 100%"), std::string::npos) << shown.out;
    const Result quiet = onTerminal(QStringList(slow) << "--quiet" << "-o" << Out("quiet.wav"));
    ASSERT_EQ(quiet.status, 0) << quiet.out << quiet.err;
    EXPECT_EQ(quiet.out, "");

    QFile a(Out("piped.wav")), b(Out("shown.wav")), c(Out("quiet.wav"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && c.open(QIODevice::ReadOnly));
    const QByteArray bytes = a.readAll();
    EXPECT_EQ(bytes.size(), 44 + 2 * 480000);
    EXPECT_TRUE(bytes == b.readAll());
    EXPECT_TRUE(bytes == c.readAll());
}

TEST_F(RenderLab, ASoundWrittenAsItIsMadeIsTheFileOfTheWholeSound)
{
    // With --wav the samples go to the file block by block; without, they are held to
    // choose the format: the same bytes. A file that cannot be written is named before
    // any work, and a fault in the sound leaves the old file as it was.
    const QStringList sound = {"--filter", "butterworth", "--sound", "error", "--error-gain", "40", "--seconds", "1.5"};
    ASSERT_EQ(Render(QStringList(sound) << "-o" << Out("held.wav")).status, 0);
    ASSERT_EQ(Render(QStringList(sound) << "--wav" << "pcm16" << "-o" << Out("streamed.wav")).status, 0);
    QFile held(Out("held.wav")), streamed(Out("streamed.wav"));
    ASSERT_TRUE(held.open(QIODevice::ReadOnly) && streamed.open(QIODevice::ReadOnly));
    const QByteArray bytes = held.readAll();
    EXPECT_EQ(bytes.size(), 44 + 2 * 72000);
    EXPECT_TRUE(bytes == streamed.readAll());
    EXPECT_EQ(ReadOut("streamed.wav").samples.size(), 72000u);

    const Result missing = Render(QStringList(sound) << "-o" << Out("no/such/folder.wav"));
    EXPECT_EQ(missing.status, 3);
    EXPECT_NE(missing.err.find("No such file or directory"), std::string::npos) << missing.err;

    const Result fault
        = Render({"--sound", "error", "--error-gain", "1e4", "--seconds", "0.1", "--wav", "float", "-o", Out("held.wav")});
    EXPECT_NE(fault.status, 0) << fault.err;
    held.close();
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    EXPECT_TRUE(held.readAll() == bytes);
    EXPECT_EQ(QDir(Out("")).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(RenderLab, SoundsBeyondFullScaleAreClippedAndSaySo)
{
    // Amplitude 8 at -12 dB peaks at 2 times full scale: the samples beyond are written at
    // full scale, and standard error says how many; the exit status stays 0.
    const Result r = Render({"--amplitude", "8", "--sound", "input", "-o", Out("loud.wav")});
    EXPECT_EQ(r.status, 0);
    std::smatch m;
    const std::regex said("corvelle-render: (\\d+) of 96000 samples clipped at full scale\n");
    ASSERT_TRUE(std::regex_match(r.err, m, said)) << r.err;
    const WavFile wav = ReadOut("loud.wav");
    const auto railed = std::size_t(std::count_if(wav.samples.begin(), wav.samples.end(),
        [](double v) { return std::fabs(v) == 1.0; }));
    EXPECT_EQ(std::stoul(m[1].str()), railed);
    EXPECT_GT(railed, 96000u * 6 / 10);

    // Each format writes the same sound, within its rounding.
    for (const char* format : {"pcm16", "pcm24", "float"}) {
        SCOPED_TRACE(format);
        const Result w = Render({"--sound", "output", "--seconds", "0.1", "--wav", format, "-o", Out("w.wav")});
        ASSERT_EQ(w.status, 0) << w.err;
        EXPECT_EQ(w.err, "");
        const WavFile written = ReadOut("w.wav");
        EXPECT_EQ(written.bits, std::string(format) == "pcm16" ? 16u : std::string(format) == "pcm24" ? 24u : 32u);
        EXPECT_EQ(written.formatTag, std::string(format) == "float" ? 3u : 1u);
        ASSERT_EQ(written.samples.size(), 4800u);
        Render({"--sound", "output", "--seconds", "0.1", "--wav", "float", "-o", Out("f.wav")});
        const WavFile reference = ReadOut("f.wav");
        for (std::size_t i = 0; i < written.samples.size(); ++i)
            ASSERT_NEAR(written.samples[i], reference.samples[i], 0.5 / 32767.0 + 1e-7) << i;
    }
}
