#pragma once
// TLabLink: the main window's side of the lab window. It gives the lab the main window's
// numbers and frame, tells it of every recalculation there, sets the main window's fields
// for it as if typed and entered, reports its faults in the standard exception dialog, and
// opens it with F2 and the "Corvelle Lab" entry of the context menu of the main window's
// title and parameter panels; that menu's "Export Figure..." exports the viewport through
// the lab's figure dialog. Ctrl+1, Ctrl+2, Ctrl+3 and Ctrl+0 play the lab's input, output
// and error and stop them, as in the lab.

#include "lab/Lab.h"
#include "platform/Component.h"

#include <memory>

class TAliasForm;

class TLabLink : public TComponent, public LabHost {
public:
    // Made after the main window, owned by the application: it goes first when the program
    // ends, while the main window is still there.
    TLabLink(TComponent* AOwner, TAliasForm* main);
    ~TLabLink() override;

    // Shows the lab (or brings it to the front) with the main window's numbers as they are.
    void ShowLab();
    class Lab& Lab() { return *lab_; }

    // LabHost.
    const SignalParameters& Parameters() const override;
    ParameterInputs Inputs() const override;
    TRect Frame() const override;
    TRect Viewport() const override;
    void EnterFields(const LabFieldTexts& texts) override;
    void ReportFault(const Exception& fault) override;
    void ShowMessage(const std::string& text) override;

private:
    TAliasForm* main_;
    std::unique_ptr<class Lab> lab_;
};

// The link to the lab window; the lab is hidden until F2 or the context menu shows it.
extern TLabLink* LabLink;
