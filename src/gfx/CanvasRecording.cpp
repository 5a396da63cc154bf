/*
 * Collects what the canvas draws into an ordered list of groups, and splits a stroke group into
 * exact rectangles and leftover chains for writing out. Fill, Segment and Text drop input that
 * would show nothing, then get their group from Open, which reuses the last one where it can.
 * Segment and Open share the chain state: Segment records where a chain ended, and a new group
 * closes it.
 */
#include "gfx/CanvasRecording.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Cuts the line from a to b down to the part inside the box (Liang and Barsky); false when
// no part of it is inside.
bool CutToBox(TCanvasRecording::Point& a, TCanvasRecording::Point& b, double left, double top, double right,
    double bottom)
{
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    double t0 = 0.0, t1 = 1.0;
    // A point at parameter t is within a side while p * t <= q. Negative p means the line enters
    // there and raises t0, positive p means it leaves and lowers t1. From X 0.5 to 100.5 with
    // right at 52, p is 100 and q 51.5, so t1 becomes 0.515 and b.X 52.
    const auto edge = [&](double p, double q) {
        // Parallel to this side: the whole line is on one side of it, and dividing by p is
        // impossible.
        if (p == 0.0)
            return q >= 0.0;
        const double t = q / p;
        if (p < 0.0) {
            if (t > t1)
                return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0)
                return false;
            t1 = std::min(t1, t);
        }
        return true;
    };
    if (!edge(-dx, a.X - left) || !edge(dx, right - a.X) || !edge(-dy, a.Y - top) || !edge(dy, bottom - a.Y))
        return false;
    const TCanvasRecording::Point from = a;
    // An end that was not cut keeps its exact value, which the chain test in Segment compares with
    // ==.
    if (t1 < 1.0)
        b = TCanvasRecording::Point{from.X + t1 * dx, from.Y + t1 * dy};
    if (t0 > 0.0)
        a = TCanvasRecording::Point{from.X + t0 * dx, from.Y + t0 * dy};
    return true;
}

bool Inside(const TRect& inner, const TRect& outer)
{
    return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right
        && inner.Bottom <= outer.Bottom;
}

// Whether v is a pixel's centre, the pixel's coordinate in `pixel`.
bool PixelCentre(double v, int& pixel)
{
    const double p = v - 0.5;
    // Written as a negation so that NaN fails too. The bound keeps the conversion to int defined
    // and leaves room for the + 1 in SplitStroke.
    if (!(std::fabs(p) < 2147483647.0) || p != std::floor(p))
        return false;
    pixel = int(p);
    return true;
}

} // namespace

TCanvasRecording::Group& TCanvasRecording::Open(Kind kind, TColor color, const std::optional<TRect>& clip,
    const TPen* pen)
{
    // Only the last group may be joined, since adding to an earlier one would change the painting
    // order. The returned reference holds only until the next call, which may reallocate groups_.
    if (!groups_.empty()) {
        Group& last = groups_.back();
        const bool samePen = !pen || (last.Width == std::max(pen->Width, 1) && last.Style == pen->Style);
        if (kind != Kind::Text && last.What == kind && last.Color == color && last.Clip == clip && samePen)
            return last;
    }
    chainOpen_ = false;
    Group& group = groups_.emplace_back();
    group.What = kind;
    group.Color = color;
    group.Clip = clip;
    if (pen) {
        group.Width = std::max(pen->Width, 1);
        group.Style = pen->Style;
    }
    return group;
}

void TCanvasRecording::Fill(const TRect& rect, TColor color)
{
    if (rect.IsEmpty())
        return;
    Open(Kind::Fill, ColorToRGB(color), std::nullopt, nullptr).Rects.push_back(rect);
}

