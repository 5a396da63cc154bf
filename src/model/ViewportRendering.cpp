#include "model/ViewportRendering.h"

#include "model/BoundedSine.h"
#include "model/LoopTimes.h"
#include "model/ViewCoordinates.h"

#include "dsp/Tone.h"

#include "gfx/Canvas.h"
#include "gfx/Rect.h"
#include "platform_base/FloatMath.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Bars merge per pixel column over at most this many columns of the viewport (plus the
// overhang of a bar on either side). Columns beyond it, on absurdly wide viewports, are
// drawn bar by bar; the bound keeps the column tables small whatever width is asked for.
constexpr int kMaxMergedColumns = 1 << 16;

int Trunc(double v) { return TruncToPixel(v); }

// The arithmetic of the loops is written once, for two number types: plain doubles, and
// Real, whose every operation is checked and raises the platform's floating-point fault.
double ValueOf(double v) { return v; }
double ValueOf(Real v) { return v.value(); }
double SinOf(double x) { return std::sin(x); }
Real SinOf(Real x) { return Sin(x); }
double FloorOf(double x) { return std::floor(x); }
Real FloorOf(Real x) { return Floor(x); }
double CeilOf(double x) { return std::ceil(x); }
Real CeilOf(Real x) { return Ceil(x); }

// The tone's argument at t.
template <class N>
N ArgumentAt(const SignalParameters& p, N t)
{
    return dsp::ToneArgument(t, p.SignalFrequency, p.SignalPhase);
}

// The tone's argument at the sample instant after t0, as the error trace forms it: that
// instant first, then the tone's factors.
template <class N>
N NextSampleArgumentAt(const SignalParameters& p, N t0, double period)
{
    return (t0 + period) * kTwoPi * p.SignalFrequency + p.SignalPhase;
}

template <class N>
N SignalAt(const SignalParameters& p, N t)
{
    return SinOf(ArgumentAt(p, t)) * p.SignalAmplitude;
}

template <class N>
N QuantizeAt(N v, double step)
{
    const N u = N(step) * 0.5 + v;
    if (u > 0.0)
        return FloorOf(u / step) * step;
    return CeilOf(u / step) * step;
}

// x rounded toward zero, as std::trunc gives it (the sign of a zero included): below 2^52
// in size through the 64-bit conversion, which truncates; from there on x is whole already.
double TowardZero(double x) { return std::fabs(x) < 0x1p52 ? std::copysign(double(std::int64_t(x)), x) : x; }

// Quantize with plain doubles for one step. When the step is a power of two whose reciprocal
// is a double too, dividing by it and multiplying by that reciprocal round the same exact
// quotient, so the division becomes a multiplication.
class PlainQuantizer {
public:
    explicit PlainQuantizer(double step) : step_(step)
    {
        int e = 0;
        const double inverse = 1.0 / step;
        power_ = std::frexp(step, &e) == 0.5 && std::isfinite(inverse) && std::frexp(inverse, &e) == 0.5;
        inverse_ = power_ ? inverse : 0.0;
    }

    // The step is positive (or +0, +inf or NaN): the quotient has the sign of u (or is NaN),
    // so the floor taken for u > 0 and the ceiling taken otherwise are both the quotient
    // rounded toward zero, which costs one conversion.
    double operator()(double v) const
    {
        const double u = step_ * 0.5 + v;
        return TowardZero(power_ ? u * inverse_ : u / step_) * step_;
    }

    // v[i] = (*this)(v[i]) for i < n (n <= kMaxArgs).
    void Batch(double* v, int n) const;

private:
    double step_;
    double inverse_;
    bool power_;
};

// The values of one paint that every step reads.
struct Frame {
    double W, H, Mid, SamplePeriod, Span, StartTime, EndTime, PixelTime, Step, BarWidth;
    const SignalParameters& p;

    template <class N>
    N X(N t) const
    {
        return ColumnOf(t, StartTime, Span, W);
    }
    template <class N>
    N Y(N v) const
    {
        return RowOf(v, Mid, p.AmplitudeZoom, H);
    }
};

// Runs one step's arithmetic, step(N{}) returning its results as doubles, with plain
// doubles, and only when a result is not finite once more with checked arithmetic, which
// raises the fault at the operation where it happened. This is exact: a step's operands
// are the frame's finite values and a finite time, and it divides only by frame values
// that are finite and not 0, so every infinity or NaN that an operation makes carries on
// into the results (nothing turns it finite again). A finite result therefore means that
// no operation faulted, with the very values the checked run gives; a result that is not
// finite means that one did, and the checked run raises the first such fault, as running
// checked alone would.
template <class Step>
auto Evaluate(Step&& step)
{
    const auto plain = step(double{});
    for (double v : plain)
        if (!std::isfinite(v))
            return step(Real{});
    return plain;
}

// The bars of one paint, merged per pixel column. Every bar reaches from the axis either
// up (a positive value: rows top .. positiveBottom) or down (zero or negative: rows
// negativeTop .. bottom), all in the brush's colour, so in each column the bars drawn so
// far cover exactly one run of rows on each side of the axis, as far out as the tallest of
// them: a column needs only that height. Flush fills the union of those runs with each
// pixel once, in few and wide rectangles; so the cost does not grow with the number of
// bars per column, and many narrow bars side by side cost about what one wide fill does.
// Parts of a bar outside the merged columns are filled at once.
class BarColumns {
public:
    BarColumns(TCanvas& canvas, int width, int positiveBottom, int negativeTop)
        : canvas_(canvas),
          // A bar starts one pixel left of its sample and ends one pixel past its width.
          first_(-1),
          end_(std::max(first_, std::min(width, kMaxMergedColumns) + 2)),
          positiveBottom_(positiveBottom),
          negativeTop_(negativeTop),
          tables_(Tables::ForColumns(Size())),
          up_{tables_->up, tables_->upEdges, {}, true},
          down_{tables_->down, tables_->downEdges, {}, false}
    {
    }

    // The tables go back for the next paint when every touched column was flushed.
    ~BarColumns()
    {
        if (Flushed(up_) && Flushed(down_))
            Tables::Kept() = std::move(tables_);
    }

    BarColumns(const BarColumns&) = delete;
    BarColumns& operator=(const BarColumns&) = delete;

    // Bars over the same columns as the one before on their side are only measured: the
    // tallest of them covers the others, so each side keeps one such bar pending.
    void AddPositive(int left, int top, int right)
    {
        if (top < positiveBottom_)
            Add(up_, left, right, std::int64_t(positiveBottom_) - top);
    }

    void AddNegative(int left, int right, int bottom)
    {
        if (bottom > negativeTop_)
            Add(down_, left, right, std::int64_t(bottom) - negativeTop_);
    }

    void Flush()
    {
        Commit(up_);
        Commit(down_);
        // Heights count rows away from the axis: height h covers the rows of levels 0 .. h - 1.
        FlushSide(up_, [this](std::int64_t lo, std::int64_t hi) {
            return std::pair{int(positiveBottom_ - hi), int(positiveBottom_ - lo)};
        });
        FlushSide(down_, [this](std::int64_t lo, std::int64_t hi) {
            return std::pair{int(negativeTop_ + lo), int(negativeTop_ + hi)};
        });
    }

private:
    std::size_t Size() const { return std::size_t(end_ - first_); }

