// corvelle-render: paints Corvelle's viewport from the parameters given on the command
// line, exactly as the program's main window would, and writes it as an 8-bit RGB PNG.
#include "model/SignalParameters.h"
#include "model/ViewportRendering.h"
#include "gfx/Canvas.h"
#include "platform_base/Exceptions.h"
#include "platform_base/FileWrite.h"
#include "version/Version.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kMaxSide = 16384;

constexpr int kExitFault = 1;
constexpr int kExitUsage = 2;
constexpr int kExitWrite = 3;

const char kUsage[] = "Usage: corvelle-render [OPTION]... -o FILE\n";

const char kHelp[] = R"(Usage: corvelle-render [OPTION]... -o FILE

Paints Corvelle's viewport from the parameters given, exactly as the program draws it,
and writes the picture to FILE as a PNG (8-bit RGB). Use it to make figures: the
picture is the same pixel for pixel as the one on screen for the same fields.

The parameter options take the text of the program's field as you would type it. It is
read the way the program reads its fields: the number at the start of the text, with "."
as the decimal point and an optional exponent ("44.1e3", "48k" reads as 48); text that
does not start with a number reads as 0. Nothing is checked or rounded.

  --sample-rate TEXT  samples per second (Sample Rate, default 44.1e3)
  --frequency TEXT    frequency of the sine in hertz (Signal Frequency, default 8e3)
  --amplitude TEXT    peak value; full scale is 1.0 (Signal Amplitude, default 1.0)
  --phase TEXT        phase of the sine in degrees (Signal Phase, default 0)
  --cycles TEXT       signal periods across the viewport (Cycles per Viewport,
                      default 10)
  --bits TEXT         word length of the quantiser in bits, any real number
                      (Viewport Bits, default 16)
  --zoom TEXT         vertical magnification (Viewport Amplitude Zoom, default 1.0)
  --show LIST         the traces to draw, the program's display switches, as a list
                      with commas between: input (the ideal sine, lime), digital
                      (the quantised samples as bars, blue), output (the samples
                      joined by straight lines, fuchsia), error (the output's error
                      against the input, red), or none for the axis alone
                      (default input,digital)
  --size WxH          the viewport's size in pixels, each side 1 to 16384
                      (default 624x180, the program's viewport at its start size)
  -o, --output FILE   where to write the PNG (required)
  -h, --help          show this text and exit
      --version       show the version and exit

An option's value may also follow an equals sign: --phase=-90.

Exit status:
  0  the picture was written
  1  a floating-point fault, as the program would report it in its error dialog;
     the message is printed on standard error. A fault while reading the fields
     writes nothing; a fault while painting writes the picture as far as it was
     drawn (where nothing was drawn, the grey of the window shows)
  2  an unknown option or a malformed value; nothing is written
  3  the picture could not be written; the reason is printed on standard error,
     and a FILE that existed is left as it was

Examples:
  corvelle-render -o default.png
      the picture the program starts with
  corvelle-render --sample-rate 48e3 --frequency 6010 --cycles 75 -o artifact.png
      a 6.01 kHz tone sampled at 48 kHz: its samples trace the 80 Hz artifact
)";

struct Options {
    ParameterInputs inputs;
    int width = 624;
    int height = 180;
    std::string output;
};

int UsageError(const std::string& problem)
{
    std::fprintf(stderr, "corvelle-render: %s\n%sTry 'corvelle-render --help' for more information.\n",
        problem.c_str(), kUsage);
    return kExitUsage;
}

std::optional<int> ParseSide(std::string_view text)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || text[0] < '0' || text[0] > '9' || ec != std::errc() || end != text.data() + text.size()
        || value < 1 || value > kMaxSide)
        return std::nullopt;
    return value;
}

bool ParseSize(std::string_view text, Options& options)
{
    const auto x = text.find('x');
    if (x == std::string_view::npos)
        return false;
    const auto width = ParseSide(text.substr(0, x));
    const auto height = ParseSide(text.substr(x + 1));
    if (!width || !height)
        return false;
    options.width = *width;
    options.height = *height;
    return true;
}

bool ParseShow(std::string_view list, ParameterInputs& inputs)
{
    inputs.Input = inputs.Digital = inputs.Output = inputs.Difference = false;
    if (list == "none")
        return true;
    while (true) {
        const auto comma = list.find(',');
        const std::string_view name = list.substr(0, comma);
        if (name == "input")
            inputs.Input = true;
        else if (name == "digital")
            inputs.Digital = true;
        else if (name == "output")
            inputs.Output = true;
        else if (name == "error")
            inputs.Difference = true;
        else
            return false;
        if (comma == std::string_view::npos)
            return true;
        list.remove_prefix(comma + 1);
    }
}

