// Reading the seven field texts and four display switches into SignalParameters.
#include "model/SignalParameters.h"
#include "platform_base/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// A record that no field text of these tests gives, to see which fields a fault left.
SignalParameters OldRecord()
{
    // The switches are the reverse of what the default inputs give, so one left unwritten shows up
    // as well.
    return SignalParameters{-1.25, -2.25, -3.25, -4.25, -5.25, -6.25, -7.25, -8.25, false, false, true, true};
}

// Doubles are compared exactly, and a mismatch does not stop the remaining checks, so one run
// reports every differing field by name.
void ExpectRecord(const SignalParameters& got, const SignalParameters& want)
{
    EXPECT_EQ(got.SampleRate, want.SampleRate);
    EXPECT_EQ(got.SignalFrequency, want.SignalFrequency);
    EXPECT_EQ(got.SignalAmplitude, want.SignalAmplitude);
    EXPECT_EQ(got.SignalPhase, want.SignalPhase);
    EXPECT_EQ(got.ViewportCycles, want.ViewportCycles);
    EXPECT_EQ(got.ViewportSamples, want.ViewportSamples);
    EXPECT_EQ(got.ViewportBits, want.ViewportBits);
    EXPECT_EQ(got.AmplitudeZoom, want.AmplitudeZoom);
    EXPECT_EQ(got.ShowInput, want.ShowInput);
    EXPECT_EQ(got.ShowDigital, want.ShowDigital);
    EXPECT_EQ(got.ShowOutput, want.ShowOutput);
    EXPECT_EQ(got.ShowDifference, want.ShowDifference);
}

// Starting from the old record makes a field that ReadParameters leaves unwritten appear with its
// old value instead of a plausible zero.
SignalParameters Read(const ParameterInputs& inputs)
{
    SignalParameters p = OldRecord();
    ReadParameters(p, inputs);
    return p;
}

} // namespace

TEST(ReadParameters, DefaultTextsGiveTheListedValues)
{
    // The sixth value is derived, not read from a text: 10 cycles x 44100 / 8000 = 55.125 samples.
    ExpectRecord(Read(ParameterInputs{}),
        SignalParameters{44100, 8000, 1, 0, 10, 55.125, 16, 1, true, true, false, false});
}

TEST(ReadParameters, PhaseIsStoredInRadiansToTheLastBit)
{
    const struct {
        const char* degrees;
        double radians;
    } cases[] = {
        {"0", 0.0},
        {"45", 0.7853981633974483},
        {"-90", -1.5707963267948966},
        {"90", 1.5707963267948966},
        {"180", 3.141592653589793},
        {"360", 6.283185307179586},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        ParameterInputs in;
        in.SignalPhase = c.degrees;
        EXPECT_EQ(Read(in).SignalPhase, c.radians);
    }
}

TEST(ReadParameters, TextsPassThroughUnchecked)
{
    ParameterInputs in;
    in.SampleRate = "44100";
    EXPECT_EQ(Read(in).SampleRate, Read(ParameterInputs{}).SampleRate);

    in = ParameterInputs{};
    // Trailing letters are dropped, so "48k" gives 48, while "k48" has no leading number and gives
    // 0. The phase is not edited and stays at its default of 0.
    in.SampleRate = "48k";
    in.SignalFrequency = "-8e3";
    in.SignalAmplitude = "k48";
    in.ViewportCycles = "2.5";
    in.ViewportBits = "16.5";
    in.AmplitudeZoom = " 1e-3";
    in.Input = false;
    in.Digital = false;
    in.Output = true;
    in.Difference = true;
    // 2.5 x 48 / -8000 = -0.015: negative and fractional lengths are kept.
    ExpectRecord(Read(in), SignalParameters{48, -8000, 0, 0, 2.5, -0.015, 16.5, 0.001, false, false, true, true});
}

