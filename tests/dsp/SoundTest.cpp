// The output as the sound device plays it, measured by a direct DFT of the samples: the
// tone (or its alias) at the level of the reconstruction's response, the images that lie
// below half the device's rate as well, and nothing that an image above it would fold to.
// The error as the device plays it, against closed forms and direct sums of its power.
#include "dsp/Sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
using Kind = dsp::ReconstructionKind;

// The amplitude of the component at frequencyHz over a whole number of its periods.
double Amplitude(const std::vector<double>& x, double rate, double frequencyHz)
{
    std::complex<double> sum = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
        sum += x[i] * std::polar(1.0, -2.0 * kPi * frequencyHz * double(i) / rate);
    return 2.0 * std::abs(sum) / double(x.size());
}

double Db(double ratio) { return 20.0 * std::log10(ratio); }

double Sinc(double x) { return x == 0.0 ? 1.0 : std::sin(kPi * x) / (kPi * x); }

dsp::ReconstructionSettings SettingsOf(Kind kind)
{
    dsp::ReconstructionSettings s;
    s.Kind = kind;
    s.FilterOrder = 4;
    return s;
}

const char* NameOf(Kind kind)
{
    switch (kind) {
    case Kind::ZeroOrderHold:
        return "hold";
    case Kind::Linear:
        return "linear";
    case Kind::Sinc:
        return "sinc";
    case Kind::Butterworth:
        return "Butterworth";
    case Kind::Chebyshev:
        return "Chebyshev";
    }
    return "";
}

TEST(DspSound, NoImageAboveHalfTheDeviceRateFoldsIntoItsBand)
{
    // 1 s at 48 kHz: every frequency here is a whole number of hertz, so each component is
    // measured alone. The tone's level is the reconstruction's response at its frequency:
    // sinc(f / fs) for the hold, its square for the lines, the hold's times |H| for the
    // Butterworth filters, |H|^2 = 1 / (1 + (f / fc)^(2 order)). A first-order filter with
    // a cutoff far above the sample rate lets the hold's images reach furthest.
    struct Case {
        double toneHz, heardHz;
        std::vector<double> foldedHz; // where images above 24 kHz would fold to
    };
    struct Reconstruction {
        Kind kind;
        int order;
        double cutoffHz; // 0: half the sample rate
    };
    const double fs = 44100.0, fd = 48000.0;
    const Case cases[] = {
        // 36.1, 52.1, 80.2 and 124.3 kHz
        {8000.0, 8000.0, {11900.0, 4100.0, 15800.0, 19700.0}},
        // 30 and 58.2 kHz
        {30000.0, 14100.0, {18000.0, 10200.0}},
    };
    const Reconstruction reconstructions[] = {{Kind::ZeroOrderHold, 0, 0.0}, {Kind::Linear, 0, 0.0},
        {Kind::Sinc, 0, 0.0}, {Kind::Butterworth, 4, 0.0}, {Kind::Chebyshev, 4, 0.0}, {Kind::Butterworth, 1, 0.0},
        {Kind::Butterworth, 1, 1e6}, {Kind::Butterworth, 1, 1e50}};
    for (const Reconstruction& rec : reconstructions) {
        dsp::ReconstructionSettings settings = SettingsOf(rec.kind);
        if (rec.order > 0)
            settings.FilterOrder = rec.order;
        if (rec.cutoffHz > 0.0)
            settings.CutoffHz = rec.cutoffHz;
        const double cutoff = rec.cutoffHz > 0.0 ? rec.cutoffHz : fs / 2;
        for (const Case& c : cases) {
            const std::string name = std::string(NameOf(rec.kind)) + " " + std::to_string(rec.order) + ", fc "
                + std::to_string(cutoff) + ", " + std::to_string(int(c.toneHz)) + " Hz";
            const dsp::SampledTone tone{dsp::Tone{c.toneHz, 1.0, 0.4}, fs, dsp::Quantizer::Unquantized()};
            const auto out = dsp::DeviceOutput(tone, settings, fd, 48000);
            ASSERT_EQ(out.size(), 48000u);
            const double level = Amplitude(out, fd, c.heardHz);
            const double hold = std::fabs(Sinc(c.heardHz / fs));
            double expected = 1.0;
            if (rec.kind == Kind::ZeroOrderHold)
                expected = hold;
            else if (rec.kind == Kind::Linear)
                expected = hold * hold;
            else if (rec.kind == Kind::Butterworth)
                expected = hold / std::sqrt(1.0 + std::pow(c.heardHz / cutoff, 2.0 * rec.order));
            // The filters are taken at some 9 times the device's rate: what folds onto the
            // tone from beyond half that changes its level by up to 0.02 dB at 14 kHz.
            if (rec.kind != Kind::Chebyshev)
                EXPECT_NEAR(Db(level), Db(expected), rec.order > 0 ? 0.03 : 0.01) << name;
            else
                EXPECT_GT(level, 0.3) << name;
            for (double f : c.foldedHz)
                EXPECT_LT(Db(Amplitude(out, fd, f) / level), -80.0) << name << ", at " << f << " Hz";
        }
    }
}

