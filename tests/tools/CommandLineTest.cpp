// The three programs' command lines as a user and help2man meet them: --help and --version
// on standard output with status 0, before any display is needed, the help fitting an
// 80-column terminal; a wrong option gets a message on standard error and status 2; nothing
// is written in either case.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ToolRun.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Program {
    const char* name;
    const char* path;
    const char* usage;
    int writeFailure; // the status when standard output cannot be written
};

const Program kPrograms[] = {
    {"corvelle", CORVELLE_PROGRAM, "Usage: corvelle [OPTION] [FILE.corvelle]", 1},
    {"corvelle-render", CORVELLE_RENDER, "Usage: corvelle-render [OPTION]... -o FILE", 3},
    {"corvelle-gallery", CORVELLE_GALLERY, "Usage: corvelle-gallery [OPTION]... [FILE]", 1},
};

using Result = ToolResult;

// Runs the program in the folder given, by default where no display can be opened: a
// program that tried to open its window would end with status 1.
Result Start(const QTemporaryDir& dir, const char* path, const QStringList& args, const char* platform = "xcb",
    const QString& standardOutput = {})
{
    QProcess p;
    if (!standardOutput.isEmpty())
        p.setStandardOutputFile(standardOutput);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", platform);
    // Only a sanitizer build reads this: the system libraries' known leaks (fontconfig's,
    // when the gallery draws its captions) are not the program's.
    env.insert("LSAN_OPTIONS", "suppressions=" CORVELLE_SOURCE_DIR "/tests/smoke/lsan-suppressions.txt");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    return RunTool(p, path, args);
}

QStringList Files(const QTemporaryDir& dir) { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The lines of text wider than 79 columns, which an 80-column terminal would wrap: one
// column a character, a character being a UTF-8 lead byte.
std::vector<std::string> WideLines(const std::string& text)
{
    std::vector<std::string> wide;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        const auto columns = std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; });
        if (columns > 79)
            wide.push_back(line);
        start = end + 1;
    }
    return wide;
}

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutput)
{
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.name);
        QTemporaryDir dir;
        const Result help = Start(dir, program.path, {"--help"});
        EXPECT_EQ(help.status, 0) << help.err;
        EXPECT_EQ(FirstLine(help.out), program.usage);
        EXPECT_NE(help.out.find("--version"), std::string::npos);
        EXPECT_EQ(WideLines(help.out), std::vector<std::string>());
        EXPECT_EQ(help.err, "");
        EXPECT_EQ(Start(dir, program.path, {"-h"}).out, help.out);

        const Result version = Start(dir, program.path, {"--version"});
        EXPECT_EQ(version.status, 0) << version.err;
        EXPECT_EQ(FirstLine(version.out), std::string(program.name) + " " + CORVELLE_VERSION);
        EXPECT_NE(version.out.find("MIT"), std::string::npos) << version.out;
        EXPECT_EQ(WideLines(version.out), std::vector<std::string>());
        EXPECT_EQ(version.err, "");
        // The first of them answers, whatever follows.
        EXPECT_EQ(Start(dir, program.path, {"--version", "--bogus"}).out, version.out);

        EXPECT_EQ(Files(dir), QStringList()) << "a file was written";
    }
}

// A full disk under --help or --version (or the readouts) is a failure with the system's
// reason, never a success.
TEST(CommandLine, AnAnswerThatCannotBeWrittenFails)
{
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    for (const Program& program : kPrograms)
        for (const QStringList& args : {QStringList{"--help"}, QStringList{"--version"}}) {
            SCOPED_TRACE(std::string(program.name) + " " + args.join(' ').toStdString());
            QTemporaryDir dir;
            const Result r = Start(dir, program.path, args, "xcb", "/dev/full");
            EXPECT_EQ(r.status, program.writeFailure);
            EXPECT_EQ(r.err, std::string(program.name) + ": write error: No space left on device\n");
        }
    QTemporaryDir dir;
    const Result measure = Start(dir, CORVELLE_RENDER, {"--measure"}, "xcb", "/dev/full");
    EXPECT_EQ(measure.status, 3);
    EXPECT_EQ(measure.err, "corvelle-render: write error: No space left on device\n");
}

TEST(CommandLine, AWrongOptionIsRefusedWithStatusTwo)
{
    struct Case {
        QStringList args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--help=foo"}, "--help takes no value"},
        {{"--version="}, "--version takes no value"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"-x"}, "unknown option -x"},
        {{"--helpme"}, "unknown option --helpme"},
    };
    for (const Program& program : kPrograms)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(program.name) + " " + c.args.join(' ').toStdString());
            QTemporaryDir dir;
            const Result r = Start(dir, program.path, c.args);
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.out, "");
            EXPECT_TRUE(r.err.starts_with(std::string(program.name) + ": " + c.message)) << r.err;
            EXPECT_NE(r.err.find(std::string(program.name) + " --help"), std::string::npos) << r.err;
            EXPECT_EQ(Files(dir), QStringList());
        }
}

// The program's one argument is a set-up file, read before any display is opened: one that
// is not there, or a second argument, ends it with a line of its own.
TEST(CommandLine, TheProgramTakesOneSetupFileAndSaysWhatIsWrongInOneLine)
{
    QTemporaryDir dir;
    QFile setup(dir.filePath("lesson.corvelle"));
    ASSERT_TRUE(setup.open(QIODevice::WriteOnly));
    setup.write("{\"version\": 1}\n");
    setup.close();
    for (const QStringList& args : {QStringList{"stray"}, QStringList{"--bogus", "--help"},
             QStringList{"lesson.corvelle", "lesson.corvelle"}, QStringList{"--", "-lesson.corvelle"},
             QStringList{"--lab=yes"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Result r = Start(dir, CORVELLE_PROGRAM, args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
}

// The screenshot tool, which makes the pictures in docs/ and is not installed, answers its
// command line otherwise; its help fits the same terminal.
TEST(CommandLine, TheScreenshotToolsHelpFitsAnEightyColumnTerminal)
{
    QTemporaryDir dir;
    const Result help = Start(dir, CORVELLE_SCREENSHOT, {"--help"});
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_TRUE(help.out.starts_with("Usage: corvelle-screenshot ")) << help.out;
    EXPECT_EQ(WideLines(help.out), std::vector<std::string>());
}

TEST(CommandLine, TheGalleryWritesOneFileAndNeverAnOptionsName)
{
    QTemporaryDir dir;
    const Result two = Start(dir, CORVELLE_GALLERY, {"a.png", "b.png"});
    EXPECT_EQ(two.status, 2);
    EXPECT_NE(two.err.find("more than one file"), std::string::npos) << two.err;
    EXPECT_EQ(Files(dir), QStringList());

    // After "--" a name that starts with "-" is the file.
    const Result dashed = Start(dir, CORVELLE_GALLERY, {"--", "--help"}, "offscreen");
    EXPECT_EQ(dashed.status, 0) << dashed.err;
    EXPECT_EQ(Files(dir), QStringList{"--help"});
    QFile png(dir.filePath("--help"));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    EXPECT_TRUE(png.read(8).startsWith("\x89PNG"));
}

} // namespace
