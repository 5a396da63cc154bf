// The lab's timings: its time view for each reconstruction, its readouts, and two seconds of
// sound at 48 kHz, at the default settings and at the costliest ones (1024 samples per side,
// 10th-order filters, spans of millions of samples, readouts over 10^7 periods, noise
// shaping over 10^8 periods), the first blocks of a played sound, and a minute of sound at
// 192 kHz made in blocks. Named "Lab<What>/<case>" for scripts.
#include "model/LabSound.h"
#include "model/LabView.h"
#include "gfx/Canvas.h"

#include <QImage>
#include <benchmark/benchmark.h>

#include <string>
#include <sys/resource.h>
#include <tuple>
#include <utility>
#include <vector>

namespace {

SignalParameters Signal(double rate, double frequency, double cycles)
{
    return SignalParameters{rate, frequency, 1, 0, cycles, cycles * rate / frequency, 16, 1, true, true, false, false};
}

LabSettings Using(dsp::ReconstructionKind kind, int taps = dsp::kDefaultSincTaps, int order = 4)
{
    LabSettings s;
    s.Reconstruction = kind;
    s.Taps = taps;
    s.Order = order;
    s.RemoveDelay = true;
    return s;
}

void View(benchmark::State& state, SignalParameters params, LabSettings settings)
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    TCanvas canvas(&image);
    for (auto _ : state) {
        PaintLabView(canvas, 1920, 1080, params, settings);
        benchmark::DoNotOptimize(image.bits());
        benchmark::ClobberMemory();
    }
}

void Readouts(benchmark::State& state, SignalParameters params, LabSettings settings)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(MeasureLab(params, settings));
}

LabSettings Shaped(LabSettings settings, dsp::DitherKind dither = dsp::DitherKind::None)
{
    settings.Shaping = dsp::NoiseShaping::FirstOrder;
    settings.Dither = dither;
    return settings;
}

void Sound(benchmark::State& state, SignalParameters params, LabSettings settings)
{
    LabSoundRequest request;
    request.Kind = dsp::SoundKind::Output;
    for (auto _ : state)
        benchmark::DoNotOptimize(LabSoundPcm16(params, settings, request));
    // How many times faster than the device plays it: above 1, a sound made as it plays
    // stays ahead of the device.
    state.counters["x_real_time"] = benchmark::Counter(request.Seconds * double(state.iterations()),
        benchmark::Counter::kIsRate);
}

// What the device waits for before a played sound starts: the sound's maker and its first
// blocks (TSoundOutput::kStartFrames), for the output and the error alike.
void FirstBlock(benchmark::State& state, SignalParameters params, LabSettings settings, dsp::SoundKind kind)
{
    LabSoundRequest request;
    request.Kind = kind;
    request.ErrorGainDb = 60.0;
    std::vector<double> block(3 * 1024);
    for (auto _ : state) {
        const auto maker = LabSoundMaker(params, settings, request);
        benchmark::DoNotOptimize(maker->Next(block.data(), block.size()));
    }
}

