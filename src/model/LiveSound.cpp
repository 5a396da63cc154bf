#include "model/LiveSound.h"

#include "model/NumberText.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <numbers>
#include <utility>

namespace {

// How much sound a stream makes before its cost is first judged, and then between
// judgements.
constexpr double kFirstJudgeSeconds = 0.1;
constexpr double kJudgeSeconds = 0.25;
// The fewest samples a side that a lighter sinc takes.
constexpr int kLightestTaps = 16;
// The lighter ways of the other reconstructions: 1 to kLightestDense.
constexpr int kLightestDense = 3;

double ThreadCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The settings at a lightness (0: as asked), into sound; false where there is no such
// lighter setting. The sinc halves its samples a side at each step, down to
// kLightestTaps, and then, at a sample rate above the device's, where it is oversampled,
// takes at most 16 / 2^step times the device's rate; the others are taken at 16 / 2^step
// times the device's rate whatever the sample rate, and low-passed there.
bool Lighten(LabSettings& settings, dsp::SoundSettings& sound, int lightness, double sampleRateHz, std::string& what)
{
    if (lightness == 0)
        return true;
    const std::string name(dsp::ReconstructionRowOf(settings.Reconstruction).WindowText);
    int denseSteps = lightness;
    if (settings.Reconstruction == dsp::ReconstructionKind::Sinc) {
        int halvings = 0;
        while (std::max(kLightestTaps, settings.Taps >> halvings) > kLightestTaps)
            ++halvings;
        const int taps = std::max(kLightestTaps, settings.Taps >> std::min(lightness, halvings));
        what = "the sinc at " + std::to_string(taps) + " samples a side";
        settings.Taps = taps;
        denseSteps = lightness - halvings;
        if (denseSteps <= 0)
            return true;
        if (!(sampleRateHz > sound.DeviceRateHz))
            return false;
    } else {
        what = name;
    }
    if (denseSteps > kLightestDense)
        return false;
    sound.DenseAboveDeviceRates = 0.0;
    sound.DenseOversampling = 16 >> denseSteps;
    what += " taken at " + std::to_string(sound.DenseOversampling) + " times the sound device's rate";
    return true;
}

// Whether two descriptions cost the same to make: the same kind, sample rate,
// reconstruction and shaping.
bool SameCost(const LiveSoundDescription& a, const LiveSoundDescription& b)
{
    return a.Kind == b.Kind && a.Params.SampleRate == b.Params.SampleRate
        && a.Settings.Reconstruction == b.Settings.Reconstruction && a.Settings.Taps == b.Settings.Taps
        && a.Settings.Order == b.Settings.Order && a.Settings.Shaping == b.Settings.Shaping;
}

} // namespace

struct LiveSound::Pending {
    std::shared_ptr<const LiveSoundDescription> description;
};

// One description's sound from the frame it was taken at; silence without a sound.
struct LiveSound::Stream {
    std::shared_ptr<const LiveSoundDescription> description;
    std::unique_ptr<dsp::SoundStream> sound;
    dsp::SampledTone tone;
    int lightness = 0;
    double sweepStart = 0.0;
    LiveSoundStatus status;
    // Processor seconds and sound seconds since the last judgement: of every block, and of
    // those made without a crossfade (which makes two streams at once).
    double spent = 0.0, judged = 0.0, spentAlone = 0.0, judgedAlone = 0.0;
    bool wasJudged = false;
    bool wasHeavy = false; // the last judgement found it above kLightLoad

    void Make(double* out, std::size_t count)
    {
        if (sound)
            sound->Next(out, count);
        else
            std::fill(out, out + count, 0.0);
    }
};

LiveSound::LiveSound(double deviceRateHz, CpuClock clock)
    : rate_(deviceRateHz), clock_(clock ? std::move(clock) : CpuClock(ThreadCpuSeconds))
{
    current_ = MakeStream(nullptr, 0, 0.0);
    status_ = current_->status;
}

LiveSound::~LiveSound()
{
    delete pending_.exchange(nullptr);
    delete published_.exchange(nullptr);
}

