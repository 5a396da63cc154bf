// The lab's readouts and time view: the figures of the experiment whose answer flips,
// worked out here in closed form and by brute-force sums over the samples, and the
// picture's pixels at places computed from the sine itself.
#include "model/LabView.h"
#include "gfx/Canvas.h"
#include "platform_base/Exceptions.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <utility>
#include <memory>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr TColor kGuide = RGB(0x12, 0x34, 0x56);

SignalParameters Tone(double fs, double f, double bits, double cycles = 10.0)
{
    return SignalParameters{fs, f, 1.0, 0.0, cycles, cycles * fs / f, bits, 1.0, true, true, false, false};
}

LabSettings Using(dsp::ReconstructionKind kind)
{
    LabSettings s;
    s.Reconstruction = kind;
    return s;
}

double Sinc(double x) { return x == 0.0 ? 1.0 : std::sin(kPi * x) / (kPi * x); }

// Linear interpolation of an unquantised unit sine at f: the samples' spectrum times
// sinc^2, so the output holds sinc^2(f T) of the tone and an image of amplitude
// sinc^2((k fs + f) T) at every |k fs + f|. Those frequencies are distinct and whole
// multiples of the span's inverse here, so the error's power is the sum of its parts.
double LinearErrorRmsDb(double fs, double f)
{
    const double T = 1.0 / fs;
    double power = std::pow(1.0 - Sinc(f * T) * Sinc(f * T), 2);
    for (int k = 1; k <= 20000; ++k)
        for (double image : {k * fs + f, k * fs - f})
            power += std::pow(Sinc(image * T), 4);
    return 10.0 * std::log10(power); // relative to a full-scale sine: (a^2 / 2) / (1 / 2)
}

// The band-limited output of samples over a whole number of periods has the samples'
// power: the error is then the RMS of the quantisation errors of the samples themselves.
// Rounding to nearest clips at the codes, -1 to 1 - step; the main window's rule does not.
double QuantisationErrorRmsDb(const SignalParameters& p, bool mainWindowRule)
{
    const double step = 2.0 / std::pow(2.0, p.ViewportBits);
    const long n = std::lround(p.ViewportSamples);
    double power = 0.0;
    for (long i = 0; i < n; ++i) {
        const double v = std::sin(2.0 * kPi * p.SignalFrequency * double(i) / p.SampleRate);
        const double u = step * 0.5 + v;
        const double q = !mainWindowRule ? std::clamp(std::round(v / step) * step, -1.0, 1.0 - step)
            : u > 0                      ? std::floor(u / step) * step
                                         : std::ceil(u / step) * step;
        power += (v - q) * (v - q);
    }
    return 10.0 * std::log10(power / double(n) / 0.5);
}

TEST(LabReadouts, TheAnswerFlipsWithTheReconstruction)
{
    // Is a 10 kHz tone rendered better by 24 bits at 48 kHz or by 16 bits at 96 kHz?
    const SignalParameters at48 = Tone(48000, 10000, 24), at96 = Tone(96000, 10000, 16);

    const LabReadouts linear48 = MeasureLab(at48, Using(dsp::ReconstructionKind::Linear));
    const LabReadouts linear96 = MeasureLab(at96, Using(dsp::ReconstructionKind::Linear));
    EXPECT_NEAR(linear48.ErrorRmsDb, LinearErrorRmsDb(48000, 10000), 0.02);
    EXPECT_NEAR(linear96.ErrorRmsDb, LinearErrorRmsDb(96000, 10000), 0.02);
    EXPECT_NEAR(linear48.ErrorRmsDb, -16.4, 0.1);
    EXPECT_NEAR(linear96.ErrorRmsDb, -28.2, 0.1);

    // Band-limited, with the main window's quantiser (-140 against -90 dB) and rounding to
    // nearest, the lab's own (-146 against -99 dB).
    LabSettings mainRule = Using(dsp::ReconstructionKind::Sinc);
    mainRule.Rounding = dsp::QuantizerKind::MainWindow;
    const LabReadouts sinc48 = MeasureLab(at48, mainRule);
    const LabReadouts sinc96 = MeasureLab(at96, mainRule);
    EXPECT_LT(sinc48.ErrorRmsDb, -85.0);
    EXPECT_LT(sinc96.ErrorRmsDb, -85.0);
    EXPECT_LT(sinc48.ErrorRmsDb, sinc96.ErrorRmsDb);
    EXPECT_NEAR(sinc48.ErrorRmsDb, QuantisationErrorRmsDb(at48, true), 0.5);
    EXPECT_NEAR(sinc96.ErrorRmsDb, QuantisationErrorRmsDb(at96, true), 0.5);
    const LabReadouts nearest48 = MeasureLab(at48, Using(dsp::ReconstructionKind::Sinc));
    const LabReadouts nearest96 = MeasureLab(at96, Using(dsp::ReconstructionKind::Sinc));
    EXPECT_NEAR(nearest48.ErrorRmsDb, QuantisationErrorRmsDb(at48, false), 0.5);
    EXPECT_NEAR(nearest96.ErrorRmsDb, QuantisationErrorRmsDb(at96, false), 0.5);
    EXPECT_LT(nearest96.ErrorRmsDb, sinc96.ErrorRmsDb - 5.0);
    // The peaks lie above the RMS, by at most a full-scale sine's 3 dB for the linear error.
    EXPECT_GT(linear48.ErrorPeakDb, linear48.ErrorRmsDb - 3.02);
    EXPECT_GT(sinc96.ErrorPeakDb, sinc96.ErrorRmsDb - 3.02);
}

