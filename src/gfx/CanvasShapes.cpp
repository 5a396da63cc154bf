// The canvas's area primitives: round rectangle, stretched copy, flood fill and the
// focus rectangle. Each clips once, at the top, and then walks whole scanlines.

#include "gfx/Bitmap.h"
#include "gfx/Canvas.h"
#include "gfx/CanvasInternals.h"
#include "gfx/CanvasRecording.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

__extension__ using Int128 = __int128;

// One row of a round rectangle: the pixels first..last (inclusive); empty when first > last.
struct Span {
    std::int64_t First = 0;
    std::int64_t Last = -1;
};

// The pixel rows of a rectangle with rounded corners, in image coordinates. The shape
// covers the pixels l..r, t..b (inclusive). Each corner is a quarter of the ellipse whose
// box is ew x eh pixels in that corner: a pixel belongs to the shape when its centre lies
// inside that ellipse (the ellipse runs through the centres of the box's outer pixels).
class RoundShape {
public:
    RoundShape(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b, std::int64_t ew, std::int64_t eh)
        : l_(l), t_(t), r_(r), b_(b)
    {
        ew = std::min(ew, r - l + 1);
        eh = std::min(eh, b - t + 1);
        rx_ = double(ew - 1) / 2;
        ry_ = double(eh - 1) / 2;
        rounded_ = rx_ > 0 && ry_ > 0;
    }

    Span Row(std::int64_t y) const
    {
        if (y < t_ || y > b_)
            return Span{};
        if (!rounded_)
            return Span{l_, r_};
        // Distance of the row from the centre line of the corner ellipses, if it lies in a
        // corner band.
        double dy = 0;
        if (double(y) < double(t_) + ry_)
            dy = double(t_) + ry_ - double(y);
        else if (double(y) > double(b_) - ry_)
            dy = double(y) - (double(b_) - ry_);
        else
            return Span{l_, r_};
        const double q = 1.0 - (dy / ry_) * (dy / ry_);
        const double dx = q > 0 ? rx_ * std::sqrt(q) : 0.0;
        // Centres of the left and right corner ellipses.
        const double cl = double(l_) + rx_;
        const double cr = double(r_) - rx_;
        // A tiny tolerance keeps centres that lie exactly on the ellipse inside it.
        const std::int64_t first = std::int64_t(std::ceil(cl - dx - 1e-9));
        const std::int64_t last = std::int64_t(std::floor(cr + dx + 1e-9));
        return Span{std::max(first, l_), std::min(last, r_)};
    }

private:
    std::int64_t l_, t_, r_, b_;
    double rx_ = 0, ry_ = 0;
    bool rounded_ = false;
};

// Fills a rectangle given in image coordinates (inclusive corners) with one pixel value,
// clipped to `clip`.
void FillClipped(QImage& image, const TRect& clip, std::int64_t x0, std::int64_t y0, std::int64_t x1,
    std::int64_t y1, std::uint32_t pixel)
{
    const std::int64_t l = std::max<std::int64_t>(x0, clip.Left);
    const std::int64_t r = std::min<std::int64_t>(x1 + 1, clip.Right);
    const std::int64_t t = std::max<std::int64_t>(y0, clip.Top);
    const std::int64_t b = std::min<std::int64_t>(y1 + 1, clip.Bottom);
    if (l >= r)
        return;
    for (std::int64_t y = t; y < b; ++y)
        FillSpanUnclipped(image, int(y), int(l), int(r), pixel);
}

// Fills the pixels first..last of row y with the brush, clipped to `clip`.
void BrushSpanClipped(QImage& image, const TRect& clip, std::int64_t y, std::int64_t first, std::int64_t last,
    const TBrush& brush)
{
    if (y < clip.Top || y >= clip.Bottom)
        return;
    const TRect r{int(std::max<std::int64_t>(first, clip.Left)), int(y),
        int(std::min<std::int64_t>(last + 1, clip.Right)), int(y) + 1};
    FillDeviceRectUnclipped(image, r, brush);
}

// Whether an image pixel has the given ordinary colour (the alpha byte is ignored).
inline bool SameColor(std::uint32_t pixel, std::uint32_t rgb) { return (pixel & 0x00FFFFFFu) == rgb; }

} // namespace

