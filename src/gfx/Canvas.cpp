#include "gfx/Canvas.h"

#include "gfx/CanvasInternals.h"
#include "gfx/CanvasRecording.h"

#include <QImage>
#include <algorithm>
#include <array>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <utility>
#include <vector>

namespace {

// Line steps times slopes need more than 64 bits when the end points are saturated.
__extension__ using Int128 = __int128;

std::int64_t Clamp32(std::int64_t v) { return std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX); }

// Whether the pixel at step i of a line is drawn by the pen style. Dashes and dots are
// those of a one-pixel pen; wider pens draw solid.
bool PenStyleCovers(const TPen& pen, std::int64_t i)
{
    if (pen.Width > 1)
        return true;
    switch (pen.Style) {
    case psSolid:
        return true;
    case psDash:
        return i % 24 < 18;
    case psDot:
        return i % 6 < 3;
    case psDashDot:
        return (i % 30) < 18 || ((i % 30) >= 24 && (i % 30) < 27);
    case psDashDotDot:
        return (i % 36) < 18 || ((i % 36) >= 24 && (i % 36) < 27) || ((i % 36) >= 30 && (i % 36) < 33);
    case psClear:
        return false;
    }
    return true;
}

int PenWidth(const TPen& pen) { return pen.Width > 1 ? pen.Width : 1; }

// The pixels of an image, fetched once per primitive: QImage::scanLine checks whether the
// image is shared on every call, which would cost more than the pixel write itself.
struct PixelRows {
    explicit PixelRows(QImage& image)
        : bits(reinterpret_cast<std::uint32_t*>(image.bits())), stride(image.bytesPerLine() / 4)
    {
    }
    std::uint32_t& At(std::int64_t x, std::int64_t y) const { return bits[y * stride + x]; }
    std::uint32_t* bits;
    std::int64_t stride;
};

// Stamps the pen's square around one pixel of a thin line (image coordinates), clipped.
void StampPixel(const PixelRows& rows, const TRect& clip, std::int64_t x, std::int64_t y, int width,
    std::uint32_t pixel)
{
    const std::int64_t lo = PenStampLo(width);
    const std::int64_t hi = PenStampHi(width);
    const std::int64_t l = std::max<std::int64_t>(x + lo, clip.Left);
    const std::int64_t r = std::min<std::int64_t>(x + hi + 1, clip.Right);
    const std::int64_t t = std::max<std::int64_t>(y + lo, clip.Top);
    const std::int64_t b = std::min<std::int64_t>(y + hi + 1, clip.Bottom);
    for (std::int64_t yy = t; yy < b; ++yy)
        for (std::int64_t xx = l; xx < r; ++xx)
            rows.At(xx, yy) = pixel;
}

// Stamps the pen's run across a line at one pixel of its thin line: a column of `width`
// pixels for a line that runs mostly horizontally, a row for one that runs mostly
// vertically. Clipped.
void BandPixel(const PixelRows& rows, const TRect& clip, std::int64_t x, std::int64_t y, int width,
    std::uint32_t pixel, bool xMajor)
{
    const std::int64_t lo = PenStampLo(width);
    const std::int64_t hi = PenStampHi(width);
    if (xMajor) {
        const std::int64_t t = std::max<std::int64_t>(y + lo, clip.Top);
        const std::int64_t b = std::min<std::int64_t>(y + hi + 1, clip.Bottom);
        for (std::int64_t yy = t; yy < b; ++yy)
            rows.At(x, yy) = pixel;
    } else {
        const std::int64_t l = std::max<std::int64_t>(x + lo, clip.Left);
        const std::int64_t r = std::min<std::int64_t>(x + hi + 1, clip.Right);
        for (std::int64_t xx = l; xx < r; ++xx)
            rows.At(xx, y) = pixel;
    }
}

// How a pen wider than one pixel covers its line: a band across the line at each of its
// pixels (line-to), or a square around each (the outline of a closed figure, whose corners
// must be filled).
enum class WideStamp { Band, Square };

// Stores the pixel at p and at each of the next count - 1 pixels `step` apart; gives the
// place of the one after them.
std::uint32_t* StoreRun(std::uint32_t* p, std::int64_t step, std::int64_t count, std::uint32_t pixel)
{
    for (std::uint32_t* const end = p + count * step; p != end; p += step)
        *p = pixel;
    return p;
}

