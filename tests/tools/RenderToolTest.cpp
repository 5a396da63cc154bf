// corvelle-render run as a teacher would run it.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ToolRun.h"

#include <csignal>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <set>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint32_t kBlack = 0x000000, kBlue = 0x0000FF, kLime = 0x00FF00, kFace = 0xC0C0C0;

using Result = ToolResult;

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

namespace {

// Runs the tool with arguments passed as bytes, as a shell passes them. `limit`, run in the
// child before the tool starts, sets the limits of the process. A tool that does not end
// within a minute is killed and counts as a hang.
Result RenderBytes(const std::vector<std::string>& args, const std::function<void()>& limit = {})
{
    QTemporaryDir capture;
    const std::string out = capture.filePath("stdout").toStdString(), err = capture.filePath("stderr").toStdString();
    std::vector<std::string> argv = {CORVELLE_RENDER};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& a : argv)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ::dup2(o, 1);
        ::dup2(e, 2);
        if (limit)
            limit();
        ::execv(pointers[0], pointers.data());
        ::_exit(127);
    }
    Result r;
    int status = 0;
    pid_t done = 0;
    for (int waited = 0; waited < 6000 && (done = ::waitpid(pid, &status, WNOHANG)) == 0; ++waited)
        ::usleep(10000);
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "the tool did not end";
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    QFile o(QString::fromStdString(out)), e(QString::fromStdString(err));
    if (o.open(QIODevice::ReadOnly))
        r.out = o.readAll().toStdString();
    if (e.open(QIODevice::ReadOnly))
        r.err = e.readAll().toStdString();
    return r;
}

// In the child: run as an unprivileged user from here on (nothing to do when the tests
// already run as one), so that permissions hold as they hold for a user.
void BecomeUnprivileged()
{
    if (::geteuid() != 0)
        return;
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
        ::_exit(126);
}

std::string ReadBytes(const std::string& path)
{
    QFile f(QFile::decodeName(path.c_str()));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("(none)");
}

// Every name in a folder, hidden ones too: a temporary file left behind shows here.
std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..")
                names.insert(e->d_name);
        ::closedir(d);
    }
    return names;
}

} // namespace

TEST_F(RenderTool, AFailedWriteSaysWhyAndLeavesTheOldFileOrNone)
{
    const std::string dir = dir_.path().toStdString();
    ::chmod(dir.c_str(), 0777); // the unprivileged runs write here too
    const std::string old = dir + "/existing.png", locked = dir + "/locked", readOnly = dir + "/read-only.png";
    const std::string oldBytes = "an older picture";
    const auto putOld = [&] {
        QFile f(QString::fromStdString(old));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(oldBytes.data(), static_cast<qint64>(oldBytes.size()));
    };
    ::mkdir(locked.c_str(), 0555);
    {
        QFile f(QString::fromStdString(readOnly));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(oldBytes.data(), static_cast<qint64>(oldBytes.size()));
    }
    ::chmod(readOnly.c_str(), 0444);
    const auto sizeLimit = [] {
        rlimit limit {34 * 1024, 34 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    const std::vector<std::string> big = {"--size", "2000x2000", "--cycles", "3", "--show", "input,digital,output,error"};

    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string path;
        std::function<void()> limit;
        std::string reason;
    } cases[] = {
        {"full device", {}, "/dev/full", {}, "No space left on device"},
        {"size limit over an old file", big, old, sizeLimit, "File too large"},
        {"directory", {}, dir, {}, "Is a directory"},
        {"missing folder", {}, dir + "/no/such/folder/out.png", {}, "No such file or directory"},
        {"read-only folder", {}, locked + "/out.png", BecomeUnprivileged, "Permission denied"},
        {"read-only file", {}, readOnly, BecomeUnprivileged, "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        putOld();
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", c.path});
        const Result r = RenderBytes(args, c.limit);
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.err, "corvelle-render: cannot write " + c.path + ": " + c.reason + "\n");
        EXPECT_EQ(ReadBytes(old), oldBytes);
        EXPECT_EQ(ReadBytes(readOnly), oldBytes);
        EXPECT_EQ(Names(dir), (std::set<std::string>{"existing.png", "locked", "read-only.png"}));
        EXPECT_EQ(Names(locked), std::set<std::string>{});
    }
    ::chmod(readOnly.c_str(), 0644);

    // Within the limit, the old file is replaced by the whole picture.
    const Result fits = RenderBytes({"-o", old}, sizeLimit);
    EXPECT_EQ(fits.status, 0) << fits.err;
    EXPECT_EQ(QImage(QString::fromStdString(old)).size(), QSize(624, 180));
}

TEST_F(RenderTool, NamesGoToTheSystemAsTheBytesGiven)
{
    const std::string dir = dir_.path().toStdString();
    // Two names that are not UTF-8 and differ only in the byte that is not.
    for (const std::string name : {"lat\xe9.png", "lat\xe8.png"}) {
        const Result r = RenderBytes({"-o", dir + "/" + name});
        EXPECT_EQ(r.status, 0) << r.err;
    }
    EXPECT_EQ(Names(dir), (std::set<std::string>{"lat\xe9.png", "lat\xe8.png"}));

    // A device is written in place: the picture can go down a pipe.
    const Result piped = RenderBytes({"--size", "10x10", "-o", "/dev/stdout"});
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(piped.out.starts_with("\x89PNG\r\n\x1a\n"));
}

TEST_F(RenderTool, EndsWhenItMayStartNoThread)
{
    // One process for the user, the tool itself: no worker thread can start, and the
    // picture must still be written (sizes from the help's example to the largest).
    const std::string dir = dir_.path().toStdString();
    ::chmod(dir.c_str(), 0777);
    const auto oneProcess = [] {
        BecomeUnprivileged();
        rlimit limit {1, 1};
        ::setrlimit(RLIMIT_NPROC, &limit);
        // The leak check at the end needs a thread of its own.
        ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    };
    for (const char* size : {"960x240", "4000x4000"}) {
        SCOPED_TRACE(size);
        const Result r = RenderBytes({"--size", size, "-o", dir + "/x.png"}, oneProcess);
        EXPECT_EQ(r.status, 0) << r.err;
        const PngHeader h = ReadHeader(dir_.filePath("x.png"));
        EXPECT_EQ(std::to_string(h.width) + "x" + std::to_string(h.height), size);
    }
}
