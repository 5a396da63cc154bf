// Drives the lab's pure computations with arbitrary input: the parameters as the main
// window reads them, then the lab's time view on a canvas of any size from 0 x 0 to
// 512 x 512, its readouts and a short sound. Every input must finish, may raise the
// platform's exceptions (Exception and its subclasses) and nothing else.
//
// The input is text, one item per line, so that seeds can be written and read by hand:
//
//   sample rate, signal frequency, amplitude, phase, cycles, bits, zoom   (lines 1 to 7)
//   reconstruction: kind (its row in dsp::kReconstructionRows: 0 hold, 1 linear, 2 sinc, ...), samples
//     per side, order, ripple, cutoff (0 for half the sample rate), remove delay (0 or 1),
//     error zoom                                                          (line 8)
//   the view's width and height in pixels                                 (line 9)
//   sound: kind (0 input, 1 output, 2 error), milliseconds, device rate   (line 10)
//   quantiser: rounding (0 nearest, 1 the main window's rule), dither (0 none, 1 RPDF,
//     2 TPDF), seed, shaping (0 none, 1 first order)                      (line 11)
//   signal: kind (its row in dsp::kSignalRows: 0 sine, 1 square, ...), harmonics, slope,
//     which, duty, second frequency, second level, noise colour (rows of their tables)
//                                                                         (line 12)
//   anti-aliasing filter: kind (its row in dsp::kAntiAliasRows), order, cutoff (0 for half
//     the sample rate), ripple                                            (line 13)
//
// Missing lines keep the values that the windows start with. The settings are brought into
// the ranges the lab window allows, the sinc's samples per side to at most 256; sizes above
// 512 are taken as 512, and sounds are at most 5 ms long at a device rate of 8 to 48 kHz:
// every path is reached, and an input runs well within the fuzzer's second under the
// sanitizers (the costliest settings take a few tenths of a second in the normal build:
// bench/LabBench.cpp times them).

#include "model/LabSound.h"
#include "model/LabView.h"
#include "model/SignalParameters.h"
#include "dsp/AnalogFilter.h"
#include "gfx/Canvas.h"
#include "platform_base/Exceptions.h"
#include "model/NumberText.h"

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kMaxSide = 512;

// The numbers of one line, read as the program reads its fields; 0 where they end.
std::vector<double> Numbers(std::string_view line, std::size_t count)
{
    std::vector<double> values;
    while (values.size() < count) {
        while (!line.empty() && line.front() == ' ')
            line.remove_prefix(1);
        double v = 0.0;
        try {
            v = TextToNumber(line);
        } catch (const Exception&) {
        }
        values.push_back(std::isfinite(v) ? v : 0.0);
        const std::size_t space = line.find(' ');
        line = space == std::string_view::npos ? std::string_view() : line.substr(space);
    }
    return values;
}

int Whole(double v, int lo, int hi) { return int(std::clamp(v, double(lo), double(hi))); }

