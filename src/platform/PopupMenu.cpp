#include "platform/PopupMenu.h"

#include "platform/Edit.h"
#include "platform/Form.h"
#include "platform/PlatformInternals.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <vector>

struct TPopupMenu::Engine {
    QObject context; // a choice still on its way goes with the menu
    QPointer<QMenu> menu;
};

// One filter on the application for every menu: it sees the request for a context menu
// before the control under the pointer does.
class PopupMenuFilter : public QObject {
public:
    static PopupMenuFilter& Get()
    {
        // Built on the first call. The application must exist by then and outlive the last call,
        // since it owns the filter.
        static PopupMenuFilter* filter = [] {
            auto* f = new PopupMenuFilter;
            f->setParent(qApp);
            qApp->installEventFilter(f);
            return f;
        }();
        return *filter;
    }

    void Add(TPopupMenu* menu) { menus_.push_back(menu); }
    void Remove(TPopupMenu* menu) { std::erase(menus_, menu); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ContextMenu)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        TControl* control = detail::ControlOfWidget(widget);
        if (!control || detail::Dying(control))
            return false;
        auto* request = static_cast<QContextMenuEvent*>(event);
        // Inside a control with a menu, a field's menu holds its own edit commands, a separator
        // and then the items of that menu; elsewhere the field keeps its own menu alone.
        if (auto* edit = dynamic_cast<TEdit*>(control)) {
            TPopupMenu* menu = MenuFor(edit);
            QLineEdit* line = detail::WidgetOfControl(edit)->LineEdit();
            if (!menu || !line)
                return false;
            if (TForm* modal = detail::AppEngine::Get().TopModal(); modal && modal != GetParentForm(edit))
                return true;
            QMenu* commands = line->createStandardContextMenu();
            commands->addSeparator();
            Open(menu, commands, request->globalPos());
            return true;
        }
        // The control the event came to may be a window whose window-less child is under
        // the pointer; that child is the one asked.
        if (QWidget* window = widget->window(); request->reason() == QContextMenuEvent::Mouse) {
            if (TControl* under = detail::ControlAt(window, window->mapFromGlobal(request->globalPos())))
                control = under;
        }
        TPopupMenu* menu = MenuFor(control);
        if (!menu)
            return false;
        if (TForm* modal = detail::AppEngine::Get().TopModal(); modal && modal != GetParentForm(control))
            return true;
        QPoint at = request->globalPos();
        if (request->reason() != QContextMenuEvent::Mouse) {
            QWidget* w = detail::WidgetOfControl(control);
            at = w->mapToGlobal(QPoint(w->width() / 2, w->height() / 2));
        }
        menu->Popup(at.x(), at.y());
        return true;
    }

    // Adds the items of the menu after what the QMenu holds and opens it at the screen
    // point; the QMenu goes when it closes, or with the menu.
    static void Open(TPopupMenu* self, QMenu* menu, QPoint at)
    {
        delete self->engine_->menu.data();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (std::size_t i = 0; i < self->items_.size(); ++i) {
            QString text = QString::fromStdString(self->items_[i].Caption);
            if (!self->items_[i].Keys.empty())
                text += '\t' + QString::fromStdString(self->items_[i].Keys);
            QAction* action = menu->addAction(text);
            // Queued: the item's work runs once the menu has closed and its event has ended.
            QObject::connect(action, &QAction::triggered, menu, [self, i] {
                QMetaObject::invokeMethod(
                    &self->engine_->context, [self, i] {
                        if (i >= self->items_.size() || !self->items_[i].OnClick)
                            return;
                        detail::Dispatch::Guard(self, [self, i] { self->items_[i].OnClick(self); });
                    },
                    Qt::QueuedConnection);
            });
        }
        self->engine_->menu = menu;
        menu->popup(at);
    }

private:
    // Walks outwards from the control, so the nearest attached one wins; if two menus share a
    // control, the one created first is taken.
    TPopupMenu* MenuFor(TControl* control) const
    {
        for (TControl* c = control; c; c = c->Parent())
            for (TPopupMenu* menu : menus_)
                if (std::find(menu->attached_.begin(), menu->attached_.end(), c) != menu->attached_.end())
                    return menu;
        return nullptr;
    }

    std::vector<TPopupMenu*> menus_;
};

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner), engine_(std::make_unique<Engine>())
{
    PopupMenuFilter::Get().Add(this);
}

TPopupMenu::~TPopupMenu()
{
    PopupMenuFilter::Get().Remove(this);
    // The QPointer is null once a closed menu has deleted itself, and deleting null does nothing.
    delete engine_->menu.data();
}

void TPopupMenu::Add(const std::string& caption, TNotifyEvent onClick, const std::string& keys)
{
    items_.push_back(Item{caption, keys, std::move(onClick)});
}

void TPopupMenu::AttachTo(TControl* control)
{
    if (std::find(attached_.begin(), attached_.end(), control) == attached_.end())
        attached_.push_back(control);
}

void TPopupMenu::Popup(int screenX, int screenY)
{
    PopupMenuFilter::Open(this, new QMenu, QPoint(screenX, screenY));
}

bool TPopupMenu::Open() const { return engine_->menu && engine_->menu->isVisible(); }
