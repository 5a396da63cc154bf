/*
 * Keeps one painting both as pixels and as a recording, and writes it out as PNG, SVG or PDF
 * bytes. The constructor puts the background into both itself and only then attaches them to the
 * canvas, through which later painting reaches the two. Png() encodes the image, while Svg() and
 * Pdf() hand the recording to the writers. Both writers walk its groups in order, as later groups
 * cover earlier ones, and treat a group as a fill, a stroke or a text; SplitStroke divides a
 * stroke into rectangles to fill and chains of points to draw as lines.
 */
#include "gfx/Figure.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <new>
#include <string_view>
#include <tuple>

namespace {

// A coordinate as the SVG writes it: whole numbers as they are, others to a thousandth of
// a pixel, without trailing zeros.
void AppendNumber(std::string& out, double v)
{
    char buffer[64];
    const double rounded = std::round(v * 1000.0) / 1000.0;
    // Whole numbers take the integer overload, which also turns a negative zero into 0: -0.0002 is
    // written 0, and 12.3456 becomes 12.346 by the other way. The bound keeps the cast well inside
    // 64 bits.
    const auto [end, ec] = rounded == std::floor(rounded) && std::fabs(rounded) < 1e15
        ? std::to_chars(buffer, buffer + sizeof buffer, std::int64_t(rounded))
        : std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 3);
    std::string_view text(buffer, std::size_t(end - buffer));
    // The conversion fails only where the number does not fit the buffer; a 0 keeps the path data
    // well formed.
    if (ec != std::errc())
        text = "0";
    else if (text.find('.') != std::string_view::npos) {
        // The fixed form has three decimals, so this stops at the point at the latest: 2.500
        // becomes 2.5. A whole number from 1e15 up loses all three, and its point in the next
        // test.
        while (text.back() == '0')
            text.remove_suffix(1);
        if (text.back() == '.')
            text.remove_suffix(1);
    }
    out += text;
}

std::string HexColor(TColor color)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text = "#";
    // Red, green, blue, the high four bits of each first: 255, 128, 0 gives #ff8000.
    for (const std::uint8_t c : {GetRValue(color), GetGValue(color), GetBValue(color)}) {
        text += kDigits[c >> 4];
        text += kDigits[c & 15];
    }
    return text;
}

// Text for XML, in content or in a quoted attribute; control characters, which XML cannot
// hold, left out.
std::string Escaped(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            // The cast matters where char is signed: the bytes of a UTF-8 character beyond ASCII
            // are 0x80 and above, and would compare as negative and be dropped. Line breaks are
            // left out with the other control characters.
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t')
                out += c;
        }
    }
    return out;
}

// The families a viewer may take where it lacks the one the canvas drew in: the metric
// twins that the canvas's families stand in for.
std::string FamilyList(const std::string& family)
{
    if (family == "Liberation Sans")
        return "Liberation Sans, Arial, Helvetica, sans-serif";
    if (family == "Liberation Mono")
        return "Liberation Mono, Courier New, monospace";
    if (family == "Liberation Serif")
        return "Liberation Serif, Times New Roman, serif";
    // The quotes keep a name of several words together as one family.
    return "'" + family + "', sans-serif";
}

// The dashes of a one-pixel pen, in pixels along the line, as the canvas draws them.
const char* DashArray(TPenStyle style)
{
    switch (style) {
    case psDash: return "18 6";
    case psDot: return "3 3";
    case psDashDot: return "18 6 3 3";
    case psDashDotDot: return "18 6 3 3 3 3";
    // Null means no dashes; both writers also choose the line's caps by it.
    default: return nullptr;
    }
}

// Each rectangle is a closed outline of its own from the top left corner: (2, 3, 7, 5) gives M2
// 3h5v2h-5z. Outlines of rectangles that are not inverted all turn the same way, so SVG's default
// nonzero rule fills their overlaps instead of cutting them out.
void AppendRects(std::string& d, const std::vector<TRect>& rects)
{
    for (const TRect& r : rects) {
        d += 'M';
        AppendNumber(d, r.Left);
        d += ' ';
        AppendNumber(d, r.Top);
        d += 'h';
        AppendNumber(d, double(r.Width()));
        d += 'v';
        AppendNumber(d, double(r.Height()));
        d += 'h';
        AppendNumber(d, -double(r.Width()));
        d += 'z';
    }
}