// The row of a table that v picks, brought into the table's range.
template <class Row, std::size_t N>
const Row& RowOf(const Row (&rows)[N], double v)
{
    return rows[Whole(v, 0, static_cast<int>(N) - 1)];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The time view writes its labels, whose glyphs need the toolkit's fonts: on Qt's
    // offscreen platform, made once for every input and ended with the program.
    static int argc = 1;
    static char name[] = "fuzz_lab";
    static char* argv[] = {name, nullptr};
    static const bool offscreen = setenv("QT_QPA_PLATFORM", "offscreen", 0) == 0;
    static QGuiApplication glyphs(argc, argv);
    (void)offscreen;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> lines;
    while (!text.empty() && lines.size() < 11) {
        const std::size_t nl = text.find('\n');
        lines.push_back(text.substr(0, nl));
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    }
    const auto line = [&](std::size_t i) { return i < lines.size() ? lines[i] : std::string_view(); };

    ParameterInputs inputs;
    std::string* const fields[] = {&inputs.SampleRate, &inputs.SignalFrequency, &inputs.SignalAmplitude,
        &inputs.SignalPhase, &inputs.ViewportCycles, &inputs.ViewportBits, &inputs.AmplitudeZoom};
    for (std::size_t i = 0; i < 7 && i < lines.size(); ++i)
        *fields[i] = std::string(lines[i]);
    SignalParameters params;
    ReadParameters(params, ParameterInputs{});
    try {
        ReadParameters(params, inputs);
    } catch (const Exception&) {
    }

    LabSettings settings;
    if (lines.size() > 7) {
        const std::vector<double> s = Numbers(line(7), 7);
        settings.Reconstruction = RowOf(dsp::kReconstructionRows, s[0]).Kind;
        settings.Taps = Whole(s[1], dsp::kMinSincTaps, 256);
        settings.Order = Whole(s[2], dsp::kMinFilterOrder, dsp::kMaxFilterOrder);
        settings.RippleDb = std::clamp(s[3], dsp::kMinRippleDb, dsp::kMaxRippleDb);
        if (s[4] > 0.0)
            settings.CutoffHz = s[4];
        settings.RemoveDelay = s[5] != 0.0;
        settings.ErrorZoom = s[6];
    }
    if (lines.size() > 10) {
        const std::vector<double> q = Numbers(line(10), 4);
        settings.Rounding = RowOf(dsp::kQuantizerRows, q[0]).Kind;
        settings.Dither = RowOf(dsp::kDitherRows, q[1]).Kind;
        settings.Seed = std::uint64_t(std::clamp(q[2], 0.0, 1e15));
        settings.Shaping = RowOf(dsp::kShapingRows, q[3]).Kind;
    }
    if (lines.size() > 11) {
        const std::vector<double> g = Numbers(line(11), 8);
        settings.Signal.Kind = RowOf(dsp::kSignalRows, g[0]).Kind;
        settings.Signal.Harmonics = Whole(g[1], dsp::kMinHarmonics, dsp::kMaxHarmonics);
        settings.Signal.Slope = RowOf(dsp::kHarmonicSlopeRows, g[2]).Kind;
        settings.Signal.Which = RowOf(dsp::kHarmonicSetRows, g[3]).Kind;
        settings.Signal.DutyPercent = std::clamp(g[4], dsp::kMinDutyPercent, dsp::kMaxDutyPercent);
        if (g[5] > 0.0)
            settings.Signal.SecondFrequencyHz = g[5];
        settings.Signal.SecondLevelDb = std::clamp(g[6], -1000.0, 100.0);
        settings.Signal.Colour = RowOf(dsp::kNoiseColourRows, g[7]).Kind;
    }
    if (lines.size() > 12) {
        const std::vector<double> a = Numbers(line(12), 4);
        settings.AntiAlias.Kind = RowOf(dsp::kAntiAliasRows, a[0]).Kind;
        settings.AntiAlias.Order = Whole(a[1], dsp::kMinFilterOrder, dsp::kMaxFilterOrder);
        if (a[2] > 0.0)
            settings.AntiAlias.CutoffHz = a[2];
        settings.AntiAlias.RippleDb = std::clamp(a[3], dsp::kMinRippleDb, dsp::kMaxRippleDb);
    }
    const std::vector<double> side = Numbers(line(8), 2);
    const int width = lines.size() > 8 ? Whole(side[0], 0, kMaxSide) : 624;
    const int height = lines.size() > 8 ? Whole(side[1], 0, kMaxSide) : 180;

    QImage image(width, height, QImage::Format_RGB32);
    TCanvas canvas(&image);
    try {
        PaintLabView(canvas, width, height, params, settings);
    } catch (const Exception&) {
    }
    try {
        FormatLabReadouts(MeasureLab(params, settings));
    } catch (const Exception&) {
    }

    LabSoundRequest request;
    const std::vector<double> sound = Numbers(line(9), 3);
    request.Kind = dsp::SoundKind(Whole(sound[0], 0, 2));
    request.Seconds = std::clamp(sound[1], 0.0, 5.0) / 1000.0;
    request.DeviceRateHz = std::clamp(sound[2], 8000.0, 48000.0);
    AdviseLabSound(params, request);
    try {
        // A sound with a value that is not finite is the fault it stands for.
        const std::string wav = LabSoundWav(params, settings, request);
        if (wav.size() < 44) {
            std::fprintf(stderr, "LabSoundWav gave %zu bytes\n", wav.size());
            std::abort();
        }
    } catch (const Exception&) {
    }
    return 0;
}
