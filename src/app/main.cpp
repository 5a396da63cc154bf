// Corvelle: shows what sampling and quantisation do to a sine tone.
//
// Start-up: the application object, the main window, the information window (hidden until
// "?" shows it), then the message loop until the main window is closed. A platform exception
// that escapes start-up is shown in the standard exception dialog, titled "Corvelle" after
// the executable.

#include "app/AliasForm.h"
#include "app/FormInfo.h"
#include "platform/Application.h"

namespace {

bool errorDialogOpen = false;

// One error dialog at a time. While one is open, the window manager can still resize the
// main window, and every step of that resize reads the fields again: a field that faults
// would otherwise stack one more dialog over the open one at each step.
void ShowOneAtATime(TObject* /*Sender*/, const Exception& E)
{
    if (errorDialogOpen)
        return;
    errorDialogOpen = true;
    Application->ShowException(E);
    errorDialogOpen = false;
}

} // namespace

int main()
{
    try {
        Application->Initialize();
        Application->OnException = ShowOneAtATime;
        Application->CreateForm(AliasForm);
        Application->CreateForm(FormInfo);
        Application->Run();
    } catch (const Exception& E) {
        Application->ShowException(E);
    }
    return 0;
}