TEST(DspSound, ImagesBelowHalfTheDeviceRateAreHeard)
{
    // 10 kHz sampled at 16 kHz: the alias at 6 kHz and the image at 10 kHz both lie below
    // 24 kHz; under the hold each has the level sinc(f / fs) of the hold's droop.
    const double fs = 16000.0, fd = 48000.0;
    const dsp::SampledTone tone{dsp::Tone{10000.0, 1.0, 0.0}, fs, dsp::Quantizer::Unquantized()};
    const auto held = dsp::DeviceOutput(tone, SettingsOf(Kind::ZeroOrderHold), fd, 48000);
    for (double f : {6000.0, 10000.0})
        EXPECT_NEAR(Db(Amplitude(held, fd, f)), Db(std::fabs(Sinc(f / fs))), 0.01) << f;

    // With the delay taken away the shift moves the output back in time, not its levels:
    // the 6 kHz alias of the hold keeps its level and its phase becomes the tone's.
    dsp::ReconstructionSettings aligned = SettingsOf(Kind::ZeroOrderHold);
    aligned.RemoveDelay = true;
    const auto shifted = dsp::DeviceOutput(tone, aligned, fd, 48000);
    std::complex<double> a = 0.0;
    for (std::size_t i = 0; i < shifted.size(); ++i)
        a += shifted[i] * std::polar(1.0, -2.0 * kPi * 6000.0 * double(i) / fd);
    // The samples of sin(2 pi 10k t) are those of -sin(2 pi 6k t): the alias's phase is
    // -pi/2 - pi (a sine's DFT phase is -pi/2, and the sign flips it).
    EXPECT_NEAR(Db(2.0 * std::abs(a) / double(shifted.size())), Db(Sinc(6000.0 / fs)), 0.01);
    EXPECT_NEAR(std::remainder(std::arg(a) - (-kPi / 2 - kPi), 2 * kPi), 0.0, 1e-6);
}

TEST(DspSound, AHighSampleRateFoldsNoImageEither)
{
    // At 410 kHz the hold and the lines are taken at the sample rate itself: the images at
    // 402 and 418 kHz would fold to 18 and 14 kHz.
    const double fs = 410000.0, fd = 48000.0;
    const dsp::SampledTone tone{dsp::Tone{8000.0, 1.0, 0.2}, fs, dsp::Quantizer::Unquantized()};
    for (Kind kind : {Kind::ZeroOrderHold, Kind::Linear, Kind::Butterworth}) {
        const auto out = dsp::DeviceOutput(tone, SettingsOf(kind), fd, 48000);
        const double hold = Sinc(8000.0 / fs);
        const double expected = kind == Kind::ZeroOrderHold ? hold
            : kind == Kind::Linear                          ? hold * hold
                                   : hold / std::sqrt(1.0 + std::pow(8000.0 / (fs / 2), 8.0));
        const double level = Amplitude(out, fd, 8000.0);
        EXPECT_NEAR(Db(level), Db(expected), 0.01) << NameOf(kind);
        for (double f : {18000.0, 14000.0})
            EXPECT_LT(Db(Amplitude(out, fd, f) / level), -80.0) << NameOf(kind) << ", at " << f << " Hz";
    }
}

