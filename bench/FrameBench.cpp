// What one refresh of both windows costs, and the spectrum's part of it, each beside a floor:
//   Spectrum/<N>: the lab's spectrum analysis (the window, the transform and the levels) of
//     the samples of a tone whose whole periods take N samples, made beforehand as a refresh
//     makes them once for the spectrum and the noise figures: 16384; 62464 = 2^10 x 61, a
//     period of which no multiple has only small prime factors, so that it is analysed under
//     the window over 65536; and 65536, a tone of no whole periods. Beside SpectrumFloor/<N>,
//     KISS FFT's real transform of the length analysed, its plan made once: the transform_real
//     of its C++ header in double precision, as the analysis computes (Debian's kiss_fftr
//     library is built for floats only). SpectrumOfTone/<N> is the analysis with the samples
//     made: the tone's sines and their quantisation.
//   LabFrame/<case>: the main viewport painted at its start size, the lab's time view and
//     spectrum at the lab window's start sizes, and the readouts (MeasureLab, and the noise
//     figures from the analysis that the spectrum is painted from), beside
//     LabFrameFloor/<case>, one memset of those three surfaces.
// Named "<benchmark>/<case>" so that scripts/bench-check.sh can pair each with its floor.
#include "dsp/Spectrum.h"
#include "gfx/Canvas.h"
#include "model/LabSpectrum.h"
#include "model/LabView.h"
#include "model/ViewportRendering.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <kissfft/kissfft.hh>

#include <complex>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The tones of the spectrum's cases at 48 kHz, by the samples their whole periods take.
struct SpectrumCase {
    const char* Name;
    double FrequencyHz;
};
const SpectrumCase kSpectrumCases[] = {
    {"16384", 48000.0 * 1001.0 / 16384.0},
    {"62464", 48000.0 * 1301.0 / 62464.0},
    {"65536", 1000.0 * 1.4142135623730951}, // no whole periods: the windowed spectrum
};
constexpr double kSpectrumRateHz = 48000.0;

dsp::SampledTone SpectrumTone(double frequencyHz)
{
    return dsp::SampledTone{dsp::Tone{frequencyHz, 1.0 - 1.0 / 32768.0, 0.4}, kSpectrumRateHz,
        dsp::Quantizer::NearestRule(16.0)};
}

// The samples that the analysis of the tone takes.
std::vector<double> SpectrumSamples(const dsp::SampledTone& tone, dsp::SpectrumRecord record)
{
    std::vector<double> x(record.Length);
    for (std::size_t n = 0; n < x.size(); ++n)
        x[n] = tone.Sample(std::int64_t(n));
    return x;
}

// The analysis of the samples, made beforehand as a refresh makes them once for the spectrum
// and the noise figures.
void Spectrum(benchmark::State& state, double frequencyHz)
{
    const dsp::SampledTone tone = SpectrumTone(frequencyHz);
    const dsp::SpectrumRecord record = dsp::SpectrumRecordOf(frequencyHz, kSpectrumRateHz);
    const std::vector<double> x = SpectrumSamples(tone, record);
    for (auto _ : state) {
        const dsp::SampleSpectrum s = dsp::AnalyseSamples(x, kSpectrumRateHz, record.WholePeriods);
        benchmark::DoNotOptimize(s.LevelDb.data());
    }
    state.counters["length"] = double(record.Length);
}

// The same with the samples made: the tone's sines and their quantisation.
void SpectrumOfTone(benchmark::State& state, double frequencyHz)
{
    const dsp::SampledTone tone = SpectrumTone(frequencyHz);
    for (auto _ : state)
        benchmark::DoNotOptimize(dsp::AnalyseSamples(tone).LevelDb.data());
}