// Whether v lies on a pixel's centre, where a step from one centre to another is a whole
// number of pixels.
bool OnCentre(double v) { return v - 0.5 == std::floor(v - 0.5); }

// The chains as path data: each from its first point absolute, its steps between pixel
// centres relative (whole numbers), the others absolute.
void AppendChains(std::string& d, const std::vector<TCanvasRecording::Point>& points,
    const std::vector<std::size_t>& ends)
{
    // ends[c] is one past the last point of chain c and the first of the next, so first moves
    // along with c. A chain needs at least one point, as points[first] is read without a check.
    for (std::size_t c = 0, first = 0; c < ends.size(); first = ends[c++]) {
        // Starts as M in each chain, so that the first step writes its letter; a step with the
        // same letter as the one before leaves it out. Points (0.5, 0.5), (3.5, 0.5), (1.5, 2.5)
        // give M0.5 0.5l3 0-2 2.
        char command = 'M';
        d += 'M';
        AppendNumber(d, points[first].X);
        d += ' ';
        AppendNumber(d, points[first].Y);
        for (std::size_t i = first + 1; i < ends[c]; ++i) {
            const TCanvasRecording::Point& p = points[i - 1];
            const TCanvasRecording::Point& q = points[i];
            // Both ends must lie on centres, so that the step is whole and loses nothing in
            // rounding. Other steps, if written relative, would add up their rounding errors along
            // the chain; absolute points do not.
            const bool relative = OnCentre(p.X) && OnCentre(p.Y) && OnCentre(q.X) && OnCentre(q.Y);
            const char wanted = relative ? 'l' : 'L';
            const double x = relative ? q.X - p.X : q.X;
            const double y = relative ? q.Y - p.Y : q.Y;
            if (command != wanted) {
                d += wanted;
                command = wanted;
            } else if (x >= 0)
                d += ' ';
            AppendNumber(d, x);
            if (y >= 0)
                d += ' ';
            AppendNumber(d, y);
        }
    }
}

QColor ToQColor(TColor color) { return QColor(GetRValue(color), GetGValue(color), GetBValue(color)); }

QRectF ToQRect(const TRect& r) { return QRectF(r.Left, r.Top, double(r.Width()), double(r.Height())); }

} // namespace