// The first `steps` pixels from p on of a one-pixel line that takes two or more steps along
// its major axis for each one along its minor axis (n >= 2m > 0, see DrawLineDevice), whose
// remainder at the first of them is rem: drawn a run at a time, a run being the steps up to
// the next minor step. After the first, every run but the last has q or q + 1 steps, where
// 2n = 2m q + r: its first q pixels are stored by a loop of a fixed count, and its last by
// one more store, which repeats the one before it in a run of q. So no branch of the walk
// depends on where the minor steps fall, as the carry of a step-by-step walk does.
void DrawLineRuns(std::uint32_t* p, std::int64_t majorStep, std::int64_t minorStep, std::int64_t steps,
    std::int64_t m, std::int64_t n, std::int64_t rem, std::uint32_t pixel)
{
    const std::int64_t den = 2 * n;
    const std::int64_t twoM = 2 * m;
    const std::int64_t q = den / twoM;
    const std::int64_t r = den % twoM;
    // The steps until the remainder, growing by 2m a step, reaches den.
    std::int64_t run = (den - rem + twoM - 1) / twoM;
    if (run < steps) {
        p = StoreRun(p, majorStep, run, pixel) + minorStep;
        steps -= run;
        rem += twoM * run - den;
        // From here on the remainder after a minor step is below 2m.
        run = q + (rem < r ? 1 : 0);
        // Two stores a turn over the run's first steps, an even count of them, then its pixel
        // q - 1 (stored already when q is even) and its last pixel.
        const std::int64_t pairsSpan = (q & ~std::int64_t(1)) * majorStep;
        while (run < steps) {
            std::uint32_t* const start = p;
            for (std::uint32_t* const end = p + pairsSpan; p != end; p += 2 * majorStep) {
                p[0] = pixel;
                p[majorStep] = pixel;
            }
            start[(q - 1) * majorStep] = pixel;
            start[(run - 1) * majorStep] = pixel;
            p = start + run * majorStep + minorStep;
            steps -= run;
            rem += twoM * run - den;
            run = q + (rem < r ? 1 : 0);
        }
    }
    StoreRun(p, majorStep, steps, pixel);
}