void LiveSound::Set(std::shared_ptr<const LiveSoundDescription> description)
{
    // The source takes what lies here with an exchange of its own, and owns it then; what
    // this exchange gets back was never taken.
    delete pending_.exchange(new Pending {std::move(description)}, std::memory_order_acq_rel);
}

std::optional<LiveSoundStatus> LiveSound::TakeStatus()
{
    std::unique_ptr<LiveSoundStatus> status(published_.exchange(nullptr, std::memory_order_acq_rel));
    if (!status)
        return std::nullopt;
    return std::move(*status);
}

void LiveSound::Publish(const LiveSoundStatus& status)
{
    if (status == status_)
        return;
    status_ = status;
    delete published_.exchange(new LiveSoundStatus(status), std::memory_order_acq_rel);
}

std::unique_ptr<LiveSound::Stream> LiveSound::MakeStream(std::shared_ptr<const LiveSoundDescription> description,
    int lightness, double sweepStartSeconds)
{
    auto stream = std::make_unique<Stream>();
    stream->description = description;
    stream->lightness = lightness;
    stream->sweepStart = sweepStartSeconds;
    if (!description)
        return stream;
    const LiveSoundDescription& d = *description;
    const auto silent = [&stream](std::string why) {
        stream->status = {true, false, std::move(why)};
        return std::move(stream);
    };
    if (const std::string why = LabNumbersProblem(d.Params); !why.empty())
        return silent("Not played: " + why + ".");
    if (const std::string why = LabSettingsProblem(d.Settings); !why.empty())
        return silent(why);
    LabSoundRequest request;
    request.Kind = d.Kind;
    request.Seconds = 1.0;
    request.DeviceRateHz = rate_;
    request.Sweep = d.Sweep;
    const LabSoundAdvice advice = AdviseLabSound(d.Params, d.Settings, request);
    if (!advice.Playable)
        return silent(advice.Message);

    LabSettings settings = d.Settings;
    dsp::SoundSettings sound;
    sound.Kind = d.Kind;
    sound.DeviceRateHz = rate_;
    sound.LevelDb = d.LevelDb;
    sound.Volume = d.Volume;
    sound.ErrorGainDb = d.ErrorGainDb;
    std::string lighter;
    // The input has no lighter way.
    if ((lightness > 0 && d.Kind == dsp::SoundKind::Input) || !Lighten(settings, sound, lightness, d.Params.SampleRate, lighter))
        return nullptr;
    stream->tone = d.Sweep ? LabSweepTone(d.Params, settings, *d.Sweep, sweepStartSeconds) : LabTone(d.Params, settings);
    stream->sound = std::make_unique<dsp::SoundStream>(stream->tone, LabReconstruction(settings), sound,
        std::int64_t(frame_));
    stream->status = {false, !lighter.empty(),
        lighter.empty() ? advice.Message
                        : "Too slow to make in real time here: playing " + lighter + " instead."
                + (advice.Message.empty() ? "" : " " + advice.Message)};
    return stream;
}

void LiveSound::Take(std::shared_ptr<const LiveSoundDescription> description, bool keepLightness)
{
    const LiveSoundDescription* now = current_->description.get();
    // A sweep goes on where the new description has the same one.
    const bool sameSweep = now && description && now->Sweep && description->Sweep && *now->Sweep == *description->Sweep;
    const double sweepStart = sameSweep ? current_->sweepStart
                                        : double(frame_) / rate_ - (description ? description->SweepPlaceSeconds : 0.0);
    int lightness = 0;
    if (keepLightness && now && description && SameCost(*now, *description))
        lightness = current_->lightness;
    std::unique_ptr<Stream> next = MakeStream(description, lightness, sweepStart);
    if (!next)
        next = MakeStream(std::move(description), 0, sweepStart);
    Fade(std::move(next), kCrossfadeSeconds);
}

void LiveSound::Fade(std::unique_ptr<Stream> next, double seconds)
{
    fading_ = std::move(current_);
    current_ = std::move(next);
    fadeDone_ = 0;
    fadeFrames_ = std::max<std::size_t>(1, std::size_t(std::lround(seconds * rate_)));
    crossfades_.fetch_add(1, std::memory_order_relaxed);
}

