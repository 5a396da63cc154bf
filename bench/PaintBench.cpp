// Paint timings side by side: Floor (one memset of the surface, the physical floor of any
// paint), Clear (the canvas's fill of the surface), the default picture, all four traces,
// 882,000 samples each drawn, the main window's tone at a million cycles, the slowest
// parameter sets known, a panel with its labels at
// device-pixel ratios 1 to 3, each named
// "<benchmark>/<WIDTH>x<HEIGHT>" (or "PaintWorst/<set>/<WIDTH>x<HEIGHT>") so that the JSON
// output can be read by a script, and the information window's full repaint.
#include "app/FormInfo.h"
#include "gfx/Canvas.h"
#include "model/ViewportRendering.h"
#include "platform/Application.h"
#include "platform/QtBridge.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

#include <cstdlib>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

SignalParameters Defaults()
{
    return SignalParameters{44100, 8000, 1, 0, 10, 55.125, 16, 1, true, true, false, false};
}

SignalParameters AllTraces(SignalParameters p)
{
    p.ShowInput = p.ShowDigital = p.ShowOutput = p.ShowDifference = true;
    return p;
}

// cycles x rate / frequency, as the parameters are read.
SignalParameters Signal(double rate, double frequency, double cycles, double phase = 0, double bits = 16,
    double zoom = 1)
{
    SignalParameters p = AllTraces(Defaults());
    p.SampleRate = rate;
    p.SignalFrequency = frequency;
    p.ViewportCycles = cycles;
    p.ViewportSamples = cycles * rate / frequency;
    p.SignalPhase = phase;
    p.ViewportBits = bits;
    p.AmplitudeZoom = zoom;
    return p;
}

// The physical floor of any paint: one memset of a surface of that size, every pixel once.
void Floor(benchmark::State& state, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (auto _ : state) {
        std::memset(image.bits(), 0, std::size_t(image.sizeInBytes()));
        benchmark::DoNotOptimize(image.bits());
        benchmark::ClobberMemory();
    }
}

void Clear(benchmark::State& state, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    TCanvas canvas(&image);
    canvas.Brush.SetColor(clBlack);
    for (auto _ : state) {
        canvas.FillRect(TRect{0, 0, width, height});
        benchmark::DoNotOptimize(image.bits());
        benchmark::ClobberMemory();
    }
}

void Paint(benchmark::State& state, int width, int height, SignalParameters params)
{
    QImage image(width, height, QImage::Format_RGB32);
    TCanvas canvas(&image);
    for (auto _ : state) {
        PaintViewport(canvas, width, height, params);
        benchmark::DoNotOptimize(image.bits());
        benchmark::ClobberMemory();
    }
}

// A panel of the main window's parameter area (636 x 168) as a 2x screen has it or not: its
// fill and six bevel rings, then the seven labels of its fields, at a device-pixel ratio.
// Beside the 1x figures they show what drawing in blocks and glyphs at device resolution
// cost.
void PanelAtRatio(benchmark::State& state, int ratio, bool text)
{
    constexpr int kW = 636, kH = 168;
    QImage image(kW * ratio, kH * ratio, QImage::Format_ARGB32_Premultiplied);
    TCanvas canvas(&image);
    canvas.SetPixelRatio(ratio);
    canvas.Font = TFont{"Arial", -11, fsBold, clYellow};
    const char* const captions[] = {"Sample Rate:", "Signal Frequency:", "Signal Amplitude:",
        "Signal Phase (degrees):", "Cycles per Viewport:", "Viewport Bits:", "Viewport Amplitude Zoom:"};
    for (auto _ : state) {
        canvas.Brush.SetColor(clNavy);
        canvas.FillRect(TRect{0, 0, kW, kH});
        for (int ring = 0; ring < 6; ++ring) {
            canvas.Brush.SetColor(ring < 3 ? clWhite : clGray);
            canvas.FillRect(TRect{ring, ring, kW - ring - 1, ring + 1});
            canvas.FillRect(TRect{ring, ring, ring + 1, kH - ring - 1});
            canvas.Brush.SetColor(ring < 3 ? clGray : clWhite);
            canvas.FillRect(TRect{kW - ring - 1, ring, kW - ring, kH - ring});
            canvas.FillRect(TRect{ring, kH - ring - 1, kW - ring, kH - ring});
        }
        if (text) {
            canvas.Brush.SetStyle(bsClear);
            int top = 16;
            for (const char* caption : captions) {
                TRect r{40, top, 193, top + 14};
                canvas.DrawText(caption, r, DT_RIGHT);
                top += 20;
            }
        }
        benchmark::DoNotOptimize(image.bits());
        benchmark::ClobberMemory();
    }
}