// Draws the line from (x0, y0) toward (x1, y1), image coordinates, without the end point.
// Only the steps whose stamp can reach the clip rectangle are visited, so the cost is
// bounded by the clip's size, however far the end points lie.
void DrawLineDevice(const PixelRows& rows, const TRect& clip, std::int64_t x0, std::int64_t y0, std::int64_t x1,
    std::int64_t y1, const TPen& pen, std::uint32_t pixel, WideStamp stamp = WideStamp::Band)
{
    const std::int64_t dx = x1 - x0;
    const std::int64_t dy = y1 - y0;
    if ((dx == 0 && dy == 0) || clip.IsEmpty() || pen.Style == psClear)
        return;
    const int width = PenWidth(pen);
    // The stamp of a pixel p covers [p + lo, p + hi]; it meets the clip for p in [eLo, eHi).
    const std::int64_t lo = PenStampLo(width);
    const std::int64_t hi = PenStampHi(width);
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t n = xMajor ? std::llabs(dx) : std::llabs(dy);
    const std::int64_t m = xMajor ? std::llabs(dy) : std::llabs(dx);
    const std::int64_t sMajor = (xMajor ? dx : dy) > 0 ? 1 : -1;
    const std::int64_t sMinor = (xMajor ? dy : dx) >= 0 ? 1 : -1;
    const std::int64_t major0 = xMajor ? x0 : y0;
    const std::int64_t minor0 = xMajor ? y0 : x0;
    // A band does not reach past the line's ends along its major axis; a square does.
    const bool square = stamp == WideStamp::Square;
    const std::int64_t majLo = (xMajor ? clip.Left : clip.Top) - (square ? hi : 0);
    const std::int64_t majHi = (xMajor ? clip.Right : clip.Bottom) - (square ? lo : 0); // exclusive
    const std::int64_t minLo = (xMajor ? clip.Top : clip.Left) - hi;
    const std::int64_t minHi = (xMajor ? clip.Bottom : clip.Right) - lo;

    // Steps i in [0, n) with major0 + sMajor * i inside [majLo, majHi).
    std::int64_t iFirst, iLast; // inclusive
    if (sMajor > 0) {
        iFirst = majLo - major0;
        iLast = majHi - 1 - major0;
    } else {
        iFirst = major0 - (majHi - 1);
        iLast = major0 - majLo;
    }
    iFirst = std::max<std::int64_t>(iFirst, 0);
    iLast = std::min<std::int64_t>(iLast, n - 1);
    if (iFirst > iLast)
        return;
    // Minor offset at step i: round(i * m / n), halves away from the start, which is
    // floor((2 i m + n) / 2n). It is divided out once, at the first visible step, and then
    // carried along as quotient and remainder (2m <= 2n, so at most one carry per step).
    const std::int64_t den = 2 * n;
    std::int64_t off, rem;
    if (iFirst == 0) {
        // A line that starts in view: offset 0, remainder n.
        off = 0;
        rem = n;
    } else if (iFirst < (std::int64_t(1) << 30) && m < (std::int64_t(1) << 31)) {
        // The usual case, short of saturated end points: the product fits in 64 bits.
        const std::int64_t num = 2 * iFirst * m + n;
        off = num / den;
        rem = num % den;
    } else {
        const Int128 num = Int128(2) * iFirst * m + n;
        off = static_cast<std::int64_t>(num / den);
        rem = static_cast<std::int64_t>(num % den);
    }
    const bool solid = width > 1 || pen.Style == psSolid;
    if (width == 1 && solid) {
        // A one-pixel solid pen, the traces' pen: the same steps without the cases of the
        // other pens, and a straight line as one run.
        if (m == 0) {
            if (minor0 < minLo || minor0 >= minHi)
                return;
            const std::int64_t a = major0 + sMajor * (sMajor > 0 ? iFirst : iLast);
            const std::int64_t b = major0 + sMajor * (sMajor > 0 ? iLast : iFirst);
            if (xMajor) {
                std::uint32_t* p = &rows.At(a, minor0);
                std::fill(p, p + (b - a + 1), pixel);
            } else {
                for (std::int64_t y = a; y <= b; ++y)
                    rows.At(minor0, y) = pixel;
            }
            return;
        }
        // A one-pixel solid line whose visited steps all lie inside the clip, the usual
        // case for the steps of a trace: its minor coordinate runs from the first visited
        // step's toward the end point's, so with both inside the clip no pixel needs a test,
        // and the pixels are walked by address.
        const std::int64_t minorFirst = minor0 + sMinor * off;
        const std::int64_t minor1 = xMajor ? y1 : x1;
        if (minorFirst >= minLo && minorFirst < minHi && minor1 >= minLo && minor1 < minHi) {
            const std::int64_t majorFirst = major0 + sMajor * iFirst;
            std::uint32_t* p = xMajor ? &rows.At(majorFirst, minorFirst) : &rows.At(minorFirst, majorFirst);
            const std::int64_t majorStep = xMajor ? sMajor : sMajor * rows.stride;
            const std::int64_t minorStep = xMajor ? sMinor * rows.stride : sMinor;
            if (den >= 4 * m) {
                DrawLineRuns(p, majorStep, minorStep, iLast - iFirst + 1, m, n, rem, pixel);
                return;
            }
            for (std::int64_t i = iFirst; i <= iLast; ++i) {
                *p = pixel;
                p += majorStep;
                rem += 2 * m;
                if (rem >= den) {
                    rem -= den;
                    p += minorStep;
                }
            }
            return;
        }
        for (std::int64_t i = iFirst; i <= iLast; ++i) {
            const std::int64_t minor = minor0 + sMinor * off;
            if (minor >= minLo && minor < minHi) {
                const std::int64_t major = major0 + sMajor * i;
                rows.At(xMajor ? major : minor, xMajor ? minor : major) = pixel;
            }
            rem += 2 * m;
            if (rem >= den) {
                rem -= den;
                ++off;
            }
        }
        return;
    }
    for (std::int64_t i = iFirst; i <= iLast; ++i) {
        const std::int64_t minor = minor0 + sMinor * off;
        if (minor >= minLo && minor < minHi && (solid || PenStyleCovers(pen, i))) {
            const std::int64_t major = major0 + sMajor * i;
            const std::int64_t x = xMajor ? major : minor;
            const std::int64_t y = xMajor ? minor : major;
            // A one-pixel pen's step and minor ranges are those of the clip.
            if (width == 1)
                rows.At(x, y) = pixel;
            else if (square)
                StampPixel(rows, clip, x, y, width, pixel);
            else
                BandPixel(rows, clip, x, y, width, pixel, xMajor);
        }
        rem += 2 * m;
        if (rem >= den) {
            rem -= den;
            ++off;
        }
    }
}

// The step (dx, dy) of a one-pixel solid line to the same or the next column (dx is -1, 0 or
// 1), the usual step of a trace with a point per column, that lies inside the clip, from the
// pixel p of its start: the pixels that DrawLineDevice lights, without its general set-up.
// Mostly vertical, such a line covers the first half of its n = |dy| rows, rounded up, in its
// own column and the rest in the next; mostly horizontal or diagonal, only its start. So a
// step to the next column lights rows 0 .. a - 1 of its column and rows a .. n - 1 of the
// next, a = n - b with b = n / 2 rounded down (with n = 0, its start). Both halves are stored
// by one loop of b turns, a pixel of each a turn, and the pixel left over when n is odd by
// one more store, which when n is even repeats the start instead: no branch on the step's
// length but the loop's. Inlined into the chains' loop, where the step is one column right.
[[gnu::always_inline]] inline void DrawColumnStep(
    std::uint32_t* p, std::int64_t stride, std::int64_t dx, std::int64_t dy, std::uint32_t pixel)
{
    const std::int64_t n = dy < 0 ? -dy : dy;
    const std::int64_t step = dy < 0 ? -stride : stride;
    if (dx == 0) {
        StoreRun(p, step, n, pixel);
        return;
    }
    const std::int64_t b = n >> 1;
    std::uint32_t* first = p;
    std::uint32_t* second = p + (n - b) * step + dx;
    for (std::int64_t i = 0; i < b; ++i, first += step, second += step) {
        *first = pixel;
        *second = pixel;
    }
    *((n & 1) != 0 ? first : p) = pixel;
}

