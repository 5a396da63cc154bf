/*
 * Tells what lies under a pixel column of the lab's spectrum and puts it into words.
 * SpectrumCursorAt turns the column into a frequency range, picks up the levels of the traces
 * shown, and offers the tone, its alias and nearby images to a NearestLine, which keeps the best
 * one. FormatSpectrumCursor then writes whatever was found, leaving out the values that are empty.
 * The work is done from the measured columns passed in, with nothing remembered between calls.
 */
#include "model/LabCursor.h"

#include "model/LabLabels.h"
#include "model/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

// How many pixels from the cursor a line is still named.
constexpr int kLineReach = 3;
// The most images of one form looked at: more than the few columns around the cursor
// can hold apart.
constexpr int kMostImages = 256;

// A lower rank wins when two lines are equally far from the cursor.
int Rank(LabSpectrumLine::Kind kind)
{
    switch (kind) {
    case LabSpectrumLine::Kind::Tone:
        return 0;
    case LabSpectrumLine::Kind::Alias:
        return 1;
    case LabSpectrumLine::Kind::Image:
        return 2;
    }
    return 3;
}

// The nearest line drawn within reach of a column.
class NearestLine {
public:
    // The axis is held by reference and must outlive this object.
    NearestLine(const LabFrequencyAxis& axis, int column) : axis_(axis), column_(column) {}

    void Offer(const LabSpectrumLine& line)
    {
        if (!axis_.Spans(line.FrequencyHz))
            return;
        const int distance = std::abs(axis_.ColumnOf(line.FrequencyHz) - column_);
        if (distance > kLineReach)
            return;
        // A nearer line beats rank: with the cursor on column 100, an image at 101 wins over a
        // tone at 102, but a tone and an alias both at 102 give the tone. With distance and rank
        // both equal, the line offered first stays.
        if (!best_ || distance < distance_ || (distance == distance_ && Rank(line.Is) < Rank(best_->Is))) {
            best_ = line;
            distance_ = distance;
        }
    }
    const std::optional<LabSpectrumLine>& Best() const { return best_; }

private:
    const LabFrequencyAxis& axis_;
    int column_;
    std::optional<LabSpectrumLine> best_;
    int distance_ = 0;
};

// Offers the images of one form whose k lies from `first` to `last` (both rounded
// inwards, k at least 1).
template <class Frequency>
void OfferImages(NearestLine& nearest, double first, double last, LabSpectrumLine::Form form, Frequency frequency)
{
    // A range of 0.3 to 3.7 becomes k = 1 to 3. Starting at 1 keeps out k = 0, which in the Plus
    // form would be the tone itself.
    first = std::max(std::ceil(first), 1.0);
    last = std::floor(last);
    for (int i = 0; i < kMostImages; ++i) {
        const double k = first + double(i);
        // Written as a negation so that a NaN limit ends the loop too.
        if (!(k <= last))
            break;
        LabSpectrumLine line{LabSpectrumLine::Kind::Image, k, form, frequency(k)};
        nearest.Offer(line);
    }
}

} // namespace

