#pragma once
// TTimer: calls OnTimer every Interval milliseconds on the user-interface thread. It is
// enabled from the start and ticks only while it is enabled, has a handler and has an
// Interval other than 0. Setting an Interval that differs from the current one, setting the
// handler, or enabling it restarts the countdown. Interval is stored as it is; one beyond
// the system timer's range (2^31 - 1 ms, about 24.8 days) ticks at that longest period.
// When the system has no timer left, arming it raises EOutOfResources ("Not enough timers
// available"). An exception of the platform that escapes OnTimer is handed to
// Application->HandleException; the timer goes on.

#include "platform/Component.h"
#include "platform/Types.h"

namespace detail {
class TimerEngine;
}

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    unsigned Interval() const { return interval_; }
    void SetInterval(unsigned value);
    const TNotifyEvent& OnTimer() const { return onTimer_; }
    void SetOnTimer(TNotifyEvent handler);

    // Diagnostics: whether the timer is armed now.
    bool Armed() const;

protected:
    // Called at each tick; the default raises OnTimer.
    virtual void Timer();

private:
    friend class detail::TimerEngine;
    void UpdateTimer();

    detail::TimerEngine* engine_ = nullptr;
    bool enabled_ = true;
    unsigned interval_ = 1000;
    TNotifyEvent onTimer_;
};