void DrawLineDevice(QImage& image, const TRect& clip, std::int64_t x0, std::int64_t y0, std::int64_t x1,
    std::int64_t y1, const TPen& pen, WideStamp stamp = WideStamp::Band)
{
    DrawLineDevice(PixelRows(image), clip, x0, y0, x1, y1, pen, ColorToPixel(pen.Color), stamp);
}

} // namespace

TRect TCanvasInternals::DeviceClip(const TCanvas& canvas)
{
    if (!canvas.target_)
        return TRect{};
    TRect device{0, 0, canvas.target_->width(), canvas.target_->height()};
    if (canvas.clip_) {
        const TRect& c = *canvas.clip_;
        const TRect clip{int(Clamp32(DeviceX(canvas, c.Left))), int(Clamp32(DeviceY(canvas, c.Top))),
            int(Clamp32(DeviceX(canvas, c.Right))), int(Clamp32(DeviceY(canvas, c.Bottom)))};
        device = IntersectRect(device, clip);
    }
    return device;
}

TRect TCanvasInternals::ClipToDevice(const TCanvas& canvas, std::int64_t left, std::int64_t top,
    std::int64_t right, std::int64_t bottom)
{
    return ClipToDevice(canvas, DeviceClip(canvas), left, top, right, bottom);
}

TRect TCanvasInternals::ClipToDevice(const TCanvas& canvas, const TRect& clip, std::int64_t left, std::int64_t top,
    std::int64_t right, std::int64_t bottom)
{
    const TRect r{int(Clamp32(DeviceX(canvas, left))), int(Clamp32(DeviceY(canvas, top))),
        int(Clamp32(DeviceX(canvas, right))), int(Clamp32(DeviceY(canvas, bottom)))};
    return IntersectRect(clip, r);
}

namespace {

// Spans shorter than this are stored in place, four pixels at a time: the call of the C
// library's fill costs more than such a span's stores (a bar's rows, a glyph's underline).
constexpr std::size_t kNarrowSpan = 32;

// Four pixels, stored with one 16-byte copy.
using Quad = std::array<std::uint32_t, 4>;

// Stores `quad` at p + 4 i for i < K - 1 and at p + n - 4, in each of `rows` rows from p on:
// a span of n pixels, 4 (K - 1) < n <= 4 K, the last store overlapping the one before it
// when n is not a multiple of four.
template <int K>
void FillQuadRows(std::uint32_t* p, std::ptrdiff_t stride, int rows, std::size_t n, Quad quad)
{
    for (int y = 0; y < rows; ++y, p += stride) {
        for (int i = 0; i < K - 1; ++i)
            std::memcpy(p + 4 * i, quad.data(), sizeof quad);
        std::memcpy(p + n - 4, quad.data(), sizeof quad);
    }
}

// FillQuadRows for each count of stores that a narrow span needs, from one on.
using QuadRowFill = void (*)(std::uint32_t*, std::ptrdiff_t, int, std::size_t, Quad);
template <std::size_t... K>
constexpr std::array<QuadRowFill, sizeof...(K)> QuadRowFills(std::index_sequence<K...>)
{
    return {&FillQuadRows<int(K) + 1>...};
}
constexpr auto kQuadRowFills = QuadRowFills(std::make_index_sequence<(kNarrowSpan + 3) / 4>{});

// Stores one 32-bit pixel n times from p on, in each of `rows` rows `stride` pixels apart.
// The C library's wide-character fill stores 32-bit units with the widest stores the
// processor has, where a plain loop, not vectorised at this optimisation level, stores one
// pixel at a time. A narrow span is covered by a fixed pattern of 16-byte stores, the same
// in every row.
void FillPixelRows(std::uint32_t* p, std::ptrdiff_t stride, int rows, std::size_t n, std::uint32_t pixel)
{
    if (n >= kNarrowSpan) {
        static_assert(sizeof(wchar_t) == sizeof(std::uint32_t));
        for (int y = 0; y < rows; ++y, p += stride)
            std::wmemset(reinterpret_cast<wchar_t*>(p), static_cast<wchar_t>(pixel), n);
        return;
    }
    if (n < 4) {
        for (int y = 0; y < rows; ++y, p += stride)
            for (std::size_t i = 0; i < n; ++i)
                p[i] = pixel;
        return;
    }
    const Quad quad{pixel, pixel, pixel, pixel};
    kQuadRowFills[(n + 3) / 4 - 1](p, stride, rows, n, quad);
}

void FillPixels(std::uint32_t* p, std::size_t n, std::uint32_t pixel) { FillPixelRows(p, 0, 1, n, pixel); }

} // namespace

