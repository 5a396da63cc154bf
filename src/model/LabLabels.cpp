/*
 * Lays out and draws the legends, texts and plot labels of the lab's views. Positions are kept in
 * the window's pixels, and rectangles are multiplied by the ratio only when they reach the canvas.
 * TopFlow measures its items through WindowText as they are added, then draws them in one pass and
 * enters them in the view's report. PlaceLabel reads that report and the canvas's own pixels to
 * find free room, so the traces and the flow must be drawn before it runs, and labels placed
 * earlier get the better places. Two helpers choose the step of an axis's ticks and write its
 * numbers.
 */
#include "model/LabLabels.h"

#include "model/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

// A legend's swatch: this many of the window's pixels wide, a gap after it.
constexpr int kSwatchWidth = 14;
constexpr int kSwatchGap = 4;
// The room between two items of a flow.
constexpr int kItemGap = 12;

// Shared edges count as inside, so a label may touch the plot's border.
bool Inside(const TRect& inner, const TRect& outer)
{
    return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right
        && inner.Bottom <= outer.Bottom;
}

} // namespace

TColor LabTraceColor(LabTrace trace) { return LabTraceColor(trace, LabPaletteOf(FigureTheme::Dark)); }

TColor LabTraceColor(LabTrace trace, const LabPalette& palette)
{
    switch (trace) {
    case LabTrace::Input:
        return palette.Input;
    case LabTrace::Samples:
        return palette.Samples;
    case LabTrace::Output:
        return palette.Output;
    case LabTrace::Error:
        return palette.Error;
    case LabTrace::Response:
        return palette.Response;
    case LabTrace::Floor:
        return palette.Floor;
    case LabTrace::Filtered:
        return palette.Filtered;
    }
    // Reached only by a value that is none of the enumerators, such as a number cast to LabTrace.
    return palette.Text;
}

// The font is taken from the canvas here, once: a font set on the canvas later has no effect on
// this object. The palette is held by reference and must outlive it.
WindowText::WindowText(TCanvas& canvas, int ratio, const LabPalette& palette)
    : canvas_(canvas), palette_(palette), font_(canvas.Font), enlarged_(canvas.Font), ratio_(std::max(ratio, 1))
{
    // The product is formed in 64 bits and clamped, since a large ratio could overflow an int. A
    // height may be negative, hence the lower bound: -12 at a ratio of 3 gives -36.
    enlarged_.Height = int(std::clamp<std::int64_t>(std::int64_t(font_.Height) * ratio_, INT32_MIN, INT32_MAX));
    // Measured while the canvas still has its own font, so the height is in the window's pixels.
    height_ = canvas_.TextHeight("0");
}

// Sets the plain font before each measurement, because Draw leaves the enlarged one on the canvas.
int WindowText::Width(const std::string& text)
{
    canvas_.Font = font_;
    return canvas_.TextWidth(text);
}

// The enlarged font may be a pixel or two wider than the text enlarged: a rectangle that
// holds the text gets that room, on the side away from the one the text is aligned to.
void WindowText::Draw(const std::string& text, const TRect& rect, unsigned flags, TColor color)
{
    const int r = ratio_;
    // Must come before the enlarged font is set, as Width changes the canvas's font. A text too
    // wide for its rectangle in the window gets no extra room, so it is cut at the enlarged
    // rectangle just as at a ratio of 1.
    const bool holds = r > 1 && Width(text) <= rect.Width();
    canvas_.Font = enlarged_;
    canvas_.Font.Color = color;
    TRect on{rect.Left * r, rect.Top * r, rect.Right * r, rect.Bottom * r};
    if (holds) {
        // Measured in the enlarged font now. At a ratio of 3, a rectangle from 10 to 40 becomes 30
        // to 120; a text drawn 92 wide moves the right edge to 122, or with DT_RIGHT the left edge
        // to 28.
        const int drawn = canvas_.TextWidth(text);
        if (flags & DT_RIGHT)
            on.Left = std::min(on.Left, on.Right - drawn);
        else
            on.Right = std::max(on.Right, on.Left + drawn);
    }
    canvas_.Brush.SetStyle(bsClear);
    canvas_.DrawText(text, on, flags | DT_SINGLELINE | DT_NOPREFIX);
}

TopFlow::TopFlow(WindowText& text, int left, int top, int right)
    : text_(text), left_(left), top_(top), right_(right), x_(left), y_(top)
{
}

void TopFlow::Add(Item item, int width)
{
    // The first item of a line stays there even when it is too wide, or it would leave an empty
    // line behind. With left 0 and right 100, a 60 wide item puts x_ at 72; one of 28 still fits,
    // one of 29 starts a new line.
    if (x_ > left_ && x_ + width > right_) {
        x_ = left_;
        y_ += text_.Height() + 1;
    }
    item.Rect = TRect{x_, y_, x_ + width, y_ + text_.Height()};
    x_ += width + kItemGap;
    items_.push_back(std::move(item));
}

void TopFlow::AddLegend(const LegendItem& entry)
{
    Add(Item{true, entry, entry.Name, text_.Palette().Text, {}}, kSwatchWidth + kSwatchGap + text_.Width(entry.Name));
}

void TopFlow::AddText(const std::string& text, TColor color)
{
    if (!text.empty())
        Add(Item{false, {}, text, color, {}}, text_.Width(text));
}

int TopFlow::Bottom() const { return items_.empty() ? top_ : y_ + text_.Height(); }