TEST(ReadParameters, AFaultKeepsTheFieldsFromTheFaultingStepOn)
{
    const SignalParameters old = OldRecord();
    const struct {
        const char* name;
        std::function<void(ParameterInputs&)> edit;
        std::string message;
        int stored; // fields that hold their new values, in declaration order
        // Lists only the leading values that are stored. The rest are zero by initialisation and
        // are not compared, since only the first stored entries are copied into the expected
        // record.
        SignalParameters fresh;
    } cases[] = {
        {"frequency 0", [](ParameterInputs& in) { in.SignalFrequency = "0"; }, "Floating point division by zero", 5,
            {44100, 0, 1, 0, 10}},
        {"frequency 0 and cycles 0", [](ParameterInputs& in) {
             // 0 x 44100 / 0 is zero over zero, which faults as an invalid operation, not as a
             // division by zero. The five texts read before it are already stored.
             in.SignalFrequency = "0";
             in.ViewportCycles = "0";
         }, "Invalid floating point operation", 5, {44100, 0, 1, 0, 0}},
        {"sample rate 0 and frequency 0", [](ParameterInputs& in) {
             // The zero dividend comes from the rate this time: 10 x 0 / 0.
             in.SampleRate = "0";
             in.SignalFrequency = "0";
         }, "Invalid floating point operation", 5, {0, 0, 1, 0, 10}},
        {"phase beyond the double range", [](ParameterInputs& in) { in.SignalPhase = "1e400"; },
            "Floating point overflow", 3, {44100, 8000, 1}},
        {"cycles x rate overflows", [](ParameterInputs& in) {
             // The product is formed first and 1e600 overflows, although dividing by 1e300 would
             // have brought the result back into range.
             in.ViewportCycles = "1e300";
             in.SampleRate = "1e300";
             in.SignalFrequency = "1e300";
         }, "Floating point overflow", 5, {1e300, 1e300, 1, 0, 1e300}},
        {"the division overflows", [](ParameterInputs& in) {
             // Here the product, 1e300, still fits, and dividing it by 1e-100 gives 1e400, which
             // does not.
             in.ViewportCycles = "1e200";
             in.SampleRate = "1e100";
             in.SignalFrequency = "1e-100";
         }, "Floating point overflow", 5, {1e100, 1e-100, 1, 0, 1e200}},
        {"sample rate text beyond the range", [](ParameterInputs& in) { in.SampleRate = "-2e308"; },
            "Floating point overflow", 0, {}},
        {"zoom text beyond the range", [](ParameterInputs& in) { in.AmplitudeZoom = "1e999"; },
            "Floating point overflow", 7, {44100, 8000, 1, 0, 10, 55.125, 16}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterInputs in;
        c.edit(in);
        // Each case gets its own copy of the old record, so nothing stored by one case leaks into
        // the next.
        SignalParameters p = old;
        try {
            ReadParameters(p, in);
            ADD_FAILURE() << "no fault";
        } catch (const Exception& e) {
            // Catching the base type lets one handler serve all the kinds of fault, which the
            // message then tells apart.
            EXPECT_EQ(e.Message(), c.message);
        }
        SignalParameters want = old;
        // Both arrays must keep the declaration order of the fields, because the stored count
        // indexes them. With 5, the first five fields through ViewportCycles are new and
        // ViewportSamples is the first old one.
        double* const wantFields[] = {&want.SampleRate, &want.SignalFrequency, &want.SignalAmplitude,
            &want.SignalPhase, &want.ViewportCycles, &want.ViewportSamples, &want.ViewportBits, &want.AmplitudeZoom};
        const double freshFields[] = {c.fresh.SampleRate, c.fresh.SignalFrequency, c.fresh.SignalAmplitude,
            c.fresh.SignalPhase, c.fresh.ViewportCycles, c.fresh.ViewportSamples, c.fresh.ViewportBits,
            c.fresh.AmplitudeZoom};
        // The switches are not copied, so the expected record keeps the old ones in every case.
        // Even the zoom fault, with seven numbers stored, must come before any switch is written.
        for (int i = 0; i < c.stored; ++i)
            *wantFields[i] = freshFields[i];
        ExpectRecord(p, want);
    }
}
