// corvelle-render run as a teacher would run it.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kBlack = 0x000000, kBlue = 0x0000FF, kLime = 0x00FF00, kFace = 0xC0C0C0;

struct Result {
    int status = -1;
    std::string out, err;
};

Result Render(const QStringList& args)
{
    QProcess p;
    p.start(CORVELLE_RENDER, args);
    EXPECT_TRUE(p.waitForFinished(60000));
    Result r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

std::uint32_t Rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// The PNG's header: width, height, bit depth and colour type (2: RGB).
struct PngHeader {
    std::uint32_t width = 0, height = 0;
    int depth = 0, colorType = -1;
};

PngHeader ReadHeader(const QString& path)
{
    QFile f(path);
    PngHeader h;
    if (!f.open(QIODevice::ReadOnly))
        return h;
    const QByteArray b = f.read(26);
    if (b.size() < 26 || !b.startsWith("\x89PNG\r\n\x1a\n") || b.mid(12, 4) != "IHDR")
        return h;
    const auto u32 = [&](int at) {
        return std::uint32_t(std::uint8_t(b[at])) << 24 | std::uint32_t(std::uint8_t(b[at + 1])) << 16
            | std::uint32_t(std::uint8_t(b[at + 2])) << 8 | std::uint32_t(std::uint8_t(b[at + 3]));
    };
    h.width = u32(16);
    h.height = u32(20);
    h.depth = std::uint8_t(b[24]);
    h.colorType = std::uint8_t(b[25]);
    return h;
}

// Pixels that are not ground (black) or axis (blue on the middle row).
int NotGroundOrAxis(const QImage& image, int axis)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += Rgb(image, x, y) != (y == axis ? kBlue : kBlack);
    return n;
}

class RenderTool : public ::testing::Test {
protected:
    QString Out(const char* name = "out.png") const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

} // namespace

TEST_F(RenderTool, WritesTheDefaultPictureAsAnRgbPng)
{
    const Result r = Render({"-o", Out()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const PngHeader h = ReadHeader(Out());
    EXPECT_EQ(h.width, 624u);
    EXPECT_EQ(h.height, 180u);
    EXPECT_EQ(h.depth, 8);
    EXPECT_EQ(h.colorType, 2);

    const QImage image(Out());
    ASSERT_FALSE(image.isNull());
    // Left of the first positive bar: the axis, the black ground beneath it, and the lime
    // input rising from the axis toward the first peak.
    EXPECT_EQ(Rgb(image, 5, 90), kBlue);
    EXPECT_EQ(Rgb(image, 5, 170), kBlack);
    bool lime = false;
    for (int y = 0; y < 90; ++y)
        lime |= Rgb(image, 5, y) == kLime;
    EXPECT_TRUE(lime);

    // The figure in the documentation is this very picture.
    const QImage committed(QString(CORVELLE_SOURCE_DIR) + "/docs/viewport-default.png");
    ASSERT_FALSE(committed.isNull());
    EXPECT_EQ(committed.convertToFormat(QImage::Format_RGB32), image.convertToFormat(QImage::Format_RGB32));
}

TEST_F(RenderTool, TakesTheFieldsAsTypedAndTheSwitchesAndSize)
{
    Result r = Render({"--show", "none", "--size", "100x51", "--output", Out()});
    EXPECT_EQ(r.status, 0) << r.err;
    QImage image(Out());
    ASSERT_EQ(image.size(), QSize(100, 51));
    EXPECT_EQ(NotGroundOrAxis(image, 25), 0);

    // A zero amplitude puts every sample at 0: no bar, and the input lies on the axis.
    r = Render({"--amplitude=0", "--show=digital,input", "--size=624x180", "-o", Out()});
    EXPECT_EQ(r.status, 0) << r.err;
    image = QImage(Out());
    int limeOnAxis = 0;
    for (int x = 0; x < 624; ++x)
        limeOnAxis += Rgb(image, x, 90) == kLime;
    EXPECT_GT(limeOnAxis, 600);
    for (int y = 0; y < 180; ++y) {
        if (y == 90)
            continue;
        for (int x = 0; x < 624; ++x)
            ASSERT_EQ(Rgb(image, x, y), kBlack) << x << "," << y;
    }

    // Values that start with a minus sign are values, not options.
    r = Render({"--phase", "-90", "--cycles", "-10", "--show", "input", "-o", Out()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(NotGroundOrAxis(QImage(Out()), 90), 0); // a negative span draws no trace
}

TEST_F(RenderTool, AFaultIsReportedAndWritesWhatWasDrawn)
{
    const struct {
        QStringList args;
        std::string message;
        bool written;
        int notGroundOrAxis; // -1: nothing was painted, the window's grey shows
    } cases[] = {
        {{"--frequency", "0"}, "Floating point division by zero", false, 0},
        {{"--phase", "1e400"}, "Floating point overflow", false, 0},
        {{"--sample-rate", "0"}, "Floating point division by zero", true, -1},
        {{"--cycles", "0"}, "Floating point division by zero", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QFile::remove(Out());
        const Result r = Render(QStringList(c.args) << "-o" << Out());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.message + "\n");
        EXPECT_EQ(QFile::exists(Out()), c.written);
        if (!c.written)
            continue;
        const QImage image(Out());
        ASSERT_EQ(image.size(), QSize(624, 180));
        if (c.notGroundOrAxis < 0) {
            for (int y = 0; y < 180; y += 7)
                for (int x = 0; x < 624; x += 5)
                    ASSERT_EQ(Rgb(image, x, y), kFace);
        } else {
            EXPECT_EQ(NotGroundOrAxis(image, 90), c.notGroundOrAxis);
        }
    }
}

TEST_F(RenderTool, RefusesWhatItDoesNotUnderstandAndWritesNothing)
{
    const std::vector<QStringList> cases = {
        {"--bogus"},
        {"stray"},
        {"--size", "0x10"},
        {"--size", "16385x10"},
        {"--size", "10x"},
        {"--size", "x10"},
        {"--size", "axb"},
        {"--size", "+10x10"},
        {"--size", "10x10x"},
        {"--show", "input,,digital"},
        {"--show", ""},
        {"--show", "sound"},
        {"--show", "none,input"},
        {"--show", "Input"},
        {"--phase"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Result r = Render(QStringList(args) << "-o" << Out());
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("Usage: corvelle-render"), std::string::npos) << r.err;
        EXPECT_FALSE(QFile::exists(Out()));
    }
    const Result noOutput = Render({"--phase", "45"});
    EXPECT_EQ(noOutput.status, 2);
    EXPECT_NE(noOutput.err.find("-o FILE"), std::string::npos);
    const Result trailingO = Render({"-o"});
    EXPECT_EQ(trailingO.status, 2);
}

TEST_F(RenderTool, HelpExplainsEveryOption)
{
    const Result r = Render({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* option : {"--sample-rate", "--frequency", "--amplitude", "--phase", "--cycles", "--bits",
             "--zoom", "--show", "--size", "-o", "--help", "input", "digital", "output", "error", "none"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    EXPECT_EQ(Render({"-h"}).out, r.out);
}

TEST_F(RenderTool, ReportsAFileItCannotWrite)
{
    const Result r = Render({"-o", dir_.filePath("no/such/folder/out.png")});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos);
}
