// The information window's description: a maroon panel and 22 lines of text stacked from
// the top, white on maroon; only the welcome line shows a red copy up and to the left.

#include "app/FormInfo.h"
#include "controls/Label3D.h"
#include "platform/Panel.h"

namespace {

// One line of the page: aligned to the top, so that the lines stack in the order they are
// made. Both copy colours are the background's, so the text shows plain.
TLabel3D* NewLine(TFormInfo* form, const char* name, const char* caption)
{
    auto* line = new TLabel3D(form);
    line->SetName(name);
    line->SetParent(form->Panel1);
    line->SetBounds(1, 0, 547, 16);
    line->SetAlign(alTop);
    line->SetAlignment(taCenter);
    line->SetAutoSize(false);
    line->SetCaption(caption);
    line->SetFont(TFont{"Arial", -13, fsBold, clWhite});
    line->SetShadowColor(clMaroon);
    line->SetHighLightColor(clMaroon);
    return line;
}

} // namespace

void TFormInfo::CreateControls()
{
    SetName("FormInfo");
    SetLeft(46);
    SetTop(22);
    SetBorderStyle(bsSingle);
    SetClientWidth(549);
    SetClientHeight(377);
    SetCaption("Corvelle Info");
    SetFont(TFont{"MS Sans Serif", -11, 0, clWindowText});
    SetPosition(poDesigned);

    Panel1 = new TPanel(this);
    Panel1->SetName("Panel1");
    Panel1->SetParent(this);
    Panel1->SetAlign(alClient);
    Panel1->SetColor(clMaroon);

    Label3D9 = NewLine(this, "Label3D9", "");
    Label3D2 = NewLine(this, "Label3D2", "Welcome to the Corvelle");
    Label3D2->SetHeight(19);
    Label3D2->SetFont(TFont{"Arial", -16, fsBold, clWhite});
    Label3D2->SetHighLightColor(clRed);
    Label3D5 = NewLine(this, "Label3D5", "This simple program was created to illustrate the effects");
    Label3D3 = NewLine(this, "Label3D3", "of Digitally Sampling Audio");
    Label3D10 = NewLine(this, "Label3D10", "___________");
    Label3D8 = NewLine(this, "Label3D8", "");
    Label3D1 = NewLine(this, "Label3D1", "You can experiment with it to see what kind of distortion");
    Label3D6 = NewLine(this, "Label3D6", "artifacts occur at various signal frequencies, sample rates");
    Label3D7 = NewLine(this, "Label3D7", "and bit resolutions.");
    Label3D15 = NewLine(this, "Label3D15", "___________");
    Label3D12 = NewLine(this, "Label3D12", "");
    Label3D13 = NewLine(this, "Label3D13", "Things to try:");
    Label3D14 = NewLine(this, "Label3D14", "* Compare 10 KHZ signal sampled at 44.1KHz and 48KHz");
    Label3D16 = NewLine(this, "Label3D16", "* Examine 6.010 KHz signal sampled at 48KHz - Find the 80 Hz artifact");
    Label3D22 = NewLine(
        this, "Label3D22", "* Is a 10Khz signal rendered better by 24 bits at 48 KHz or by 16 bits at 96Khz?");
    Label3D17 = NewLine(this, "Label3D17", "* Examine a 12 Khz signal sampled at 48 khz at phase=0 and phase=45");
    Label3D19 = NewLine(this, "Label3D19", "* Click and Drag the mouse on the viewport to measure time and frequency");
    Label3D4 = NewLine(this, "Label3D4", "___________");
    Label3D18 = NewLine(this, "Label3D18", "");
    Label3D20 = NewLine(this, "Label3D20", "Corvelle is free software under the MIT licence, by the Corvelle developers");
    Label3D21 = NewLine(this, "Label3D21", "Questions and ideas: see the project's issue tracker");
    Label3D11 = NewLine(this, "Label3D11", "More in the README that comes with the source");

    // A screen reader reads the lines as text, and the rules between the paragraphs as
    // separators, not as a row of underscores.
    Panel1->SetAccessibleName("Information");
    for (TLabel3D* rule : {Label3D10, Label3D15, Label3D4}) {
        rule->SetAccessibleRole(arSeparator);
        rule->SetAccessibleName("");
    }

    Loaded();
}
