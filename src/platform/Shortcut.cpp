/*
 * Runs form-wide key commands from one application event filter. Each TShortCut turns its key text
 * into a combined key code and registers; the filter compares incoming keys with those codes,
 * checks that the key was meant for the shortcut's form and that no other form is modal, then runs
 * OnExecute under Dispatch::Guard. A key it takes goes no further.
 */
#include "platform/Shortcut.h"

#include "platform_base/Exceptions.h"
#include "platform/Form.h"
#include "platform/PlatformInternals.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>

#include <algorithm>
#include <vector>

// One filter on the application for every shortcut: it sees a key before the focused
// control does.
class ShortCutFilter : public QObject {
public:
    static ShortCutFilter& Get()
    {
        // The application must exist before the first shortcut and outlive the last one, because
        // it owns the filter that the destructors call.
        static ShortCutFilter* filter = [] {
            auto* f = new ShortCutFilter;
            f->setParent(qApp); // goes with the application
            qApp->installEventFilter(f);
            return f;
        }();
        return *filter;
    }

    void Add(TShortCut* shortcut) { shortcuts_.push_back(shortcut); }
    void Remove(TShortCut* shortcut) { std::erase(shortcuts_, shortcut); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        // Qt also sends keys to the window object, which is no QWidget; skipping it keeps one
        // press from running the command there as well.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Without the keypad flag, a digit on the keypad matches the same digit in the main block.
        const int combined = key->keyCombination().toCombined() & ~int(Qt::KeypadModifier);
        TShortCut* match = nullptr;
        for (TShortCut* s : shortcuts_)
            if (s->key_ == combined)
                match = s;
        if (!match)
            return false;
        // Compared, never followed: the form may be gone.
        TControl* control = detail::ControlOfWidget(widget);
        if (!control || detail::Dying(control) || GetParentForm(control) != match->form_)
            return false;
        if (TForm* modal = detail::AppEngine::Get().TopModal(); modal && modal != match->form_)
            return true; // the modal form has the input
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept(); // the key comes as a key press, to this filter
            return true;
        }
        // Repeats of a held key skip the command but are still swallowed below, so the focused
        // control does not get them.
        if (!key->isAutoRepeat() && match->OnExecute) {
            TShortCut* shortcut = match;
            detail::Dispatch::Guard(shortcut, [shortcut] { shortcut->OnExecute(shortcut); });
        }
        return true;
    }

private:
    std::vector<TShortCut*> shortcuts_;
};

TShortCut::TShortCut(TComponent* AOwner, TForm* form, const std::string& keys)
    : TComponent(AOwner), form_(form), keys_(keys)
{
    const QKeySequence sequence = QKeySequence::fromString(QString::fromStdString(keys), QKeySequence::PortableText);
    // The count is 0 for an empty text and 2 for a sequence such as "Ctrl+K, Ctrl+C"; both are
    // refused. Throwing before Add keeps a half-built shortcut out of the filter's list.
    if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown)
        throw EInvalidOperation("Not a key: " + keys);
    key_ = sequence[0].toCombined();
    ShortCutFilter::Get().Add(this);
}

TShortCut::~TShortCut() { ShortCutFilter::Get().Remove(this); }
