#pragma once
// TAliasForm: the main window. The parameter fields and the display switches at the top,
// the viewport in the middle and the status line of the drag measurement at the bottom.
// Its controls and their settings live in the window description (AliasFormDescription.cpp);
// this class holds what the handlers work on.

#include "model/FaultReport.h"
#include "model/SignalParameters.h"
#include "platform_base/Exceptions.h"
#include "platform/Form.h"

#include <functional>
#include <optional>
#include <string>

class TALed;
class TButton3D;
class TEdit;
class TLabel;
class TPaintBox;
class TPanel;
class TShape;

class TAliasForm : public TForm {
public:
    // Builds the window from its description, then reads the parameters once, so that the
    // first paint has numbers to draw.
    explicit TAliasForm(TComponent* AOwner);
    ~TAliasForm() override;

    // The controls, as the window description names them.
    TPanel* Panel2 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TButton3D* Button3D2 = nullptr;
    TPanel* Panel1 = nullptr;
    TShape* Shape1 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* Label5 = nullptr;
    TLabel* Label6 = nullptr;
    TLabel* Label7 = nullptr;
    TLabel* Label8 = nullptr;
    TLabel* Label9 = nullptr;
    TALed* ALedInput = nullptr;
    TLabel* Label10 = nullptr;
    TLabel* Label12 = nullptr;
    TALed* ALedDigital = nullptr;
    TLabel* Label13 = nullptr;
    TShape* Shape2 = nullptr;
    TLabel* Label14 = nullptr;
    TLabel* Label15 = nullptr;
    TALed* ALedOutput = nullptr;
    TLabel* Label16 = nullptr;
    TALed* ALedDifference = nullptr;
    TLabel* Label18 = nullptr;
    TALed* ALed4 = nullptr;
    TLabel* Label19 = nullptr;
    TALed* ALed5 = nullptr;
    TALed* ALed6 = nullptr;
    TLabel* Label21 = nullptr;
    TALed* ALed7 = nullptr;
    TLabel* Label22 = nullptr;
    TEdit* EditSampleRate = nullptr;
    TEdit* EditSignalFrequency = nullptr;
    TEdit* EditSignalAmplitude = nullptr;
    TEdit* EditSignalPhase = nullptr;
    TEdit* EditViewportCycles = nullptr;
    TEdit* EditViewportBits = nullptr;
    TEdit* EditViewportAmplitudeZoom = nullptr;
    TButton3D* Button3D1 = nullptr;
    TPanel* Panel3 = nullptr;
    TLabel* LabelMeasure = nullptr;
    TPanel* Panel4 = nullptr;
    TPaintBox* PaintBox1 = nullptr;

    // The event handlers that the description binds.
    void FormResize(TObject* Sender);
    void Recalc(TObject* Sender);
    void ToggleDisplayLED(TObject* Sender);
    void DoInfo(TObject* Sender);
    void PaintBox1Paint(TObject* Sender);
    void PaintBox1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void PaintBox1MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void PaintBox1MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

    // Reads the seven fields and the four display switches into SignalParameters. A
    // floating-point fault leaves it at the faulting field with the platform's exception
    // (see ReadParameters in SignalParameters.h); when it returns, every field has been read
    // and the result is true. The result stays for the window's callers, which redraw on it.
    bool ReadParameters();

    // Raised after every recalculation (Recalculate, Enter, a display switch, a resize),
    // once the viewport is invalidated, and also when reading the fields faulted, with the
    // fields read up to the fault; UsersAction is false for a resize. The lab window follows
    // the main window through it.
    std::function<void(bool UsersAction)> OnRecalculated;

    // The numbers the viewport is drawn from, then the drag state.
    ::SignalParameters SignalParameters{};
    bool Dragging = false;
    int DragStartX = 0;
    int DragStartY = 0; // kept with the start point; the measurement needs only X

private:
    // Creates the controls and binds the handlers (the window description).
    void CreateControls();
    // The fields and display switches as they stand.
    ParameterInputs Inputs() const;
    // Reads the parameters and, when every field was read, invalidates the viewport. A
    // resize runs it as well as the user's actions; usersAction tells which.
    void Recalculate(bool usersAction);

    FaultReport<ParameterInputs> readFault_;
    FaultReport<::SignalParameters> paintFault_;
    FaultReport<::SignalParameters> dragFault_;
};

// The main window.
extern TAliasForm* AliasForm;
