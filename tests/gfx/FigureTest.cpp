// A figure: what the canvas drew, recorded beside its pixels, and written as SVG and PDF that
// rendered back by rsvg-convert and pdftoppm give the PNG's picture up to antialiasing.

#include "gfx/Canvas.h"
#include "gfx/CanvasRecording.h"
#include "gfx/Figure.h"

#include <QFontMetrics>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/FigureReadBack.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using Kind = TCanvasRecording::Kind;
using Point = TCanvasRecording::Point;

constexpr TColor kGround = RGB(0x10, 0x10, 0x10);
constexpr TColor kTrace = RGB(0x56, 0xB4, 0xE9);

// 0xRRGGBB of a colour, as the images hold it.
std::uint32_t Rgb(TColor c) { return ColorToPixel(c) & 0xFFFFFFu; }

// Lines at every slope from the centre, a sine as a chain of column steps, tall steps,
// dots, a filled bar and lines from far off through a clip: the steps a view's traces take.
void PaintTraces(TCanvas& canvas, int w, int h)
{
    canvas.Brush.SetColor(kGround);
    canvas.FillRect(TRect{0, 0, w, h});
    canvas.Pen.Color = kTrace;
    for (int k = 0; k < 24; ++k) {
        const double a = k * 3.14159265358979 / 12.0;
        canvas.MoveTo(w / 4, h / 2);
        canvas.LineTo(w / 4 + int(std::lround(std::cos(a) * 50)), h / 2 + int(std::lround(std::sin(a) * 50)));
    }
    std::vector<int> xs, ys;
    for (int x = w / 2; x < w - 10; ++x) {
        xs.push_back(x);
        ys.push_back(h / 2 + int(std::lround(std::sin(x * 0.09) * (x % 7 == 0 ? 60 : 40))));
    }
    const std::size_t ends[] = {xs.size()};
    canvas.DrawPolylines(xs.data(), ys.data(), ends, 1);
    for (int x = 10; x < 60; x += 3)
        canvas.SetPixel(x, 8, kTrace);
    canvas.Brush.SetColor(kTrace);
    canvas.FillRect(TRect{w - 8, 20, w - 5, h - 20});
    canvas.FillRect(TRect{w - 7, 30, w - 6, 40}); // over the bar: the two fill as one
    canvas.SetClipRect(TRect{20, h - 40, w - 20, h - 5});
    canvas.MoveTo(-2000000000, h - 30);
    canvas.LineTo(2000000000, h - 10);
    canvas.MoveTo(w / 3, -2000000000);
    canvas.LineTo(w / 3 + 10, 2000000000);
    canvas.ResetClip();
}

} // namespace

TEST(CanvasRecording, DescribesEachPrimitiveAsItsPixelsLieAndJoinsTheStepsOfAChain)
{
    QImage image(100, 60, QImage::Format_RGB32);
    TCanvas canvas(&image);
    TCanvasRecording recording(100, 60);
    canvas.SetRecording(&recording);
    canvas.SetOrigin(5, 3);

    canvas.Brush.SetColor(clRed);
    canvas.FillRect(TRect{-20, 0, 10, 4}); // cut at the picture's left edge
    canvas.Pen.Color = clBlue;
    canvas.MoveTo(0, 10);
    canvas.LineTo(10, 10);
    canvas.LineTo(20, 14);
    canvas.LineTo(30, 10);
    canvas.MoveTo(40, 20); // a line of its own, straight: the pixels it lit
    canvas.LineTo(40, 25);
    canvas.SetPixel(7, 7, clLime);
    canvas.SetPixel(9, 7, clLime);
    canvas.SetClipRect(TRect{0, 30, 50, 40});
    canvas.MoveTo(-2000000000, 35);
    canvas.LineTo(2000000000, 37);

    const auto& g = recording.Groups();
    ASSERT_EQ(g.size(), 4u);
    EXPECT_EQ(g[0].What, Kind::Fill);
    EXPECT_EQ(g[0].Rects, (std::vector<TRect>{{0, 3, 15, 7}}));
    EXPECT_EQ(g[0].Color, clRed);

    ASSERT_EQ(g[1].What, Kind::Stroke);
    EXPECT_FALSE(g[1].Clip);
    EXPECT_EQ(g[1].Points, (std::vector<Point>{{5.5, 13.5}, {15.5, 13.5}, {25.5, 17.5}, {35.5, 13.5}, {45.5, 23.5},
                               {45.5, 28.5}}));
    EXPECT_EQ(g[1].Ends, (std::vector<std::size_t>{4, 6}));
    const TStrokeParts parts = SplitStroke(g[1]);
    EXPECT_EQ(parts.Rects, (std::vector<TRect>{{45, 23, 46, 28}})); // rows 23 to 27, the end left out
    EXPECT_EQ(parts.Ends, (std::vector<std::size_t>{4}));

    EXPECT_EQ(g[2].Rects, (std::vector<TRect>{{12, 10, 13, 11}, {14, 10, 15, 11}}));

    // A line from far off comes into the file cut near its clip, which the group carries.
    ASSERT_EQ(g[3].What, Kind::Stroke);
    EXPECT_EQ(g[3].Clip, (TRect{5, 33, 55, 43}));
    for (const Point& p : g[3].Points)
        EXPECT_TRUE(p.X > 0.0 && p.X < 60.0 && p.Y > 30 && p.Y < 46) << p.X << "," << p.Y;
    EXPECT_EQ(recording.Missing(), "");
}

