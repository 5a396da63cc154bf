#pragma once
// TCanvas: integer drawing on a 32-bit RGB image, with exact, documented pixel rules.
//
// Drawing rules (all primitives):
// - Coordinates are canvas coordinates; the canvas adds its origin to reach the image and
//   clips every primitive once, at the top, to its clip rectangle and to the image.
//   Arithmetic on coordinates is done in 64 bits, so a point far off the surface (a
//   saturated coordinate) is clipped, never wrapped.
// - Rectangles are half-open: (left, top, right, bottom) covers left <= x < right,
//   top <= y < bottom.
// - LineTo draws from the pen position toward the end point, without the end point, and
//   moves the pen there. A line from a point to itself draws nothing. The pixel at step i
//   of the major axis is the exact line's minor coordinate rounded to nearest, halves away
//   from the start. A clipped line lights exactly the pixels of the unclipped one.
// - A pen of width w > 1 covers offsets -w/2 .. +(w-1)/2 around every pixel of the
//   one-pixel line (centred for odd widths; a 2-pixel pen widens toward the left and the
//   top). LineTo widens across the line only: a column of w pixels at each step of a
//   mostly horizontal line, a row for a mostly vertical one, so a wide line does not grow
//   past its ends (a shadow band along a button's edge stays off the frame beside it).
//   The outlines of Rectangle and RoundRect stamp a w x w square at every outline pixel,
//   so that their corners are closed.
//   Width 0 draws as width 1. A dashed or dotted pen wider than one pixel draws solid.
// - Every pixel written is opaque (alpha 255), except the antialiased edges of glyphs drawn
//   over transparent pixels. Pixels that a primitive does not touch keep what they held,
//   also their alpha: a surface cleared to transparent composes over the parent where
//   nothing was drawn.
// - Hatched brushes draw their lines only (transparent background); the 8 x 8 pattern is
//   aligned to the image, not to the shape.
// - At a device-pixel ratio r above 1 the image holds r x r device pixels for every canvas
//   pixel. Coordinates, the origin and the clip stay canvas pixels, and every rule above
//   holds with each canvas pixel an r x r block: the picture of the geometry (fills,
//   outlines, lines, bitmaps, flood fills, the focus rectangle) is the ratio-1 picture
//   enlarged r times. Text is laid out in canvas pixels as at ratio 1, and its glyphs are
//   drawn at device resolution in the font enlarged r times.

#include "gfx/Color.h"
#include "gfx/Font.h"
#include "gfx/Rect.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

class QImage;
class TBitmap;
class TCanvasRecording;

enum TPenStyle : std::uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
enum TBrushStyle : std::uint8_t {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};
enum TFillStyle : std::uint8_t { fsSurface, fsBorder };

// Text-layout flags of DrawText.
inline constexpr unsigned DT_TOP = 0x000;
inline constexpr unsigned DT_LEFT = 0x000;
inline constexpr unsigned DT_CENTER = 0x001;
inline constexpr unsigned DT_RIGHT = 0x002;
inline constexpr unsigned DT_VCENTER = 0x004;
inline constexpr unsigned DT_BOTTOM = 0x008;
inline constexpr unsigned DT_WORDBREAK = 0x010;
inline constexpr unsigned DT_SINGLELINE = 0x020;
inline constexpr unsigned DT_EXPANDTABS = 0x040;
inline constexpr unsigned DT_NOCLIP = 0x100;
inline constexpr unsigned DT_CALCRECT = 0x400;
inline constexpr unsigned DT_NOPREFIX = 0x800;

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = psSolid;
};

class TBrush {
public:
    TColor Color() const { return color_; }
    TBrushStyle Style() const { return style_; }
    // Giving a clear brush a colour makes it solid again.
    void SetColor(TColor color)
    {
        color_ = color;
        if (style_ == bsClear)
            style_ = bsSolid;
    }
    void SetStyle(TBrushStyle style) { style_ = style; }

private:
    TColor color_ = clWhite;
    TBrushStyle style_ = bsSolid;
};

// Text laid out once (lines, word breaks, tab stops, prefixes) for a font apart from its
// colour, the width of a rectangle and the DT_ flags, to be drawn as often as needed: the
// copies of raised or lowered text break into the same lines, so they share one layout.
class TTextLayout {
public:
    TTextLayout();
    ~TTextLayout();
    TTextLayout(TTextLayout&&) noexcept;
    TTextLayout& operator=(TTextLayout&&) noexcept;

private:
    friend class TCanvas;
    struct Data;
    std::unique_ptr<Data> data_;
};

class TCanvas {
public:
    TCanvas() = default;
    explicit TCanvas(QImage* target) { SetTarget(target); }

    // The image drawn on; none means every primitive is a no-op. The image must be
    // Format_RGB32, Format_ARGB32 or Format_ARGB32_Premultiplied. The canvas takes the
    // image's device-pixel ratio, rounded to a whole one (halves up), as its pixel ratio.
    void SetTarget(QImage* target);
    bool HasHandle() const { return device_ != nullptr; }

    // Device pixels per canvas pixel along each axis, a whole number (values below 1 count
    // as 1); 1 unless set. The canvas covers the image's size divided by the ratio, rounded
    // up.
    void SetPixelRatio(int ratio);
    int PixelRatio() const { return ratio_; }