TEST(DspSound, TheBandLimitedOutputOfAGigahertzRateIsTheQuantisedTone)
{
    // 1 kHz sampled at 1 GHz with 8 bits: the samples change level only every thousand or
    // so, and the output heard at 48 kHz is the quantised tone at each instant, the
    // staircase Q(A sin(w t + phi)), however many samples a side the sinc is asked for: it
    // holds the tone at its level and phase, and the staircase's error.
    const double fs = 1e9, fd = 48000.0, f = 1000.0, amplitude = 0.9, phase = 0.3;
    const dsp::Quantizer quantizer = dsp::Quantizer::NearestRule(8);
    const double q = quantizer.Step;
    const dsp::SampledTone tone{dsp::Tone{f, amplitude, phase}, fs, quantizer};
    std::vector<double> staircase(48000);
    for (std::size_t i = 0; i < staircase.size(); ++i)
        staircase[i] = q * std::round(amplitude * std::sin(2 * kPi * f * double(i) / fd + phase) / q);
    const auto component = [&](const std::vector<double>& x) {
        std::complex<double> a = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i)
            a += x[i] * std::polar(1.0, -2.0 * kPi * f * double(i) / fd);
        return a * (2.0 / double(x.size()));
    };
    const std::complex<double> expected = component(staircase);
    // The DFT of A sin(w t + phi) has the phase phi - pi / 2; the staircase's error moves
    // it by about q.
    EXPECT_NEAR(std::abs(expected), amplitude, q);
    EXPECT_NEAR(std::remainder(std::arg(expected) - (phase - kPi / 2), 2 * kPi), 0.0, q);
    for (int taps : {1024, 128, 16}) {
        dsp::ReconstructionSettings settings = SettingsOf(Kind::Sinc);
        settings.SincTaps = taps;
        const auto out = dsp::DeviceOutput(tone, settings, fd, 48000);
        ASSERT_EQ(out.size(), 48000u);
        EXPECT_LT(std::abs(component(out) - expected), 1e-3 * q) << taps;
        double worst = 0.0, power = 0.0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            worst = std::max(worst, std::fabs(out[i] - staircase[i]));
            power += std::pow(out[i] - staircase[i], 2);
        }
        // Only an instant near a step of the staircase lies between its levels.
        EXPECT_LT(worst, q) << taps;
        EXPECT_LT(std::sqrt(power / double(out.size())), 0.1 * q) << taps;
    }
}

// The RMS of the samples between the fades, relative to a full-scale sine's (1 / sqrt 2).
double RmsDb(const std::vector<double>& x, double deviceRateHz)
{
    const auto fade = std::size_t(0.020 * deviceRateHz) + 1;
    double power = 0.0;
    for (std::size_t i = fade; i + fade < x.size(); ++i)
        power += x[i] * x[i];
    return 10.0 * std::log10(2.0 * power / double(x.size() - 2 * fade));
}

// The power of x - Q(x) over the samples of seconds s, Q rounding to the nearest multiple
// of the step 2 / 2^bits: the mean square of a band-limited signal's samples is its power.
double QuantisationErrorDb(const dsp::Tone& tone, double fs, double bits, double seconds)
{
    const double q = 2.0 / std::pow(2.0, bits);
    const auto n = std::size_t(seconds * fs);
    double power = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = tone.Amplitude * std::sin(2 * kPi * tone.FrequencyHz * double(i) / fs + tone.PhaseRadians);
        power += std::pow(q * std::round(x / q) - x, 2);
    }
    return 10.0 * std::log10(2.0 * power / double(n));
}

