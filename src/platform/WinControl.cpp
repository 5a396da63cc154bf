/*
 * Keeps the children of a windowed control, lays them out, and handles its tab order, focus and
 * painting. Inserting or removing a child updates the child list, the tab list for windowed
 * children, the toolkit widget and then the layout. Layout requests go through Realign, which
 * drops those that arrive while a pass runs on the same control or while it is being destroyed.
 * Painting fills the surface first; a custom control then binds its canvas to that surface and
 * runs Paint.
 */
#include "platform/WinControl.h"

#include "platform_base/Exceptions.h"
#include "platform/Form.h"
#include "platform/PlatformInternals.h"

#include <QApplication>

#include <algorithm>


namespace {

// Holds the flag true for one scope and clears it even when an exception leaves the scope;
// otherwise a throw during layout would block every later pass. A copy would clear the flag too
// early, so copying is disabled.
struct AligningScope {
    explicit AligningScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~AligningScope() { flag_ = false; }
    AligningScope(const AligningScope&) = delete;
    AligningScope& operator=(const AligningScope&) = delete;
    bool& flag_;
};

} // namespace

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner)
{
    // A window paints every pixel of its own.
    Widget()->setAttribute(Qt::WA_OpaquePaintEvent);
}

TWinControl::~TWinControl()
{
    // Must come before the children go, since each one leaving asks for a realign, which a control
    // marked as destroying ignores.
    MarkDestroying();
    // Let go of the focus first, so that the toolkit does not hand it around the children
    // while they are destroyed.
    if (QWidget* focus = QApplication::focusWidget(); focus && Widget()->isAncestorOf(focus))
        focus->clearFocus();
    // Each delete shortens the list, so the loop looks at its end afresh instead of holding an
    // iterator that the removal would invalidate.
    while (!controls_.empty()) {
        TControl* child = controls_.back();
        delete child; // leaves controls_ as it goes
    }
}

void TWinControl::InsertControl(TControl* control)
{
    control->parent_ = this;
    controls_.push_back(control);
    auto* win = dynamic_cast<TWinControl*>(control);
    if (win)
        tabList_.push_back(win);
    detail::ControlWidget* widget = control->widget_;
    widget->setParent(Widget());
    widget->setGeometry(control->left_, control->top_, control->width_, control->height_);
    if (!win) {
        // Window-less controls are drawn on the parent, below its windowed children.
        for (TControl* sibling : controls_)
            if (dynamic_cast<TWinControl*>(sibling)) {
                // The first windowed sibling is enough, as later ones were stacked above it. With
                // graphic A, windows B and C and a new graphic D, the order from the bottom
                // becomes A, D, B, C.
                widget->stackUnder(sibling->widget_);
                break;
            }
    }
    if (control->parentFont_)
        control->ParentFontChanged(Font());
    if (control->parentColor_)
        control->ParentColorChanged(Color());
    // Qt hides a widget when its parent changes, so the visible state is applied again, once
    // geometry, font and colour are in place.
    widget->setVisible(control->visible_);
    Realign();
}

void TWinControl::RemoveControl(TControl* control)
{
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
    tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), control), tabList_.end());
    control->parent_ = nullptr;
    if (!control->Destroying()) {
        control->widget_->hide();
        control->widget_->setParent(nullptr);
    }
    if (TForm* form = GetParentForm(this); form && form->activeControl_ && !detail::Dying(form)) {
        // A control that leaves the window cannot keep its focus there.
        for (TControl* c = form->activeControl_; c; c = c->Parent())
            if (c == control) {
                form->activeControl_ = nullptr;
                break;
            }
    }
    if (TForm* form = GetParentForm(this); form && form->notifiedFocus_ == control)
        form->focusNotified_ = false;
    Realign();
}

int TWinControl::TabOrder() const
{
    // Without a parent there is no tab list to stand in, which is reported as -1.
    if (!Parent())
        return -1;
    const auto& list = Parent()->tabList_;
    const auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int order)
{
    if (!Parent())
        return;
    auto& list = Parent()->tabList_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // Clamped after the removal, so that the list's size is the last valid position. Moving A to 5
    // in A, B, C leaves B, C, clamps to 2 and gives B, C, A; a negative order moves it to the
    // front.
    order = std::clamp(order, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + order, this);
}

