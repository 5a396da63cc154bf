/*
 * Starts, updates and fades out one endless sound, whose samples the output pulls through Pulled
 * while the window's thread steers it. Play hands over a first description, Describe later ones,
 * and a timer calls Poll to turn the source's reports into status text. Stop moves the source from
 * source_ to stopping_, where a second, faster timer watches the fade until StopNow ends the
 * output. The owner has to call Ended when the output finishes, so that the source and the timers
 * go.
 */
#include "lab/LabLive.h"

#include "lab/SoundOutput.h"

#include <QAction>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace {

const char* NameOf(dsp::SoundKind kind)
{
    switch (kind) {
    case dsp::SoundKind::Output:
        return "output";
    case dsp::SoundKind::Error:
        return "error";
    case dsp::SoundKind::Input:
        break;
    }
    return "input";
}

} // namespace

// The live sound as the output's worker pulls it: without end.
class LabLive::Pulled : public TSoundSource {
public:
    explicit Pulled(double rateHz) : Live(rateHz) {}
    // With no end given, the output is stopped from outside, by StopNow.
    std::size_t Frames() const override { return TSoundOutput::kEndless; }
    std::size_t Next(double* out, std::size_t count) override { return Live.Next(out, count); }

    // Reached from both sides: Next runs for the output, while LabLive calls Set, FadeOut and
    // TakeStatus on it.
    LiveSound Live;
};

LabLive::LabLive(TSoundOutput& output)
    : output_(output), poll_(std::make_unique<QTimer>()), stopPoll_(std::make_unique<QTimer>()),
      stopClock_(std::make_unique<QElapsedTimer>())
{
    poll_->setInterval(kStatusPollMs);
    // LabLive is no QObject, so the connections have no receiver; they end with the timers, which
    // this object owns, and cannot outlive the captured this.
    QObject::connect(poll_.get(), &QTimer::timeout, [this] { Poll(); });
    stopPoll_->setInterval(kStopPollMs);
    stopPoll_->setTimerType(Qt::PreciseTimer);
    QObject::connect(stopPoll_.get(), &QTimer::timeout, [this] { PollStop(); });
}

// A sound that still plays is the output's to end, as it goes.
LabLive::~LabLive()
{
    poll_->stop();
    stopPoll_->stop();
}

// While a sound plays, deviceRateHz is ignored and the source stays. The Poll tells a changed kind
// at once instead of at the next tick.
bool LabLive::Play(const LiveSoundDescription& description, int deviceRateHz)
{
    if (source_ && output_.Playing()) {
        Describe(description);
        Poll();
        return true;
    }
    // A sound still fading out ends now, before the new one starts.
    StopNow();
    auto source = std::make_shared<Pulled>(double(deviceRateHz));
    description_ = std::make_shared<const LiveSoundDescription>(description);
    // Set before the output starts, since the first block may be pulled as soon as Play is called.
    source->Live.Set(description_);
    if (!output_.Play(source, deviceRateHz)) {
        description_.reset();
        return false;
    }
    source_ = std::move(source);
    rate_ = deviceRateHz;
    status_ = {};
    clipped_ = false;
    // Forgetting the last text lets the first Poll tell the same sentence again for a new sound.
    told_.clear();
    poll_->start();
    return true;
}

void LabLive::Describe(const LiveSoundDescription& description)
{
    if (!source_)
        return;
    // The same description again (a redraw that changed nothing) is no crossfade, and
    // neither is the same sweep at a later place: the source glides on by itself.
    LiveSoundDescription same = description;
    // Only the copy used for the comparison gets the old place. With 1.0 s held and 1.25 s given
    // for the same sweep, the two compare equal and nothing is sent; if a setting differs too, the
    // description goes out with 1.25.
    if (description_ && same.Sweep && same.Sweep == description_->Sweep)
        same.SweepPlaceSeconds = description_->SweepPlaceSeconds;
    if (description_ && *description_ == same)
        return;
    description_ = std::make_shared<const LiveSoundDescription>(description);
    source_->Live.Set(description_);
}

void LabLive::Stop()
{
    if (source_ && output_.Playing()) {
        // Cut, the sound would click: it fades out first, and the output stops once that
        // has been played.
        StopNow();
        // Takes its share before source_ is reset below, which keeps the fading source alive while
        // Playing() is already false.
        stopping_ = source_;
        stopping_->Live.FadeOut();
        stopClock_->start();
        stopPoll_->start();
    }
    poll_->stop();
    source_.reset();
    description_.reset();
}

