#include "app/AliasForm.h"

#include "model/DragMeasurement.h"
#include "app/FormInfo.h"
#include "model/ViewportRendering.h"
#include "controls/ALed.h"
#include "platform/Edit.h"
#include "platform_base/Exceptions.h"
#include "platform/Label.h"
#include "platform/PaintBox.h"

TAliasForm* AliasForm = nullptr;

TAliasForm::TAliasForm(TComponent* AOwner) : TForm(AOwner)
{
    CreateControls();
    Dragging = false;
    ReadParameters();
}

TAliasForm::~TAliasForm()
{
    if (AliasForm == this)
        AliasForm = nullptr;
}

ParameterInputs TAliasForm::Inputs() const
{
    ParameterInputs inputs;
    inputs.SampleRate = EditSampleRate->Text();
    inputs.SignalFrequency = EditSignalFrequency->Text();
    inputs.SignalAmplitude = EditSignalAmplitude->Text();
    inputs.SignalPhase = EditSignalPhase->Text();
    inputs.ViewportCycles = EditViewportCycles->Text();
    inputs.ViewportBits = EditViewportBits->Text();
    inputs.AmplitudeZoom = EditViewportAmplitudeZoom->Text();
    inputs.Input = ALedInput->Value();
    inputs.Digital = ALedDigital->Value();
    inputs.Output = ALedOutput->Value();
    inputs.Difference = ALedDifference->Value();
    return inputs;
}

bool TAliasForm::ReadParameters()
{
    ::ReadParameters(SignalParameters, Inputs());
    return true;
}

// A resize reads the fields as "Recalculate" does, but it is the platform's doing: its
// steps report a fault only when it differs from the last one reported.
void TAliasForm::FormResize(TObject* /*Sender*/)
{
    Recalculate(false);
}

// Editing a field redraws nothing by itself: only this, run by "Recalculate" (and Enter in
// any field), a resize and the display switches, brings typed values into the picture.
void TAliasForm::Recalc(TObject* /*Sender*/)
{
    Recalculate(true);
}

void TAliasForm::Recalculate(bool usersAction)
{
    if (usersAction)
        readFault_.Arm();
    bool read = false;
    try {
        readFault_.Run(Inputs(), [&] { read = ReadParameters(); }, true);
    } catch (const Exception&) {
        // The lab follows the numbers as far as they were read (a frequency of 0, say).
        if (OnRecalculated)
            OnRecalculated(usersAction);
        throw;
    }
    if (read) {
        // The paint that follows answers the user's action: its fault is reported.
        if (usersAction)
            paintFault_.Arm();
        PaintBox1->Invalidate();
    }
    if (OnRecalculated)
        OnRecalculated(usersAction);
}

// The click handler of the four display switches. Other senders are ignored.
void TAliasForm::ToggleDisplayLED(TObject* Sender)
{
    if (auto* led = dynamic_cast<TALed*>(Sender)) {
        led->SetValue(!led->Value());
        Recalc(Sender);
    }
}

void TAliasForm::DoInfo(TObject* /*Sender*/)
{
    FormInfo->ShowModal();
}

// A fault leaves on the viewport what was drawn before it; the platform reports it once the
// paint has ended.
void TAliasForm::PaintBox1Paint(TObject* /*Sender*/)
{
    // The picture is worked out for the screen's device pixels (on a 2x screen a viewport of
    // twice the size, its traces as thin as at 1x), not enlarged from the window's pixels.
    paintFault_.Run(
        SignalParameters,
        [this] {
            TCanvas& canvas = PaintBox1->Canvas();
            const TDevicePixelScope device(canvas);
            PaintViewport(canvas, PaintBox1->Width() * device.Ratio(), PaintBox1->Height() * device.Ratio(),
                SignalParameters);
        },
        true);
}

void TAliasForm::PaintBox1MouseDown(TObject* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/, int X, int Y)
{
    DragStartX = X;
    DragStartY = Y;
    Dragging = true;
    // Each drag reports its first fault, even one the last drag reported already.
    dragFault_.Arm();
}

// From a press until the release, the status line shows the span from the press point in
// whole sample periods; a span shorter than one period leaves the last measurement standing.
void TAliasForm::PaintBox1MouseMove(TObject* /*Sender*/, TShiftState /*Shift*/, int X, int /*Y*/)
{
    if (!Dragging)
        return;
    dragFault_.Run(
        SignalParameters,
        [&] {
            if (const auto text = MeasureDrag(DragStartX, X, PaintBox1->Width(), SignalParameters))
                LabelMeasure->SetCaption(*text);
        },
        false);
}

void TAliasForm::PaintBox1MouseUp(TObject* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/, int /*X*/,
    int /*Y*/)
{
    Dragging = false;
}