    // A rectangle of FlushSide not yet filled.
    struct Open {
        std::size_t left; // merged column, from first_
        std::int64_t height;
    };

    // The per-column tables, kept on each thread from paint to paint with every height 0 and
    // every edge bit clear, so that a paint visits only the columns that its bars cover. Tables that a paint has left
    // otherwise (a side whose flush did not run or finish) are dropped.
    struct Tables {
        std::vector<std::int64_t> up, down;
        // A bit for each merged column and the one past them, set where a bar begins or ends:
        // heights change only there.
        std::vector<std::uint64_t> upEdges, downEdges;
        std::vector<Open> open; // FlushSide's rectangles
        std::vector<TRect> fills; // and those it has closed, to be filled

        static std::unique_ptr<Tables>& Kept()
        {
            thread_local std::unique_ptr<Tables> kept;
            return kept;
        }

        static std::unique_ptr<Tables> ForColumns(std::size_t size)
        {
            std::unique_ptr<Tables> tables = std::move(Kept());
            if (!tables || tables->up.size() != size) {
                tables = std::make_unique<Tables>();
                tables->up.assign(size, 0);
                tables->down.assign(size, 0);
                tables->upEdges.assign(size / 64 + 1, 0);
                tables->downEdges.assign(size / 64 + 1, 0);
            }
            return tables;
        }
    };

    // The bars of one side of the axis: per merged column the rows covered, counted from
    // the axis, the columns [from, to) that any bar has touched, and the bar still pending.
    struct Side {
        std::vector<std::int64_t>& heights;
        std::vector<std::uint64_t>& edges;
        struct {
            int left = 0, right = 0;
            std::int64_t height = 0; // 0: none pending
        } pending;
        bool up;
        std::size_t from = SIZE_MAX, to = 0;
    };

    // Whether no column of the side waits for its flush: FlushSide empties the range last.
    static bool Flushed(const Side& side) { return side.from >= side.to; }

    void Add(Side& side, int left, int right, std::int64_t height)
    {
        auto& p = side.pending;
        if (p.height != 0 && p.left == left && p.right == right) {
            p.height = std::max(p.height, height);
            return;
        }
        if (p.height != 0)
            CommitTo(side);
        p.left = left;
        p.right = right;
        p.height = height;
    }

    void Commit(Side& side)
    {
        if (side.pending.height != 0)
            CommitTo(side);
        side.pending.height = 0;
    }

    void CommitTo(Side& side) { Draw(side, side.pending.left, side.pending.right, side.pending.height); }

    void Draw(Side& side, int left, int right, std::int64_t height)
    {
        if (right <= left)
            return;
        const int l = std::max(left, first_);
        const int r = std::min(right, end_);
        for (int c = l; c < r; ++c) {
            std::int64_t& cell = side.heights[std::size_t(c - first_)];
            cell = std::max(cell, height);
        }
        if (l < r) {
            side.from = std::min(side.from, std::size_t(l - first_));
            side.to = std::max(side.to, std::size_t(r - first_));
            for (const std::size_t edge : {std::size_t(l - first_), std::size_t(r - first_)})
                side.edges[edge / 64] |= std::uint64_t(1) << (edge % 64);
        }
        const int top = side.up ? int(positiveBottom_ - height) : negativeTop_;
        const int bottom = side.up ? positiveBottom_ : int(negativeTop_ + height);
        if (left < first_)
            canvas_.FillRect(TRect{left, top, std::min(right, first_), bottom});
        if (right > end_)
            canvas_.FillRect(TRect{std::max(left, end_), top, right, bottom});
    }

    // Fills the columns' heights on one side and clears them, in one sweep from left to
    // right. Each open rectangle on the stack covers the columns from its left on at the
    // levels from the one below it up to its height, the heights growing toward the top; a
    // column lower than the top closes and fills the rectangles above its height, and the
    // lowest of them, cut down to that height, goes on. So every pixel is filled once, in
    // about one rectangle for each change of height.
    template <class Rows>
    void FlushSide(Side& side, Rows rows)
    {
        if (Flushed(side))
            return;
        std::vector<std::int64_t>& heights = side.heights;
        std::vector<Open>& open = tables_->open;
        std::vector<TRect>& fills = tables_->fills;
        open.clear();
        fills.clear();
        const auto fill = [&](std::size_t l, std::size_t r, std::int64_t lo, std::int64_t hi) {
            const auto [top, bottom] = rows(lo, hi);
            fills.push_back(TRect{first_ + int(l), top, first_ + int(r), bottom});
        };
        // Column by column where the height changes, which is at the edges of bars only; the
        // column past the touched ones, of height 0, closes every rectangle. The edges' bits
        // are cleared on the way.
        std::vector<std::uint64_t>& edges = side.edges;
        std::int64_t h = 0;
        for (std::size_t word = side.from / 64; word <= side.to / 64; ++word) {
            for (std::uint64_t bits = edges[word]; bits != 0; bits &= bits - 1) {
                const std::size_t c = word * 64 + std::size_t(std::countr_zero(bits));
                const std::int64_t next = c < side.to ? heights[c] : 0;
                if (next == h)
                    continue;
                h = next;
                std::size_t left = c;
                while (!open.empty() && open.back().height > h) {
                    const Open top = open.back();
                    open.pop_back();
                    fill(top.left, c, std::max(h, open.empty() ? 0 : open.back().height), top.height);
                    left = top.left;
                }
                if (h > 0 && (open.empty() || open.back().height < h))
                    open.push_back(Open{left, h});
            }
            edges[word] = 0;
        }
        canvas_.FillRects(fills.data(), fills.size());
        std::fill(heights.begin() + std::ptrdiff_t(side.from), heights.begin() + std::ptrdiff_t(side.to), 0);
        side.from = SIZE_MAX;
        side.to = 0;
    }

    TCanvas& canvas_;
    int first_;
    int end_;
    int positiveBottom_;
    int negativeTop_;
    std::unique_ptr<Tables> tables_;
    Side up_;   // rows above the axis
    Side down_; // rows below the axis
};

// Where a trace's canvas calls go: kept to be drawn later, when the trace is computed before
// the traces that lie under it are drawn, or else drawn in batches as they come. The
// line-tos reach the canvas as chains, each from a pen position through the line-tos that
// follow it, a batch of chains clipped once.
class PenCalls {
public:
    PenCalls(TCanvas& canvas, bool keep) : canvas_(canvas), keep_(keep)
    {
        if (keep_) {
            kept_.reserve(kReserved);
        } else {
            x_.reserve(kReserved);
            y_.reserve(kReserved);
            ends_.reserve(kChainsReserved);
        }
    }

    void MoveTo(int x, int y) { Call(Kind::Move, x, y); }
    void LineTo(int x, int y)
    {
        // A line-to drawn as it comes joins the batch in place.
        if (Appends())
            Append(&x, &y, 1);
        else
            Call(Kind::Line, x, y);
    }
    void SetPixel(int x, int y) { Call(Kind::Pixel, x, y); }