void TCanvas::RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight)
{
    // Rules of the round rectangle:
    // - Like Rectangle, the figure covers left..right - 1 and top..bottom - 1 (reversed corners
    //   are swapped); the outline is the figure's one-pixel border (each pixel of the figure
    //   with a neighbour across an edge outside it), the inside is filled with the brush.
    // - Corner ellipses are ellipseWidth x ellipseHeight pixels (their magnitude), at most the
    //   figure's size; below 2 pixels in either direction the corners are square.
    // - A pen wider than one pixel stamps its square on every outline pixel, as the outline of
    //   Rectangle does.
    //   Every pen style but psClear draws the outline solid. With psClear there is no
    //   outline and the brush covers the figure one pixel smaller on the right and bottom.
    if (!target_ || !NormalizeFigure(left, top, right, bottom))
        return;
    const std::int64_t reach = std::max(Pen.Width, 1);
    const TCanvasLayer layer(*this, std::int64_t(left) - reach, std::int64_t(top) - reach,
        std::int64_t(right) + reach, std::int64_t(bottom) + reach);
    const TRect clip = TCanvasInternals::DeviceClip(*this);
    if (clip.IsEmpty())
        return;
    if (recording_)
        recording_->Unsupported("a round rectangle");
    const std::int64_t l = TCanvasInternals::DeviceX(*this, left);
    const std::int64_t t = TCanvasInternals::DeviceY(*this, top);
    std::int64_t r = TCanvasInternals::DeviceX(*this, right) - 1;
    std::int64_t b = TCanvasInternals::DeviceY(*this, bottom) - 1;
    const std::int64_t ew = std::llabs(std::int64_t(ellipseWidth));
    const std::int64_t eh = std::llabs(std::int64_t(ellipseHeight));

    if (Pen.Style == psClear) {
        --r;
        --b;
        if (r < l || b < t)
            return;
        const RoundShape shape(l, t, r, b, ew, eh);
        const std::int64_t y0 = std::max<std::int64_t>(t, clip.Top);
        const std::int64_t y1 = std::min<std::int64_t>(b + 1, clip.Bottom);
        for (std::int64_t y = y0; y < y1; ++y) {
            const Span s = shape.Row(y);
            if (s.First <= s.Last)
                BrushSpanClipped(*target_, clip, y, s.First, s.Last, Brush);
        }
        return;
    }

    const RoundShape shape(l, t, r, b, ew, eh);
    const int width = Pen.Width > 1 ? Pen.Width : 1;
    const std::int64_t lo = PenStampLo(width);
    const std::int64_t hi = PenStampHi(width);
    const std::uint32_t pen = ColorToPixel(Pen.Color);

    // For each row: the outline runs at the two ends and the inside between them. A pixel of
    // the row is outline when the row above or below does not reach it.
    struct RowParts {
        Span Row, LeftRun, RightRun, Inside;
    };
    auto parts = [&](std::int64_t y) {
        RowParts p;
        p.Row = shape.Row(y);
        if (p.Row.First > p.Row.Last)
            return p;
        if (y == t || y == b) {
            p.LeftRun = p.Row;
            return p;
        }
        const Span up = shape.Row(y - 1);
        const Span down = shape.Row(y + 1);
        const std::int64_t innerFirst = std::max({p.Row.First + 1, up.First, down.First});
        const std::int64_t innerLast = std::min({p.Row.Last - 1, up.Last, down.Last});
        if (innerFirst > innerLast) {
            p.LeftRun = p.Row;
            return p;
        }
        p.LeftRun = Span{p.Row.First, innerFirst - 1};
        p.RightRun = Span{innerLast + 1, p.Row.Last};
        p.Inside = Span{innerFirst, innerLast};
        return p;
    };

    // The inside first, then the outline over it.
    {
        const std::int64_t y0 = std::max<std::int64_t>(t, clip.Top);
        const std::int64_t y1 = std::min<std::int64_t>(b + 1, clip.Bottom);
        for (std::int64_t y = y0; y < y1; ++y) {
            const RowParts p = parts(y);
            if (p.Inside.First <= p.Inside.Last)
                BrushSpanClipped(*target_, clip, y, p.Inside.First, p.Inside.Last, Brush);
        }
    }
    // Rows whose pen stamps can reach the clip rectangle.
    const std::int64_t y0 = std::max<std::int64_t>(t, std::int64_t(clip.Top) - hi);
    const std::int64_t y1 = std::min<std::int64_t>(b + 1, std::int64_t(clip.Bottom) - lo);
    for (std::int64_t y = y0; y < y1; ++y) {
        const RowParts p = parts(y);
        for (const Span& run : {p.LeftRun, p.RightRun})
            if (run.First <= run.Last)
                FillClipped(*target_, clip, run.First + lo, y + lo, run.Last + hi, y + hi, pen);
    }
}

