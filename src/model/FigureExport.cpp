/*
 * Turns a figure request into the bytes of a picture file. MakeFigure sets up the drawing surface,
 * has PaintFigure dispatch to the view's painter, and then encodes the result in the format asked
 * for; WriteFigure and FigureSvg both build on it. Two kinds of trouble travel separately: a fault
 * during painting still leaves a picture to encode, while a problem means there are no bytes. The
 * format lookups search the table in the header, so a key or extension is stated only there.
 */
#include "model/FigureExport.h"

#include "gfx/Canvas.h"
#include "gfx/Figure.h"
#include "model/LabSpectrum.h"
#include "model/ViewportRendering.h"
#include "platform_base/Exceptions.h"

#include <algorithm>
#include <cctype>

namespace {

// Paints one view in the band of the canvas from row `top`, `height` rows high, cut off there.
template <class Paint>
void InBand(TCanvas& canvas, int top, int width, int height, Paint&& paint)
{
    // The canvas must come in with its origin at (0, 0), as that is what is put back. The old clip
    // is shifted into the band's own rows: with top 90, a clip of rows 60 to 120 becomes -30 to
    // 30, and the band cuts it to 0 to 30.
    const std::optional<TRect> clip = canvas.ClipRect();
    const TRect band{0, 0, width, height};
    canvas.SetOrigin(0, top);
    canvas.SetClipRect(clip ? IntersectRect(band, TRect{clip->Left, clip->Top - top, clip->Right, clip->Bottom - top})
                            : band);
    // Restores in a destructor, so that a fault thrown by paint also leaves the canvas as it was.
    // The origin goes back before the clip, because the saved rectangle was measured from the old
    // origin.
    struct Back {
        TCanvas& Canvas;
        const std::optional<TRect>& Clip;
        ~Back()
        {
            Canvas.SetOrigin(0, 0);
            if (Clip)
                Canvas.SetClipRect(*Clip);
            else
                Canvas.ResetClip();
        }
    } back{canvas, clip};
    paint();
}

} // namespace

const FigureFormatRow& FigureFormatRowOf(FigureFormat format)
{
    for (const FigureFormatRow& row : kFigureFormatRows)
        if (row.Kind == format)
            return row;
    // Reached only by a value that is none of the enumerators, since each of them has its row.
    return kFigureFormatRows[0];
}

std::optional<FigureFormat> FigureFormatNamed(std::string_view key)
{
    for (const FigureFormatRow& row : kFigureFormatRows)
        if (row.Key == key)
            return row.Kind;
    return std::nullopt;
}

std::optional<FigureFormat> FigureFormatOfFileName(std::string_view fileName)
{
    // The cast matters for bytes above 127: std::tolower is undefined for a negative char other
    // than EOF.
    const auto lower = [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); };
    for (const FigureFormatRow& row : kFigureFormatRows) {
        const std::string_view ext = row.Extension;
        // The strict comparison wants at least one character before the extension, so ".png" alone
        // names no format. Only the file name's side is lowered, so the table's extensions must
        // stay in lower case.
        if (fileName.size() > ext.size()
            && std::equal(ext.begin(), ext.end(), fileName.end() - std::ptrdiff_t(ext.size()),
                [&](char a, char b) { return a == lower(b); }))
            return row.Kind;
    }
    return std::nullopt;
}

void PaintFigure(TCanvas& canvas, const FigureRequest& request)
{
    const int width = request.Width, height = request.Height;
    const SignalParameters& params = request.Params;
    const LabSettings& settings = request.Settings;
    if (request.View != FigureView::Main)
        FaultOnAnEmptyLabSpan(params);
    switch (request.View) {
    case FigureView::Main:
        PaintViewport(canvas, width, height, params, settings.Theme);
        break;
    case FigureView::Lab:
        PaintLabView(canvas, width, height, params, settings);
        break;
    case FigureView::Spectrum:
        PaintLabSpectrum(canvas, width, height, params, settings);
        break;
    case FigureView::LabBoth: {
        // For a height of 180, a TimeViewHeight of 0 gives 90 rows to each view, and 500 is cut to
        // 180, which leaves no rows for the spectrum and skips it. The lower limit of 1 keeps a
        // row for the time view; std::clamp itself needs a height of at least 1.
        const int top = std::clamp(request.TimeViewHeight > 0 ? request.TimeViewHeight : height / 2, 1, height);
        InBand(canvas, 0, width, top, [&] { PaintLabView(canvas, width, top, params, settings); });
        if (top < height)
            InBand(canvas, top, width, height - top,
                [&] { PaintLabSpectrum(canvas, width, height - top, params, settings); });
        break;
    }
    }
}

FigureBytes MakeFigure(const FigureRequest& request, FigureFormat format)
{
    FigureBytes result;
    // On the grey of a window's face, which shows where a fault stopped the paint before it
    // had drawn.
    TFigure figure(request.Width, request.Height, clBtnFace);
    if (!figure.Ok()) {
        result.Problem = "not enough memory for a " + std::to_string(request.Width) + " x "
            + std::to_string(request.Height) + " picture";
        return result;
    }
    // Only the platform's Exception is kept as a Fault, and the work then goes on to the encoding,
    // so Fault and Bytes can both be filled. Other exceptions pass to the caller.
    try {
        PaintFigure(figure.Canvas(), request);
    } catch (const Exception& e) {
        result.Fault = e.Message();
    }
    std::optional<std::string> bytes;
    switch (format) {
    case FigureFormat::Png:
        bytes = figure.Png();
        break;
    case FigureFormat::Svg:
        bytes = figure.Svg();
        break;
    case FigureFormat::Pdf:
        bytes = figure.Pdf();
        break;
    }
    if (bytes)
        result.Bytes = std::move(*bytes);
    else
    {
        std::string name(FigureFormatRowOf(format).Key);
        for (char& c : name)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        result.Problem = "not enough memory for the " + name + " data";
    }
    return result;
}

FigureWriteResult WriteFigure(const std::string& path, const FigureRequest& request, FigureFormat format)
{
    FigureWriteResult result;
    const FigureBytes figure = MakeFigure(request, format);
    // Copied before the problem check, so that the fault is known even when no file is written. A
    // fault alone does not stop the write: a caller has to look at Fault as well as Written to
    // know that the picture is complete.
    result.Fault = figure.Fault;
    if (!figure.Problem.empty()) {
        result.Written.Reason = figure.Problem;
        return result;
    }
    result.Written = WriteFileWhole(path, figure.Bytes);
    return result;
}

// Gives an empty string when the figure could not be made, and passes on neither the problem nor a
// fault.
std::string FigureSvg(const FigureRequest& request) { return MakeFigure(request, FigureFormat::Svg).Bytes; }
