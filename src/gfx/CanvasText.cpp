// Text in a rectangle with the DT_ flags, and text measurement. Layout is the canvas's
// own (lines, word breaks, tab stops, ampersand prefixes, alignment); Qt only paints the
// glyphs of each run, with grayscale antialiasing: the glyphs' edges are shades between the
// font colour and what lies below (on a transparent surface, translucent pixels of the font
// colour).
//
// Layout rules:
// - Text is UTF-8. Without DT_SINGLELINE, "\r\n", "\n" and "\r" each end a line; with it
//   they are left out and the text is one line.
// - Unless DT_NOPREFIX: "&&" shows one "&", a single "&" is not shown and underlines the
//   character after it (every such character), a "&" at the end of a line is dropped.
// - DT_EXPANDTABS: a tab moves to the next tab stop, every 8 average character widths of
//   the font from the line's start. Without it a tab shows as a space.
// - DT_WORDBREAK (ignored with DT_SINGLELINE): a line breaks before the word that would
//   make it wider than the rectangle; the blanks (spaces and tabs) at the break are
//   dropped. A word wider than the rectangle alone stays whole on its own line.
// - Lines are the font's cell height (ascent plus descent) apart, starting at the top;
//   with DT_SINGLELINE, DT_VCENTER centres the line and DT_BOTTOM puts it at the bottom.
//   DT_CENTER and DT_RIGHT place each line by its own width; centring divides the free
//   room by two, truncating toward zero.
// - Unless DT_NOCLIP, nothing is drawn outside the rectangle (and never outside the
//   canvas's clip). A brush other than clear fills each line's cell, from the line's first
//   to its last pixel of advance, with the brush colour before the glyphs are drawn.

#include "gfx/Canvas.h"
#include "gfx/CanvasInternals.h"
#include "gfx/CanvasRecording.h"
#include "gfx/FontMapping.h"

#include <QColor>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QRawFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The Qt font of a font description, with the metrics the layout needs.
struct FontData {
    explicit FontData(const TFont& font) : Font(ToQFont(font)), Metrics(Font)
    {
        Ascent = Metrics.ascent();
        Height = Metrics.ascent() + Metrics.descent();
        TabWidth = std::max(1, 8 * Metrics.averageCharWidth());
        UnderlinePos = Metrics.underlinePos();
        UnderlineWidth = std::max(1, Metrics.lineWidth());
    }
    QFont Font;
    QFontMetrics Metrics;
    int Ascent = 0;
    int Height = 0;
    int TabWidth = 8;
    int UnderlinePos = 0;
    int UnderlineWidth = 1;
};

// One line ready to draw: its text (tabs still in it when they expand), the indexes of
// the characters that a prefix underlines, and its width.
struct Line {
    QString Text;
    std::vector<qsizetype> Underlined;
    int Width = 0;
};

class TextLayout {
public:
    TextLayout(const FontData& font, unsigned flags) : font_(font), flags_(flags) {}

    // Width of text[from, to), tab stops counted from `from`.
    int Width(const QString& text, qsizetype from, qsizetype to) const
    {
        std::int64_t x = 0;
        qsizetype run = from;
        for (qsizetype i = from; i < to; ++i) {
            if (text[i] != QLatin1Char('\t'))
                continue;
            x += font_.Metrics.horizontalAdvance(text.mid(run, i - run));
            x = (x / font_.TabWidth + 1) * font_.TabWidth;
            run = i + 1;
        }
        x += font_.Metrics.horizontalAdvance(text.mid(run, to - run));
        return int(std::min<std::int64_t>(x, INT32_MAX));
    }

    std::vector<Line> Lines(std::string_view utf8, std::int64_t maxWidth) const
    {
        std::vector<Line> lines;
        if (utf8.empty())
            return lines;
        const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
        std::vector<QString> paragraphs;
        if (flags_ & DT_SINGLELINE) {
            QString one = text;
            one.remove(QLatin1Char('\r'));
            one.remove(QLatin1Char('\n'));
            paragraphs.push_back(one);
        } else {
            QString current;
            for (qsizetype i = 0; i < text.size(); ++i) {
                const QChar c = text[i];
                if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                    paragraphs.push_back(current);
                    current.clear();
                    if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                        ++i;
                } else {
                    current.append(c);
                }
            }
            paragraphs.push_back(current);
        }
        const bool wrap = (flags_ & DT_WORDBREAK) && !(flags_ & DT_SINGLELINE);
        for (const QString& paragraph : paragraphs) {
            Line shown = StripPrefixes(paragraph);
            if (!(flags_ & DT_EXPANDTABS))
                shown.Text.replace(QLatin1Char('\t'), QLatin1Char(' '));
            if (wrap)
                Wrap(shown, maxWidth, lines);
            else {
                shown.Width = Width(shown.Text, 0, shown.Text.size());
                lines.push_back(std::move(shown));
            }
        }
        return lines;
    }

