// Set-ups and experiments from the command line: corvelle-render writes the set-up its
// options make and renders one, the options after it changing it; every experiment that
// comes with the program renders; a teacher's own are listed beside them; and a file that
// is not a set-up is refused by both programs, naming the key, with nothing written.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ToolRun.h"
#include "model/Setup.h"
#include "support/WavWriter.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using Result = ToolResult;

// corvelle-render with a teacher's folder of the test's own (empty unless it puts files
// there), so that the user's experiments do not enter the test.
Result RenderWith(const QTemporaryDir& data, const QStringList& args, const QString& folder = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The tool looks for a teacher's own experiments in corvelle/experiments under this folder, so
    // pointing it at a fresh temporary folder gives each test an empty list to start from.
    env.insert("XDG_DATA_HOME", data.path());
    p.setProcessEnvironment(env);
    // With no folder given the tool inherits the test's own working folder, so a test that uses
    // relative file names has to pass one.
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    return RunTool(p, CORVELLE_RENDER, args);
}

// Writes text to path, making the folders above it first and replacing what was there. It returns
// void because ASSERT_TRUE needs that; a failed assertion leaves this helper and marks the test
// failed, but the calling test goes on.
void Put(const QString& path, const std::string& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.data(), qint64(text.size()));
}

// Reads the whole file as bytes. A file that cannot be opened gives "(missing)", so a comparison
// with expected text fails and the message shows why.
std::string Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(missing)");
}

// Splits text at newlines without keeping them. A newline at the end adds no empty last line, but
// an empty line in the middle is kept: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        // When no newline is left, find gives npos and min brings it down to the size, so an
        // unfinished last line is still taken and start then passes the end and stops the loop.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The names that --list-experiments gives, the first word of each line.
std::vector<std::string> ListedNames(const std::string& out)
{
    std::vector<std::string> names;
    for (const std::string& line : Lines(out))
        names.push_back(line.substr(0, line.find(' ')));
    // A line without a space gives npos here, so the whole line is taken as the name.
    return names;
}

