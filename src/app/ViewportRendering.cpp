#include "app/ViewportRendering.h"

#include "gfx/Canvas.h"
#include "gfx/Rect.h"
#include "platform/FloatMath.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdint>
#include <vector>

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Bars merge per pixel column over at most this many columns of the viewport (plus the
// overhang of a bar on either side). Columns beyond it, on absurdly wide viewports, are
// drawn bar by bar; the bound keeps the column tables small whatever width is asked for.
constexpr int kMaxMergedColumns = 1 << 16;

int Trunc(Real v) { return TruncToPixel(v.value()); }

// Runs body(t) for t = start, start + step, ... while t < end, advancing t by repeated
// addition. A loop whose step is not positive would never reach the end and does not run;
// one whose time stops advancing (t + step == t) stops there; and none takes more than
// kMaxLoopSteps steps.
template <class Body>
void ForEachTime(Real start, Real end, Real step, Body&& body)
{
    if (!(step > 0.0))
        return;
    Real t = start;
    for (long n = 0; t < end && n < kMaxLoopSteps; ++n) {
        body(t);
        const Real next = t + step;
        if (next == t)
            return;
        t = next;
    }
}

// The bars of one paint, merged per pixel column. Every bar reaches from the axis either
// up (a positive value: rows top .. positiveBottom) or down (zero or negative: rows
// negativeTop .. bottom), all in the brush's colour; so in each column the bars drawn so
// far cover exactly one run above the axis, from the smallest top, and one below it, to
// the largest bottom. Flush fills those runs (neighbouring columns with the same run in
// one rectangle): the same pixels as filling every bar on its own, at a cost that does not
// grow with the number of bars per column. Parts of a bar outside the merged columns are
// filled at once.
class BarColumns {
public:
    BarColumns(TCanvas& canvas, int width, int positiveBottom, int negativeTop)
        : canvas_(canvas),
          // A bar starts one pixel left of its sample and ends one pixel past its width.
          first_(-1),
          end_(std::max(first_, std::min(width, kMaxMergedColumns) + 2)),
          positiveBottom_(positiveBottom),
          negativeTop_(negativeTop),
          top_(std::size_t(end_ - first_), positiveBottom),
          bottom_(std::size_t(end_ - first_), negativeTop)
    {
    }

    void AddPositive(int left, int top, int right)
    {
        if (top < positiveBottom_)
            Add(left, right, top, positiveBottom_, top_, [](int& cell, int v) { cell = std::min(cell, v); }, top);
    }

    void AddNegative(int left, int right, int bottom)
    {
        if (bottom > negativeTop_)
            Add(left, right, negativeTop_, bottom, bottom_, [](int& cell, int v) { cell = std::max(cell, v); },
                bottom);
    }

    void Flush()
    {
        FlushRuns(top_, positiveBottom_, [this](int cell) { return TRect{0, cell, 0, positiveBottom_}; });
        FlushRuns(bottom_, negativeTop_, [this](int cell) { return TRect{0, negativeTop_, 0, cell}; });
    }

private:
    template <class Merge>
    void Add(int left, int right, int top, int bottom, std::vector<int>& cells, Merge merge, int value)
    {
        if (right <= left)
            return;
        const int l = std::max(left, first_);
        const int r = std::min(right, end_);
        for (int c = l; c < r; ++c)
            merge(cells[std::size_t(c - first_)], value);
        if (left < first_)
            canvas_.FillRect(TRect{left, top, std::min(right, first_), bottom});
        if (right > end_)
            canvas_.FillRect(TRect{std::max(left, end_), top, right, bottom});
    }

    // Fills and clears the runs of one side; `empty` marks a column without a bar there.
    template <class RunRect>
    void FlushRuns(std::vector<int>& cells, int empty, RunRect runRect)
    {
        std::size_t c = 0;
        while (c < cells.size()) {
            const int cell = cells[c];
            std::size_t e = c + 1;
            while (e < cells.size() && cells[e] == cell)
                ++e;
            if (cell != empty) {
                TRect r = runRect(cell);
                r.Left = first_ + int(c);
                r.Right = first_ + int(e);
                canvas_.FillRect(r);
            }
            std::fill(cells.begin() + std::ptrdiff_t(c), cells.begin() + std::ptrdiff_t(e), empty);
            c = e;
        }
    }

    TCanvas& canvas_;
    int first_;
    int end_;
    int positiveBottom_;
    int negativeTop_;
    std::vector<int> top_;
    std::vector<int> bottom_;
};

// A trace drawn as a chain of line-tos with a solid one-pixel pen. Consecutive vertical
// segments in one column are merged into one run: a line-to leaves out its end point, but
// the rows such a chain covers are always one unbroken run (each segment covers its start,
// where the previous one stopped short), so drawing that run once lights the same pixels
// as drawing every segment. Segments that leave the column are drawn as they come.
class Trace {
public:
    explicit Trace(TCanvas& canvas) : canvas_(canvas), pen_(canvas.PenPos)
    {
        assert(canvas.Pen.Style == psSolid);
    }

    void LineTo(int x, int y)
    {
        if (x != pen_.X) {
            Flush();
            canvas_.LineTo(x, y);
            pen_ = TPoint{x, y};
            return;
        }
        if (y == pen_.Y)
            return;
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
        pen_.Y = y;
    }

    // Draws the pending run and leaves the canvas's pen where the chain stands.
    void Flush()
    {
        if (pending_) {
            pending_ = false;
            // A line-to leaves out its end, so the run is drawn toward the row past it;
            // at the ends of the coordinate range it is drawn the other way round.
            if (runHi_ < INT_MAX) {
                canvas_.MoveTo(pen_.X, int(runLo_));
                canvas_.LineTo(pen_.X, int(runHi_ + 1));
            } else if (runLo_ > INT_MIN) {
                canvas_.MoveTo(pen_.X, INT_MAX);
                canvas_.LineTo(pen_.X, int(runLo_ - 1));
            } else {
                canvas_.MoveTo(pen_.X, INT_MAX);
                canvas_.LineTo(pen_.X, INT_MIN);
                canvas_.SetPixel(pen_.X, INT_MIN, canvas_.Pen.Color);
            }
        }
        canvas_.MoveTo(pen_.X, pen_.Y);
    }

private:
    TCanvas& canvas_;
    TPoint pen_;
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

} // namespace

double SignalValue(const SignalParameters& params, double t)
{
    return (Sin(Real(kTwoPi) * t * params.SignalFrequency + params.SignalPhase) * params.SignalAmplitude).value();
}

double QuantizerStep(double bits) { return (Real(2.0) / Power(2.0, bits)).value(); }

double Quantize(double v, double step)
{
    const Real u = Real(step) * 0.5 + v;
    if (u > 0.0)
        return (Floor(u / step) * step).value();
    return (Ceil(u / step) * step).value();
}

void PaintViewport(TCanvas& canvas, int width, int height, const SignalParameters& params)
{
    const Real W = width;
    const Real H = height;
    const Real Mid = H * 0.5;
    const Real SamplePeriod = Real(1.0) / params.SampleRate;
    const Real Span = Real(params.ViewportSamples) * SamplePeriod;
    const Real StartTime = 0.0;
    const Real EndTime = Span + StartTime;
    const Real PixelTime = (EndTime - StartTime) / W;
    const Real Step = QuantizerStep(params.ViewportBits);

    const auto xOf = [&](Real t) { return (t - StartTime) / Span * W; };
    const auto yOf = [&](Real v) { return Mid - v * params.AmplitudeZoom * H * 0.5; };
    const int axisY = Trunc(Mid);

    canvas.Brush.SetColor(clBlack);
    canvas.Pen.Width = 0;
    canvas.FillRect(TRect{0, 0, Trunc(W), Trunc(H)});

    canvas.Pen.Width = 1;
    canvas.Pen.Color = clBlue;
    canvas.MoveTo(0, axisY);
    canvas.LineTo(Trunc(W), axisY);

    canvas.Pen.Color = clBlue;
    canvas.Brush.SetColor(clBlue);

    if (params.ShowDigital) {
        const Real BarWidth = SamplePeriod / Span * W;
        BarColumns bars(canvas, width, axisY, Trunc(Mid + 1.0));
        RunPass(bars, [&] {
            ForEachTime(StartTime, EndTime, SamplePeriod, [&](Real t) {
                const Real q = Quantize(SignalValue(params, t.value()), Step.value());
                const Real Y = yOf(q);
                const Real X = xOf(t);
                const int left = Trunc(X - 1.0);
                if (Y < Mid) {
                    const int top = Trunc(Y);
                    bars.AddPositive(left, top, Trunc(X + BarWidth + 1.0));
                } else {
                    const int right = Trunc(X + BarWidth + 1.0);
                    bars.AddNegative(left, right, Trunc(Y + 1.0));
                }
            });
        });
    }

    canvas.MoveTo(0, axisY);
    canvas.Pen.Color = clLime;
    canvas.Pen.Width = 1;
    if (params.ShowInput) {
        Trace input(canvas);
        RunPass(input, [&] {
            ForEachTime(StartTime, EndTime, PixelTime, [&](Real t) {
                const int x = Trunc(xOf(t));
                input.LineTo(x, Trunc(yOf(SignalValue(params, t.value()))));
            });
        });
    }

    canvas.MoveTo(0, axisY);
    canvas.Pen.Color = clFuchsia;
    if (params.ShowOutput) {
        Trace output(canvas);
        RunPass(output, [&] {
            ForEachTime(StartTime, EndTime, SamplePeriod, [&](Real t) {
                const int x = Trunc(xOf(t));
                output.LineTo(x, Trunc(yOf(Quantize(SignalValue(params, t.value()), Step.value()))));
            });
        });
    }

    canvas.MoveTo(0, axisY);
    canvas.Pen.Color = clRed;
    if (params.ShowDifference) {
        Trace error(canvas);
        RunPass(error, [&] {
            ForEachTime(StartTime, EndTime, PixelTime, [&](Real t) {
                const Real a = SignalValue(params, t.value());
                // The sample instant at or before t, and the one after it.
                const Real t0 = Floor(t / SamplePeriod) * SamplePeriod;
                const Real q0 = Quantize(SignalValue(params, t0.value()), Step.value());
                const Real q1 = Quantize(
                    (Sin((t0 + SamplePeriod) * kTwoPi * params.SignalFrequency + params.SignalPhase)
                        * params.SignalAmplitude)
                        .value(),
                    Step.value());
                // The output at t: the two samples joined by a straight line.
                const Real r = q0 + (q1 - q0) / SamplePeriod * (t - t0);
                const int x = Trunc(xOf(t));
                error.LineTo(x, Trunc(yOf(a - r)));
            });
        });
    }
}
