// corvelle-screenshot MAIN.png INFO.png [LAB.png]: builds the main window and the
// information window as the program opens them (and the lab window as the README shows it),
// on Qt's offscreen platform, and writes what each window's client area shows. The pictures are taken at the screen's device-pixel ratio: run it with
// QT_SCALE_FACTOR=2 for the 2x pictures.

#include "app/AliasForm.h"
#include "app/FormInfo.h"
#include "app/LabLink.h"
#include "lab/LabWindow.h"
#include "platform/Application.h"
#include "platform/QtBridge.h"
#include "version/Version.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

const char kHelp[] = R"(Usage: corvelle-screenshot MAIN.png INFO.png [LAB.png]
Photographs Corvelle's main window and its information window as they open, and
writes their client areas as PNG files. With LAB.png, also the lab window as
the README shows it: the default tone rebuilt by the Butterworth filter, its
delay removed, the error zoomed ten times. No display is needed: the windows
are drawn on Qt's offscreen platform. The pictures have one pixel per device
pixel; with QT_SCALE_FACTOR=2 they are twice the windows' size.

  -h, --help     show this text and exit
      --version  show the version and exit

Exit status:
  0  every picture was written
  1  a picture could not be written
  2  not two or three files given; nothing is written
)";

// Handling one event can post others, such as a layout request that leads to a repaint, so a
// single pass could leave a window half laid out. The four rounds are a fixed bound, not a wait: a
// timer that falls due later is not waited for.
void Settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// The form must already be shown. window() climbs from the form's widget to its top-level window,
// and grab() renders that without the window manager's frame. RGB32 drops the alpha channel, so
// the PNG is opaque. Returns false when the file can't be saved.
bool Photograph(const TControl* form, const char* file)
{
    QWidget* window = qtbridge::WidgetOf(form)->window();
    Settle();
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32).save(QString::fromLocal8Bit(file), "PNG");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::string_view(argv[1]) == "-h" || std::string_view(argv[1]) == "--help")) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        PrintVersion("corvelle-screenshot");
        return 0;
    }
    // The count is tested first, so argv[2] is read only when it exists. A leading dash is refused
    // so that a mistyped option doesn't become a file name.
    if (argc < 3 || argc > 4 || argv[1][0] == '-' || argv[2][0] == '-' || (argc == 4 && argv[3][0] == '-')) {
        std::fputs("Usage: corvelle-screenshot MAIN.png INFO.png [LAB.png]\n"
                   "Try 'corvelle-screenshot --help' for more information.\n",
            stderr);
        return 2;
    }
    // Qt reads this variable when its application object is constructed, so it is set before
    // Initialize. The final 0 keeps a platform the caller has already chosen.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application->Initialize();
    AliasForm = new TAliasForm(Application);
    FormInfo = new TFormInfo(Application);
    AliasForm->Show();
    bool written = Photograph(AliasForm, argv[1]);
    FormInfo->Show();
    // Photograph stands left of && so that this picture is still attempted after the first has
    // failed.
    written = Photograph(FormInfo, argv[2]) && written;
    FormInfo->Hide();
    if (argc == 4) {
        // The lab as it first opens, not as a user's settings left it.
        QTemporaryDir settings;
        // Affects only QSettings objects created afterwards, so it precedes the lab link.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        auto* link = new TLabLink(Application, AliasForm);
        LabWindow* lab = link->Lab().Window();
        LabState state;
        state.Settings.Reconstruction = dsp::ReconstructionKind::Butterworth;
        state.Settings.RemoveDelay = true;
        state.Settings.ErrorZoom = 10;
        lab->ChangeTo(state);
        link->ShowLab();
        // Resized after ShowLab, so the picture has the default size whatever size the window was
        // shown at.
        lab->resize(LabWindow::kDefaultWidth, LabWindow::kDefaultHeight);
        Settle();
        written = lab->grab().toImage().convertToFormat(QImage::Format_RGB32).save(QString::fromLocal8Bit(argv[3]), "PNG")
            && written;
        // Deleted while the form it was given and the temporary settings directory still exist.
        delete link;
    }
    if (!written)
        std::fprintf(stderr, "corvelle-screenshot: a picture could not be written\n");
    delete FormInfo;
    delete AliasForm;
    return written ? 0 : 1;
}
