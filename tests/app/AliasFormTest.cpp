// The main window as the user meets it: the start state, the display switches, typing in the
// fields, the default button and resizing.

#include "AppWindows.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace {

using apptest::At;
using apptest::ColorNear;
using apptest::CountColor;
using MainWindowTest = apptest::AppWindows;

// The row of the input sine at column x of a viewport w x h that spans the given number of
// periods at zoom 1 and amplitude 1: positive values rise from the middle row.
double SineRow(double x, double w, double h, double periods)
{
    return h / 2 - std::sin(2 * std::numbers::pi * periods * x / w) * h / 2;
}

// Checks that the lime trace runs through every column where a sine of that many periods
// puts it (one pixel of slack for truncation). Where the output trace is on, it lies over the
// input and may hide it.
void ExpectSine(const QImage& viewport, double periods, bool outputOver = false)
{
    int misses = 0;
    for (int x = 1; x < viewport.width() - 1; ++x) {
        const int y = int(SineRow(x, viewport.width(), viewport.height(), periods));
        misses += !ColorNear(viewport, x, y, clLime) && !(outputOver && ColorNear(viewport, x, y, clFuchsia));
    }
    EXPECT_EQ(misses, 0) << "columns where the lime trace is not where the sine is";
}

// The columns where the lime trace touches the top two rows, grouped into runs: one run per
// crest of the sine.
std::vector<std::pair<int, int>> Crests(const QImage& viewport)
{
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < viewport.width(); ++x) {
        if (At(viewport, x, 0) != clLime && At(viewport, x, 1) != clLime)
            continue;
        if (!runs.empty() && x - runs.back().second <= 3)
            runs.back().second = x;
        else
            runs.emplace_back(x, x);
    }
    return runs;
}

// The colour of the lamp of a 16 x 16 square LED as the screen shows it.
TColor Lamp(const TALed* led)
{
    return At(apptest::Picture(led), 8, 8);
}

TEST_F(MainWindowTest, StartsWithTheDefaultFieldsSwitchesAndAnEmptyStatusLine)
{
    const std::pair<TEdit*, const char*> fields[] = {
        {form->EditSampleRate, "44.1e3"},
        {form->EditSignalFrequency, "8e3"},
        {form->EditSignalAmplitude, "1.0"},
        {form->EditSignalPhase, "0"},
        {form->EditViewportCycles, "10"},
        {form->EditViewportBits, "16"},
        {form->EditViewportAmplitudeZoom, "1.0"},
    };
    for (const auto& [field, text] : fields)
        EXPECT_EQ(field->Text(), text) << field->Name();

    struct Switch {
        TALed* Led;
        bool Lit;
        TColor Colour;
    };
    const Switch leds[] = {
        {form->ALedInput, true, clFuchsia},
        {form->ALedDigital, true, clFuchsia},
        {form->ALedOutput, false, clPurple},
        {form->ALedDifference, false, clPurple},
        {form->ALed4, true, clLime}, // "Linear Interp:", the reconstruction the viewport draws
        {form->ALed5, false, clGreen},
        {form->ALed6, false, clGreen},
        {form->ALed7, false, clGreen},
    };
    for (const Switch& s : leds) {
        EXPECT_EQ(s.Led->Value(), s.Lit) << s.Led->Name();
        EXPECT_EQ(Lamp(s.Led), s.Colour) << s.Led->Name();
    }

    EXPECT_EQ(form->LabelMeasure->Caption(), "");
    EXPECT_EQ(form->Caption(), "Corvelle");
    EXPECT_EQ(form->Width(), 644);
    EXPECT_EQ(form->Height(), 456);
}