TEST(LabReadouts, FiguresAndTheirTexts)
{
    const SignalParameters p = Tone(44100, 8000, 16);
    const LabReadouts hold = MeasureLab(p, Using(dsp::ReconstructionKind::ZeroOrderHold));
    EXPECT_DOUBLE_EQ(hold.SamplesPerPeriod, 5.5125);
    EXPECT_EQ(hold.NyquistHz, 22050.0);
    EXPECT_DOUBLE_EQ(hold.DelaySeconds, 0.5 / 44100);
    const LabReadoutTexts texts = FormatLabReadouts(hold);
    EXPECT_EQ(texts.SamplesPerPeriod, "5.5125");
    EXPECT_EQ(texts.Nyquist, "22.05 kHz");
    EXPECT_EQ(texts.Delay, "11.34 \u00b5s");
    EXPECT_EQ(texts.SincWindow, dsp::SincWindowName());

    LabReadouts r;
    r.SamplesPerPeriod = 2.0;
    r.NyquistHz = 500.0;
    r.ErrorRmsDb = -16.437;
    r.ErrorPeakDb = -0.04;
    r.DelaySeconds = 0.0;
    const LabReadoutTexts t = FormatLabReadouts(r);
    EXPECT_EQ(t.Nyquist, "500 Hz");
    EXPECT_EQ(t.ErrorRms, "-16.4 dB");
    EXPECT_EQ(t.ErrorPeak, "0.0 dB"); // no "-0.0"
    EXPECT_EQ(t.Delay, "0 s");
}

TEST(LabReadouts, WhatTheParametersLeaveUndefined)
{
    SignalParameters p = Tone(44100, 8000, 16);
    p.SampleRate = 0.0;
    EXPECT_THROW(MeasureLab(p, LabSettings{}), EZeroDivide);

    p = Tone(44100, 8000, 16, -10.0); // a negative span: no error to measure
    const LabReadouts r = MeasureLab(p, LabSettings{});
    EXPECT_TRUE(std::isnan(r.ErrorRmsDb));
    EXPECT_EQ(FormatLabReadouts(r).ErrorRms, "-");
    EXPECT_EQ(FormatLabReadouts(r).Nyquist, "22.05 kHz");
}

// The error's RMS and peak in dB, as the readouts give them.
struct Figures {
    double RmsDb, PeakDb;
};

Figures Decibels(double sumOfSquares, double duration, double peak)
{
    return Figures{10.0 * std::log10(sumOfSquares / duration / 0.5), 20.0 * std::log10(peak)};
}

// The linear reconstruction's error over the span by a brute-force sum: at `per` midpoints
// of every sample period (the last one's cut at the span's end) and at every sample,
// from the tone and the lab's quantised samples, the straight lines written out here.
Figures LinearErrorBySum(const SignalParameters& p, const LabSettings& s, int per)
{
    const dsp::SampledTone tone = LabTone(p, s);
    const double T = 1.0 / p.SampleRate, span = p.ViewportSamples;
    double sum = 0.0, peak = 0.0;
    double a = tone.Sample(0);
    for (long n = 0; double(n) < span; ++n) {
        const double b = tone.Sample(n + 1);
        for (int i = -1; i < per; ++i) {
            const double u = i < 0 ? 0.0 : (i + 0.5) / per;
            if (double(n) + u >= span)
                break;
            const double e = std::sin(2.0 * kPi * p.SignalFrequency * (double(n) + u) * T) - (a + (b - a) * u);
            peak = std::max(peak, std::fabs(e));
            if (i >= 0)
                sum += e * e / per;
        }
        a = b;
    }
    return Decibels(sum, span, peak);
}

TEST(LabReadouts, ASteadyToneMeasuresTheSameOverEverySpan)
{
    // Linear interpolation of 73.2421875 Hz at 48 kHz, 16 bits: its samples repeat every
    // 16384, so that 10 and 64 periods are measured whole and 100 and 1000 from that
    // pattern; each against a sum over its own span. The figures once moved by 3 dB
    // with the span.
    const double fs = 48000.0, f = 73.2421875;
    const LabSettings linear = Using(dsp::ReconstructionKind::Linear);
    std::vector<Figures> measured;
    for (double cycles : {10.0, 64.0, 100.0, 1000.0}) {
        const SignalParameters p = Tone(fs, f, 16, cycles);
        const LabReadouts r = MeasureLab(p, linear);
        const Figures reference = LinearErrorBySum(p, linear, 32);
        EXPECT_NEAR(r.ErrorRmsDb, reference.RmsDb, 0.05) << cycles;
        EXPECT_NEAR(r.ErrorPeakDb, reference.PeakDb, 0.1) << cycles;
        EXPECT_GE(r.ErrorPeakDb, reference.PeakDb - 1e-3) << cycles; // the sum's points lie below the peak
        EXPECT_TRUE(r.ErrorOverWholeSpan) << cycles;
        EXPECT_EQ(r.ErrorOverSamples, p.ViewportSamples) << cycles;
        measured.push_back(Figures{r.ErrorRmsDb, r.ErrorPeakDb});
    }
    for (const Figures& m : measured) {
        EXPECT_NEAR(m.RmsDb, measured.back().RmsDb, 0.2);
        EXPECT_NEAR(m.PeakDb, measured.back().PeakDb, 0.2);
    }
}

