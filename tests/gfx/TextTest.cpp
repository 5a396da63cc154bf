// Text in a rectangle. Expected places come from an independent layout in the test:
// the same installed face drawn by QPainter at the position the rule gives, compared by
// the bounding box of the ink or, where whole glyphs matter, pixel for pixel.

#include "gfx/Canvas.h"
#include "gfx/FontMapping.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

// Draws text through TCanvas::DrawText and checks alignment, wrapping, tabs, clipping, background,
// ampersand prefixes and measuring, and at the end the font mapping itself. Expected positions are
// derived from the metrics of the face built by Reference, and ReferenceImage paints the runs at
// those positions. Results are then compared as whole images or through InkBox. This works only
// while Reference and the canvas agree on face, size, hinting and kerning, so a change to the
// mapping must be matched in Reference.
constexpr std::uint32_t kPaper = 0xFFFFFFFFu;
constexpr std::uint32_t kInk = 0xFF000000u;

struct Box {
    int Left = 0, Top = 0, Right = 0, Bottom = 0; // exclusive; all zero when there is no ink
    friend bool operator==(const Box&, const Box&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Box& b)
    {
        return os << "(" << b.Left << ", " << b.Top << ", " << b.Right << ", " << b.Bottom << ")";
    }
};

// The box of every pixel that is not the paper: with antialiased glyphs their edges are
// shades between the ink and the paper.
Box InkBox(const QImage& image, const QRect& area = QRect())
{
    // A default QRect is null and stands for the whole image. QRect's bottom and right are
    // inclusive, so the loops run up to and including them.
    const QRect a = area.isNull() ? image.rect() : area;
    // The edges start reversed, at the far ends of the range, so the first ink pixel sets all
    // four.
    Box b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    bool any = false;
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            if (image.pixel(x, y) != kPaper) {
                any = true;
                // The + 1 makes the right and bottom edges exclusive: a single ink pixel at (4, 7)
                // gives the box (4, 7, 5, 8).
                b = Box{std::min(b.Left, x), std::min(b.Top, y), std::max(b.Right, x + 1), std::max(b.Bottom, y + 1)};
            }
    // Without ink the reversed starting values must not escape; the zero box is what the tests
    // compare with to detect an empty picture.
    return any ? b : Box{};
}

// The face that the canvas must use, built here on its own.
QFont Reference(int pixels, const char* family = "Liberation Sans")
{
    QFont f{QString::fromLatin1(family)};
    f.setPixelSize(pixels);
    // Antialiasing without subpixel rendering keeps glyph edges grey, so they can be compared with
    // the canvas pixel for pixel and carry no colour fringes.
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    f.setHintingPreference(QFont::PreferFullHinting);
    // Without kerning, the advance of a string's beginning does not depend on the character that
    // follows, which the underline position in PrefixTest relies on.
    f.setKerning(false);
    return f;
}

struct Run {
    QString Text;
    // The baseline, not the top of the text: QPainter::drawText takes a point on it, so callers
    // add the ascent to the top of the line.
    int X, Baseline;
};

QImage ReferenceImage(int w, int h, const QFont& font, const std::vector<Run>& runs)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(kPaper);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(font);
    p.setPen(QColor::fromRgb(kInk));
    for (const Run& r : runs)
        p.drawText(QPoint(r.X, r.Baseline), r.Text);
    return image;
}

QImage Paper(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(kPaper);
    return image;
}

// A negative height gives the font's pixel size without the sign, so the default of -11
// corresponds to Reference(11).
TFont SansFont(int height = -11)
{
    TFont f;
    f.Name = "MS Sans Serif";
    f.Height = height;
    f.Color = clBlack;
    return f;
}

// ---- Placement of one line

struct PlaceCase {
    const char* Name;
    TRect Rect;
    unsigned Flags;
    const char* Text;
    friend void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.Name; }
};

class SingleLineTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(SingleLineTest, PutsTheInkWhereTheAlignmentRuleSays)
{
    const PlaceCase& c = GetParam();
    const QFont ref = Reference(11);
    const QFontMetrics fm(ref);
    // The advance width places the text, not the width of its ink, which can start after the
    // origin or end before the advance does.
    const int advance = fm.horizontalAdvance(QString::fromLatin1(c.Text));
    const int cell = fm.ascent() + fm.descent();
    const int w = c.Rect.Right - c.Rect.Left, h = c.Rect.Bottom - c.Rect.Top;
    int x = c.Rect.Left, top = c.Rect.Top;
    // If the text is wider than the rectangle the difference is negative and the division rounds
    // toward zero: for w = 11 and an advance of 58 it gives -47 / 2 = -23, not -24.
    if (c.Flags & DT_CENTER)
        x = c.Rect.Left + (w - advance) / 2; // C division: truncates toward zero
    else if (c.Flags & DT_RIGHT)
        x = c.Rect.Right - advance;
    if (c.Flags & DT_VCENTER)
        top = c.Rect.Top + (h - cell) / 2;
    else if (c.Flags & DT_BOTTOM)
        top = c.Rect.Bottom - cell;
    const QImage expected = ReferenceImage(120, 50, ref, {{QString::fromLatin1(c.Text), x, top + fm.ascent()}});

    QImage image = Paper(120, 50);
    TCanvas canvas(&image);
    canvas.Font = SansFont();
    canvas.Brush.SetStyle(bsClear);
    TRect r = c.Rect;
    // DT_NOCLIP keeps ink that falls outside a narrow rectangle, so its whole box can be compared
    // with the reference.
    const int height = canvas.DrawText(c.Text, r, c.Flags | DT_NOCLIP);
    EXPECT_EQ(height, cell);
    EXPECT_EQ(r, c.Rect); // drawing leaves the rectangle alone
    const Box ink = InkBox(image);
    // Checked before the comparison below, because two empty pictures would have equal boxes and
    // pass.
    EXPECT_NE(ink, Box{});
    EXPECT_EQ(ink, InkBox(expected));
    // Grayscale antialiasing: besides paper and ink the glyphs' edges hold shades of grey
    // between them (no colour fringes).
    std::set<std::uint32_t> colours;
    // A set keeps each colour once, so more than two entries means at least one shade besides
    // paper and ink.
    for (int y = 0; y < image.height(); ++y)
        for (int x2 = 0; x2 < image.width(); ++x2)
            colours.insert(image.pixel(x2, y));
    EXPECT_TRUE(colours.count(kPaper));
    EXPECT_GT(colours.size(), 2u) << "no intermediate shades";
    for (const std::uint32_t c : colours)
        EXPECT_TRUE(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c)) << std::hex << c;
}

INSTANTIATE_TEST_SUITE_P(Alignments, SingleLineTest,
    ::testing::Values(PlaceCase{"ButtonCaption", Rect(10, 5, 91, 30), DT_SINGLELINE | DT_VCENTER | DT_CENTER, "Recalculate"},
        PlaceCase{"OddRoom", Rect(3, 2, 28, 37), DT_SINGLELINE | DT_VCENTER | DT_CENTER, "?"},
        // Wider than the rectangle: centring moves it left of the rectangle, truncating.
        PlaceCase{"NarrowerThanText", Rect(40, 10, 51, 21), DT_SINGLELINE | DT_VCENTER | DT_CENTER, "Recalculate"},
        PlaceCase{"Right", Rect(5, 5, 100, 40), DT_SINGLELINE | DT_RIGHT, "Hg"},
        PlaceCase{"LeftBottom", Rect(5, 5, 100, 40), DT_SINGLELINE | DT_BOTTOM, "Hg"},
        PlaceCase{"TopLeft", Rect(7, 3, 100, 40), DT_LEFT, "Hg"}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.Name); });

TEST(TextTest, DrawsInTheFontColourAndMeasuresWithTheMappedFace)
{
    QImage image = Paper(60, 20);
    TCanvas canvas(&image);
    canvas.Font = SansFont();
    canvas.Font.Color = clBtnShadow; // a system colour, resolved when drawing
    canvas.Brush.SetStyle(bsClear);
    TRect r = Rect(0, 0, 60, 20);
    canvas.DrawText("Hg", r, 0);
    // The darkest pixels are the ink itself.
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    EXPECT_EQ(darkest, 0x80);

    const QFontMetrics fm(Reference(11));
    EXPECT_EQ(canvas.TextWidth("Recalculate"), fm.horizontalAdvance(QStringLiteral("Recalculate")));
    EXPECT_EQ(canvas.TextHeight("x"), fm.ascent() + fm.descent());
    // Only the name is changed, on the canvas's own font, after text has already been measured;
    // the next measurement has to use the new face.
    canvas.Font.Name = "Courier New";
    EXPECT_EQ(canvas.TextWidth("iiii"), canvas.TextWidth("WWWW")); // a fixed-pitch face
}

