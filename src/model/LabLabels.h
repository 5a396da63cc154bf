#pragma once
// What the lab's two views share in their look: the colours of their traces and texts, the
// legend that names each trace, and the labels, laid out in the window's pixels and placed
// where they cross no trace and no other label.

#include "gfx/Canvas.h"
#include "gfx/Color.h"
#include "gfx/Rect.h"
#include "model/Theme.h"

#include <string>
#include <vector>

// The traces of the lab's views, for the settings' choice of which show and for the legend.
enum class LabTrace : unsigned {
    Input,    // the tone: the time view's sine, the spectrum's line at its frequency
    Samples,  // the samples' stems, and their spectrum
    Output,   // the chosen reconstruction, and its spectrum
    Error,    // the time view's input - output
    Response, // the spectrum's magnitude response of the reconstruction
    Floor,    // the spectrum's theoretical noise floor
    Filtered, // where an anti-aliasing filter is in front: the input after it, and its response
};
inline constexpr unsigned LabTraceBit(LabTrace trace) { return 1u << unsigned(trace); }
inline constexpr unsigned kAllLabTraces = (1u << 7) - 1;

// The colours, on a black ground, from the palette of Okabe and Ito that people with
// red-green colour blindness can tell apart; every text colour stands at least 4.5:1
// against the ground.
inline constexpr TColor kLabGroundColor = clBlack;
inline constexpr TColor kLabInputColor = RGB(0x00, 0x9E, 0x73);    // bluish green
inline constexpr TColor kLabSamplesColor = RGB(0x56, 0xB4, 0xE9);  // sky blue
inline constexpr TColor kLabOutputColor = RGB(0xCC, 0x79, 0xA7);   // reddish purple
inline constexpr TColor kLabErrorColor = RGB(0xD5, 0x5E, 0x00);    // vermilion
inline constexpr TColor kLabResponseColor = RGB(0xF0, 0xE4, 0x42); // yellow
inline constexpr TColor kLabFloorColor = RGB(0xD5, 0x5E, 0x00);    // vermilion, dotted
inline constexpr TColor kLabFilteredColor = RGB(0xE6, 0x9F, 0x00);  // orange
inline constexpr TColor kLabAxisColor = clGray;    // axes, ticks, grid lines, fold marks
inline constexpr TColor kLabTextColor = clSilver;  // the axes' numbers, the legend's names
inline constexpr TColor kLabFigureColor = clWhite; // figures and marks: the SNR, the alias
inline constexpr TColor kLabHiddenColor = clGray;  // the legend's name of a trace not shown

// The trace's colour in the dark palette, or in the one given.
TColor LabTraceColor(LabTrace trace);
TColor LabTraceColor(LabTrace trace, const LabPalette& palette);

// A text that a view wrote: where (in the window's pixels), in which colour, and whether it
// stands on a background of the ground's colour because no free space was found for it.
struct LabLabel {
    std::string Text;
    TRect Rect;
    TColor Color = kLabTextColor;
    bool OnBackground = false;
};

// One entry of a legend: the trace, its name, and the rectangle of its swatch and name in
// the window's pixels (where a click could switch the trace).
struct LabLegendEntry {
    LabTrace Trace;
    std::string Name;
    TRect Rect;
    bool Shown = true;
};

// Where a view put its plot, its labels and its legend.
struct LabViewReport {
    TRect Plot;  // in the canvas's pixels: the traces' area
    std::vector<LabLabel> Labels;      // in the window's pixels
    std::vector<LabLegendEntry> Legend; // in the window's pixels
};

// Text laid out in the window's pixels and drawn on a canvas of `ratio` pixels to one of the
// window's: measured in the canvas's font, drawn in it enlarged `ratio` times on its
// rectangle enlarged as many times, so that at every ratio it stands where it stands at 1
// and is as large in the window. The palette is the view's, whose colours the legends and
// the labels below take.
class WindowText {
public:
    WindowText(TCanvas& canvas, int ratio, const LabPalette& palette = LabPaletteOf(FigureTheme::Dark));
    int Height() const { return height_; }
    int Width(const std::string& text);
    void Draw(const std::string& text, const TRect& rect, unsigned flags, TColor color);
    TCanvas& Canvas() { return canvas_; }
    int Ratio() const { return ratio_; }
    const LabPalette& Palette() const { return palette_; }

private:
    TCanvas& canvas_;
    const LabPalette& palette_;
    TFont font_, enlarged_;
    int ratio_;
    int height_;
};

// A legend's entry: a swatch of the trace's colour (dotted for a dotted trace, left out for
// a trace not shown, whose name is then grey) and its name.
struct LegendItem {
    LabTrace Trace;
    std::string Name;
    bool Shown = true;
    bool Dotted = false; // the trace is drawn dotted
};

// A flow of texts and legend entries, left to right in lines from (left, top) within right,
// a line broken before an item that no longer fits. Lay out, then Draw.
class TopFlow {
public:
    TopFlow(WindowText& text, int left, int top, int right);
    void AddLegend(const LegendItem& item);
    void AddText(const std::string& text, TColor color);
    // The bottom of the last line (top when nothing was added).
    int Bottom() const;
    void Draw(LabViewReport& report);

private:
    struct Item {
        bool Legend;
        LegendItem Entry;
        std::string Text;
        TColor Color;
        TRect Rect;
    };
    void Add(Item item, int width);
    WindowText& text_;
    int left_, top_, right_, x_, y_;
    std::vector<Item> items_;
};

// Writes text in the plot (plot in the window's pixels) at the first of the candidate
// rectangles that lies inside the plot and meets neither a trace (a pixel of the canvas
// other than the palette's ground and axes) nor a label already in the report, a pixel of
// room around it; where none does, at the first candidate inside the plot on a background
// of the ground's colour. The grid's dots under a free label are cleared. Nothing when no
// candidate lies inside the plot.
void PlaceLabel(WindowText& text, const TRect& plot, const std::string& label, const std::vector<TRect>& candidates,
    TColor color, LabViewReport& report);

// The step of about `wanted` ticks over span: 1, 2 or 5 times a power of ten.
double NiceStep(double span, double wanted);

// A number for an axis's label, in at most four significant digits, with no exponent's
// plus sign or leading zeros: "0.25", "-1", "1e-6".
std::string AxisNumberText(double v);