    // Whether line-tos go straight into the batch of chains, as Append puts them.
    bool Appends() const { return !keep_ && drawing_; }

    // The line-tos to (x[i], y[i]) for i < n, in order, when Appends().
    void Append(const int* x, const int* y, int n)
    {
        if (!open_)
            Open(pen_);
        // A single point, the usual one outside batches, without the copy's call.
        if (n == 1) {
            x_.push_back(*x);
            y_.push_back(*y);
        } else {
            x_.insert(x_.end(), x, x + n);
            y_.insert(y_.end(), y, y + n);
        }
        pen_ = TPoint{x[n - 1], y[n - 1]};
        if (x_.size() >= kDrawAfter)
            DrawChains();
    }

    // Draws what a pass that does not keep its calls has not drawn yet.
    void Flush()
    {
        if (!keep_ && drawing_) {
            DrawChains();
            canvas_.MoveTo(pen_.X, pen_.Y);
            drawing_ = false;
        }
    }

    // Draws the calls kept so far, in order: the line-tos between pixels as one batch of
    // chains.
    void Replay()
    {
        pen_ = canvas_.PenPos;
        const std::size_t points = std::min(kept_.size() + 1, kDrawAfter);
        x_.reserve(points);
        y_.reserve(points);
        for (const Kept& k : kept_) {
            switch (k.kind) {
            case Kind::Move:
                Close();
                pen_ = TPoint{k.x, k.y};
                break;
            case Kind::Line:
                Append(&k.x, &k.y, 1);
                break;
            case Kind::Pixel:
                DrawChains();
                canvas_.SetPixel(k.x, k.y, canvas_.Pen.Color);
                break;
            }
        }
        DrawChains();
        canvas_.MoveTo(pen_.X, pen_.Y);
        kept_.clear();
    }

private:
    enum class Kind : std::uint8_t { Move, Line, Pixel };
    struct Kept {
        Kind kind;
        int x, y;
    };
    static constexpr std::size_t kDrawAfter = 16384;
    static constexpr std::size_t kReserved = 1024;
    static constexpr std::size_t kChainsReserved = 64;

    void Call(Kind kind, int x, int y)
    {
        if (keep_) {
            kept_.push_back(Kept{kind, x, y});
            return;
        }
        // Calls drawn as they come go straight into the batch of chains; the pen is where
        // the last call left it, on the canvas once the batch is drawn.
        if (!drawing_) {
            drawing_ = true;
            pen_ = canvas_.PenPos;
        }
        switch (kind) {
        case Kind::Move:
            Close();
            break;
        case Kind::Line:
            Append(&x, &y, 1);
            return;
        case Kind::Pixel:
            // A pixel leaves the pen where it stands.
            DrawChains();
            canvas_.SetPixel(x, y, canvas_.Pen.Color);
            return;
        }
        pen_ = TPoint{x, y};
    }

    // A chain from the pen position p, for the line-tos that follow.
    void Open(TPoint p)
    {
        x_.push_back(p.X);
        y_.push_back(p.Y);
        open_ = true;
    }

    // Ends the chain that the line-tos so far have made, if any.
    void Close()
    {
        if (open_) {
            ends_.push_back(x_.size());
            open_ = false;
        }
    }

    void DrawChains()
    {
        Close();
        if (!ends_.empty())
            canvas_.DrawPolylines(x_.data(), y_.data(), ends_.data(), ends_.size());
        x_.clear();
        y_.clear();
        ends_.clear();
    }

    TCanvas& canvas_;
    bool keep_;
    bool drawing_ = false; // calls not kept came since the last flush
    bool open_ = false;    // the last chain in x_ and y_ goes on with the next line-to
    TPoint pen_;           // where the calls left the pen
    std::vector<Kept> kept_;
    std::vector<int> x_, y_;        // the chains' points
    std::vector<std::size_t> ends_; // where each chain ends
};

// Whether consecutive vertical segments of a trace drawn with the canvas's pen may be
// merged into one run (see Trace): only with a solid one-pixel pen, since the dashes or the
// width of another pen would not add up the same way.
bool MergesRuns(const TCanvas& canvas) { return canvas.Pen.Style == psSolid && canvas.Pen.Width <= 1; }

// A trace drawn as a chain of line-tos from a start point. When it may merge runs,
// consecutive vertical segments in one column become one run: a line-to leaves out its end
// point, but the rows such a chain covers are always one unbroken run (each segment covers
// its start, where the previous one stopped short), so drawing that run once lights the
// same pixels as drawing every segment. Segments that leave the column are drawn as they
// come, and so is every segment when runs are not merged.
class Trace {
public:
    Trace(PenCalls& calls, TPoint start, bool merge) : calls_(calls), pen_(start), merge_(merge) {}

    // The step within one column, the usual one for dense samples, stays inline.
    void LineTo(int x, int y)
    {
        if (x == pen_.X && merge_) {
            ExtendRun(y);
        } else if (Straight(pen_, x, y)) {
            // The usual step of a trace with a point per column.
            calls_.LineTo(x, y);
            SetPen(x, y);
        } else {
            LeaveColumn(x, y);
        }
    }

    // The line-tos to (x[i], y[i]) for i < n. Each stretch of steps that go right, the usual
    // ones of a trace with a point per column, passes to the calls as it is when nothing is
    // pending: LineTo would hold back only the steps along one row, whose joined line-to
    // lights the same pixels. The other steps go through LineTo.
    void LineTos(const int* x, const int* y, int n)
    {
        for (int i = 0; i < n;) {
            if (pending_ || rowPending_ || !calls_.Appends() || x[i] <= pen_.X) {
                LineTo(x[i], y[i]);
                ++i;
                continue;
            }
            int e = i + 1;
            if (Rising(x + i, n - i))
                e = n;
            else
                while (e < n && x[e] > x[e - 1])
                    ++e;
            calls_.Append(x + i, y + i, e - i);
            SetPen(x[e - 1], y[e - 1]);
            i = e;
        }
    }

    // Whether each of x[0 .. n) lies right of the one before it, told without a branch per
    // point.
    static bool Rising(const int* x, int n)
    {
        int falls = 0;
        for (int k = 1; k < n; ++k)
            falls |= int(x[k] <= x[k - 1]);
        return falls == 0;
    }

    // Draws the pending run, leaves the pen where the chain stands, and draws what the
    // calls have not drawn yet.
    void Flush()
    {
        FlushRow();
        FlushRun();
        calls_.Flush();
    }

private:
    // Whether LineTo passes the step from pen to (x, y) straight to the calls, as one
    // line-to: nothing pending, and with merging, neither a run in the column to extend nor
    // a row to join.
    bool Straight(TPoint pen, int x, int y) const
    {
        return !pending_ && !rowPending_ && (!merge_ || (x != pen.X && (y != pen.Y || x < pen.X)));
    }

