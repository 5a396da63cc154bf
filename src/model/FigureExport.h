#pragma once
// Figures of the views, for files and the clipboard: the main viewport, the lab's time view,
// its spectrum, or both lab views as one figure (the time view above the spectrum), painted
// by the views' own painters and written as PNG, SVG or PDF. The three files of one request
// show the same picture: the vector files draw each trace as paths and each label as text
// at the PNG's geometry (gfx/Figure.h).

#include "model/LabView.h"
#include "model/SignalParameters.h"
#include "platform_base/FileWrite.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class TCanvas;

enum class FigureView : std::uint8_t { Main, Lab, Spectrum, LabBoth };

// The views, each with its command-line key.
struct FigureViewRow {
    FigureView Kind;
    std::string_view Key;
};
inline constexpr FigureViewRow kFigureViewRows[] = {
    {FigureView::Main, "main"},
    {FigureView::Lab, "lab"},
    {FigureView::Spectrum, "spectrum"},
    {FigureView::LabBoth, "both"},
};

enum class FigureFormat : std::uint8_t { Png, Svg, Pdf };

// The formats: the command-line key, the file name's extension, the MIME type (for the
// clipboard) and the name for a file dialog's filter.
struct FigureFormatRow {
    FigureFormat Kind;
    std::string_view Key;
    std::string_view Extension;
    std::string_view MimeType;
    std::string_view Name;
};
inline constexpr FigureFormatRow kFigureFormatRows[] = {
    {FigureFormat::Png, "png", ".png", "image/png", "PNG Image"},
    {FigureFormat::Svg, "svg", ".svg", "image/svg+xml", "SVG Drawing"},
    {FigureFormat::Pdf, "pdf", ".pdf", "application/pdf", "PDF Document"},
};
const FigureFormatRow& FigureFormatRowOf(FigureFormat format);
// The format of a key ("svg"), or of the extension that a file name ends with, without
// regard to case ("figure.SVG"); none for any other.
std::optional<FigureFormat> FigureFormatNamed(std::string_view key);
std::optional<FigureFormat> FigureFormatOfFileName(std::string_view fileName);

struct FigureRequest {
    FigureView View = FigureView::Main;
    int Width = 624; // the figure's size in pixels (in points for the PDF)
    int Height = 180;
    SignalParameters Params;
    // The lab views' settings, and the theme of every view (Settings.Theme).
    LabSettings Settings;
    // With both lab views: the time view's height, the spectrum taking the rest; 0 for half
    // the figure's height.
    int TimeViewHeight = 0;
};

// The lab's views write their labels, and a PDF its page, with the toolkit's fonts: a caller
// has a QGuiApplication (on Qt's offscreen platform where there is no display) while it
// makes those figures.

// Paints the request's view on the canvas at (0, 0), each view inside its own part of the
// figure. Faults as in the views; the lab's views also fault on a span of no sample periods
// (zero cycles), which the main viewport reports where it draws the samples.
void PaintFigure(TCanvas& canvas, const FigureRequest& request);

struct FigureBytes {
    std::string Bytes;   // the file's contents; empty when Problem says why there are none
    std::string Fault;   // the floating-point fault that ended the paint, as the dialog says
                         // it; the picture is then as far as it was drawn, on the grey of a
                         // window's face
    std::string Problem; // why no file could be made: "not enough memory for ..."
};
FigureBytes MakeFigure(const FigureRequest& request, FigureFormat format);

// The figure written to the file whole or not at all (WriteFileWhole); a problem in making
// it comes back as the write's reason.
struct FigureWriteResult {
    FileWriteResult Written;
    std::string Fault;
};
FigureWriteResult WriteFigure(const std::string& path, const FigureRequest& request, FigureFormat format);

// The figure as SVG text, which the clipboard offers beside its image.
std::string FigureSvg(const FigureRequest& request);
