// The main window's description: its controls, every setting they start with, and the
// handlers they raise. Nothing here computes; the order is the order of the description
// (children after their parent, painting order within a panel, the windowed controls of
// the parameter panel last).

#include "app/AliasForm.h"
#include "controls/ALed.h"
#include "controls/Button3D.h"
#include "platform/Edit.h"
#include "platform/Label.h"
#include "platform/PaintBox.h"
#include "platform/Panel.h"
#include "platform/Shape.h"

#include <optional>

namespace {

// Left, top, width and height of a control inside its panel.
struct TBounds {
    int Left, Top, Width, Height;
};

// The font of the parameter panel's labels.
TFont PanelLabelFont(TColor color)
{
    return TFont{"Arial", -11, fsBold, color};
}

// A label of the parameter panel; right-aligned unless told otherwise, so that its text ends
// against the control on its right whatever the glyphs measure.
TLabel* NewPanelLabel(TAliasForm* form, TPanel* parent, const char* name, TBounds bounds, const char* caption,
    TColor color, TAlignment alignment = taRightJustify)
{
    auto* label = new TLabel(form);
    label->SetName(name);
    label->SetParent(parent);
    label->SetBounds(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
    label->SetAlignment(alignment);
    label->SetCaption(caption);
    label->SetFont(PanelLabelFont(color));
    return label;
}

// A display switch or an indicator of the parameter panel. It sits on its panel before any
// of its own properties is written.
TALed* NewLed(TAliasForm* form, TPanel* parent, const char* name, int left, int top, TColor trueColor,
    TColor falseColor, bool value)
{
    auto* led = new TALed(form);
    led->SetName(name);
    led->SetParent(parent);
    led->SetBounds(left, top, 16, 16);
    if (trueColor != clLime) // lime is the LED's own default; the indicators keep it
        led->SetTrueColor(trueColor);
    led->SetFalseColor(falseColor);
    led->SetBlink(false);
    led->SetValue(value);
    led->SetInterval(100);
    led->SetLEDStyle(LEDSqSmall);
    return led;
}

TEdit* NewParameterField(TAliasForm* form, TPanel* parent, const char* name, int left, int top, int tabOrder,
    const char* text)
{
    auto* edit = new TEdit(form);
    edit->SetName(name);
    edit->SetParent(parent);
    edit->SetBounds(left, top, 81, 22);
    edit->SetColor(clGreen);
    edit->SetFont(TFont{"Courier New", -11, 0, clLime});
    edit->SetTabOrder(tabOrder);
    edit->SetText(text);
    return edit;
}

TShape* NewSwitchFrame(TAliasForm* form, TPanel* parent, const char* name, int left, int top, int width)
{
    auto* shape = new TShape(form);
    shape->SetName(name);
    shape->SetParent(parent);
    shape->SetBounds(left, top, width, 49);
    TBrush brush;
    brush.SetColor(clBlue);
    brush.SetStyle(bsDiagCross);
    shape->SetBrush(brush);
    shape->SetPen(TPen{clPurple, 2, psDash});
    shape->SetShape(stRoundRect);
    return shape;
}

// The four panels: lowered inside, raised outside, three pixels each, so that their content
// starts six pixels inside every edge.
TPanel* NewPanel(TAliasForm* form, const char* name, TAlign align, int height, std::optional<TColor> color)
{
    auto* panel = new TPanel(form);
    panel->SetName(name);
    panel->SetParent(form);
    panel->SetHeight(height);
    panel->SetAlign(align);
    panel->SetBevelInner(TPanelBevel::bvLowered);
    panel->SetBevelWidth(3);
    if (color)
        panel->SetColor(*color);
    return panel;
}

// What a screen reader calls a control: the caption beside it, without its colon.
void NameAfter(TControl* control, const TLabel* label)
{
    std::string name = label->Caption();
    if (!name.empty() && name.back() == ':')
        name.pop_back();
    control->SetAccessibleName(name);
}

// A display switch for the keyboard and the screen reader: named after its caption, Alt with
// the key clicks it.
void DescribeSwitch(TALed* led, const TLabel* label, char key, const char* trace)
{
    NameAfter(led, label);
    led->SetAccessibleRole(arCheckBox);
    led->SetClickKey(key);
    led->SetAccessibleDescription(std::string("Shows the ") + trace + " in the viewport; Alt+" + key
        + " switches it on and off");
}

} // namespace

void TAliasForm::CreateControls()
{
    SetName("AliasForm");
    SetBounds(0, 0, 644, 456);
    SetBorderStyle(bsSizeable);
    SetCaption("Corvelle");
    SetColor(clNavy);
    SetFont(TFont{"MS Sans Serif", -11, 0, clWindowText});
    SetPosition(poScreenCenter);

    // Title area.
    Panel2 = NewPanel(this, "Panel2", alTop, 49, clYellow);

    Label1 = new TLabel(this);
    Label1->SetName("Label1");
    Label1->SetParent(Panel2);
    Label1->SetHeight(24);
    Label1->SetAlign(alTop);
    Label1->SetAlignment(taCenter);
    Label1->SetAutoSize(false);
    Label1->SetCaption("Digital Audio Sampling Aliasing Demonstration");
    Label1->SetColor(clYellow);
    Label1->SetFont(TFont{"MS Sans Serif", -19, 0, clBlack});

    Label2 = new TLabel(this);
    Label2->SetName("Label2");
    Label2->SetParent(Panel2);
    Label2->SetTop(24);
    Label2->SetHeight(13);
    Label2->SetAlign(alTop);
    Label2->SetAlignment(taCenter);
    Label2->SetAutoSize(false);
    Label2->SetCaption("Corvelle, by the Corvelle developers, 2026 - questions and ideas: see the project's page");
    Label2->SetColor(clYellow);

    Button3D2 = new TButton3D(this);
    Button3D2->SetName("Button3D2");
    Button3D2->SetParent(Panel2);
    Button3D2->SetBounds(8, 8, 25, 33);
    Button3D2->SetCaption("?");
    Button3D2->SetFont(TFont{"MS Sans Serif", -11, fsBold, clWhite});
    Button3D2->SetFaceColor(clRed);
    Button3D2->SetFaceShadowColor(clMaroon);
    Button3D2->SetHighLightColor(8483839);
    Button3D2->SetShadowColor(clMaroon);
    Button3D2->SetBevel(TButton3DBevel::bvShadow);
    Button3D2->OnClick = [this](TObject* Sender) { DoInfo(Sender); };

    // Parameter area: the window-less controls in painting order, then the fields and the
    // button in tab order.
    Panel1 = NewPanel(this, "Panel1", alTop, 168, clNavy);

    Shape1 = NewSwitchFrame(this, Panel1, "Shape1", 64, 112, 217);
    Label3 = NewPanelLabel(this, Panel1, "Label3", {122, 16, 71, 14}, "Sample Rate:", clYellow);
    Label4 = NewPanelLabel(this, Panel1, "Label4", {96, 40, 97, 14}, "Signal Frequency:", clYellow);
    Label5 = NewPanelLabel(this, Panel1, "Label5", {97, 64, 96, 14}, "Signal Amplitude:", clYellow);
    Label6 = NewPanelLabel(this, Panel1, "Label6", {62, 88, 131, 14}, "Signal Phase (degrees):", clYellow);
    Label7 = NewPanelLabel(this, Panel1, "Label7", {349, 16, 116, 14}, "Cycles per Viewport:", clYellow);
    Label8 = NewPanelLabel(this, Panel1, "Label8", {387, 40, 78, 14}, "Viewport Bits:", clYellow);
    Label9 = NewPanelLabel(this, Panel1, "Label9", {316, 64, 149, 14}, "Viewport Amplitude Zoom:", clYellow);
    ALedInput = NewLed(this, Panel1, "ALedInput", 120, 120, clFuchsia, clPurple, true);
    ALedInput->OnClick = [this](TObject* Sender) { ToggleDisplayLED(Sender); };
    Label10 = NewPanelLabel(this, Panel1, "Label10", {82, 120, 31, 14}, "Input:", clYellow);
    Label12 = NewPanelLabel(this, Panel1, "Label12", {64, 104, 46, 14}, "Display:", clFuchsia, taLeftJustify);
    ALedDigital = NewLed(this, Panel1, "ALedDigital", 120, 136, clFuchsia, clPurple, true);
    ALedDigital->OnClick = [this](TObject* Sender) { ToggleDisplayLED(Sender); };
    Label13 = NewPanelLabel(this, Panel1, "Label13", {77, 136, 36, 14}, "Digital:", clYellow);
    Shape2 = NewSwitchFrame(this, Panel1, "Shape2", 304, 112, 249);
    Label14 = NewPanelLabel(
        this, Panel1, "Label14", {303, 104, 101, 14}, "Output Filter Style:", clFuchsia, taLeftJustify);
    Label15 = NewPanelLabel(this, Panel1, "Label15", {201, 120, 40, 14}, "Output:", clYellow);
    ALedOutput = NewLed(this, Panel1, "ALedOutput", 248, 120, clFuchsia, clPurple, false);
    ALedOutput->OnClick = [this](TObject* Sender) { ToggleDisplayLED(Sender); };
    Label16 = NewPanelLabel(this, Panel1, "Label16", {150, 136, 91, 14}, "Error Difference:", clYellow);
    ALedDifference = NewLed(this, Panel1, "ALedDifference", 248, 136, clFuchsia, clPurple, false);
    ALedDifference->OnClick = [this](TObject* Sender) { ToggleDisplayLED(Sender); };
    // The filter-style indicators show which reconstruction the viewport draws; nothing
    // changes them, and a click on them does nothing.
    Label18 = NewPanelLabel(this, Panel1, "Label18", {319, 120, 74, 14}, "Linear Interp:", clYellow);
    ALed4 = NewLed(this, Panel1, "ALed4", 400, 120, clLime, clGreen, true);
    Label19 = NewPanelLabel(this, Panel1, "Label19", {340, 136, 53, 14}, "Brickwall:", clOlive);
    ALed5 = NewLed(this, Panel1, "ALed5", 400, 136, clLime, clGreen, false);
    ALed6 = NewLed(this, Panel1, "ALed6", 512, 120, clLime, clGreen, false);
    Label21 = NewPanelLabel(this, Panel1, "Label21", {435, 120, 70, 14}, "Butterworth:", clOlive);
    ALed7 = NewLed(this, Panel1, "ALed7", 512, 136, clLime, clGreen, false);
    Label22 = NewPanelLabel(this, Panel1, "Label22", {440, 136, 65, 14}, "Chebyshev:", clOlive);

    EditSampleRate = NewParameterField(this, Panel1, "EditSampleRate", 200, 8, 0, "44.1e3");
    EditSignalFrequency = NewParameterField(this, Panel1, "EditSignalFrequency", 200, 32, 1, "8e3");
    EditSignalAmplitude = NewParameterField(this, Panel1, "EditSignalAmplitude", 200, 56, 2, "1.0");
    EditSignalPhase = NewParameterField(this, Panel1, "EditSignalPhase", 200, 80, 3, "0");
    EditViewportCycles = NewParameterField(this, Panel1, "EditViewportCycles", 472, 8, 4, "10");
    EditViewportBits = NewParameterField(this, Panel1, "EditViewportBits", 472, 32, 5, "16");
    EditViewportAmplitudeZoom = NewParameterField(this, Panel1, "EditViewportAmplitudeZoom", 472, 56, 6, "1.0");

    Button3D1 = new TButton3D(this);
    Button3D1->SetName("Button3D1");
    Button3D1->SetParent(Panel1);
    Button3D1->SetBounds(472, 80, 81, 25);
    Button3D1->SetCaption("Recalculate");
    Button3D1->SetDefault(true);
    Button3D1->SetFont(TFont{"MS Sans Serif", -11, 0, clYellow});
    Button3D1->SetFaceColor(clFuchsia);
    Button3D1->SetFaceShadowColor(clPurple);
    Button3D1->SetHighLightColor(clYellow);
    Button3D1->SetShadowColor(clMaroon);
    Button3D1->SetBevel(TButton3DBevel::bvShadow);
    Button3D1->SetTabOrder(7);
    Button3D1->OnClick = [this](TObject* Sender) { Recalc(Sender); };

    // Status line.
    Panel3 = NewPanel(this, "Panel3", alBottom, 24, clYellow);

    LabelMeasure = new TLabel(this);
    LabelMeasure->SetName("LabelMeasure");
    LabelMeasure->SetParent(Panel3);
    LabelMeasure->SetAlign(alClient);
    LabelMeasure->SetAlignment(taCenter);
    LabelMeasure->SetAutoSize(false);
    LabelMeasure->SetFont(TFont{"MS Sans Serif", -11, 0, clBlack});

    // Viewport, on a panel of the default colour.
    Panel4 = NewPanel(this, "Panel4", alClient, 192, std::nullopt);

    PaintBox1 = new TPaintBox(this);
    PaintBox1->SetName("PaintBox1");
    PaintBox1->SetParent(Panel4);
    PaintBox1->SetAlign(alClient);
    PaintBox1->OnPaint = [this](TObject* Sender) { PaintBox1Paint(Sender); };
    PaintBox1->OnMouseDown = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        PaintBox1MouseDown(Sender, Button, Shift, X, Y);
    };
    PaintBox1->OnMouseMove = [this](TObject* Sender, TShiftState Shift, int X, int Y) {
        PaintBox1MouseMove(Sender, Shift, X, Y);
    };
    PaintBox1->OnMouseUp = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        PaintBox1MouseUp(Sender, Button, Shift, X, Y);
    };

    // The keyboard runs through the parameter panel first: the seven fields, "Recalculate",
    // then "?".
    Panel1->SetTabOrder(0);
    Panel2->SetTabOrder(1);
    Panel3->SetTabOrder(2);
    Panel4->SetTabOrder(3);

    // For the keyboard and the screen reader: each field, lamp and frame is named after the
    // caption beside it, and the four display switches take Alt with their initial. Captions
    // and the tab order stay as they are.
    NameAfter(EditSampleRate, Label3);
    NameAfter(EditSignalFrequency, Label4);
    NameAfter(EditSignalAmplitude, Label5);
    NameAfter(EditSignalPhase, Label6);
    NameAfter(EditViewportCycles, Label7);
    NameAfter(EditViewportBits, Label8);
    NameAfter(EditViewportAmplitudeZoom, Label9);
    DescribeSwitch(ALedInput, Label10, 'I', "input sine");
    DescribeSwitch(ALedDigital, Label13, 'D', "quantised samples");
    DescribeSwitch(ALedOutput, Label15, 'O', "output, the samples joined by straight lines");
    DescribeSwitch(ALedDifference, Label16, 'E', "error, the input minus the output");
    NameAfter(ALed4, Label18);
    NameAfter(ALed5, Label19);
    NameAfter(ALed6, Label21);
    NameAfter(ALed7, Label22);
    for (TALed* indicator : {ALed4, ALed5, ALed6, ALed7})
        indicator->SetAccessibleDescription("Lit for the reconstruction that the output trace uses");
    NameAfter(Shape1, Label12);
    NameAfter(Shape2, Label14);
    Button3D1->SetAccessibleDescription("Draws the viewport again from the fields; Enter in a field does the same");
    Button3D2->SetAccessibleDescription("Shows the information window");
    Panel2->SetAccessibleName("Title");
    Panel1->SetAccessibleName("Parameters");
    Panel3->SetAccessibleName("Status line");
    Panel4->SetAccessibleName("Viewport area");
    LabelMeasure->SetAccessibleDescription(
        "The span of a drag across the viewport: samples, seconds and the matching frequency");
    PaintBox1->SetAccessibleName("Viewport");
    PaintBox1->SetAccessibleDescription("The traces; drag across it with the mouse to measure a span");

    // Bound last: the resize handler reads the fields and switches made above.
    OnResize = [this](TObject* Sender) { FormResize(Sender); };

    Loaded();
}
