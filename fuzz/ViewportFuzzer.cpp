// Drives the main window's pure computations with arbitrary input: reading the parameter
// texts, painting the viewport on a canvas of any size from 0 x 0 to 4096 x 4096, and
// measuring drags across it. Every input must finish, may raise the platform's exceptions
// (Exception and its subclasses) and nothing else, and must leave the parameters finite.
//
// The input is text, one item per line, so that seeds can be written and read by hand:
//
//   sample rate, signal frequency, amplitude, phase, cycles, bits, zoom   (lines 1 to 7)
//   the four switches input, digital, output, difference as "1" or "0"    (line 8, e.g. 1100)
//   the viewport's width and height in pixels                             (line 9, e.g. 624 180)
//
// Missing lines keep the values that the main window starts with. Sizes above 4096 are
// taken as 4096.

#include "model/DragMeasurement.h"
#include "model/SignalParameters.h"
#include "model/ViewportRendering.h"
#include "gfx/Canvas.h"
#include "platform_base/Exceptions.h"

#include <QImage>

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kMaxSide = 4096;

struct FuzzInput {
    ParameterInputs inputs;
    int width = 624;
    int height = 180;
};

// A decimal number at the start of text after spaces, saturated at kMaxSide; 0 when there
// is none. Returns the rest of the text.
std::string_view ReadSide(std::string_view text, int& side)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    long value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = std::min<long>(value * 10 + (text[i] - '0'), kMaxSide);
        ++i;
    }
    side = int(value);
    return text.substr(i);
}

FuzzInput Decode(std::string_view data)
{
    std::vector<std::string_view> lines;
    while (!data.empty() && lines.size() < 9) {
        const std::size_t nl = data.find('\n');
        lines.push_back(data.substr(0, nl));
        data = nl == std::string_view::npos ? std::string_view() : data.substr(nl + 1);
    }

    FuzzInput in;
    std::string* const fields[] = {&in.inputs.SampleRate, &in.inputs.SignalFrequency, &in.inputs.SignalAmplitude,
        &in.inputs.SignalPhase, &in.inputs.ViewportCycles, &in.inputs.ViewportBits, &in.inputs.AmplitudeZoom};
    for (std::size_t i = 0; i < 7 && i < lines.size(); ++i)
        *fields[i] = std::string(lines[i]);
    if (lines.size() > 7) {
        bool* const switches[] = {&in.inputs.Input, &in.inputs.Digital, &in.inputs.Output, &in.inputs.Difference};
        for (std::size_t i = 0; i < 4; ++i)
            *switches[i] = i < lines[7].size() && lines[7][i] == '1';
    }
    if (lines.size() > 8)
        ReadSide(ReadSide(lines[8], in.width), in.height);
    return in;
}

void RequireFinite(const SignalParameters& p)
{
    const double values[] = {p.SampleRate, p.SignalFrequency, p.SignalAmplitude, p.SignalPhase, p.ViewportCycles,
        p.ViewportSamples, p.ViewportBits, p.AmplitudeZoom};
    for (const double v : values) {
        if (!std::isfinite(v)) {
            std::fprintf(stderr, "ReadParameters stored %g\n", v);
            std::abort();
        }
    }
}

// A status text is three numbers in "%1.2e" form with their units, split by two tabs.
void RequireStatusText(const std::string& text)
{
    double samples = 0, seconds = 0, hertz = 0;
    int consumed = 0;
    const int n = std::sscanf(text.c_str(), "%le samples\t%le seconds\t%le Hz%n", &samples, &seconds, &hertz,
        &consumed);
    if (n != 3 || std::size_t(consumed) != text.size() || !std::isfinite(samples) || !std::isfinite(seconds)
        || !std::isfinite(hertz)) {
        std::fprintf(stderr, "MeasureDrag gave \"%s\"\n", text.c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FuzzInput in = Decode(std::string_view(reinterpret_cast<const char*>(data), size));

    // The window reads its start values first; a faulting read leaves a mix of both.
    SignalParameters params;
    ReadParameters(params, ParameterInputs{});
    try {
        ReadParameters(params, in.inputs);
    } catch (const Exception&) {
    }
    RequireFinite(params);

    QImage image(in.width, in.height, QImage::Format_RGB32);
    TCanvas canvas(&image);
    try {
        PaintViewport(canvas, in.width, in.height, params);
    } catch (const Exception&) {
    }

    const int w = in.width;
    const std::array<int, 4> starts = {0, w / 2, w, INT_MIN};
    const std::array<int, 8> ends = {0, 1, w / 3, w - 1, w, -w - 17, 3 * w + 5, INT_MAX};
    for (const int start : starts) {
        for (const int x : ends) {
            try {
                if (const auto text = MeasureDrag(start, x, w, params))
                    RequireStatusText(*text);
            } catch (const Exception&) {
            }
        }
    }
    return 0;
}
