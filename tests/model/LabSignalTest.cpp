// The lab's signals beyond the sine: the partials, aliases and SINAD of a square wave with
// and without the anti-aliasing filter, the filter's response and filtered input in the
// views, and the input sound without the partials that a device cannot hold.
#include "model/LabSignal.h"
#include "model/LabSound.h"
#include "model/LabSpectrum.h"
#include "model/LabView.h"
#include "model/LabLabels.h"
#include "gfx/Canvas.h"

#include "dsp/Recording.h"
#include "dsp/Wav.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr TColor kGuide = RGB(0x12, 0x34, 0x56);

SignalParameters Tone(double fs, double f, double amplitude, double bits, double cycles = 10.0)
{
    return SignalParameters{fs, f, amplitude, 0.0, cycles, cycles * fs / f, bits, 1.0, true, true, false, false};
}

LabSettings Square(dsp::AntiAliasKind filter = dsp::AntiAliasKind::None, int order = 8, double cutoffHz = 3500.0)
{
    LabSettings s;
    s.Signal.Kind = dsp::SignalKind::Square;
    s.AntiAlias.Kind = filter;
    s.AntiAlias.Order = order;
    s.AntiAlias.CutoffHz = cutoffHz;
    return s;
}

// |H| of the Butterworth low-pass: 1 / sqrt(1 + (f / fc)^(2N)).
double ButterworthGain(int order, double cutoffHz, double hz) { return 1.0 / std::sqrt(1.0 + std::pow(hz / cutoffHz, 2 * order)); }

struct Surface {
    Surface(int width, int height) : image(width, height, QImage::Format_RGB32), canvas(&image)
    {
        image.fill(ColorToPixel(kGuide));
    }
    TColor At(int x, int y) const { return canvas.Pixel(x, y).value_or(kGuide); }
    int Count(TColor color) const
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += At(x, y) == color;
        return n;
    }
    QImage image;
    TCanvas canvas;
};

TEST(LabSignal, ASquareWavesPartialsAliasesAndSinadWithAndWithoutTheFilter)
{
    // 1 kHz at 8 kHz, amplitude 0.5 so that nothing clips, 24 bits through the sinc.
    const SignalParameters p = Tone(8000, 1000, 0.5, 24);
    const double fs = 8000.0;

    // No filter: 500 odd harmonics up to 999 kHz, of which all from 5 kHz on fold into the
    // band. The error holds at least every partial above 4 kHz (the output has none
    // there), so the SINAD is at most the power's ratio to theirs.
    const LabSettings plain = Square();
    const LabSignalFigures unfiltered = MeasureLabSignal(p, plain, MeasureLab(p, plain));
    EXPECT_EQ(FormatLabSignal(p, plain), "Square, 500 partials up to 999 kHz");
    EXPECT_EQ(FormatLabSignal(p, LabSettings{}), "");
    EXPECT_EQ(unfiltered.PartialCount, 500u);
    ASSERT_EQ(unfiltered.Partials.size(), 500u);
    EXPECT_EQ(unfiltered.AliasesInBand, std::optional<std::size_t>(498));
    double total = 0.0, above = 0.0;
    for (int n = 1; n <= 999; n += 2) {
        const double a = 2.0 / (kPi * n); // 4 / (pi n) x 0.5
        total += a * a / 2.0;
        if (n * 1000.0 > fs / 2.0)
            above += a * a / 2.0;
    }
    EXPECT_LT(unfiltered.SinadDb, 10.0 * std::log10(total / above) + 0.1);
    EXPECT_GT(unfiltered.SinadDb, 0.0);

    // The brickwall at 3.5 kHz keeps 1 and 3 kHz, which the sinc gives back to within its
    // own error: the SINAD is far above 100 dB, and nothing folds.
    const LabSettings ideal = Square(dsp::AntiAliasKind::Ideal);
    const LabSignalFigures kept = MeasureLabSignal(p, ideal, MeasureLab(p, ideal));
    EXPECT_EQ(kept.PartialCount, 500u);
    ASSERT_EQ(kept.Partials.size(), 2u);
    EXPECT_EQ(kept.AliasesInBand, std::optional<std::size_t>(0));
    EXPECT_GT(kept.SinadDb, 100.0);

    // The 8th-order Butterworth lets through the partials above 4 kHz at 4 / (pi n) x |H|:
    // those above -120 dB fold.
    const LabSettings butterworth = Square(dsp::AntiAliasKind::Butterworth);
    const LabSignalFigures filtered = MeasureLabSignal(p, butterworth, MeasureLab(p, butterworth));
    std::size_t folding = 0;
    for (int n = 5; n <= 999; n += 2)
        folding += 20.0 * std::log10(2.0 / (kPi * n) * ButterworthGain(8, 3500.0, n * 1000.0)) > -120.0;
    EXPECT_EQ(filtered.AliasesInBand, std::optional<std::size_t>(folding));
    EXPECT_GT(folding, 2u);
    ASSERT_EQ(filtered.Partials.size(), 500u);
    for (std::size_t i = 0; i < 6; ++i) {
        const double n = double(2 * i + 1);
        EXPECT_NEAR(filtered.Partials[i].LevelDb,
            20.0 * std::log10(2.0 / (kPi * n) * ButterworthGain(8, 3500.0, n * 1000.0)), 1e-9)
            << n;
    }
    EXPECT_GT(filtered.SinadDb, unfiltered.SinadDb);
}

