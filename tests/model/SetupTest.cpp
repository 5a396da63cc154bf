// Set-up files: what is written reads back as the same set-up, every key of it; what is
// not a set-up of this version is refused with the key or the reason named; and the
// experiments are found in the program's folder and the teacher's.
#include "model/Experiments.h"
#include "model/Setup.h"
#include "support/WavWriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;
// gtest's Test has a member of the same name (a trap for SetUp), so the type is named from the top.

namespace {

// Sends set-ups through their text form and back, and checks how damaged texts, files, recordings
// and experiment folders are answered. A set-up goes through SetupText or WriteSetupFile and
// returns from ParseSetup or ReadSetupFile as a SetupReading, which holds a Value when it succeeds
// and a Problem when it is refused. Two tables drive the text tests: kChanges for what must
// survive and the Hostile cases for what must be refused. The file tests share a fixture that
// gives each test its own temporary folder. The working folder and two environment variables
// belong to the whole process, so the tests that change them put them back.
struct Change {
    const char* what;
    // Edits a freshly constructed set-up in place. The result must differ from the start values,
    // or the round trip would prove nothing; the test asserts this before it writes anything.
    std::function<void(::Setup&)> apply;
};

// Set-ups that differ from the start in every key, one or a few at a time, with the values
// at the ends of their ranges and texts that need escapes.
const std::vector<Change> kChanges = {
    {"the main window's fields as typed",
        [](::Setup& s) {
            s.Main.SampleRate = "48k";
            // These fields are texts, not numbers: the leading space here, the stray x of "0.5e0x"
            // and the empty cycles must all come back as they went in. Trimming or parsing them on
            // the way would break the final comparison.
            s.Main.SignalFrequency = " 6010";
            s.Main.SignalAmplitude = "0.5e0x";
            s.Main.SignalPhase = "-90";
            s.Main.ViewportCycles = "";
            s.Main.ViewportBits = "16.5";
            s.Main.AmplitudeZoom = "abc \"quoted\" \\ back";
        }},
    {"no display switch", [](::Setup& s) { s.Main.Input = s.Main.Digital = false; }},
    {"every display switch", [](::Setup& s) { s.Main.Output = s.Main.Difference = true; }},
    {"a Chebyshev at the ends of its ranges",
        [](::Setup& s) {
            s.Lab.Reconstruction = dsp::ReconstructionKind::Chebyshev;
            s.Lab.Order = 10;
            s.Lab.RippleDb = 0.1;
            // Seventeen significant digits, as many as a double can need. Written with fewer, the
            // cutoff could read back as a neighbouring double and the set-ups would no longer be
            // equal.
            s.Lab.CutoffHz = 12345.678901234567;
            s.Lab.RemoveDelay = true;
        }},
    {"a hold, a Butterworth of order 1",
        [](::Setup& s) {
            s.Lab.Reconstruction = dsp::ReconstructionKind::ZeroOrderHold;
            s.Lab.Order = 1;
            s.Lab.RippleDb = 3.0;
        }},
    {"the sinc's taps and the zoom at their ends",
        [](::Setup& s) {
            s.Lab.Taps = 1;
            s.Lab.ErrorZoom = 1e12;
        }},
    {"the most taps", [](::Setup& s) { s.Lab.Taps = 1024; }},
    {"the quantiser, dither and shaping, the largest seed",
        [](::Setup& s) {
            s.Lab.Rounding = dsp::QuantizerKind::MainWindow;
            s.Lab.Dither = dsp::DitherKind::Triangular;
            // 2^64 - 1, the largest 64-bit value. A double near it is a multiple of 2048, so a
            // seed passed through one on the way out or in would come back changed.
            s.Lab.Seed = 18446744073709551615u;
            s.Lab.Shaping = dsp::NoiseShaping::FirstOrder;
        }},
    {"RPDF, seed 0", [](::Setup& s) {
         s.Lab.Dither = dsp::DitherKind::Rectangular;
         s.Lab.Seed = 0;
     }},
    {"a seed beyond a double's exact integers", [](::Setup& s) { s.Lab.Seed = (std::uint64_t(1) << 53) + 1; }},
    {"the spectrum's limit and log axis",
        [](::Setup& s) {
            // Tiny but still positive: written with a fixed number of decimals it would become 0,
            // so the text has to carry an exponent or enough digits.
            s.Lab.SpectrumLimitHz = 1e-300;
            s.Lab.LogFrequency = true;
        }},
    {"no lab trace", [](::Setup& s) { s.Lab.Traces = 0; }},
    {"the light theme", [](::Setup& s) { s.Lab.Theme = FigureTheme::Light; }},
    {"a pulse through a Chebyshev in front",
        [](::Setup& s) {
            s.Lab.Signal.Kind = dsp::SignalKind::Pulse;
            s.Lab.Signal.DutyPercent = 1.0;
            s.Lab.AntiAlias.Kind = dsp::AntiAliasKind::Chebyshev;
            s.Lab.AntiAlias.Order = 10;
            s.Lab.AntiAlias.RippleDb = 0.1;
            s.Lab.AntiAlias.CutoffHz = 3456.789012345678;
        }},
    {"every harmonic setting, two tones and pink noise's",
        [](::Setup& s) {
            s.Lab.Signal.Kind = dsp::SignalKind::Harmonics;
            s.Lab.Signal.Harmonics = 1000;
            s.Lab.Signal.Slope = dsp::HarmonicSlope::Flat;
            s.Lab.Signal.Which = dsp::HarmonicSet::Even;
            s.Lab.Signal.SecondFrequencyHz = 1e-300;
            s.Lab.Signal.SecondLevelDb = -1234.5;
            s.Lab.Signal.Colour = dsp::NoiseColour::Pink;
            // Traces is a set of bits, one for each trace, so a single trace is assigned as its
            // bit and several are joined with |, as in the case of some lab traces below.
            s.Lab.Traces = LabTraceBit(LabTrace::Filtered);
        }},
    {"some lab traces",
        [](::Setup& s) { s.Lab.Traces = LabTraceBit(LabTrace::Samples) | LabTraceBit(LabTrace::Floor); }},
    {"a recording by its absolute path, its last channel",
        [](::Setup& s) {
            s.Input = "/srv/class \"one\"/take \xC2\xB5.flac";
            // The last channel accepted: the refusal table below has 1025 as out of range.
            s.Channel = 1024;
        }},
    {"an experiment's texts, over lines and beyond ASCII",
        [](::Setup& s) {
            s.Title = "Aliasing \xC2\xB5s \xE2\x80\x94 \"quoted\"";
            // JSON forbids raw control characters inside a string, so the line feed, the tab and
            // \x01 must be written as escapes and turned back on reading. \x7F lies outside that
            // range and may stand as it is.
            s.Question = "Line one\nline two\twith a tab, \x7F and \x01";
            s.Answer = "\xF0\x9F\x8E\xB5 a note";
        }},
};

TEST(Setup, WrittenAndReadAgainIsTheSame)
{
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.what);
        ::Setup setup;
        change.apply(setup);
        // Guards the table rather than the program: an entry that happens to set the start values
        // would pass the round trip without testing its key. Being an ASSERT, it ends the test
        // there, and the later entries are not tried.
        ASSERT_NE(setup, ::Setup()) << "the change changes nothing";
        const std::string text = SetupText(setup);
        const SetupReading read = ParseSetup(text);
        ASSERT_TRUE(read) << read.Problem << "\n" << text;
        // Compares whole set-ups, so a key that is lost, or one that disturbs another, shows up
        // even when the entry did not mention it.
        EXPECT_EQ(*read.Value, setup) << text;
    }
}

