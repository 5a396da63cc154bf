/*
 * Describes the lab's signal in words and works out how it fares when sampled. Both functions
 * build the signal anew from the parameters and settings; MeasureLabSignal then sets its power
 * against the error level in the readouts handed to it.
 */
#include "model/LabSignal.h"

#include "model/NumberText.h"

#include "dsp/Recording.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

std::string FormatLabSignal(const SignalParameters& params, const LabSettings& settings)
{
    if (const auto& r = settings.Recording) {
        // Without a slash, find_last_of gives npos, and adding 1 wraps to 0, which keeps the whole
        // name.
        std::string name = r->Name.substr(r->Name.find_last_of('/') + 1);
        const std::string channels = r->Channels == 1 ? "1 channel"
            : std::to_string(r->Channels) + " channels" + (r->Mixed ? " mixed" : ", one taken");
        return name + ": " + NumberToText(r->Seconds(), std::chars_format::general, 3) + " s at "
            + FrequencyText(r->RateHz) + ", " + channels + "; the main window's frequency and phase set nothing";
    }
    if (settings.Signal.Kind == dsp::SignalKind::Sine)
        return "";
    const dsp::Signal signal = LabIdealSignal(params, settings);
    const std::size_t count = signal.Partials().size();
    return std::string(dsp::SignalRowOf(settings.Signal.Kind).WindowText) + ", " + std::to_string(count)
        + (count == 1 ? " partial" : " partials") + " up to " + FrequencyText(signal.HighestHz());
}

LabSignalFigures MeasureLabSignal(const SignalParameters& params, const LabSettings& settings,
    const LabReadouts& readouts)
{
    LabSignalFigures r;
    r.PartialCount = LabIdealSignal(params, settings).Partials().size();
    r.SinadDb = std::numeric_limits<double>::quiet_NaN();
    const double fs = params.SampleRate;
    // Written as a negation so that NaN is caught too. The partial count is already set at this
    // point and stays valid.
    if (!(fs > 0.0) || !std::isfinite(fs))
        return r;
    const dsp::SampledTone tone = LabTone(params, settings);
    r.Partials = dsp::PartialLandings(tone.Signal, fs);
    double power = tone.Signal.MeanSquare();
    if (const dsp::Recording* recording = tone.Signal.Recorded()) {
        // The recording's samples within the error's span.
        const double end = readouts.ErrorOverSamples / fs * recording->RateHz;
        // The span is converted to the recording's own rate: 1000 samples at 8 kHz last 0.125 s,
        // which is 2000 samples of a 16 kHz recording. The maximum with 0 also turns a NaN into 0.
        const std::size_t count = std::min(recording->Samples.size(), std::size_t(std::max(0.0, std::ceil(end))));
        double sum = 0.0;
        for (std::size_t n = 0; n < count && double(n) < end; ++n)
            sum += recording->Samples[n] * recording->Samples[n];
        const double gain = tone.Signal.RecordingGain();
        // The gain scales amplitudes, so it enters the mean square squared.
        power = count > 0 ? sum / double(count) * gain * gain : std::numeric_limits<double>::quiet_NaN();
    } else {
        r.AliasesInBand = dsp::AliasesInBand(tone.Signal, fs);
    }
    // The error's RMS is relative to a full-scale sine's, whose mean square is 1/2.
    r.SinadDb = 10.0 * std::log10(power / 0.5) - readouts.ErrorRmsDb;
    return r;
}