// The 4th-order Butterworth at half the sample rate driven by the held samples of a tone
// of fs / 64, its delay at the tone removed, against the tone: the error repeats every 64
// samples, and its Fourier series gives the RMS (Parseval) and the peak (the series
// summed on a grid of 64 points per sample). The staircase's coefficient at harmonic m
// of fs / 64 is the samples' DFT X[m mod 64] times the hold's (1 - e^(-i w T)) / (i w T);
// the filter's H(s) = 1 / prod (s / wc - q_k), q_k = e^(i pi (2k + 3) / 8).
Figures ButterworthErrorByFourier(const SignalParameters& p, const LabSettings& s)
{
    using C = std::complex<double>;
    const dsp::SampledTone tone = LabTone(p, s);
    const int q = 64, harmonics = 64 * 60;
    const double T = 1.0 / p.SampleRate, f0 = p.SampleRate / q, wc = kPi * p.SampleRate;
    const auto H = [&](double w) {
        C h = 1.0;
        for (int k = 1; k <= 4; ++k)
            h /= C(0.0, w / wc) - std::polar(1.0, kPi * (2 * k + 3) / 8.0);
        return h;
    };
    const double wTone = 2.0 * kPi * p.SignalFrequency;
    const double delay = T / 2.0 - std::arg(H(wTone)) / wTone;
    std::vector<C> X(q);
    for (int m = 0; m < q; ++m)
        for (int n = 0; n < q; ++n)
            X[std::size_t(m)] += tone.Sample(n) * std::polar(1.0, -2.0 * kPi * m * n / q) / double(q);
    std::vector<C> E(2 * harmonics + 1); // E[m + harmonics], the error's coefficient of harmonic m
    double power = 0.0;
    for (int m = -harmonics; m <= harmonics; ++m) {
        const double w = 2.0 * kPi * m * f0;
        const C hold = m == 0 ? C(1.0) : (1.0 - std::polar(1.0, -w * T)) / C(0.0, w * T);
        const C output = X[std::size_t(((m % q) + q) % q)] * hold * H(w) * std::polar(1.0, w * delay);
        const C input = m == 1 ? C(0.0, -0.5) : m == -1 ? C(0.0, 0.5) : C(0.0); // sin(w0 t)
        E[std::size_t(m + harmonics)] = input - output;
        power += std::norm(input - output);
    }
    const int grid = q * 64;
    std::vector<C> roots(grid);
    for (int j = 0; j < grid; ++j)
        roots[std::size_t(j)] = std::polar(1.0, 2.0 * kPi * j / grid);
    double peak = 0.0;
    for (int j = 0; j < grid; ++j) {
        C e = 0.0;
        for (int m = -harmonics; m <= harmonics; ++m)
            e += E[std::size_t(m + harmonics)] * roots[std::size_t(((long(m) * j) % grid + grid) % grid)];
        peak = std::max(peak, std::fabs(e.real()));
    }
    return Decibels(power, 1.0, peak);
}

TEST(LabReadouts, AFiltersSteadyErrorIsItsFourierSeries)
{
    // Butterworth 4, 750 Hz at 48 kHz, delay removed: whole numbers of the 64 samples that
    // repeat; once -56.8 dB over 10 periods and -62.2 dB over 64.
    LabSettings butterworth = Using(dsp::ReconstructionKind::Butterworth);
    butterworth.RemoveDelay = true;
    const Figures reference = ButterworthErrorByFourier(Tone(48000, 750, 16), butterworth);
    for (double cycles : {10.0, 64.0, 100.0, 1000.0}) {
        const LabReadouts r = MeasureLab(Tone(48000, 750, 16, cycles), butterworth);
        EXPECT_NEAR(r.ErrorRmsDb, reference.RmsDb, 0.05) << cycles;
        EXPECT_NEAR(r.ErrorPeakDb, reference.PeakDb, 0.1) << cycles;
    }
}

TEST(LabReadouts, ThePeakIsTheTrueMaximum)
{
    // One period of 1 Hz at 48 kHz, 16 bits, rebuilt by the sinc of 128 samples a side:
    // the peak once read 2 dB low, from too few instants per sample. Here against the
    // windowed sinc written out (the Kaiser window from its series) at 32 points of every
    // sample period, which lie at most 0.01 dB below the peak.
    const SignalParameters p = Tone(48000, 1, 16, 1);
    const LabSettings sinc = Using(dsp::ReconstructionKind::Sinc);
    const dsp::SampledTone tone = LabTone(p, sinc);
    const int N = 128, per = 32;
    const auto I0 = [](double x) {
        double term = 1.0, sum = 1.0;
        for (int k = 1; k < 200; ++k)
            sum += term *= (x / 2) * (x / 2) / (double(k) * k);
        return sum;
    };
    // weights[i][j + N - 1]: sample k + j at the instant k + (i + 0.5) / per.
    std::vector<std::vector<double>> weights(per, std::vector<double>(2 * N));
    for (int i = 0; i < per; ++i)
        for (int j = -(N - 1); j <= N; ++j) {
            const double d = (i + 0.5) / per - j, x = d / N;
            weights[std::size_t(i)][std::size_t(j + N - 1)] =
                std::sin(kPi * d) / (kPi * d) * I0(14.0 * std::sqrt(1.0 - x * x)) / I0(14.0);
        }
    const long count = 48000;
    std::vector<double> x(std::size_t(count + 2 * N));
    for (long n = 0; n < long(x.size()); ++n)
        x[std::size_t(n)] = tone.Sample(n - (N - 1));
    double sum = 0.0, peak = 0.0;
    for (long k = 0; k < count; ++k) {
        const double* window = x.data() + k;
        peak = std::max(peak, std::fabs(std::sin(2.0 * kPi * double(k) / 48000.0) - window[N - 1]));
        for (int i = 0; i < per; ++i) {
            const std::vector<double>& w = weights[std::size_t(i)];
            double y[4] = {0.0, 0.0, 0.0, 0.0};
            for (int m = 0; m < 2 * N; m += 4)
                for (int l = 0; l < 4; ++l)
                    y[l] += w[std::size_t(m + l)] * window[m + l];
            const double e = std::sin(2.0 * kPi * (double(k) + (i + 0.5) / per) / 48000.0) - (y[0] + y[1] + y[2] + y[3]);
            sum += e * e / per;
            peak = std::max(peak, std::fabs(e));
        }
    }
    const Figures reference = Decibels(sum, double(count), peak);
    const LabReadouts r = MeasureLab(p, sinc);
    EXPECT_NEAR(r.ErrorRmsDb, reference.RmsDb, 0.05);
    EXPECT_NEAR(r.ErrorPeakDb, reference.PeakDb, 0.05);
    EXPECT_GE(r.ErrorPeakDb, reference.PeakDb - 1e-3);
    // The crest's sample, 1, clips one step down to the largest code: the peak is that step,
    // 20 log10(2 / 2^16) = -90.3 dB (-91.7 dB before the converter clipped).
    EXPECT_NEAR(r.ErrorPeakDb, 20.0 * std::log10(2.0 / 65536.0), 0.1);

    // The hold's error is largest at the ends of its steps, approached from inside: the
    // tone's value at the next sample against this one's. At 8 samples a period, unquantised,
    // that is sin(pi / 4) from the zero crossing on.
    SignalParameters eight = Tone(8, 1, 2000, 1);
    const LabReadouts hold = MeasureLab(eight, Using(dsp::ReconstructionKind::ZeroOrderHold));
    EXPECT_NEAR(hold.ErrorPeakDb, 20.0 * std::log10(std::sin(kPi / 4)), 1e-9);
}

