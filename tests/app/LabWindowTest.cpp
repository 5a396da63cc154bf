// The lab window beside the main window: opened with F2 and from the context menu of the
// title and parameter panels, following every recalculation of the main window, its lamps
// a radio group, its faults reported once, closed without touching the main window, and
// without an audio device saying so and still saving the sound.

#include "model/LabLabels.h"
#include "LabWindows.h"

#include "app/LabForm.h"
#include "platform/FileDialog.h"
#include "platform/Panel.h"
#include "platform/SoundOutput.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numbers>
#include <optional>
#include <regex>
#include <string>

namespace {

// These tests have no sound: a server that does not exist, never the desktop's.
const bool noSoundServer = [] {
    setenv("PULSE_SERVER", "unix:/nonexistent/corvelle-test-has-no-sound-server", 1);
    return true;
}();

using apptest::Settle;

class LabTest : public apptest::LabWindows {
protected:
    void TearDown() override
    {
        SetSaveFileHook(nullptr);
        LabWindows::TearDown();
    }

    void OpenWithF2()
    {
        apptest::Key(form->EditSampleRate, Qt::Key_F2);
        ASSERT_TRUE(lab->Visible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(apptest::WindowOf(lab)));
        Settle();
    }
    QImage View() const { return apptest::Picture(lab->PaintBoxLab); }

    // Enter after the text typed over the field's; empty text empties it.
    void EnterAny(TEdit* field, const std::string& text)
    {
        apptest::Retype(field, text);
        if (text.empty())
            apptest::Key(field, Qt::Key_Delete); // the selected text goes
        apptest::Key(field, Qt::Key_Return);
    }

    // The views empty, all ground, and the readouts with them.
    void ExpectEmptyViews() const
    {
        for (TPaintBox* view : {lab->PaintBoxLab, lab->PaintBoxSpectrum}) {
            const QImage image = apptest::Picture(view);
            EXPECT_EQ(apptest::CountColor(image, clBlack), image.width() * image.height()) << view->Name();
        }
        for (TLabel* value : lab->ReadoutValues)
            EXPECT_EQ(value->Caption(), "") << value->Name();
        EXPECT_EQ(lab->ValueNoise->Caption(), "");
    }

    // The context menu that is open now, or null.
    static QMenu* OpenMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
    static void RightClick(const TControl* control, QPoint at)
    {
        apptest::Press(control, at, Qt::RightButton);
        apptest::Release(control, at, Qt::RightButton);
        Settle();
    }

};

TEST_F(LabTest, F2OpensTheLabBesideTheMainWindowWhichGoesOnTakingInput)
{
    EXPECT_FALSE(lab->Visible());
    OpenWithF2();
    EXPECT_EQ(lab->Caption(), "Corvelle Lab");
    EXPECT_FALSE(lab->Modal());
    EXPECT_EQ(lab->ValueSamplesPerPeriod->Caption(), "5.5125"); // 44100 / 8000
    EXPECT_EQ(lab->ValueNyquist->Caption(), "22.05 kHz");
    EXPECT_GT(apptest::CountColor(View(), kLabOutputColor), 0);

    // F2 again, with the focus on a button this time: still the one lab.
    apptest::ClickCentre(form->Button3D1);
    apptest::Key(form->Button3D1, Qt::Key_F2);
    EXPECT_TRUE(lab->Visible());

    // The main window still reads its fields while the lab is open.
    Enter(form->EditSignalFrequency, "4e3");
    EXPECT_EQ(form->SignalParameters.ViewportSamples, 110.25);
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(LabTest, TheContextMenuOfTheTitleAndTheParametersOpensTheLab)
{
    RightClick(form->Label1, QPoint(20, 10));
    QMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text().toStdString(), "Corvelle Lab\tF2");
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    Settle();
    EXPECT_EQ(OpenMenu(), nullptr);
    EXPECT_TRUE(lab->Visible());
    lab->Close();
    Settle();

    // Over a label of the parameter panel, over the panel between its controls, and over a
    // switch (lit) and an indicator lamp (dark), which the right button leaves as they are.
    const bool inputLit = form->ALedInput->Value(), bricksLit = form->ALed5->Value();
    for (auto [control, at] : {std::pair<const TControl*, QPoint>{form->Label3, {10, 5}}, {form->Panel1, {20, 60}},
             {form->ALedInput, {5, 5}}, {form->ALed5, {5, 5}}}) {
        RightClick(control, at);
        menu = OpenMenu();
        ASSERT_NE(menu, nullptr) << control->Name();
        EXPECT_EQ(menu->actions()[0]->text().toStdString(), "Corvelle Lab\tF2");
        QTest::keyClick(menu, Qt::Key_Escape);
        Settle();
        EXPECT_EQ(OpenMenu(), nullptr);
    }
    EXPECT_FALSE(lab->Visible()); // closing the menu chose nothing
    EXPECT_EQ(form->ALedInput->Value(), inputLit);
    EXPECT_EQ(form->ALed5->Value(), bricksLit);
}

// Each of the seven fields: its own edit commands, which still act on the field, then a
// separator and the lab, last.
TEST_F(LabTest, TheContextMenuOfAFieldHoldsItsEditCommandsThenTheLab)
{
    // The texts of the menu, a separator as "-".
    const auto texts = [](const QMenu* menu) {
        std::vector<std::string> all;
        for (const QAction* action : menu->actions())
            all.push_back(action->isSeparator() ? "-" : action->text().toStdString());
        return all;
    };
    const auto starts = [](const std::vector<std::string>& all, std::size_t end, const std::string& prefix) {
        return std::any_of(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(end),
            [&](const std::string& text) { return text.rfind(prefix, 0) == 0; });
    };
    for (TEdit* field : {form->EditSampleRate, form->EditSignalFrequency, form->EditSignalAmplitude,
             form->EditSignalPhase, form->EditViewportCycles, form->EditViewportBits,
             form->EditViewportAmplitudeZoom}) {
        RightClick(field, QPoint(10, 10));
        QMenu* menu = OpenMenu();
        ASSERT_NE(menu, nullptr) << field->Name();
        const std::vector<std::string> all = texts(menu);
        ASSERT_GE(all.size(), 5u) << field->Name();
        EXPECT_EQ(all.back(), "Corvelle Lab\tF2") << field->Name();
        EXPECT_EQ(all[all.size() - 2], "-") << field->Name();
        const std::size_t commands = all.size() - 2;
        for (const char* command : {"Cu&t", "&Copy", "&Paste", "Select All"})
            EXPECT_TRUE(starts(all, commands, command)) << field->Name() << ": " << command;
        EXPECT_EQ(std::count(all.begin(), all.end(), "Corvelle Lab\tF2"), 1) << field->Name();
        QTest::keyClick(menu, Qt::Key_Escape);
        Settle();
        ASSERT_EQ(OpenMenu(), nullptr);
    }
    // "Select All" selects the field's text, and "Corvelle Lab", clicked, opens the lab; the
    // field keeps its text.
    auto* line = qobject_cast<QLineEdit*>(qtbridge::WidgetOf(form->EditSignalPhase));
    ASSERT_NE(line, nullptr);
    const auto choose = [](QMenu* menu, const std::string& prefix) {
        for (QAction* action : menu->actions())
            if (action->text().toStdString().rfind(prefix, 0) == 0) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                Settle();
                return true;
            }
        return false;
    };
    line->deselect();
    RightClick(form->EditSignalPhase, QPoint(10, 10));
    ASSERT_NE(OpenMenu(), nullptr);
    ASSERT_TRUE(choose(OpenMenu(), "Select All"));
    EXPECT_EQ(line->selectedText().toStdString(), "0");
    EXPECT_FALSE(lab->Visible());

