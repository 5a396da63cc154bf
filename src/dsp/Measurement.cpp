/*
 * Samples the ideal tone and its reconstruction at the same instants and reduces their differences
 * to RMS and peak levels in decibels.
 */
#include "dsp/Measurement.h"

#include "dsp/Decibels.h"

#include <cmath>
#include <limits>

namespace dsp {

ErrorFigures MeasureError(const SampledTone& tone, const ReconstructionSettings& settings, double startSeconds,
    double spanSeconds, std::size_t points)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    // Written negated so that a NaN span is caught too.
    if (points == 0 || !(spanSeconds > 0.0))
        return ErrorFigures{kNaN, kNaN};
    const double step = spanSeconds / double(points);
    // With 4 points over 1 s from 0, the instants are 0.125, 0.375, 0.625 and 0.875 s.
    const double first = startSeconds + step * 0.5;
    const std::vector<double> output = Reconstruct(tone, settings, first, step, points);
    double sumSquares = 0.0, peak = 0.0;
    for (std::size_t i = 0; i < points; ++i) {
        const double error = tone.Signal.ValueAt(first + double(i) * step) - output[i];
        sumSquares += error * error;
        peak = std::fmax(peak, std::fabs(error));
        if (std::isnan(error))
            peak = error;
    }
    const double rms = std::sqrt(sumSquares / double(points));
    // A full-scale sine as error reads about 0 dB in both figures; no error at all gives
    // -infinity.
    return ErrorFigures{GainToDecibels(rms / kFullScaleSineRms), GainToDecibels(peak)};
}

} // namespace dsp