void TopFlow::Draw(LabViewReport& report)
{
    TCanvas& canvas = text_.Canvas();
    const int r = text_.Ratio();
    for (const Item& item : items_) {
        if (!item.Legend) {
            text_.Draw(item.Text, item.Rect, DT_LEFT, item.Color);
            report.Labels.push_back(LabLabel{item.Text, item.Rect, item.Color, false});
            continue;
        }
        const LegendItem& e = item.Entry;
        if (e.Shown) {
            // The swatch: a bar three of the window's pixels high, or three dots in a row.
            const TColor color = LabTraceColor(e.Trace, text_.Palette());
            canvas.Brush.SetColor(color);
            // The swatch covers the rows from mid - 1 up to but not including mid + 2.
            const int mid = item.Rect.Top + text_.Height() / 2;
            // The dots start 1, 6 and 11 pixels from the left, each 3 wide, so the last ends
            // exactly at the swatch's width of 14.
            if (e.Dotted)
                for (int x = item.Rect.Left + 1; x + 2 <= item.Rect.Left + kSwatchWidth; x += 5)
                    canvas.FillRect(TRect{x * r, (mid - 1) * r, (x + 3) * r, (mid + 2) * r});
            else
                canvas.FillRect(TRect{item.Rect.Left * r, (mid - 1) * r, (item.Rect.Left + kSwatchWidth) * r,
                    (mid + 2) * r});
            canvas.Brush.SetStyle(bsClear);
        }
        // The name starts at the same place with or without a swatch, so hiding a trace does not
        // shift the legend.
        const TRect name{item.Rect.Left + kSwatchWidth + kSwatchGap, item.Rect.Top, item.Rect.Right, item.Rect.Bottom};
        const TColor color = e.Shown ? text_.Palette().Text : text_.Palette().Hidden;
        text_.Draw(e.Name, name, DT_LEFT, color);
        report.Legend.push_back(LabLegendEntry{e.Trace, e.Name, item.Rect, e.Shown});
        report.Labels.push_back(LabLabel{e.Name, name, color, false});
    }
}

void PlaceLabel(WindowText& text, const TRect& plot, const std::string& label, const std::vector<TRect>& candidates,
    TColor color, LabViewReport& report)
{
    TCanvas& canvas = text.Canvas();
    const int r = text.Ratio();
    const TColor ground = text.Palette().Ground, axis = text.Palette().Axis;
    // Whether the rectangle, a pixel of room around it, meets a trace or a label.
    const auto free = [&](const TRect& rect) {
        const TRect room{rect.Left - 1, rect.Top - 1, rect.Right + 1, rect.Bottom + 1};
        // A label blocks its whole rectangle, the gaps between its letters included, which the
        // pixel test below could not see.
        for (const LabLabel& l : report.Labels)
            if (!IntersectRect(room, l.Rect).IsEmpty())
                return false;
        for (int y = room.Top * r; y < room.Bottom * r; ++y)
            for (int x = room.Left * r; x < room.Right * r; ++x) {
                // A pixel outside the canvas counts as ground, so the extra pixel of room does not
                // rule out a place at the canvas's edge.
                const TColor c = canvas.Pixel(x, y).value_or(ground);
                if (c != ground && c != axis)
                    return false;
            }
        return true;
    };
    // Holds the first candidate inside the plot as a fallback until a free one replaces it;
    // background stays true unless that happens.
    const TRect* chosen = nullptr;
    bool background = true;
    for (const TRect& c : candidates)
        if (Inside(c, plot)) {
            if (free(c)) {
                chosen = &c;
                background = false;
                break;
            }
            if (!chosen)
                chosen = &c;
        }
    if (!chosen)
        return;
    const TRect& at = *chosen;
    // A free rectangle holds nothing but ground and axis pixels, so below it is enough to turn the
    // axis ones into ground; otherwise the whole rectangle is painted over, traces included.
    if (background) {
        canvas.Brush.SetColor(ground);
        canvas.FillRect(TRect{at.Left * r, at.Top * r, at.Right * r, at.Bottom * r});
        canvas.Brush.SetStyle(bsClear);
    } else
        for (int y = at.Top * r; y < at.Bottom * r; ++y)
            for (int x = at.Left * r; x < at.Right * r; ++x)
                if (canvas.Pixel(x, y) == axis)
                    canvas.SetPixel(x, y, ground);
    text.Draw(label, at, DT_LEFT, color);
    report.Labels.push_back(LabLabel{label, at, color, background});
}

// Rounds span / wanted up to the next 1, 2 or 5 times a power of ten. A span of 10 with 4 wanted
// gives 2.5 and so a step of 5. Both arguments must be positive for the logarithm.
double NiceStep(double span, double wanted)
{
    const double raw = span / wanted;
    const double decade = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (raw <= m * decade)
            return m * decade;
    // For a raw step above 5 decades: 6.25 becomes 10.
    return 10.0 * decade;
}

std::string AxisNumberText(double v)
{
    std::string text = NumberToText(v, std::chars_format::general, 4);
    const std::size_t e = text.find('e');
    if (e == std::string::npos)
        return text;
    std::string exponent = text.substr(e + 1);
    const bool negative = !exponent.empty() && exponent[0] == '-';
    if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+'))
        exponent.erase(0, 1);
    // Drops leading zeros but keeps the last digit, so "06" becomes "6" and "00" becomes "0".
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    return text.substr(0, e + 1) + (negative ? "-" : "") + exponent;
}
