#include "app/LabLink.h"

#include "app/AliasForm.h"
#include "controls/ALed.h"
#include "platform/Application.h"
#include "platform/Edit.h"
#include "platform/PaintBox.h"
#include "platform/Panel.h"
#include "platform/PopupMenu.h"
#include "platform/Shortcut.h"

#include <optional>
#include <string>
#include <utility>

TLabLink* LabLink = nullptr;

TLabLink::TLabLink(TComponent* AOwner, TAliasForm* main)
    : TComponent(AOwner), main_(main), lab_(std::make_unique<class Lab>(*this))
{
    SetName("LabLink");
    main->OnRecalculated = [this](bool usersAction) { lab_->HostRecalculated(usersAction); };
    // The shortcut and the menu belong to the link, and go with it.
    auto* key = new TShortCut(this, main, "F2");
    key->SetName("ShortCutLab");
    key->OnExecute = [this](TObject*) { ShowLab(); };
    // The lab's sound keys, the same in both windows: the input, the output, the error and Stop.
    const std::pair<const char*, std::optional<dsp::SoundKind>> sounds[] = {{"Ctrl+1", dsp::SoundKind::Input},
        {"Ctrl+2", dsp::SoundKind::Output}, {"Ctrl+3", dsp::SoundKind::Error}, {"Ctrl+0", std::nullopt}};
    for (const auto& [keys, kind] : sounds) {
        auto* sound = new TShortCut(this, main, keys);
        sound->OnExecute = [this, kind = kind](TObject*) { lab_->Play(kind); };
    }
    // The title and the parameter panel, with the fields and switches in them (a field's menu
    // holds its edit commands first); not the viewport, where every button measures.
    auto* menu = new TPopupMenu(this);
    menu->SetName("PopupMenuLab");
    menu->Add("Corvelle Lab", [this](TObject*) { ShowLab(); }, "F2");
    menu->Add("Export Figure...", [this](TObject*) { lab_->ExportViewportFigure(); });
    menu->AttachTo(main->Panel2);
    menu->AttachTo(main->Panel1);
}

TLabLink::~TLabLink()
{
    if (AliasForm == main_)
        main_->OnRecalculated = nullptr;
    lab_.reset();
    if (LabLink == this)
        LabLink = nullptr;
}

void TLabLink::ShowLab() { lab_->Open(); }

const SignalParameters& TLabLink::Parameters() const { return main_->SignalParameters; }

ParameterInputs TLabLink::Inputs() const
{
    ParameterInputs in;
    in.SampleRate = main_->EditSampleRate->Text();
    in.SignalFrequency = main_->EditSignalFrequency->Text();
    in.SignalAmplitude = main_->EditSignalAmplitude->Text();
    in.SignalPhase = main_->EditSignalPhase->Text();
    in.ViewportCycles = main_->EditViewportCycles->Text();
    in.ViewportBits = main_->EditViewportBits->Text();
    in.AmplitudeZoom = main_->EditViewportAmplitudeZoom->Text();
    in.Input = main_->ALedInput->Value();
    in.Digital = main_->ALedDigital->Value();
    in.Output = main_->ALedOutput->Value();
    in.Difference = main_->ALedDifference->Value();
    return in;
}

TRect TLabLink::Viewport() const
{
    const TPaintBox* box = main_->PaintBox1;
    return TRect{box->Left(), box->Top(), box->Left() + box->Width(), box->Top() + box->Height()};
}

// The frame as the main window placed it: its outer size at its place.
TRect TLabLink::Frame() const
{
    return TRect{main_->Left(), main_->Top(), main_->Left() + main_->Width(), main_->Top() + main_->Height()};
}

// As if typed into the fields and entered: the main window's own Enter, its fault reported.
void TLabLink::EnterFields(const LabFieldTexts& texts)
{
    const std::pair<const std::optional<std::string>*, TEdit*> fields[] = {
        {&texts.SampleRate, main_->EditSampleRate},
        {&texts.SignalFrequency, main_->EditSignalFrequency},
        {&texts.SignalAmplitude, main_->EditSignalAmplitude},
        {&texts.SignalPhase, main_->EditSignalPhase},
        {&texts.ViewportCycles, main_->EditViewportCycles},
        {&texts.ViewportBits, main_->EditViewportBits},
        {&texts.ViewportAmplitudeZoom, main_->EditViewportAmplitudeZoom},
    };
    for (auto [text, field] : fields)
        if (*text)
            field->SetText(**text);
    const std::pair<const std::optional<bool>*, TALed*> switches[] = {
        {&texts.Input, main_->ALedInput},
        {&texts.Digital, main_->ALedDigital},
        {&texts.Output, main_->ALedOutput},
        {&texts.Difference, main_->ALedDifference},
    };
    for (auto [on, led] : switches)
        if (*on)
            led->SetValue(**on);
    try {
        main_->Recalc(main_);
    } catch (const Exception& E) {
        Application->HandleException(main_, E);
    }
}

void TLabLink::ReportFault(const Exception& fault) { Application->ShowException(fault); }

void TLabLink::ShowMessage(const std::string& text) { Application->MessageBox(text, Application->Title()); }
