// corvelle-render's figures in PNG, SVG and PDF, and its themes, as a teacher makes them.
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ToolRun.h"
#include "support/FigureReadBack.h"

#include <string>

namespace {

using Result = ToolResult;

// Runs the render tool through Render with an output path in a temporary folder, then judges the
// exit status and the file left there. Files are checked by their leading bytes, by text found in
// them, or by pixels, where outside reader programs first turn SVG and PDF into images of the
// PNG's size. Each test has a fixture and so a folder of its own, which lets file names recur
// between tests.
class RenderFigure : public ::testing::Test {
protected:
    QString Out(const QString& name) const { return dir_.filePath(name); }
    // A file that cannot be opened fails the test but does not end it: the result is then empty,
    // so checks for leading bytes fail as well.
    QByteArray Read(const QString& name) const
    {
        QFile f(Out(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        return f.readAll();
    }
    QTemporaryDir dir_;
};

} // namespace

TEST_F(RenderFigure, TheFormatIsTheExtensionsOrTheOptionsForEveryView)
{
    struct Case {
        QString file;
        QStringList format;
        QByteArray magic;
    };
    const Case cases[] = {
        {"f.png", {}, "\x89PNG\r\n"},
        {"f.svg", {}, "<?xml"},
        {"F.PDF", {}, "%PDF-"},
        {"f.figure", {"--format", "svg"}, "<?xml"},
        {"f.pdf", {"--format", "pdf"}, "%PDF-"},
        {"f.figure", {}, "\x89PNG\r\n"}, // a name of no format's: PNG, as always
    };
    // Within a view f.figure is written twice, first as SVG and then as PNG, so the last case also
    // needs the earlier file replaced.
    for (const char* view : {"main", "lab", "spectrum", "both"})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(view) + " " + c.file.toStdString());
            const Result r = Render(QStringList{"--view", view, "--size", "300x200", "-o", Out(c.file)} << c.format);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(Read(c.file).startsWith(c.magic));
        }
}

TEST_F(RenderFigure, TheVectorFilesHoldTheLabelsAsTextAndTheTracesOfThePng)
{
    // The label follows from folding: 44.1 kHz - 30 kHz = 14.1 kHz.
    const QStringList alias{"--frequency", "30e3", "--view", "spectrum", "--filter", "zoh", "--size", "640x240"};
    ASSERT_EQ(Render(QStringList(alias) << "-o" << Out("a.svg")).status, 0);
    ASSERT_EQ(Render(QStringList(alias) << "-o" << Out("a.pdf")).status, 0);
    EXPECT_TRUE(Read("a.svg").contains(">alias 14.1 kHz</text>"));
    EXPECT_NE(PdfText(Out("a.pdf")).find("alias 14.1 kHz"), std::string::npos);

    // The samples' bars of the main viewport, alone, in each format.
    const QStringList bars{"--bits", "4", "--show", "digital", "--size", "500x160", "-o"};
    for (const char* name : {"b.png", "b.svg", "b.pdf"})
        ASSERT_EQ(Render(QStringList(bars) << Out(name)).status, 0) << name;
    const QImage png = QImage(Out("b.png")).convertToFormat(QImage::Format_RGB32);
    for (const QImage& rendered : {RenderSvg(Out("b.svg"), 500, 160), RenderPdf(Out("b.pdf"), 500, 160)}) {
        // Blue bars on black: a pixel 0x000055 is 85/255, just the third that counts, while a grey
        // 0x808080 lies 181 from the mix, beyond the limit of 40. The count of blue pixels keeps
        // an empty picture from passing with no differences.
        const TraceComparison c = CompareTrace(png, rendered, 0x0000FF, 0x000000);
        EXPECT_GT(c.InPng, 1000);
        EXPECT_EQ(c.MissingInVector + c.StrayInVector, 0) << c.First;
    }
}

TEST_F(RenderFigure, ADenseSpansSvgStaysUnderTwoMegabytes)
{
    const Result r
        = Render({"--cycles", "1e7", "--show", "input,digital,output,error", "-o", Out("dense.svg")});
    EXPECT_EQ(r.status, 0) << r.err;
    const QByteArray svg = Read("dense.svg");
    EXPECT_TRUE(svg.startsWith("<?xml"));
    // 2 << 20 is 2097152 bytes, about a fifth of a byte per cycle, so the file cannot hold points
    // for each cycle. An empty file would pass here, hence the check of its start.
    EXPECT_LT(svg.size(), 2 << 20);
}

TEST_F(RenderFigure, TheLightThemeIsOnWhiteAndTheDarkOneIsThePictureOfBefore)
{
    for (const char* view : {"main", "lab", "spectrum"}) {
        SCOPED_TRACE(view);
        const QStringList args{"--view", view, "--size", "320x200", "-o"};
        ASSERT_EQ(Render(QStringList(args) << Out("plain.png")).status, 0);
        ASSERT_EQ(Render(QStringList(args) << Out("dark.png") << "--theme" << "dark").status, 0);
        ASSERT_EQ(Render(QStringList(args) << Out("light.png") << "--theme" << "light").status, 0);
        // Compares whole files, so two runs with equal settings must give identical bytes.
        EXPECT_EQ(Read("dark.png"), Read("plain.png"));
        const QImage light(Out("light.png"));
        EXPECT_EQ(light.pixel(0, 0) & 0xFFFFFFu, 0xFFFFFFu);
        EXPECT_EQ(light.pixel(319, 199) & 0xFFFFFFu, 0xFFFFFFu);
    }
}

TEST_F(RenderFigure, AFaultWritesTheVectorFileAsFarAsItWasDrawn)
{
    for (const char* name : {"z.svg", "z.pdf"}) {
        const Result r = Render({"--view", "lab", "--cycles", "0", "-o", Out(name)});
        // The fault must show in the status and message even though a file is written.
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("Floating point division by zero"), std::string::npos) << r.err;
        EXPECT_FALSE(Read(name).isEmpty());
    }
}