// Takes the expected names from the source folder rather than from a list in the test, so an
// experiment added there is covered without a change here. Each name that the tool lists is then
// rendered to a picture and measured.
TEST(SetupTool, EveryShippedExperimentIsListedWithItsTitleAndRenders)
{
    QTemporaryDir data, out;
    const Result list = RenderWith(data, {"--list-experiments"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.err, "");
    QStringList files = QDir(CORVELLE_SOURCE_DIR "/data/experiments").entryList({"*.corvelle"}, QDir::Files);
    std::vector<std::string> expected;
    // ".corvelle" is nine characters long, so "artifact-80hz.corvelle" leaves "artifact-80hz".
    for (const QString& f : files)
        expected.push_back(f.chopped(9).toStdString());
    // The vectors are compared element by element, so the order counts too: the tool has to list
    // the experiments as QDir sorts the files, by name.
    EXPECT_EQ(ListedNames(list.out), expected);
    for (const std::string& line : Lines(list.out)) {
        const std::string name = line.substr(0, line.find(' '));
        SCOPED_TRACE(name);
        // The search starts just past the name and skips the padding; npos means that nothing but
        // spaces follows it.
        const auto title = line.find_first_not_of(' ', name.size());
        EXPECT_NE(title, std::string::npos) << "no title in \"" << line << "\"";
        const QString png = out.filePath(QString::fromStdString(name) + ".png");
        const Result r = RenderWith(data, {"--experiment", QString::fromStdString(name), "-o", png});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // These are the first four bytes of the PNG signature. The "(missing)" that Contents gives
        // for an absent file fails here as well.
        EXPECT_TRUE(Contents(png).starts_with("\x89PNG"));
        const Result m = RenderWith(data, {"--experiment", QString::fromStdString(name), "--measure"});
        EXPECT_EQ(m.status, 0) << m.err;
    }
}

// A set-up saved from options and rendered again gives the same readouts and the same
// pictures as the options themselves.
TEST(SetupTool, ASavedSetupGivesWhatItsOptionsGave)
{
    // The empty list checks the defaults. The seed in the fourth case is 2^64 - 1, the largest
    // 64-bit unsigned number, which would come back changed if it passed through a double on its
    // way to or from the file.
    const std::vector<QStringList> cases = {
        {},
        {"--sample-rate", "48e3", "--frequency", "10e3", "--bits", "24", "--filter", "linear"},
        {"--frequency", "30e3", "--filter", "butterworth", "--order", "6", "--cutoff", "15k", "--no-delay"},
        {"--sample-rate", "96k", "--frequency", "997", "--bits", "8", "--amplitude", "0.97", "--dither", "tpdf",
            "--seed", "18446744073709551615", "--shaping", "first", "--quantiser", "main"},
        {"--frequency", "1e3", "--filter", "chebyshev", "--ripple", "0.5", "--order", "3", "--error-zoom", "1e6",
            "--phase", "-90", "--cycles", "3", "--zoom", "2", "--show", "output,error"},
        {"--filter", "sinc", "--taps", "7", "--limit", "20k", "--log", "--traces", "samples,response"},
    };
    for (const QStringList& options : cases) {
        SCOPED_TRACE(options.join(' ').toStdString());
        QTemporaryDir data, dir;
        const QString file = dir.filePath("saved.corvelle");
        const Result save = RenderWith(data, QStringList(options) << "--save-setup" << file);
        ASSERT_EQ(save.status, 0) << save.err;
        EXPECT_EQ(save.out, "");
        const Result direct = RenderWith(data, QStringList(options) << "--measure");
        // None of the options are repeated here, so an option that the file failed to keep shows
        // as a different readout.
        const Result fromFile = RenderWith(data, {"--setup", file, "--measure"});
        ASSERT_EQ(direct.status, 0) << direct.err;
        EXPECT_EQ(fromFile.status, 0) << fromFile.err;
        EXPECT_EQ(fromFile.out, direct.out);
        for (const char* view : {"main", "lab", "spectrum"}) {
            SCOPED_TRACE(view);
            const QString a = dir.filePath("a.png"), b = dir.filePath("b.png");
            // a.png and b.png are used again for each view, so both renders must be asserted:
            // after a failed one, the comparison would read the pictures left from the view
            // before.
            ASSERT_EQ(RenderWith(data, QStringList(options) << "--view" << view << "--size" << "320x160" << "-o" << a)
                          .status,
                0);
            ASSERT_EQ(RenderWith(data, {"--setup", file, "--view", view, "--size", "320x160", "-o", b}).status, 0);
            // Compared inside EXPECT_TRUE because EXPECT_EQ would print the bytes of both pictures
            // when they differ.
            EXPECT_TRUE(Contents(a) == Contents(b)) << "the pictures differ";
        }
    }
}

// Each key of a set-up is written by the option of its name, and the table here names them all.
TEST(SetupTool, EveryKeyIsWrittenByTheOptionOfItsName)
{
    struct Case {
        QStringList option;
        std::string line; // as the file writes it
    };
    // The expected lines show two ways of writing a value. Sample rate, frequency, amplitude,
    // phase, cycles, bits and zoom stay strings as they were typed, so "48k" remains "48k"; the
    // other numeric options become JSON numbers with the suffix worked out, so 1.5M is 1500000 and
    // 500m is 0.5. A list given as "none" becomes an empty array.
    const std::vector<Case> cases = {
        {{"--sample-rate", "48k"}, "\"sample-rate\": \"48k\""},
        {{"--frequency", "6010"}, "\"frequency\": \"6010\""},
        {{"--amplitude", "0.5"}, "\"amplitude\": \"0.5\""},
        {{"--phase=-90"}, "\"phase\": \"-90\""},
        {{"--cycles", "75"}, "\"cycles\": \"75\""},
        {{"--bits", "16.5"}, "\"bits\": \"16.5\""},
        {{"--zoom", "4"}, "\"zoom\": \"4\""},
        {{"--show", "none"}, "\"show\": []"},
        {{"--filter", "zoh"}, "\"filter\": \"zoh\""},
        {{"--taps", "1024"}, "\"taps\": 1024"},
        {{"--order", "10"}, "\"order\": 10"},
        {{"--ripple", "0.1"}, "\"ripple\": 0.1"},
        {{"--cutoff", "1.5M"}, "\"cutoff\": 1500000"},
        {{"--no-delay"}, "\"no-delay\": true"},
        {{"--error-zoom", "1e12"}, "\"error-zoom\": 1e+12"},
        {{"--quantiser", "main"}, "\"quantiser\": \"main\""},
        {{"--dither", "rpdf"}, "\"dither\": \"rpdf\""},
        {{"--seed", "0"}, "\"seed\": 0"},
        {{"--shaping", "first"}, "\"shaping\": \"first\""},
        {{"--limit", "500m"}, "\"limit\": 0.5"},
        {{"--log"}, "\"log\": true"},
        {{"--traces", "none"}, "\"traces\": []"},
        {{"--theme", "light"}, "\"theme\": \"light\""},
        {{"--signal", "two-tone"}, "\"signal\": \"two-tone\""},
        {{"--harmonics", "1000"}, "\"harmonics\": 1000"},
        {{"--slope", "inverse-square"}, "\"slope\": \"inverse-square\""},
        {{"--which", "odd"}, "\"which\": \"odd\""},
        {{"--duty", "12.5"}, "\"duty\": 12.5"},
        {{"--second-frequency", "7k"}, "\"second-frequency\": 7000"},
        {{"--second-level", "-12"}, "\"second-level\": -12"},
        {{"--noise", "pink"}, "\"noise\": \"pink\""},
        {{"--input", "take.wav"}, "\"input\": \"take.wav\""},
        {{"--channel", "2"}, "\"channel\": 2"},
        {{"--anti-alias", "chebyshev"}, "\"anti-alias\": \"chebyshev\""},
        {{"--anti-alias-order", "10"}, "\"anti-alias-order\": 10"},
        {{"--anti-alias-cutoff", "3.5k"}, "\"anti-alias-cutoff\": 3500"},
        {{"--anti-alias-ripple", "0.5"}, "\"anti-alias-ripple\": 0.5"},
    };
    std::set<std::string> covered;
    QTemporaryDir data, dir;
    // Lies in the folder that the tool runs in below, so the relative name in the --input case
    // leads to it.
    wavwriter::Write(dir.filePath("take.wav").toStdString(), 2, 8000, {1, 2, 3, 4});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option.join(' ').toStdString());
        // Each case writes over the same file, so the status is asserted before the file is read;
        // otherwise the text of the case before could be checked instead.
        const QString file = dir.filePath("one.corvelle");
        // In the set-up's folder, where a recording named by a relative path is written so.
        const Result r = RenderWith(data, QStringList(c.option) << "--save-setup" << file, dir.path());
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string text = Contents(file);
        // Matches a whole line: two spaces of indent before it, and after it either a comma or,
        // for the last key, the closing brace. Without these ends "\"channel\": 2" would also be
        // found in a line that says 20.
        const bool line = text.find("\n  " + c.line + ",\n") != std::string::npos
            || text.ends_with("\n  " + c.line + "\n}\n");
        EXPECT_TRUE(line) << text;
        // Takes the key from between the first two quotes: in "\"taps\": 1024" the second quote is
        // at index 5, so four characters from index 1 give taps.
        covered.insert(c.line.substr(1, c.line.find('"', 1) - 1));
    }
    // Ties the table to the model's own list of keys: a key added to the set-up fails here until
    // it has a case above.
    for (std::string_view key : SetupKeys())
        EXPECT_TRUE(covered.count(std::string(key))) << "no case for \"" << key << "\"";
}

