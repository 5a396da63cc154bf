// corvelle-gallery [FILE]: draws every LED style lit and unlit, the 3D button released,
// pushed, disabled and active in each bevel, and the 3D label in each bevel enabled and
// disabled, into one PNG, so that a reviewer can see the controls' looks at a glance.
//
// The LEDs are real controls on a hidden form, grabbed as the screen would show them; the
// button and the label are drawn by the same painters the controls use, from set states.

#include "controls/ALed.h"
#include "controls/Button3DPainter.h"
#include "controls/Label3DPainter.h"
#include "platform/Application.h"
#include "platform_base/FileWrite.h"
#include "platform/Form.h"
#include "platform/QtBridge.h"
#include "version/Version.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kScale = 2; // the picture is enlarged, pixel for pixel, to be readable
constexpr int kMargin = 12;
constexpr int kWidth = 700;

TFont CaptionFont()
{
    TFont font;
    font.Color = clBtnText;
    return font;
}

// Draws one line of text at (x, y) in the surface's canvas.
void Text(TCanvas& canvas, int x, int y, const std::string& text, bool bold = false)
{
    canvas.Brush.SetStyle(bsClear);
    canvas.Font = CaptionFont();
    if (bold)
        canvas.Font.Style = fsBold;
    TRect r{x, y, x + 400, y + 20};
    canvas.DrawText(text, r, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
}

const char* StyleName(TLEDStyle style)
{
    static const char* const names[] = {"LEDSmall", "LEDLarge", "LEDSqSmall", "LEDSqLarge", "LEDVertical", "LEDHorizontal"};
    return names[style];
}

// Every style, lit and unlit: the default colours (lime and silver) and the main window's
// display-switch colours (fuchsia and purple). Returns the y below the section.
int DrawLeds(TCanvas& canvas, QImage& surface, int y)
{
    Text(canvas, kMargin, y, "TALed: every style, lit and unlit (default colours; fuchsia and purple)", true);
    y += 22;
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    form.Show();
    int x = kMargin;
    for (int s = LEDSmall; s <= LEDHorizontal; ++s) {
        const auto style = static_cast<TLEDStyle>(s);
        Text(canvas, x, y, StyleName(style));
        int lx = x;
        for (const bool coloured : {false, true})
            for (const bool lit : {true, false}) {
                auto* led = new TALed(&form);
                led->SetParent(&form);
                led->SetBlink(false);
                if (coloured) {
                    led->SetTrueColor(clFuchsia);
                    led->SetFalseColor(clPurple);
                }
                led->SetLEDStyle(style);
                led->SetValue(lit);
                QPainter(&surface).drawImage(lx, y + 18, qtbridge::Grab(led));
                lx += led->Width() + 4;
                delete led;
            }
        x += 110;
    }
    return y + 18 + 22 + 16;
}

const char* BevelName(int bevel)
{
    static const char* const names[] = {"bvNone", "bvLowered", "bvRaised", "bvShadow"};
    return names[bevel];
}

// Each bevel in a column; rows released, pushed, pushed with bvPress, disabled, active.
int DrawButtons(TCanvas& canvas, int y)
{
    Text(canvas, kMargin, y, "TButton3D: released, pushed, pushed with bvPress, disabled, active", true);
    y += 22;
    struct Row {
        const char* name;
        bool pressed;
        TButton3DPressState pressState;
        bool enabled;
        bool active;
    };
    const Row rows[] = {{"released", false, bvNonePress, true, false},
        {"pushed", true, bvNonePress, true, false},
        {"pushed, bvPress", true, bvPress, true, false},
        {"disabled", false, bvNonePress, false, false},
        {"active", false, bvNonePress, true, true}};
    constexpr int kColumn = 100;
    constexpr int kLeft = kMargin + 130;
    for (int b = 0; b < 4; ++b)
        Text(canvas, kLeft + b * kColumn, y, BevelName(b));
    y += 18;
    for (const Row& row : rows) {
        Text(canvas, kMargin, y + 6, row.name);
        for (int b = 0; b < 4; ++b) {
            TButton3DLook look;
            look.Bevel = static_cast<TButton3DBevel>(b);
            look.PressState = row.pressState;
            TButton3DDrawState state;
            state.Pressed = row.pressed;
            state.Enabled = row.enabled;
            state.Active = row.active;
            state.Focused = row.active;
            state.Caption = "&Recalculate";
            state.Font = CaptionFont();
            state.Client = TRect{0, 0, 90, 25};
            canvas.SetOrigin(kLeft + b * kColumn, y);
            canvas.SetClipRect(state.Client);
            TButton3DPainter(canvas, look, state).DrawButton();
            canvas.SetOrigin(0, 0);
            canvas.ResetClip();
        }
        y += 31;
    }
    return y + 10;
}

// Each bevel in a column; rows enabled and disabled, filled and transparent (over teal).
int DrawLabels(TCanvas& canvas, int y)
{
    Text(canvas, kMargin, y, "TLabel3D: enabled and disabled, filled and transparent (over teal)", true);
    y += 22;
    constexpr int kColumn = 100;
    constexpr int kLeft = kMargin + 130;
    for (int b = 0; b < 4; ++b)
        Text(canvas, kLeft + b * kColumn, y, BevelName(b));
    y += 18;
    for (const bool transparent : {false, true})
        for (const bool enabled : {true, false}) {
            Text(canvas, kMargin, y + 6,
                std::string(enabled ? "enabled" : "disabled") + (transparent ? ", transparent" : ", filled"));
            for (int b = 0; b < 4; ++b) {
                const TRect client{0, 0, 90, 26};
                canvas.SetOrigin(kLeft + b * kColumn, y);
                canvas.SetClipRect(client);
                canvas.Brush.SetColor(clTeal);
                canvas.FillRect(client);
                TLabel3DLook look;
                look.Bevel = static_cast<TLabel3DBevel>(b);
                TLabel3DDrawState state;
                state.Client = client;
                state.Transparent = transparent;
                state.Enabled = enabled;
                state.Caption = "Aliasing";
                state.Font = TFont{"Arial", -19, fsBold, clBlack};
                state.AlignmentFlag = DT_CENTER;
                TLabel3DPainter(canvas, look, state).Paint();
                canvas.SetOrigin(0, 0);
                canvas.ResetClip();
            }
            y += 32;
        }
    return y + 4;
}

const char kHelp[] = R"(Usage: corvelle-gallery [OPTION]... [FILE]
Draws Corvelle's own controls in their characteristic states into one PNG.

Every LED style lit and unlit, the 3D button released, pushed, disabled and
active in each bevel, and the 3D label in each bevel enabled and disabled,
enlarged two times, so that a reviewer can see the controls' looks at a glance.
FILE is controls-gallery.png when not given. No display is needed: the controls
are drawn on Qt's offscreen platform.

  -h, --help     show this text and exit
      --version  show the version and exit
  --             take what follows as the FILE even when it starts with "-"

Exit status:
  0  the picture was written
  1  the picture, or the answer to --help or --version, could not be written
  2  an unknown option or more than one FILE; nothing is written
)";