void FillSpanUnclipped(QImage& image, int y, int x0, int x1, std::uint32_t pixel)
{
    auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    FillPixels(row + x0, std::size_t(x1 - x0), pixel);
}

bool BrushCovers(TBrushStyle style, int x, int y)
{
    switch (style) {
    case bsSolid:
        return true;
    case bsClear:
        return false;
    case bsHorizontal:
        return (y & 7) == 0;
    case bsVertical:
        return (x & 7) == 0;
    case bsFDiagonal:
        return ((x - y) & 7) == 0;
    case bsBDiagonal:
        return ((x + y) & 7) == 0;
    case bsCross:
        return (y & 7) == 0 || (x & 7) == 0;
    case bsDiagCross:
        return ((x - y) & 7) == 0 || ((x + y) & 7) == 0;
    }
    return false;
}

void RecordBrushFill(TCanvasRecording* recording, const TRect& r, const TBrush& brush)
{
    if (!recording || r.IsEmpty() || brush.Style() == bsClear)
        return;
    if (brush.Style() == bsSolid)
        recording->Fill(r, brush.Color());
    else
        recording->Unsupported("a hatched brush");
}

void FillDeviceRectUnclipped(QImage& image, const TRect& r, const TBrush& brush)
{
    if (r.IsEmpty() || brush.Style() == bsClear)
        return;
    const std::uint32_t pixel = ColorToPixel(brush.Color());
    if (brush.Style() == bsSolid) {
        const PixelRows rows(image);
        // Whole rows of an image without padding are one run of pixels.
        if (r.Left == 0 && r.Right == image.width() && rows.stride == image.width()) {
            FillPixels(&rows.At(0, r.Top), std::size_t(r.Bottom - r.Top) * std::size_t(rows.stride), pixel);
            return;
        }
        FillPixelRows(&rows.At(r.Left, r.Top), std::ptrdiff_t(rows.stride), r.Bottom - r.Top,
            std::size_t(r.Right - r.Left), pixel);
        return;
    }
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            if (BrushCovers(brush.Style(), x, y))
                PutPixelUnclipped(image, x, y, pixel);
}

void TCanvas::SetTarget(QImage* target)
{
    assert(!target || target->format() == QImage::Format_RGB32 || target->format() == QImage::Format_ARGB32
        || target->format() == QImage::Format_ARGB32_Premultiplied);
    device_ = target;
    // The image's own device-pixel ratio, rounded to a whole one (halves up).
    ratio_ = target ? std::max(1, int(target->devicePixelRatio() + 0.5)) : 1;
    BindLayer();
}

void TCanvas::FillRect(const TRect& rect)
{
    if (!target_)
        return;
    const TRect r = TCanvasInternals::ClipToDevice(*this, rect.Left, rect.Top, rect.Right, rect.Bottom);
    RecordBrushFill(recording_, r, Brush);
    if (layer_ && Brush.Style() == bsSolid) {
        // Every block of the rectangle takes the brush: straight onto the image, as the
        // layer would put it there.
        const TRect blocks{r.Left * ratio_, r.Top * ratio_, std::min(r.Right * ratio_, device_->width()),
            std::min(r.Bottom * ratio_, device_->height())};
        FillDeviceRectUnclipped(*device_, blocks, Brush);
        return;
    }
    const TCanvasLayer layer(*this, rect.Left, rect.Top, rect.Right, rect.Bottom);
    FillDeviceRectUnclipped(*target_, r, Brush);
}

void TCanvas::FillRects(const TRect* rects, std::size_t count)
{
    if (!target_)
        return;
    if (layer_) {
        for (std::size_t i = 0; i < count; ++i)
            FillRect(rects[i]);
        return;
    }
    // Without a layer, FillRect's clipping for each, the clip worked out once.
    const TRect clip = TCanvasInternals::DeviceClip(*this);
    for (std::size_t i = 0; i < count; ++i) {
        const TRect& q = rects[i];
        const TRect r = TCanvasInternals::ClipToDevice(*this, clip, q.Left, q.Top, q.Right, q.Bottom);
        RecordBrushFill(recording_, r, Brush);
        FillDeviceRectUnclipped(*target_, r, Brush);
    }
}