private:
    Line StripPrefixes(const QString& text) const
    {
        Line line;
        if (flags_ & DT_NOPREFIX) {
            line.Text = text;
            return line;
        }
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] != QLatin1Char('&')) {
                line.Text.append(text[i]);
                continue;
            }
            if (i + 1 >= text.size())
                break;
            if (text[i + 1] == QLatin1Char('&')) {
                line.Text.append(QLatin1Char('&'));
                ++i;
            } else {
                line.Underlined.push_back(line.Text.size());
            }
        }
        return line;
    }

    static bool IsBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

    // Greedy word breaking of one paragraph into lines: each line takes words while it
    // stays within the width, and always its first word. A line's width only grows with
    // each word it takes, so the last word that fits is found by halving the candidates,
    // measuring a few prefixes of the line rather than one for each word.
    void Wrap(const Line& paragraph, std::int64_t maxWidth, std::vector<Line>& out) const
    {
        const QString& s = paragraph.Text;
        const qsizetype n = s.size();
        qsizetype start = 0;
        std::vector<qsizetype> ends; // ends of the words from start on
        while (true) {
            ends.clear();
            for (qsizetype i = start;;) {
                while (i < n && IsBlank(s[i]))
                    ++i;
                if (i == n)
                    break;
                while (i < n && !IsBlank(s[i]))
                    ++i;
                ends.push_back(i);
            }
            qsizetype end = start; // nothing but blanks: an empty line
            if (!ends.empty()) {
                // ends[0 .. fits] fit (the first always counts as fitting); the rest is unknown
                // up to ends[over], which does not fit (or is past the last word).
                std::size_t fits = 0, over = ends.size();
                while (over - fits > 1) {
                    const std::size_t mid = fits + (over - fits) / 2;
                    if (Width(s, start, ends[mid]) > maxWidth)
                        over = mid;
                    else
                        fits = mid;
                }
                end = ends[fits];
            }
            out.push_back(Slice(paragraph, start, end));
            start = end;
            while (start < n && IsBlank(s[start]))
                ++start;
            if (start >= n)
                break;
        }
    }

    Line Slice(const Line& paragraph, qsizetype from, qsizetype to) const
    {
        Line line;
        line.Text = paragraph.Text.mid(from, to - from);
        for (const qsizetype u : paragraph.Underlined)
            if (u >= from && u < to)
                line.Underlined.push_back(u - from);
        line.Width = Width(line.Text, 0, line.Text.size());
        return line;
    }

    const FontData& font_;
    unsigned flags_;
};

// For as long as it lives, the image records a device-pixel ratio of 1, so that a painter on
// it works in device pixels.
class DevicePixelsOf {
public:
    explicit DevicePixelsOf(QImage& image) : image_(image), ratio_(image.devicePixelRatio())
    {
        image_.setDevicePixelRatio(1);
    }
    ~DevicePixelsOf() { image_.setDevicePixelRatio(ratio_); }
    DevicePixelsOf(const DevicePixelsOf&) = delete;
    DevicePixelsOf& operator=(const DevicePixelsOf&) = delete;

private:
    QImage& image_;
    qreal ratio_;
};

// Draws each character (one code point each) at its own baseline point, in one glyph run;
// when the face lacks a glyph for one of them, the characters are drawn one at a time.
void DrawGlyphsAt(QPainter& painter, const QRawFont& raw, const QString& chars, const QList<QPointF>& positions)
{
    if (positions.isEmpty())
        return;
    QList<quint32> glyphs(chars.size());
    int count = int(glyphs.size());
    if (raw.isValid() && raw.glyphIndexesForChars(chars.constData(), int(chars.size()), glyphs.data(), &count)
        && count == positions.size() && !glyphs.mid(0, count).contains(0u)) {
        glyphs.resize(count);
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        painter.drawGlyphRun(QPointF(0, 0), run);
        return;
    }
    qsizetype c = 0;
    for (const QPointF& at : positions) {
        const qsizetype units = (chars[c].isHighSurrogate() && c + 1 < chars.size()) ? 2 : 1;
        painter.drawText(at, chars.mid(c, units));
        c += units;
    }
}

} // namespace