    __attribute__((noinline)) void LeaveColumn(int x, int y)
    {
        FlushRun();
        // Steps to the right along one row join into one line-to: the pixels of (a, y) to
        // (b, y) and of (b, y) to (c, y), each without its end, are those of (a, y) to (c, y).
        if (merge_ && y == pen_.Y && x > pen_.X) {
            rowPending_ = true;
            SetPen(x, pen_.Y);
            return;
        }
        FlushRow();
        calls_.LineTo(x, y);
        SetPen(x, y);
    }

    void ExtendRun(int y)
    {
        if (y == pen_.Y)
            return;
        FlushRow();
        // Rows covered by the segment from pen_ to (x, y), its end left out.
        const std::int64_t lo = y > pen_.Y ? pen_.Y : std::int64_t(y) + 1;
        const std::int64_t hi = y > pen_.Y ? std::int64_t(y) - 1 : pen_.Y;
        if (pending_) {
            runLo_ = std::min(runLo_, lo);
            runHi_ = std::max(runHi_, hi);
        } else {
            pending_ = true;
            runLo_ = lo;
            runHi_ = hi;
        }
        SetPen(pen_.X, y);
    }

    // Moves the pen with one 8-byte store. The next step may read the pen with one 8-byte
    // load, and after a narrower store to part of it that load would wait for the store to
    // reach the cache (in a column of many samples, on every sample).
    void SetPen(int x, int y)
    {
        const std::uint64_t both = std::uint64_t(std::uint32_t(x)) | std::uint64_t(std::uint32_t(y)) << 32;
        static_assert(sizeof both == sizeof pen_ && offsetof(TPoint, X) == 0 && offsetof(TPoint, Y) == sizeof(int)
            && std::endian::native == std::endian::little);
        pen_ = std::bit_cast<TPoint>(both);
    }

    void FlushRow()
    {
        if (rowPending_) {
            rowPending_ = false;
            calls_.LineTo(pen_.X, pen_.Y);
        }
    }

    void FlushRun()
    {
        if (pending_) {
            pending_ = false;
            // A line-to leaves out its end, so the run is drawn toward the row past it;
            // at the ends of the coordinate range it is drawn the other way round.
            if (runHi_ < INT_MAX) {
                calls_.MoveTo(pen_.X, int(runLo_));
                calls_.LineTo(pen_.X, int(runHi_ + 1));
            } else if (runLo_ > INT_MIN) {
                calls_.MoveTo(pen_.X, INT_MAX);
                calls_.LineTo(pen_.X, int(runLo_ - 1));
            } else {
                calls_.MoveTo(pen_.X, INT_MAX);
                calls_.LineTo(pen_.X, INT_MIN);
                calls_.SetPixel(pen_.X, INT_MIN);
            }
            calls_.MoveTo(pen_.X, pen_.Y);
        }
    }

    PenCalls& calls_;
    TPoint pen_;
    bool merge_;
    bool rowPending_ = false; // steps along pen_.Y not yet drawn, from where the calls stand
    bool pending_ = false;
    std::int64_t runLo_ = 0;
    std::int64_t runHi_ = 0;
};

// Runs a drawing pass and flushes what it has merged, also when a fault ends it, so that
// everything drawn before the fault is on the canvas.
template <class Merged, class Pass>
void RunPass(Merged& merged, Pass&& pass)
{
    try {
        pass();
    } catch (...) {
        merged.Flush();
        throw;
    }
    merged.Flush();
}

// Times of a trace are taken a batch at a time, so that the sines and the rest of the
// arithmetic of neighbouring points overlap, and the set-up of each loop over a batch is
// shared by many points. (With 64 a batch, a paint of 624 columns took 2 to 4 % longer; with
// 256, little less than with 128, for twice the stack.)
constexpr int kTraceBatch = 128;
// Coordinates below this in size need no saturation: they truncate as the conversion does.
constexpr double kNearPixels = 0x1p30;

// Whether a coordinate needs no saturation: then it truncates as the conversion does.
bool Near(double v) { return std::fabs(v) < kNearPixels; }

// The frame's values that the loops over a batch read, copied into the kernel's own locals,
// which the loops' stores cannot change, and its rows and columns as Frame::Y and Frame::X
// form them.
struct BatchFrame {
    explicit BatchFrame(const Frame& f)
        : frequency(f.p.SignalFrequency), phase(f.p.SignalPhase), amplitude(f.p.SignalAmplitude), mid(f.Mid),
          zoom(f.p.AmplitudeZoom), height(f.H), start(f.StartTime), span(f.Span), width(f.W),
          period(f.SamplePeriod)
    {
    }

    double Row(double v) const { return RowOf(v, mid, zoom, height); }
    double Column(double t) const { return ColumnOf(t, start, span, width); }

    double frequency, phase, amplitude, mid, zoom, height, start, span, width, period;
};

// v truncated where it is near, else 0: a choice and a conversion, without a branch.
int TruncIfNear(double v) { return int(Near(v) ? v : 0.0); }

// The one routine of the traces that are drawn through a point per time of a loop: a chain
// of line-tos from start through point(zero, t) for each time t, which gives {x, y, ...} and
// is run with plain doubles (zero a double) or, where a result is not finite, once more with
// checked arithmetic (zero a Real), which raises the fault where it happened. after(result)
// follows each point that was drawn, so that a trace can carry values on to the next point.
// fast(times, n, x, y) first tries a whole batch: it computes the same points with plain
// doubles and, when every coordinate is near (so also finite: nothing faulted), gives
// them truncated and carries its values on itself; otherwise it changes nothing, and the
// batch is drawn point by point.
template <class Point, class After, class Fast>
void DrawTrace(TCanvas& canvas, TPoint start, const LoopTimes& times, Point&& point, After&& after, Fast&& fast)
{
    PenCalls calls(canvas, false);
    Trace trace(calls, start, MergesRuns(canvas));
    RunPass(trace, [&] {
        double ts[kTraceBatch];
        times.ForEachBatch(ts, kTraceBatch, [&](int n) {
            int x[kTraceBatch], y[kTraceBatch];
            if (fast(static_cast<const double*>(ts), n, x, y)) {
                trace.LineTos(x, y, n);
            } else {
                for (int i = 0; i < n; ++i) {
                    const auto p = Evaluate([&](auto zero) { return point(zero, ts[i]); });
                    trace.LineTo(Trunc(p[0]), Trunc(p[1]));
                    after(p);
                }
            }
        });
        times.RaiseOverflow();
    });
}

// The most arguments that SignalBounds and QuantizedSignal take at once: both samples of
// each point of a batch.
constexpr int kMaxArgs = 2 * kTraceBatch;

// The tone's values for a batch of arguments, with plain doubles, cheaply: each one is held
// by the two ends lo and hi (in either order) of the interval that the bounded sine's bound
// gives it. Whatever a caller computes from a value by steps that each keep or reverse the
// order of their inputs (additions, multiplications, truncation, quantising) therefore comes
// out between what it gives for the two ends; where both ends give alike, so does the value
// std::sin would give. Where they do not, the caller takes std::sin's value itself, as
// SignalAt computes it.
void SignalBounds(const SignalParameters& p, const double* args, int n, double* lo, double* hi)
{
    if (n <= 0)
        return;
    double sines[kMaxArgs];
    BoundedSines(args, n, sines);
    for (int i = 0; i < n; ++i) {
        lo[i] = (sines[i] - kSineBound) * p.SignalAmplitude;
        hi[i] = (sines[i] + kSineBound) * p.SignalAmplitude;
    }
}