TEST(DspSound, TheErrorSoundIsTheErrorAtItsTrueSizeRaisedByItsGain)
{
    // The error sound's RMS between its fades, relative to a full-scale sine, is the
    // error's RMS in dB plus the gain, at any level, where the error lies below half the
    // device's rate. The references, for a tone of amplitude 1 (0.9 quantised):
    //   sinc, sample rate up to the device's: the quantisation error's power, a direct sum
    //     over the quantised samples (the rates make every instant an exact multiple of
    //     half a sample period);
    //   sinc at twice the device's rate, 8 bits, 9.6 kHz at 96 kHz: the error repeats
    //     every 10 samples, and only its DC and its lines at 9.6 and 19.2 kHz lie below
    //     24 kHz: their power from the 10-point DFT of one period;
    //   hold, 50 Hz at 1 kHz: mean of (sin(w t) - sin(w nT))^2 = 1 - sin(wT) / (wT),
    //     whose images above 24 kHz hold under 1 % of it;
    //   Butterworth, delay removed: the tone's loss of level, 1 - |H(f)|, and the images
    //     k fs +/- f at |H|, |H(f)| = |sinc(f / fs)| / sqrt(1 + (f / fc)^(2 order));
    //   lines: the tone's loss of level, 1 - sinc^2(f / fs), and images above 24 kHz.
    const double gainDb = 40.0;
    const auto quantised = [](double fs, double bits) {
        return QuantisationErrorDb(dsp::Tone{997.0, 0.9, 0.3}, fs, bits, 1.0);
    };
    const auto butterworth = [](double fs, double f, int order, double fc, int images) {
        const auto h = [&](double g) {
            return std::fabs(Sinc(g / fs)) / std::sqrt(1.0 + std::pow(g / fc, 2.0 * order));
        };
        double power = std::pow(1.0 - h(f), 2);
        for (int k = 1; k <= images; ++k)
            power += std::pow(h(k * fs - f), 2) + std::pow(h(k * fs + f), 2);
        return 10.0 * std::log10(power);
    };
    const auto periodic = [] {
        std::complex<double> bins[3];
        const double q = 2.0 / 256.0;
        for (int n = 0; n < 10; ++n) {
            const double x = 0.9 * std::sin(2 * kPi * n / 10.0 + 0.3);
            for (int k = 0; k < 3; ++k)
                bins[k] += (x - q * std::round(x / q)) * std::polar(1.0, -2 * kPi * k * n / 10.0) / 10.0;
        }
        const double power = std::norm(bins[0]) + 2.0 * (std::norm(bins[1]) + std::norm(bins[2]));
        return 10.0 * std::log10(2.0 * power);
    };
    struct Case {
        const char* name;
        Kind kind;
        double fs, fd, f, amplitude, bits; // bits 0: unquantised
        int order;
        double cutoffHz;
        double referenceDb;
    };
    const Case cases[] = {
        {"sinc, 16 bits", Kind::Sinc, 32768, 65536, 997, 0.9, 16, 0, 0, quantised(32768, 16)},
        {"sinc, 20 bits", Kind::Sinc, 32768, 65536, 997, 0.9, 20, 0, 0, quantised(32768, 20)},
        {"sinc, 24 bits", Kind::Sinc, 32768, 65536, 997, 0.9, 24, 0, 0, quantised(32768, 24)},
        {"sinc at twice the device's rate", Kind::Sinc, 96000, 48000, 9600, 0.9, 8, 0, 0, periodic()},
        {"hold", Kind::ZeroOrderHold, 1000, 48000, 50, 1.0, 0, 0, 0,
            10.0 * std::log10(2.0 * (1.0 - std::sin(2 * kPi * 0.05) / (2 * kPi * 0.05)))},
        {"Butterworth 4 with its images", Kind::Butterworth, 8000, 48000, 500, 1.0, 0, 4, 4000,
            butterworth(8000, 500, 4, 4000, 2)},
        {"Butterworth 2 at twice the device's rate", Kind::Butterworth, 96000, 48000, 1000, 1.0, 0, 2, 4000,
            butterworth(96000, 1000, 2, 4000, 0)},
        // Errors far below a 24-bit one, where the images lie above 24 kHz: the filter's
        // loss of level alone, and the lines' 1 - sinc^2(f / fs).
        {"Butterworth 4 at 8 times the device's rate", Kind::Butterworth, 384000, 48000, 1000, 1.0, 0, 4, 192000,
            butterworth(384000, 1000, 4, 192000, 0)},
        {"lines at 8 times the device's rate", Kind::Linear, 384000, 48000, 100, 1.0, 0, 0, 0,
            20.0 * std::log10(1.0 - Sinc(100.0 / 384000) * Sinc(100.0 / 384000))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const dsp::Tone signal{c.f, c.amplitude, c.kind == Kind::Sinc ? 0.3 : 0.0};
        const dsp::SampledTone tone{signal, c.fs,
            c.bits > 0 ? dsp::Quantizer::NearestRule(c.bits) : dsp::Quantizer::Unquantized()};
        dsp::ReconstructionSettings reconstruction = SettingsOf(c.kind);
        if (c.order > 0) {
            reconstruction.FilterOrder = c.order;
            reconstruction.CutoffHz = c.cutoffHz;
            reconstruction.RemoveDelay = true;
        }
        dsp::SoundSettings sound;
        sound.Kind = dsp::SoundKind::Error;
        sound.Seconds = 1.0;
        sound.DeviceRateHz = c.fd;
        sound.LevelDb = -30.0; // the input's and the output's, not the error's
        sound.ErrorGainDb = gainDb;
        const auto error = dsp::SynthesizeSound(tone, reconstruction, sound);
        ASSERT_EQ(error.size(), std::size_t(c.fd));
        EXPECT_NEAR(RmsDb(error, c.fd), c.referenceDb + gainDb, 0.3);
    }
}

TEST(DspSound, TheErrorOfAnExactReconstructionIsSilence)
{
    // The unquantised sinc gives the tone back: what the input's and the output's paths
    // leave of it lies far below a 24-bit error (-146 dB), for the sinc taken as it is and
    // decimated from 1.5 times the device's rate alike.
    for (double fs : {32768.0, 98304.0}) {
        const dsp::SampledTone tone{dsp::Tone{997.0, 1.0, 0.3}, fs, dsp::Quantizer::Unquantized()};
        const auto error = dsp::DeviceError(tone, SettingsOf(Kind::Sinc), 65536.0, 65536);
        EXPECT_LT(RmsDb(error, 65536.0), -150.0) << fs;
    }
}

TEST(DspSound, MadeInBlocksItIsTheSoundMadeWhole)
{
    // Every path of the device's signal (the lines and the hold in closed form and, at a
    // high sample rate, at a multiple of it; the sinc as it is, decimated and dense; the
    // filters at a multiple and dense), for every kind of sound, cut into blocks of uneven
    // sizes: the same samples, bit for bit, as one call gives.
    struct Case {
        Kind kind;
        double fs;
        bool removeDelay;
    };
    const Case cases[] = {
        {Kind::ZeroOrderHold, 44100.0, true},
        {Kind::Linear, 8000.0, false},
        {Kind::Linear, 600000.0, false},
        {Kind::Sinc, 8000.0, false},
        {Kind::Sinc, 96000.0, false},
        {Kind::Sinc, 250000.0, false},
        {Kind::Sinc, 2e6, false},
        {Kind::Butterworth, 44100.0, true},
        {Kind::Chebyshev, 2e6, false},
    };
    const std::size_t blocks[] = {1, 7, 1000, 4097, 333};
    for (const Case& c : cases) {
        for (auto sound : {dsp::SoundKind::Input, dsp::SoundKind::Output, dsp::SoundKind::Error}) {
            SCOPED_TRACE(std::string(NameOf(c.kind)) + " at " + std::to_string(c.fs) + ", sound "
                + std::to_string(int(sound)));
            const dsp::SampledTone tone{dsp::Tone{997.0, 0.9, 0.3}, c.fs, dsp::Quantizer::NearestRule(16.0)};
            dsp::ReconstructionSettings reconstruction = SettingsOf(c.kind);
            reconstruction.RemoveDelay = c.removeDelay;
            dsp::SoundSettings settings;
            settings.Kind = sound;
            settings.Seconds = 0.25;
            settings.DeviceRateHz = 48000.0;
            const std::vector<double> whole = dsp::SynthesizeSound(tone, reconstruction, settings);
            ASSERT_EQ(whole.size(), 12000u);

            dsp::SoundMaker maker(tone, reconstruction, settings);
            ASSERT_EQ(maker.Frames(), whole.size());
            std::vector<double> pieced(whole.size() + 5000);
            std::size_t made = 0;
            for (std::size_t i = 0; made < pieced.size(); ++i) {
                const std::size_t n = maker.Next(pieced.data() + made, blocks[i % std::size(blocks)]);
                if (n == 0)
                    break;
                made += n;
            }
            EXPECT_EQ(made, whole.size());
            EXPECT_EQ(maker.Made(), whole.size());
            pieced.resize(made);
            EXPECT_TRUE(pieced == whole);
        }
    }
}

// Streams of one tone started at different frames line up: the frames from 5000 on of a
// stream from frame 0 are those of a stream started there, for each reconstruction and
// each way of taking it to the device (the sample rate below, at and above the device's,
// and beyond 8 times it), so that one can take over from the other without a seam.
TEST(SoundStream, StreamsFromDifferentFramesLineUp)
{
    const double rates[] = {44100.0, 48000.0, 192000.0, 1.5e6};
    for (const dsp::ReconstructionRow& row : dsp::kReconstructionRows) {
        for (double fs : rates) {
            for (const auto kind : {dsp::SoundKind::Output, dsp::SoundKind::Error}) {
                SCOPED_TRACE(std::string(row.Key) + " at " + std::to_string(fs) + (kind == dsp::SoundKind::Error ? " error" : " output"));
                const dsp::SampledTone tone{dsp::Tone{997.0, 0.9, 0.3}, fs, dsp::Quantizer::NearestRule(16.0)};
                dsp::SoundSettings settings;
                settings.Kind = kind;
                settings.ErrorGainDb = 80.0;
                dsp::SoundStream fromStart(tone, SettingsOf(row.Kind), settings, 0);
                dsp::SoundStream later(tone, SettingsOf(row.Kind), settings, 5000);
                std::vector<double> a(5000 + 1000), b(1000);
                fromStart.Next(a.data(), a.size());
                later.Next(b.data(), b.size());
                double most = 0.0;
                for (std::size_t i = 0; i < b.size(); ++i)
                    most = std::max(most, std::fabs(a[5000 + i] - b[i]));
                // The error at 80 dB of gain shows what the output's 1e-9 would not.
                EXPECT_LT(most, kind == dsp::SoundKind::Error ? 1e-4 : 1e-9);
            }
        }
    }
}

// A glide's argument is continuous, and its derivative is the frequency that FrequencyAt
// gives: before, within and after the glide, and across its ends.
TEST(ToneGlide, ItsArgumentIsTheIntegralOfItsFrequency)
{
    dsp::Tone tone{100.0, 1.0, 0.5};
    tone.Glide = dsp::ToneGlide{0.25, 6400.0, 1.5};
    EXPECT_EQ(tone.FrequencyAt(0.1), 100.0);
    EXPECT_NEAR(tone.FrequencyAt(1.0), 800.0, 1e-9); // halfway in a logarithm: sqrt(100 x 6400)
    EXPECT_EQ(tone.FrequencyAt(2.0), 6400.0);
    EXPECT_NEAR(tone.ArgumentAt(0.1), 0.5 + 2.0 * kPi * 100.0 * 0.1, 1e-12);
    const double h = 1e-6;
    for (double t = 0.0; t < 2.5; t += 0.0625) {
        for (double at : {t, 0.25, 1.75}) {
            const double slope = (tone.ArgumentAt(at + h) - tone.ArgumentAt(at - h)) / (2.0 * h) / (2.0 * kPi);
            const double mean = (tone.FrequencyAt(at + h) + tone.FrequencyAt(at - h)) / 2.0;
            ASSERT_NEAR(slope, mean, 1e-5 * mean) << "at " << at << " s";
        }
        EXPECT_NEAR(tone.ValueAt(t), std::sin(tone.ArgumentAt(t)), 1e-15);
    }
    // After the glide, the cycles of 100 Hz for 0.25 s, of the glide, f0 S (r - 1) / ln r,
    // and of 6400 Hz since.
    const double glide = 100.0 * 1.5 * (64.0 - 1.0) / std::log(64.0);
    EXPECT_NEAR(tone.ArgumentAt(2.0), 0.5 + 2.0 * kPi * (25.0 + glide + 6400.0 * 0.25), 1e-8);
}

// Every partial of a gliding signal follows its tone in proportion: a square wave's first
// and third harmonics, and a partial off the harmonics (the slower sum), against the
// cycles of the glide's closed form; a recording does not glide.
TEST(ToneGlide, EveryPartialOfASignalGlidesInProportion)
{
    const dsp::ToneGlide glide{0.25, 6400.0, 1.5};
    const double l = 1.5 / std::log(64.0);
    // The tone's cycles up to t.
    const auto cycles = [&](double t) {
        if (t <= 0.25)
            return 100.0 * t;
        const double tau = std::min(t - 0.25, 1.5);
        return 25.0 + 100.0 * l * std::expm1(tau / l) + 6400.0 * std::max(0.0, t - 1.75);
    };
    for (const double third : {300.0, 310.0}) {
        dsp::Tone tone{100.0, 1.0, 0.0};
        tone.Glide = glide;
        const dsp::Signal signal(tone, {dsp::Tone{100.0, 0.8, 0.3}, dsp::Tone{third, 0.2, 1.1}});
        EXPECT_TRUE(signal.Glides());
        EXPECT_TRUE(signal.Partials()[1].Glide.Seconds == 0.0);
        for (double t = 0.0; t < 2.5; t += 0.0390625) {
            const double c = cycles(t);
            const double want = 0.8 * std::sin(2.0 * kPi * c + 0.3) + 0.2 * std::sin(2.0 * kPi * c * third / 100.0 + 1.1);
            ASSERT_NEAR(signal.ValueAt(t), want, 1e-9) << third << " Hz at " << t << " s";
        }
        EXPECT_NEAR(signal.FrequencyAt(1.0), 800.0, 1e-9);
    }
}

} // namespace