TEST(CanvasRecording, TextIsRecordedWhereItsGlyphsStandAndWhatItCannotDescribeIsNamed)
{
    QImage image(200, 40, QImage::Format_RGB32);
    TCanvas canvas(&image);
    TCanvasRecording recording(200, 40);
    canvas.SetRecording(&recording);
    canvas.Brush.SetStyle(bsClear);
    canvas.Font.Color = clSilver;
    TRect at{10, 5, 190, 30};
    canvas.DrawText("1 FS\tx", at, DT_EXPANDTABS | DT_NOPREFIX);

    const QFont font("Liberation Sans");
    QFont sized = font;
    sized.setPixelSize(11);
    const int ascent = QFontMetrics(sized).ascent();
    const auto& g = recording.Groups();
    ASSERT_EQ(g.size(), 2u); // a run each side of the tab
    EXPECT_EQ(g[0].What, Kind::Text);
    EXPECT_EQ(g[0].Text.Text, "1 FS");
    EXPECT_EQ(g[0].Text.X, 10);
    EXPECT_EQ(g[0].Text.Baseline, 5 + ascent);
    EXPECT_EQ(g[0].Text.Family, "Liberation Sans");
    EXPECT_EQ(g[0].Text.PixelSize, 11);
    EXPECT_EQ(g[0].Color, clSilver);
    EXPECT_FALSE(g[0].Clip); // it lies inside its rectangle
    EXPECT_EQ(g[1].Text.Text, "x");
    EXPECT_GT(g[1].Text.X, g[0].Text.X);

    canvas.FloodFill(1, 1, clBlack, fsSurface);
    canvas.Brush.SetColor(clRed);
    canvas.Brush.SetStyle(bsCross);
    canvas.FillRect(TRect{0, 0, 5, 5});
    EXPECT_EQ(recording.Missing(), "a flood fill, a hatched brush");
}

TEST(Figure, TheVectorFilesRenderedBackAreThePngUpToAntialiasing)
{
    const int w = 400, h = 200;
    TFigure figure(w, h, clBtnFace);
    ASSERT_TRUE(figure.Ok());
    PaintTraces(figure.Canvas(), w, h);
    const QImage& png = figure.Image();
    QTemporaryDir dir;
    const std::optional<std::string> pdf = figure.Pdf();
    ASSERT_TRUE(pdf);
    EXPECT_TRUE(pdf->starts_with("%PDF-"));
    const std::string svg = figure.Svg();
    for (const auto& [name, rendered] : {std::pair{"svg", RenderSvg(WriteBytes(dir, "f.svg", svg), w, h)},
             std::pair{"pdf", RenderPdf(WriteBytes(dir, "f.pdf", *pdf), w, h)}}) {
        SCOPED_TRACE(name);
        const TraceComparison c = CompareTrace(png, rendered, Rgb(kTrace), Rgb(kGround));
        EXPECT_GT(c.InPng, 1000);
        EXPECT_EQ(c.MissingInVector, 0) << c.First;
        EXPECT_EQ(c.StrayInVector, 0) << c.First;
        // The bar and the dots are the same pixels, but for the shade that a reader's
        // antialiasing may give a fill's edges.
        const auto holds = [&](int x, int y, double trace) {
            return std::fabs(MixOf(rendered.pixel(x, y), Rgb(kTrace), Rgb(kGround)).Trace - trace) <= 0.2;
        };
        for (int y = 20; y < h - 20; ++y)
            for (int x = w - 8; x < w - 5; ++x)
                ASSERT_TRUE(holds(x, y, 1.0)) << x << "," << y;
        for (int x = 10; x < 60; ++x)
            ASSERT_TRUE(holds(x, 8, x % 3 == 1 ? 1.0 : 0.0)) << x;
    }
    // Nothing far off reaches the file: every number in it is a pixel or two from the picture.
    EXPECT_EQ(svg.find("2000000"), std::string::npos);
}

TEST(Figure, TextIsTextInBothFiles)
{
    TFigure figure(300, 40, clBlack);
    TCanvas& canvas = figure.Canvas();
    canvas.Brush.SetStyle(bsClear);
    canvas.Font.Color = clWhite;
    TRect at{4, 4, 296, 36};
    canvas.DrawText("alias 14.1 kHz <&> 2 \u00b5s", at, DT_NOPREFIX);
    const std::string svg = figure.Svg();
    EXPECT_NE(svg.find(">alias 14.1 kHz &lt;&amp;&gt; 2 \u00b5s</text>"), std::string::npos) << svg;
    QTemporaryDir dir;
    const std::string text = PdfText(WriteBytes(dir, "t.pdf", figure.Pdf().value()));
    EXPECT_NE(text.find("alias 14.1 kHz <&> 2 \u00b5s"), std::string::npos) << text;
}
