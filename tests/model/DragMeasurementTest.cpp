// The status-line text of a drag across the viewport.
#include "CommaLocale.h"
#include "model/DragMeasurement.h"
#include "platform_base/Exceptions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// At 44100 samples a second, with 55.125 samples across the viewport, a width of 624 pixels does
// not divide into a whole number of pixels per sample, so the cases exercise the rounding.
SignalParameters Defaults()
{
    return SignalParameters{44100, 8000, 1, 0, 10, 55.125, 16, 1, true, true, false, false};
}

} // namespace

// The sample count drops its fraction: 100 pixels / 11.32 = 8.83 gives 8 samples, hence 8 / 44100
// = 1.81e-04 seconds and 44100 / 8 = 5.51e+03 Hz. Direction does not matter, and positions outside
// the viewport are not clamped.
TEST(MeasureDrag, GivesSamplesSecondsAndHertz)
{
    SignalParameters slow = Defaults();
    // The rate changes only the seconds and hertz; 12 pixels are still one sample, now 1 / 10 of a
    // second.
    slow.SampleRate = 10;
    const struct {
        const char* name;
        int start, x, width;
        SignalParameters params;
        // Empty when the drag covers less than one whole sample: 11 pixels / 11.32 = 0.97.
        std::optional<std::string> text;
    } cases[] = {
        // 624 / 55.125 = 11.32 pixels per sample.
        {"100 pixels", 200, 300, 624, Defaults(), "8.00e+00 samples\t1.81e-04 seconds\t5.51e+03 Hz"},
        {"100 pixels to the left", 300, 200, 624, Defaults(), "8.00e+00 samples\t1.81e-04 seconds\t5.51e+03 Hz"},
        {"the whole width", 0, 624, 624, Defaults(), "5.50e+01 samples\t1.25e-03 seconds\t8.02e+02 Hz"},
        {"outside the viewport", -1000, 1000, 624, Defaults(), "1.76e+02 samples\t3.99e-03 seconds\t2.51e+02 Hz"},
        {"exactly one sample", 0, 12, 624, Defaults(), "1.00e+00 samples\t2.27e-05 seconds\t4.41e+04 Hz"},
        {"one sample on a slow clock", 0, 12, 624, slow, "1.00e+00 samples\t1.00e-01 seconds\t1.00e+01 Hz"},
        {"5 pixels: less than one sample", 10, 15, 624, Defaults(), std::nullopt},
        {"11 pixels: still less", 10, 21, 624, Defaults(), std::nullopt},
        {"no movement", 42, 42, 624, Defaults(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MeasureDrag(c.start, c.x, c.width, c.params), c.text);
    }
}

// Zero parameters surface as exceptions. With a zero rate, 5 pixels make 0 samples, and 0 / 0 is
// the invalid operation, raised rather than the empty result that a short drag otherwise gives.
TEST(MeasureDrag, FaultsWithoutChecks)
{
    SignalParameters noSamples = Defaults();
    noSamples.ViewportSamples = 0;
    SignalParameters noRate = Defaults();
    noRate.SampleRate = 0;
    const struct {
        const char* name;
        int pixels, width;
        SignalParameters params;
        std::string message;
    } cases[] = {
        {"ViewportSamples 0", 100, 624, noSamples, "Floating point division by zero"},
        {"SampleRate 0", 100, 624, noRate, "Floating point division by zero"},
        {"SampleRate 0 and less than one sample", 5, 624, noRate, "Invalid floating point operation"},
        {"width 0", 100, 0, Defaults(), "Floating point division by zero"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            MeasureDrag(0, c.pixels, c.width, c.params);
            ADD_FAILURE() << "no fault";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(MeasureDrag, WritesAPointWhateverTheLocale)
{
    // Must be alive during the call below; its destructor restores the locale even when the macro
    // returns early.
    const CommaLocale comma;
    SKIP_WITHOUT_COMMA_LOCALE(comma);
    EXPECT_EQ(MeasureDrag(200, 300, 624, Defaults()), "8.00e+00 samples\t1.81e-04 seconds\t5.51e+03 Hz");
}