TEST_F(MainWindowTest, StartsWithTheFocusInTheSampleRateAndRecalculateActive)
{
    EXPECT_TRUE(form->EditSampleRate->Focused());
    EXPECT_TRUE(form->Button3D1->Active());
    EXPECT_FALSE(form->Button3D2->Active());
    // The active button has the window-frame outline (black); "?" keeps its maroon face
    // outline, and so does "Recalculate" inside its frame.
    const QImage recalc = apptest::Picture(form->Button3D1);
    const QImage info = apptest::Picture(form->Button3D2);
    EXPECT_EQ(At(recalc, 0, 0), clBlack);
    EXPECT_EQ(At(recalc, 1, 1), clPurple);
    EXPECT_EQ(At(info, 0, 0), clMaroon);
}

// Tab runs through the seven fields, "Recalculate", then "?", and round again. "Recalculate"
// is the active button all the way, except while the focus is on "?".
TEST_F(MainWindowTest, TabRunsThroughTheFieldsThenTheButtons)
{
    const TWinControl* order[] = {form->EditSampleRate, form->EditSignalFrequency, form->EditSignalAmplitude,
        form->EditSignalPhase, form->EditViewportCycles, form->EditViewportBits, form->EditViewportAmplitudeZoom,
        form->Button3D1, form->Button3D2, form->EditSampleRate};
    for (const TWinControl* control : order) {
        EXPECT_TRUE(control->Focused()) << control->Name();
        if (control == form->Button3D2) {
            EXPECT_TRUE(form->Button3D2->Active());
            EXPECT_FALSE(form->Button3D1->Active());
        } else {
            EXPECT_TRUE(form->Button3D1->Active()) << "focus on " << control->Name();
        }
        apptest::Key(form, Qt::Key_Tab);
    }
}

TEST_F(MainWindowTest, StartsWithTheLimeSineOverBlueBars)
{
    const QImage viewport = Viewport();
    ASSERT_EQ(viewport.width(), 624);
    ASSERT_EQ(viewport.height(), 180);
    ExpectSine(viewport, 10);

    // Sample 1 (t = 1/44100 s) is 0.908 full scale: its bar covers columns 10 to 22 from row
    // 8 down to the axis. Sample 3 is -0.276: rows 91 to 114, columns 32 to 45. Sample 0 is
    // 0 and draws no bar, so the top left stays black.
    EXPECT_EQ(At(viewport, 14, 50), clBlue);
    EXPECT_EQ(At(viewport, 39, 100), clBlue);
    EXPECT_EQ(At(viewport, 39, 60), clBlack);
    EXPECT_EQ(At(viewport, 5, 10), clBlack);
    // The axis is the middle row; only the sine crosses it.
    int axis = 0;
    for (int x = 0; x < viewport.width(); ++x)
        axis += At(viewport, x, 90) == clBlue;
    EXPECT_GT(axis, 600);
    EXPECT_EQ(CountColor(viewport, clFuchsia), 0);
    EXPECT_EQ(CountColor(viewport, clRed), 0);
}

// The switch applies at once, and with it every field as it stands.
TEST_F(MainWindowTest, OutputSwitchLightsAndAddsTheOutputTraceWithTheEditedFields)
{
    apptest::Retype(form->EditViewportCycles, "5");
    EXPECT_EQ(form->SignalParameters.ViewportCycles, 10);

    apptest::ClickCentre(form->ALedOutput);
    EXPECT_TRUE(form->ALedOutput->Value());
    EXPECT_EQ(Lamp(form->ALedOutput), clFuchsia);
    EXPECT_TRUE(form->SignalParameters.ShowOutput);

    // Five periods now; the output joins the samples, one every 624 / 27.5625 pixels.
    const QImage viewport = Viewport();
    ExpectSine(viewport, 5, true);
    const double pixelsPerSample = 624 / (5 * 44100.0 / 8000);
    for (int n = 1; n < 27; ++n) {
        const double value = std::sin(2 * std::numbers::pi * 8000 * n / 44100.0);
        EXPECT_TRUE(ColorNear(viewport, int(n * pixelsPerSample), int(90 - value * 90), clFuchsia)) << "sample " << n;
    }

    apptest::ClickCentre(form->ALedOutput);
    EXPECT_FALSE(form->ALedOutput->Value());
    EXPECT_EQ(Lamp(form->ALedOutput), clPurple);
    EXPECT_EQ(CountColor(Viewport(), clFuchsia), 0);
}