LabSpectrumCursor SpectrumCursorAt(const LabSpectrumColumns& columns, int x)
{
    LabSpectrumCursor cursor;
    const TRect& plot = columns.Plot;
    // The right edge is exclusive. Outside the plot the default cursor goes back, with InPlot
    // false, which FormatSpectrumCursor turns into an empty text.
    if (x < plot.Left || x >= plot.Right || columns.Axis.Columns <= 0)
        return cursor;
    const int c = x - plot.Left;
    const LabFrequencyAxis& axis = columns.Axis;
    cursor.InPlot = true;
    // A column covers the frequencies from its own left edge to that of the next; the one shown is
    // the middle of the two.
    cursor.LowHz = axis.FrequencyAt(c);
    cursor.HighHz = axis.FrequencyAt(c + 1);
    cursor.FrequencyHz = (cursor.LowHz + cursor.HighHz) * 0.5;
    if (!columns.HasTraces() || std::size_t(c) >= columns.SamplesDb.size())
        return cursor;

    const auto shows = [&](LabTrace trace) { return (columns.Traces & LabTraceBit(trace)) != 0; };
    const auto at = std::size_t(c);
    if (shows(LabTrace::Samples))
        cursor.SamplesDb = columns.SamplesDb[at];
    if (shows(LabTrace::Output))
        cursor.OutputDb = columns.OutputDb[at];
    if (shows(LabTrace::Response))
        cursor.ResponseDb = columns.ResponseDb[at];
    // The floor has a length check of its own, so a floor with no value for this column just
    // leaves the level empty.
    if (shows(LabTrace::Floor) && at < columns.FloorDb.size())
        cursor.FloorDb = columns.FloorDb[at];

    // The lines: the tone by its own line or in the spectra, the alias by its mark, the
    // images in the spectra.
    NearestLine nearest(axis, c);
    const bool spectra = shows(LabTrace::Samples) || shows(LabTrace::Output);
    const double f = columns.ToneHz, fs = columns.SampleRateHz;
    if (spectra || shows(LabTrace::Input))
        nearest.Offer(LabSpectrumLine{LabSpectrumLine::Kind::Tone, 0.0, LabSpectrumLine::Form::Plus, f});
    if (columns.AliasHz)
        nearest.Offer(LabSpectrumLine{LabSpectrumLine::Kind::Alias, 0.0, LabSpectrumLine::Form::Plus, *columns.AliasHz});
    // The ranges below divide by fs, so a rate of zero, or one that is not finite, offers no
    // images.
    if (spectra && fs > 0.0 && std::isfinite(fs)) {
        // The images whose frequency g lies in the columns around the cursor, lo <= g <= hi.
        const double lo = axis.FrequencyAt(c - kLineReach - 1), hi = axis.FrequencyAt(c + kLineReach + 2);
        using Form = LabSpectrumLine::Form;
        // Solves lo <= k fs + f <= hi for k. With f = 1000, fs = 8000 and a window of 8900 to
        // 9100, k runs from 0.9875 to 1.0125, so only k = 1 is offered, at 9000.
        OfferImages(nearest, (lo - f) / fs, (hi - f) / fs, Form::Plus, [&](double k) { return k * fs + f; });
        // The limit f / fs keeps k fs - f from going negative: with f = 10000 and fs = 8000 it is
        // 1.25, so k starts at 2, at 6000.
        OfferImages(nearest, std::max((lo + f) / fs, f / fs), (hi + f) / fs, Form::Minus,
            [&](double k) { return k * fs - f; });
        // The ends swap because f - k fs falls as k grows. Here k stays strictly below f / fs, so
        // an image at 0 Hz is offered only in the Minus form: with f = 16000 and fs = 8000, Minus
        // has k = 2 and this form stops at k = 1.
        OfferImages(nearest, (f - hi) / fs, std::min((f - lo) / fs, std::nextafter(f / fs, 0.0)), Form::ToneMinus,
            [&](double k) { return f - k * fs; });
    }
    cursor.Line = nearest.Best();
    return cursor;
}

// Measures the whole spectrum to answer for one column; a caller that already holds the columns
// can use the other overload.
LabSpectrumCursor SpectrumCursorAt(
    const SignalParameters& params, const LabSettings& settings, int width, int height, int x)
{
    return SpectrumCursorAt(MeasureLabSpectrumColumns(params, settings, width, height), x);
}

std::string LabSpectrumLineName(const LabSpectrumLine& line)
{
    switch (line.Is) {
    case LabSpectrumLine::Kind::Tone:
        return "tone";
    case LabSpectrumLine::Kind::Alias:
        return "alias";
    case LabSpectrumLine::Kind::Image:
        break;
    }
    // A multiple of 1 is left unwritten: "image fs + f", but "image 3 fs - f".
    const std::string kfs
        = line.Multiple == 1.0 ? std::string("fs") : NumberToText(line.Multiple, std::chars_format::fixed, 0) + " fs";
    switch (line.Of) {
    case LabSpectrumLine::Form::Plus:
        return "image " + kfs + " + f";
    case LabSpectrumLine::Form::Minus:
        return "image " + kfs + " - f";
    case LabSpectrumLine::Form::ToneMinus:
        return "image f - " + kfs;
    }
    return "image";
}

std::string FormatSpectrumCursor(const LabSpectrumCursor& cursor)
{
    if (!cursor.InPlot)
        return "";
    std::string text = FrequencyText(cursor.FrequencyHz);
    std::string levels;
    // The comma goes in only after a first level, and an empty level adds nothing, so the list has
    // no gaps whichever traces are shown.
    const auto add = [&](const char* name, const std::optional<double>& db) {
        if (db)
            levels += (levels.empty() ? "" : ", ") + std::string(name) + " " + FormatSnr(*db);
    };
    add("samples", cursor.SamplesDb);
    add("output", cursor.OutputDb);
    add("response", cursor.ResponseDb);
    add("theory floor", cursor.FloorDb);
    if (!levels.empty())
        text += ": " + levels;
    if (cursor.Line)
        text += " \u00b7 " + LabSpectrumLineName(*cursor.Line) + " at " + FrequencyText(cursor.Line->FrequencyHz);
    return text;
}