// Parses the command line; an exit status when the tool is to stop at once.
std::optional<int> Parse(int argc, char** argv, Options& options)
{
    struct Field {
        const char* name;
        std::string ParameterInputs::*text;
    };
    static const Field fields[] = {
        {"--sample-rate", &ParameterInputs::SampleRate},
        {"--frequency", &ParameterInputs::SignalFrequency},
        {"--amplitude", &ParameterInputs::SignalAmplitude},
        {"--phase", &ParameterInputs::SignalPhase},
        {"--cycles", &ParameterInputs::ViewportCycles},
        {"--bits", &ParameterInputs::ViewportBits},
        {"--zoom", &ParameterInputs::AmplitudeZoom},
    };
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (arg == "--version") {
            PrintVersion("corvelle-render");
            return 0;
        }
        std::optional<std::string_view> inlineValue;
        if (arg.starts_with("--")) {
            if (const auto eq = arg.find('='); eq != std::string_view::npos) {
                inlineValue = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            }
        }
        if (inlineValue && (arg == "--help" || arg == "--version"))
            return UsageError(std::string(arg) + " takes no value");
        // The option's value: after "=", or the next argument whatever it looks like, so
        // that "--phase -90" works.
        const auto value = [&]() -> std::optional<std::string_view> {
            if (inlineValue)
                return inlineValue;
            if (i + 1 < argc)
                return std::string_view(argv[++i]);
            return std::nullopt;
        };
        const Field* field = nullptr;
        for (const Field& f : fields)
            if (arg == f.name)
                field = &f;
        if (field) {
            const auto v = value();
            if (!v)
                return UsageError(std::string(arg) + " needs the field's text");
            options.inputs.*(field->text) = std::string(*v);
        } else if (arg == "--show") {
            const auto v = value();
            if (!v || !ParseShow(*v, options.inputs))
                return UsageError("--show takes a comma-separated list of input, digital, output and error, or none");
        } else if (arg == "--size") {
            const auto v = value();
            if (!v || !ParseSize(*v, options))
                return UsageError("--size takes WIDTHxHEIGHT, each from 1 to " + std::to_string(kMaxSide));
        } else if (arg == "-o" || arg == "--output") {
            const auto v = value();
            if (!v || v->empty())
                return UsageError(std::string(arg) + " needs a file name");
            options.output = std::string(*v);
        } else if (arg.starts_with("-")) {
            return UsageError("unknown option " + std::string(arg));
        } else {
            return UsageError("unexpected argument " + std::string(arg));
        }
    }
    if (options.output.empty())
        return UsageError("no output file given (-o FILE)");
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    // Past a file-size limit a write then fails with its reason instead of killing the tool.
    std::signal(SIGXFSZ, SIG_IGN);
    Options options;
    if (const auto status = Parse(argc, argv, options))
        return *status;

    // The record as the main window holds it before its first reading.
    SignalParameters params;
    try {
        ReadParameters(params, options.inputs);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return kExitFault;
    }

    QImage image(options.width, options.height, QImage::Format_RGB32);
    if (image.isNull()) {
        std::fprintf(stderr, "corvelle-render: not enough memory for a %d x %d picture\n", options.width,
            options.height);
        return kExitWrite;
    }
    // The viewport lies on a panel of the window's button face: that shows where a fault
    // stops the paint before it has drawn.
    image.fill(ColorToPixel(clBtnFace));
    TCanvas canvas(&image);
    int status = 0;
    try {
        PaintViewport(canvas, options.width, options.height, params);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        status = kExitFault;
    }

    // The PNG is made in memory and then written whole, so that a file that cannot be
    // written is never left half done. The surface is encoded as it is: the PNG writer
    // stores 32-bit RGB as 8-bit RGB row by row, where a conversion of the whole picture
    // would wait for worker threads that a process limit may never let start.
    QByteArray png;
    bool encoded = false;
    try {
        QBuffer buffer(&png);
        encoded = buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG");
    } catch (const std::bad_alloc&) {
    }
    if (!encoded) {
        std::fprintf(stderr, "corvelle-render: cannot write %s: not enough memory for the PNG data\n",
            options.output.c_str());
        return kExitWrite;
    }
    const FileWriteResult written
        = WriteFileWhole(options.output, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
    if (!written) {
        std::fprintf(stderr, "corvelle-render: cannot write %s: %s\n", options.output.c_str(),
            written.Reason.c_str());
        return kExitWrite;
    }
    return status;
}