TEST_F(MainWindowTest, ErrorSwitchAddsTheRedTraceAndInputSwitchRemovesTheSine)
{
    apptest::ClickCentre(form->ALedDifference);
    EXPECT_TRUE(form->ALedDifference->Value());
    EXPECT_GT(CountColor(Viewport(), clRed), 0);

    apptest::ClickCentre(form->ALedInput);
    apptest::ClickCentre(form->ALedDigital);
    EXPECT_FALSE(form->ALedInput->Value());
    EXPECT_FALSE(form->ALedDigital->Value());
    const QImage viewport = Viewport();
    EXPECT_EQ(CountColor(viewport, clLime), 0);
    // With the bars gone only the axis stays blue.
    EXPECT_EQ(At(viewport, 14, 50), clBlack);
}

TEST_F(MainWindowTest, FilterStyleIndicatorsIgnoreClicks)
{
    const QImage before = Viewport();
    const int paints = form->PaintBox1->PaintCount();
    for (TALed* led : {form->ALed4, form->ALed5, form->ALed6, form->ALed7}) {
        const bool lit = led->Value();
        apptest::ClickCentre(led);
        EXPECT_EQ(led->Value(), lit) << led->Name();
    }
    EXPECT_EQ(form->PaintBox1->PaintCount(), paints);
    EXPECT_EQ(Viewport(), before);
}

// Typing and moving on with Tab changes nothing; Enter in any field, or "Recalculate",
// brings the typed value into the picture.
class TypedValueTest : public MainWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TypedValueTest, AppliesOnlyWhenRecalculated)
{
    const bool byEnter = GetParam();
    const QImage before = Viewport();
    const int paints = form->PaintBox1->PaintCount();

    apptest::Retype(form->EditSampleRate, "22050");
    apptest::Key(form, Qt::Key_Tab);
    EXPECT_TRUE(form->EditSignalFrequency->Focused());
    EXPECT_EQ(form->SignalParameters.SampleRate, 44100);
    EXPECT_EQ(form->PaintBox1->PaintCount(), paints);
    EXPECT_EQ(Viewport(), before);

    if (byEnter)
        apptest::Key(form, Qt::Key_Return);
    else
        apptest::ClickCentre(form->Button3D1);
    EXPECT_EQ(form->SignalParameters.SampleRate, 22050);
    const QImage after = Viewport();
    // Still ten periods, but half the samples: sample 1 (0.759 full scale) now covers
    // columns 21 to 45 above the axis, where sample 3 of the old picture lay below it.
    ExpectSine(after, 10);
    EXPECT_EQ(At(before, 40, 60), clBlack);
    EXPECT_EQ(At(after, 40, 60), clBlue);
}

INSTANTIATE_TEST_SUITE_P(EnterOrButton, TypedValueTest, ::testing::Values(true, false),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Enter" : "RecalculateButton"; });

TEST_F(MainWindowTest, ResizingKeepsTheNumberOfPeriodsAcrossTheNewWidth)
{
    for (const int clientWidth : {936, 400}) {
        qtbridge::WidgetOf(form)->window()->resize(clientWidth, 433);
        apptest::Settle();
        const int width = clientWidth - 12;
        ASSERT_EQ(form->PaintBox1->Width(), width);
        ASSERT_EQ(form->PaintBox1->Height(), 180);

        const QImage viewport = Viewport();
        ASSERT_EQ(viewport.width(), width);
        ExpectSine(viewport, 10);
        const auto crests = Crests(viewport);
        ASSERT_EQ(crests.size(), 10u) << "width " << width;
        for (int k = 0; k < 10; ++k) {
            const double centre = (crests[k].first + crests[k].second) / 2.0;
            EXPECT_NEAR(centre, width * (k + 0.25) / 10, 2.0) << "crest " << k << " at width " << width;
        }
    }
}

} // namespace