TEST(LabReadouts, ASpanTooLongToMeasureQuicklyIsMeasuredOverItsStartAndSaysSo)
{
    // 10^4 and 10^6 periods of 997 Hz at 48 kHz (a pattern of 48000 samples) through the sinc
    // of 1024 samples a side: both over the same first 2^k sample periods, whose figures
    // they are.
    LabSettings sinc = Using(dsp::ReconstructionKind::Sinc);
    sinc.Taps = 1024;
    const LabReadouts r = MeasureLab(Tone(48000, 997, 16, 1e4), sinc);
    EXPECT_FALSE(r.ErrorOverWholeSpan);
    EXPECT_GE(r.ErrorOverSamples, 1024.0);
    EXPECT_LT(r.ErrorOverSamples, 48000.0);
    const int power = int(std::lround(std::log2(r.ErrorOverSamples)));
    EXPECT_EQ(r.ErrorOverSamples, std::ldexp(1.0, power));
    EXPECT_EQ(FormatLabReadouts(r).ErrorOver, "first 2^" + std::to_string(power));
    const LabReadouts longer = MeasureLab(Tone(48000, 997, 16, 1e6), sinc);
    EXPECT_EQ(longer.ErrorRmsDb, r.ErrorRmsDb);
    EXPECT_EQ(longer.ErrorPeakDb, r.ErrorPeakDb);
    SignalParameters start = Tone(48000, 997, 16);
    start.ViewportSamples = r.ErrorOverSamples;
    const LabReadouts exact = MeasureLab(start, sinc);
    EXPECT_TRUE(exact.ErrorOverWholeSpan);
    EXPECT_EQ(FormatLabReadouts(exact).ErrorOver, "");
    EXPECT_NEAR(exact.ErrorRmsDb, r.ErrorRmsDb, 1e-9);

    // A tone whose samples repeat in few is measured whole however long the span: 10^7
    // periods of 1 kHz, 48 samples each.
    const LabReadouts repeating = MeasureLab(Tone(48000, 1000, 16, 1e7), sinc);
    EXPECT_TRUE(repeating.ErrorOverWholeSpan);
    EXPECT_EQ(repeating.ErrorOverSamples, 4.8e8);
    EXPECT_NEAR(repeating.ErrorRmsDb, MeasureLab(Tone(48000, 1000, 16, 10), sinc).ErrorRmsDb, 1e-6);

    // With noise shaping, over the first 2^20 samples at most, or fewer as the work allows;
    // dithered samples are random but repeat with their seed.
    LabSettings shaped = Using(dsp::ReconstructionKind::Linear);
    shaped.Shaping = dsp::NoiseShaping::FirstOrder;
    shaped.Dither = dsp::DitherKind::Triangular;
    const LabReadouts huge = MeasureLab(Tone(44100, 8000, 16, 1e8), shaped);
    EXPECT_FALSE(huge.ErrorOverWholeSpan);
    EXPECT_LE(huge.ErrorOverSamples, double(1 << 20));
    EXPECT_EQ(MeasureLab(Tone(44100, 8000, 16, 1e8), shaped).ErrorRmsDb, huge.ErrorRmsDb);
}

// Whether the sample period T no longer moves the time of sample n on.
bool Stalls(std::int64_t n, double T)
{
    const double t = double(n) * T;
    return t + T == t;
}

TEST(LabReadouts, TheSamplesEndWhereTheirTimeNoLongerAdvances)
{
    // The first sample whose time T leaves where it is: from the first time whose
    // spacing is more than 2 T, at or past 2^(ilogb(T) + 54); where T is a power of two,
    // at 2^53 samples, whose time's spacing is 2 T and its last bit even.
    for (double T : {1.0 / 44100.0, 1.0 / 48000.0, 1e-14, 1.0 / 3.0, 1e-300, 1e10, 0x1p-10, 1.0}) {
        SCOPED_TRACE(T);
        const std::int64_t n = LabSamplesEnd(T) - 1;
        EXPECT_TRUE(Stalls(n, T));
        EXPECT_FALSE(Stalls(n - 1, T));
        if (T == std::exp2(std::ilogb(T))) {
            EXPECT_EQ(n, std::int64_t(1) << 53);
        } else {
            const double from = std::ldexp(1.0, std::ilogb(T) + 54);
            EXPECT_GE(double(n) * T, from);
            EXPECT_LT(double(n - 1) * T, from);
        }
    }
    EXPECT_EQ(LabSamplesEnd(0.0), 0);
    EXPECT_EQ(LabSamplesEnd(std::numeric_limits<double>::infinity()), 0);
}

// The samples of 0.99 sin(2 pi 8000 n / 44100 + phi) repeat every 441: the RMS of their
// rounding to nearest at 16 bits over one such period, relative to a full-scale sine, phi
// taken by the extended precision's own sine and cosine.
double RoundingOfThePatternDb(double phase)
{
    const long double s = std::sin((long double)phase), c = std::cos((long double)phase);
    const double step = 2.0 / 65536.0;
    double power = 0.0;
    for (int n = 0; n < 441; ++n) {
        const long double x = 2.0L * std::numbers::pi_v<long double> * 8000.0L * n / 44100.0L;
        const double v = double(0.99L * (s * std::cos(x) + c * std::sin(x)));
        const double e = v - std::clamp(std::round(v / step) * step, -1.0, 1.0 - step);
        power += e * e;
    }
    return 10.0 * std::log10(power / 441.0 / 0.5);
}