// A minute of sound at 192 kHz made a block at a time, as corvelle-render writes it: the
// process's peak resident memory after it, in megabytes (run it alone with
// --benchmark_filter for a figure of its own), and how long it takes.
void LongSound(benchmark::State& state, SignalParameters params, LabSettings settings)
{
    LabSoundRequest request;
    request.Kind = dsp::SoundKind::Output;
    request.Seconds = 60.0;
    request.DeviceRateHz = 192000.0;
    std::vector<double> block(std::size_t(1) << 16);
    for (auto _ : state) {
        const auto maker = LabSoundMaker(params, settings, request);
        while (const std::size_t n = maker->Next(block.data(), block.size()))
            benchmark::DoNotOptimize(block.data()[n - 1]);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
}

const int kRegistered = [] {
    using K = dsp::ReconstructionKind;
    const std::pair<const char*, LabSettings> settings[] = {
        {"Hold", Using(K::ZeroOrderHold)},
        {"Linear", Using(K::Linear)},
        {"Sinc", Using(K::Sinc)},
        {"Sinc1024", Using(K::Sinc, 1024)},
        {"Butterworth10", Using(K::Butterworth, 128, 10)},
        {"Chebyshev10", Using(K::Chebyshev, 128, 10)},
    };
    const std::pair<const char*, SignalParameters> spans[] = {
        {"Default", Signal(44100, 8000, 10)},
        {"DenseSamples", Signal(1e9, 1000, 1000)}, // a million samples per period
    };
    for (const auto& [name, s] : settings) {
        for (const auto& [span, p] : spans) {
            const std::string suffix = std::string(name) + "/" + span;
            benchmark::RegisterBenchmark(("LabView1920x1080/" + suffix).c_str(), View, p, s)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("LabReadouts/" + suffix).c_str(), Readouts, p, s)->Unit(benchmark::kMillisecond);
        }
        // The readouts of 10^7 periods of a tone whose samples repeat only every 48000
        // (997 Hz at 48 kHz), and of one whose repeat every 441 (8 kHz at 44.1 kHz).
        benchmark::RegisterBenchmark(("LabReadouts/" + std::string(name) + "/HugeSpan").c_str(), Readouts,
            Signal(48000, 997, 1e7), s)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("LabReadouts/" + std::string(name) + "/HugeRepeatingSpan").c_str(), Readouts,
            Signal(44100, 8000, 1e7), s)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("LabSound2s/" + std::string(name)).c_str(), Sound, Signal(44100, 8000, 10), s)
            ->Unit(benchmark::kMillisecond);
        for (const auto& [kind, sound] : {std::pair{"Output", dsp::SoundKind::Output}, std::pair{"Error", dsp::SoundKind::Error}}) {
            benchmark::RegisterBenchmark(("LabSoundFirstBlocks/" + std::string(name) + "/" + kind).c_str(), FirstBlock,
                Signal(44100, 8000, 10), s, sound)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("LabSoundFirstBlocks/" + std::string(name) + "/" + kind + "/FourDeviceRates").c_str(),
                FirstBlock, Signal(192000, 8000, 10), s, sound)
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark(("LabSound2s/" + std::string(name) + "/GigahertzRate").c_str(), Sound,
            Signal(1e9, 1000, 10), s)
            ->Unit(benchmark::kMillisecond);
        // The costliest rates of each way of taking the reconstruction to the device: four
        // times the device's rate (the band-limited one oversampled) and just under 32 times
        // it (the others summed at the sample rate itself).
        benchmark::RegisterBenchmark(("LabSound2s/" + std::string(name) + "/FourDeviceRates").c_str(), Sound,
            Signal(192000, 8000, 10), s)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("LabSound2s/" + std::string(name) + "/ThirtyTwoDeviceRates").c_str(), Sound,
            Signal(1.5e6, 8000, 10), s)
            ->Unit(benchmark::kMillisecond);
        // Noise shaping, whose every sample follows from those before it, over 10^8 periods
        // (5.5 x 10^8 samples) and two seconds of a tone sampled at 1 GHz.
        const std::string shaped = std::string(name) + "Shaped";
        const SignalParameters huge = Signal(44100, 8000, 1e8);
        for (const auto& [suffix, t] :
            {std::pair{shaped, Shaped(s)}, std::pair{shaped + "Tpdf", Shaped(s, dsp::DitherKind::Triangular)}}) {
            benchmark::RegisterBenchmark(("LabView1920x1080/" + suffix + "/HugeSpan").c_str(), View, huge, t)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("LabReadouts/" + suffix + "/HugeSpan").c_str(), Readouts, huge, t)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("LabSound2s/" + suffix + "/GigahertzRate").c_str(), Sound,
                Signal(1e9, 1000, 10), t)
                ->Unit(benchmark::kMillisecond);
        }
    }
    // Signals of many partials: a square wave of 1 kHz (500 harmonics up to 1 MHz) with and
    // without an anti-aliasing filter in front, and 1000 partials of pink noise at 192 kHz.
    LabSettings square = Using(K::Sinc);
    square.Signal.Kind = dsp::SignalKind::Square;
    LabSettings filteredSquare = Using(K::Butterworth);
    filteredSquare.Signal.Kind = dsp::SignalKind::Square;
    filteredSquare.AntiAlias.Kind = dsp::AntiAliasKind::Chebyshev;
    filteredSquare.AntiAlias.Order = 10;
    LabSettings noise = Using(K::ZeroOrderHold);
    noise.Signal.Kind = dsp::SignalKind::Noise;
    noise.Signal.Colour = dsp::NoiseColour::Pink;
    for (const auto& [name, s, p] : {std::tuple{"Square", square, Signal(44100, 1000, 10)},
             std::tuple{"SquareChebyshevInFront", filteredSquare, Signal(44100, 1000, 10)},
             std::tuple{"PinkNoise192kHz", noise, Signal(192000, 192, 10)}}) {
        benchmark::RegisterBenchmark(("LabView1920x1080/" + std::string(name)).c_str(), View, p, s)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("LabReadouts/" + std::string(name)).c_str(), Readouts, p, s)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("LabSound2s/" + std::string(name)).c_str(), Sound, p, s)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("LabSound60sAt192kHz/Chebyshev10", LongSound, Signal(44100, 8000, 10),
        Using(K::Chebyshev, 128, 10))
        ->Unit(benchmark::kSecond)
        ->Iterations(1);
    return 0;
}();

} // namespace
