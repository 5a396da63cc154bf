#include "app/OpenSetup.h"

#include "app/AliasForm.h"
#include "app/LabLink.h"
#include "controls/ALed.h"
#include "platform/Application.h"
#include "platform/Edit.h"

void EnterSetup(TAliasForm& main, const Setup& setup)
{
    const ParameterInputs& in = setup.Main;
    main.EditSampleRate->SetText(in.SampleRate);
    main.EditSignalFrequency->SetText(in.SignalFrequency);
    main.EditSignalAmplitude->SetText(in.SignalAmplitude);
    main.EditSignalPhase->SetText(in.SignalPhase);
    main.EditViewportCycles->SetText(in.ViewportCycles);
    main.EditViewportBits->SetText(in.ViewportBits);
    main.EditViewportAmplitudeZoom->SetText(in.AmplitudeZoom);
    main.ALedInput->SetValue(in.Input);
    main.ALedDigital->SetValue(in.Digital);
    main.ALedOutput->SetValue(in.Output);
    main.ALedDifference->SetValue(in.Difference);
    // Called from outside the platform's events (at start-up, from another window's menu),
    // so the fault that an event would hand to the application is handed to it here.
    try {
        main.Recalc(nullptr);
    } catch (const Exception& e) {
        Application->HandleException(&main, e);
    }
    // After the main window's numbers, which bound the lab's cutoff and limit.
    if (LabLink)
        LabLink->Lab().TakeSetup(setup);
}