    RightClick(form->EditSignalPhase, QPoint(10, 10));
    ASSERT_NE(OpenMenu(), nullptr);
    ASSERT_TRUE(choose(OpenMenu(), "Corvelle Lab"));
    EXPECT_EQ(OpenMenu(), nullptr);
    EXPECT_TRUE(lab->Visible());
    EXPECT_EQ(form->EditSignalPhase->Text(), "0");
    EXPECT_TRUE(dialogs.empty());
}

// While the information window is modal the main window takes no input: neither F2 nor the
// context menu opens the lab.
TEST_F(LabTest, NeitherKeyNorMenuOpensTheLabWhileAnotherWindowIsModal)
{
    bool inside = false;
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(apptest::WindowOf(FormInfo)));
        Settle();
        QTest::keyClick(apptest::WindowOf(form), Qt::Key_F2);
        RightClick(form->Label1, QPoint(20, 10));
        EXPECT_EQ(OpenMenu(), nullptr);
        EXPECT_FALSE(lab->Visible());
        inside = true;
        FormInfo->Close();
    });
    QTimer::singleShot(10000, [] {
        if (FormInfo && FormInfo->Visible())
            FormInfo->Close();
    });
    apptest::ClickCentre(form->Button3D2);
    EXPECT_TRUE(inside);
    EXPECT_FALSE(lab->Visible());

    // Afterwards F2 works again.
    apptest::Key(form->EditSampleRate, Qt::Key_F2);
    EXPECT_TRUE(lab->Visible());
}

TEST_F(LabTest, EveryButtonOnTheViewportStillMeasures)
{
    // A right-button drag of 100 pixels: 8 sample periods with the default numbers.
    apptest::Press(form->PaintBox1, QPoint(10, 90), Qt::RightButton);
    apptest::Move(form->PaintBox1, QPoint(110, 90));
    Settle();
    EXPECT_EQ(OpenMenu(), nullptr);
    EXPECT_EQ(form->LabelMeasure->Caption(), "8.00e+00 samples\t1.81e-04 seconds\t5.51e+03 Hz");
    apptest::Release(form->PaintBox1, QPoint(110, 90), Qt::RightButton);
    Settle();
    EXPECT_EQ(OpenMenu(), nullptr);
    EXPECT_FALSE(lab->Visible());
}

