#pragma once
// FaultReport: whether a fault from one kind of work of a window reaches the user. The
// main window and the lab window report their faults by the same rule.

#include "platform_base/Exceptions.h"

#include <optional>
#include <string>

// A fault that the user's own action raises (a press of "Recalculate", Enter, a display
// lamp, the press that starts a drag) is reported once for that action, whatever was
// reported before. Work that the
// platform repeats on its own (a repaint after an exposure, each step of a window resize,
// the moves of one drag) reports a fault only when it differs from the last one reported
// from the same work: without that, a resize or a drag whose release the first dialog
// took away would open one dialog after another.
template <class Key>
class FaultReport {
public:
    // The next run (or, for a drag, every run until one reports) is the user's.
    void Arm() { armed_ = true; }

    // Runs work, whose fault is told apart from others by its message and by key (the
    // numbers or texts it worked on). A platform exception goes on to the platform when
    // it is to be reported and is dropped otherwise. endsArm: this run is the whole of
    // the user's action, so the arm ends with it whatever happens.
    template <class Work>
    void Run(const Key& key, Work&& work, bool endsArm)
    {
        const bool armed = armed_;
        if (endsArm)
            armed_ = false;
        try {
            work();
        } catch (const Exception& E) {
            if (!armed && shown_ && shown_->Message == E.Message() && shown_->From == key)
                return;
            shown_ = Shown{E.Message(), key};
            armed_ = false;
            throw;
        }
        // The user's own action succeeded: what was reported before is over.
        if (armed)
            shown_.reset();
    }

private:
    struct Shown {
        std::string Message;
        Key From;
    };
    bool armed_ = false;
    std::optional<Shown> shown_;
};
