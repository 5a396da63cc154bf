// Corvelle: shows what sampling and quantisation do to a sine tone.
//
// Start-up: the application object, the main window, the information window (hidden until
// "?" shows it), the lab window (hidden until F2, the main window's context menu or --lab
// shows it), then the message loop until the main window is closed. A platform exception
// that escapes start-up is shown in the standard exception dialog, titled "Corvelle" after
// the executable.
//
// The command line: --help and --version answer on standard output and end at once, before
// any display is opened; --lab opens the lab window beside the main window at start; a
// set-up file is read, and one that cannot be read ends the
// program, as anything else does, with one line on standard error and status 2, before any
// display is opened. A set-up that was read is entered into the main window's fields.

#include "app/AliasForm.h"
#include "app/FormInfo.h"
#include "app/LabLink.h"
#include "app/OpenSetup.h"
#include "model/Setup.h"
#include "platform/Application.h"
#include "platform/Timer.h"
#include "version/Version.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

const char kHelp[] = R"(Usage: corvelle [OPTION] [FILE.corvelle]
Shows what sampling and quantisation do to a sine tone.

Opens Corvelle's main window: type in a tone (frequency, amplitude, phase), a
sample rate and a word length, and the viewport draws the ideal sine, the
quantised samples, the signal rebuilt from them and the error between the two.
F2, or the right mouse button on the title or the parameters, opens the lab
window: every reconstruction of the samples, its error and readouts, and the
sound of the input, output and error. The main window's fields start at 8 kHz
sampled at 44.1 kHz with 16 bits, or with those of the set-up FILE.corvelle: a
small JSON file of every number of the windows, which corvelle-render(1) writes
with --save-setup and renders with --setup. A set-up that cannot be read (a
newer version, a key that is not known, a value of the wrong type or out of
range) is named with its reason, and the program does not start. The lab
remembers its settings, place and size between starts. In either window,
Ctrl+1, Ctrl+2 and Ctrl+3 play the input, the output and the error without end,
following every change, and Ctrl+0 stops the sound.

      --lab      open the lab window beside the main window at start
  -h, --help     show this text and exit
      --version  show the version and exit

The program runs on X11 and on Wayland; Qt chooses the platform, and the
environment variable QT_QPA_PLATFORM (xcb, wayland) overrides its choice.

Exit status:
  0  the main window was closed
  1  no display could be opened, or the answer to --help or --version could not
     be written (the reason is printed on standard error)
  2  an unknown option, more than one file, or a set-up file that cannot be
     read

To paint the viewport into a PNG file without a window, see corvelle-render(1).
)";

int Refuse(const std::string& line)
{
    std::fprintf(stderr, "corvelle: %s (try 'corvelle --help')\n", line.c_str());
    return kExitUsage;
}

// Reads the command line; an exit status when the program is to end at once. A file named
// on it is read as a set-up into setup; "--" makes the argument after it a file whatever
// it starts with.
std::optional<int> ParseCommandLine(int argc, char** argv, std::optional<Setup>& setup, bool& openLab)
{
    bool named = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        const bool isFile = (arg == "--" && i + 1 < argc) || !arg.starts_with("-");
        if (isFile) {
            if (arg == "--")
                arg = argv[++i];
            if (named)
                return Refuse("unexpected argument " + std::string(arg) + ": give one set-up file");
            named = true;
            SetupReading read = ReadSetupFile(std::string(arg));
            if (read)
                if (std::string problem = ReadSetupRecording(*read.Value); !problem.empty())
                    read = SetupReading {std::nullopt, std::move(problem)};
            if (!read) {
                std::fprintf(stderr, "corvelle: %s: %s\n", std::string(arg).c_str(), read.Problem.c_str());
                return kExitUsage;
            }
            setup = read.Value;
            continue;
        }
        if (arg == "--lab") {
            openLab = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            std::fputs(kHelp, stdout);
            return FinishStandardOutput("corvelle", 0, kExitFailure);
        }
        if (arg == "--version") {
            PrintVersion("corvelle");
            return FinishStandardOutput("corvelle", 0, kExitFailure);
        }
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos
            && (arg.substr(0, eq) == "--help" || arg.substr(0, eq) == "--version" || arg.substr(0, eq) == "--lab"))
            return Refuse(std::string(arg.substr(0, eq)) + " takes no value");
        return Refuse("unknown option " + std::string(arg));
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    std::optional<Setup> setup;
    bool openLab = false;
    if (const auto status = ParseCommandLine(argc, argv, setup, openLab))
        return *status;
    try {
        Application->Initialize();
        Application->SetDesktopIdentity(kCorvelleDesktopId, ":/icons");
        Application->CreateForm(AliasForm);
        Application->CreateForm(FormInfo);
        LabLink = new TLabLink(Application, AliasForm);
        if (openLab) {
            AliasForm->Show();
            LabLink->ShowLab();
        }
        if (setup) {
            // Entered once the message loop runs and the main window is on screen, so that
            // a number it cannot work with reports its fault over the window, as typed there.
            auto* enter = new TTimer(Application);
            enter->SetInterval(1);
            enter->SetOnTimer([enter, entered = *setup](TObject*) {
                enter->SetEnabled(false);
                EnterSetup(*AliasForm, entered);
            });
        }
        Application->Run();
    } catch (const Exception& E) {
        Application->ShowException(E);
    }
    return 0;
}
