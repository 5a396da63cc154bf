/*
 * Runs a periodic callback on a toolkit timer. A setter that changes something stores it and calls
 * UpdateTimer, which disarms and then arms again only if all the conditions for ticking hold. A
 * tick goes from the event loop through timerEvent and the dispatch guard to the virtual Timer
 * method, which calls the handler. Armed timers are counted in a tally shared through AppEngine,
 * so Start and Stop must stay balanced.
 */
#include "platform/Timer.h"

#include "platform/Application.h"
#include "platform_base/Exceptions.h"
#include "platform/PlatformInternals.h"

#include <QObject>
#include <QTimerEvent>

#include <algorithm>
#include <limits>

namespace detail {

// The toolkit timer behind a TTimer; it delivers the ticks through the event loop.
class TimerEngine : public QObject {
public:
    explicit TimerEngine(TTimer* owner) : owner_(owner) {}
    ~TimerEngine() override { Stop(); }

    bool Armed() const { return id_ != 0; }

    void Start(unsigned interval)
    {
        // Dropping the old timer first keeps one id per engine and the tally exact; if a throw
        // follows, the timer is left disarmed.
        Stop();
        if (AppEngine::Get().timersExhausted)
            throw EOutOfResources("Not enough timers available");
        // The toolkit counts in a signed int: a longer period runs at its longest.
        const unsigned longest = static_cast<unsigned>(std::numeric_limits<int>::max());
        // An interval of 3000000000 is passed on as 2147483647; cast directly, it would not fit
        // the signed type.
        id_ = startTimer(static_cast<int>(std::min(interval, longest)), Qt::PreciseTimer);
        if (id_ == 0)
            throw EOutOfResources("Not enough timers available");
        ++AppEngine::Get().armedTimers;
    }

    void Stop()
    {
        if (id_ == 0)
            return;
        killTimer(id_);
        id_ = 0;
        --AppEngine::Get().armedTimers;
    }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        // Skips ticks of an id that is no longer current, and ticks for an owner whose destruction
        // has begun.
        if (event->timerId() != id_ || owner_->Destroying())
            return;
        Dispatch::Guard(owner_, [this] { owner_->Timer(); });
    }

private:
    TTimer* owner_;
    int id_ = 0;
};

} // namespace detail

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), engine_(new detail::TimerEngine(this)) {}

TTimer::~TTimer()
{
    delete engine_;
    engine_ = nullptr;
}

void TTimer::SetEnabled(bool value)
{
    if (value == enabled_)
        return;
    // Stored before arming, so the new value stays even when UpdateTimer throws.
    enabled_ = value;
    UpdateTimer();
}

void TTimer::SetInterval(unsigned value)
{
    if (value == interval_)
        return;
    interval_ = value;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler)
{
    // Handlers held in std::function cannot be compared with each other, so there is no early
    // return for an equal one as in the other setters.
    onTimer_ = std::move(handler);
    UpdateTimer();
}

bool TTimer::Armed() const { return engine_->Armed(); }

void TTimer::Timer()
{
    if (onTimer_)
        onTimer_(this);
}

void TTimer::UpdateTimer()
{
    engine_->Stop();
    if (enabled_ && interval_ != 0 && onTimer_)
        engine_->Start(interval_);
}