// Goes over the groups twice: first to gather the clips, which are written ahead of the shapes
// that refer to them, then to write up to two elements for each group.
std::string RecordingToSvg(const TCanvasRecording& recording)
{
    std::string out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The view box equals the size, so one unit is one pixel; xml:space keeps runs of spaces in
    // the texts.
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + std::to_string(recording.Width())
        + "\" height=\"" + std::to_string(recording.Height()) + "\" viewBox=\"0 0 "
        + std::to_string(recording.Width()) + " " + std::to_string(recording.Height())
        + "\" xml:space=\"preserve\">\n";

    // The clips, each named once.
    const auto key = [](const TRect& r) { return std::tuple{r.Left, r.Top, r.Right, r.Bottom}; };
    // Keyed by the four edges, because TRect has equality but no order for a map to sort by.
    std::map<std::tuple<int, int, int, int>, std::string> clips;
    std::string defs;
    for (const TCanvasRecording::Group& g : recording.Groups())
        if (g.Clip && !clips.contains(key(*g.Clip))) {
            // The size before the insertion is the number: c0, c1 and so on.
            const std::string id = "c" + std::to_string(clips.size());
            clips.emplace(key(*g.Clip), id);
            defs += "<clipPath id=\"" + id + "\"><rect x=\"" + std::to_string(g.Clip->Left) + "\" y=\""
                + std::to_string(g.Clip->Top) + "\" width=\"" + std::to_string(g.Clip->Width()) + "\" height=\""
                + std::to_string(g.Clip->Height()) + "\"/></clipPath>\n";
        }
    if (!defs.empty())
        out += "<defs>\n" + defs + "</defs>\n";

    for (const TCanvasRecording::Group& g : recording.Groups()) {
        // The lookup cannot fail, since the first pass entered each clip under the same key.
        const std::string clip = g.Clip ? " clip-path=\"url(#" + clips.at(key(*g.Clip)) + ")\"" : "";
        const std::string color = HexColor(g.Color);
        const auto fill = [&](const std::vector<TRect>& rects) {
            if (rects.empty())
                return;
            std::string d;
            AppendRects(d, rects);
            out += "<path" + clip + " fill=\"" + color + "\" d=\"" + d + "\"/>\n";
        };
        switch (g.What) {
        case TCanvasRecording::Kind::Fill:
            fill(g.Rects);
            break;
        case TCanvasRecording::Kind::Stroke: {
            const TStrokeParts parts = SplitStroke(g);
            fill(parts.Rects);
            if (parts.Ends.empty())
                break;
            std::string d;
            AppendChains(d, parts.Points, parts.Ends);
            // A square cap adds half the width at each end, so a one-pixel line from centre 0.5 to
            // 3.5 covers 0 to 4, four whole pixels. On dashes it would lengthen each one and
            // narrow the gaps, 3 3 looking like 4 2, hence butt caps there. A wider pen of a
            // dashed style gets no dash array but keeps the butt caps.
            const char* dashes = DashArray(g.Style);
            out += "<path" + clip + " fill=\"none\" stroke=\"" + color + "\" stroke-width=\"" + std::to_string(g.Width)
                + "\" stroke-linecap=\"" + (dashes ? "butt" : "square") + "\" stroke-linejoin=\"round\""
                + (dashes && g.Width == 1 ? std::string(" stroke-dasharray=\"") + dashes + "\"" : std::string())
                + " d=\"" + d + "\"/>\n";
            break;
        }
        case TCanvasRecording::Kind::Text: {
            const TRecordedText& t = g.Text;
            std::string x, y;
            AppendNumber(x, t.X);
            AppendNumber(y, t.Baseline);
            // The text and family are escaped, as either may hold characters that end the
            // attribute or open an element; y is the baseline.
            out += "<text" + clip + " x=\"" + x + "\" y=\"" + y + "\" font-family=\"" + Escaped(FamilyList(t.Family))
                + "\" font-size=\"" + std::to_string(t.PixelSize) + "\"" + (t.Bold ? " font-weight=\"bold\"" : "")
                + (t.Italic ? " font-style=\"italic\"" : "") + " fill=\"" + color + "\">" + Escaped(t.Text)
                + "</text>\n";
            break;
        }
        }
    }
    out += "</svg>\n";
    return out;
}

