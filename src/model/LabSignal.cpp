#include "model/LabSignal.h"

#include <cmath>
#include <limits>

LabSignalFigures MeasureLabSignal(const SignalParameters& params, const LabSettings& settings,
    const LabReadouts& readouts)
{
    LabSignalFigures r;
    r.PartialCount = LabIdealSignal(params, settings).Partials().size();
    r.SinadDb = std::numeric_limits<double>::quiet_NaN();
    const double fs = params.SampleRate;
    if (!(fs > 0.0) || !std::isfinite(fs))
        return r;
    const dsp::SampledTone tone = LabTone(params, settings);
    r.Partials = dsp::PartialLandings(tone.Signal, fs);
    r.AliasesInBand = dsp::AliasesInBand(tone.Signal, fs);
    // The error's RMS is relative to a full-scale sine's, whose mean square is 1/2.
    r.SinadDb = 10.0 * std::log10(tone.Signal.MeanSquare() / 0.5) - readouts.ErrorRmsDb;
    return r;
}