void PlainQuantizer::Batch(double* v, int n) const
{
    // The quantiser's values in locals, which the stores cannot change.
    const double step = step_, half = step_ * 0.5, inverse = inverse_;
    double quotients[kMaxArgs];
    if (power_)
        for (int i = 0; i < n; ++i)
            quotients[i] = (half + v[i]) * inverse;
    else
        for (int i = 0; i < n; ++i)
            quotients[i] = (half + v[i]) / step;
    // Where every quotient is below 2^31 in size, its rounding toward zero is its 32-bit
    // truncation with the quotient's sign, as TowardZero gives it (the sign of a zero
    // included), which the processor converts several at a time.
    bool small = true;
    for (int i = 0; i < n; ++i)
        small &= std::fabs(quotients[i]) < 0x1p31;
    if (small)
        for (int i = 0; i < n; ++i)
            v[i] = std::copysign(double(int(quotients[i])), quotients[i]) * step;
    else
        for (int i = 0; i < n; ++i)
            v[i] = TowardZero(quotients[i]) * step;
}

// The tone's values for a batch of arguments, quantised: each from the bounds' ends where
// both quantise alike, else from std::sin's value.
template <class Quantize>
inline void QuantizedSignal(const SignalParameters& p, const double* args, int n, Quantize&& quantize, double* q)
{
    if (n <= 0)
        return;
    double hi[kMaxArgs];
    SignalBounds(p, args, n, q, hi);
    quantize.Batch(q, n);
    quantize.Batch(hi, n);
    for (int i = 0; i < n; ++i)
        if (!(q[i] == hi[i]))
            q[i] = quantize(std::sin(args[i]) * p.SignalAmplitude);
}

// The sample instants floor(t / period) x period at or before the n times, as the error trace
// forms them. Where every quotient is positive and below 2^31, its floor is its truncation
// to a 32-bit whole number, which the processor converts several at a time.
void SampleInstants(const double* ts, int n, double period, double* t0)
{
    double q[kTraceBatch];
    bool small = true;
    for (int k = 0; k < n; ++k) {
        q[k] = ts[k] / period;
        small &= (q[k] > 0.0) & (q[k] < 0x1p31);
    }
    if (small)
        for (int k = 0; k < n; ++k)
            t0[k] = double(int(q[k])) * period;
    else
        for (int k = 0; k < n; ++k)
            t0[k] = std::floor(q[k]) * period;
}

// The input's points for a batch of times, with plain doubles, when every coordinate is near:
// x and y truncated, and lo and hi the ends of each value's interval from the bounded sines,
// both std::sin's value where the two ends fall in different rows (or are not near). False
// otherwise, with the outputs left undefined.
bool InputPoints(const Frame& f, const double* ts, int n, int* x, int* y, double* lo, double* hi)
{
    if (n <= 0)
        return true;
    const BatchFrame b(f);
    double args[kTraceBatch], sines[kTraceBatch];
    for (int k = 0; k < n; ++k)
        args[k] = ArgumentAt(f.p, ts[k]);
    BoundedSines(args, n, sines);
    // A value is settled when both ends fall in the same row, near; the values that are not
    // are taken again from std::sin. (The tests are combined by & and |, without a branch.)
    bool settled[kTraceBatch];
    bool allSettled = true, allNear = true;
    for (int i = 0; i < n; ++i) {
        const double l = (sines[i] - kSineBound) * b.amplitude, u = (sines[i] + kSineBound) * b.amplitude;
        const double yl = b.Row(l), yu = b.Row(u);
        const bool nearL = Near(yl), nearU = Near(yu);
        const int row = TruncIfNear(yl), rowU = TruncIfNear(yu);
        const bool same = nearL & nearU & (row == rowU);
        settled[i] = same;
        allSettled &= same;
        const double xi = b.Column(ts[i]);
        allNear &= Near(xi);
        lo[i] = l;
        hi[i] = u;
        x[i] = TruncIfNear(xi);
        y[i] = row;
    }
    if (!allNear)
        return false;
    if (allSettled)
        return true;
    for (int i = 0; i < n; ++i) {
        if (settled[i])
            continue;
        lo[i] = hi[i] = std::sin(args[i]) * b.amplitude;
        const double row = b.Row(lo[i]);
        if (!Near(row))
            return false;
        y[i] = int(row);
    }
    return true;
}

// What the error trace carries from point to point: the points drawn so far, and the two
// samples around the last of them, from the sample instant lastT0.
struct ErrorCarry {
    std::size_t i = 0;
    bool haveSamples = false;
    double lastT0 = 0.0, q0 = 0.0, q1 = 0.0;
};

// The error trace's points for a batch of times, with plain doubles, when every coordinate is
// near: x and y truncated, and the carry moved on past them. aLo and aHi hold the input's
// value at each time as the ends of an interval (both std::sin's value where that is known); a
// value is settled where both ends give the same row, else std::sin gives it. False
// otherwise, with the carry as it was.
bool ErrorPoints(const Frame& f, const PlainQuantizer& quantize, const double* ts, int n, const double* aLo,
    const double* aHi, ErrorCarry& carry, int* x, int* y)
{
    if (n <= 0)
        return true;
    const SignalParameters& p = f.p;
    const BatchFrame b(f);
    const double period = b.period;
    double t0[kTraceBatch];
    SampleInstants(ts, n, period, t0);
    // The samples, taken anew only where the sample instant changes: first the points where
    // it does (without a branch on it), then both samples of each at once, those at the
    // instants in args[0 .. changed), those after them in args[changed .. 2 changed).
    // The instants are compared by their bits: a NaN stands for no instant before the first,
    // and unlike any other; a zero of the other sign, the one case of equal instants with
    // other bits, would take samples anew that come out the same.
    int changes[kTraceBatch], change[kTraceBatch];
    int changed = 0;
    {
        std::uint64_t last = std::bit_cast<std::uint64_t>(
            carry.haveSamples ? carry.lastT0 : std::numeric_limits<double>::quiet_NaN());
        for (int k = 0; k < n; ++k) {
            const std::uint64_t bits = std::bit_cast<std::uint64_t>(t0[k]);
            change[k] = bits != last;
            changes[changed] = k;
            changed += change[k];
            last = bits;
        }
    }
    double args[2 * kTraceBatch];
    for (int c = 0; c < changed; ++c) {
        args[c] = ArgumentAt(p, t0[changes[c]]);
        args[changed + c] = NextSampleArgumentAt(p, t0[changes[c]], period);
    }
    double samples[2 * kTraceBatch];
    if (changed > 0)
        QuantizedSignal(p, args, 2 * changed, quantize, samples);
    // The samples and the output's slope between them, for the points before the first change
    // (those of the carry) and from each change on; the slope is the same for every point
    // that shares the samples.
    double s0[kTraceBatch + 1], s1[kTraceBatch + 1], slope[kTraceBatch + 1];
    s0[0] = carry.q0;
    s1[0] = carry.q1;
    for (int c = 0; c < changed; ++c) {
        s0[c + 1] = samples[c];
        s1[c + 1] = samples[changed + c];
    }
    for (int c = 0; c <= changed; ++c)
        slope[c] = (s1[c] - s0[c]) / period;
    // The output at each time, from the samples of the last change at or before it.
    double r[kTraceBatch];
    for (int k = 0, c = 0; k < n; ++k) {
        c += change[k];
        r[k] = s0[c] + slope[c] * (ts[k] - t0[k]);
    }
    // The points; one whose row is not settled, or not near, is marked.
    bool settled[kTraceBatch];
    bool allSettled = true, allNear = true;
    for (int k = 0; k < n; ++k) {
        const double lo = aLo[k], hi = aHi[k];
        const double ylo = b.Row(lo - r[k]), yhi = b.Row(hi - r[k]);
        const bool nearLo = Near(ylo), nearHi = Near(yhi);
        const int row = TruncIfNear(ylo), rowHi = TruncIfNear(yhi);
        const bool ok = nearLo & ((lo == hi) | (nearHi & (row == rowHi)));
        settled[k] = ok;
        allSettled &= ok;
        const double xk = b.Column(ts[k]);
        allNear &= Near(xk);
        x[k] = TruncIfNear(xk);
        y[k] = row;
    }
    if (!allNear)
        return false;
    // A value known exactly whose row is not near fails the batch.
    for (int k = 0; !allSettled && k < n; ++k) {
        if (settled[k])
            continue;
        const double row = b.Row(std::sin(ArgumentAt(p, ts[k])) * b.amplitude - r[k]);
        if (aLo[k] == aHi[k] || !Near(row))
            return false;
        y[k] = int(row);
    }
    carry.i += std::size_t(n);
    if (changed > 0) {
        carry.haveSamples = true;
        carry.lastT0 = t0[changes[changed - 1]];
    }
    carry.q0 = s0[changed];
    carry.q1 = s1[changed];
    return true;
}

