// The live sound's cost: seconds of one core's processor time per second of sound, made a
// device block at a time at 48 kHz as the sound's worker makes it, for every reconstruction
// (at 44.1 kHz, and at 4 and 31 times the device's rate), the error, a sweep, and the
// output on a device of 192 kHz at its own rate. Named
// "LiveSound/<case>"; cpu_s_per_s is the figure (at most 0.25 keeps real time with margin),
// lighter is 1 where the source found the setting too slow and played a lighter one.
#include "model/LiveSound.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double kDeviceRate = 48000.0;
constexpr std::size_t kBlock = 1024;

double ThreadSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::shared_ptr<const LiveSoundDescription> Describe(double rate, double frequency, dsp::ReconstructionKind kind,
    int taps, int order, dsp::SoundKind sound, bool sweep)
{
    auto d = std::make_shared<LiveSoundDescription>();
    d->Params = SignalParameters {rate, frequency, 1, 0, 10, 10 * rate / frequency, 16, 1, true, true, false, false};
    d->Settings.Reconstruction = kind;
    d->Settings.Taps = taps;
    d->Settings.Order = order;
    d->Kind = sound;
    d->ErrorGainDb = 60.0;
    if (sweep)
        d->Sweep = LabSweep {20.0, std::nullopt, 10.0, 0};
    return d;
}

// A second of sound per iteration, after the first 1.5 s, in which the stream is set up
// and a setting too slow for real time comes to the lighter one it plays; first_s_per_s
// is the cost of those first 1.5 s.
void Live(benchmark::State& state, std::shared_ptr<const LiveSoundDescription> description, double deviceRate)
{
    LiveSound sound(deviceRate);
    sound.Set(std::move(description));
    std::vector<double> block(kBlock);
    const double first = ThreadSeconds();
    std::size_t settling = 0;
    for (; settling < std::size_t(1.5 * deviceRate); settling += kBlock)
        sound.Next(block.data(), kBlock);
    state.counters["first_s_per_s"] = (ThreadSeconds() - first) / (double(settling) / deviceRate);
    double cpu = 0.0, seconds = 0.0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        std::size_t made = 0;
        for (; made < std::size_t(deviceRate); made += kBlock)
            sound.Next(block.data(), kBlock);
        benchmark::DoNotOptimize(block.data());
        cpu += ThreadSeconds() - start;
        seconds += double(made) / deviceRate;
    }
    state.counters["cpu_s_per_s"] = cpu / seconds;
    state.counters["lighter"] = sound.Status().Lighter ? 1.0 : 0.0;
}

const int kRegistered = [] {
    using K = dsp::ReconstructionKind;
    const struct {
        const char* name;
        K kind;
        int taps, order;
    } reconstructions[] = {
        {"Hold", K::ZeroOrderHold, 128, 4},
        {"Linear", K::Linear, 128, 4},
        {"Sinc", K::Sinc, 128, 4},
        {"Sinc1024", K::Sinc, 1024, 4},
        {"Butterworth10", K::Butterworth, 128, 10},
        {"Chebyshev10", K::Chebyshev, 128, 10},
    };
    const std::pair<const char*, double> rates[] = {
        {"", 44100.0}, {"/FourDeviceRates", 192000.0}, {"/ThirtyOneDeviceRates", 1.5e6}};
    for (const auto& r : reconstructions) {
        for (const auto& [suffix, rate] : rates) {
            const std::string name = std::string("LiveSound/") + r.name + suffix;
            benchmark::RegisterBenchmark((name + "/Output").c_str(), Live,
                Describe(rate, 8000, r.kind, r.taps, r.order, dsp::SoundKind::Output, false), kDeviceRate)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(2);
            benchmark::RegisterBenchmark((name + "/Error").c_str(), Live,
                Describe(rate, 8000, r.kind, r.taps, r.order, dsp::SoundKind::Error, false), kDeviceRate)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(2);
        }
        // A device of 192 kHz, with the tone sampled at its rate.
        benchmark::RegisterBenchmark((std::string("LiveSound/") + r.name + "/Device192kHz/Output").c_str(), Live,
            Describe(192000, 8000, r.kind, r.taps, r.order, dsp::SoundKind::Output, false), 192000.0)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2);
        benchmark::RegisterBenchmark((std::string("LiveSound/") + r.name + "/Sweep").c_str(), Live,
            Describe(44100, 20, r.kind, r.taps, r.order, dsp::SoundKind::Output, true), kDeviceRate)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2);
    }
    benchmark::RegisterBenchmark("LiveSound/Input", Live,
        Describe(44100, 8000, K::Sinc, 128, 4, dsp::SoundKind::Input, false), kDeviceRate)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
    benchmark::RegisterBenchmark("LiveSound/Input/Sweep", Live,
        Describe(44100, 20, K::Sinc, 128, 4, dsp::SoundKind::Input, true), kDeviceRate)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
    return 0;
}();

} // namespace