struct TTextLayout::Data {
    Data(const TFont& font, unsigned flags) : Font(font), Flags(flags), Layout(Font, flags) {}
    FontData Font;
    unsigned Flags;
    TextLayout Layout;
    std::vector<Line> Lines;
};

TTextLayout::TTextLayout() = default;
TTextLayout::~TTextLayout() = default;
TTextLayout::TTextLayout(TTextLayout&&) noexcept = default;
TTextLayout& TTextLayout::operator=(TTextLayout&&) noexcept = default;

TTextLayout TCanvas::LayOutText(std::string_view text, int width, unsigned flags) const
{
    TTextLayout laidOut;
    laidOut.data_ = std::make_unique<TTextLayout::Data>(Font, flags);
    laidOut.data_->Lines = laidOut.data_->Layout.Lines(text, width);
    return laidOut;
}

int TCanvas::DrawText(std::string_view text, TRect& rect, unsigned flags)
{
    return DrawText(LayOutText(text, rect.Width(), flags), rect);
}

int TCanvas::DrawText(const TTextLayout& text, TRect& rect)
{
    if (!text.data_)
        return 0;
    const FontData& font = text.data_->Font;
    const TextLayout& layout = text.data_->Layout;
    const std::vector<Line>& lines = text.data_->Lines;
    const unsigned flags = text.data_->Flags;
    const std::int64_t lineHeight = font.Height;
    const std::int64_t textHeight = std::int64_t(lines.size()) * lineHeight;
    const int result = int(std::min<std::int64_t>(textHeight, INT32_MAX));

    if (flags & DT_CALCRECT) {
        int widest = 0;
        for (const Line& line : lines)
            widest = std::max(widest, line.Width);
        rect.Right = SaturatingAdd(rect.Left, widest);
        rect.Bottom = SaturatingAdd(rect.Top, textHeight);
        return result;
    }
    if (!target_ || lines.empty())
        return result;

    // The device rectangle that glyphs may touch.
    TRect clip = TCanvasInternals::DeviceClip(*this);
    if (!(flags & DT_NOCLIP))
        clip = IntersectRect(clip, TCanvasInternals::ClipToDevice(*this, rect.Left, rect.Top, rect.Right, rect.Bottom));
    if (clip.IsEmpty())
        return result;

    std::int64_t top = rect.Top;
    if (flags & DT_SINGLELINE) {
        if (flags & DT_VCENTER)
            top = rect.Top + (rect.Height() - lineHeight) / 2;
        else if (flags & DT_BOTTOM)
            top = rect.Bottom - lineHeight;
    }

    // Cells and underlines are geometry, drawn in canvas pixels on the layer; the glyphs go
    // straight onto the image, at device resolution, after what the layer holds.
    // Nothing is drawn outside the clip worked out above (image coordinates).
    TCanvasLayer layer(*this, std::int64_t(clip.Left) - origin_.X, std::int64_t(clip.Top) - origin_.Y,
        std::int64_t(clip.Right) - origin_.X, std::int64_t(clip.Bottom) - origin_.Y);
    const int ratio = ratio_;
    const std::uint32_t ink = ColorToPixel(Font.Color);
    QFont deviceFont = font.Font;
    if (ratio > 1)
        deviceFont.setPixelSize(font.Font.pixelSize() * ratio);
    // The painter works in device pixels, whatever ratio the image itself records.
    const DevicePixelsOf devicePixels(*device_);
    QPainter painter(device_);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setClipRect(QRect(clip.Left * ratio, clip.Top * ratio, (clip.Right - clip.Left) * ratio,
        (clip.Bottom - clip.Top) * ratio));
    painter.setFont(deviceFont);
    painter.setPen(QColor::fromRgb(ink));
    const QRawFont rawFont = ratio > 1 ? QRawFont::fromFont(deviceFont) : QRawFont();

    for (std::size_t n = 0; n < lines.size(); ++n) {
        const Line& line = lines[n];
        std::int64_t left = rect.Left;
        if (flags & DT_CENTER)
            left = rect.Left + (rect.Width() - line.Width) / 2;
        else if (flags & DT_RIGHT)
            left = std::int64_t(rect.Right) - line.Width;
        const std::int64_t x = TCanvasInternals::DeviceX(*this, left);
        const std::int64_t y = TCanvasInternals::DeviceY(*this, top + std::int64_t(n) * lineHeight);
        // A line wholly outside the clip is skipped (italic overhang is allowed for).
        const std::int64_t slack = lineHeight;
        if (y >= clip.Bottom || y + lineHeight <= clip.Top || x >= clip.Right + slack
            || x + line.Width + slack <= clip.Left)
            continue;
        if (Brush.Style() != bsClear) {
            const TRect cell = IntersectRect(clip,
                TRect{int(x), int(y), int(std::min<std::int64_t>(x + line.Width, INT32_MAX)),
                    int(std::min<std::int64_t>(y + lineHeight, INT32_MAX))});
            TBrush solid;
            solid.SetColor(Brush.Color());
            if (recording_)
                recording_->Fill(cell, Brush.Color());
            FillDeviceRectUnclipped(*target_, cell, solid);
        }
        layer.Flush();
        const std::int64_t baseline = y + font.Ascent;
        // Each run between tabs is drawn at its own position.
        qsizetype run = 0;
        for (qsizetype i = 0; i <= line.Text.size(); ++i) {
            if (i < line.Text.size() && line.Text[i] != QLatin1Char('\t'))
                continue;
            if (i > run) {
                const std::int64_t runX = x + layout.Width(line.Text, 0, run);
                if (recording_) {
                    TRecordedText recorded;
                    recorded.Text = line.Text.mid(run, i - run).toStdString();
                    recorded.X = double(runX);
                    recorded.Baseline = double(baseline);
                    recorded.Family = font.Font.family().toStdString();
                    recorded.PixelSize = font.Font.pixelSize();
                    recorded.Bold = font.Font.bold();
                    recorded.Italic = font.Font.italic();
                    const TRect extent{int(x), int(y), int(std::min<std::int64_t>(x + line.Width, INT32_MAX)),
                        int(std::min<std::int64_t>(y + lineHeight, INT32_MAX))};
                    recording_->Text(std::move(recorded), Font.Color, clip, extent);
                }
                if (ratio == 1) {
                    painter.drawText(QPoint(int(runX), int(baseline)), line.Text.mid(run, i - run));
                } else {
                    // Each character where the canvas-pixel layout puts it: the enlarged
                    // font's own advances would drift from the layout along the line.
                    // Characters wholly outside the clip are left out.
                    QString chars;
                    QList<QPointF> positions;
                    for (qsizetype c = run; c < i;) {
                        const qsizetype units = (line.Text[c].isHighSurrogate() && c + 1 < i) ? 2 : 1;
                        const std::int64_t cx = runX + font.Metrics.horizontalAdvance(line.Text.mid(run, c - run));
                        if (cx >= clip.Right + slack)
                            break;
                        if (cx + 2 * slack > clip.Left) {
                            chars += line.Text.mid(c, units);
                            positions.append(QPointF(double(cx * ratio), double(baseline * ratio)));
                        }
                        c += units;
                    }
                    DrawGlyphsAt(painter, rawFont, chars, positions);
                }
            }
            run = i + 1;
        }
        for (const qsizetype u : line.Underlined) {
            const std::int64_t ux0 = x + layout.Width(line.Text, 0, u);
            const std::int64_t ux1 = x + layout.Width(line.Text, 0, u + 1);
            const std::int64_t uy = baseline + font.UnderlinePos;
            const TRect bar = IntersectRect(clip,
                TRect{int(ux0), int(uy), int(std::min<std::int64_t>(ux1, INT32_MAX)),
                    int(std::min<std::int64_t>(uy + font.UnderlineWidth, INT32_MAX))});
            if (recording_)
                recording_->Fill(bar, Font.Color);
            for (int yy = bar.Top; yy < bar.Bottom; ++yy)
                FillSpanUnclipped(*target_, yy, bar.Left, bar.Right, ink);
        }
    }
    return result;
}

int TCanvas::TextWidth(std::string_view text)
{
    QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return FontData(Font).Metrics.horizontalAdvance(s);
}

int TCanvas::TextHeight(std::string_view) { return FontData(Font).Height; }
