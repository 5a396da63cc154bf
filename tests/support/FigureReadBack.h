#pragma once
// Vector figures read back as a reader shows them: an SVG rendered by rsvg-convert, a PDF by
// pdftoppm at 72 dots per inch (a point to a pixel), its text by pdftotext; and a trace
// compared with the PNG's: every pixel of the trace in the PNG has one of the trace in the
// rendering within a pixel, and the other way round. A rendering's pixel belongs to the
// trace where it is a mix of the trace's colour and the ground, at least a third of the
// trace (antialiasing shades a line's edges), nearer that mix than any grey (the shades of
// grey texts' glyphs) unless the trace is grey itself.
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

// Runs a reader's program to its end; its standard output, or empty where it failed.
inline QByteArray RunReader(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    const bool ended = p.waitForFinished(60000);
    EXPECT_TRUE(ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// The file's bytes written where the readers can open them.
inline QString WriteBytes(const QTemporaryDir& dir, const QString& name, const std::string& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), qint64(bytes.size()));
    return path;
}

inline QImage RenderSvg(const QString& svgPath, int width, int height)
{
    const QByteArray png = RunReader(QStringLiteral("rsvg-convert"),
        {"-w", QString::number(width), "-h", QString::number(height), "-f", "png", svgPath});
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}

inline QImage RenderPdf(const QString& pdfPath, int width, int height)
{
    const QByteArray png = RunReader(QStringLiteral("pdftoppm"),
        {"-r", "72", "-scale-to-x", QString::number(width), "-scale-to-y", QString::number(height), "-png",
            "-singlefile", pdfPath});
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}

inline std::string PdfText(const QString& pdfPath)
{
    return RunReader(QStringLiteral("pdftotext"), {pdfPath, "-"}).toStdString();
}

// How much of the trace's colour (0xRRGGBB) a pixel holds over the ground, 0 to 1, how far
// it lies from any mix of the two, and how far from any grey (0 to 441).
struct Mix {
    double Trace = 0.0;
    double Off = 0.0;
    double OffGrey = 0.0;
};
inline Mix MixOf(std::uint32_t pixel, std::uint32_t trace, std::uint32_t ground)
{
    const auto channels = [](std::uint32_t rgb) {
        return std::array<double, 3>{double((rgb >> 16) & 255), double((rgb >> 8) & 255), double(rgb & 255)};
    };
    const auto t = channels(trace), g = channels(ground), p = channels(pixel);
    const std::array<double, 3> d{t[0] - g[0], t[1] - g[1], t[2] - g[2]};
    const std::array<double, 3> q{p[0] - g[0], p[1] - g[1], p[2] - g[2]};
    const double a = (q[0] * d[0] + q[1] * d[1] + q[2] * d[2]) / (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const double mean = (p[0] + p[1] + p[2]) / 3.0;
    return Mix{a, std::hypot(q[0] - a * d[0], q[1] - a * d[1], q[2] - a * d[2]),
        std::hypot(p[0] - mean, p[1] - mean, p[2] - mean)};
}

struct TraceComparison {
    int InPng = 0;           // the trace's pixels in the PNG
    int MissingInVector = 0; // of them, those with no pixel of the trace within one in the rendering
    int StrayInVector = 0;   // the rendering's pixels of the trace with none of the PNG's within one
    std::string First;       // where the first of either lies
};

// The trace of colour `trace` (0xRRGGBB) on the ground `ground`.
inline TraceComparison CompareTrace(const QImage& png, const QImage& vector, std::uint32_t trace, std::uint32_t ground)
{
    TraceComparison c;
    if (png.size() != vector.size()) {
        c.First = "the rendering is not the PNG's size";
        c.MissingInVector = 1;
        return c;
    }
    const int w = png.width(), h = png.height();
    const auto inPng = [&](int x, int y) { return (png.pixel(x, y) & 0xFFFFFFu) == (trace & 0xFFFFFFu); };
    const bool greyTrace = MixOf(trace, trace, ground).OffGrey < 1.0;
    const auto inVector = [&](int x, int y) {
        const Mix m = MixOf(vector.pixel(x, y), trace, ground);
        return m.Trace >= 1.0 / 3.0 && m.Off <= 40.0 && (greyTrace || m.Off < 0.5 * m.OffGrey);
    };
    const auto near = [&](int x, int y, auto&& in) {
        for (int v = std::max(y - 1, 0); v <= std::min(y + 1, h - 1); ++v)
            for (int u = std::max(x - 1, 0); u <= std::min(x + 1, w - 1); ++u)
                if (in(u, v))
                    return true;
        return false;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool p = inPng(x, y);
            c.InPng += p;
            const bool missing = p && !near(x, y, inVector);
            const bool stray = !p && inVector(x, y) && !near(x, y, inPng);
            c.MissingInVector += missing;
            c.StrayInVector += stray;
            if ((missing || stray) && c.First.empty())
                c.First = (missing ? "missing at " : "stray at ") + std::to_string(x) + "," + std::to_string(y);
        }
    return c;
}