// ---- Several lines

// The canvas draws lines a cell apart from the top, each aligned by its own width.
QImage ReferenceLines(int w, int h, const TRect& rect, const std::vector<QString>& lines, unsigned flags)
{
    const QFont ref = Reference(11);
    const QFontMetrics fm(ref);
    const int cell = fm.ascent() + fm.descent();
    std::vector<Run> runs;
    // Each line is aligned by its own advance, while the tops lie exactly one cell apart with no
    // extra leading, as DrawText's returned height also assumes.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int advance = fm.horizontalAdvance(lines[i]);
        int x = rect.Left;
        if (flags & DT_CENTER)
            x = rect.Left + (rect.Right - rect.Left - advance) / 2;
        else if (flags & DT_RIGHT)
            x = rect.Right - advance;
        runs.push_back({lines[i], x, rect.Top + int(i) * cell + fm.ascent()});
    }
    return ReferenceImage(w, h, ref, runs);
}

struct WrapCase {
    const char* Name;
    const char* Text;
    unsigned Flags;
    std::vector<QString> Lines;
    friend void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.Name; }
};

class WordBreakTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WordBreakTest, BreaksAtWordBoundaries)
{
    const WrapCase& c = GetParam();
    const QFontMetrics fm(Reference(11));
    // Room for "alpha beta" but not for "alpha beta gamma".
    const int room = fm.horizontalAdvance(QStringLiteral("alpha beta")) + 2;
    ASSERT_LT(room, fm.horizontalAdvance(QStringLiteral("alpha beta gamma")));
    const TRect rect = Rect(4, 3, 4 + room, 70);
    QImage image = Paper(160, 80);
    TCanvas canvas(&image);
    canvas.Font = SansFont();
    canvas.Brush.SetStyle(bsClear);
    TRect r = rect;
    const int height = canvas.DrawText(c.Text, r, c.Flags | DT_NOCLIP);
    EXPECT_EQ(height, int(c.Lines.size()) * (fm.ascent() + fm.descent()));
    // The whole image is compared, so a misplaced line or a blank counted into a line's width
    // shows up even where the ink boxes would agree.
    EXPECT_EQ(image, ReferenceLines(160, 80, rect, c.Lines, c.Flags));

    // Measuring gives the same lines: the widest of them, and their height.
    TRect measured = rect;
    // This is a new canvas with its default font, so the check also requires that default to
    // measure like the 11-pixel face. Measuring replaces the right and bottom edges and keeps the
    // left and top.
    TCanvas(&image).DrawText(c.Text, measured, c.Flags | DT_CALCRECT);
    int widest = 0;
    for (const QString& line : c.Lines)
        widest = std::max(widest, fm.horizontalAdvance(line));
    // The left edge stays put even for centred and right-aligned text. In the LongWord case the
    // right edge moves beyond the given rectangle, as the unbroken word is wider than the room.
    EXPECT_EQ(measured, Rect(rect.Left, rect.Top, rect.Left + widest, rect.Top + height));
}

// A break consumes its blanks, so neither line carries them into its width. "\r\n" counts as one
// line break, and in single-line mode the "\n" vanishes without leaving a blank: "alpha\nbeta"
// becomes "alphabeta".
INSTANTIATE_TEST_SUITE_P(Cases, WordBreakTest,
    ::testing::Values(WrapCase{"TwoLines", "alpha beta gamma", DT_WORDBREAK, {"alpha beta", "gamma"}},
        // The blanks at a break are dropped, also several of them.
        WrapCase{"BlanksAtTheBreak", "alpha beta    gamma", DT_WORDBREAK, {"alpha beta", "gamma"}},
        WrapCase{"Centred", "alpha beta gamma", DT_WORDBREAK | DT_CENTER, {"alpha beta", "gamma"}},
        WrapCase{"Right", "alpha beta gamma", DT_WORDBREAK | DT_RIGHT, {"alpha beta", "gamma"}},
        // A word wider than the rectangle stays whole on its own line.
        WrapCase{"LongWord", "a alphabetagammadelta b", DT_WORDBREAK, {"a", "alphabetagammadelta", "b"}},
        WrapCase{"LineBreaks", "one\ntwo\r\nthree", 0, {"one", "two", "three"}},
        WrapCase{"NoBreakWithoutTheFlag", "alpha beta gamma", 0, {"alpha beta gamma"}},
        WrapCase{"SingleLineIgnoresBreaks", "alpha\nbeta gamma", DT_SINGLELINE | DT_WORDBREAK, {"alphabeta gamma"}}),
    [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.Name); });