void TCanvasRecording::Segment(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, const TPen& pen,
    const TRect& clip)
{
    if ((x0 == x1 && y0 == y1) || pen.Style == psClear || clip.IsEmpty())
        return;
    // Through the pixels' centres, cut a little outside the clip (by the pen's reach), so
    // that a line from far off does not carry its far coordinates into the file, and the
    // clip itself cuts the stroke where the pixels stop.
    Point a{double(x0) + 0.5, double(y0) + 0.5}, b{double(x1) + 0.5, double(y1) + 0.5};
    const double reach = double(std::max(pen.Width, 1)) + 1.0;
    if (!CutToBox(a, b, clip.Left - reach, clip.Top - reach, clip.Right + reach, clip.Bottom + reach))
        return;
    const TRect picture{0, 0, width_, height_};
    // A clip covering the whole picture is dropped, so lines under different such clips can still
    // share a group.
    const std::optional<TRect> cut = Inside(picture, clip) ? std::nullopt : std::optional<TRect>(clip);
    // Both are read before Open, which may clear chainOpen_ and add a group.
    const bool wasOpen = chainOpen_;
    const std::size_t before = groups_.size();
    Group& group = Open(Kind::Stroke, ColorToRGB(pen.Color), cut, &pen);
    // A dashed pattern starts afresh with every line, so only solid lines join a chain.
    if (groups_.size() == before && wasOpen && chainEnd_ == a && pen.Style == psSolid) {
        // Lines (0,0)-(5,0) and (5,0)-(5,3) give three points and Ends {3}; with a dashed pen,
        // four points and Ends {2, 4}.
        group.Points.push_back(b);
        group.Ends.back() = group.Points.size();
    } else {
        group.Points.push_back(a);
        group.Points.push_back(b);
        group.Ends.push_back(group.Points.size());
    }
    chainOpen_ = true;
    chainEnd_ = b;
}

void TCanvasRecording::Text(TRecordedText text, TColor color, const TRect& clip, const TRect& extent)
{
    if (text.Text.empty() || clip.IsEmpty())
        return;
    const TRect picture{0, 0, width_, height_};
    const bool free = Inside(extent, clip) || Inside(picture, clip);
    Group& group = Open(Kind::Text, ColorToRGB(color), free ? std::nullopt : std::optional<TRect>(clip), nullptr);
    group.Text = std::move(text);
}

void TCanvasRecording::Unsupported(std::string_view what)
{
    // A repeated name is found in the list and not added again.
    if (missing_.find(what) != std::string::npos)
        return;
    if (!missing_.empty())
        missing_ += ", ";
    missing_ += what;
}

TStrokeParts SplitStroke(const TCanvasRecording::Group& group)
{
    TStrokeParts parts;
    const bool thin = group.Width == 1 && group.Style == psSolid;
    for (std::size_t c = 0, first = 0; c < group.Ends.size(); first = group.Ends[c++]) {
        const std::size_t end = group.Ends[c];
        if (thin && end - first == 2) {
            const TCanvasRecording::Point& a = group.Points[first];
            const TCanvasRecording::Point& b = group.Points[first + 1];
            int ax, ay, bx, by;
            if (PixelCentre(a.X, ax) && PixelCentre(a.Y, ay) && PixelCentre(b.X, bx) && PixelCentre(b.Y, by)
                && (ax == bx || ay == by)) {
                // From a toward b, b left out.
                const auto span = [](int from, int to) {
                    // From 2 to 5 gives 2..5, pixels 2, 3, 4; from 5 to 2 gives 3..6, pixels 5, 4,
                    // 3.
                    return from < to ? std::pair{from, to} : std::pair{to + 1, from + 1};
                };
                const auto [l, r] = ax == bx ? std::pair{ax, ax + 1} : span(ax, bx);
                const auto [t, u] = ay == by ? std::pair{ay, ay + 1} : span(ay, by);
                parts.Rects.push_back(TRect{l, t, r, u});
                continue;
            }
        }
        parts.Points.insert(parts.Points.end(), group.Points.begin() + std::ptrdiff_t(first),
            group.Points.begin() + std::ptrdiff_t(end));
        // Counted afresh, because chains turned into rectangles leave no points here.
        parts.Ends.push_back(parts.Points.size());
    }
    return parts;
}