// Beyond this many samples per viewport, the bars and the output are drawn from fewer
// samples (see kDrawnPerColumn); up to it, from every one.
constexpr std::int64_t kExactSamples = std::int64_t(1) << 24;
// Samples drawn per pixel column for a viewport beyond kExactSamples.
constexpr std::int64_t kDrawnPerColumn = 128;

// Beyond kExactSamples, the samples that the bars and the output are drawn from: an even
// choice of the loop's times, the first and the last always among them. The caller raises
// the loop's overflow, if any, once it has handled them.
template <class Body>
void ForEachChosenSample(const LoopTimes& times, int width, Body&& body)
{
    const std::int64_t n = times.Count();
    const std::int64_t drawn = std::min(kExactSamples, kDrawnPerColumn * std::max<std::int64_t>(width, 1));
    __extension__ using Int128 = __int128;
    for (std::int64_t j = 0; j < drawn; ++j)
        body(times.At(std::int64_t(Int128(j) * (n - 1) / (drawn - 1))));
}

// The bars and the output, both drawn from the samples of one loop: each sample's value is
// computed once for both. The bars go to the canvas at once; the output is kept, to be
// drawn over the input, when keepOutput asks for it. A fault in the bars ends the paint
// there; a fault in a kept output alone (bars off) is kept too, since the output is drawn,
// up to its fault, after the input.
class SamplePass {
public:
    SamplePass(TCanvas& canvas, const Frame& f, BarColumns* bars, bool output, bool keepOutput, TPoint start,
        int width)
        : f_(f), bars_(bars), output_(output), keep_(keepOutput), calls_(canvas, keepOutput),
          trace_(calls_, start, MergesRuns(canvas)), width_(width), quantize_(f.Step)
    {
        // The rows that any sample may reach: the quantiser, the amplitude and the row keep or
        // reverse the order of their inputs, and std::sin lies within [-1, 1], so every sample's
        // row lies between those of the amplitude's two signs.
        const double a = std::fabs(f.p.SignalAmplitude);
        const double y0 = f.Y(quantize_(a)), y1 = f.Y(quantize_(-a));
        const double lo = std::min(y0, y1), hi = std::max(y0, y1);
        // Skipping needs rows that truncate as the batches' do, and an output whose runs merge.
        skips_ = Near(lo) && Near(hi) && Near(f.BarWidth) && (!output_ || MergesRuns(canvas));
        if (skips_) {
            lowest_ = int(lo);
            highest_ = int(hi);
            deepest_ = int(hi + 1.0);
            upward_ = lo < f.Mid;
            downward_ = !(hi < f.Mid);
        }
    }

    void Run(const LoopTimes& times)
    {
        try {
            if (times.Count() <= kExactSamples) {
                DrawEverySample(times);
            } else {
                ForEachChosenSample(times, width_, [&](double t) {
                    batch_[batched_++] = t;
                    if (batched_ == kBatch)
                        DrawBatch();
                });
                DrawBatch();
            }
            times.RaiseOverflow();
        } catch (...) {
            if (bars_)
                bars_->Flush();
            if (!output_ || bars_ || !keep_) {
                if (output_)
                    trace_.Flush();
                throw;
            }
            fault_ = std::current_exception();
        }
        if (bars_)
            bars_->Flush();
        if (output_)
            trace_.Flush();
    }

    // Draws the kept output, up to its fault, and raises the fault.
    void DrawOutput()
    {
        calls_.Replay();
        if (fault_)
            std::rethrow_exception(fault_);
    }

private:
    // Samples are computed a batch at a time, so that the arithmetic of neighbouring samples
    // overlaps, with plain doubles; a batch in which a result is not finite is done again
    // sample by sample with Evaluate, which raises the fault where it happened.
    static constexpr int kBatch = kTraceBatch;

    // What a sample's point and bar cover: its pixel column and its bar's first and end
    // columns. Each is a truncation of the sample's column, which grows with the time, so
    // samples of the same key lie in one stretch of the loop.
    struct Key {
        int x = INT_MIN, left = 0, right = 0;
        bool operator==(const Key&) const = default;
    };

    // The samples so far of the key of the last one drawn, and which of the extreme rows
    // (those of lowest_ .. deepest_) they have reached: the top and the bottom of the bars
    // on each side of the axis, the output's highest and lowest rows.
    struct Group {
        Key key;
        bool top = false, bottom = false, lowest = false, highest = false;
    };

    // Every sample of the loop, in batches. When the samples of one key have reached every
    // extreme row that the drawn traces can take, every later sample of that key lies inside
    // what they have drawn: its bar covers the same columns and is no taller on its side than
    // the tallest there, and its point lies in the same column between rows that the output
    // joins there, since it leaves the column from its last point (a line-to lights its start).
    // So the loop passes over them to the last sample of the key, which goes on the output's
    // chain. Not in the output's last column: the chain ends there, and its last point is lit
    // only where the chain left that row again, which the skipped samples may have done.
    // Skipped samples cannot fault: their times, columns and arguments lie between those of
    // samples that gave finite values, and their rows within the finite extremes.
    void DrawEverySample(const LoopTimes& times)
    {
        const std::int64_t n = times.Count();
        if (n > 0) {
            const double x = f_.X(times.At(n - 1));
            lastColumn_ = Near(x) ? int(x) : INT_MAX;
        }
        for (std::int64_t k = 0; k < n;) {
            const int count = int(std::min<std::int64_t>(kBatch, n - k));
            times.Fill(k, count, batch_);
            batched_ = count;
            DrawBatch();
            k += count;
            if (skips_ && Reached(group_))
                k = std::max(k, LastOfKey(times, k - 1, n));
        }
    }