TEST(LabSignal, TheTimeViewDrawsTheFilteredInputBesideTheIdealOne)
{
    const SignalParameters p = Tone(8000, 1000, 0.5, 16, 3);
    for (const auto filter : {dsp::AntiAliasKind::None, dsp::AntiAliasKind::Butterworth}) {
        const bool filtered = filter != dsp::AntiAliasKind::None;
        SCOPED_TRACE(filtered ? "filtered" : "plain");
        Surface surface(600, 200);
        LabViewReport report;
        PaintLabView(surface.canvas, 600, 200, p, Square(filter), 1, &report);
        std::vector<std::string> names;
        for (const LabLegendEntry& e : report.Legend)
            names.push_back(e.Name);
        EXPECT_EQ(std::find(names.begin(), names.end(), "filtered") != names.end(), filtered);
        EXPECT_EQ(surface.Count(kLabFilteredColor) > 200, filtered);
        // The ideal square's flat tops at +0.5 and -0.5 are drawn either way.
        EXPECT_GT(surface.Count(kLabInputColor), 200);
    }
}

TEST(LabSignal, TheSpectrumDrawsTheAntiAliasingFiltersResponse)
{
    // The plot's rows from +10 dB at its top to -180 dB (the floor of 16 bits over 16384
    // samples less 30 dB, in steps of 20) at its last; its columns from 0 to 3 x 8 kHz.
    const int W = 600, H = 300;
    const SignalParameters p = Tone(8000, 1000, 0.5, 16);
    const double limit = 24000.0;
    Surface plain(W, H), surface(W, H);
    PaintLabSpectrum(plain.canvas, W, H, p, Square());
    EXPECT_EQ(plain.Count(kLabFilteredColor), 0);
    LabViewReport report;
    PaintLabSpectrum(surface.canvas, W, H, p, Square(dsp::AntiAliasKind::Butterworth), 1, &report);
    const TRect plot = report.Plot;
    const auto rowOf = [&](double db) { return plot.Top + int((10.0 - db) / 190.0 * double(plot.Bottom - plot.Top - 1)); };
    int checked = 0;
    for (int c = 1; c < int(plot.Width()); c += 7) {
        const double hz = (c + 0.5) / double(plot.Width()) * limit;
        const double db = 20.0 * std::log10(ButterworthGain(8, 3500.0, hz));
        if (db < -110.0) // the theory's dotted floor and its label lie below
            continue;
        const int row = rowOf(db), x = plot.Left + c;
        bool found = false;
        for (int y = row - 1; y <= row + 1; ++y)
            found = found || surface.At(x, y) == kLabFilteredColor;
        EXPECT_TRUE(found) << c << " " << hz << " Hz " << db << " dB";
        ++checked;
    }
    EXPECT_GT(checked, 10);
}

