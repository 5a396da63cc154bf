#pragma once
// A figure: a picture painted once on a canvas and kept two ways, as the pixels and as the
// recording of what drew them (CanvasRecording.h), so that it can be written as a PNG and as
// SVG or PDF files of the same geometry. Rendered back at the picture's size, a vector file
// differs from the PNG only by the antialiasing of its lines and the glyphs of its texts:
// the fills are the same pixels, every line runs through the pixels it lit, and every text
// is text (searchable and selectable) at the baseline where its glyphs were drawn.

#include "gfx/Canvas.h"
#include "gfx/CanvasRecording.h"
#include "gfx/Color.h"

#include <memory>
#include <optional>
#include <string>

class QImage;

class TFigure {
public:
    // A picture of width x height pixels filled with the background; Ok() is false where
    // there was not memory for it (or a side is below 1), and then nothing draws.
    TFigure(int width, int height, TColor background);
    ~TFigure();
    TFigure(const TFigure&) = delete;
    TFigure& operator=(const TFigure&) = delete;

    bool Ok() const;
    int Width() const { return recording_.Width(); }
    int Height() const { return recording_.Height(); }
    // The canvas to paint on, at pixel ratio 1, with the recording set.
    TCanvas& Canvas() { return canvas_; }
    const TCanvasRecording& Recording() const { return recording_; }
    // The pixels, for the toolkit's side (a caller includes <QImage> itself).
    const QImage& Image() const { return *image_; }

    // The files' bytes; none where memory ran out on the way.
    std::optional<std::string> Png() const;
    std::string Svg() const;
    std::optional<std::string> Pdf() const;

private:
    std::unique_ptr<QImage> image_;
    TCanvas canvas_;
    TCanvasRecording recording_;
};

// The writers on their own, for any recording: an SVG 1.1 document of the recording's size
// in pixels, and a one-page PDF whose page is that many points (one point to a pixel, so
// that a reader at 72 dots per inch shows it pixel for pixel). Texts are in the families
// the canvas drew (Liberation Sans, which has Arial's metrics, with the families it stands
// in for as fallbacks in the SVG; embedded in the PDF).
std::string RecordingToSvg(const TCanvasRecording& recording);
std::optional<std::string> RecordingToPdf(const TCanvasRecording& recording);
