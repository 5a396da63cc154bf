#pragma once
// The spectrum's hover readout: at a column of the view, the frequency there, the level of
// each trace the view draws there, and which of the tone's lines lies at hand. Read from
// the view's columns (LabSpectrumColumns), which the window works out once for a picture.

#include "model/LabSpectrum.h"
#include "model/SignalParameters.h"

#include <optional>
#include <string>

// A line of the tone's spectrum: the tone itself, its alias in the base band, or one of its
// images, k fs + f or |k fs - f| for k = 1, 2, ... (f the tone's frequency, positive).
struct LabSpectrumLine {
    enum class Kind { Tone, Alias, Image };
    Kind Is = Kind::Tone;
    // An image's k, and its form: k fs + f, k fs - f, or f - k fs for a tone above k fs.
    enum class Form { Plus, Minus, ToneMinus };
    double Multiple = 0.0;
    Form Of = Form::Plus;
    double FrequencyHz = 0.0;
};

struct LabSpectrumCursor {
    bool InPlot = false; // the column lies in the plot; nothing else is told where it does not
    // The column's frequencies, from LowHz up to HighHz, and its centre, at which the view
    // takes the response.
    double LowHz = 0.0, HighHz = 0.0, FrequencyHz = 0.0;
    // The level of each trace that the view draws at the column, in dB relative to full
    // scale; none for a trace that it does not draw.
    std::optional<double> SamplesDb, OutputDb, ResponseDb, FloorDb;
    // The line drawn nearest the column, within 3 pixels: the tone's where its line or the
    // spectra show, the alias's where it lies on the axis (its mark is always drawn), an
    // image's where the samples' or the output's spectrum shows. Where several are as near,
    // the tone goes before the alias and the alias before an image (an image of a tone above
    // half the sample rate falls on the alias, and one on the tone itself).
    std::optional<LabSpectrumLine> Line;
};

// The readout at x, in the view's pixels.
LabSpectrumCursor SpectrumCursorAt(const LabSpectrumColumns& columns, int x);
// The same for a view of width x height, its columns worked out anew (MeasureLabSpectrumColumns).
LabSpectrumCursor SpectrumCursorAt(
    const SignalParameters& params, const LabSettings& settings, int width, int height, int x);

// The line's name: "tone", "alias", "image 2 fs - f", "image fs + f", "image f - 3 fs".
std::string LabSpectrumLineName(const LabSpectrumLine& line);

// The readout in one line for a status bar, frequencies as the axis writes them and levels
// to a tenth of a dB: "12.04 kHz: samples -3.0 dB, output -3.1 dB, response -0.1 dB,
// theory floor -123.4 dB · image 2 fs - f at 80.2 kHz"; empty outside the plot.
std::string FormatSpectrumCursor(const LabSpectrumCursor& cursor);
