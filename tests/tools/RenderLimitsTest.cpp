// corvelle-render at the edges of its command line: how each option's text is taken, the
// values beyond what the program can work with refused with their ranges, and the faults
// that stay the main window's.
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ToolRun.h"

#include <charconv>
#include <regex>
#include <string>
#include <vector>

namespace {

using Result = ToolResult;

// The first line of standard error, without the tool's name.
std::string Message(const Result& r)
{
    const std::string first = r.err.substr(0, r.err.find('\n'));
    const std::string name = "corvelle-render: ";
    return first.starts_with(name) ? first.substr(name.size()) : first;
}

class RenderLimits : public ::testing::Test {
protected:
    QString Out(const char* name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

} // namespace

TEST_F(RenderLimits, EachOptionTakesItsValueAsWrittenAndSaysWhatItRefused)
{
    struct Case {
        QStringList args;
        std::string message; // the whole first line after the tool's name
    };
    const std::vector<Case> cases = {
        // Missing values: at the end of the line, or empty where a value must have text.
        {{"--phase"}, "--phase needs the field's text"},
        {{"-o"}, "-o needs a file name"},
        {{"--output="}, "--output needs a file name"},
        {{"--view"}, "--view takes main, lab, spectrum or both"},
        {{"--seed="}, "--seed takes a whole number from 0 to 18446744073709551615"},
        // Refused values, after "=" or as the next argument, are named.
        {{"--taps", "0"}, "--taps takes a whole number from 1 to 1024, not \"0\""},
        {{"--taps=-5"}, "--taps takes a whole number from 1 to 1024, not \"-5\""},
        {{"--filter", "--sinc"}, "--filter takes zoh, linear, sinc, butterworth or chebyshev, not \"--sinc\""},
        {{"--seconds", "61"}, "--seconds takes a number of seconds more than 0 and at most 60, not \"61\""},
        {{"--format", "gif"}, "--format takes png, svg or pdf, not \"gif\""},
        {{"--theme", "sepia"}, "--theme takes dark or light, not \"sepia\""},
        // A picture's format is one, and only a picture's.
        {{"--format", "svg", "-o", "figure.PDF"}, "--format svg does not match figure.PDF, whose extension names pdf"},
        {{"--format", "png", "--measure"}, "--format is a picture's: --measure and --sound write none"},
        // Switches take no value; single-dash options are whole words.
        {{"--log=yes"}, "--log takes no value"},
        {{"--quiet="}, "--quiet takes no value"},
        {{"--help=x"}, "--help takes no value"},
        {{"-ofile"}, "unknown option -ofile"},
        {{"-o=file"}, "unknown option -o=file"},
        {{"--bogus=1"}, "unknown option --bogus"},
        {{"--"}, "unknown option --"},
        {{"-"}, "unknown option -"},
        {{"stray"}, "unexpected argument stray"},
        // The line is read in order: the first refusal ends it, also before --help.
        {{"--taps", "0", "--bogus"}, "--taps takes a whole number from 1 to 1024, not \"0\""},
        {{"--bogus", "--help"}, "unknown option --bogus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = Render(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(Message(r), c.message);
        EXPECT_EQ(r.out, "");
    }

    // A value is the next argument whatever it looks like: a negative number, or a file
    // name that starts with a dash.
    QProcess p;
    p.setWorkingDirectory(dir_.path());
    const Result dashed = RunTool(p, CORVELLE_RENDER, {"--phase", "-90", "--quiet", "-o", "-90.png"});
    EXPECT_EQ(dashed.status, 0) << dashed.err;
    const Result equals = Render({"--phase=-90", "--output=" + Out("equals.png")});
    EXPECT_EQ(equals.status, 0) << equals.err;
    const QImage spaced(Out("-90.png"));
    ASSERT_FALSE(spaced.isNull());
    EXPECT_EQ(spaced, QImage(Out("equals.png")));
    EXPECT_NE(spaced, QImage(QString(CORVELLE_SOURCE_DIR) + "/docs/viewport-default.png").convertToFormat(spaced.format()));
}

TEST_F(RenderLimits, ValuesBeyondWhatCanBeWorkedWithAreRefusedWithTheirRange)
{
    // The status, the value as the message names it and the range it gives; nothing is
    // written for any of them.
    struct Case {
        QStringList args;
        std::string value, range;
    };
    const std::vector<Case> cases = {
        {{"--sample-rate", "1e18", "--seconds", "10", "--filter", "linear", "--sound", "output"}, "--seconds 10",
            "at most 3.997 s"},
        {{"--sample-rate", "1e18", "--seconds", "3.998", "--sound", "error"}, "--seconds 3.998", "at most 3.997 s"},
        {{"--sample-rate", "1e300", "--sound", "output"}, "--sample-rate 1e+300", "less than one sample"},
        {{"--sound", "error", "--error-gain", "1e6"}, "\"1e6\"", "up to 6165"},
        {{"--sound", "error", "--error-gain", "6166"}, "\"6166\"", "up to 6165"},
        {{"--sound", "output", "--sample-rate", "0"}, "--sample-rate 0", "above 0 Hz"},
        {{"--sound", "input", "--sample-rate", "-44100"}, "--sample-rate -44100", "above 0 Hz"},
        {{"--sound", "output", "--seconds", "1e-9"}, "--seconds 1e-09", "from one sample, 1/48000 s"},
        {{"--sound", "output", "--seconds", "1e-5", "--rate", "8000"}, "--seconds 1e-05", "1/8000 s (0.000125 s)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = Render(QStringList(c.args) << "-o" << Out("x.wav"));
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(Message(r).find(c.value), std::string::npos) << r.err;
        EXPECT_NE(Message(r).find(c.range), std::string::npos) << r.err;
        EXPECT_FALSE(QFile::exists(Out("x.wav")));
    }

    // The ends of the ranges named can be made: 3.997 s of output at 1e18 Hz, 6165 dB of
    // gain (clipped), one sample (1/48000 s, or half of one, which rounds to it), and
    // the input at any sample rate, which takes no sample.
    const std::vector<QStringList> made = {
        {"--sample-rate", "1e18", "--seconds", "3.997", "--sound", "error", "--filter", "linear"},
        {"--sound", "error", "--error-gain", "6165", "--seconds", "0.01"},
        {"--sound", "output", "--seconds", "2.0833333333333333e-05"},
        {"--sound", "output", "--seconds", "1.05e-05"},
        {"--sound", "input", "--sample-rate", "1e300", "--seconds", "0.01"},
    };
    for (const QStringList& args : made) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Result r = Render(QStringList(args) << "-o" << Out("made.wav"));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(QFile::exists(Out("made.wav")));
        QFile::remove(Out("made.wav"));
    }
    QFile one(Out("one.wav"));
    ASSERT_EQ(Render({"--sound", "input", "--seconds", "2.0833333333333333e-05", "--wav", "pcm16", "-o", one.fileName()}).status, 0);
    EXPECT_EQ(one.size(), 44 + 2);
}

TEST_F(RenderLimits, ZeroCyclesIsTheMainWindowsFaultInEveryView)
{
    // The main window faults on a span of no sample periods where it draws the samples;
    // the lab's views and readouts always take them. The picture is written as far as it
    // was drawn (the lab's: nothing, the window's grey); the readouts print nothing.
    for (const QStringList& view : {QStringList{"--view", "main"}, QStringList{"--view", "lab"},
             QStringList{"--view", "spectrum", "--show", "none"}, QStringList{"--view", "lab", "--show", "none"}}) {
        SCOPED_TRACE(view.join(' ').toStdString());
        const Result r = Render(QStringList(view) << "--cycles" << "0" << "-o" << Out("zero.png"));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("Floating point division by zero\n"), std::string::npos) << r.err;
        EXPECT_TRUE(QFile::exists(Out("zero.png")));
    }
    const Result measure = Render({"--cycles", "0", "--measure"});
    EXPECT_EQ(measure.status, 1);
    EXPECT_EQ(measure.err, "Floating point division by zero\n");
    EXPECT_EQ(measure.out, "");

    // Without the samples the main window draws zero cycles, and a negative span leaves
    // the error's figures undefined.
    EXPECT_EQ(Render({"--cycles", "0", "--show", "input", "-o", Out("input.png")}).status, 0);
    const Result negative = Render({"--cycles", "-1", "--measure"});
    EXPECT_EQ(negative.status, 0) << negative.err;
    EXPECT_NE(negative.out.find("\"error_rms_db\":null"), std::string::npos) << negative.out;
}

TEST_F(RenderLimits, TheReadoutsJsonReadsBackAsTheSameNumbers)
{
    // 997 Hz at 48 kHz held: closed forms that take all 17 digits, read back exactly both
    // by a JSON reader and from the text itself.
    const Result r = Render({"--sample-rate", "48e3", "--frequency", "997", "--filter", "zoh", "--measure"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(r.out.ends_with("}\n")) << r.out;
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line";
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out;
    EXPECT_EQ(json.keys(), (QStringList{"alias_hz", "aliases_in_band", "clipped_samples", "delay_s", "error_over_samples",
                               "error_peak_db", "error_rms_db", "images_hz", "nyquist_hz", "partial_count", "partials",
                               "samples_per_period", "sinad_db", "snr_measured_db", "sqnr_theory_db"}));
    const auto text = [&](const std::string& key) {
        std::smatch m;
        EXPECT_TRUE(std::regex_search(r.out, m, std::regex("\"" + key + "\":([^,}\\]]+)"))) << key;
        double v = 0.0;
        const std::string s = m[1].str();
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        EXPECT_TRUE(ec == std::errc() && end == s.data() + s.size()) << key << ": " << s;
        return v;
    };
    for (const auto& [key, expected] : {std::pair<std::string, double>{"samples_per_period", 48000.0 / 997.0},
             {"delay_s", 0.5 / 48000.0}, {"nyquist_hz", 24000.0}}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(json[QString::fromStdString(key)].toDouble(), expected);
        EXPECT_EQ(text(key), expected);
    }
    const QJsonArray images = json["images_hz"].toArray();
    const std::vector<double> expected = {48000.0 - 997.0, 48000.0 + 997.0, 96000.0 - 997.0, 96000.0 + 997.0};
    ASSERT_EQ(images.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(images[i].toDouble(), expected[std::size_t(i)]) << i;
    EXPECT_TRUE(json["alias_hz"].isNull());
    EXPECT_TRUE(json["clipped_samples"].isDouble());
    for (const char* word : {"nan", "inf", "NaN", "Infinity"})
        EXPECT_EQ(r.out.find(word), std::string::npos) << word;
}