void TCanvas::Rectangle(int left, int top, int right, int bottom)
{
    if (!target_ || !NormalizeFigure(left, top, right, bottom))
        return;
    const std::int64_t reach = PenWidth(Pen);
    const TCanvasLayer layer(*this, std::int64_t(left) - reach, std::int64_t(top) - reach,
        std::int64_t(right) + reach, std::int64_t(bottom) + reach);
    if (Pen.Style == psClear) {
        // Without an outline the fill covers one pixel less on the right and the bottom.
        const TRect r = TCanvasInternals::ClipToDevice(*this, left, top, std::int64_t(right) - 1, std::int64_t(bottom) - 1);
        RecordBrushFill(recording_, r, Brush);
        FillDeviceRectUnclipped(*target_, r, Brush);
        return;
    }
    const TRect inside = TCanvasInternals::ClipToDevice(
        *this, std::int64_t(left) + 1, std::int64_t(top) + 1, std::int64_t(right) - 1, std::int64_t(bottom) - 1);
    RecordBrushFill(recording_, inside, Brush);
    FillDeviceRectUnclipped(*target_, inside, Brush);

    // The outline: the four border runs of the one-pixel rectangle, each drawn as a line.
    const TRect clip = TCanvasInternals::DeviceClip(*this);
    const std::int64_t l = TCanvasInternals::DeviceX(*this, left);
    const std::int64_t t = TCanvasInternals::DeviceY(*this, top);
    const std::int64_t r = TCanvasInternals::DeviceX(*this, right) - 1;
    const std::int64_t b = TCanvasInternals::DeviceY(*this, bottom) - 1;
    const auto outline = [&](std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
        if (recording_)
            recording_->Segment(x0, y0, x1, y1, Pen, clip);
        DrawLineDevice(*target_, clip, x0, y0, x1, y1, Pen, WideStamp::Square);
    };
    if (l == r || t == b) {
        // A one-pixel-wide or one-pixel-high rectangle is a single run.
        outline(l, t, l == r ? l : r + 1, l == r ? b + 1 : t);
        return;
    }
    outline(l, t, r, t);
    outline(r, t, r, b);
    outline(r, b, l, b);
    outline(l, b, l, t);
}

void TCanvas::LineTo(int x, int y)
{
    if (target_) {
        const std::int64_t reach = PenWidth(Pen);
        const TCanvasLayer layer(*this, std::int64_t(std::min(PenPos.X, x)) - reach,
            std::int64_t(std::min(PenPos.Y, y)) - reach, std::int64_t(std::max(PenPos.X, x)) + reach + 1,
            std::int64_t(std::max(PenPos.Y, y)) + reach + 1);
        const TRect clip = TCanvasInternals::DeviceClip(*this);
        const std::int64_t x0 = TCanvasInternals::DeviceX(*this, PenPos.X);
        const std::int64_t y0 = TCanvasInternals::DeviceY(*this, PenPos.Y);
        const std::int64_t x1 = TCanvasInternals::DeviceX(*this, x);
        const std::int64_t y1 = TCanvasInternals::DeviceY(*this, y);
        if (recording_)
            recording_->Segment(x0, y0, x1, y1, Pen, clip);
        DrawLineDevice(*target_, clip, x0, y0, x1, y1, Pen);
    }
    PenPos = TPoint{x, y};
}

namespace {

// The segments of one batch, all in one pen, drawn in any order (the picture is the same):
// the usual column steps at once, the rest by the general routine. With a one-pixel pen, the
// tall ones (mostly vertical, over more rows than a band) are kept and drawn by Finish, a
// band of rows at a time across all of them, each clipped to the band (a clipped line lights
// exactly the pixels of the unclipped one): tall traces side by side then fill the image a
// few cache lines at a time instead of a column at a time. An image that a core's cache holds
// is drawn segment by segment. Coordinates are the canvas's, moved by the origin.
class SegmentBatch {
public:
    SegmentBatch(QImage& image, const TRect& clip, TPoint origin, const TPen& pen)
        : pixels_(image), clip_(clip), pen_(pen), pixel_(ColorToPixel(pen.Color)),
          band_(PenWidth(pen) == 1 && clip.Bottom - clip.Top > kBandRows && image.sizeInBytes() > kBandedFrom),
          columnSteps_(PenWidth(pen) == 1 && pen.Style == psSolid && !clip.IsEmpty()),
          clipColumns_(columnSteps_ ? std::uint64_t(clip.Right - clip.Left) : 0),
          clipRows_(columnSteps_ ? std::uint64_t(clip.Bottom - clip.Top) : 0),
          // Without bands no step is tall: 32-bit coordinates are never 2^40 apart.
          tallFrom_(band_ ? 2 * kBandRows : std::int64_t(1) << 40),
          offsetX_(std::int64_t(origin.X) - clip.Left),
          offsetY_(std::int64_t(origin.Y) - clip.Top),
          // The canvas's fields are read into locals first: a pixel written could otherwise
          // be one of them.
          corner_(columnSteps_ ? &pixels_.At(clip.Left, clip.Top) : nullptr),
          stride_(pixels_.stride)
    {
    }