TEST(LabReadouts, HugeSpansAndPhasesGiveTheTonesFiguresOrSayWhatTheyAreTakenOver)
{
    // 8 kHz at 44.1 kHz, 16 bits rounded to nearest at 0.99 of full scale, through the sinc:
    // over whole repeats of the samples' pattern the error is their rounding's, worked out
    // here over one; with TPDF dither the rounding's power three times over,
    // -(6.02 x 16 + 1.76) + 4.77 dB. Past the samples' end (2^53 to 2^54 sample periods)
    // the figures are taken up to it, and say so; a dithered span is taken over its first
    // 2^k.
    struct Case {
        double cycles, phaseDegrees;
        dsp::DitherKind dither;
        bool whole;
    };
    const auto none = dsp::DitherKind::None, tpdf = dsp::DitherKind::Triangular;
    const Case cases[] = {
        {80.0, 0.0, none, true}, {8e8, 0.0, none, true}, {8e12, 0.0, none, true}, {8e13, 0.0, none, true},
        {1e17, 0.0, none, false}, {1e18, 0.0, none, false}, {1e19, 0.0, none, false}, {1e300, 0.0, none, false},
        {80.0, 1e18, none, true}, {8e13, 1e18, none, true}, {80.0, -7.2e15 + 45.0, none, true},
        {1e14, 0.0, tpdf, false}, {1e18, 1e18, tpdf, false},
    };
    const double end = double(LabSamplesEnd(1.0 / 44100.0));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cycles << " cycles, phase " << c.phaseDegrees);
        SignalParameters p = Tone(44100, 8000, 16, c.cycles);
        p.SignalAmplitude = 0.99;
        p.SignalPhase = c.phaseDegrees * kPi / 180.0;
        LabSettings s;
        s.Dither = c.dither;
        const LabReadouts r = MeasureLab(p, s);
        if (c.dither == none)
            EXPECT_NEAR(r.ErrorRmsDb, RoundingOfThePatternDb(p.SignalPhase), 0.05);
        else
            EXPECT_NEAR(r.ErrorRmsDb, -(6.02 * 16 + 1.76) + 10.0 * std::log10(3.0), 0.5);
        EXPECT_LT(r.ErrorPeakDb, r.ErrorRmsDb + 12.0);
        EXPECT_EQ(r.ErrorOverWholeSpan, c.whole);
        EXPECT_EQ(FormatLabReadouts(r).ErrorOver.empty(), c.whole);
        EXPECT_LE(r.ErrorOverSamples, std::min(p.ViewportSamples, end));
        if (!c.whole && c.dither == none) {
            EXPECT_EQ(r.ErrorOverSamples, end);
        }
    }
}

TEST(LabReadouts, AHugePhaseIsTheSameTonesPhaseWithinOneTurn)
{
    // sin(x + phi) = sin(phi) cos(x) + cos(phi) sin(x), phi reduced by the extended
    // precision's own sine and cosine; within the rounding of the tone's argument.
    for (double degrees : {1e18, -3.3e17, 7.2e15 + 45.0, 1e300, 400.0}) {
        SCOPED_TRACE(degrees);
        SignalParameters p = Tone(44100, 8000, 16);
        p.SignalPhase = degrees * kPi / 180.0;
        const dsp::SampledTone tone = LabTone(p);
        EXPECT_LE(std::fabs(tone.Signal.PhaseRadians), kPi);
        const long double s = std::sin((long double)p.SignalPhase), c = std::cos((long double)p.SignalPhase);
        for (std::int64_t n : {0, 1, 2, 3, 1000, 44101}) {
            const long double x = 2.0L * std::numbers::pi_v<long double> * 8000.0L * (long double)n / 44100.0L;
            EXPECT_NEAR(tone.IdealSample(n), double(s * std::cos(x) + c * std::sin(x)), 1e-10) << n;
        }
    }
    // A phase within one turn is the main window's own.
    SignalParameters p = Tone(44100, 8000, 16);
    p.SignalPhase = 6.0;
    EXPECT_EQ(LabTone(p).Signal.PhaseRadians, 6.0);
}

TEST(LabSettingsProblem, RangesOfTheSettingsThatTheReconstructionReads)
{
    using K = dsp::ReconstructionKind;
    const struct {
        K kind;
        int taps, order;
        double ripple;
        std::optional<double> cutoff;
        bool ok;
    } cases[] = {
        {K::Sinc, 128, 4, 1.0, std::nullopt, true},
        {K::Sinc, 1, 4, 1.0, std::nullopt, true},
        {K::Sinc, 1024, 4, 1.0, std::nullopt, true},
        {K::Sinc, 0, 4, 1.0, std::nullopt, false},
        {K::Sinc, 1025, 4, 1.0, std::nullopt, false},
        {K::Linear, 0, 0, 0.0, -1.0, true}, // reads none of them
        {K::Butterworth, 0, 10, 0.0, 100.0, true},
        {K::Butterworth, 128, 11, 1.0, std::nullopt, false},
        {K::Butterworth, 128, 4, 1.0, 0.0, false},
        {K::Butterworth, 128, 4, 1.0, INFINITY, false},
        {K::Chebyshev, 128, 1, 0.1, std::nullopt, true},
        {K::Chebyshev, 128, 1, 3.0, std::nullopt, true},
        {K::Chebyshev, 128, 1, 0.09, std::nullopt, false},
        {K::Chebyshev, 128, 0, 1.0, std::nullopt, false},
        {K::Chebyshev, 128, 4, 3.01, std::nullopt, false},
    };
    for (const auto& c : cases) {
        LabSettings s;
        s.Reconstruction = c.kind;
        s.Taps = c.taps;
        s.Order = c.order;
        s.RippleDb = c.ripple;
        s.CutoffHz = c.cutoff;
        EXPECT_EQ(LabSettingsProblem(s).empty(), c.ok) << int(c.kind) << " " << c.taps << " " << c.order << " " << c.ripple;
    }
}

struct Surface {
    Surface(int width, int height) : image(width + 6, height + 6, QImage::Format_RGB32), canvas(&image)
    {
        image.fill(ColorToPixel(kGuide));
        canvas.SetOrigin(3, 3);
    }
    TColor At(int x, int y) const { return canvas.Pixel(x, y).value_or(kGuide); }
    QImage image;
    TCanvas canvas;
};

