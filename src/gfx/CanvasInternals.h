#pragma once
// Shared by the canvas's own source files; not for use outside gfx.

#include "gfx/Canvas.h"

#include <QImage>
#include <cstdint>
#include <utility>

class TCanvasInternals {
public:
    // The part of the image that drawing may touch, in image coordinates (empty when the
    // canvas has no image).
    static TRect DeviceClip(const TCanvas& canvas);
    static QImage* Image(const TCanvas& canvas) { return canvas.target_; }
    // Canvas to image coordinates, in 64 bits (never wraps).
    static std::int64_t DeviceX(const TCanvas& canvas, std::int64_t x) { return x + canvas.origin_.X; }
    static std::int64_t DeviceY(const TCanvas& canvas, std::int64_t y) { return y + canvas.origin_.Y; }
    // Clips a rectangle given in canvas coordinates to the device clip; the result is in
    // image coordinates and may be empty.
    static TRect ClipToDevice(const TCanvas& canvas, std::int64_t left, std::int64_t top,
        std::int64_t right, std::int64_t bottom);
    // The same with the device clip worked out already, for a batch of rectangles.
    static TRect ClipToDevice(const TCanvas& canvas, const TRect& clip, std::int64_t left, std::int64_t top,
        std::int64_t right, std::int64_t bottom);
};

// A canvas at a device-pixel ratio above 1 draws canvas pixels on its layer, which is empty
// (every pixel transparent) between primitives. Each public primitive holds a TCanvasLayer
// while it runs; when it ends, every pixel written on the layer (all of them opaque) goes to
// the image as a ratio x ratio block and the layer is emptied. A primitive that reads the
// picture (flood fill, the focus rectangle) asks for the picture first: the layer then holds
// one pixel of each block, and what the primitive changed goes back, written as blocks or,
// for the focus rectangle, inverted in every device pixel of the block. At ratio 1 it does
// nothing.
class TCanvasLayer {
public:
    enum class Mode { Draw, Read, Invert };
    explicit TCanvasLayer(TCanvas& canvas, Mode mode = Mode::Draw);
    // A drawing primitive that stays inside these bounds (canvas coordinates, right and
    // bottom exclusive): only that part of the layer is looked at when it ends.
    TCanvasLayer(TCanvas& canvas, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom);
    ~TCanvasLayer() { Flush(); }
    // Puts what has been drawn so far on the image (before glyphs are drawn there).
    void Flush();
    TCanvasLayer(const TCanvasLayer&) = delete;
    TCanvasLayer& operator=(const TCanvasLayer&) = delete;

private:
    TCanvas& canvas_;
    Mode mode_;
    TRect region_; // the layer's pixels that the primitive may touch
    QImage before_; // Read and Invert: the picture as the primitive found it
};

// The square that a pen of the given width stamps around each pixel of its one-pixel
// line covers offsets PenStampLo .. PenStampHi (inclusive) on both axes: centred for odd
// widths, one pixel more toward the left and the top for even ones.
inline std::int64_t PenStampLo(int width) { return -std::int64_t(width / 2); }
inline std::int64_t PenStampHi(int width) { return std::int64_t((width - 1) / 2); }

// Puts the corners of a closed figure (rectangle, round rectangle) in order, swapping
// reversed ones; false when the figure is empty.
inline bool NormalizeFigure(int& left, int& top, int& right, int& bottom)
{
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    return right != left && bottom != top;
}

// Writes one opaque pixel; the caller has clipped (does not clip).
inline void PutPixelUnclipped(QImage& image, int x, int y, std::uint32_t pixel)
{
    reinterpret_cast<std::uint32_t*>(image.scanLine(y))[x] = pixel;
}

// Fills a clipped span of one row (does not clip).
void FillSpanUnclipped(QImage& image, int y, int x0, int x1, std::uint32_t pixel);

// Whether a brush of the given style paints the image pixel (x, y): always for a solid
// brush, never for a clear one, on the pattern's lines for a hatched one.
bool BrushCovers(TBrushStyle style, int x, int y);

// Fills a rectangle given in image coordinates, already clipped, with the brush.
void FillDeviceRectUnclipped(QImage& image, const TRect& r, const TBrush& brush);
