// The windows without the mouse: what a screen reader finds through the toolkit's
// accessibility interfaces, and the Alt keys that switch the four display traces.

#include "AppWindows.h"
#include "controls/Label3D.h"
#include "platform/Panel.h"

#include <QAccessible>

#include <functional>
#include <set>

namespace {

using apptest::CountColor;
using KeyboardAndScreenReaderTest = apptest::AppWindows;

// Qt caches one interface per object, so asking twice for the same control gives the same pointer.
// The tree test depends on this when it looks controls up by address. The cache owns the
// interface, so callers must not delete it.
QAccessibleInterface* Accessible(const TControl* control)
{
    return QAccessible::queryAccessibleInterface(qtbridge::WidgetOf(control));
}

// The control must have an interface, because the pointer is used unchecked. The result is UTF-8,
// which lets it be compared directly with captions and literals.
std::string Text(const TControl* control, QAccessible::Text t)
{
    return Accessible(control)->text(t).toStdString();
}

// Every interface reached from the root by following the children.
std::set<QAccessibleInterface*> Tree(QAccessibleInterface* root)
{
    std::set<QAccessibleInterface*> seen;
    // A std::function, because the lambda has to call itself by name; it is captured by reference
    // along with the set.
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        // The null test comes first, so null never enters the set and a control without an
        // interface counts as not reached. A failed insert means the node was visited before,
        // which ends the walk even if children lead back to an ancestor.
        if (!node || !seen.insert(node).second)
            return;
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    walk(root);
    return seen;
}

// Every control on the window, depth first.
void Collect(const TWinControl* root, std::vector<const TControl*>& out)
{
    // Appends to the list without clearing it, each parent before its own children. The root
    // itself is left out, so a caller that wants it checked must name it separately, as the table
    // below does with the form.
    for (int i = 0; i < root->ControlCount(); ++i) {
        const TControl* child = root->Controls(i);
        out.push_back(child);
        // Controls that are not a TWinControl give null here and are leaves.
        if (const auto* win = dynamic_cast<const TWinControl*>(child))
            Collect(win, out);
    }
}

TEST_F(KeyboardAndScreenReaderTest, TheTreeNamesEveryControlOfTheMainWindow)
{
    const std::set<QAccessibleInterface*> tree = Tree(Accessible(form));
    std::vector<const TControl*> controls;
    Collect(form, controls);
    // Guards the loop below, which would pass without checking anything if the list came back
    // empty.
    ASSERT_GT(controls.size(), 40u);
    for (const TControl* control : controls) {
        EXPECT_TRUE(tree.count(Accessible(control))) << control->Name() << " is not reached from the window";
        if (control != form->LabelMeasure) { // the status line is its text, empty at start
            EXPECT_NE(Text(control, QAccessible::Name), "") << control->Name();
        }
    }

    // The base-class pointer lets edits, lamps, buttons, labels and the form itself share one
    // table.
    struct Named {
        const TControl* Control;
        QAccessible::Role Role;
        const char* Name;
    };
    // The fields are named without a closing colon, while a label keeps its caption whole: "Signal
    // Phase (degrees)" for the edit, "Signal Phase (degrees):" for Label6.
    const Named named[] = {
        {form->EditSampleRate, QAccessible::EditableText, "Sample Rate"},
        {form->EditSignalFrequency, QAccessible::EditableText, "Signal Frequency"},
        {form->EditSignalAmplitude, QAccessible::EditableText, "Signal Amplitude"},
        {form->EditSignalPhase, QAccessible::EditableText, "Signal Phase (degrees)"},
        {form->EditViewportCycles, QAccessible::EditableText, "Cycles per Viewport"},
        {form->EditViewportBits, QAccessible::EditableText, "Viewport Bits"},
        {form->EditViewportAmplitudeZoom, QAccessible::EditableText, "Viewport Amplitude Zoom"},
        {form->ALedInput, QAccessible::CheckBox, "Input"},
        {form->ALedDigital, QAccessible::CheckBox, "Digital"},
        {form->ALedOutput, QAccessible::CheckBox, "Output"},
        {form->ALedDifference, QAccessible::CheckBox, "Error Difference"},
        {form->ALed4, QAccessible::Indicator, "Linear Interp"},
        {form->ALed5, QAccessible::Indicator, "Brickwall"},
        {form->ALed6, QAccessible::Indicator, "Butterworth"},
        {form->ALed7, QAccessible::Indicator, "Chebyshev"},
        {form->Button3D1, QAccessible::PushButton, "Recalculate"},
        {form->Button3D2, QAccessible::PushButton, "?"},
        {form->Label6, QAccessible::StaticText, "Signal Phase (degrees):"},
        {form->LabelMeasure, QAccessible::StaticText, ""},
        {form->PaintBox1, QAccessible::Canvas, "Viewport"},
        {form, QAccessible::Window, "Corvelle"},
    };
    for (const Named& n : named) {
        EXPECT_EQ(Accessible(n.Control)->role(), n.Role) << n.Name;
        EXPECT_EQ(Text(n.Control, QAccessible::Name), n.Name);
    }
    // The value is the text as typed, not the number reformatted as 44100.
    EXPECT_EQ(Text(form->EditSampleRate, QAccessible::Value), "44.1e3");

    // The lamps tell their state; only the switches can be turned, and their descriptions
    // name the keys.
    const std::pair<const TALed*, const char*> switches[] = {
        {form->ALedInput, "Alt+I"},
        {form->ALedDigital, "Alt+D"},
        {form->ALedOutput, "Alt+O"},
        {form->ALedDifference, "Alt+E"},
    };
    for (const auto& [led, key] : switches) {
        EXPECT_TRUE(Accessible(led)->state().checkable) << led->Name();
        // Compared with the lamp's own value rather than a fixed one, so the check holds whichever
        // lamps are lit at start.
        EXPECT_EQ(Accessible(led)->state().checked, led->Value()) << led->Name();
        EXPECT_NE(Text(led, QAccessible::Description).find(key), std::string::npos) << led->Name();
        EXPECT_EQ(Text(led, QAccessible::Accelerator), key);
    }
    for (const TALed* indicator : {form->ALed4, form->ALed5, form->ALed6, form->ALed7}) {
        EXPECT_FALSE(Accessible(indicator)->state().checkable) << indicator->Name();
        EXPECT_EQ(Accessible(indicator)->state().checked, indicator->Value()) << indicator->Name();
        // With no action names, a screen reader has nothing to offer for pressing these lamps.
        EXPECT_TRUE(Accessible(indicator)->actionInterface()->actionNames().isEmpty()) << indicator->Name();
    }
}

// The label is empty until something is measured, so a drag has to come first.
TEST_F(KeyboardAndScreenReaderTest, TheStatusLineIsReadAsItsText)
{
    apptest::Press(form->PaintBox1, {200, 90});
    apptest::Move(form->PaintBox1, {300, 90});
    apptest::Release(form->PaintBox1, {300, 90});
    // The 100 pixels from x = 200 to 300 span 8 samples. At 44100 Hz that is 8 / 44100 = 1.81e-04
    // seconds, and the inverse, 44100 / 8 = 5512.5, is shown as 5.51e+03 Hz. It is read after the
    // release, so the text must outlast the drag.
    EXPECT_EQ(Text(form->LabelMeasure, QAccessible::Name), "8.00e+00 samples\t1.81e-04 seconds\t5.51e+03 Hz");
    EXPECT_NE(Text(form->LabelMeasure, QAccessible::Description), "");
}

// Alt with the initial does what a click on the lamp does: the lamp flips, every field is
// read (an edited sample rate too) and the viewport is drawn again. The focus, the captions
// and the field's text stay.
TEST_F(KeyboardAndScreenReaderTest, AltKeysSwitchTheDisplayTracesAsAClickDoes)
{
    struct Case {
        Qt::Key Key;
        TALed* Led;
        // A pointer to member, so each row can name its flag and the loop can read it from the
        // form's current parameters after every key.
        bool SignalParameters::*Flag;
        const TLabel* Label;
        const char* Caption;
    };
    const Case cases[] = {
        {Qt::Key_I, form->ALedInput, &SignalParameters::ShowInput, form->Label10, "Input:"},
        {Qt::Key_D, form->ALedDigital, &SignalParameters::ShowDigital, form->Label13, "Digital:"},
        {Qt::Key_O, form->ALedOutput, &SignalParameters::ShowOutput, form->Label15, "Output:"},
        {Qt::Key_E, form->ALedDifference, &SignalParameters::ShowDifference, form->Label16, "Error Difference:"},
    };
    for (const Case& c : cases) {
        const bool before = c.Led->Value();
        // Two presses per lamp: the first flips it, the second restores it. Each lamp therefore
        // ends as it began, and the fuchsia count below can start from zero.
        for (bool expected : {!before, before}) {
            const int paints = form->PaintBox1->PaintCount();
            // The key goes to the window, not to the lamp, so it must work while the focus is in
            // the sample rate field.
            QTest::keyClick(apptest::WindowOf(form), c.Key, Qt::AltModifier);
            apptest::Settle();
            EXPECT_EQ(c.Led->Value(), expected) << c.Caption;
            EXPECT_EQ(form->SignalParameters.*c.Flag, expected) << c.Caption;
            EXPECT_GT(form->PaintBox1->PaintCount(), paints) << c.Caption << " redraws the viewport";
            EXPECT_EQ(c.Label->Caption(), c.Caption);
        }
    }
    EXPECT_TRUE(form->EditSampleRate->Focused());
    EXPECT_EQ(form->EditSampleRate->Text(), "44.1e3");

    // "Output:" adds the fuchsia trace, and takes the edited field with it.
    ASSERT_EQ(CountColor(Viewport(), clFuchsia), 0);
    // No Enter follows the typing, so 48000 can reach the parameters only through the Alt+O press.
    apptest::Retype(form->EditSampleRate, "48e3");
    QTest::keyClick(apptest::WindowOf(form), Qt::Key_O, Qt::AltModifier);
    EXPECT_GT(CountColor(Viewport(), clFuchsia), 100);
    EXPECT_EQ(form->SignalParameters.SampleRate, 48000);

    // The filter-style lamps take no key.
    for (Qt::Key key : {Qt::Key_L, Qt::Key_B, Qt::Key_C})
        QTest::keyClick(apptest::WindowOf(form), key, Qt::AltModifier);
    apptest::Settle();
    // Linear Interp alone is lit, so neither Alt+B nor Alt+C has moved the choice to another
    // filter.
    EXPECT_TRUE(form->ALed4->Value());
    EXPECT_FALSE(form->ALed5->Value() || form->ALed6->Value() || form->ALed7->Value());
}

TEST_F(KeyboardAndScreenReaderTest, TheInformationWindowIsReadLineByLine)
{
    std::vector<const TControl*> lines;
    Collect(FormInfo->Panel1, lines);
    // An exact count: adding or removing a control on the panel means changing this number, and
    // the separator count below if it is a rule.
    ASSERT_EQ(lines.size(), 22u);
    int separators = 0;
    for (const TControl* line : lines) {
        // Rules are recognised by this exact caption; one of another length would fall through and
        // be expected to be static text.
        if (line->Caption() == "___________") {
            ++separators;
            EXPECT_EQ(Accessible(line)->role(), QAccessible::Separator);
            continue;
        }
        EXPECT_EQ(Accessible(line)->role(), QAccessible::StaticText) << line->Name();
        EXPECT_EQ(Text(line, QAccessible::Name), line->Caption());
    }
    // Leaves 22 - 3 = 19 lines that were checked as text. Without this count, a changed rule
    // caption could go unnoticed as an ordinary line.
    EXPECT_EQ(separators, 3);
    EXPECT_EQ(Text(FormInfo, QAccessible::Name), "Corvelle Info");
}

} // namespace