    bool Reached(const Group& g) const
    {
        const bool bars = !bars_ || ((!upward_ || g.top) && (!downward_ || g.bottom));
        const bool output = !output_ || (g.lowest && g.highest && g.key.x < lastColumn_);
        return g.key.x != INT_MIN && bars && output;
    }

    // The key of the sample at t, as DrawBatch forms it, or none where its column is not near
    // or its argument not finite.
    Key KeyAt(double t) const
    {
        const double x = f_.X(t);
        if (!Near(x) || !std::isfinite(ArgumentAt(f_.p, t)))
            return Key{};
        return bars_ ? Key{int(x), int(x - 1.0), int(x + f_.BarWidth + 1.0)} : Key{int(x), 0, 0};
    }

    // The last index of the samples from `from` (drawn, of the group's key) up to n that share
    // its key, by bisection: the keys grow with the index.
    std::int64_t LastOfKey(const LoopTimes& times, std::int64_t from, std::int64_t n) const
    {
        std::int64_t lo = from, hi = n;
        while (hi - lo > 1) {
            const std::int64_t mid = lo + (hi - lo) / 2;
            if (KeyAt(times.At(mid)) == group_.key)
                lo = mid;
            else
                hi = mid;
        }
        return lo;
    }

    // Follows the group over a batch drawn with plain doubles: the samples at its end of the
    // last sample's key.
    void Follow(const int* x, const int* left, const int* right, const double* ys, const int* y, const int* below,
        int n)
    {
        const Key key{x[n - 1], bars_ ? left[n - 1] : 0, bars_ ? right[n - 1] : 0};
        Group g{key};
        int i = n - 1;
        for (; i >= 0 && x[i] == key.x && (!bars_ || (left[i] == key.left && right[i] == key.right)); --i) {
            const bool up = ys[i] < f_.Mid;
            g.top |= up && y[i] == lowest_;
            g.bottom |= bars_ && !up && below[i] == deepest_;
            g.lowest |= y[i] == lowest_;
            g.highest |= y[i] == highest_;
        }
        if (i < 0 && group_.key == key) {
            group_.top |= g.top;
            group_.bottom |= g.bottom;
            group_.lowest |= g.lowest;
            group_.highest |= g.highest;
        } else {
            group_ = g;
        }
    }

    void DrawBatch()
    {
        const int n = std::min(batched_, kBatch); // never more, as the compiler then knows too
        batched_ = 0;
        if (n == 0)
            return;
        // The sines first, then the rest of each sample's arithmetic, which then overlaps
        // from sample to sample.
        double xs[kBatch], ys[kBatch], args[kBatch];
        for (int i = 0; i < n; ++i)
            args[i] = ArgumentAt(f_.p, batch_[i]);
        QuantizedSignal(f_.p, args, n, quantize_, ys);
        bool near = true; // every coordinate well inside the 32-bit range (so also finite)
        for (int i = 0; i < n; ++i) {
            const double t = batch_[i];
            ys[i] = f_.Y(ys[i]);
            xs[i] = f_.X(t);
            near &= Near(xs[i]) && Near(ys[i]);
        }
        if (bars_)
            near &= Near(f_.BarWidth);
        if (!near) {
            group_ = Group{};
            for (int i = 0; i < n; ++i)
                bars_ ? Both(batch_[i]) : OutputOnly(batch_[i]);
            return;
        }
        // Coordinates that need no saturation truncate as the conversion does.
        int x[kBatch], y[kBatch];
        for (int i = 0; i < n; ++i) {
            x[i] = int(xs[i]);
            y[i] = int(ys[i]);
        }
        int left[kBatch], right[kBatch], below[kBatch];
        if (bars_) {
            for (int i = 0; i < n; ++i) {
                left[i] = int(xs[i] - 1.0);
                right[i] = int(xs[i] + f_.BarWidth + 1.0);
                below[i] = int(ys[i] + 1.0);
            }
            for (int i = 0; i < n; ++i) {
                if (ys[i] < f_.Mid)
                    bars_->AddPositive(left[i], y[i], right[i]);
                else
                    bars_->AddNegative(left[i], right[i], below[i]);
            }
        }
        if (output_)
            for (int i = 0; i < n; ++i)
                trace_.LineTo(x[i], y[i]);
        if (skips_)
            Follow(x, left, right, ys, y, below, n);
    }

    void Both(double t)
    {
        // {positive, left, top, right, bottom, x, y}
        const auto v = Evaluate([&](auto zero) {
            using N = decltype(zero);
            const N Y = f_.Y(QuantizeAt(SignalAt(f_.p, N(t)), f_.Step));
            const N X = f_.X(N(t));
            if (Y < f_.Mid)
                return std::array{1.0, ValueOf(X - 1.0), ValueOf(Y), ValueOf(X + f_.BarWidth + 1.0), f_.Mid,
                    ValueOf(X), ValueOf(Y)};
            return std::array{0.0, ValueOf(X - 1.0), f_.Mid + 1.0, ValueOf(X + f_.BarWidth + 1.0),
                ValueOf(Y + 1.0), ValueOf(X), ValueOf(Y)};
        });
        if (v[0] != 0.0)
            bars_->AddPositive(Trunc(v[1]), Trunc(v[2]), Trunc(v[3]));
        else
            bars_->AddNegative(Trunc(v[1]), Trunc(v[3]), Trunc(v[4]));
        if (output_)
            trace_.LineTo(Trunc(v[5]), Trunc(v[6]));
    }

    void OutputOnly(double t)
    {
        const auto point = Evaluate([&](auto zero) {
            using N = decltype(zero);
            const N x = f_.X(N(t));
            return std::array{ValueOf(x), ValueOf(f_.Y(QuantizeAt(SignalAt(f_.p, N(t)), f_.Step)))};
        });
        trace_.LineTo(Trunc(point[0]), Trunc(point[1]));
    }

    const Frame& f_;
    BarColumns* bars_;
    bool output_;
    bool keep_;
    PenCalls calls_;
    Trace trace_;
    int width_;
    std::exception_ptr fault_;
    PlainQuantizer quantize_;
    double batch_[kBatch];
    int batched_ = 0;
    // The extreme rows, when samples may be skipped: the output's lowest_ .. highest_, and
    // the bottom of the lowest bar below the axis, deepest_; whether bars may go up or down.
    bool skips_ = false;
    int lowest_ = 0, highest_ = 0, deepest_ = 0;
    int lastColumn_ = INT_MAX; // the column of the output's last point
    bool upward_ = false, downward_ = false;
    Group group_;
};

} // namespace

double QuantizerStep(double bits) { return (Real(2.0) / Power(2.0, bits)).value(); }