TEST(TextTest, TabsMoveToStopsEveryEightAverageCharacterWidths)
{
    const QFont ref = Reference(11);
    const QFontMetrics fm(ref);
    const int stop = 8 * fm.averageCharWidth();
    const QString longPrefix = QStringLiteral("mmmmmmmmmm"); // wider than one stop
    // The prefix has to end between the first and second stop, so that the tab after it leads to
    // the second one. Otherwise the expected place of "c", 2 + 2 * stop, would not hold.
    ASSERT_GT(fm.horizontalAdvance(longPrefix), stop);
    ASSERT_LT(fm.horizontalAdvance(longPrefix), 2 * stop);

    QImage image = Paper(200, 40);
    TCanvas canvas(&image);
    canvas.Font = SansFont();
    canvas.Brush.SetStyle(bsClear);
    TRect r = Rect(2, 1, 200, 40);
    // Stops are counted from the rectangle's left edge, not the image's: "b" stands at 2 + stop
    // because the rectangle begins at 2.
    canvas.DrawText("a\tb\n" + longPrefix.toStdString() + "\tc", r, DT_EXPANDTABS);
    const int a = fm.ascent(), cell = fm.ascent() + fm.descent();
    EXPECT_EQ(image, ReferenceImage(200, 40, ref,
                         {{"a", 2, 1 + a}, {"b", 2 + stop, 1 + a}, {longPrefix, 2, 1 + cell + a},
                             {"c", 2 + 2 * stop, 1 + cell + a}}));

    // Centred, a line with a tab is placed by its expanded width.
    QImage centred = Paper(200, 20);
    // The assignment resets r and passes it on as an lvalue, since DrawText takes a rectangle it
    // can write to.
    TCanvas(&centred).DrawText("a\tb", r = Rect(0, 0, 200, 20), DT_EXPANDTABS | DT_CENTER);
    // The tab carries "a" to the first stop whatever the width of "a", so the line is one stop
    // plus the advance of "b" wide, and both letters shift together when it is centred.
    const int width = stop + fm.horizontalAdvance(QLatin1Char('b'));
    const int x = (200 - width) / 2;
    EXPECT_EQ(InkBox(centred), InkBox(ReferenceImage(200, 20, ref, {{"a", x, a}, {"b", x + stop, a}})));
}

// ---- Clipping and background

TEST(TextTest, ClipsToTheRectangleUnlessNoClip)
{
    const TRect rect = Rect(10, 4, 30, 12); // cuts the text on the right and the bottom
    for (const unsigned flags : {0u, DT_NOCLIP}) {
        QImage image = Paper(100, 30);
        TCanvas canvas(&image);
        canvas.Font = SansFont();
        canvas.Brush.SetStyle(bsClear);
        TRect r = rect;
        canvas.DrawText("Recalculate jg", r, flags);
        const QRect inside(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top);
        // The box over the whole image equals the box over the rectangle only if no ink lies
        // outside it. The DT_NOCLIP pass shows that this text does reach past the right and bottom
        // edges, so the clipped pass has something to cut.
        const Box all = InkBox(image);
        if (flags & DT_NOCLIP) {
            EXPECT_GT(all.Right, rect.Right);
            EXPECT_GT(all.Bottom, rect.Bottom);
        } else {
            EXPECT_EQ(all, InkBox(image, inside)) << "ink outside the rectangle";
            EXPECT_NE(all, Box{});
        }
    }
    // The canvas's own clip holds even with DT_NOCLIP.
    QImage image = Paper(100, 30);
    TCanvas canvas(&image);
    canvas.Font = SansFont();
    canvas.SetClipRect(Rect(0, 0, 20, 30));
    canvas.Brush.SetStyle(bsClear);
    TRect r = Rect(0, 0, 100, 30);
    canvas.DrawText("Recalculate", r, DT_NOCLIP);
    EXPECT_NE(InkBox(image), Box{});
    // The box's right edge is exclusive, so 20 allows ink up to column 19, the last one inside the
    // canvas's clip.
    EXPECT_LE(InkBox(image).Right, 20);
}