// The time view painted so that its plot is width x height (the margins found by a first
// paint); At reads the plot's pixels from its top left corner, View the view's.
struct Plot {
    Plot(int width, int height, const SignalParameters& p, const LabSettings& s)
    {
        LabViewReport probe;
        {
            Surface first(width + 200, height + 100);
            PaintLabView(first.canvas, width + 200, height + 100, p, s, 1, &probe);
        }
        const int viewWidth = 2 * width + 200 - int(probe.Plot.Width());
        const int viewHeight = 2 * height + 100 - int(probe.Plot.Height());
        surface = std::make_unique<Surface>(viewWidth, viewHeight);
        PaintLabView(surface->canvas, viewWidth, viewHeight, p, s, 1, &report);
        EXPECT_EQ(report.Plot.Width(), width);
        EXPECT_EQ(report.Plot.Height(), height);
    }
    TColor At(int x, int y) const { return surface->At(report.Plot.Left + x, report.Plot.Top + y); }
    TColor View(int x, int y) const { return surface->At(x, y); }
    std::unique_ptr<Surface> surface;
    LabViewReport report;
};

int Trunc(double v) { return int(v); }


TEST(LabView, TracesLieWhereTheSineAndItsSamplesPutThem)
{
    // One period of 1 Hz sampled 8 times, 400 x 200: the samples fall on columns 0, 50,
    // ... 350. With linear reconstruction and the error at zoom 0 on the axis, the output
    // and input are apart between samples.
    const int W = 400, H = 200;
    SignalParameters p = Tone(8.0, 1.0, 2000.0, 1.0);
    LabSettings s = Using(dsp::ReconstructionKind::Linear);
    s.ErrorZoom = 0.0;
    const Plot surface(W, H, p, s);

    const double mid = H * 0.5;
    const auto y = [&](double v) { return Trunc(mid - v * H * 0.5); };
    const auto input = [&](int x) { return std::sin(2 * kPi * x / double(W)); };
    const auto output = [&](int x) {
        const int n = x / 50;
        const double u = (x % 50) / 50.0;
        const double a = std::sin(2 * kPi * n / 8.0), b = std::sin(2 * kPi * (n + 1) / 8.0);
        return a + (b - a) * u;
    };
    int checkedInput = 0, checkedOutput = 0;
    for (int x = 1; x < W - 1; ++x) {
        if (y(output(x)) != Trunc(mid) && y(output(x)) < H) { // -1 lies on the row below the plot
            EXPECT_EQ(surface.At(x, y(output(x))), kLabOutputColor) << x;
            ++checkedOutput;
        }
        // Where the output's line passes well clear of the input's point.
        bool clear = true;
        for (int d = -1; d <= 1; ++d)
            clear = clear && std::abs(y(output(x + d)) - y(input(x))) > 2;
        if (clear && y(input(x)) != Trunc(mid) && x % 50 > 2 && x % 50 < 48) {
            EXPECT_EQ(surface.At(x, y(input(x))), kLabInputColor) << x;
            ++checkedInput;
        }
    }
    EXPECT_GT(checkedInput, 100);
    EXPECT_GT(checkedOutput, 300);

    // The error at zoom 0 lies on the axis; the ground is black, nothing is drawn outside
    // the view, and no trace outside the plot.
    EXPECT_EQ(surface.At(200, Trunc(mid)), kLabErrorColor);
    EXPECT_EQ(surface.At(175, 190), clBlack);
    EXPECT_EQ(surface.View(-1, 100), kGuide);
    EXPECT_EQ(surface.View(int(surface.report.Plot.Right + surface.report.Plot.Left) + 8, 100), kGuide);
    for (int y = -10; y < 0; ++y)
        EXPECT_NE(surface.At(100, y), kLabSamplesColor) << y;

    // Sample 2 (value 1) stands on column 100 as a blue stem from the axis up to the top,
    // with a dot on it; between samples the stems leave the ground black.
    EXPECT_EQ(surface.At(100, 50), kLabSamplesColor);
    EXPECT_EQ(surface.At(101, 1), kLabSamplesColor);
    EXPECT_EQ(surface.At(75, 50), clBlack);
    // Sample 6 (value -1) reaches down to the bottom.
    EXPECT_EQ(surface.At(300, 150), kLabSamplesColor);
}

TEST(LabView, DenseSamplesFillTheWholeWidth)
{
    // 3 million samples over 600 columns: each column shows the extent of its samples,
    // out to the right edge. Column 590 spans 2.95 to 2.955 periods, where the sine runs
    // from -0.309 to -0.279: its stem reaches from the axis down to row 130.
    const int W = 600, H = 200;
    const SignalParameters p = Tone(1e6, 1.0, 16.0, 3.0);
    const Plot surface(W, H, p, LabSettings{});
    for (int y = 101; y < 127; ++y)
        EXPECT_EQ(surface.At(590, y), kLabSamplesColor) << y;
    EXPECT_EQ(surface.At(590, 140), clBlack);
    EXPECT_EQ(surface.At(590, 90), clBlack);
    // Column 75 (0.375 periods, the sine near 0.707): up to row 29.
    EXPECT_EQ(surface.At(75, 40), kLabSamplesColor);
    EXPECT_EQ(surface.At(75, 110), clBlack);
}