    // The segment from (x0, y0) to (x1, y1), canvas coordinates. The usual one, a one-pixel
    // step to the same or the next column with both ends inside the clip (and not kept as
    // tall), is told by unsigned distances from the clip's corner and drawn at once.
    void Draw(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1)
    {
        x0 += offsetX_;
        y0 += offsetY_;
        x1 += offsetX_;
        y1 += offsetY_;
        if (std::uint64_t(x1 - x0 + 1) <= 2 && std::uint64_t(x0) < clipColumns_ && std::uint64_t(x1) < clipColumns_
            && std::uint64_t(y0) < clipRows_ && std::uint64_t(y1) < clipRows_
            && std::uint64_t(y1 - y0 + tallFrom_) <= std::uint64_t(2 * tallFrom_))
            DrawColumnStep(corner_ + y0 * stride_ + x0, stride_, x1 - x0, y1 - y0, pixel_);
        else
            General(x0 + clip_.Left, y0 + clip_.Top, x1 + clip_.Left, y1 + clip_.Top);
    }

    // The chain of line-tos through (x[i], y[i]) for i < n, from its first point on, canvas
    // coordinates. Where a trace has a point per column, its steps go one column right each
    // and stay inside the clip: such steps are told a block at a time and drawn from pixel to
    // pixel, each with the pixels of DrawColumnStep.
    void Chain(const int* x, const int* y, std::size_t n)
    {
        std::size_t i = 0; // the first point of the steps not drawn yet
        if (Blocks())
            for (; i + kBlock < n; i += kBlock) {
                if (!StepsRight(x + i, y + i)) {
                    Segments(x + i, y + i, kBlock + 1);
                    continue;
                }
                std::uint32_t* p = corner_ + (std::int64_t(y[i]) + offsetY_) * stride_ + (x[i] + offsetX_);
                for (std::size_t k = i; k < i + kBlock; ++k) {
                    const int dy = y[k + 1] - y[k];
                    DrawColumnStep(p, stride_, 1, dy, pixel_);
                    p += dy * stride_ + 1;
                }
            }
        Segments(x + i, y + i, n - i);
    }

    // Draws the tall segments kept.
    void Finish()
    {
        for (std::int64_t top = clip_.Top; !tall_.empty() && top < clip_.Bottom; top += kBandRows) {
            TRect rows = clip_;
            rows.Top = int(top);
            rows.Bottom = int(std::min<std::int64_t>(top + kBandRows, clip_.Bottom));
            for (const Tall& t : tall_)
                if (std::min(t.y0, t.y1) < rows.Bottom && std::max(t.y0, t.y1) >= rows.Top)
                    DrawLineDevice(pixels_, rows, t.x0, t.y0, t.x1, t.y1, pen_, pixel_);
        }
    }

private:
    static constexpr std::int64_t kBandRows = 16;
    static constexpr qsizetype kBandedFrom = qsizetype(1) << 21;
    static constexpr std::size_t kBlock = 16;

    struct Tall {
        std::int64_t x0, y0, x1, y1;
    };

    // Whether a chain's steps may be told by 32-bit distances: with the clip's corner and
    // size well inside that range, a distance below the clip's size is the true one.
    bool Blocks() const
    {
        constexpr std::int64_t kFar = std::int64_t(1) << 30;
        return columnSteps_ && std::llabs(offsetX_) < kFar && std::llabs(offsetY_) < kFar
            && clipColumns_ < std::uint64_t(kFar) && clipRows_ < std::uint64_t(kFar);
    }

    // The steps between the points (x[i], y[i]) for i < n, one segment at a time.
    void Segments(const int* x, const int* y, std::size_t n)
    {
        for (std::size_t k = 1; k < n; ++k)
            Draw(x[k - 1], y[k - 1], x[k], y[k]);
    }