// A rectangle as large as the coordinates go: the centring is computed without wrapping.
TEST(TextTest, CentresInTheWidestRectangleWithoutWrapping)
{
    const QFont ref = Reference(11);
    const QFontMetrics fm(ref);
    // The width is 4294967295, which does not fit a 32-bit int, so the reference is worked out in
    // 64 bits and narrowed at the end.
    const std::int64_t span = std::int64_t(INT32_MAX) - INT32_MIN;
    // With an advance of 58, for example, (4294967295 - 58) / 2 is 2147483618 and x becomes -30.
    // The text straddles the image's left edge, so part of it is visible and can be compared.
    const int x = int(INT32_MIN + (span - fm.horizontalAdvance(QStringLiteral("Recalculate"))) / 2);
    const int top = int(INT32_MIN + (span - (fm.ascent() + fm.descent())) / 2);
    QImage image = Paper(40, 20);
    TCanvas canvas(&image);
    canvas.Font = SansFont();
    canvas.Brush.SetStyle(bsClear);
    TRect r = Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    canvas.DrawText("Recalculate", r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    const Box ink = InkBox(image);
    EXPECT_NE(ink, Box{});
    EXPECT_EQ(ink, InkBox(ReferenceImage(40, 20, ref, {{QStringLiteral("Recalculate"), x, top + fm.ascent()}})));
}

TEST(TextTest, SolidBrushFillsTheTextCellsAndClearBrushNothing)
{
    const QFontMetrics fm(Reference(11));
    const int width = fm.horizontalAdvance(QStringLiteral("Hg")), cell = fm.ascent() + fm.descent();
    for (const bool solid : {true, false}) {
        QImage image = Paper(60, 30);
        TCanvas canvas(&image);
        canvas.Font = SansFont();
        canvas.Brush.SetColor(clBlue);
        // The colour stays blue under the clear style, so the second pass shows that the style
        // alone decides whether a background is painted.
        if (!solid)
            canvas.Brush.SetStyle(bsClear);
        TRect r = Rect(5, 3, 60, 30);
        canvas.DrawText("Hg", r, 0);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 60; ++x) {
                // The background covers the advance width by the cell height, not the ink box and
                // not the whole rectangle; its right and bottom edges are exclusive.
                const bool cellPixel = x >= 5 && x < 5 + width && y >= 3 && y < 3 + cell;
                const std::uint32_t p = image.pixel(x, y);
                // Inside the cell: the ink, blended at the glyphs' edges with the
                // background (blue, or the paper under a clear brush).
                if (!cellPixel) {
                    ASSERT_EQ(p, kPaper) << "(" << x << ", " << y << ")";
                } else if (solid) {
                    // Black blended with blue changes only the blue channel, so red or green above
                    // zero would mean that paper shows through the background.
                    ASSERT_TRUE(qRed(p) == 0 && qGreen(p) == 0) << "(" << x << ", " << y << ")";
                } else {
                    ASSERT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p)) << "(" << x << ", " << y << ")";
                }
            }
    }
}

// ---- Ampersand prefixes

struct PrefixCase {
    const char* Name;
    const char* Text;
    unsigned Flags;
    const char* Shown;
    int Underlined; // index in Shown, or -1
    friend void PrintTo(const PrefixCase& c, std::ostream* os) { *os << c.Name; }
};