TEST(LabView, AHugeShapedSpanPaintsItsExactColumnsAsTheFeedbackGivesThem)
{
    // 2^26 samples over 256 columns, 2^18 a column: columns 0 to 3 hold the samples that the
    // long runs of the shaping's feedback give (indices below 2^20). A tone of 0.3 at one
    // bit (step 1, codes -1 and 0) rounds to 0 everywhere without shaping; with it the
    // feedback's error carries some samples to -1 (and to +1, which clips to 0, the
    // feedback taking the error before the clip). Each column's stem reaches from the axis to the
    // farthest of its 128 evenly spread samples, computed here by the recursion written
    // out. Every trace lies within the stems (the error, zoomed by 0, on the axis), so the
    // lit rows of those columns are exactly the stem's.
    const int W = 256, H = 200;
    const double fs = 48000.0, f = 997.0, amplitude = 0.3, zoom = 0.4;
    const std::int64_t total = std::int64_t(1) << 26, perColumn = total / W;
    SignalParameters p{fs, f, amplitude, 0.0, double(total) * f / fs, double(total), 1.0, zoom, true, true, false, false};
    LabSettings settings = Using(dsp::ReconstructionKind::ZeroOrderHold);
    settings.Shaping = dsp::NoiseShaping::FirstOrder;
    settings.ErrorZoom = 0.0;
    const Plot surface(W, H, p, settings);

    std::vector<double> y(std::size_t(4 * perColumn));
    double e = 0.0;
    for (std::size_t n = 0; n < y.size(); ++n) {
        if (n % 65536 == 0)
            e = 0.0;
        const double v = std::sin(2.0 * kPi * (double(n) * (1.0 / fs)) * f) * amplitude - e;
        e = std::round(v) - v;
        y[n] = std::min(std::round(v), 0.0);
    }
    for (int x = 0; x < 4; ++x) {
        int top = 100, bottom = 101;
        for (std::int64_t i = 0; i < 128; ++i) {
            const std::int64_t n = x * perColumn + (perColumn - 1) * i / 127;
            const int row = Trunc(100.0 - y[std::size_t(n)] * zoom * H * 0.5);
            top = std::min(top, row);
            bottom = std::max(bottom, row + 1);
        }
        EXPECT_GT(bottom, 101) << x; // shaped: some sample reached -1
        for (int row = 0; row < H; ++row)
        {
            const TColor c = surface.At(x, row); // the grey zero line and full-scale dots aside
            EXPECT_EQ(c != clBlack && c != kLabAxisColor, row >= top && row < bottom) << x << ", " << row;
        }
    }

    // The window-name line says where the exact samples end.
    EXPECT_EQ(LabShapingNote(p, settings), "Shaping exact over 2^20 samples");
    SignalParameters exact = p;
    exact.ViewportSamples = double(std::int64_t(1) << 20);
    EXPECT_EQ(LabShapingNote(exact, settings), "");
    EXPECT_EQ(LabShapingNote(p, Using(dsp::ReconstructionKind::ZeroOrderHold)), "");
}

TEST(LabView, ASpanBeyondTheSamplesEndDrawsThemUpToIt)
{
    // 10^17 periods of 8 kHz at 44.1 kHz: 5.5e17 sample periods, of which the samples take
    // those up to 2^53 to 2^54 (2^(ilogb(T) + 54) / T): the stems, the output and the error
    // stop in the plot's column of the last sample, the input runs across. Further still
    // the samples are all in the first column, and nothing faults.
    const int W = 400, H = 200;
    const double T = 1.0 / 44100.0;
    const SignalParameters p = Tone(44100, 8000, 16, 1e17);
    Surface surface(W, H);
    LabViewReport report;
    PaintLabView(surface.canvas, W, H, p, LabSettings{}, 1, &report);
    const TRect plot = report.Plot;
    const int last = plot.Left + int(std::ldexp(1.0, std::ilogb(T) + 54) / T / p.ViewportSamples * plot.Width());
    ASSERT_LT(last + 2, plot.Right);
    const auto count = [&](int from, int to, TColor color) {
        int found = 0;
        for (int x = from; x < to; ++x)
            for (int y = plot.Top; y < plot.Bottom; ++y)
                found += surface.At(x, y) == color;
        return found;
    };
    EXPECT_GT(count(plot.Left, last + 1, kLabSamplesColor), 0);
    EXPECT_GT(count(plot.Left, last + 1, kLabOutputColor) + count(plot.Left, last + 1, kLabErrorColor), 0);
    for (TColor color : {kLabSamplesColor, kLabOutputColor, kLabErrorColor})
        EXPECT_EQ(count(last + 2, plot.Right, color), 0) << std::hex << color;
    EXPECT_GT(count(last + 2, plot.Right, kLabInputColor), plot.Right - last - 2);
    for (double cycles : {1e18, 1e19, 1e300})
        EXPECT_NO_THROW(PaintLabView(surface.canvas, W, H, Tone(44100, 8000, 16, cycles), LabSettings{})) << cycles;
}

TEST(LabView, TheErrorHasItsOwnZoom)
{
    // The linear reconstruction's error at column x, drawn at Mid - e x ErrorZoom x H / 2,
    // AmplitudeZoom left aside.
    const int W = 400, H = 200;
    SignalParameters p = Tone(8.0, 1.0, 2000.0, 1.0);
    p.AmplitudeZoom = 0.5;
    LabSettings s = Using(dsp::ReconstructionKind::Linear);
    s.ErrorZoom = 6.0;
    const Plot surface(W, H, p, s);
    for (int x : {10, 25, 40, 60, 125, 222, 333}) {
        const int n = x / 50;
        const double u = (x % 50) / 50.0;
        const double a = std::sin(2 * kPi * n / 8.0), b = std::sin(2 * kPi * (n + 1) / 8.0);
        const double e = std::sin(2 * kPi * x / double(W)) - (a + (b - a) * u);
        EXPECT_EQ(surface.At(x, Trunc(H * 0.5 - e * 6.0 * H * 0.5)), kLabErrorColor) << x;
    }
}

