// What assistive technology (a screen reader) sees of a control: the toolkit asks for an
// accessible interface for each widget, and for a control's widget it gets one that answers
// from the control (role, name, description, on/off state, the Alt key that clicks it) and
// clicks it as a left click does.

#include "platform/AccessibleControl.h"

#include "platform/PlatformInternals.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace detail {

namespace {

// Maps without a default branch: arClient, and a value outside the listed ones, leaves the switch
// and ends as Client.
QAccessible::Role QtRole(TAccessibleRole role)
{
    switch (role) {
    case arWindow:
        return QAccessible::Window;
    case arPane:
        return QAccessible::Pane;
    case arStaticText:
        return QAccessible::StaticText;
    case arSeparator:
        return QAccessible::Separator;
    case arPushButton:
        return QAccessible::PushButton;
    case arEditableText:
        return QAccessible::EditableText;
    case arCheckBox:
        return QAccessible::CheckBox;
    case arIndicator:
        return QAccessible::Indicator;
    case arGraphic:
        return QAccessible::Graphic;
    case arCanvas:
        return QAccessible::Canvas;
    case arClient:
        break;
    }
    return QAccessible::Client;
}

// The text is empty when the control has no click key. The key is shown in upper case, so 's'
// gives "Alt+S"; DialogKey matches letters in either case.
QString ClickKeyText(const TControl* control)
{
    if (!control->ClickKey())
        return {};
    return QStringLiteral("Alt+") + QChar(QLatin1Char(control->ClickKey())).toUpper();
}

// Holds no copy of the control's data: each answer fetches the control afresh through Live(), so a
// control that is gone or being destroyed yields a neutral answer instead of a stale one.
class ControlAccessible : public QAccessibleWidget {
public:
    explicit ControlAccessible(ControlWidget* widget) : QAccessibleWidget(widget), widget_(widget) {}

    QAccessible::Role role() const override
    {
        const TControl* control = Live();
        if (!control)
            return QAccessible::Client;
        // An edit field's widget only holds the line edit, which is the field for the
        // screen reader.
        if (widget_->LineEdit())
            return QAccessible::Client;
        return QtRole(control->AccessibleRole());
    }

    QString text(QAccessible::Text t) const override
    {
        const TControl* control = Live();
        if (!control)
            return {};
        switch (t) {
        case QAccessible::Name:
            return QString::fromStdString(control->AccessibleName());
        case QAccessible::Description:
            return QString::fromStdString(control->AccessibleDescription());
        // Only check boxes and indicators have a value here; for other roles the text is empty and
        // the base class is not asked.
        case QAccessible::Value:
            if (HasState(control))
                return control->AccessibleChecked() ? QStringLiteral("on") : QStringLiteral("off");
            return {};
        case QAccessible::Accelerator:
            return ClickKeyText(control);
        default:
            return QAccessibleWidget::text(t);
        }
    }

    // Starts from the widget's own state and adds the on/off part. An indicator can report checked
    // but is never marked checkable, since the user cannot toggle it.
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const TControl* control = Live();
        if (!control)
            return state;
        if (control->AccessibleRole() == arCheckBox)
            state.checkable = true;
        if (HasState(control))
            state.checked = control->AccessibleChecked();
        return state;
    }

    // This list is also the gate for doAction and keyBindingsForAction, so an action added here
    // becomes one that can be run. A disabled control offers none.
    QStringList actionNames() const override
    {
        const TControl* control = Live();
        if (!control || !control->Enabled())
            return {};
        switch (control->AccessibleRole()) {
        case arPushButton:
            return {pressAction()};
        case arCheckBox:
            // Both names lead to the same Click() in doAction.
            return {toggleAction(), pressAction()};
        default:
            return {};
        }
    }

    // The conditions are tested again at the time of the call, because a reader may act on an
    // older list. A control that is not showing still lists its actions, but running one does
    // nothing.
    void doAction(const QString& action) override
    {
        TControl* control = Live();
        if (!control || !actionNames().contains(action) || !control->Showing())
            return;
        Dispatch::Guard(control, [control] { control->Click(); });
    }

    // A check box gives the same key for toggle and press, as either one clicks it.
    QStringList keyBindingsForAction(const QString& action) const override
    {
        const TControl* control = Live();
        if (!control || !control->ClickKey() || !actionNames().contains(action))
            return {};
        return {ClickKeyText(control)};
    }

private:
    // Null once the widget has no control or the control is being destroyed, so callers must test
    // the result before using it.
    TControl* Live() const
    {
        TControl* control = widget_->Control();
        return control && !Dying(control) ? control : nullptr;
    }

    static bool HasState(const TControl* control)
    {
        return control->AccessibleRole() == arCheckBox || control->AccessibleRole() == arIndicator;
    }

    ControlWidget* widget_;
};

// Returning null for other objects lets Qt find an interface for them elsewhere. Qt takes over the
// interface created here.
QAccessibleInterface* ControlAccessibleFactory(const QString& /*className*/, QObject* object)
{
    if (auto* widget = dynamic_cast<ControlWidget*>(object))
        return new ControlAccessible(widget);
    return nullptr;
}

// The event can live on the stack because updateAccessibility handles it before returning.
void Notify(ControlWidget* widget, QAccessible::Event type)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(widget, type);
    QAccessible::updateAccessibility(&event);
}

} // namespace

// InstallHooks calls this once the application object exists; the flag makes a repeated call
// harmless.
void InstallAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(ControlAccessibleFactory);
}

// The line edit inside an edit field is a widget of its own that answers with its stored name, so
// the name is copied to it. That happens even while no reader is active, so that one started later
// finds the current name.
void AccessibleNameChanged(ControlWidget* widget)
{
    if (!widget || !widget->Control())
        return;
    if (QLineEdit* edit = widget->LineEdit())
        edit->setAccessibleName(QString::fromStdString(widget->Control()->AccessibleName()));
    Notify(widget, QAccessible::NameChanged);
}

// Works like AccessibleNameChanged, with the copy to the line edit made before Notify can return
// early.
void AccessibleDescriptionChanged(ControlWidget* widget)
{
    if (!widget || !widget->Control())
        return;
    if (QLineEdit* edit = widget->LineEdit())
        edit->setAccessibleDescription(QString::fromStdString(widget->Control()->AccessibleDescription()));
    Notify(widget, QAccessible::DescriptionChanged);
}

void AccessibleStateChanged(ControlWidget* widget)
{
    if (!widget || !widget->Control() || !QAccessible::isActive())
        return;
    QAccessible::State changed;
    // Marks which flag changed, not its new value: it is true also when a check box goes off. The
    // reader gets the value from state().
    changed.checked = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace detail