class PrefixTest : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(PrefixTest, ShowsAndUnderlinesAsThePrefixRuleSays)
{
    const PrefixCase& c = GetParam();
    const QFont ref = Reference(11);
    const QFontMetrics fm(ref);
    const QString shown = QString::fromLatin1(c.Shown);
    QImage expected = ReferenceImage(100, 24, ref, {{shown, 3, 2 + fm.ascent()}});
    if (c.Underlined >= 0) {
        // The underline spans the advance of one character: for "Recalc" and index 2 it runs from
        // the end of "Re" to the end of "Rec".
        const int x0 = 3 + fm.horizontalAdvance(shown.left(c.Underlined));
        const int x1 = 3 + fm.horizontalAdvance(shown.left(c.Underlined + 1));
        // underlinePos is measured downward from the baseline, so it is added to the baseline's
        // row. The thickness below is at least one pixel, even if the font reports zero.
        const int y0 = 2 + fm.ascent() + fm.underlinePos();
        for (int y = y0; y < y0 + std::max(1, fm.lineWidth()); ++y)
            for (int x = x0; x < x1; ++x)
                expected.setPixel(x, y, kInk);
    }
    QImage image = Paper(100, 24);
    TCanvas canvas(&image);
    canvas.Font = SansFont();
    canvas.Brush.SetStyle(bsClear);
    TRect r = Rect(3, 2, 100, 24);
    canvas.DrawText(c.Text, r, c.Flags);
    EXPECT_EQ(image, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrefixTest,
    ::testing::Values(PrefixCase{"UnderlinesTheNextCharacter", "&File", DT_SINGLELINE, "File", 0},
        PrefixCase{"InTheMiddle", "Re&calc", DT_SINGLELINE, "Recalc", 2},
        PrefixCase{"DoubleShowsOne", "Salt && pepper", DT_SINGLELINE, "Salt & pepper", -1},
        PrefixCase{"TrailingIsDropped", "Done&", DT_SINGLELINE, "Done", -1},
        PrefixCase{"NoPrefixLeavesThem", "A&B && C", DT_SINGLELINE | DT_NOPREFIX, "A&B && C", -1}),
    [](const ::testing::TestParamInfo<PrefixCase>& info) { return std::string(info.param.Name); });

// ---- Measuring and the font mapping

TEST(TextTest, CalcRectMeasuresWithoutDrawing)
{
    const QFontMetrics fm(Reference(11));
    QImage image = Paper(40, 20);
    TCanvas canvas(&image);
    canvas.Font = SansFont();
    TRect r = Rect(5, 6, 7, 8);
    const int height = canvas.DrawText("&Recalculate", r, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(height, fm.ascent() + fm.descent());
    // The 2 x 2 rectangle passed in does not limit the result. The width is that of the text
    // without its ampersand, since a prefix mark takes no room.
    EXPECT_EQ(r, Rect(5, 6, 5 + fm.horizontalAdvance(QStringLiteral("Recalculate")), 6 + height));
    EXPECT_EQ(image, Paper(40, 20));

    // Without a surface, measuring still works; empty text has no lines.
    TCanvas none;
    none.Font = SansFont();
    TRect e = Rect(1, 1, 50, 50);
    EXPECT_EQ(none.DrawText("", e, DT_CALCRECT | DT_WORDBREAK), 0);
    EXPECT_EQ(e, Rect(1, 1, 1, 1));
    TRect d = Rect(0, 0, 50, 50);
    EXPECT_EQ(none.DrawText("Hg", d, 0), fm.ascent() + fm.descent());
}

TEST(FontMappingTest, MapsTheWindowFacesToTheInstalledOnes)
{
    struct Case {
        const char* Name;
        const char* Family;
    };
    // The lower-case entry checks that names match regardless of case. QFontInfo reports the face
    // actually chosen rather than the one asked for, so the Liberation fonts have to be installed
    // for this to pass.
    for (const Case c : {Case{"MS Sans Serif", "Liberation Sans"}, Case{"Arial", "Liberation Sans"},
             Case{"ms sans serif", "Liberation Sans"}, Case{"Courier New", "Liberation Mono"}}) {
        TFont f;
        f.Name = c.Name;
        EXPECT_EQ(QFontInfo(ToQFont(f)).family(), QString::fromLatin1(c.Family)) << c.Name;
    }
    TFont f;
    f.Name = "Arial";
    f.Height = -19;
    f.Style = fsBold | fsItalic | fsUnderline | fsStrikeOut;
    const QFont q = ToQFont(f);
    EXPECT_EQ(q.pixelSize(), 19);
    EXPECT_TRUE(q.bold());
    EXPECT_TRUE(q.italic());
    EXPECT_TRUE(q.underline());
    EXPECT_TRUE(q.strikeOut());
    // The mask picks out two flags and expects only one of them: subpixel rendering is off, but
    // antialiasing as a whole is not disabled.
    EXPECT_EQ(q.styleStrategy() & (QFont::NoAntialias | QFont::NoSubpixelAntialias), QFont::NoSubpixelAntialias);

    // A positive height is the cell height.
    for (const int cell : {13, 16, 24}) {
        // The font is reset in each pass so that the bold, italic and other styles set above do
        // not affect the measurement.
        f = TFont{};
        f.Height = cell;
        const QFontMetrics fm(ToQFont(f));
        // Font sizes are whole pixels, so not every cell height can be met exactly; one pixel of
        // difference is accepted.
        EXPECT_NEAR(fm.ascent() + fm.descent(), cell, 1) << cell;
    }
}

} // namespace