void LabLive::PollStop()
{
    if (!stopping_)
        return;
    // Zero means that the fade has no end yet. With an end at frame 48480 and 48000 frames
    // processed at 48000 Hz, 10 ms are still to be heard. The clock ends the wait if the device
    // falls behind.
    const std::uint64_t end = stopping_->Live.FadedOutAt();
    const bool played = end > 0 && output_.ProcessedFrames() >= std::int64_t(end);
    if (played || stopClock_->elapsed() >= kMostStopMs || !output_.Playing())
        StopNow();
}

// Without a fade on its way this leaves the output alone, so Play can call it every time.
// stopping_ is cleared first, so a callback out of Stop finds no fade pending.
void LabLive::StopNow()
{
    stopPoll_->stop();
    if (!stopping_)
        return;
    stopping_.reset();
    if (output_.Playing())
        output_.Stop();
}

void LabLive::Ended()
{
    poll_->stop();
    source_.reset();
    description_.reset();
    // The output has ended by itself: a fade-out that was on its way has nothing to stop.
    if (!output_.Playing()) {
        stopPoll_->stop();
        stopping_.reset();
    }
}

// The pointer is good only until source_ is replaced or reset.
const LiveSound* LabLive::Source() const { return source_ ? &source_->Live : nullptr; }

std::optional<dsp::SoundKind> LabLive::Kind() const
{
    if (!source_ || !description_)
        return std::nullopt;
    return description_->Kind;
}

// Silence is told only along with its reason; without a message the text stays "Playing the ...".
// The clipping sentence can follow either form.
std::string LabLive::StatusText() const
{
    if (!source_ || !description_)
        return "";
    const std::string kind = NameOf(description_->Kind);
    std::string text = status_.Silent && !status_.Message.empty()
        ? status_.Message + " Playing silence until the " + kind + " can be played, or Stop."
        : "Playing the " + kind + " at " + std::to_string(rate_) + " Hz until Stop."
            + (status_.Message.empty() ? "" : " " + status_.Message);
    if (clipped_)
        text += " Samples are clipped at full scale.";
    return text;
}

void LabLive::Poll()
{
    if (!source_)
        return;
    // No new status leaves the last one standing. Clipping, once seen, stays in the text until
    // Play starts another sound.
    if (std::optional<LiveSoundStatus> status = source_->Live.TakeStatus())
        status_ = std::move(*status);
    clipped_ = clipped_ || source_->Live.Clipped() > 0;
    const std::string text = StatusText();
    if (text != told_) {
        told_ = text;
        if (OnStatus)
            OnStatus(text);
    }
}

// Fixing the frequency at the sweep's start makes descriptions from successive frames differ in
// their place alone, which Describe passes over.
LiveSoundDescription SweepingDescription(LiveSoundDescription d, const LabSweep& sweep, double elapsed)
{
    d.Sweep = sweep;
    d.SweepPlaceSeconds = elapsed;
    // The viewport's length follows the frequency too; the sound does not read it.
    d.Params.SignalFrequency = sweep.StartHz;
    // StartHz must not be zero. Four cycles at 48000 Hz and a start of 100 Hz make 1920 samples.
    d.Params.ViewportSamples = d.Params.ViewportCycles * d.Params.SampleRate / sweep.StartHz;
    return d;
}

std::vector<QAction*> AddLiveActions(QWidget* window, const std::function<void(std::optional<dsp::SoundKind>)>& play)
{
    const struct {
        const char* Name;
        const char* Text;
        Qt::Key Key;
        std::optional<dsp::SoundKind> Kind;
    } rows[] = {
        {"ActionPlayInput", "Play Input", Qt::Key_1, dsp::SoundKind::Input},
        {"ActionPlayOutput", "Play Output", Qt::Key_2, dsp::SoundKind::Output},
        {"ActionPlayError", "Play Error", Qt::Key_3, dsp::SoundKind::Error},
        {"ActionStop", "Stop", Qt::Key_0, std::nullopt},
    };
    std::vector<QAction*> actions;
    for (const auto& row : rows) {
        auto* action = new QAction(row.Text, window);
        action->setObjectName(row.Name);
        action->setShortcut(QKeySequence(Qt::CTRL | row.Key));
        action->setShortcutContext(Qt::WindowShortcut);
        // Each action keeps its own copies of play and of the kind, as rows ends with this
        // function.
        QObject::connect(action, &QAction::triggered, window, [play, kind = row.Kind] { play(kind); });
        window->addAction(action);
        actions.push_back(action);
    }
    return actions;
}