std::optional<std::string> RecordingToPdf(const TCanvasRecording& recording)
{
    QByteArray bytes;
    try {
        // Buffer, writer and painter are made in this order so that they go in the reverse one,
        // each outliving what writes to it, on the early returns too.
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly))
            return std::nullopt;
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Corvelle"));
        // One point to a pixel: the page is as many points as the picture has pixels.
        writer.setResolution(72);
        // ExactMatch keeps the picture's own size where a near match would snap to a standard
        // page. The margins of zero below put the origin at the page's corner.
        const QPageSize page(QSizeF(recording.Width(), recording.Height()), QPageSize::Point, QString(),
            QPageSize::ExactMatch);
        if (!writer.setPageLayout(QPageLayout(page, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0))))
            return std::nullopt;
        QPainter painter;
        if (!painter.begin(&writer))
            return std::nullopt;
        // The painter carries its clip over from one group to the next, so each group sets its own
        // or turns clipping off; setClipRect replaces the former clip and does not narrow it.
        for (const TCanvasRecording::Group& g : recording.Groups()) {
            if (g.Clip)
                painter.setClipRect(ToQRect(*g.Clip));
            else
                painter.setClipping(false);
            const QColor color = ToQColor(g.Color);
            const auto fill = [&](const std::vector<TRect>& rects) {
                if (rects.empty())
                    return;
                // Rectangles that overlap fill as one (the path's default rule would cut
                // their overlap out).
                QPainterPath path;
                path.setFillRule(Qt::WindingFill);
                for (const TRect& r : rects)
                    path.addRect(ToQRect(r));
                painter.fillPath(path, color);
            };
            switch (g.What) {
            case TCanvasRecording::Kind::Fill:
                fill(g.Rects);
                break;
            case TCanvasRecording::Kind::Stroke: {
                const TStrokeParts parts = SplitStroke(g);
                fill(parts.Rects);
                if (parts.Ends.empty())
                    break;
                QPainterPath path;
                // The same walk over the chains as in AppendChains, with a moveTo where each
                // begins.
                for (std::size_t c = 0, first = 0; c < parts.Ends.size(); first = parts.Ends[c++]) {
                    path.moveTo(parts.Points[first].X, parts.Points[first].Y);
                    for (std::size_t i = first + 1; i < parts.Ends[c]; ++i)
                        path.lineTo(parts.Points[i].X, parts.Points[i].Y);
                }
                const bool dashed = DashArray(g.Style) != nullptr;
                QPen pen(color, g.Width, Qt::SolidLine, dashed ? Qt::FlatCap : Qt::SquareCap, Qt::RoundJoin);
                if (dashed && g.Width == 1) {
                    // Qt counts dashes in pen widths and SVG in pixels. At width 1 the two agree,
                    // so the same string serves both: 18 6 3 3 becomes four numbers.
                    QList<qreal> pattern;
                    for (const QString& n : QString::fromLatin1(DashArray(g.Style)).split(QLatin1Char(' ')))
                        pattern.append(n.toDouble());
                    pen.setDashPattern(pattern);
                }
                painter.strokePath(path, pen);
                break;
            }
            case TCanvasRecording::Kind::Text: {
                const TRecordedText& t = g.Text;
                QFont font(QString::fromStdString(t.Family));
                // Qt takes no pixel size below 1.
                font.setPixelSize(std::max(t.PixelSize, 1));
                font.setBold(t.Bold);
                font.setItalic(t.Italic);
                // The canvas's fonts have kerning off as well (FontMapping.h), so the glyphs
                // advance alike.
                font.setKerning(false);
                painter.setFont(font);
                painter.setPen(color);
                painter.drawText(QPointF(t.X, t.Baseline), QString::fromStdString(t.Text));
                break;
            }
            }
        }
        // Ending the painting completes the document, so it comes before the bytes are read.
        if (!painter.end())
            return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    return bytes.toStdString();
}

// The image object exists even when the picture could not be made, so Ok() may look into it; it is
// then null, the canvas has no target, and Width() and Height() still give the size asked for, a
// negative side as 0.
TFigure::TFigure(int width, int height, TColor background)
    : image_(std::make_unique<QImage>()), recording_(std::max(width, 0), std::max(height, 0))
{
    if (width >= 1 && height >= 1)
        *image_ = QImage(width, height, QImage::Format_RGB32);
    if (image_->isNull())
        return;
    // A new QImage holds undefined pixels. The canvas is not attached yet, so the background is
    // also recorded by hand, as the first group, beneath all later painting.
    image_->fill(ColorToPixel(background));
    recording_.Fill(TRect{0, 0, width, height}, background);
    // The canvas gets the addresses of this figure's own members, one reason why a figure must not
    // be copied.
    canvas_.SetTarget(image_.get());
    canvas_.SetRecording(&recording_);
}

// Defined here because unique_ptr needs the complete QImage to delete it, and the header only
// declares the class.
TFigure::~TFigure() = default;

bool TFigure::Ok() const { return !image_->isNull(); }

std::optional<std::string> TFigure::Png() const
{
    // The surface is encoded as it is: the PNG writer stores 32-bit RGB as 8-bit RGB row by
    // row, where a conversion of the whole picture would wait for worker threads that a
    // process limit may never let start.
    if (!Ok())
        return std::nullopt;
    QByteArray png;
    try {
        // A buffer has no file name to tell the format by, so save is given it.
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) || !image_->save(&buffer, "PNG"))
            return std::nullopt;
        return png.toStdString();
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// Needs the recording alone and does not ask Ok(): a figure without pixels gives a document
// without even the background.
std::string TFigure::Svg() const { return RecordingToSvg(recording_); }

std::optional<std::string> TFigure::Pdf() const
{
    // The pixels are not used here, but a figure without them is refused as in Png().
    if (!Ok())
        return std::nullopt;
    return RecordingToPdf(recording_);
}