void SpectrumFloor(benchmark::State& state, double frequencyHz)
{
    const dsp::SpectrumRecord record = dsp::SpectrumRecordOf(frequencyHz, kSpectrumRateHz);
    const std::size_t length = record.Length;
    const std::vector<double> x = SpectrumSamples(SpectrumTone(frequencyHz), record);
    const kissfft<double> plan(length / 2, false);
    std::vector<std::complex<double>> out(length / 2 + 1);
    for (auto _ : state) {
        plan.transform_real(x.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["length"] = double(length);
}

// The start sizes of the main window's viewport and of the lab window's two views.
constexpr int kMainWidth = 624, kMainHeight = 180;
constexpr int kLabViewWidth = 538, kLabViewHeight = 213;
constexpr int kSpectrumWidth = 688, kSpectrumHeight = 160;

// The main window's defaults: 8 kHz at 44.1 kHz, 16 bits, the input and the samples shown.
SignalParameters MainWindow(double cycles)
{
    return SignalParameters{44100, 8000, 1, 0, cycles, cycles * 44100 / 8000, 16, 1, true, true, false, false};
}

struct FrameCase {
    const char* Name;
    SignalParameters Params;
    LabSettings Settings;
};

std::vector<FrameCase> FrameCases()
{
    LabSettings sinc1024;
    sinc1024.Taps = 1024;
    LabSettings chebyshev;
    chebyshev.Reconstruction = dsp::ReconstructionKind::Chebyshev;
    chebyshev.Order = 10;
    return {
        {"default", MainWindow(10), LabSettings{}},
        {"sinc1024", MainWindow(10), sinc1024},
        {"chebyshev10_1e5cycles", MainWindow(1e5), chebyshev},
        // 5.5 million samples in the main viewport, whose picture is that of every one (up
        // to 2^24 it draws every one), though it works out only those of each column up to
        // where the column has reached its highest and lowest rows.
        {"1e6cycles", MainWindow(1e6), LabSettings{}},
    };
}

void LabFrame(benchmark::State& state, const FrameCase& c)
{
    QImage main(kMainWidth, kMainHeight, QImage::Format_RGB32);
    QImage view(kLabViewWidth, kLabViewHeight, QImage::Format_RGB32);
    QImage spectrum(kSpectrumWidth, kSpectrumHeight, QImage::Format_RGB32);
    TCanvas mainCanvas(&main), viewCanvas(&view), spectrumCanvas(&spectrum);
    for (auto _ : state) {
        PaintViewport(mainCanvas, kMainWidth, kMainHeight, c.Params);
        PaintLabView(viewCanvas, kLabViewWidth, kLabViewHeight, c.Params, c.Settings);
        // The spectrum and the noise readouts from one analysis, as the lab window takes them.
        const LabSpectrumAnalysis analysis = AnalyseLabSpectrum(c.Params, c.Settings);
        PaintLabSpectrum(spectrumCanvas, kSpectrumWidth, kSpectrumHeight, c.Params, c.Settings, 1, nullptr, analysis);
        benchmark::DoNotOptimize(MeasureLab(c.Params, c.Settings));
        benchmark::DoNotOptimize(analysis.Noise);
        benchmark::DoNotOptimize(main.bits());
        benchmark::DoNotOptimize(view.bits());
        benchmark::DoNotOptimize(spectrum.bits());
        benchmark::ClobberMemory();
    }
}

void LabFrameFloor(benchmark::State& state)
{
    QImage main(kMainWidth, kMainHeight, QImage::Format_RGB32);
    QImage view(kLabViewWidth, kLabViewHeight, QImage::Format_RGB32);
    QImage spectrum(kSpectrumWidth, kSpectrumHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        for (QImage* image : {&main, &view, &spectrum}) {
            std::memset(image->bits(), 0, std::size_t(image->sizeInBytes()));
            benchmark::DoNotOptimize(image->bits());
        }
        benchmark::ClobberMemory();
    }
}

const int kRegistered = [] {
    for (const SpectrumCase& c : kSpectrumCases) {
        benchmark::RegisterBenchmark((std::string("Spectrum/") + c.Name).c_str(), Spectrum, c.FrequencyHz)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("SpectrumFloor/") + c.Name).c_str(), SpectrumFloor, c.FrequencyHz)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("SpectrumOfTone/") + c.Name).c_str(), SpectrumOfTone, c.FrequencyHz)
            ->Unit(benchmark::kMicrosecond);
    }
    for (const FrameCase& c : FrameCases()) {
        benchmark::RegisterBenchmark((std::string("LabFrame/") + c.Name).c_str(), LabFrame, c)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("LabFrameFloor/") + c.Name).c_str(), LabFrameFloor)
            ->Unit(benchmark::kMicrosecond);
    }
    return 0;
}();

} // namespace