TEST(LabSignal, TheInputSoundLeavesOutThePartialsThatTheDeviceCannotHold)
{
    // A 1 kHz square at 48 kHz: the device holds its odd harmonics below 24 kHz only.
    const SignalParameters p = Tone(48000, 1000, 0.5, 16);
    LabSoundRequest request;
    request.Kind = dsp::SoundKind::Input;
    request.Seconds = 0.1;
    request.DeviceRateHz = 48000;
    const std::vector<double> sound = LabSoundSamples(p, Square(), request);
    ASSERT_EQ(sound.size(), 4800u);
    const double gain = std::pow(10.0, -12.0 / 20.0);
    for (std::size_t m : {1500u, 2000u, 2401u, 3000u}) {
        const double t = double(m) / 48000.0;
        double want = 0.0;
        for (int n = 1; n * 1000 < 24000; n += 2)
            want += 2.0 / (kPi * n) * std::sin(2.0 * kPi * n * 1000.0 * t);
        EXPECT_NEAR(sound[m], gain * want, 1e-12) << m;
    }
}

TEST(LabSignal, TheSettingsCheckTheSignalsAndTheFiltersValues)
{
    const auto problem = [](auto change) {
        LabSettings s;
        change(s);
        return LabSettingsProblem(s);
    };
    EXPECT_EQ(problem([](LabSettings&) {}), "");
    // A value that the chosen signal or filter does not read is not checked.
    EXPECT_EQ(problem([](LabSettings& s) { s.Signal.Harmonics = 0; }), "");
    EXPECT_NE(problem([](LabSettings& s) {
        s.Signal.Kind = dsp::SignalKind::Harmonics;
        s.Signal.Harmonics = 1001;
    }), "");
    EXPECT_NE(problem([](LabSettings& s) {
        s.Signal.Kind = dsp::SignalKind::Pulse;
        s.Signal.DutyPercent = 0.5;
    }), "");
    EXPECT_NE(problem([](LabSettings& s) {
        s.Signal.Kind = dsp::SignalKind::TwoTone;
        s.Signal.SecondFrequencyHz = 0.0;
    }), "");
    EXPECT_NE(problem([](LabSettings& s) {
        s.AntiAlias.Kind = dsp::AntiAliasKind::Chebyshev;
        s.AntiAlias.RippleDb = 5.0;
    }), "");
    EXPECT_NE(problem([](LabSettings& s) {
        s.AntiAlias.Kind = dsp::AntiAliasKind::Ideal;
        s.AntiAlias.CutoffHz = -1.0;
    }), "");
}

TEST(LabSignal, TheSameSeedGivesTheSameNoiseAndItsBandEndsAt1MHz)
{
    const SignalParameters p = Tone(44100, 1000, 0.5, 16);
    LabSettings white;
    white.Signal.Kind = dsp::SignalKind::Noise;
    LabSettings other = white;
    other.Seed = 2;
    const dsp::Signal a = LabIdealSignal(p, white), b = LabIdealSignal(p, white), c = LabIdealSignal(p, other);
    ASSERT_EQ(a.Partials().size(), 1000u); // 1 kHz to 1 MHz
    EXPECT_EQ(a.HighestHz(), 1e6);
    int same = 0;
    double power = 0.0;
    for (std::size_t i = 0; i < a.Partials().size(); ++i) {
        EXPECT_EQ(a.Partials()[i].PhaseRadians, b.Partials()[i].PhaseRadians);
        same += a.Partials()[i].PhaseRadians == c.Partials()[i].PhaseRadians;
        EXPECT_EQ(a.Partials()[i].FrequencyHz, 1000.0 * double(i + 1));
        power += a.Partials()[i].Amplitude * a.Partials()[i].Amplitude / 2.0;
    }
    EXPECT_EQ(same, 0);
    // The RMS of a sine of amplitude 0.5, the power spread evenly (white) ...
    EXPECT_NEAR(power, 0.125, 1e-12);
    EXPECT_EQ(a.Partials()[0].Amplitude, a.Partials()[999].Amplitude);
    // ... or equally in each octave (pink): 100 to 199 hold what 400 to 799 do.
    LabSettings pink = white;
    pink.Signal.Colour = dsp::NoiseColour::Pink;
    const dsp::Signal q = LabIdealSignal(p, pink);
    const auto octave = [&](std::size_t from, std::size_t to) {
        double sum = 0.0;
        for (std::size_t n = from; n < to; ++n)
            sum += q.Partials()[n - 1].Amplitude * q.Partials()[n - 1].Amplitude;
        return sum;
    };
    EXPECT_NEAR(octave(100, 200) / octave(400, 800), 1.0, 0.01);
    // The phases spread over the turn: their mean resultant is small.
    std::complex<double> mean = 0.0;
    for (const dsp::Tone& t : a.Partials())
        mean += std::polar(1.0, t.PhaseRadians) / double(a.Partials().size());
    EXPECT_LT(std::abs(mean), 0.1);
}

} // namespace