// A set-up saved with a recording names it beside itself and renders it from any working
// folder as --input and --channel do; one whose recording is gone is refused, naming the
// set-up and the recording, and writes nothing.
TEST(SetupTool, ASetupRendersItsRecordingFromItsOwnFolder)
{
    QTemporaryDir data, dir, elsewhere;
    ASSERT_TRUE(QDir(dir.path()).mkpath("sounds"));
    const QString sound = dir.filePath("sounds/take.wav");
    // Two interleaved channels of 800 frames that differ in shape and size, the first from -1000
    // to 999 and the second from -3000 to 2999, so that a readout taken from the wrong channel
    // does not match.
    std::vector<std::int16_t> frames;
    for (int n = 0; n < 800; ++n)
        frames.insert(frames.end(), {std::int16_t((n * 37) % 2000 - 1000), std::int16_t((n * 91) % 6000 - 3000)});
    wavwriter::Write(sound.toStdString(), 2, 8000, frames);
    // The recording is left out of the shared options because the two runs name it differently: by
    // a relative path when saving and by its full path when measuring directly.
    const QStringList options {"--sample-rate", "4e3", "--bits", "6", "--channel", "2"};
    const QString file = dir.filePath("class.corvelle");
    // Run in dir, where "sounds/take.wav" exists; the set-up is saved in the same folder, so the
    // relative name holds from there too.
    const Result save = RenderWith(data, QStringList(options) << "--input" << "sounds/take.wav" << "--save-setup" << file,
        dir.path());
    ASSERT_EQ(save.status, 0) << save.err;
    EXPECT_NE(Contents(file).find("\"input\": \"sounds/take.wav\",\n  \"channel\": 2,"), std::string::npos)
        << Contents(file);

    const Result direct = RenderWith(data, QStringList(options) << "--input" << sound << "--measure");
    // The folder elsewhere has no sounds in it, so this succeeds only if the path is taken from
    // the set-up's folder and not from the working folder.
    const Result fromFile = RenderWith(data, {"--setup", file, "--measure"}, elsewhere.path());
    ASSERT_EQ(direct.status, 0) << direct.err;
    EXPECT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_EQ(fromFile.out, direct.out);
    const Result mixed = RenderWith(data, {"--setup", file, "--channel", "0", "--measure"}, elsewhere.path());
    EXPECT_NE(mixed.out, direct.out) << "the channel after the set-up changes it";

    QFile::remove(sound);
    const QString png = elsewhere.filePath("x.png"), kept = elsewhere.filePath("kept.corvelle");
    // A file with known text stands where the set-up would be saved, so that a write can be told
    // from no write at all; the picture is checked by its absence.
    Put(kept, "what was there before\n");
    const Result gone = RenderWith(data, {"--setup", file, "--save-setup", kept, "-o", png}, elsewhere.path());
    EXPECT_EQ(gone.status, 2);
    // The set-up holds "sounds/take.wav", but the message gives the full path that it led to,
    // after the path of the set-up itself.
    const std::string says = file.toStdString() + ": " + sound.toStdString() + ": the file cannot be read";
    EXPECT_TRUE(gone.err.starts_with("corvelle-render: " + says)) << gone.err;
    EXPECT_FALSE(QFile::exists(png));
    EXPECT_EQ(Contents(kept), "what was there before\n");
    // The program refuses it too, before it opens a window.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With no display to reach and the xcb platform asked for, the program cannot open a window
    // here, so the refusal below has to come before that step.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "xcb");
    p.setProcessEnvironment(env);
    const Result program = RunTool(p, CORVELLE_PROGRAM, {file});
    EXPECT_EQ(program.status, 2);
    EXPECT_TRUE(program.err.starts_with("corvelle: " + says)) << program.err;
}