// The information window's full repaint: every control painted and composed into the
// window's picture.
void InfoWindow(benchmark::State& state)
{
    Application->Initialize();
    auto* form = new TFormInfo(Application);
    form->Show();
    for (auto _ : state) {
        for (int i = 0; i < form->ComponentCount(); ++i)
            if (auto* control = dynamic_cast<TControl*>(form->Components(i)))
                control->Invalidate();
        form->Invalidate();
        const QImage picture = qtbridge::Grab(form);
        benchmark::DoNotOptimize(picture.constBits());
    }
    delete form;
}

std::string Size(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

const int kRegistered = [] {
    const std::pair<int, int> sizes[] = {{624, 180}, {1920, 1080}};
    for (const auto& [w, h] : sizes) {
        benchmark::RegisterBenchmark(("Floor/" + Size(w, h)).c_str(), Floor, w, h)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Clear/" + Size(w, h)).c_str(), Clear, w, h)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("PaintDefault/" + Size(w, h)).c_str(), Paint, w, h, Defaults())
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("PaintAll/" + Size(w, h)).c_str(), Paint, w, h, AllTraces(Defaults()))
            ->Unit(benchmark::kMicrosecond);
    }
    // 44.1 kHz, 1 Hz, 20 cycles: 882,000 samples, each one drawn.
    benchmark::RegisterBenchmark("ManySamples/624x180", Paint, 624, 180, Signal(44100, 1, 20))
        ->Unit(benchmark::kMillisecond);
    // The main window's tone and traces at a million cycles: 5.5 million samples, 8,800 a
    // column, whose columns reach their highest and lowest rows within a few periods; and
    // with all four traces.
    SignalParameters million = Signal(44100, 8000, 1e6);
    million.ShowOutput = million.ShowDifference = false;
    benchmark::RegisterBenchmark("PaintMillion/624x180", Paint, 624, 180, million)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PaintAllMillion/624x180", Paint, 624, 180, Signal(44100, 8000, 1e6))
        ->Unit(benchmark::kMillisecond);
    // All four traces on. Every set but the last two has more than 2^24 samples and is drawn
    // from 128 samples per column; the sets differ in what each step costs.
    const std::pair<const char*, SignalParameters> worst[] = {
        // A gigahertz clock over a thousand periods: a billion samples, 500 000 per column.
        {"DenseSamples", Signal(1e9, 1000, 1000)},
        // A sine of a huge argument takes the slow argument reduction at every step.
        {"HugePhase", Signal(1e9, 1000, 1000, 1e30)},
        {"HugeFrequency", Signal(44100, 1e15, 1e20)},
        // Slow sines, and every trace crossing the whole height in every column.
        {"HugeFrequencyAtZoom", Signal(44100, 1e15, 1e20, 0, 16, 1000)},
        {"HugeCycles", Signal(44100, 8000, 1e300)},
        // Every step of the output jumps across the whole height.
        {"FullHeightJumps", Signal(1e9, 4.99e8, 1e9, 0, 16, 1000)},
        // About one sample per column, each sample a line across the height.
        {"SamplePerColumnAtZoom", Signal(44100, 22000, 957, 0.3, 16, 50)},
        // One bar far wider than the viewport.
        {"WideBar", Signal(44100, 8000, 1e-6, 1.0)},
        // A million cycles of four samples each, all at +-0.707 of full scale, which no
        // column's samples pass beyond: every one of the 4 million samples is worked out.
        {"MillionOffPeak", Signal(48000, 12000, 1e6, 0.7853981633974483)},
    };
    for (const auto& [name, params] : worst)
        for (const auto& [w, h] : sizes)
            benchmark::RegisterBenchmark(
                ("PaintWorst/" + std::string(name) + "/" + Size(w, h)).c_str(), Paint, w, h, params)
                ->Unit(benchmark::kMillisecond);
    // The largest viewport the program is fuzzed at, every trace crossing its whole height in
    // every column: the cost is the pixels written column by column, not the arithmetic.
    benchmark::RegisterBenchmark("PaintWorst/TallTraces/4096x4096", Paint, 4096, 4096,
        Signal(44100, 20000, 100000, 0, 1, 1111))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("InfoWindow", InfoWindow)->Unit(benchmark::kMillisecond);
    for (const int ratio : {1, 2, 3}) {
        const std::string at = "/ratio" + std::to_string(ratio);
        benchmark::RegisterBenchmark(("PanelBevels" + at).c_str(), PanelAtRatio, ratio, false)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("PanelWithLabels" + at).c_str(), PanelAtRatio, ratio, true)
            ->Unit(benchmark::kMicrosecond);
    }
    return 0;
}();

} // namespace

int main(int argc, char** argv)
{
    // The information window needs the toolkit; no display is needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