void LiveSound::FadeOut() { fadeOut_.store(true, std::memory_order_release); }

std::size_t LiveSound::Next(double* out, std::size_t count)
{
    const double cpuStart = clock_();
    bool faded = fading_ != nullptr;
    std::size_t done = 0;
    while (done < count) {
        if (!fading_) {
            if (fadeOut_.exchange(false, std::memory_order_acq_rel)) {
                // Silence, over a fade shorter than a crossfade, and a description that
                // comes later takes over from there.
                Fade(MakeStream(nullptr, 0, 0.0), kFadeOutSeconds);
                fadedOutAt_.store(frame_ + fadeFrames_, std::memory_order_relaxed);
            } else if (std::unique_ptr<Pending> pending {pending_.exchange(nullptr, std::memory_order_acq_rel)}) {
                Take(std::move(pending->description), true);
            }
            faded = faded || fading_;
        }
        std::size_t n = count - done;
        double* to = out + done;
        if (!fading_) {
            current_->Make(to, n);
        } else {
            // Raised-cosine weights, sin^2 rising and cos^2 falling, which add up to 1: a
            // stream of the same tone goes over without a dip or a bump.
            n = std::min(n, fadeFrames_ - fadeDone_);
            scratch_.resize(n);
            current_->Make(to, n);
            fading_->Make(scratch_.data(), n);
            for (std::size_t i = 0; i < n; ++i) {
                const double s = std::sin(std::numbers::pi * 0.5 * double(fadeDone_ + i + 1) / double(fadeFrames_));
                to[i] = to[i] * s * s + scratch_[i] * (1.0 - s * s);
            }
            fadeDone_ += n;
            if (fadeDone_ >= fadeFrames_)
                fading_.reset();
        }
        done += n;
        frame_ += n;
    }
    bool broken = false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(out[i])) {
            out[i] = 0.0;
            broken = true;
        }
    }
    clipped_.fetch_add(dsp::ClipToFullScale(out, count), std::memory_order_relaxed);
    made_.store(frame_, std::memory_order_relaxed);
    frequencyHz_.store(current_->sound ? current_->tone.Signal.FrequencyAt(double(frame_) / rate_) : 0.0,
        std::memory_order_relaxed);

    // The cost of the stream that plays: where a second of it takes more than kMostLoad
    // seconds to make, or more than kLightLoad at two judgements in a row, a lighter
    // setting takes over, as many steps lighter as should bring it to kLightLoad (each
    // step about halves the cost), or the lightest there is.
    Stream& s = *current_;
    const double spent = clock_() - cpuStart, seconds = double(count) / rate_;
    s.spent += spent;
    s.judged += seconds;
    if (!faded) {
        s.spentAlone += spent;
        s.judgedAlone += seconds;
    }
    if (s.judged >= (s.wasJudged ? kJudgeSeconds : kFirstJudgeSeconds)) {
        // A stream too slow even while crossfades come one after the other (a drag) is
        // lightened at once; one that is only somewhat slow, by what it costs alone.
        const double load = s.spent / s.judged;
        const double alone = s.judgedAlone >= 0.5 * s.judged ? s.spentAlone / s.judgedAlone : 0.0;
        s.spent = s.judged = s.spentAlone = s.judgedAlone = 0.0;
        s.wasJudged = true;
        const bool heavy = alone > kLightLoad;
        const bool lighten = load > kMostLoad || (heavy && s.wasHeavy);
        s.wasHeavy = heavy;
        if (s.sound && lighten && !fading_) {
            const int steps = std::max(1, int(std::ceil(std::log2(std::max(load, alone) / kLightLoad))));
            for (int lightness = s.lightness + std::min(steps, 16); lightness > s.lightness; --lightness) {
                if (auto lighter = MakeStream(s.description, lightness, s.sweepStart)) {
                    Fade(std::move(lighter), kCrossfadeSeconds);
                    break;
                }
            }
        }
    }
    LiveSoundStatus status = current_->status;
    if (broken)
        status.Message = "Samples that are not numbers were played as silence.";
    Publish(status);
    return count;
}