void TCanvas::StretchDraw(const TRect& rect, const TBitmap& bitmap)
{
    // Nearest pixel: destination pixel i of n takes source pixel floor((i + 1/2) * m / n)
    // of m, in each direction. At equal sizes this is a pixel-for-pixel copy. A reversed
    // or empty rectangle draws nothing.
    if (!target_ || bitmap.Empty() || rect.IsEmpty())
        return;
    if (recording_)
        recording_->Unsupported("a copied bitmap");
    // A shallow copy: should the bitmap draw onto its own picture, the target detaches and
    // the copy reads the picture as it was.
    const QImage source = bitmap.Image();
    const TRect r = TCanvasInternals::ClipToDevice(*this, rect.Left, rect.Top, rect.Right, rect.Bottom);
    if (r.IsEmpty())
        return;
    const TCanvasLayer layer(*this, rect.Left, rect.Top, rect.Right, rect.Bottom);
    const std::int64_t destLeft = TCanvasInternals::DeviceX(*this, rect.Left);
    const std::int64_t destTop = TCanvasInternals::DeviceY(*this, rect.Top);
    const std::int64_t n = rect.Width();
    const std::int64_t nh = rect.Height();
    const std::int64_t m = source.width();
    const std::int64_t mh = source.height();
    std::vector<int> columns(std::size_t(r.Right - r.Left));
    for (int x = r.Left; x < r.Right; ++x)
        columns[std::size_t(x - r.Left)] = int((Int128(2) * (x - destLeft) + 1) * m / (Int128(2) * n));
    for (int y = r.Top; y < r.Bottom; ++y) {
        const int sy = int((Int128(2) * (y - destTop) + 1) * mh / (Int128(2) * nh));
        const auto* src = reinterpret_cast<const std::uint32_t*>(source.constScanLine(sy));
        auto* dst = reinterpret_cast<std::uint32_t*>(target_->scanLine(y));
        for (int x = r.Left; x < r.Right; ++x)
            dst[x] = src[columns[std::size_t(x - r.Left)]] | 0xFF000000u;
    }
}