// Recalculate, Enter, a display lamp and a resize of the main window all redraw the lab
// from the main window's numbers; editing a field alone does not.
TEST_F(LabTest, TheLabFollowsEveryRecalculationOfTheMainWindow)
{
    OpenWithF2();
    QImage before = View();

    apptest::Retype(form->EditSignalFrequency, "4e3");
    Settle();
    EXPECT_EQ(lab->ValueSamplesPerPeriod->Caption(), "5.5125");
    EXPECT_EQ(View(), before);

    apptest::ClickCentre(form->Button3D1); // Recalculate
    EXPECT_EQ(lab->ValueSamplesPerPeriod->Caption(), "11.025"); // 44100 / 4000
    EXPECT_NE(View(), before);

    Enter(form->EditSampleRate, "48e3");
    EXPECT_EQ(lab->ValueSamplesPerPeriod->Caption(), "12");
    EXPECT_EQ(lab->ValueNyquist->Caption(), "24 kHz");

    // A display lamp reads the fields as well.
    apptest::Retype(form->EditSampleRate, "96e3");
    apptest::ClickCentre(form->ALedOutput);
    EXPECT_EQ(lab->ValueSamplesPerPeriod->Caption(), "24");

    // A resize of the main window repaints the lab.
    const int paints = lab->PaintBoxLab->PaintCount();
    qtbridge::WidgetOf(form)->window()->resize(700, 433);
    Settle();
    EXPECT_GT(lab->PaintBoxLab->PaintCount(), paints);
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(LabTest, TheReconstructionLampsAreARadioGroup)
{
    OpenWithF2();
    TALed* lamps[] = {lab->ALedHold, lab->ALedLinear, lab->ALedSinc, lab->ALedButterworth, lab->ALedChebyshev};
    const dsp::ReconstructionKind kinds[] = {dsp::ReconstructionKind::ZeroOrderHold, dsp::ReconstructionKind::Linear,
        dsp::ReconstructionKind::Sinc, dsp::ReconstructionKind::Butterworth, dsp::ReconstructionKind::Chebyshev};
    auto lit = [&] {
        std::string s;
        for (TALed* led : lamps)
            s += led->Value() ? '1' : '0';
        return s;
    };
    EXPECT_EQ(lit(), "00100"); // band-limited to begin with

    QImage previous = View();
    for (int i : {3, 0, 4, 1, 2, 4}) {
        apptest::ClickCentre(lamps[i]);
        std::string expected = "00000";
        expected[std::size_t(i)] = '1';
        EXPECT_EQ(lit(), expected);
        EXPECT_EQ(lab->Settings.Reconstruction, kinds[i]);
        const QImage now = View();
        EXPECT_NE(now, previous) << "lamp " << i;
        previous = now;
    }
    // The lit lamp clicked again stays lit.
    apptest::ClickCentre(lab->ALedChebyshev);
    EXPECT_EQ(lit(), "00001");
    EXPECT_EQ(previous, View());

    // A filter delays the tone; the switch takes the delay away from the picture.
    EXPECT_NE(lab->ValueDelay->Caption(), "0 s");
    apptest::ClickCentre(lab->ALedRemoveDelay);
    EXPECT_TRUE(lab->ALedRemoveDelay->Value());
    EXPECT_TRUE(lab->Settings.RemoveDelay);
    EXPECT_NE(View(), previous);
    EXPECT_TRUE(dialogs.empty());
}

// Every reconstruction of the table has its lamp, captioned and named for the screen
// reader by the table's text, and a click on it chooses that reconstruction alone.
TEST_F(LabTest, EveryReconstructionHasALampThatChoosesIt)
{
    OpenWithF2();
    for (std::size_t i = 0; i < dsp::kReconstructionCount; ++i) {
        const dsp::ReconstructionRow& row = dsp::kReconstructionRows[i];
        SCOPED_TRACE(std::string(row.Key));
        TALed* lamp = lab->ReconstructionLamps[i];
        ASSERT_NE(lamp, nullptr);
        EXPECT_EQ(lamp->Name(), "ALed" + std::string(row.Tag));
        EXPECT_EQ(lamp->AccessibleName(), row.WindowText);
        EXPECT_EQ(lab->ReconstructionLabels[i]->Caption(), std::string(row.WindowText) + ":");
        apptest::ClickCentre(lamp);
        EXPECT_EQ(lab->Settings.Reconstruction, row.Kind);
        for (std::size_t j = 0; j < dsp::kReconstructionCount; ++j)
            EXPECT_EQ(lab->ReconstructionLamps[j]->Value(), j == i) << j;
    }
    EXPECT_TRUE(dialogs.empty());
}

// So has every quantiser and dither of their tables.
TEST_F(LabTest, EveryQuantiserAndDitherHasALampThatChoosesIt)
{
    OpenWithF2();
    const auto check = [&](const auto& rows, TALed* const* lamps, TLabel* const* labels, const auto& chosen) {
        const std::size_t count = std::size(rows);
        for (std::size_t i = 0; i < count; ++i) {
            SCOPED_TRACE(std::string(rows[i].Key));
            ASSERT_NE(lamps[i], nullptr);
            EXPECT_EQ(lamps[i]->Name(), "ALed" + std::string(rows[i].Tag));
            EXPECT_EQ(lamps[i]->AccessibleName(), rows[i].WindowText);
            EXPECT_EQ(labels[i]->Caption(), std::string(rows[i].WindowText) + ":");
            apptest::ClickCentre(lamps[i]);
            EXPECT_EQ(chosen(), rows[i].Kind);
            for (std::size_t j = 0; j < count; ++j)
                EXPECT_EQ(lamps[j]->Value(), j == i) << j;
        }
    };
    check(dsp::kQuantizerRows, lab->QuantiserLamps, lab->QuantiserLabels, [&] { return lab->Settings.Rounding; });
    check(dsp::kDitherRows, lab->DitherLamps, lab->DitherLabels, [&] { return lab->Settings.Dither; });
    EXPECT_TRUE(dialogs.empty());
}

// Every readout of the table has its caption and a value beside the time view.
TEST_F(LabTest, EveryReadoutIsShownUnderItsCaption)
{
    OpenWithF2();
    for (std::size_t i = 0; i < kLabReadoutCount; ++i) {
        const LabReadoutRow& row = kLabReadoutRows[i];
        SCOPED_TRACE(std::string(row.Tag));
        ASSERT_NE(lab->ReadoutLabels[i], nullptr);
        ASSERT_NE(lab->ReadoutValues[i], nullptr);
        EXPECT_EQ(lab->ReadoutLabels[i]->Caption(), std::string(row.Caption) + ":");
        EXPECT_EQ(lab->ReadoutValues[i]->Name(), "Value" + std::string(row.Tag));
        EXPECT_NE(lab->ReadoutValues[i]->Caption(), "");
    }
}

TEST_F(LabTest, TheSpectrumFollowsTheLabsQuantiserWhileTheMainWindowKeepsItsOwn)
{
    // 997 Hz sampled at 48 kHz with 16 bits: 98.1 dB in theory, measured within 0.5 dB
    // when rounding to nearest and 10 log10 7 = 8.45 dB lower under the main window's rule.
    Enter(form->EditSampleRate, "48e3");
    Enter(form->EditSignalFrequency, "997");
    OpenWithF2();
    // The figure after "SNR ", read the same under every locale.
    const auto snr = [&] {
        const std::string text = lab->ValueNoise->Caption();
        double value = 0.0;
        std::from_chars(text.data() + 4, text.data() + text.size(), value);
        return value;
    };
    EXPECT_EQ(lab->ValueNoise->Caption().find("SNR "), 0u);
    EXPECT_NE(lab->ValueNoise->Caption().find(", theory 98.1 dB"), std::string::npos);
    EXPECT_NEAR(snr(), 98.08, 0.5);
    EXPECT_TRUE(lab->ALedNearest->Value());
    const QImage nearestTime = View(), nearestSpectrum = apptest::Picture(lab->PaintBoxSpectrum);
    EXPECT_GT(apptest::CountColor(nearestSpectrum, kLabSamplesColor), 100);
    EXPECT_GT(apptest::CountColor(nearestSpectrum, kLabResponseColor), 100);

    const QImage mainViewport = apptest::Picture(form->PaintBox1);
    apptest::ClickCentre(lab->ALedMainRule);
    EXPECT_TRUE(lab->ALedMainRule->Value());
    EXPECT_FALSE(lab->ALedNearest->Value());
    EXPECT_EQ(lab->Settings.Rounding, dsp::QuantizerKind::MainWindow);
    EXPECT_NEAR(snr(), 98.08 - 10.0 * std::log10(7.0), 0.5);
    EXPECT_NE(apptest::Picture(lab->PaintBoxSpectrum), nearestSpectrum);
    EXPECT_EQ(apptest::Picture(form->PaintBox1), mainViewport); // the main window keeps its rule
    apptest::ClickCentre(lab->ALedNearest);
    EXPECT_EQ(View(), nearestTime);

    // The dither lamps are a radio group; TPDF costs 10 log10 3 = 4.8 dB; the same seed
    // repeats the picture, another seed typed in and applied with Enter changes it.
    TALed* dither[] = {lab->ALedDitherNone, lab->ALedRpdf, lab->ALedTpdf};
    const double plain = snr();
    apptest::ClickCentre(lab->ALedTpdf);
    EXPECT_EQ(lab->Settings.Dither, dsp::DitherKind::Triangular);
    EXPECT_EQ(std::count_if(std::begin(dither), std::end(dither), [](TALed* led) { return led->Value(); }), 1);
    EXPECT_TRUE(lab->ALedTpdf->Value());
    const double tpdf = snr();
    EXPECT_NEAR(plain - tpdf, 10.0 * std::log10(3.0), 0.5);
    const QImage seed1 = apptest::Picture(lab->PaintBoxSpectrum);
    Enter(lab->EditSeed, "77");
    EXPECT_EQ(lab->Settings.Seed, 77u);
    EXPECT_NE(apptest::Picture(lab->PaintBoxSpectrum), seed1);
    Enter(lab->EditSeed, "1");
    EXPECT_EQ(apptest::Picture(lab->PaintBoxSpectrum), seed1);
    apptest::ClickCentre(lab->ALedRpdf);
    EXPECT_EQ(lab->Settings.Dither, dsp::DitherKind::Rectangular);
    EXPECT_FALSE(lab->ALedTpdf->Value());

    // Shaping and the logarithmic axis are switches; each changes the picture.
    QImage before = apptest::Picture(lab->PaintBoxSpectrum);
    apptest::ClickCentre(lab->ALedShaping);
    EXPECT_EQ(lab->Settings.Shaping, dsp::NoiseShaping::FirstOrder);
    EXPECT_TRUE(lab->ALedShaping->Value());
    EXPECT_NE(apptest::Picture(lab->PaintBoxSpectrum), before);
    // A shaped span past the samples that the long runs give says so beside the window.
    EXPECT_EQ(lab->LabelWindow->Caption().find("Shaping exact"), std::string::npos);
    Enter(form->EditViewportCycles, "1e8");
    EXPECT_NE(lab->LabelWindow->Caption().find("Cutoff: 24000 Hz   Shaping exact over 2^20 samples"), std::string::npos)
        << lab->LabelWindow->Caption();
    // The error's figures are then those of the span's start, as their captions say.
    EXPECT_EQ(lab->LabelErrorRms->Caption().rfind("Error RMS, first 2^", 0), 0u) << lab->LabelErrorRms->Caption();
    EXPECT_EQ(lab->LabelErrorPeak->Caption().rfind("Error Peak, first 2^", 0), 0u) << lab->LabelErrorPeak->Caption();
    Enter(form->EditViewportCycles, "10");
    EXPECT_EQ(lab->LabelWindow->Caption().find("Shaping exact"), std::string::npos);
    EXPECT_EQ(lab->LabelErrorRms->Caption(), "Error RMS:");
    EXPECT_EQ(lab->LabelErrorPeak->Caption(), "Error Peak:");
    before = apptest::Picture(lab->PaintBoxSpectrum);
    apptest::ClickCentre(lab->ALedLog);
    EXPECT_TRUE(lab->Settings.LogFrequency);
    EXPECT_NE(apptest::Picture(lab->PaintBoxSpectrum), before);
    apptest::ClickCentre(lab->ALedLog);
    EXPECT_FALSE(lab->Settings.LogFrequency);
    EXPECT_EQ(apptest::Picture(lab->PaintBoxSpectrum), before);
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(LabTest, TheSpectrumsLimitAndTheAliasFollowTheFields)
{
    // 30 kHz at 44.1 kHz: the alias named; a limit typed in changes the axis, one that is
    // no frequency keeps the limit before, and an empty one is 3 x the sample rate.
    Enter(form->EditSignalFrequency, "30e3");
    OpenWithF2();
    EXPECT_NE(lab->ValueNoise->Caption().find("; alias 14.1 kHz"), std::string::npos) << lab->ValueNoise->Caption();
    const QImage wide = apptest::Picture(lab->PaintBoxSpectrum);
    Enter(lab->EditLimit, "25e3");
    EXPECT_EQ(lab->Settings.SpectrumLimitHz, 25000.0);
    const QImage narrow = apptest::Picture(lab->PaintBoxSpectrum);
    EXPECT_NE(narrow, wide);
    Enter(lab->EditLimit, "-5");
    EXPECT_EQ(lab->EditLimit->Text(), "25000");
    EXPECT_EQ(lab->Settings.SpectrumLimitHz, 25000.0);
    EXPECT_EQ(lab->LabelStatus->Caption(), "Spectrum to (Hz): \"-5\" is not a frequency above 0 Hz; kept 25000.");
    EXPECT_EQ(apptest::Picture(lab->PaintBoxSpectrum), narrow);
    // A limit too small for the axes' labels (whose decades once stepped down to 0 for ever)
    // is brought up to the smallest they can label, and the field shows it.
    Enter(lab->EditLimit, "1e-320");
    EXPECT_EQ(lab->Settings.SpectrumLimitHz, 1e-304);
    EXPECT_EQ(lab->EditLimit->Text(), "1e-304");
    Enter(lab->EditLimit, " ");
    EXPECT_EQ(lab->EditLimit->Text(), "");
    EXPECT_FALSE(lab->Settings.SpectrumLimitHz.has_value());
    EXPECT_EQ(apptest::Picture(lab->PaintBoxSpectrum), wide);

    // Below half the sample rate, no alias.
    Enter(form->EditSignalFrequency, "10e3");
    EXPECT_EQ(lab->ValueNoise->Caption().find("alias"), std::string::npos);
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(LabTest, ApplyReadsTheFieldsAndBringsThemIntoRange)
{
    OpenWithF2();
    struct Case {
        TEdit* field;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {lab->EditTaps, "5000", "1024"},
        {lab->EditOrder, "0", "1"},
        {lab->EditOrder, "3.6", "4"},
        {lab->EditRipple, "9", "3"},
        {lab->EditCutoff, "abc", ""},
        {lab->EditCutoff, "1000", "1000"},
        {lab->EditLevel, "6", "0"},
    };
    for (const Case& c : cases) {
        Enter(c.field, c.typed);
        EXPECT_EQ(c.field->Text(), c.shown) << c.typed;
    }
    EXPECT_EQ(lab->Settings.Taps, 1024);
    EXPECT_EQ(lab->Settings.Order, 4);
    EXPECT_EQ(lab->Settings.RippleDb, 3.0);
    EXPECT_EQ(lab->Settings.CutoffHz, 1000.0);
    EXPECT_NE(lab->LabelWindow->Caption().find("Filter cutoff: 1000 Hz"), std::string::npos);
    apptest::Retype(lab->EditCutoff, "");
    apptest::Key(lab->EditCutoff, Qt::Key_Delete); // the selected text goes
    apptest::Key(lab->EditCutoff, Qt::Key_Return);
    EXPECT_EQ(lab->EditCutoff->Text(), "");
    EXPECT_FALSE(lab->Settings.CutoffHz.has_value());
    EXPECT_NE(lab->LabelWindow->Caption().find("Filter cutoff: 22050 Hz"), std::string::npos);

    // The error zoom is the error trace's alone.
    apptest::ClickCentre(lab->ALedLinear);
    const QImage small = View();
    Enter(lab->EditErrorZoom, "30");
    EXPECT_EQ(lab->Settings.ErrorZoom, 30.0);
    EXPECT_GT(apptest::CountColor(View(), kLabErrorColor), apptest::CountColor(small, kLabErrorColor));
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(LabTest, AFaultIsReportedOnceByOneWindowNeverFromAPaint)
{
    OpenWithF2();
    const QImage before = View();

    // A frequency of 0 faults the main window's reading. The lab, following the numbers as
    // far as they were read, says in its status line why it shows nothing, its readouts
    // and its views empty.
    Enter(form->EditSignalFrequency, "0");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(lab->LabelStatus->Caption(),
        "The main window's numbers cannot be shown here: a frequency of 0 Hz is no tone to show or play.");
    ExpectEmptyViews();

    // A sample rate of 0 is read, and faults the main window's picture: one Enter, one
    // dialog, and the lab says why.
    Enter(form->EditSignalFrequency, "8e3");
    EXPECT_EQ(View(), before);
    dialogs.clear();
    Enter(form->EditSampleRate, "0");
    Settle();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Text, "Floating point division by zero");
    EXPECT_FALSE(dialogs[0].DuringPaint);
    const std::string why = "The main window's numbers cannot be shown here: a sample rate of 0 takes no samples.";
    EXPECT_EQ(lab->LabelStatus->Caption(), why);
    ExpectEmptyViews();
    // Another Enter of the same numbers, repaints and resizes: still the main window's
    // dialogs alone.
    Enter(form->EditSampleRate, "0");
    EXPECT_EQ(dialogs.size(), 2u);
    for (int i = 0; i < 3; ++i) {
        lab->PaintBoxLab->Invalidate();
        Settle();
    }
    qtbridge::WidgetOf(form)->window()->resize(700, 433);
    qtbridge::WidgetOf(lab)->window()->resize(760, 520);
    Settle();
    EXPECT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(lab->LabelStatus->Caption(), why);
    ExpectEmptyViews();

    // The lab's own Apply says it again in the status line: the main window has reported it.
    lab->LabelStatus->SetCaption("");
    apptest::ClickCentre(lab->ButtonApply);
    Settle();
    EXPECT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(lab->LabelStatus->Caption(), why);

    // Good numbers: no more dialogs, the readouts are back and the status line is clear.
    Enter(form->EditSampleRate, "44.1e3");
    EXPECT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(lab->ValueSamplesPerPeriod->Caption(), "5.5125");
    EXPECT_EQ(lab->LabelStatus->Caption(), "");
    EXPECT_GT(apptest::CountColor(View(), kLabOutputColor), 0);
}

// Each opening of the lab starts its status line with the state of now.
TEST_F(LabTest, EachOpeningStartsTheStatusLineAfresh)
{
    const auto reopen = [&] {
        qtbridge::WidgetOf(lab)->window()->close();
        Settle();
        OpenWithF2();
    };
    OpenWithF2();
    const std::string fresh
        = "No audio device: nothing can be played here. Save Sound... still writes the sound to a file.";
    EXPECT_EQ(lab->LabelStatus->Caption(), fresh);
    ClickSound(lab->ButtonPlayOutput);
    EXPECT_NE(lab->LabelStatus->Caption(), fresh);
    reopen();
    EXPECT_EQ(lab->LabelStatus->Caption(), fresh);

    // Opened on numbers that it cannot show, it says so and opens no dialog of its own;
    // opened again on good ones, it no longer says so.
    qtbridge::WidgetOf(lab)->window()->close();
    Settle();
    Enter(form->EditSampleRate, "0");
    ASSERT_EQ(dialogs.size(), 1u); // the main window's
    OpenWithF2();
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(lab->LabelStatus->Caption(),
        "The main window's numbers cannot be shown here: a sample rate of 0 takes no samples.");
    qtbridge::WidgetOf(lab)->window()->close();
    Settle();
    Enter(form->EditSampleRate, "48e3");
    OpenWithF2();
    EXPECT_EQ(lab->LabelStatus->Caption(), fresh);
    EXPECT_EQ(lab->ValueSamplesPerPeriod->Caption(), "6");
    EXPECT_EQ(dialogs.size(), 1u);
}

TEST_F(LabTest, ClosingTheLabLeavesTheMainWindowAsItWas)
{
    const QImage mainBefore = Viewport();
    OpenWithF2();
    qtbridge::WidgetOf(lab)->window()->close(); // the frame's close button
    Settle();
    EXPECT_FALSE(lab->Visible());
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(Viewport(), mainBefore);
    EXPECT_EQ(form->EditSampleRate->Text(), "44.1e3");

    // While it is closed the lab computes nothing; opened again it shows the numbers of now.
    const int paints = lab->PaintBoxLab->PaintCount();
    Enter(form->EditSignalFrequency, "4e3");
    EXPECT_EQ(lab->PaintBoxLab->PaintCount(), paints);
    OpenWithF2();
    EXPECT_EQ(lab->ValueSamplesPerPeriod->Caption(), "11.025");
}

TEST_F(LabTest, WithoutAnAudioDeviceTheButtonsSaySoAndChooseWhatIsSaved)
{
    OpenWithF2();
    EXPECT_EQ(lab->ButtonPlayInput->Caption(), "Input: No Audio");
    EXPECT_EQ(lab->ButtonPlayOutput->Caption(), "Output: No Audio");
    EXPECT_EQ(lab->ButtonPlayError->Caption(), "Error: No Audio");
    EXPECT_FALSE(lab->ButtonStop->Enabled());
    ClickSound(lab->ButtonPlayOutput);
    EXPECT_EQ(lab->LabelStatus->Caption(),
        "No audio device: the output cannot be played here. Save Sound... writes it to a file.");
    EXPECT_EQ(lab->SaveKind, dsp::SoundKind::Output);
    EXPECT_FALSE(lab->Sound->Playing());
}

// The WAV file's fields, read back by hand.
struct Wav {
    std::uint16_t Format = 0, Channels = 0, Bits = 0;
    std::uint32_t Rate = 0;
    std::vector<std::int16_t> Samples;
};

Wav ReadWav(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray b = file.readAll();
    Wav w;
    EXPECT_GE(b.size(), 44);
    if (b.size() < 44)
        return w;
    EXPECT_EQ(b.left(4), "RIFF");
    EXPECT_EQ(b.mid(8, 8), "WAVEfmt ");
    auto u16 = [&](int at) { return std::uint16_t(std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8); };
    auto u32 = [&](int at) { return std::uint32_t(u16(at)) | std::uint32_t(u16(at + 2)) << 16; };
    w.Format = u16(20);
    w.Channels = u16(22);
    w.Rate = u32(24);
    w.Bits = u16(34);
    EXPECT_EQ(b.mid(36, 4), "data");
    const std::uint32_t bytes = u32(40);
    EXPECT_EQ(std::size_t(b.size()), 44 + std::size_t(bytes));
    w.Samples.resize(bytes / 2);
    std::memcpy(w.Samples.data(), b.constData() + 44, w.Samples.size() * 2);
    return w;
}

// The amplitude of the component at hz (a single-bin DFT over the middle half).
double AmplitudeAt(const std::vector<std::int16_t>& x, double hz, double rate)
{
    double re = 0, im = 0;
    const std::size_t from = x.size() / 4, to = x.size() * 3 / 4;
    for (std::size_t n = from; n < to; ++n) {
        const double phase = 2 * std::numbers::pi * hz * double(n) / rate;
        re += x[n] / 32768.0 * std::cos(phase);
        im -= x[n] / 32768.0 * std::sin(phase);
    }
    return 2 * std::hypot(re, im) / double(to - from);
}

TEST_F(LabTest, SaveSoundWritesTheChosenSoundAsAWavFileOrSaysWhyNot)
{
    // A 30 kHz tone sampled at 44.1 kHz: its output is the alias at 14.1 kHz.
    Enter(form->EditSignalFrequency, "30e3");
    OpenWithF2();
    ClickSound(lab->ButtonPlayOutput);

    QTemporaryDir dir;
    const QString path = dir.filePath("alias.wav");
    std::string proposed;
    SetSaveFileHook([&](const std::string&, const std::string& name) -> std::optional<std::string> {
        proposed = name;
        return path.toStdString();
    });
    ClickSound(lab->ButtonSave);
    EXPECT_EQ(proposed, "corvelle-output.wav");
    EXPECT_EQ(lab->LabelStatus->Caption(),
        "Saved the output to " + path.toStdString() + " (2 s at 48000 Hz, 16-bit mono).");
    const Wav wav = ReadWav(path);
    EXPECT_EQ(wav.Format, 1);
    EXPECT_EQ(wav.Channels, 1);
    EXPECT_EQ(wav.Bits, 16);
    EXPECT_EQ(wav.Rate, 48000u);
    EXPECT_EQ(wav.Samples.size(), 96000u);
    const double level = std::pow(10.0, -12.0 / 20); // -12 dB of full scale
    EXPECT_NEAR(AmplitudeAt(wav.Samples, 14100, 48000), level, 0.02 * level);
    EXPECT_LT(AmplitudeAt(wav.Samples, 30000 - 48000 / 2, 48000), 0.01 * level);

    // The input itself cannot be played or saved at 48 kHz.
    ClickSound(lab->ButtonPlayInput);
    ClickSound(lab->ButtonSave);
    EXPECT_EQ(lab->LabelStatus->Caption().rfind("Not saved: 30 kHz is above half", 0), 0u)
        << lab->LabelStatus->Caption();

    // Cancelled: nothing written, nothing said.
    ClickSound(lab->ButtonPlayOutput);
    const std::string status = lab->LabelStatus->Caption();
    QFile::remove(path);
    SetSaveFileHook([](const std::string&, const std::string&) { return std::optional<std::string>(); });
    ClickSound(lab->ButtonSave);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(lab->LabelStatus->Caption(), status);
    EXPECT_TRUE(dialogs.empty());

    // A folder that does not exist: the reason, in the status line and in a dialog.
    const std::string nowhere = dir.filePath("no-such-folder/alias.wav").toStdString();
    SetSaveFileHook([&](const std::string&, const std::string&) { return std::optional<std::string>(nowhere); });
    ClickSound(lab->ButtonSave);
    const std::string reason = std::strerror(ENOENT); // the system's words, in the desktop's language
    EXPECT_EQ(lab->LabelStatus->Caption(), "Not saved: " + reason + ".");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Text, "The sound could not be saved to " + nowhere + ": " + reason);
}

// A sound that takes long to make (the band-limited output of 1024 samples a side at four
// times the device's rate) is made in the background: its button says so, the sound
// buttons wait, both windows answer meanwhile, and the sound is the one asked for.
// What the saved sound holds is said: how many samples clipped at full scale, the format
// that a quiet sound needs, and the error that half the device's rate leaves out.
TEST_F(LabTest, SavedSoundsSayWhatClippedTheirFormatAndWhatIsLeftOut)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("sound.wav").toStdString();
    SetSaveFileHook([&](const std::string&, const std::string&) { return std::optional<std::string>(path); });
    Enter(form->EditSignalFrequency, "1e3");
    Enter(form->EditSignalAmplitude, "8");
    OpenWithF2();
    ClickSound(lab->ButtonPlayInput);
    ClickSound(lab->ButtonSave);
    const std::regex clipped("Saved the input to .* \\(2 s at 48000 Hz, 16-bit mono\\)\\. [0-9]+ of 96000 samples "
                             "clipped at full scale\\.");
    EXPECT_TRUE(std::regex_match(lab->LabelStatus->Caption(), clipped)) << lab->LabelStatus->Caption();

    // The 16-bit error of the sinc at its true size, about -98 dB, is saved with 24 bits;
    // sampled at 96 kHz, what lies above 24 kHz is not in it.
    Enter(form->EditSignalAmplitude, "1");
    Enter(form->EditSampleRate, "96e3");
    ClickSound(lab->ButtonPlayError);
    ClickSound(lab->ButtonSave);
    EXPECT_EQ(lab->LabelStatus->Caption(), "Saved the error to " + path
            + " (2 s at 48000 Hz, 24-bit mono). The error above 24 kHz (half the sound device's rate) is left out.");
}

TEST_F(LabTest, ASoundThatTakesLongIsMadeInTheBackgroundWhileBothWindowsAnswer)
{
    Enter(form->EditSampleRate, "192e3");
    OpenWithF2();
    Enter(lab->EditTaps, "1024");
    ClickSound(lab->ButtonPlayOutput); // no device: it chooses what is saved
    QTemporaryDir dir;
    const QString path = dir.filePath("output.wav");
    SetSaveFileHook([&](const std::string&, const std::string&) { return std::optional<std::string>(path.toStdString()); });

    apptest::ClickCentre(lab->ButtonSave);
    ASSERT_TRUE(lab->MakingSound());
    EXPECT_EQ(lab->ButtonSave->Caption(), "Saving...");
    EXPECT_FALSE(lab->ButtonSave->Enabled());
    EXPECT_FALSE(lab->ButtonPlayOutput->Enabled());
    EXPECT_EQ(lab->LabelStatus->Caption(), "Making the output: 2 s at 48000 Hz...");
    Enter(form->EditSignalFrequency, "4e3");
    EXPECT_EQ(form->SignalParameters.SignalFrequency, 4000.0);
    EXPECT_EQ(lab->ValueSamplesPerPeriod->Caption(), "48"); // 192000 / 4000
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lab->MakingSound(); }, 60000));
    Settle();
    EXPECT_EQ(lab->ButtonSave->Caption(), "Save Sound...");
    EXPECT_TRUE(lab->ButtonSave->Enabled());
    EXPECT_EQ(lab->LabelStatus->Caption(),
        "Saved the output to " + path.toStdString() + " (2 s at 48000 Hz, 16-bit mono).");
    // The tone of the click, 8 kHz, at -12 dB of full scale.
    const Wav wav = ReadWav(path);
    ASSERT_EQ(wav.Samples.size(), 96000u);
    const double level = std::pow(10.0, -12.0 / 20);
    EXPECT_NEAR(AmplitudeAt(wav.Samples, 8000, 48000), level, 0.02 * level);
    EXPECT_LT(AmplitudeAt(wav.Samples, 4000, 48000), 0.01 * level);

    // Stop drops a sound still being made: nothing is written.
    QFile::remove(path);
    Enter(form->EditSignalFrequency, "8e3");
    apptest::ClickCentre(lab->ButtonSave);
    ASSERT_TRUE(lab->MakingSound());
    apptest::ClickCentre(lab->ButtonStop);
    EXPECT_EQ(lab->LabelStatus->Caption(), "Stopped making the output.");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lab->MakingSound(); }, 60000));
    Settle();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(lab->LabelStatus->Caption(), "Stopped making the output.");
    EXPECT_TRUE(dialogs.empty());
}