// A set-up replaces the whole state and not just the keys it holds. The file says nothing of bits
// or taps, yet the 8 and the 3 given before it are gone and the saved result has 16 and 128;
// --sample-rate and --order come after it and stay.
TEST(SetupTool, OptionsAfterTheSetupChangeItAndOptionsBeforeItAreReplaced)
{
    QTemporaryDir data, dir;
    const QString file = dir.filePath("lesson.corvelle");
    Put(file, R"({"version": 1, "frequency": "30e3", "filter": "zoh"})");
    const QString out = dir.filePath("out.corvelle");
    const Result r = RenderWith(data,
        {"--bits", "8", "--taps", "3", "--setup", file, "--sample-rate", "96e3", "--order", "2", "--save-setup", out});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = Contents(out);
    for (const char* line : {"\"frequency\": \"30e3\"", "\"filter\": \"zoh\"", "\"sample-rate\": \"96e3\"",
             "\"order\": 2", "\"bits\": \"16\"", "\"taps\": 128"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
}

// Puts three files in the teacher's folder: a new experiment, one with the name of a shipped one,
// and one with a value out of range. The last must be reported and left out without spoiling the
// listing of the others.
TEST(SetupTool, ATeachersExperimentsAreListedAndOneOfTheSameNameTakesThePlaceOfTheProgramsOwn)
{
    QTemporaryDir data, dir;
    const QString folder = data.filePath("corvelle/experiments");
    Put(folder + "/beats.corvelle",
        R"({"version": 1, "title": "Beats at 6.01 kHz", "question": "Q?", "answer": "A.", "frequency": "6010"})");
    Put(folder + "/artifact-80hz.corvelle",
        R"({"version": 1, "title": "My own artifact", "question": "Q?", "answer": "A.", "frequency": "6020"})");
    // The smallest number of taps allowed is 1, so this 0 makes the file invalid although its
    // title, question and answer are all there.
    Put(folder + "/broken.corvelle", R"({"version": 1, "title": "T", "question": "Q", "answer": "A", "taps": 0})");
    const Result list = RenderWith(data, {"--list-experiments"});
    // A broken file does not make the listing fail: the status stays 0 and the reason goes to the
    // error output, checked in full below.
    EXPECT_EQ(list.status, 0);
    const std::vector<std::string> lines = Lines(list.out);
    // The space after the name keeps a longer name with the same beginning from matching, and the
    // two spaces before the title make sure that the title is matched from its start.
    const auto has = [&lines](const std::string& start, const std::string& end) {
        return std::any_of(lines.begin(), lines.end(),
            [&](const std::string& l) { return l.starts_with(start + " ") && l.ends_with("  " + end); });
    };
    EXPECT_TRUE(has("beats", "Beats at 6.01 kHz")) << list.out;
    EXPECT_TRUE(has("artifact-80hz", "My own artifact")) << list.out;
    const std::vector<std::string> names = ListedNames(list.out);
    // Listing the shipped experiment beside the teacher's would give 2 here.
    EXPECT_EQ(std::count(names.begin(), names.end(), "artifact-80hz"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "broken"), 0);
    EXPECT_EQ(list.err,
        "corvelle-render: " + (folder + "/broken.corvelle").toStdString()
            + ": \"taps\": 0 is out of range: give a whole number from 1 to 1024\n");

    const QString saved = dir.filePath("saved.corvelle");
    // The listing proves only which title is shown. Saving the experiment shows which file is
    // really opened under that name: 6020 is the frequency in the teacher's.
    ASSERT_EQ(RenderWith(data, {"--experiment", "artifact-80hz", "--save-setup", saved}).status, 0);
    EXPECT_NE(Contents(saved).find("\"frequency\": \"6020\""), std::string::npos);
    // An experiment left out of the list cannot be opened by its name either, and is reported as
    // one that does not exist.
    const Result none = RenderWith(data, {"--experiment", "broken", "-o", dir.filePath("x.png")});
    EXPECT_EQ(none.status, 2);
    EXPECT_TRUE(none.err.starts_with("corvelle-render: there is no experiment \"broken\"")) << none.err;
    // Joined to the teacher's folder, this path would lead back to the valid beats.corvelle, so
    // the refusal is about the form of the name and not about a file that is absent.
    const Result path = RenderWith(data, {"--experiment", "../experiments/beats", "-o", dir.filePath("x.png")});
    EXPECT_EQ(path.status, 2) << "an experiment is named, not found by a path";
    EXPECT_FALSE(QFile::exists(dir.filePath("x.png")));
}

// Files that are not set-ups of this version: both programs refuse them with the file and
// the key or the reason named, status 2, and nothing written or changed.
TEST(SetupTool, HostileFilesAreRefusedByNameAndChangeNothing)
{
    struct Case {
        std::string text;
        std::string message; // after "PROGRAM: FILE: "
    };
    // Each text fails for a different reason: cut short, wrong type, unknown key, newer version,
    // out of range, not an object, too large. The last is 1 MiB of the letter x, sixteen times the
    // limit and not JSON either, so its message also shows that the size is judged before the
    // contents.
    const std::vector<Case> cases = {
        {"{\"version\": 1, \"frequency\": \"1e3\"", "the file is cut short: its JSON ends before the object is closed"},
        {"{\"version\": 1, \"taps\": \"many\"}", "\"taps\": \"many\" is not a number: give a whole number from 1 to 1024"},
        {"{\"version\": 1, \"frequncy\": \"1e3\"}", "unknown key \"frequncy\""},
        {"{\"version\": 7, \"frequency\": \"1e3\"}", "\"version\": 7 is newer than this program reads (version 1): open it with a newer Corvelle"},
        {"{\"version\": 1, \"order\": 11}", "\"order\": 11 is out of range: give a whole number from 1 to 10"},
        {"[1, 2, 3]", "the file holds a list, not a JSON object: not a set-up"},
        {std::string(1 << 20, 'x'), "the file is larger than 64 KiB: not a set-up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        QTemporaryDir data, dir;
        const QString bad = dir.filePath("bad.corvelle"), kept = dir.filePath("kept.corvelle");
        Put(bad, c.text);
        Put(kept, "what was there before\n");
        // Asks for both a saved set-up and a picture, so that either one being written would show.
        // The picture's name is relative and dir is the working folder, so it would appear in the
        // listing below.
        const Result r = RenderWith(data, {"--frequency", "30e3", "--setup", bad, "--save-setup", kept, "-o", "x.png"},
            dir.path());
        EXPECT_EQ(r.status, 2);
        // The newline after the message checks that the reason ends there, while starts_with lets
        // further lines follow. The program's own error output is compared whole further down.
        EXPECT_TRUE(r.err.starts_with("corvelle-render: " + bad.toStdString() + ": " + c.message + "\n")) << r.err;
        EXPECT_EQ(Contents(kept), "what was there before\n");
        // Hidden files are listed too, so a temporary file left behind under a dotted name would
        // also fail this.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            (QStringList {"bad.corvelle", "kept.corvelle"}));

        // The program reads it before it opens a display: without one, a set-up that it took
        // would end with status 1.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.insert("QT_QPA_PLATFORM", "xcb");
        p.setProcessEnvironment(env);
        const Result program = RunTool(p, CORVELLE_PROGRAM, {bad});
        EXPECT_EQ(program.status, 2);
        EXPECT_EQ(program.err, "corvelle: " + bad.toStdString() + ": " + c.message + "\n");
        EXPECT_EQ(program.out, "");
    }
}

// Tells apart the two ways of ending without a result: status 3 when the file cannot be written,
// and status 2 when the command line or a set-up is refused.
TEST(SetupTool, ASetupThatCannotBeWrittenSaysWhy)
{
    QTemporaryDir data;
    // The folders are deliberately not made, so opening the file fails with the system's own
    // reason, which the message has to pass on.
    const Result r = RenderWith(data, {"--save-setup", data.filePath("no/such/folder/x.corvelle")});
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(r.err.starts_with("corvelle-render: cannot write " + data.filePath("no/such/folder/x.corvelle").toStdString()
        + ": No such file or directory"))
        << r.err;
    // One name for both the set-up and the picture is refused, since the second write would
    // replace the first.
    const Result same = RenderWith(data, {"--save-setup", "a.corvelle", "-o", "a.corvelle"});
    EXPECT_EQ(same.status, 2);
    const Result sound = RenderWith(data, {"--sound", "output", "--save-setup", data.filePath("s.corvelle")});
    EXPECT_EQ(sound.status, 2) << "a sound with nowhere to go";
    // The set-up could have been written on its own, but a refused command line must leave nothing
    // behind, not even the part of it that was valid.
    EXPECT_FALSE(QFile::exists(data.filePath("s.corvelle")));
    const Result missing = RenderWith(data, {"--setup", data.filePath("none.corvelle"), "--measure"});
    EXPECT_EQ(missing.status, 2);
    // Only the first line is compared, so the tool may add more after it.
    EXPECT_EQ(Lines(missing.err)[0],
        "corvelle-render: " + data.filePath("none.corvelle").toStdString() + ": No such file or directory");
}

} // namespace