bool TWinControl::CanFocus() const
{
    const TForm* form = GetParentForm(this);
    if (!form || !form->Visible() || !form->Enabled())
        return false;
    // The form's own state was tested above, so the walk stops below it and takes no step when
    // this control is the form.
    for (const TControl* c = this; c && c != form; c = c->Parent())
        if (!c->Visible() || !c->Enabled())
            return false;
    return true;
}

bool TWinControl::Focused() const { return Widget()->hasFocus(); }

void TWinControl::SetFocus()
{
    if (!CanFocus())
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    TForm* form = GetParentForm(this);
    if (form == this) {
        Widget()->activateWindow();
        return;
    }
    form->SetActiveControl(this);
}

void TWinControl::Realign()
{
    if (aligning_ || Destroying())
        return;
    AlignControls();
}

void TWinControl::AlignControls()
{
    AligningScope scope(aligning_);
    TRect rect = ClientRect();
    AdjustClientRect(rect);
    // The kind decides before the insertion order does. In a 100 by 80 area, a top child 20 high
    // gets the full width, a left child 30 wide then gets 60 of height, and a client child gets
    // the 70 by 60 that remain.
    for (const TAlign kind : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (TControl* c : controls_) {
            if (c->Align() != kind || !c->Visible())
                continue;
            // Children may ask for more than there is: two top children 50 high in a height of 80
            // leave -20, which is handed on as 0.
            const int w = static_cast<int>(std::max<std::int64_t>(rect.Width(), 0));
            const int h = static_cast<int>(std::max<std::int64_t>(rect.Height(), 0));
            switch (kind) {
            case alTop:
                c->SetBounds(rect.Left, rect.Top, w, c->Height());
                // The height is read after SetBounds, so the space taken off is what the child
                // really has by then.
                rect.Top += c->Height();
                break;
            case alBottom:
                c->SetBounds(rect.Left, rect.Bottom - c->Height(), w, c->Height());
                rect.Bottom -= c->Height();
                break;
            case alLeft:
                c->SetBounds(rect.Left, rect.Top, c->Width(), h);
                rect.Left += c->Width();
                break;
            case alRight:
                c->SetBounds(rect.Right - c->Width(), rect.Top, c->Width(), h);
                rect.Right -= c->Width();
                break;
            case alClient:
                // The remaining area is not reduced here, so several client children get the same
                // rectangle and overlap.
                c->SetBounds(rect.Left, rect.Top, w, h);
                break;
            case alNone:
                break;
            }
        }
    }
}

void TWinControl::AdjustClientRect(TRect&) {}

void TWinControl::WMPaint(HDC dc) { dc->Surface->fill(ColorToPixel(Color())); }

void TWinControl::SizeChanged()
{
    Realign();
    TControl::SizeChanged();
}

void TWinControl::PassFontToChildren()
{
    for (TControl* child : controls_)
        child->ParentFontChanged(Font());
}

void TWinControl::PassColorToChildren()
{
    for (TControl* child : controls_)
        child->ParentColorChanged(Color());
}

void TWinControl::CreateParams(TCreateParams& Params)
{
    Params.Caption = Text();
    // A visible child that is a tab stop ends up with style 0x50010000.
    Params.Style = WS_CHILD;
    if (Visible())
        Params.Style |= WS_VISIBLE;
    if (tabStop_)
        Params.Style |= WS_TABSTOP;
    Params.X = Left();
    Params.Y = Top();
    Params.Width = Width();
    Params.Height = Height();
}

const TCreateParams& TWinControl::WindowParams()
{
    if (!paramsValid_) {
        // Overrides amend the structure, so they start from a cleared one; the flag is set last,
        // so that a throw in CreateParams leaves the next call to begin again.
        params_ = TCreateParams{};
        CreateParams(params_);
        paramsValid_ = true;
    }
    return params_;
}

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {}
TCustomControl::~TCustomControl() = default;
void TCustomControl::Paint() {}

void TCustomControl::WMPaint(HDC dc)
{
    // The fill covers the whole surface, so it has to run before Paint or it would wipe out what
    // Paint drew.
    TWinControl::WMPaint(dc);
    SetCanvasHandle(canvas_, dc);
    detail::Dispatch::Guard(this, [this] { Paint(); });
}
