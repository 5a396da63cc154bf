// The toolkit side of the application object: the event filter (modal windows, the control
// under the pointer, dialog keys), the focus changes, the mouse capture and the modal loops.

#include "platform/PlatformInternals.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cctype>
#include <string>
#include <vector>

namespace detail {

namespace {

// The accelerator character of a caption: the character after a single ampersand.
bool IsAccel(char32_t key, const std::string& caption)
{
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&')
            continue;
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(caption[i + 1]);
        return key < 128 && std::tolower(c) == std::tolower(static_cast<int>(key));
    }
    return false;
}

// The control of the window, depth first, whose click key the key is, or null. Letters match
// in either case.
TControl* ClickKeyTarget(TWinControl* root, int qtKey)
{
    for (int i = 0; i < root->ControlCount(); ++i) {
        TControl* child = root->Controls(i);
        const char key = static_cast<char>(std::toupper(static_cast<unsigned char>(child->ClickKey())));
        if (key && key == qtKey && child->Showing() && child->Enabled())
            return child;
        if (auto* win = dynamic_cast<TWinControl*>(child); win && win->Enabled())
            if (TControl* found = ClickKeyTarget(win, qtKey))
                return found;
    }
    return nullptr;
}

bool IsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

// Enter, Escape and accelerator characters, for the whole form. Returns whether the key
// was taken.
bool DialogKey(TForm* form, TControl* focused, QKeyEvent* key)
{
    std::vector<TButton*> buttons;
    CollectButtons(form, buttons);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    TButton* chosen = nullptr;
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        for (TButton* b : buttons)
            if (b->Active() && b->CanFocus()) {
                chosen = b;
                break;
            }
    } else if (key->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        for (TButton* b : buttons)
            if (b->Cancel() && b->CanFocus()) {
                chosen = b;
                break;
            }
        // A modal window without a Cancel button closes, as its close button does.
        if (!chosen && form->Modal()) {
            Dispatch::CloseRequested(form);
            return true;
        }
    } else if (!key->text().isEmpty() && key->text().at(0).isPrint()
        && (modifiers == Qt::AltModifier
            || ((modifiers & ~Qt::ShiftModifier) == Qt::NoModifier && dynamic_cast<TButton*>(focused)))) {
        const char32_t ch = key->text().toUcs4().value(0);
        for (TButton* b : buttons)
            if (IsAccel(ch, b->Caption()) && b->CanFocus()) {
                chosen = b;
                break;
            }
    }
    if (!chosen) {
        // Alt with a control's click key clicks it. Qt's key codes of letters and digits are
        // their upper-case characters.
        const int code = key->key();
        const bool letterOrDigit = (code >= Qt::Key_A && code <= Qt::Key_Z) || (code >= Qt::Key_0 && code <= Qt::Key_9);
        TControl* target = letterOrDigit && modifiers == Qt::AltModifier ? ClickKeyTarget(form, code) : nullptr;
        if (!target)
            return false;
        Dispatch::Guard(target, [target] { target->Click(); });
        return true;
    }
    Dispatch::Guard(chosen, [chosen] { Dispatch::ButtonClickFromKey(chosen); });
    return true;
}

class EventFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !widget->isWidgetType())
            return false;
        AppEngine& engine = AppEngine::Get();
        const QEvent::Type type = event->type();
        if (IsInput(type)) {
            // While a form is modal, the other forms take no input.
            if (TForm* modal = engine.TopModal()) {
                TControl* window = ControlOfWidget(widget->window());
                if (dynamic_cast<TForm*>(window) && window != modal)
                    return true;
            }
        }
        switch (type) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            QWidget* window = widget->window();
            engine.UpdateHover(ControlAt(window, window->mapFromGlobal(mouse->globalPosition().toPoint())));
            break;
        }
        case QEvent::Leave:
            if (widget->isWindow() && ControlOfWidget(widget))
                engine.UpdateHover(nullptr);
            break;
        case QEvent::KeyPress: {
            TControl* control = ControlOfWidget(widget);
            if (!control || Dying(control))
                break;
            TForm* form = GetParentForm(control);
            if (form && !Dying(form) && DialogKey(form, control, static_cast<QKeyEvent*>(event)))
                return true;
            break;
        }
        default:
            break;
        }
        return false;
    }
};

void InstallHooks()
{
    static bool installed = false;
    if (installed || !qApp)
        return;
    installed = true;
    InstallAccessibility();
    // A child of the application, so that it goes with it.
    auto* filter = new EventFilter;
    filter->setParent(qApp);
    qApp->installEventFilter(filter);
    InstallModalWindowHooks();
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) {
        // The focus leaving the application (now null) changes nothing on the forms.
        if (!now)
            return;
        TControl* control = ControlOfWidget(now);
        if (!control || Dying(control))
            return;
        TForm* form = GetParentForm(control);
        if (!form || Dying(form))
            return;
        TWinControl* focused = dynamic_cast<TWinControl*>(control);
        if (!focused)
            focused = control->Parent();
        Dispatch::FocusMoved(form, focused);
    });
}

} // namespace

AppEngine::AppEngine() = default;

AppEngine& AppEngine::Get()
{
    static AppEngine* engine = new AppEngine();
    InstallHooks();
    return *engine;
}

void AppEngine::UpdateHover(TControl* now)
{
    if (now && Dying(now))
        now = nullptr;
    if (now == hover_)
        return;
    TControl* old = hover_;
    hover_ = now;
    if (old)
        Dispatch::Guard(old, [old] { Dispatch::MouseLeave(old); });
    // The leave handler may have destroyed the new control; hover_ is cleared then.
    if (hover_ && hover_ == now)
        Dispatch::Guard(now, [now] { Dispatch::MouseEnter(now); });
}

void AppEngine::Forget(TControl* control)
{
    if (capture_ == control)
        capture_ = nullptr;
    if (hover_ == control)
        hover_ = nullptr;
    if (clickTarget == control)
        clickTarget = nullptr;
}

void AppEngine::PushModal(TForm* form, QEventLoop* loop) { modal_.push_back(ModalFrame{form, loop}); }

void AppEngine::PopModal(TForm* form)
{
    for (auto it = modal_.begin(); it != modal_.end(); ++it)
        if (it->form == form) {
            modal_.erase(it);
            return;
        }
}

void AppEngine::EndModal(TForm* form)
{
    for (const ModalFrame& frame : modal_)
        if (frame.form == form && frame.loop)
            frame.loop->exit(0);
}

} // namespace detail