    // Where canvas (0, 0) lies on the image, and the part of the image (in canvas
    // coordinates) that drawing may touch. Without a clip rectangle the whole image is open.
    void SetOrigin(int x, int y) { origin_ = TPoint{x, y}; }
    void SetClipRect(const TRect& clip) { clip_ = clip; }
    void ResetClip() { clip_.reset(); }
    const std::optional<TRect>& ClipRect() const { return clip_; }

    TPen Pen;
    TBrush Brush;
    TFont Font;
    TPoint PenPos;

    // Fills the rectangle with the brush (nothing when the brush is clear).
    void FillRect(const TRect& rect);
    // FillRect for each of the rectangles, the clip worked out once for all of them.
    void FillRects(const TRect* rects, std::size_t count);
    // Outline in the pen on the rectangle's border pixels (left, top, right - 1, bottom - 1),
    // inside filled with the brush unless it is clear. Reversed corners are swapped.
    void Rectangle(int left, int top, int right, int bottom);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    // A rectangle with corners rounded by ellipses of the given width and height.
    void RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
    void MoveTo(int x, int y) { PenPos = TPoint{x, y}; }
    void LineTo(int x, int y);
    // Chains of line-tos, clipped once for all of them: for each chain, MoveTo its first
    // point and LineTo each point after it in turn. The chains' points lie one after another
    // in x and y; chain c ends before index ends[c] (the ends ascending, the last one the
    // number of points) and starts where the chain before it ended.
    void DrawPolylines(const int* x, const int* y, const std::size_t* ends, std::size_t chains);

    // An opaque copy of the bitmap, scaled to the rectangle (nearest pixel).
    void StretchDraw(const TRect& rect, const TBitmap& bitmap);
    // fsSurface: paints with the brush every pixel of exactly `color` connected (across
    // edges) to (x, y). fsBorder: paints every pixel connected to (x, y) up to pixels of
    // `color`. Clipped like every primitive.
    void FloodFill(int x, int y, TColor color, TFillStyle style);
    // The dotted focus rectangle: every other pixel of the rectangle's border inverted,
    // so that drawing it twice restores the surface.
    void DrawFocusRect(const TRect& rect);

    // Lays out and draws text in the rectangle with the DT_ flags, in the font's colour;
    // with a solid brush the text cells get the brush colour as background, with a clear
    // brush they get none. Returns the height of the text drawn. With DT_CALCRECT nothing
    // is drawn and the rectangle is set to the extent of the text.
    int DrawText(std::string_view text, TRect& rect, unsigned flags);
    // The layout that DrawText makes of text in a rectangle of the given width, in the
    // canvas's font, and DrawText with it: in the layout's font and flags, in the canvas's
    // font colour and brush.
    TTextLayout LayOutText(std::string_view text, int width, unsigned flags) const;
    int DrawText(const TTextLayout& text, TRect& rect);
    int TextWidth(std::string_view text);
    int TextHeight(std::string_view text);

    // While a recording is set, every primitive that draws is also described in it, as
    // CanvasRecording.h says; none by default. The canvas does not own it.
    void SetRecording(TCanvasRecording* recording) { recording_ = recording; }
    TCanvasRecording* Recording() const { return recording_; }

    // Direct pixel access in canvas coordinates; outside the surface, Pixel gives nothing.
    std::optional<TColor> Pixel(int x, int y) const;
    void SetPixel(int x, int y, TColor color);

private:
    friend class TCanvasInternals;
    friend class TCanvasLayer;
    friend class TDevicePixelScope;
    void BindLayer();

    // The image that the primitives draw canvas pixels on: the target itself at ratio 1,
    // above it the layer, whose pixels go to the target as blocks (see TCanvasLayer).
    QImage* target_ = nullptr;
    QImage* device_ = nullptr;
    int ratio_ = 1;
    std::shared_ptr<QImage> layer_;
    TPoint origin_;
    std::optional<TRect> clip_;
    TCanvasRecording* recording_ = nullptr;
};

// For the time it lives, the canvas draws device pixels: ratio 1, with its origin and clip
// multiplied by the ratio it had, which Ratio() tells. For pictures that are worked out
// at the device's own resolution.
class TDevicePixelScope {
public:
    explicit TDevicePixelScope(TCanvas& canvas);
    ~TDevicePixelScope();
    int Ratio() const { return ratio_; }
    TDevicePixelScope(const TDevicePixelScope&) = delete;
    TDevicePixelScope& operator=(const TDevicePixelScope&) = delete;

private:
    TCanvas& canvas_;
    int ratio_;
    TPoint origin_;
    std::optional<TRect> clip_;
};

// Saves the pen, brush and font of a canvas and restores them when it goes out of scope.
class TCanvasStateSaver {
public:
    explicit TCanvasStateSaver(TCanvas& canvas)
        : canvas_(canvas), pen_(canvas.Pen), brush_(canvas.Brush), font_(canvas.Font)
    {
    }
    ~TCanvasStateSaver()
    {
        canvas_.Pen = pen_;
        canvas_.Brush = brush_;
        canvas_.Font = font_;
    }
    TCanvasStateSaver(const TCanvasStateSaver&) = delete;
    TCanvasStateSaver& operator=(const TCanvasStateSaver&) = delete;

private:
    TCanvas& canvas_;
    TPen pen_;
    TBrush brush_;
    TFont font_;
};