TEST(LabView, TheAxesTickRoundNumbersWhereTheyLie)
{
    // Ten periods of 8 kHz at 44.1 kHz span 1.25 ms: on a plot 600 wide, ticks every 0.2 ms
    // at 600 x t / 1.25 ms, labelled "0 ms" to "1.2 ms"; the amplitude at 0, +/-0.5 and
    // full scale, at 100 - v x 100 on a plot 200 high; the error zoomed 1000 times has its
    // own axis, +/-0.001 at the plot's top and bottom, and the legend says so.
    LabSettings s;
    s.ErrorZoom = 1000.0;
    const Plot surface(600, 200, Tone(44100, 8000, 16), s);
    const TRect plot = surface.report.Plot;
    const auto label = [&](const std::string& text) -> const LabLabel* {
        for (const LabLabel& l : surface.report.Labels)
            if (l.Text == text)
                return &l;
        return nullptr;
    };
    for (int i = 0; i <= 6; ++i) {
        const std::string text = std::vector<std::string>{"0", "0.2", "0.4", "0.6", "0.8", "1", "1.2"}[i] + " ms";
        SCOPED_TRACE(text);
        const int x = Trunc(i * 0.2e-3 / 1.25e-3 * 600.0);
        EXPECT_EQ(surface.View(plot.Left + x, plot.Bottom + 2), kLabAxisColor);
        EXPECT_NE(surface.View(plot.Left + x + 3, plot.Bottom + 2), kLabAxisColor);
        const LabLabel* l = label(text);
        ASSERT_NE(l, nullptr);
        if (i > 0) {
            EXPECT_NEAR((l->Rect.Left + l->Rect.Right) / 2.0, plot.Left + x, 1.0);
        }
    }
    EXPECT_EQ(label("1.4 ms"), nullptr);
    for (const auto& [text, value] : {std::pair{"1 FS", 1.0}, {"0.5", 0.5}, {"0", 0.0}, {"-0.5", -0.5}, {"-1 FS", -1.0}}) {
        SCOPED_TRACE(text);
        const int y = std::min(Trunc(100.0 - value * 100.0), 199);
        EXPECT_EQ(surface.View(plot.Left - 3, plot.Top + y), kLabAxisColor);
        const LabLabel* l = label(text);
        ASSERT_NE(l, nullptr);
        EXPECT_LT(l->Rect.Right, plot.Left);
    }
    for (const char* text : {"0.001", "0.0005", "-0.0005", "-0.001"}) {
        const LabLabel* l = label(text);
        ASSERT_NE(l, nullptr) << text;
        EXPECT_GT(l->Rect.Left, plot.Right) << text;
    }
    std::vector<std::string> names;
    for (const LabLegendEntry& e : surface.report.Legend) {
        names.push_back(e.Name);
        EXPECT_EQ(surface.View(e.Rect.Left + 2, (e.Rect.Top + e.Rect.Bottom) / 2), LabTraceColor(e.Trace)) << e.Name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"input", "samples", "output", "error x1000"}));
}

TEST(LabView, NoLabelCrossesATraceOrAnotherLabel)
{
    // The default tone, a zoomed error with its own axis, an amplitude zoomed out and in,
    // a small view, a 2x canvas: every label lies inside the view, holds no pixel of a
    // trace and meets no other label.
    const TColor traces[] = {kLabInputColor, kLabSamplesColor, kLabOutputColor, kLabErrorColor};
    LabSettings zoomed;
    zoomed.ErrorZoom = 1000.0;
    SignalParameters small = Tone(44100, 8000, 16), large = small;
    small.AmplitudeZoom = 0.5;
    large.AmplitudeZoom = 3.0;
    const struct {
        const char* name;
        SignalParameters params;
        LabSettings settings;
        int width, height, ratio;
    } cases[] = {
        {"default", Tone(44100, 8000, 16), LabSettings{}, 700, 250, 1},
        {"error x1000", Tone(44100, 8000, 16), zoomed, 700, 250, 1},
        {"zoom 0.5", small, zoomed, 640, 200, 1},
        {"zoom 3", large, LabSettings{}, 640, 200, 1},
        {"small", Tone(48000, 997, 8, 3.0), zoomed, 260, 110, 1},
        {"2x", Tone(44100, 8000, 16), zoomed, 1400, 500, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Surface surface(c.width, c.height);
        LabViewReport report;
        PaintLabView(surface.canvas, c.width, c.height, c.params, c.settings, c.ratio, &report);
        ASSERT_GT(report.Labels.size(), 8u);
        for (std::size_t i = 0; i < report.Labels.size(); ++i) {
            const LabLabel& l = report.Labels[i];
            SCOPED_TRACE(l.Text);
            EXPECT_GE(l.Rect.Left, 0);
            EXPECT_GE(l.Rect.Top, 0);
            EXPECT_LE(l.Rect.Right * c.ratio, c.width);
            EXPECT_LE(l.Rect.Bottom * c.ratio, c.height);
            int traced = 0;
            for (int y = l.Rect.Top * c.ratio; y < l.Rect.Bottom * c.ratio; ++y)
                for (int x = l.Rect.Left * c.ratio; x < l.Rect.Right * c.ratio; ++x)
                    traced += std::count(std::begin(traces), std::end(traces), surface.At(x, y)) > 0;
            EXPECT_EQ(traced, 0);
            for (std::size_t j = i + 1; j < report.Labels.size(); ++j) {
                const TRect& o = report.Labels[j].Rect;
                EXPECT_FALSE(l.Rect.Left < o.Right && o.Left < l.Rect.Right && l.Rect.Top < o.Bottom
                    && o.Top < l.Rect.Bottom)
                    << report.Labels[j].Text;
            }
        }
    }
}

TEST(LabView, FaultsAsInTheMainViewport)
{
    Surface surface(100, 50);
    SignalParameters p = Tone(44100, 8000, 16);
    p.SampleRate = 0.0;
    EXPECT_THROW(PaintLabView(surface.canvas, 100, 50, p, LabSettings{}), EZeroDivide);
    EXPECT_EQ(surface.At(10, 10), kGuide); // nothing drawn before the fault

    p = Tone(44100, 8000, 16);
    EXPECT_THROW(PaintLabView(surface.canvas, 0, 50, p, LabSettings{}), EZeroDivide);

    // A negative span: the ground and the zero line only, at a size too small for labels.
    p = Tone(44100, 8000, 16, -10.0);
    PaintLabView(surface.canvas, 100, 50, p, LabSettings{});
    for (int x = 0; x < 100; ++x) {
        EXPECT_EQ(surface.At(x, 25), kLabAxisColor);
        EXPECT_EQ(surface.At(x, 24), clBlack);
    }

    // A sum of samples beyond the double range is reported, not drawn: under the main
    // window's rule, which does not clip. Rounding to nearest clips those samples at full
    // scale, and the view draws them.
    p = Tone(44100, 8000, 16);
    p.SignalAmplitude = 1e308;
    LabSettings mainRule;
    mainRule.Rounding = dsp::QuantizerKind::MainWindow;
    EXPECT_THROW(PaintLabView(surface.canvas, 100, 50, p, mainRule), EMathError);
    EXPECT_NO_THROW(PaintLabView(surface.canvas, 100, 50, p, LabSettings{}));
}

} // namespace
