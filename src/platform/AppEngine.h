#pragma once
// AppEngine: the toolkit side of the application object. Not for use outside src/platform.

#include "platform/Control.h"

#include <vector>

class QEventLoop;
class TForm;

namespace detail {

// The toolkit side of the application object: the event filter that tracks the control
// under the pointer (mouse enter and leave), the mouse capture, modal windows, dialog keys
// (Enter, Escape, accelerator characters), focus changes and the queue of dialogs.
class AppEngine {
public:
    static AppEngine& Get();

    // The control that the left button captured, or null.
    TControl* Capture() const { return capture_; }
    void SetCapture(TControl* control) { capture_ = control; }
    // Sends leave and enter when the control under the pointer has changed.
    void UpdateHover(TControl* now);
    // A control is going away: it is forgotten as capture and hover control.
    void Forget(TControl* control);

    void PushModal(TForm* form, QEventLoop* loop);
    void PopModal(TForm* form);
    TForm* TopModal() const { return modal_.empty() ? nullptr : modal_.back().form; }
    void EndModal(TForm* form);

    // The control that a left press went down on and that may still be clicked.
    TControl* clickTarget = nullptr;
    int paintDepth = 0;
    int liveControls = 0;
    int armedTimers = 0;
    bool timersExhausted = false;
    QEventLoop* mainLoop = nullptr;

private:
    AppEngine();
    struct ModalFrame {
        TForm* form;
        QEventLoop* loop;
    };
    TControl* capture_ = nullptr;
    TControl* hover_ = nullptr;
    std::vector<ModalFrame> modal_;
};

// Ends modal loops whose window is gone, and brings a modal window back when a window it
// blocks is clicked or activated (ModalWindows.cpp).
void InstallModalWindowHooks();

} // namespace detail