namespace {

// A chirp from 200 Hz to 3 kHz over 0.2 s at 44.1 kHz, written as a 24-bit WAV file.
double Chirp(double t) { return 0.6 * std::sin(2.0 * kPi * (200.0 * t + 0.5 * 14000.0 * t * t)); }

std::shared_ptr<const dsp::Recording> ChirpRecording(const QTemporaryDir& dir)
{
    std::vector<double> samples(8820);
    for (std::size_t n = 0; n < samples.size(); ++n)
        samples[n] = Chirp(double(n) / 44100.0);
    const std::string path = dir.filePath("chirp.wav").toStdString();
    QFile f(QString::fromStdString(path));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    const std::string bytes = dsp::EncodeWav(samples, 44100, dsp::WavFormat::Pcm24);
    f.write(bytes.data(), qint64(bytes.size()));
    f.close();
    const dsp::RecordingRead read = dsp::ReadRecording(path);
    EXPECT_TRUE(read.Recording) << read.Problem;
    return read.Recording;
}

} // namespace

TEST(LabSignal, ARecordingIsSampledAndPlayedAsTheSignalItHolds)
{
    QTemporaryDir dir;
    LabSettings s;
    s.Recording = ChirpRecording(dir);
    ASSERT_TRUE(s.Recording);
    // Sampled at 8 kHz with 16 bits, at the main window's amplitude 0.5 as its gain; the
    // main window's frequency sets nothing.
    const SignalParameters p = Tone(8000, 1000, 0.5, 16);
    const dsp::SampledTone tone = LabTone(p, s);
    for (std::int64_t n : {100, 333, 1000, 1500})
        EXPECT_NEAR(tone.Sample(n), 0.5 * Chirp(double(n) / 8000.0), 1.0 / 32768.0) << n;
    const LabReadouts r = MeasureLab(p, s);
    EXPECT_EQ(FormatLabSignal(p, s), "chirp.wav: 0.2 s at 44.1 kHz, 1 channel; the main window's frequency and phase set nothing");
    EXPECT_TRUE(std::isnan(r.SamplesPerPeriod));
    EXPECT_FALSE(MeasureLabNoise(p, s).AliasHz);
    const LabSignalFigures figures = MeasureLabSignal(p, s, r);
    EXPECT_EQ(figures.PartialCount, 0u);
    EXPECT_FALSE(figures.AliasesInBand);
    // The SINAD against the recording's power over the error's span (10 cycles of 1 kHz at
    // 8 kHz: 80 samples there, 441 of the recording's), worked out from the chirp itself.
    double power = 0.0;
    for (int n = 0; n < 441; ++n)
        power += 0.25 * Chirp(n / 44100.0) * Chirp(n / 44100.0) / 441.0;
    EXPECT_NEAR(figures.SinadDb, 10.0 * std::log10(power / 0.5) - r.ErrorRmsDb, 0.01);

    // Played at 48 kHz: the chirp between the recording's samples, at the level.
    LabSoundRequest request;
    request.Kind = dsp::SoundKind::Input;
    request.Seconds = 0.2;
    EXPECT_TRUE(AdviseLabSound(Tone(8000, 30000, 0.5, 16), s, request).Playable);
    const std::vector<double> sound = LabSoundSamples(p, s, request);
    const double gain = std::pow(10.0, -12.0 / 20.0) * 0.5;
    for (std::size_t m : {2000u, 4321u, 7000u})
        EXPECT_NEAR(sound[m], gain * Chirp(double(m) / 48000.0), 1e-5) << m;

    // It takes the brickwall or no filter in front: an analog one would need its past.
    s.AntiAlias.Kind = dsp::AntiAliasKind::Butterworth;
    EXPECT_NE(LabSettingsProblem(s), "");
    s.AntiAlias.Kind = dsp::AntiAliasKind::Ideal;
    EXPECT_EQ(LabSettingsProblem(s), "");
}