double Quantize(double v, double step) { return QuantizeAt(Real(v), step).value(); }

void PaintViewport(TCanvas& canvas, int width, int height, const SignalParameters& params, FigureTheme theme)
{
    const ViewportPalette& palette = ViewportPaletteOf(theme);
    const Real W = width;
    const Real H = height;
    const Real Mid = H * 0.5;
    const Real SamplePeriod = Real(1.0) / params.SampleRate;
    const Real Span = Real(params.ViewportSamples) * SamplePeriod;
    const Real StartTime = 0.0;
    const Real EndTime = Span + StartTime;
    const Real PixelTime = (EndTime - StartTime) / W;
    const Real Step = QuantizerStep(params.ViewportBits);
    Frame f{W.value(), H.value(), Mid.value(), SamplePeriod.value(), Span.value(), StartTime.value(),
        EndTime.value(), PixelTime.value(), Step.value(), 0.0, params};
    const int axisY = Trunc(f.Mid);
    const TPoint axisStart{0, axisY};

    canvas.Brush.SetColor(palette.Ground);
    canvas.Pen.Width = 0;
    canvas.FillRect(TRect{0, 0, Trunc(f.W), Trunc(f.H)});

    canvas.Pen.Width = 1;
    canvas.Pen.Color = palette.Bars;
    canvas.MoveTo(0, axisY);
    canvas.LineTo(Trunc(f.W), axisY);

    canvas.Pen.Color = palette.Bars;
    canvas.Brush.SetColor(palette.Bars);

    // The bars and the output walk the same sample times: with a pen whose runs merge, the
    // output is computed with the bars and kept, to be drawn over the input. (With another
    // pen, every segment would be kept; the output then walks the samples again.)
    const LoopTimes sampleTimes(f.StartTime, f.EndTime, f.SamplePeriod);
    std::optional<BarColumns> bars;
    if (params.ShowDigital) {
        f.BarWidth = (SamplePeriod / Span * W).value();
        bars.emplace(canvas, width, axisY, Trunc((Mid + 1.0).value()));
    }
    const bool outputWithBars = params.ShowOutput && MergesRuns(canvas);
    std::optional<SamplePass> samples;
    if (params.ShowDigital || outputWithBars) {
        samples.emplace(canvas, f, bars ? &*bars : nullptr, outputWithBars, true, axisStart, width);
        samples->Run(sampleTimes);
    }

    canvas.MoveTo(0, axisY);
    canvas.Pen.Color = palette.Input;
    canvas.Pen.Width = 1;
    const LoopTimes pixelTimes(f.StartTime, f.EndTime, f.PixelTime);
    // The input's values, kept for the error trace, which takes the input at the same times:
    // each as the ends of an interval that holds it (both std::sin's value where the input
    // took it), inputKept of them.
    std::unique_ptr<double[]> inputLo, inputHi;
    std::size_t inputKept = 0;
    if (params.ShowInput) {
        if (params.ShowDifference) {
            const std::size_t count = std::size_t(pixelTimes.Count());
            inputLo.reset(new double[count]);
            inputHi.reset(new double[count]);
        }
        DrawTrace(
            canvas, axisStart, pixelTimes,
            [&](auto zero, double t) {
                using N = decltype(zero);
                const N x = f.X(N(t));
                const N a = SignalAt(params, N(t));
                return std::array{ValueOf(x), ValueOf(f.Y(a)), ValueOf(a)};
            },
            [&](const auto& point) {
                if (inputLo) {
                    inputLo[inputKept] = inputHi[inputKept] = point[2];
                    ++inputKept;
                }
            },
            [&](const double* ts, int n, int* x, int* y) {
                // The values go straight to where the error trace takes them.
                double lo[kTraceBatch], hi[kTraceBatch];
                double* const toLo = inputLo ? inputLo.get() + inputKept : lo;
                double* const toHi = inputHi ? inputHi.get() + inputKept : hi;
                if (!InputPoints(f, ts, n, x, y, toLo, toHi))
                    return false;
                if (inputLo)
                    inputKept += std::size_t(n);
                return true;
            });
    }

    canvas.MoveTo(0, axisY);
    canvas.Pen.Color = palette.Output;
    if (outputWithBars)
        samples->DrawOutput();
    else if (params.ShowOutput)
        SamplePass(canvas, f, nullptr, true, false, axisStart, width).Run(sampleTimes);

    canvas.MoveTo(0, axisY);
    canvas.Pen.Color = palette.Error;
    if (params.ShowDifference) {
        ErrorCarry carry;
        const PlainQuantizer quantize(f.Step);
        DrawTrace(
            canvas, axisStart, pixelTimes,
            [&](auto zero, double t) {
                using N = decltype(zero);
                const std::size_t i = carry.i;
                // The input's value where the input trace took std::sin's own.
                const bool haveInput = i < inputKept && inputLo[i] == inputHi[i];
                const N a = haveInput ? N(inputLo[i]) : SignalAt(params, N(t));
                // The sample instant at or before t, and the one after it.
                const N t0 = FloorOf(N(t) / f.SamplePeriod) * f.SamplePeriod;
                N s0 = carry.q0, s1 = carry.q1;
                if (!carry.haveSamples || ValueOf(t0) != carry.lastT0) {
                    s0 = QuantizeAt(SignalAt(params, t0), f.Step);
                    s1 = QuantizeAt(SinOf(NextSampleArgumentAt(params, t0, f.SamplePeriod)) * params.SignalAmplitude,
                        f.Step);
                }
                // The output at t: the two samples joined by a straight line.
                const N r = s0 + (s1 - s0) / f.SamplePeriod * (N(t) - t0);
                const N x = f.X(N(t));
                return std::array{ValueOf(x), ValueOf(f.Y(a - r)), ValueOf(t0), ValueOf(s0), ValueOf(s1)};
            },
            [&](const auto& point) {
                ++carry.i;
                carry.haveSamples = true;
                carry.lastT0 = point[2];
                carry.q0 = point[3];
                carry.q1 = point[4];
            },
            [&](const double* ts, int n, int* x, int* y) {
                // The input's values: the input trace's, read where they are kept, or the
                // bounded sines' ends.
                const std::size_t i = carry.i;
                if (i + std::size_t(n) <= inputKept)
                    return ErrorPoints(f, quantize, ts, n, inputLo.get() + i, inputHi.get() + i, carry, x, y);
                double aLo[kTraceBatch], aHi[kTraceBatch];
                const std::size_t kept = inputKept > i ? std::min(inputKept - i, std::size_t(n)) : 0;
                if (kept > 0) {
                    std::copy_n(inputLo.get() + i, kept, aLo);
                    std::copy_n(inputHi.get() + i, kept, aHi);
                }
                if (int(kept) < n) {
                    double inputArgs[kTraceBatch];
                    for (int k = int(kept); k < n; ++k)
                        inputArgs[k - int(kept)] = ArgumentAt(params, ts[k]);
                    SignalBounds(params, inputArgs, n - int(kept), aLo + kept, aHi + kept);
                }
                return ErrorPoints(f, quantize, ts, n, aLo, aHi, carry, x, y);
            });
    }
}
