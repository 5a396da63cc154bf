// The lab window's description: its controls, every setting they start with, and the
// handlers they raise, in the main window's colours and fonts. Nothing here computes; the
// order is the order of the description (children after their parent, painting order
// within a panel, the windowed controls of a panel last, in tab order).

#include "app/LabForm.h"
#include "controls/ALed.h"
#include "controls/Button3D.h"
#include "platform/Edit.h"
#include "platform/Label.h"
#include "platform/PaintBox.h"
#include "platform/Panel.h"
#include "platform/Shape.h"
#include "platform/SoundOutput.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Builds the lab window in code, in a single pass. Small factory functions create a control and
// give it a name, a parent, a place and a look; CreateControls calls them panel by panel and keeps
// the pointers in the form's public members. The form owns what is created, while the parent
// decides where it sits. Lamps and readouts are made from tables into arrays in row order, then
// also stored under their own names. Handlers are lambdas that pass Sender on to the form's
// methods. Order matters: docked panels precede the one that fills the rest, and captions precede
// the accessible names read from them.
struct TBounds {
    int Left, Top, Width, Height;
};

// Right-justified unless told otherwise, so that a caption's colon ends just before the control to
// its right: LabelTaps spans 256 to 396 and its field starts at 400. Captions above or before a
// group pass taLeftJustify instead.
TLabel* NewLabel(TLabForm* form, TWinControl* parent, const char* name, TBounds bounds, const char* caption,
    TColor color, TAlignment alignment = taRightJustify)
{
    auto* label = new TLabel(form);
    label->SetName(name);
    label->SetParent(parent);
    label->SetBounds(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
    label->SetAlignment(alignment);
    // The bounds hold whatever the text, so labels that start empty, such as the readout values
    // and ValueNoise, keep their place when text is set later.
    label->SetAutoSize(false);
    label->SetCaption(caption);
    label->SetFont(TFont{"Arial", -11, fsBold, color});
    return label;
}

// A lamp as the main window's: square, small, not blinking.
TALed* NewLed(TLabForm* form, TWinControl* parent, const char* name, int left, int top, TColor trueColor,
    TColor falseColor, bool value)
{
    auto* led = new TALed(form);
    led->SetName(name);
    led->SetParent(parent);
    led->SetBounds(left, top, 16, 16);
    // With clLime nothing is set and the lamp keeps the lit colour it was constructed with.
    // Callers pass lime for lamps of which one is chosen from a group, and fuchsia for those that
    // switch on and off by themselves.
    if (trueColor != clLime)
        led->SetTrueColor(trueColor);
    led->SetFalseColor(falseColor);
    led->SetBlink(false);
    led->SetValue(value);
    led->SetInterval(100);
    led->SetLEDStyle(LEDSqSmall);
    return led;
}

// tabOrder counts within the parent, so the numbering starts again at 0 in each panel that holds
// fields. The text is only what the field shows at first; the values come into use through
// ReadSettings.
TEdit* NewField(TLabForm* form, TWinControl* parent, const char* name, TBounds bounds, int tabOrder, const char* text)
{
    auto* edit = new TEdit(form);
    edit->SetName(name);
    edit->SetParent(parent);
    edit->SetBounds(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
    edit->SetColor(clGreen);
    edit->SetFont(TFont{"Courier New", -11, 0, clLime});
    edit->SetTabOrder(tabOrder);
    edit->SetText(text);
    return edit;
}

// A button as "Recalculate": fuchsia with a maroon shadow.
TButton3D* NewButton(TLabForm* form, TWinControl* parent, const char* name, TBounds bounds, const char* caption,
    int tabOrder)
{
    auto* button = new TButton3D(form);
    button->SetName(name);
    button->SetParent(parent);
    button->SetBounds(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
    button->SetCaption(caption);
    button->SetFont(TFont{"MS Sans Serif", -11, 0, clYellow});
    button->SetFaceColor(clFuchsia);
    button->SetFaceShadowColor(clPurple);
    button->SetHighLightColor(clYellow);
    button->SetShadowColor(clMaroon);
    button->SetBevel(TButton3DBevel::bvShadow);
    button->SetTabOrder(tabOrder);
    return button;
}

// size is the panel's thickness across the edge it docks to: its width for alLeft and alRight,
// otherwise its height. The other dimension follows from the docking. With alClient both do, and
// size is only a starting height. Without a color the panel keeps the one it was constructed with.
TPanel* NewPanel(TLabForm* form, TWinControl* parent, const char* name, TAlign align, int size,
    std::optional<TColor> color)
{
    auto* panel = new TPanel(form);
    panel->SetName(name);
    panel->SetParent(parent);
    if (align == alLeft || align == alRight)
        panel->SetWidth(size);
    else
        panel->SetHeight(size);
    panel->SetAlign(align);
    panel->SetBevelInner(TPanelBevel::bvLowered);
    panel->SetBevelWidth(3);
    if (color)
        panel->SetColor(*color);
    return panel;
}

} // namespace

// Creates the controls in an order that also decides the layout: panels docked to the same edge
// stack inwards as they are created, so the status line is lowest, the sound above it and the
// spectrum above that. The docked panels take 37 + 136 + 24 + 45 + 230 = 472 pixels of the height,
// and PanelView gets what remains.
void TLabForm::CreateControls()
{
    SetName("LabForm");
    // Near the top-left corner of the screen, so that it leaves most of the centred main
    // window in view.
    SetBounds(24, 24, 708, 720);
    // The user can resize the window; the docked panels keep their heights, and the time view,
    // aligned alClient, takes up the change.
    SetBorderStyle(bsSizeable);
    SetCaption("Corvelle Lab");
    SetColor(clNavy);
    SetFont(TFont{"MS Sans Serif", -11, 0, clWindowText});
    // Uses the bounds given above as they are, instead of a place chosen by the system or the
    // centre of the screen.
    SetPosition(poDesigned);

    // Title.
    PanelTitle = NewPanel(this, this, "PanelTitle", alTop, 37, clYellow);
    // Set up by hand because NewLabel places a label by fixed bounds in one font, while this one
    // fills its panel and has a larger font and a ground colour of its own.
    LabelTitle = new TLabel(this);
    LabelTitle->SetName("LabelTitle");
    LabelTitle->SetParent(PanelTitle);
    LabelTitle->SetAlign(alClient);
    LabelTitle->SetAlignment(taCenter);
    LabelTitle->SetAutoSize(false);
    LabelTitle->SetCaption("Reconstruction, Spectrum and Sound of the Sampled Tone");
    LabelTitle->SetColor(clYellow);
    LabelTitle->SetFont(TFont{"MS Sans Serif", -19, 0, clBlack});

    // Settings: the reconstruction lamps in their frame, then the fields and "Apply".
    PanelSettings = NewPanel(this, this, "PanelSettings", alTop, 136, clNavy);

    // Created before the captions and lamps that lie on it, so that it is painted beneath them. It
    // spans 20 to 124 vertically, which the lamp rows below must fit into.
    ShapeReconstruction = new TShape(this);
    ShapeReconstruction->SetName("ShapeReconstruction");
    ShapeReconstruction->SetParent(PanelSettings);
    ShapeReconstruction->SetBounds(8, 20, 241, 104);
    TBrush brush;
    brush.SetColor(clBlue);
    brush.SetStyle(bsDiagCross);
    ShapeReconstruction->SetBrush(brush);
    ShapeReconstruction->SetPen(TPen{clPurple, 2, psDash});
    ShapeReconstruction->SetShape(stRoundRect);
    LabelReconstruction =
        NewLabel(this, PanelSettings, "LabelReconstruction", {8, 6, 120, 14}, "Reconstruction:", clFuchsia, taLeftJustify);

    // Rows are 18 pixels apart. With five rows the tops run 30, 48, 66, 84, 102, and the last
    // 16-pixel lamp ends at 118, inside the frame's bottom at 124. A sixth would start at 120 and
    // end at 136, outside the frame, so a new row needs a taller frame and panel.
    for (std::size_t i = 0; i < dsp::kReconstructionCount; ++i) {
        const dsp::ReconstructionRow& row = dsp::kReconstructionRows[i];
        const int top = 30 + 18 * static_cast<int>(i);
        const std::string tag(row.Tag);
        ReconstructionLabels[i] = NewLabel(this, PanelSettings, ("Label" + tag).c_str(), {24, top, 180, 14},
            (std::string(row.WindowText) + ":").c_str(), clYellow);
        // Starts unlit whatever the row, unlike the quantiser's and dither's lamps, which compare
        // their row with the default settings. ShowReconstruction makes these lamps show Settings.
        ReconstructionLamps[i] = NewLed(this, PanelSettings, ("ALed" + tag).c_str(), 212, top, clLime, clGreen, false);
        ReconstructionLamps[i]->OnClick = [this](TObject* Sender) { ChooseReconstruction(Sender); };
    }
    // Finds a row by its Kind and stores its label and lamp in the two members passed by
    // reference. The table can therefore be reordered without these names pointing at the wrong
    // lamp. A kind with no row leaves both members null.
    auto named = [this](dsp::ReconstructionKind kind, TLabel*& label, TALed*& led) {
        for (std::size_t i = 0; i < dsp::kReconstructionCount; ++i)
            if (dsp::kReconstructionRows[i].Kind == kind) {
                label = ReconstructionLabels[i];
                led = ReconstructionLamps[i];
            }
    };
    named(dsp::ReconstructionKind::ZeroOrderHold, LabelHold, ALedHold);
    named(dsp::ReconstructionKind::Linear, LabelLinear, ALedLinear);
    named(dsp::ReconstructionKind::Sinc, LabelSinc, ALedSinc);
    named(dsp::ReconstructionKind::Butterworth, LabelButterworth, ALedButterworth);
    named(dsp::ReconstructionKind::Chebyshev, LabelChebyshev, ALedChebyshev);

    LabelTaps = NewLabel(this, PanelSettings, "LabelTaps", {256, 12, 140, 14}, "Sinc Samples per Side:", clYellow);
    LabelOrder = NewLabel(this, PanelSettings, "LabelOrder", {256, 36, 140, 14}, "Filter Order:", clYellow);
    LabelRipple = NewLabel(this, PanelSettings, "LabelRipple", {256, 60, 140, 14}, "Chebyshev Ripple (dB):", clYellow);
    LabelCutoff = NewLabel(this, PanelSettings, "LabelCutoff", {256, 84, 140, 14}, "Filter Cutoff (Hz):", clYellow);
    LabelErrorZoom = NewLabel(this, PanelSettings, "LabelErrorZoom", {490, 12, 106, 14}, "Error Zoom:", clYellow);
    LabelRemoveDelay =
        NewLabel(this, PanelSettings, "LabelRemoveDelay", {490, 38, 106, 14}, "Remove Delay:", clYellow);
    ALedRemoveDelay = NewLed(this, PanelSettings, "ALedRemoveDelay", 600, 38, clFuchsia, clPurple, false);
    ALedRemoveDelay->OnClick = [this](TObject* Sender) { ToggleRemoveDelay(Sender); };
    // The sinc's window and the filters' cutoff in use, as the readouts name them.
    LabelWindow = NewLabel(this, PanelSettings, "LabelWindow", {256, 110, 426, 14}, "", clFuchsia, taLeftJustify);

    EditTaps = NewField(this, PanelSettings, "EditTaps", {400, 8, 81, 22}, 0, "128");
    EditOrder = NewField(this, PanelSettings, "EditOrder", {400, 32, 81, 22}, 1, "4");
    EditRipple = NewField(this, PanelSettings, "EditRipple", {400, 56, 81, 22}, 2, "1.0");
    // Empty: half the sample rate, whatever the sample rate is.
    EditCutoff = NewField(this, PanelSettings, "EditCutoff", {400, 80, 81, 22}, 3, "");
    EditErrorZoom = NewField(this, PanelSettings, "EditErrorZoom", {600, 8, 81, 22}, 4, "1.0");
    ButtonApply = NewButton(this, PanelSettings, "ButtonApply", {600, 80, 81, 25}, "Apply", 5);
    // As the default button it is pressed by Enter while a field has the focus, which is how Enter
    // applies the settings.
    ButtonApply->SetDefault(true);
    ButtonApply->OnClick = [this](TObject* Sender) { Apply(Sender); };

    // Status line.
    PanelStatus = NewPanel(this, this, "PanelStatus", alBottom, 24, clYellow);
    LabelStatus = new TLabel(this);
    LabelStatus->SetName("LabelStatus");
    LabelStatus->SetParent(PanelStatus);
    LabelStatus->SetAlign(alClient);
    LabelStatus->SetAlignment(taCenter);
    LabelStatus->SetAutoSize(false);
    LabelStatus->SetFont(TFont{"MS Sans Serif", -11, 0, clBlack});

    // Sound.
    PanelSound = NewPanel(this, this, "PanelSound", alBottom, 45, clNavy);
    LabelLevel = NewLabel(this, PanelSound, "LabelLevel", {446, 14, 74, 14}, "Level (dBFS):", clYellow);
    LabelErrorGain = NewLabel(this, PanelSound, "LabelErrorGain", {564, 14, 70, 14}, "Error Gain:", clYellow);
    ButtonPlayInput = NewButton(this, PanelSound, "ButtonPlayInput", {8, 9, 96, 25}, "Play Input", 0);
    ButtonPlayOutput = NewButton(this, PanelSound, "ButtonPlayOutput", {108, 9, 96, 25}, "Play Output", 1);
    ButtonPlayError = NewButton(this, PanelSound, "ButtonPlayError", {208, 9, 96, 25}, "Play Error", 2);
    // The three buttons share one handler, which receives the pressed button as Sender.
    for (TButton3D* play : {ButtonPlayInput, ButtonPlayOutput, ButtonPlayError})
        play->OnClick = [this](TObject* Sender) { PlaySound(Sender); };
    ButtonStop = NewButton(this, PanelSound, "ButtonStop", {308, 9, 44, 25}, "Stop", 3);
    ButtonStop->OnClick = [this](TObject* Sender) { StopSound(Sender); };
    ButtonSave = NewButton(this, PanelSound, "ButtonSave", {356, 9, 88, 25}, "Save Sound...", 4);
    ButtonSave->OnClick = [this](TObject* Sender) { SaveSound(Sender); };
    // The two texts match the starting values of levelDb_ (-12.0) and errorGainDb_ (0.0) in the
    // header; change them together, or the fields show something other than what the form holds.
    EditLevel = NewField(this, PanelSound, "EditLevel", {524, 11, 40, 22}, 5, "-12");
    EditErrorGain = NewField(this, PanelSound, "EditErrorGain", {638, 11, 44, 22}, 6, "0");

    // The spectrum, under its settings and the lab's quantiser, above the sound.
    PanelSpectrum = NewPanel(this, this, "PanelSpectrum", alBottom, 230, clNavy);
    PanelSpectrumSettings = NewPanel(this, PanelSpectrum, "PanelSpectrumSettings", alTop, 58, clNavy);
    LabelLimit = NewLabel(this, PanelSpectrumSettings, "LabelLimit", {8, 10, 100, 14}, "Spectrum to (Hz):", clYellow);
    LabelLog = NewLabel(this, PanelSpectrumSettings, "LabelLog", {194, 10, 62, 14}, "Log Axis:", clYellow);
    ALedLog = NewLed(this, PanelSpectrumSettings, "ALedLog", 260, 9, clFuchsia, clPurple, false);
    ALedLog->OnClick = [this](TObject* Sender) { ToggleLog(Sender); };
    LabelQuantiser =
        NewLabel(this, PanelSpectrumSettings, "LabelQuantiser", {284, 10, 70, 14}, "Quantiser:", clFuchsia, taLeftJustify);
    // Each quantiser's lamp where it fits: its caption's left and width, the lamp's left.
    constexpr int quantiserPlaces[][3] = {{350, 60, 414}, {432, 74, 510}};
    // A row added to the table without a place here stops the build, instead of letting the loop
    // read past the end of the array.
    static_assert(std::size(quantiserPlaces) == std::size(dsp::kQuantizerRows));
    for (std::size_t i = 0; i < std::size(dsp::kQuantizerRows); ++i) {
        const auto& row = dsp::kQuantizerRows[i];
        const auto [left, width, ledLeft] = quantiserPlaces[i];
        QuantiserLabels[i] = NewLabel(this, PanelSpectrumSettings, ("Label" + std::string(row.Tag)).c_str(),
            {left, 10, width, 14}, (std::string(row.WindowText) + ":").c_str(), clYellow);
        // The lit lamp is the one whose row matches a default-constructed LabSettings, so the
        // window starts in step with Settings without repeating the default here.
        QuantiserLamps[i] = NewLed(this, PanelSpectrumSettings, ("ALed" + std::string(row.Tag)).c_str(), ledLeft, 9,
            clLime, clGreen, row.Kind == LabSettings{}.Rounding);
        QuantiserLamps[i]->OnClick = [this](TObject* Sender) { ChooseQuantiser(Sender); };
    }
    // Taken by position, not by Kind as for the reconstruction: these names hold only while row 0
    // of kQuantizerRows is the nearest rule and row 1 the main window's. The static_assert checks
    // the count, not the order.
    LabelNearest = QuantiserLabels[0];
    ALedNearest = QuantiserLamps[0];
    LabelMainRule = QuantiserLabels[1];
    ALedMainRule = QuantiserLamps[1];
    // Shaping is a single on/off lamp, so only row 1 of kShapingRows gives a caption.
    LabelShaping = NewLabel(this, PanelSpectrumSettings, "LabelShaping", {532, 10, 114, 14},
        (std::string(dsp::kShapingRows[1].WindowText) + ":").c_str(), clYellow);
    ALedShaping = NewLed(this, PanelSpectrumSettings, "ALedShaping", 650, 9, clFuchsia, clPurple, false);
    ALedShaping->OnClick = [this](TObject* Sender) { ToggleShaping(Sender); };
    LabelDither = NewLabel(this, PanelSpectrumSettings, "LabelDither", {8, 36, 50, 14}, "Dither:", clFuchsia, taLeftJustify);
    for (std::size_t i = 0; i < std::size(dsp::kDitherRows); ++i) {
        const auto& row = dsp::kDitherRows[i];
        // Each caption and lamp take a step of 62 pixels: lefts at 56, 118 and 180, the lamp 44
        // further on. The third lamp ends at 180 + 44 + 16 = 240, just before the seed's caption
        // at 244, so a fourth row would not fit.
        const int left = 56 + 62 * static_cast<int>(i);
        DitherLabels[i] = NewLabel(this, PanelSpectrumSettings, ("Label" + std::string(row.Tag)).c_str(),
            {left, 36, 40, 14}, (std::string(row.WindowText) + ":").c_str(), clYellow);
        DitherLamps[i] = NewLed(this, PanelSpectrumSettings, ("ALed" + std::string(row.Tag)).c_str(), left + 44, 35,
            clLime, clGreen, row.Kind == LabSettings{}.Dither);
        DitherLamps[i]->OnClick = [this](TObject* Sender) { ChooseDither(Sender); };
    }
    // By position again: reordering kDitherRows would need these indices changed with it.
    LabelDitherNone = DitherLabels[0];
    ALedDitherNone = DitherLamps[0];
    LabelRpdf = DitherLabels[1];
    ALedRpdf = DitherLamps[1];
    LabelTpdf = DitherLabels[2];
    ALedTpdf = DitherLamps[2];
    LabelSeed = NewLabel(this, PanelSpectrumSettings, "LabelSeed", {244, 36, 70, 14}, "Dither Seed:", clYellow);
    ValueNoise = NewLabel(this, PanelSpectrumSettings, "ValueNoise", {408, 36, 284, 14}, "", clLime, taLeftJustify);
    // Empty: 3 x the sample rate, whatever the sample rate is.
    EditLimit = NewField(this, PanelSpectrumSettings, "EditLimit", {112, 6, 76, 22}, 0, "");
    EditSeed = NewField(this, PanelSpectrumSettings, "EditSeed", {318, 32, 81, 22}, 1, "1");
    // Created after the settings panel docked above it, and fills the rest of PanelSpectrum.
    PaintBoxSpectrum = new TPaintBox(this);
    PaintBoxSpectrum->SetName("PaintBoxSpectrum");
    PaintBoxSpectrum->SetParent(PanelSpectrum);
    PaintBoxSpectrum->SetAlign(alClient);
    PaintBoxSpectrum->OnPaint = [this](TObject* Sender) { PaintBoxSpectrumPaint(Sender); };

    // The time view, with the readouts on its right.
    PanelView = NewPanel(this, this, "PanelView", alClient, 240, std::nullopt);
    PanelReadouts = NewPanel(this, PanelView, "PanelReadouts", alRight, 150, clNavy);
    LabelReadouts = NewLabel(this, PanelReadouts, "LabelReadouts", {10, 8, 130, 14}, "Readouts:", clFuchsia, taLeftJustify);
    for (std::size_t i = 0; i < kLabReadoutCount; ++i) {
        const LabReadoutRow& row = kLabReadoutRows[i];
        // Each readout takes 36 pixels, its value 15 below its caption. The fifth starts at 28 +
        // 36 * 4 = 172, and its value ends at 172 + 15 + 14 = 201.
        const int top = 28 + 36 * static_cast<int>(i);
        const std::string tag(row.Tag);
        ReadoutLabels[i] = NewLabel(this, PanelReadouts, ("Label" + tag).c_str(), {10, top, 130, 14},
            (std::string(row.Caption) + ":").c_str(), clYellow, taLeftJustify);
        ReadoutValues[i] = NewLabel(this, PanelReadouts, ("Value" + tag).c_str(), {10, top + 15, 130, 14}, "", clLime,
            taRightJustify);
    }
    // Works as named does, but matches the Tag's text. A tag renamed in kLabReadoutRows alone
    // still compiles and leaves both members null, so the strings below must follow the table.
    auto namedReadout = [this](std::string_view tag, TLabel*& label, TLabel*& value) {
        for (std::size_t i = 0; i < kLabReadoutCount; ++i)
            if (kLabReadoutRows[i].Tag == tag) {
                label = ReadoutLabels[i];
                value = ReadoutValues[i];
            }
    };
    namedReadout("SamplesPerPeriod", LabelSamplesPerPeriod, ValueSamplesPerPeriod);
    namedReadout("Nyquist", LabelNyquist, ValueNyquist);
    namedReadout("ErrorRms", LabelErrorRms, ValueErrorRms);
    namedReadout("ErrorPeak", LabelErrorPeak, ValueErrorPeak);
    namedReadout("Delay", LabelDelay, ValueDelay);

    PaintBoxLab = new TPaintBox(this);
    PaintBoxLab->SetName("PaintBoxLab");
    PaintBoxLab->SetParent(PanelView);
    PaintBoxLab->SetAlign(alClient);
    PaintBoxLab->OnPaint = [this](TObject* Sender) { PaintBoxLabPaint(Sender); };

    // Has an owner but no parent, as it is not a visible control. Its two events tell the form
    // when the device starts and finishes a sound.
    Sound = new TSoundOutput(this);
    Sound->SetName("Sound");
    Sound->OnStarted = [this](TObject* Sender) { SoundStarted(Sender); };
    Sound->OnFinished = [this](TObject* Sender) { SoundFinished(Sender); };

    // This 0 counts within PanelSpectrum; the six that follow count within the form. Tab goes from
    // the settings to the spectrum and then the sound, from top to bottom of the window, although
    // the sound panel was created before the spectrum.
    PanelSpectrumSettings->SetTabOrder(0);
    PanelSettings->SetTabOrder(0);
    PanelSpectrum->SetTabOrder(1);
    PanelSound->SetTabOrder(2);
    PanelTitle->SetTabOrder(3);
    PanelStatus->SetTabOrder(4);
    PanelView->SetTabOrder(5);

    // Names for the screen reader: each field and lamp after the caption beside it.
    std::vector<std::pair<TControl*, TLabel*>> captioned{{EditTaps, LabelTaps}, {EditOrder, LabelOrder},
        {EditRipple, LabelRipple}, {EditCutoff, LabelCutoff}, {EditErrorZoom, LabelErrorZoom},
        {ALedRemoveDelay, LabelRemoveDelay}, {EditLevel, LabelLevel}, {EditErrorGain, LabelErrorGain},
        {EditLimit, LabelLimit}, {ALedLog, LabelLog}, {ALedShaping, LabelShaping}, {EditSeed, LabelSeed}};
    for (std::size_t i = 0; i < dsp::kReconstructionCount; ++i)
        captioned.emplace_back(ReconstructionLamps[i], ReconstructionLabels[i]);
    for (std::size_t i = 0; i < std::size(dsp::kQuantizerRows); ++i)
        captioned.emplace_back(QuantiserLamps[i], QuantiserLabels[i]);
    for (std::size_t i = 0; i < std::size(dsp::kDitherRows); ++i)
        captioned.emplace_back(DitherLamps[i], DitherLabels[i]);
    // The names are read back from the labels, so the captions must be set by now, and a reworded
    // caption carries over to the screen reader. The closing colon is dropped: "Error Zoom:"
    // becomes "Error Zoom". An empty caption is checked first, since back() needs at least one
    // character.
    for (auto [control, label] : captioned) {
        std::string name = label->Caption();
        if (!name.empty() && name.back() == ':')
            name.pop_back();
        control->SetAccessibleName(name);
    }
    // Lamps of which one is chosen from a group are announced as radio buttons; the three
    // independent switches further down are check boxes.
    for (TALed* led : ReconstructionLamps)
        led->SetAccessibleRole(arRadioButton);
    for (TALed* led : QuantiserLamps)
        led->SetAccessibleRole(arRadioButton);
    for (TALed* led : DitherLamps)
        led->SetAccessibleRole(arRadioButton);
    for (TALed* led : {ALedRemoveDelay, ALedShaping, ALedLog})
        led->SetAccessibleRole(arCheckBox);
    // Says in words what an empty field stands for, which nothing else in the window's captions
    // tells.
    EditLimit->SetAccessibleDescription("Empty: 3 times the sample rate");
    // A paint box has no caption beside it to borrow, so the two pictures get their names and
    // descriptions here.
    PaintBoxSpectrum->SetAccessibleName("Spectrum");
    PaintBoxSpectrum->SetAccessibleDescription(
        "The samples' spectrum with its images, the tone, the reconstruction's response and the output, in dB");
    EditCutoff->SetAccessibleDescription("Empty: half the sample rate");
    PaintBoxLab->SetAccessibleName("Time view");
    PaintBoxLab->SetAccessibleDescription("The input, the samples, the reconstructed output and the error");

    OnClose = [this](TObject* Sender) { FormClose(Sender); };

    // Comes last, because it tells the form that its description is complete: controls, properties
    // and handlers set after it would miss whatever the form does at that point.
    Loaded();
}