// Whatever is typed, after Enter every field holds the value that the views use: a number
// out of range is brought into it, "48k" is 48000, and text that is not a number keeps the
// value before, which the status line names.
TEST_F(LabTest, EveryFieldHoldsTheValueUsedWhateverIsTyped)
{
    OpenWithF2();
    const auto used = [&](TEdit* field) -> std::optional<double> {
        const LabSettings& s = lab->Settings;
        if (field == lab->EditTaps)
            return s.Taps;
        if (field == lab->EditOrder)
            return s.Order;
        if (field == lab->EditRipple)
            return s.RippleDb;
        if (field == lab->EditCutoff)
            return s.CutoffHz.value_or(-1.0);
        if (field == lab->EditErrorZoom)
            return s.ErrorZoom;
        if (field == lab->EditLimit)
            return s.SpectrumLimitHz.value_or(-1.0);
        return std::nullopt; // the sound's level and gain: see the sound's own test
    };
    struct Case {
        TEdit* field;
        std::string typed;
        std::string shown;
        double value;       // as used (-1: the default of an empty field)
        std::string status; // empty: nothing said of the fields
    };
    const double hz = 4410000.0; // 100 x 44.1 kHz
    const Case cases[] = {
        {lab->EditTaps, "abc", "128", 128, "Sinc Samples per Side: \"abc\" is not a number; kept 128."},
        {lab->EditTaps, "", "128", 128, "Sinc Samples per Side: nothing given; kept 128."},
        {lab->EditTaps, "nan", "128", 128, "Sinc Samples per Side: \"nan\" is not a number; kept 128."},
        {lab->EditTaps, "0.5k", "0.5k", 500, ""},
        {lab->EditTaps, "1e400", "1024", 1024, ""},
        {lab->EditTaps, "-1e400", "1", 1, ""},
        {lab->EditTaps, "12abc", "1", 1, "Sinc Samples per Side: \"12abc\" is not a number; kept 1."},
        {lab->EditOrder, "inf", "4", 4, "Filter Order: \"inf\" is not a number; kept 4."},
        {lab->EditOrder, "2.5", "3", 3, ""},
        {lab->EditRipple, "1,5", "1", 1, "Chebyshev Ripple (dB): \"1,5\" is not a number; kept 1."},
        {lab->EditRipple, "500m", "500m", 0.5, ""},
        {lab->EditCutoff, "48k", "48k", 48000, ""},
        {lab->EditCutoff, "abc", "48000", 48000, "Filter Cutoff (Hz): \"abc\" is not a number; kept 48000."},
        {lab->EditCutoff, "0", "48000", 48000, "Filter Cutoff (Hz): \"0\" is not a frequency above 0 Hz; kept 48000."},
        {lab->EditCutoff, "1e50", "4410000", hz, ""},
        {lab->EditCutoff, "", "", -1, ""},
        {lab->EditCutoff, "-1", "", -1,
            "Filter Cutoff (Hz): \"-1\" is not a frequency above 0 Hz; kept half the sample rate."},
        {lab->EditErrorZoom, "0", "1", 1, ""},
        {lab->EditErrorZoom, "-5", "1", 1, ""},
        {lab->EditErrorZoom, "1e13", "1000000000000", 1e12, ""},
        {lab->EditErrorZoom, "1G", "1G", 1e9, ""},
        {lab->EditErrorZoom, "x", "1000000000", 1e9, "Error Zoom: \"x\" is not a number; kept 1000000000."},
        {lab->EditLevel, "abc", "-12", 0, "Level (dBFS): \"abc\" is not a number; kept -12."},
        {lab->EditLevel, "-100", "-60", 0, ""},
        {lab->EditLevel, "6", "0", 0, ""},
        {lab->EditLevel, "1e400", "0", 0, ""},
        {lab->EditLevel, "-6.5", "-6.5", 0, ""},
        {lab->EditErrorGain, "200", "120", 0, ""},
        {lab->EditErrorGain, "-3", "0", 0, ""},
        {lab->EditErrorGain, "x", "0", 0, "Error Gain: \"x\" is not a number; kept 0."},
        {lab->EditLimit, "1.5M", "1.5M", 1.5e6, ""},
        {lab->EditLimit, "1e400", "4410000", hz, ""},
        {lab->EditLimit, "inf", "4410000", hz, "Spectrum to (Hz): \"inf\" is not a number; kept 4410000."},
        {lab->EditLimit, std::string(40, '9') + "x", "4410000", hz,
            "Spectrum to (Hz): \"999999999999999999999999...\" is not a number; kept 4410000."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field->Name() + " \"" + c.typed + "\"");
        EnterAny(c.field, c.typed);
        EXPECT_EQ(c.field->Text(), c.shown);
        if (const auto value = used(c.field)) {
            EXPECT_EQ(*value, c.value);
        }
        if (c.status.empty())
            EXPECT_EQ(lab->LabelStatus->Caption().find("kept"), std::string::npos) << lab->LabelStatus->Caption();
        else
            EXPECT_EQ(lab->LabelStatus->Caption(), c.status);
    }
    // What the filters use, shown beside the sinc's window.
    apptest::ClickCentre(lab->ALedButterworth);
    Enter(lab->EditCutoff, "1.5k");
    EXPECT_NE(lab->LabelWindow->Caption().find("Filter cutoff: 1500 Hz"), std::string::npos) << lab->LabelWindow->Caption();

    // The seed, read exactly as --seed takes it: 2^64 - 1 stays itself.
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    const struct {
        std::string typed;
        std::string shown;
        std::uint64_t value;
    } seeds[] = {
        {"18446744073709551615", "18446744073709551615", most},
        {"18446744073709551616", "18446744073709551615", most},
        {"-7", "0", 0},
        {"1e30", "18446744073709551615", most},
        {"2.5", "3", 3},
        {"abc", "3", 3},
        {"nan", "3", 3},
        {"5k", "5000", 5000},
        {" 77", "77", 77},
    };
    for (const auto& c : seeds) {
        SCOPED_TRACE("seed \"" + c.typed + "\"");
        Enter(lab->EditSeed, c.typed);
        EXPECT_EQ(lab->EditSeed->Text(), c.shown);
        EXPECT_EQ(lab->Settings.Seed, c.value);
    }
    EXPECT_EQ(lab->LabelStatus->Caption().find("kept"), std::string::npos);
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(LabTest, TheStatusLineNamesEveryFieldThatHeldNoNumberUntilTheyDo)
{
    OpenWithF2();
    apptest::Retype(lab->EditTaps, "abc");
    apptest::Retype(lab->EditErrorZoom, "x");
    apptest::ClickCentre(lab->ButtonApply);
    EXPECT_EQ(lab->LabelStatus->Caption(),
        "Sinc Samples per Side: \"abc\" is not a number; kept 128. Error Zoom: \"x\" is not a number; kept 1.");
    EXPECT_EQ(lab->EditTaps->Text(), "128");
    EXPECT_EQ(lab->EditErrorZoom->Text(), "1");
    Enter(lab->EditTaps, "64");
    EXPECT_EQ(lab->LabelStatus->Caption(), "");
    EXPECT_EQ(lab->Settings.Taps, 64);
}

// Text that is not a level keeps the level before: the sound is never at full scale by it.
TEST_F(LabTest, ALevelThatIsNotANumberKeepsTheLevelBefore)
{
    OpenWithF2();
    QTemporaryDir dir;
    const QString path = dir.filePath("input.wav");
    SetSaveFileHook([&](const std::string&, const std::string&) { return std::optional<std::string>(path.toStdString()); });
    for (const auto& [typed, db] : {std::pair<const char*, double>{"abc", -12.0}, {"-100", -60.0}, {"", -60.0}}) {
        SCOPED_TRACE(typed);
        EnterAny(lab->EditLevel, typed);
        ClickSound(lab->ButtonSave);
        const Wav wav = ReadWav(path);
        ASSERT_EQ(wav.Samples.size(), 96000u);
        const double level = std::pow(10.0, db / 20);
        EXPECT_NEAR(AmplitudeAt(wav.Samples, 8000, 48000), level, 0.02 * level);
    }
    EXPECT_TRUE(dialogs.empty());
}

// Read through a double, 2^64 - 1 and 2^64 - 2 would be one seed.
TEST_F(LabTest, TheLargestSeedsAreSeedsOfTheirOwn)
{
    Enter(form->EditViewportBits, "8");
    OpenWithF2();
    apptest::ClickCentre(lab->ALedTpdf);
    Enter(lab->EditSeed, "18446744073709551615");
    const QImage last = apptest::Picture(lab->PaintBoxSpectrum);
    Enter(lab->EditSeed, "18446744073709551614");
    EXPECT_NE(apptest::Picture(lab->PaintBoxSpectrum), last);
    Enter(lab->EditSeed, "18446744073709551615");
    EXPECT_EQ(apptest::Picture(lab->PaintBoxSpectrum), last);
}

// A new sample rate in the main window brings a cutoff and a limit above 100 times it down,
// and their fields show it.
TEST_F(LabTest, ANewSampleRateBringsTheCutoffAndTheLimitDown)
{
    OpenWithF2();
    Enter(lab->EditCutoff, "1M");
    Enter(lab->EditLimit, "2M");
    EXPECT_EQ(lab->Settings.CutoffHz, 1e6);
    Enter(form->EditSampleRate, "5000");
    EXPECT_EQ(lab->Settings.CutoffHz, 500000.0);
    EXPECT_EQ(lab->Settings.SpectrumLimitHz, 500000.0);
    EXPECT_EQ(lab->EditCutoff->Text(), "500000");
    EXPECT_EQ(lab->EditLimit->Text(), "500000");
    EXPECT_TRUE(dialogs.empty());
}

// A frequency or a sample rate of 0 has nothing to play or save: the lab says why and makes
// no sound.
TEST_F(LabTest, NumbersThatCannotBeShownAreNotPlayedNorSaved)
{
    OpenWithF2();
    bool asked = false;
    SetSaveFileHook([&](const std::string&, const std::string&) {
        asked = true;
        return std::optional<std::string>();
    });
    Enter(form->EditSignalFrequency, "0");
    dialogs.clear();
    for (const TControl* button : {lab->ButtonPlayInput, lab->ButtonPlayOutput, lab->ButtonPlayError}) {
        apptest::ClickCentre(button);
        EXPECT_FALSE(lab->MakingSound());
        EXPECT_FALSE(lab->Sound->Playing());
        EXPECT_EQ(lab->LabelStatus->Caption(), "Not played: a frequency of 0 Hz is no tone to show or play.");
    }
    apptest::ClickCentre(lab->ButtonSave);
    EXPECT_FALSE(asked);
    EXPECT_FALSE(lab->MakingSound());
    EXPECT_EQ(lab->LabelStatus->Caption(), "Not saved: a frequency of 0 Hz is no tone to show or play.");
    ExpectEmptyViews();

    Enter(form->EditSignalFrequency, "8e3");
    dialogs.clear();
    Enter(form->EditSampleRate, "0");
    apptest::ClickCentre(lab->ButtonPlayInput);
    EXPECT_EQ(lab->LabelStatus->Caption(), "Not played: a sample rate of 0 takes no samples.");
    EXPECT_FALSE(lab->MakingSound());

    // Good numbers: the views are drawn again.
    Enter(form->EditSampleRate, "44.1e3");
    EXPECT_GT(apptest::CountColor(View(), kLabOutputColor), 0);
    EXPECT_GT(apptest::CountColor(apptest::Picture(lab->PaintBoxSpectrum), kLabSamplesColor), 0);
    EXPECT_EQ(dialogs.size(), 1u); // the main window's, for the sample rate of 0
}

} // namespace
