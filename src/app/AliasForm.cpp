#include "app/AliasForm.h"

#include "app/DragMeasurement.h"
#include "app/FormInfo.h"
#include "app/ViewportRendering.h"
#include "controls/ALed.h"
#include "platform/Edit.h"
#include "platform/Exceptions.h"
#include "platform/Label.h"
#include "platform/PaintBox.h"

TAliasForm* AliasForm = nullptr;

namespace {

bool SameParameters(const SignalParameters& a, const SignalParameters& b)
{
    return a.SampleRate == b.SampleRate && a.SignalFrequency == b.SignalFrequency &&
        a.SignalAmplitude == b.SignalAmplitude && a.SignalPhase == b.SignalPhase &&
        a.ViewportCycles == b.ViewportCycles && a.ViewportSamples == b.ViewportSamples &&
        a.ViewportBits == b.ViewportBits && a.AmplitudeZoom == b.AmplitudeZoom && a.ShowInput == b.ShowInput &&
        a.ShowDigital == b.ShowDigital && a.ShowOutput == b.ShowOutput && a.ShowDifference == b.ShowDifference;
}

// Runs work. A platform exception from it goes on to the platform the first time these
// parameters raise one, and is dropped while they stay the same; work that succeeds forgets
// the fault.
template <class Work>
void ReportOnce(std::optional<SignalParameters>& reported, const SignalParameters& params, Work work)
{
    try {
        work();
    } catch (const Exception&) {
        if (reported && SameParameters(*reported, params))
            return;
        reported = params;
        throw;
    }
    reported.reset();
}

} // namespace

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

bool TAliasForm::ReadParameters()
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
    return ::ReadParameters(SignalParameters, inputs);
}

void TAliasForm::FormResize(TObject* Sender)
{
    Recalc(Sender);
}

// Editing a field redraws nothing by itself: only this, run by "Recalculate" (and Enter in
// any field), a resize and the display switches, brings typed values into the picture.
void TAliasForm::Recalc(TObject* /*Sender*/)
{
    if (ReadParameters())
        PaintBox1->Invalidate();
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
    ReportOnce(reportedPaintFault_, SignalParameters, [this] {
        PaintViewport(PaintBox1->Canvas(), PaintBox1->Width(), PaintBox1->Height(), SignalParameters);
    });
}

void TAliasForm::PaintBox1MouseDown(TObject* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/, int X, int Y)
{
    DragStartX = X;
    DragStartY = Y;
    Dragging = true;
}

// From a press until the release, the status line shows the span from the press point in
// whole sample periods; a span shorter than one period leaves the last measurement standing.
void TAliasForm::PaintBox1MouseMove(TObject* /*Sender*/, TShiftState /*Shift*/, int X, int /*Y*/)
{
    if (!Dragging)
        return;
    ReportOnce(reportedDragFault_, SignalParameters, [&] {
        if (const auto text = MeasureDrag(DragStartX, X, PaintBox1->Width(), SignalParameters))
            LabelMeasure->SetCaption(*text);
    });
}

void TAliasForm::PaintBox1MouseUp(TObject* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/, int /*X*/,
    int /*Y*/)
{
    Dragging = false;
}