void TCanvas::FloodFill(int x, int y, TColor color, TFillStyle style)
{
    // The region is found first and painted afterwards, so a brush of the surface colour
    // or a hatched brush cannot disturb the search. Pixels outside the clip rectangle
    // neither belong to the region nor connect it. The search keeps a stack of seed
    // pixels and grows each into a whole run of its row.
    if (!target_)
        return;
    if (recording_)
        recording_->Unsupported("a flood fill");
    const TCanvasLayer layer(*this, TCanvasLayer::Mode::Read);
    const TRect clip = TCanvasInternals::DeviceClip(*this);
    const std::int64_t sx = TCanvasInternals::DeviceX(*this, x);
    const std::int64_t sy = TCanvasInternals::DeviceY(*this, y);
    if (!clip.Contains(int(std::clamp<std::int64_t>(sx, INT32_MIN, INT32_MAX)),
            int(std::clamp<std::int64_t>(sy, INT32_MIN, INT32_MAX))))
        return;
    const std::uint32_t rgb = ColorToPixel(color) & 0x00FFFFFFu;
    QImage& image = *target_;
    const auto inRegion = [&](int px, int py) {
        const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(image.constScanLine(py))[px];
        return style == fsSurface ? SameColor(p, rgb) : !SameColor(p, rgb);
    };
    if (!inRegion(int(sx), int(sy)))
        return;

    const int w = clip.Right - clip.Left;
    const int h = clip.Bottom - clip.Top;
    std::vector<std::uint8_t> taken(std::size_t(w) * std::size_t(h), 0);
    const auto isTaken = [&](int px, int py) {
        return taken[std::size_t(py - clip.Top) * std::size_t(w) + std::size_t(px - clip.Left)] != 0;
    };
    struct Run {
        int Y, X0, X1; // X1 exclusive
    };
    std::vector<Run> runs;
    std::vector<TPoint> seeds{TPoint{int(sx), int(sy)}};
    while (!seeds.empty()) {
        const TPoint seed = seeds.back();
        seeds.pop_back();
        if (isTaken(seed.X, seed.Y))
            continue;
        int x0 = seed.X;
        int x1 = seed.X + 1;
        while (x0 > clip.Left && !isTaken(x0 - 1, seed.Y) && inRegion(x0 - 1, seed.Y))
            --x0;
        while (x1 < clip.Right && !isTaken(x1, seed.Y) && inRegion(x1, seed.Y))
            ++x1;
        auto* row = &taken[std::size_t(seed.Y - clip.Top) * std::size_t(w)];
        std::fill(row + (x0 - clip.Left), row + (x1 - clip.Left), std::uint8_t(1));
        runs.push_back(Run{seed.Y, x0, x1});
        // One seed for each stretch of fillable pixels above and below the run.
        for (const int ny : {seed.Y - 1, seed.Y + 1}) {
            if (ny < clip.Top || ny >= clip.Bottom)
                continue;
            bool inStretch = false;
            for (int px = x0; px < x1; ++px) {
                const bool open = !isTaken(px, ny) && inRegion(px, ny);
                if (open && !inStretch)
                    seeds.push_back(TPoint{px, ny});
                inStretch = open;
            }
        }
    }
    for (const Run& run : runs)
        FillDeviceRectUnclipped(image, TRect{run.X0, run.Y, run.X1, run.Y + 1}, Brush);
}

void TCanvas::DrawFocusRect(const TRect& rect)
{
    // The border pixels (x, y) with x + y even, in canvas coordinates, are inverted; each
    // border pixel is visited once, also in a rectangle one pixel wide or high.
    if (!target_ || rect.IsEmpty())
        return;
    if (recording_)
        recording_->Unsupported("a focus rectangle");
    const TCanvasLayer layer(*this, TCanvasLayer::Mode::Invert);
    const TRect clip = TCanvasInternals::DeviceClip(*this);
    QImage& image = *target_;
    const auto invert = [&](std::int64_t cx, std::int64_t cy) {
        if (((cx + cy) & 1) != 0)
            return;
        const std::int64_t dx = TCanvasInternals::DeviceX(*this, cx);
        const std::int64_t dy = TCanvasInternals::DeviceY(*this, cy);
        if (dx < clip.Left || dx >= clip.Right || dy < clip.Top || dy >= clip.Bottom)
            return;
        auto* p = reinterpret_cast<std::uint32_t*>(image.scanLine(int(dy))) + dx;
        *p = (*p ^ 0x00FFFFFFu) | 0xFF000000u;
    };
    // Only the part of each edge that can meet the clip is walked.
    const std::int64_t ox = TCanvasInternals::DeviceX(*this, 0);
    const std::int64_t oy = TCanvasInternals::DeviceY(*this, 0);
    const std::int64_t cl = std::int64_t(clip.Left) - ox, cr = std::int64_t(clip.Right) - ox;
    const std::int64_t ct = std::int64_t(clip.Top) - oy, cb = std::int64_t(clip.Bottom) - oy;
    const std::int64_t l = rect.Left, t = rect.Top, r = std::int64_t(rect.Right) - 1, b = std::int64_t(rect.Bottom) - 1;
    const std::int64_t xa = std::max(l, cl), xb = std::min(r, cr - 1);
    for (std::int64_t xx = xa; xx <= xb; ++xx) {
        invert(xx, t);
        if (b != t)
            invert(xx, b);
    }
    const std::int64_t ya = std::max(t + 1, ct), yb = std::min(b - 1, cb - 1);
    for (std::int64_t yy = ya; yy <= yb; ++yy) {
        invert(l, yy);
        if (r != l)
            invert(r, yy);
    }
}