TEST(Setup, IsWrittenWithItsVersionAndTheOptionsKeys)
{
    ::Setup setup;
    setup.Main.SampleRate = "48e3";
    setup.Lab.Seed = 18446744073709551615u;
    const std::string text = SetupText(setup);
    EXPECT_TRUE(text.starts_with("{\n  \"version\": 1,\n")) << text;
    // The lines are matched with their indent, comma and line end, which pins the form as well as
    // the value: an unset cutoff is null, the seed has all its digits, and an error zoom of one is
    // 1, not 1.0.
    for (const char* line : {"  \"sample-rate\": \"48e3\",\n", "  \"show\": [\"input\", \"digital\"],\n",
             "  \"filter\": \"sinc\",\n", "  \"cutoff\": null,\n", "  \"seed\": 18446744073709551615,\n",
             "  \"no-delay\": false,\n", "  \"error-zoom\": 1,\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    EXPECT_EQ(text.find("title"), std::string::npos) << "a plain set-up has no experiment's texts";
    // Every key once, and nothing else but the version.
    std::size_t keys = 0;
    for (std::string_view key : SetupKeys()) {
        // The line start, indent and colon tie the match to a key. Searching for "input" alone
        // would also find the value in the "show" list.
        const std::string quoted = "\n  \"" + std::string(key) + "\": ";
        const auto at = text.find(quoted);
        EXPECT_NE(at, std::string::npos) << key;
        // The search goes on one character past the first match, so it finds only a second one. If
        // the key was missing, at is npos and at + 1 wraps to 0; the whole text is searched again,
        // finds nothing, and just the check above fails.
        EXPECT_EQ(text.find(quoted, at + 1), std::string::npos) << key;
        ++keys;
    }
    // One line for each key, plus three: the opening brace, the version and the closing brace. An
    // extra key that SetupKeys does not list would raise the count of line ends and fail here.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::ptrdiff_t(keys + 3));
}

TEST(Setup, KeysLeftOutTakeTheStartValues)
{
    const SetupReading read = ParseSetup(R"({"version": 1, "frequency": 6010, "taps": 16})");
    ASSERT_TRUE(read) << read.Problem;
    ::Setup expected;
    expected.Main.SignalFrequency = "6010"; // a number is its text as written
    expected.Lab.Taps = 16;
    // The expected set-up starts from the defaults with two fields changed, so equality also shows
    // that the keys left out were not touched.
    EXPECT_EQ(*read.Value, expected);
    // An editor's byte order mark and Windows line ends are passed over.
    const SetupReading exponent = ParseSetup("\xEF\xBB\xBF{\r\n\"version\": 1,\r\n\"sample-rate\": 4.41E+4\r\n}\r\n");
    ASSERT_TRUE(exponent) << exponent.Problem;
    // The number keeps its spelling, capital E and plus sign included. Had it gone through a
    // double, it would have come back as something like 44100.
    EXPECT_EQ(exponent.Value->Main.SampleRate, "4.41E+4");
}

struct Hostile {
    std::string text;
    // Only the start is compared, so an entry can stop as soon as it has named the key and the
    // reason, and the rest of the message may be reworded freely.
    std::string problem; // what the message starts with
};

TEST(Setup, WhatIsNotASetupOfThisVersionIsRefusedByItsKeyOrReason)
{
    // Some entries fix which fault is reported first: version 2 with an unknown key is called
    // newer, so the version is judged before the keys. Columns count from 1: in {"version": 1,}
    // the brace after the comma is the 15th character. Whole numbers are judged by their spelling,
    // so 1e2 taps are refused although the value is 100. The name of 39 x's and a two-byte letter
    // is quoted without that letter, not cut in the middle of it.
    const std::vector<Hostile> cases = {
        {"", "the file is cut short"},
        {"{\"version\": 1, \"taps\": 4", "the file is cut short"},
        {"{\"version\": 1, \"filter\": \"sin", "the file is cut short"},
        {"{\"version\": 1, \"phase\": -", "the file is cut short"},
        {"{\"version\": 1, \"phase\": -x}", "not JSON at line 1, column 25: digits after \"-\""},
        {"{\"version\": 1,} ", "not JSON at line 1, column 15"},
        {"{\"version\": 1}\n{}", "not JSON at line 2, column 1: more text"},
        {"{\"version\": 1, 'taps': 4}", "not JSON at line 1, column 16"},
        {"{\"version\": 01}", "not JSON"},
        {"{\"version\": 1, \"frequency\": \"a\nb\"}", "not JSON at line 1, column 31: a control character"},
        {"[]", "the file holds a list, not a JSON object"},
        {"\"version\"", "the file holds \"version\", not a JSON object"},
        {"3", "the file holds 3, not a JSON object"},
        {"null", "the file holds null, not a JSON object"},
        {"{}", "no \"version\""},
        {"{\"taps\": 4}", "no \"version\""},
        {"{\"version\": 2, \"new-key\": 1}", "\"version\": 2 is newer than this program reads (version 1)"},
        {"{\"version\": 99999999999999999999}", "\"version\": 99999999999999999999 is newer"},
        {"{\"version\": \"1\"}", "\"version\": \"1\" is not a version"},
        {"{\"version\": 1.0}", "\"version\": 1.0 is not a version"},
        {"{\"version\": 0}", "\"version\": 0 is not a version"},
        {"{\"version\": -1}", "\"version\": -1 is not a version"},
        {"{\"version\": 1, \"frequncy\": \"1e3\"}", "unknown key \"frequncy\""},
        {"{\"version\": 1, \"--taps\": 4}", "unknown key \"--taps\""},
        {"{\"version\": 1, \"taps\": 4, \"taps\": 5}", "\"taps\" is given twice"},
        {"{\"version\": 1, \"version\": 1}", "\"version\" is given twice"},
        {"{\"version\": 1, \"frequency\": true}", "\"frequency\": true is not a field's text"},
        {"{\"version\": 1, \"input\": 5}", "\"input\": 5 is not a text"},
        {"{\"version\": 1, \"input\": [\"a.wav\"]}", "\"input\": a list is not a text"},
        {"{\"version\": 1, \"input\": \"\"}", "\"input\": \"\" is not a file's path"},
        {"{\"version\": 1, \"input\": \"a\\u0000.wav\"}", "\"input\": "},
        {"{\"version\": 1, \"channel\": 1025}", "\"channel\": 1025 is out of range"},
        {"{\"version\": 1, \"channel\": -1}", "\"channel\": -1 is out of range"},
        {"{\"version\": 1, \"channel\": 1.5}", "\"channel\": 1.5 is not a whole number"},
        {"{\"version\": 1, \"channel\": \"2\"}", "\"channel\": \"2\" is not a number"},
        {"{\"version\": 1, \"frequency\": [\"1e3\"]}", "\"frequency\": a list is not a field's text"},
        {"{\"version\": 1, \"frequency\": \"1\\u0000\"}", "\"frequency\": a field's text is one line"},
        {"{\"version\": 1, \"show\": \"input\"}", "\"show\": \"input\" is not a list"},
        {"{\"version\": 1, \"show\": [\"input\", \"bars\"]}", "\"show\": \"bars\" is not one of"},
        {"{\"version\": 1, \"show\": [\"input\", \"input\"]}", "\"show\": \"input\" is named twice"},
        {"{\"version\": 1, \"traces\": [1]}", "\"traces\": 1 is not one of \"input\", \"samples\""},
        {"{\"version\": 1, \"filter\": \"Sinc\"}",
            "\"filter\": \"Sinc\" is not one of \"zoh\", \"linear\", \"sinc\", \"butterworth\" or \"chebyshev\""},
        {"{\"version\": 1, \"filter\": 2}", "\"filter\": 2 is not one of"},
        {"{\"version\": 1, \"filter\": \"" + std::string(39, 'x') + "\xC3\xA9\"}",
            "\"filter\": \"" + std::string(39, 'x') + "\"... is not one of"},
        {"{\"version\": 1, \"quantiser\": null}", "\"quantiser\": null is not one of \"nearest\" or \"main\""},
        {"{\"version\": 1, \"dither\": \"tri\"}", "\"dither\": \"tri\" is not one of"},
        {"{\"version\": 1, \"shaping\": \"second\"}", "\"shaping\": \"second\" is not one of"},
        {"{\"version\": 1, \"taps\": \"128\"}", "\"taps\": \"128\" is not a number"},
        {"{\"version\": 1, \"taps\": 0}", "\"taps\": 0 is out of range: give a whole number from 1 to 1024"},
        {"{\"version\": 1, \"taps\": 1025}", "\"taps\": 1025 is out of range"},
        {"{\"version\": 1, \"taps\": 12.5}", "\"taps\": 12.5 is not a whole number"},
        {"{\"version\": 1, \"taps\": 1e2}", "\"taps\": 1e2 is not a whole number"},
        {"{\"version\": 1, \"order\": 11}", "\"order\": 11 is out of range: give a whole number from 1 to 10"},
        {"{\"version\": 1, \"order\": 99999999999}", "\"order\": 99999999999 is out of range"},
        {"{\"version\": 1, \"ripple\": 0.09}", "\"ripple\": 0.09 is out of range: give a number of dB from 0.1 to 3"},
        {"{\"version\": 1, \"ripple\": 3.01}", "\"ripple\": 3.01 is out of range"},
        {"{\"version\": 1, \"ripple\": false}", "\"ripple\": false is not a number"},
        {"{\"version\": 1, \"error-zoom\": 0.5}", "\"error-zoom\": 0.5 is out of range: give a number from 1 to 1e12"},
        {"{\"version\": 1, \"error-zoom\": 1e400}", "\"error-zoom\": 1e400 is out of range"},
        {"{\"version\": 1, \"cutoff\": 0}", "\"cutoff\": 0 is out of range: give a positive number of hertz"},
        {"{\"version\": 1, \"cutoff\": -1e3}", "\"cutoff\": -1e3 is out of range"},
        {"{\"version\": 1, \"limit\": \"48k\"}", "\"limit\": \"48k\" is not a number"},
        {"{\"version\": 1, \"no-delay\": 1}", "\"no-delay\": 1 is not true or false"},
        {"{\"version\": 1, \"log\": \"true\"}", "\"log\": \"true\" is not true or false"},
        {"{\"version\": 1, \"seed\": -1}", "\"seed\": -1 is out of range"},
        {"{\"version\": 1, \"seed\": 18446744073709551616}", "\"seed\": 18446744073709551616 is out of range"},
        {"{\"version\": 1, \"seed\": 1.5}", "\"seed\": 1.5 is not a whole number"},
        {"{\"version\": 1, \"title\": 3}", "\"title\": 3 is not a text"},
        {"{\"version\": 1, \"title\": \"\\ud800\"}", "not JSON"},
        {"{\"version\": 1, \"title\": \"\xC3\x28\"}", "the file is not UTF-8 text"},
        {"{\"version\": 1, \"title\": \"\xED\xA0\x80\"}", "the file is not UTF-8 text"},
        {"{\"version\": 1, \"x\": " + std::string(40, '[') + std::string(40, ']') + "}", "not JSON at line 1, column"},
        {std::string(1 << 20, ' '), "the file is larger than 64 KiB"},
        {"{\"version\": 1, \"title\": \"" + std::string(kMaxSetupBytes, 'a') + "\"}", "the file is larger than 64 KiB"},
    };
    for (const Hostile& c : cases) {
        // Some texts run from 64 KiB to 1 MiB, so the trace shows only their first 80 bytes.
        SCOPED_TRACE(c.text.substr(0, 80));
        const SetupReading read = ParseSetup(c.text);
        // A refusal gives no set-up at all, not even one filled from the keys read before the
        // fault.
        EXPECT_FALSE(read.Value.has_value());
        EXPECT_TRUE(read.Problem.starts_with(c.problem)) << read.Problem;
    }
}

// A file broken off anywhere before its closing brace is refused, never read in part.
TEST(Setup, EveryCutOfAFileIsRefused)
{
    ::Setup setup;
    setup.Title = "A title";
    // With a title and a cutoff set, the cuts also fall inside a text with a space and inside a
    // number, where a shortened number such as 10 for 1000 would still look valid.
    setup.Lab.CutoffHz = 1000.0;
    const std::string text = SetupText(setup);
    const std::size_t end = text.rfind('}');
    // n runs up to and including end, and the last cut holds everything but the closing brace.
    // Each cut must be reported as cut short, even those before the version, which could otherwise
    // be blamed on a missing key.
    for (std::size_t n = 0; n <= end; ++n) {
        const SetupReading read = ParseSetup(std::string_view(text).substr(0, n));
        EXPECT_FALSE(read.Value.has_value()) << "read from the first " << n << " bytes";
        EXPECT_TRUE(read.Problem.starts_with("the file is cut short")) << n << ": " << read.Problem;
    }
    // The counterpart to the loop: one more byte, the brace itself, and the text is accepted. This
    // shows that the refusals came from the cut and not from the text.
    EXPECT_TRUE(ParseSetup(std::string_view(text).substr(0, end + 1)));
}

class SetupFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The running test's name is part of the folder's, so different tests of this fixture do
        // not meet in one folder when they run side by side.
        dir = fs::temp_directory_path()
            / ("corvelle-setup-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left, since TearDown did not run then. Removing
        // a folder that does not exist is not an error.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Writes a file below dir, creating the folders on the way, and returns its full path for use
    // in calls and expected messages.
    std::string Put(const fs::path& name, const std::string& text)
    {
        const fs::path path = dir / name;
        fs::create_directories(path.parent_path());
        // The stream is a temporary, destroyed at the end of this statement, so the text is
        // flushed and the file closed before the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    fs::path dir;
};

TEST_F(SetupFiles, AreWrittenWholeAndReadWithTheSystemsReason)
{
    ::Setup setup;
    setup.Main.SignalFrequency = "30e3";
    setup.Lab.Reconstruction = dsp::ReconstructionKind::Linear;
    const std::string path = (dir / "mine.corvelle").string();
    ASSERT_TRUE(WriteSetupFile(path, setup));
    const SetupReading read = ReadSetupFile(path);
    ASSERT_TRUE(read) << read.Problem;
    EXPECT_EQ(*read.Value, setup);

    EXPECT_EQ(ReadSetupFile((dir / "none.corvelle").string()).Problem, std::strerror(ENOENT));
    // On Linux a folder can be opened for reading and fails only when it is read, so this checks
    // that a failed read is reported too, and not taken for an empty file.
    EXPECT_EQ(ReadSetupFile(dir.string()).Problem, std::strerror(EISDIR));
    // The text is a well-formed set-up apart from its length, 1 MiB of title, so the size is the
    // only ground for refusing it.
    const std::string big = Put("big.corvelle", "{\"version\": 1, \"title\": \"" + std::string(1 << 20, 'x') + "\"}");
    EXPECT_TRUE(ReadSetupFile(big).Problem.starts_with("the file is larger than 64 KiB")) << ReadSetupFile(big).Problem;
}

// The recording's path is written relative to the set-up's folder where the recording lies
// below it, else absolute, and a relative one is read relative to that folder, wherever
// the program runs.
TEST_F(SetupFiles, NameTheirRecordingRelativeToTheirOwnFolder)
{
    struct Case {
        const char* what;
        fs::path setup;     // below dir
        fs::path recording; // below dir
        std::string written; // the "input" line's value, "ABSOLUTE" for the recording's absolute path
    };
    // The last case guards against comparing paths as plain text: "class" is a prefix of
    // "classic", yet the recording does not lie in the set-up's folder. None of these recordings
    // is created, so writing and reading have to work from the paths alone.
    const Case cases[] = {
        {"beside it", "class/a.corvelle", "class/take.wav", "take.wav"},
        {"below it", "class/a.corvelle", "class/sounds/take one.flac", "sounds/take one.flac"},
        {"in the folder above", "class/a.corvelle", "take.wav", "ABSOLUTE"},
        {"in a sibling folder", "class/a.corvelle", "sounds/take.wav", "ABSOLUTE"},
        {"in a folder whose name begins as the set-up's", "class/a.corvelle", "classic/take.wav", "ABSOLUTE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::Setup setup;
        setup.Input = (dir / c.recording).string();
        setup.Channel = 2;
        const fs::path file = dir / c.setup;
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(WriteSetupFile(file.string(), setup));
        std::ifstream in(file);
        // The extra brackets around the first argument keep this from being parsed as the
        // declaration of a function.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string written = c.written == "ABSOLUTE" ? (dir / c.recording).string() : c.written;
        EXPECT_NE(text.find("\n  \"input\": \"" + written + "\",\n  \"channel\": 2,\n"), std::string::npos) << text;

        // Read from elsewhere: the path is the recording's, whatever the working folder.
        const fs::path before = fs::current_path();
        fs::current_path(fs::temp_directory_path());
        const SetupReading read = ReadSetupFile(file.string());
        // The working folder belongs to the whole process, so it is put back before the ASSERT
        // below, which would leave the test at once on failure and strand later tests in the
        // temporary folder.
        fs::current_path(before);
        ASSERT_TRUE(read) << read.Problem;
        EXPECT_EQ(read.Value->Input, (dir / c.recording).string());
        EXPECT_EQ(read.Value->Channel, 2);
        EXPECT_EQ(read.Value->Lab.Recording, nullptr) << "reading the set-up reads no sound";
    }
    // A path up and across, as an experiment names the program's recording.
    const std::string up = Put("experiments/speech.corvelle", R"({"version": 1, "input": "../recordings/speech.flac"})");
    // The expected path has no ".." left: experiments/../recordings is folded into recordings.
    // Neither that folder nor the recording exists here, so the folding cannot depend on finding
    // them.
    EXPECT_EQ(ReadSetupFile(up).Value->Input, (dir / "recordings/speech.flac").string());
    // No recording is written as null and read as none.
    ASSERT_TRUE(WriteSetupFile((dir / "none.corvelle").string(), ::Setup()));
    EXPECT_EQ(ReadSetupFile((dir / "none.corvelle").string()).Value->Input, "");
}

// Applying the set-up reads its recording at its channel; one that cannot be read gives the
// recording's message and leaves the set-up as it was.
TEST_F(SetupFiles, ReadTheirRecordingWhenApplied)
{
    const std::string stereo = (dir / "stereo.wav").string();
    // The samples alternate between the channels: the pairs are (1000, -3000), (2000, -4000) and
    // (3000, -5000). Channels count from 1, so channel 2 is the negative half, and each sample is
    // divided by 32768, the full scale of 16 bits.
    wavwriter::Write(stereo, 2, 8000, {1000, -3000, 2000, -4000, 3000, -5000});
    ::Setup setup;
    setup.Input = stereo;
    setup.Channel = 2;
    ASSERT_EQ(ReadSetupRecording(setup), "");
    ASSERT_NE(setup.Lab.Recording, nullptr);
    EXPECT_EQ(setup.Lab.Recording->Channels, 2u);
    EXPECT_EQ(setup.Lab.Recording->Channel, 2);
    EXPECT_EQ(setup.Lab.Recording->Samples, (std::vector<double> {-3000 / 32768.0, -4000 / 32768.0, -5000 / 32768.0}));

    // Two ways to fail: a file that does not exist, and a third channel asked of a file with two.
    // The third element is a word the message must contain besides the path.
    for (const auto& [input, channel, says] : {std::tuple {(dir / "gone.wav").string(), 0, std::string("gone.wav")},
             std::tuple {stereo, 3, std::string("channel")}}) {
        SCOPED_TRACE(says);
        ::Setup failing = setup;
        failing.Input = input;
        failing.Channel = channel;
        // Taken after the path and channel are changed, so the comparison below sees only what the
        // failed read itself did to the set-up.
        const ::Setup before = failing;
        const std::string problem = ReadSetupRecording(failing);
        EXPECT_NE(problem.find(input), std::string::npos) << problem;
        EXPECT_NE(problem.find(says), std::string::npos) << problem;
        EXPECT_EQ(failing, before);
    }
    // A set-up without one has none.
    ::Setup none = setup;
    // This copy comes from a set-up whose recording has been read, so the null checked below shows
    // that applying an empty path drops the old sound and does not merely leave it unread.
    none.Input.clear();
    EXPECT_EQ(ReadSetupRecording(none), "");
    EXPECT_EQ(none.Lab.Recording, nullptr);
}

// The arguments are pasted into the JSON without escaping, so they must hold no quotes,
// backslashes or control characters.
std::string ExperimentText(const std::string& title, const std::string& frequency)
{
    return "{\"version\": 1, \"title\": \"" + title + "\", \"question\": \"Q?\", \"answer\": \"A.\", \"frequency\": \""
        + frequency + "\"}";
}

TEST_F(SetupFiles, ExperimentsAreListedByNameTheTeachersTakingThePlaceOfTheProgramsOwn)
{
    Put("shipped/alias.corvelle", ExperimentText("Shipped alias", "30e3"));
    Put("shipped/peaks.corvelle", ExperimentText("Shipped peaks", "10e3"));
    Put("shipped/notes.txt", "not an experiment");
    Put("teacher/alias.corvelle", ExperimentText("The teacher's alias", "31e3"));
    Put("teacher/beats.corvelle", ExperimentText("Beats", "6010"));
    const std::string noAnswer = Put("teacher/half.corvelle", R"({"version": 1, "title": "T", "question": "Q"})");
    const std::string broken = Put("teacher/broken.corvelle", R"({"version": 1, "taps": 0})");
    // A plain set-up is not an experiment.
    const std::string plain = Put("teacher/plain.corvelle", R"({"version": 1})");

    // The order of the folders matters: both hold an alias, and the one from the later folder is
    // kept. The missing folder and the empty name are passed over without a problem being listed.
    const ExperimentListing listing = ListExperiments(
        {(dir / "shipped").string(), (dir / "missing").string(), "", (dir / "teacher").string()});
    std::vector<std::string> names, titles;
    for (const Experiment& e : listing.Experiments) {
        names.push_back(e.Name);
        titles.push_back(e.Value.Title);
    }
    // The names are sorted across the folders, with peaks from the first after beats from the
    // last. The text file is left out by its extension and does not count as a problem either.
    EXPECT_EQ(names, (std::vector<std::string> {"alias", "beats", "peaks"}));
    EXPECT_EQ(titles, (std::vector<std::string> {"The teacher's alias", "Beats", "Shipped peaks"}));
    EXPECT_EQ(listing.Experiments[0].Value.Main.SignalFrequency, "31e3");
    EXPECT_EQ(listing.Experiments[0].Path, (dir / "teacher" / "alias.corvelle").string());

    std::vector<std::string> problems = listing.Problems;
    // Sorted because the order of the problems is not what is tested. The paths differ only in the
    // file name, so broken, half and plain come out in that order.
    std::sort(problems.begin(), problems.end());
    EXPECT_EQ(problems,
        (std::vector<std::string> {broken + ": \"taps\": 0 is out of range: give a whole number from 1 to 1024",
            noAnswer + ": an experiment needs its \"answer\"", plain + ": an experiment needs its \"title\""}));
}

// The program's own experiments, as a build folder's program finds them: each one a whole
// experiment, none refused.
TEST(Experiments, TheProgramsOwnAreFoundAndEveryOneIsAnExperiment)
{
    const std::string folder = ShippedExperimentsFolder();
    ASSERT_FALSE(folder.empty());
    // Asks whether both paths lead to the same folder, so a different spelling, such as one
    // through ".." or a symbolic link, still passes.
    EXPECT_TRUE(fs::equivalent(folder, fs::path(CORVELLE_SOURCE_DIR) / "data" / "experiments")) << folder;
    const ExperimentListing listing = ListExperiments({folder});
    EXPECT_EQ(listing.Problems, std::vector<std::string>());
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        files += entry.path().extension() == ".corvelle";
    // Each file with the extension must have become one experiment. With the empty problem list
    // above, this also catches a file that was dropped without a word.
    EXPECT_EQ(listing.Experiments.size(), files);
    for (const Experiment& e : listing.Experiments) {
        SCOPED_TRACE(e.Name);
        EXPECT_FALSE(e.Value.Title.empty());
        EXPECT_FALSE(e.Value.Question.empty());
        EXPECT_FALSE(e.Value.Answer.empty());
        ::Setup texts;
        texts.Title = e.Value.Title;
        texts.Question = e.Value.Question;
        texts.Answer = e.Value.Answer;
        // texts holds the start values and this experiment's three texts. Equality would mean that
        // no other key was changed, so the experiment would show nothing beyond the defaults.
        EXPECT_NE(e.Value, texts)
            << "an experiment that sets nothing";
    }
}

TEST(Experiments, TheTeachersFolderFollowsXdgDataHome)
{
    const char* savedData = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    // Copied before the first change, because setenv and unsetenv may invalidate what getenv
    // returned. From here on the two pointers serve only to tell whether a variable was set.
    const std::string data = savedData ? savedData : "", home = savedHome ? savedHome : "";
    setenv("XDG_DATA_HOME", "/srv/data", 1);
    setenv("HOME", "/home/teacher", 1);
    EXPECT_EQ(UserExperimentsFolder(), "/srv/data/corvelle/experiments");
    setenv("XDG_DATA_HOME", "relative/data", 1); // not absolute: ignored, as XDG says
    EXPECT_EQ(UserExperimentsFolder(), "/home/teacher/.local/share/corvelle/experiments");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(UserExperimentsFolder(), "/home/teacher/.local/share/corvelle/experiments");
    unsetenv("HOME");
    // With neither variable set there is nothing to build a path from, and the answer is an empty
    // text, which ListExperiments accepts as a folder to pass over.
    EXPECT_EQ(UserExperimentsFolder(), "");
    // A variable that was not set is removed again rather than set to an empty text, so later
    // tests find the environment as it was.
    savedData ? setenv("XDG_DATA_HOME", data.c_str(), 1) : unsetenv("XDG_DATA_HOME");
    savedHome ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");
}

} // namespace