    // Whether each of the kBlock steps between the points (x[i], y[i]), i <= kBlock, goes one
    // column right inside the clip and is not tall, told by 32-bit distances from the clip's
    // corner (see Blocks): each x is the one before it plus 1, which
    // with the first and the last inside the clip puts them all inside; every y is inside;
    // and, with bands, each step spans at most the rows from which one is tall.
    bool StepsRight(const int* x, const int* y) const
    {
        const std::uint32_t left = std::uint32_t(-offsetX_);
        const std::uint32_t top = std::uint32_t(-offsetY_);
        const std::uint32_t columns = std::uint32_t(clipColumns_);
        const std::uint32_t rows = std::uint32_t(clipRows_);
        if (std::uint32_t(x[0]) - left >= columns || std::uint32_t(x[kBlock]) - left >= columns
            || std::uint32_t(y[kBlock]) - top >= rows)
            return false;
        // Without a branch per step, so that the compiler tells several steps at a time.
        const std::uint32_t x0 = std::uint32_t(x[0]);
        std::uint32_t off = 0;
        for (std::size_t k = 0; k < kBlock; ++k) {
            off |= std::uint32_t(x[k + 1]) ^ (x0 + std::uint32_t(k) + 1);
            off |= std::uint32_t(std::uint32_t(y[k]) - top >= rows);
        }
        if (band_) {
            const std::uint32_t tall = std::uint32_t(tallFrom_);
            for (std::size_t k = 0; k < kBlock; ++k)
                off |= std::uint32_t(std::uint32_t(y[k + 1]) - std::uint32_t(y[k]) + tall > 2 * tall);
        }
        return off == 0;
    }

    // Any other segment (image coordinates): kept when tall, else drawn by the general routine.
    __attribute__((noinline)) void General(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1)
    {
        const std::int64_t dy = std::llabs(y1 - y0);
        if (band_ && dy > 2 * kBandRows && dy > std::llabs(x1 - x0))
            tall_.push_back(Tall{x0, y0, x1, y1});
        else
            DrawLineDevice(pixels_, clip_, x0, y0, x1, y1, pen_, pixel_);
    }

    const PixelRows pixels_;
    const TRect clip_;
    const TPen pen_;
    const std::uint32_t pixel_;
    const bool band_;
    const bool columnSteps_;
    const std::uint64_t clipColumns_;
    const std::uint64_t clipRows_;
    const std::int64_t tallFrom_;
    const std::int64_t offsetX_;
    const std::int64_t offsetY_;
    std::uint32_t* const corner_;
    const std::int64_t stride_;
    std::vector<Tall> tall_;
};

} // namespace

void TCanvas::DrawPolylines(const int* x, const int* y, const std::size_t* ends, std::size_t chains)
{
    if (chains == 0 || ends[chains - 1] == 0)
        return;
    if (target_) {
        const TCanvasLayer layer(*this);
        const TRect clip = TCanvasInternals::DeviceClip(*this);
        if (recording_)
            for (std::size_t c = 0, first = 0; c < chains; first = ends[c++])
                for (std::size_t i = first + 1; i < ends[c]; ++i)
                    recording_->Segment(TCanvasInternals::DeviceX(*this, x[i - 1]),
                        TCanvasInternals::DeviceY(*this, y[i - 1]), TCanvasInternals::DeviceX(*this, x[i]),
                        TCanvasInternals::DeviceY(*this, y[i]), Pen, clip);
        SegmentBatch batch(*target_, clip, origin_, Pen);
        for (std::size_t c = 0, first = 0; c < chains; first = ends[c++])
            batch.Chain(x + first, y + first, ends[c] - first);
        batch.Finish();
    }
    PenPos = TPoint{x[ends[chains - 1] - 1], y[ends[chains - 1] - 1]};
}

std::optional<TColor> TCanvas::Pixel(int x, int y) const
{
    if (!target_)
        return std::nullopt;
    const std::int64_t dx = TCanvasInternals::DeviceX(*this, x);
    const std::int64_t dy = TCanvasInternals::DeviceY(*this, y);
    if (dx < 0 || dy < 0 || dx >= target_->width() || dy >= target_->height())
        return std::nullopt;
    // Between primitives the picture is on the image; a block's top-left pixel stands for it.
    return PixelToColor(
        reinterpret_cast<const std::uint32_t*>(device_->constScanLine(int(dy * ratio_)))[dx * ratio_]);
}

void TCanvas::SetPixel(int x, int y, TColor color)
{
    if (!target_)
        return;
    const TRect clip = TCanvasInternals::DeviceClip(*this);
    const std::int64_t dx = TCanvasInternals::DeviceX(*this, x);
    const std::int64_t dy = TCanvasInternals::DeviceY(*this, y);
    if (dx < clip.Left || dy < clip.Top || dx >= clip.Right || dy >= clip.Bottom)
        return;
    const TCanvasLayer layer(*this, x, y, std::int64_t(x) + 1, std::int64_t(y) + 1);
    if (recording_)
        recording_->Fill(TRect{int(dx), int(dy), int(dx) + 1, int(dy) + 1}, color);
    PutPixelUnclipped(*target_, int(dx), int(dy), ColorToPixel(color));
}