int UsageError(const std::string& problem)
{
    std::fprintf(stderr, "corvelle-gallery: %s\nTry 'corvelle-gallery --help' for more information.\n",
        problem.c_str());
    return 2;
}

// Reads the command line into output; an exit status when the tool is to stop at once.
std::optional<int> ParseCommandLine(int argc, char** argv, std::string& output)
{
    bool haveFile = false;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options && (arg == "-h" || arg == "--help")) {
            std::fputs(kHelp, stdout);
            return FinishStandardOutput("corvelle-gallery", 0, 1);
        }
        if (options && arg == "--version") {
            PrintVersion("corvelle-gallery");
            return FinishStandardOutput("corvelle-gallery", 0, 1);
        }
        if (options && arg == "--") {
            options = false;
            continue;
        }
        if (options && (arg.starts_with("--help=") || arg.starts_with("--version=")))
            return UsageError(std::string(arg.substr(0, arg.find('='))) + " takes no value");
        // "-" alone is not standard output here: it is refused like any option.
        if (options && arg.starts_with("-"))
            return UsageError("unknown option " + std::string(arg));
        if (haveFile)
            return UsageError("more than one file given: " + output + " and " + std::string(arg));
        if (arg.empty())
            return UsageError("the file name is empty");
        output = arg;
        haveFile = true;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    std::string output = "controls-gallery.png";
    if (const auto status = ParseCommandLine(argc, argv, output))
        return *status;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Past a file-size limit a write then fails with its reason instead of killing the tool.
    std::signal(SIGXFSZ, SIG_IGN);
    Application->Initialize();

    QImage surface(kWidth, 520, QImage::Format_RGB32);
    surface.fill(ColorToPixel(clBtnFace));
    TCanvas canvas(&surface);
    int y = kMargin;
    y = DrawLeds(canvas, surface, y);
    y = DrawButtons(canvas, y);
    y = DrawLabels(canvas, y);

    const QImage picture = surface.copy(0, 0, kWidth, y)
                               .scaled(kWidth * kScale, y * kScale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // Made in memory, then written whole: a file that cannot be written is never left half done.
    QByteArray png;
    QBuffer buffer(&png);
    if (picture.isNull() || !buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) {
        std::fprintf(stderr, "corvelle-gallery: cannot write %s: not enough memory for the picture\n", output.c_str());
        return 1;
    }
    const FileWriteResult written
        = WriteFileWhole(output, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
    if (!written) {
        std::fprintf(stderr, "corvelle-gallery: cannot write %s: %s\n", output.c_str(), written.Reason.c_str());
        return 1;
    }
    return 0;
}
