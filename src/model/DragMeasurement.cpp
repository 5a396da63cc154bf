/*
 * Converts a drag's pixel distance into whole samples, then seconds and hertz, and formats them
 * under a temporary C locale.
 */
#include "model/DragMeasurement.h"

#include "platform_base/FloatMath.h"

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <locale.h>

namespace {

// The C locale, for formatting numbers with "." whatever LC_NUMERIC the desktop sets.
locale_t CLocale()
{
    // Created on first use and kept for the life of the process.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

// Switches this thread to the C locale while it lives.
class CLocaleScope {
public:
    // uselocale affects the calling thread alone and returns the locale it replaces, which the
    // destructor puts back.
    CLocaleScope() : previous_(uselocale(CLocale())) {}
    ~CLocaleScope() { uselocale(previous_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_;
};

} // namespace

std::optional<std::string> MeasureDrag(int dragStartX, int x, int viewportWidth, const SignalParameters& params)
{
    const Real Pixels = std::fabs(double(std::int64_t(x) - dragStartX));
    const Real PixelsPerSample = Real(viewportWidth) / params.ViewportSamples;
    // With 800 pixels for 100 samples, a sample takes 8 pixels: a drag of 20 gives 2 samples, at
    // 1000 Hz 0.002 seconds and 500 Hz.
    const Real Samples = Floor(Pixels / PixelsPerSample);
    const Real Seconds = Samples / params.SampleRate;
    // Returning here also keeps the reciprocal below from dividing by zero.
    if (Seconds == 0.0)
        return std::nullopt;
    const Real Hertz = Real(1.0) / Seconds;

    char text[512];
    {
        CLocaleScope c;
        std::snprintf(text, sizeof text, "%1.2e samples\t%1.2e seconds\t%1.2e Hz", Samples.value(), Seconds.value(),
            Hertz.value());
    }
    return std::string(text);
}
