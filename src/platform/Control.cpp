/*
 * Keeps a control's bounds, font, colour, caption and enabled state, and passes what the toolkit
 * needs on to the one widget that backs it. The setters for size, font, colour, caption and
 * enabled state store the new value before they call the virtual handler, so a handler reads the
 * new state. Fonts and colours travel down the tree through the parent's children, while enter and
 * leave notifications travel up through the parents. A left press and its release arrive as
 * separate calls, joined by clickTarget in the shared AppEngine.
 */
#include "platform/Control.h"

#include "platform_base/Exceptions.h"
#include "platform/Form.h"
#include "platform/PlatformInternals.h"
#include "platform/WinControl.h"

using detail::AppEngine;
using detail::ControlWidget;

TControl::TControl(TComponent* AOwner) : TComponent(AOwner)
{
    // The setters use widget_ without a null check, so it has to exist before a derived
    // constructor's body runs.
    widget_ = new ControlWidget(this);
    ++AppEngine::Get().liveControls;
}

TControl::~TControl()
{
    // Marked first, so Destroying() is already true if a step below calls back. Owned components
    // are freed only later, in ~TComponent, when widget_ is already gone.
    MarkDestroying();
    AppEngine::Get().Forget(this);
    if (parent_)
        parent_->RemoveControl(this);
    widget_->Detach();
    delete widget_;
    widget_ = nullptr;
    --AppEngine::Get().liveControls;
}

void TControl::SetParent(TWinControl* parent)
{
    if (parent == parent_)
        return;
    // Checked before the old parent is left, so a refused call changes nothing. parent_ is not
    // written here; that is left to RemoveControl and InsertControl.
    if (parent == this)
        throw EInvalidOperation("A control cannot have itself as its parent");
    if (parent_)
        parent_->RemoveControl(this);
    if (parent)
        parent->InsertControl(this);
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    // Clamped before the comparison: a width of -5 on a control that is already 0 wide counts as
    // no change.
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (left == left_ && top == top_ && width == width_ && height == height_)
        return;
    const bool resized = width != width_ || height != height_;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    PlaceWidget();
    if (resized)
        Invalidate();
    // The new bounds are stored by now, so if realigning sets the same bounds again, the
    // comparison above ends the nested call.
    if (parent_ && align_ != alNone)
        parent_->Realign();
    if (resized)
        SizeChanged();
}

void TControl::PlaceWidget() { widget_->setGeometry(left_, top_, width_, height_); }

void TControl::SizeChanged() { Resize(); }

TRect TControl::ClientRect() const { return TRect{0, 0, width_, height_}; }

// The difference is the frame's share of the width. With Width 200 and ClientWidth 184, asking for
// 300 sets Width to 316; without a frame it adds 0.
void TControl::SetClientWidth(int value) { SetWidth(value + (width_ - ClientWidth())); }

void TControl::SetClientHeight(int value) { SetHeight(value + (height_ - ClientHeight())); }

void TControl::SetAlign(TAlign align)
{
    if (align == align_)
        return;
    align_ = align;
    if (parent_)
        parent_->Realign();
}

void TControl::SetVisible(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    // Without a parent only the flag is stored and the widget is left alone.
    if (parent_) {
        widget_->setVisible(visible);
        parent_->Realign();
    }
}

bool TControl::Showing() const
{
    if (!visible_)
        return false;
    // Only a form shows without a parent (see TForm::Showing).
    return parent_ && parent_->Showing();
}

void TControl::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    widget_->setEnabled(enabled);
    CMEnabledChanged();
}

void TControl::SetFont(const TFont& font)
{
    // Cleared even when the font is equal, so later changes of the parent's font no longer reach
    // this control.
    parentFont_ = false;
    if (font != font_)
        ApplyFont(font);
}

// Stores a new font, tells the control, and hands it on to the children that take their
// parent's font.
void TControl::ApplyFont(const TFont& font)
{
    font_ = font;
    CMFontChanged();
    PassFontToChildren();
}

void TControl::SetParentFont(bool value)
{
    // Stored first because ParentFontChanged tests it. Turning it off keeps the current font.
    parentFont_ = value;
    if (value && parent_)
        ParentFontChanged(parent_->Font());
}

void TControl::ParentFontChanged(const TFont& font)
{
    // A control with its own font, or one that already has this font, ends the spread here: its
    // children are not visited.
    if (parentFont_ && font != font_)
        ApplyFont(font);
}

void TControl::SetColor(TColor color)
{
    parentColor_ = false;
    if (color != color_)
        ApplyColor(color);
}

// Stores a new colour, tells the control, and hands it on to the children that take their
// parent's colour.
void TControl::ApplyColor(TColor color)
{
    color_ = color;
    CMColorChanged();
    PassColorToChildren();
}

void TControl::SetParentColor(bool value)
{
    parentColor_ = value;
    if (value && parent_)
        ParentColorChanged(parent_->Color());
}

void TControl::ParentColorChanged(TColor color)
{
    if (parentColor_ && color != color_)
        ApplyColor(color);
}

void TControl::SetText(const std::string& text)
{
    if (text == text_)
        return;
    text_ = text;
    CMTextChanged();
    // The caption serves as the accessible name only while no name is set and the control is not
    // an edit field; otherwise the name has not changed.
    if (!hasAccessibleName_ && accessibleRole_ != arEditableText)
        detail::AccessibleNameChanged(widget_);
}

void TControl::SetAccessibleRole(TAccessibleRole role) { accessibleRole_ = role; }

std::string TControl::AccessibleName() const
{
    // A field's text is its value, not its name.
    if (hasAccessibleName_ || accessibleRole_ == arEditableText)
        return accessibleName_;
    // "Save && &Exit" becomes "Save & Exit": each ampersand is skipped and the character after it
    // is copied. A lone ampersand at the very end has nothing after it and is kept.
    std::string name;
    for (std::size_t i = 0; i < text_.size(); ++i) {
        if (text_[i] == '&' && i + 1 < text_.size())
            ++i; // "&x" shows x underlined, "&&" shows one ampersand
        name += text_[i];
    }
    return name;
}

void TControl::SetAccessibleName(const std::string& name)
{
    // The flag is tested too, so setting an empty name for the first time still takes effect and
    // replaces the caption.
    if (hasAccessibleName_ && name == accessibleName_)
        return;
    accessibleName_ = name;
    hasAccessibleName_ = true;
    detail::AccessibleNameChanged(widget_);
}

void TControl::SetAccessibleDescription(const std::string& description)
{
    if (description == accessibleDescription_)
        return;
    accessibleDescription_ = description;
    detail::AccessibleDescriptionChanged(widget_);
}

void TControl::AccessibleStateChanged() { detail::AccessibleStateChanged(widget_); }

void TControl::SetClickKey(char key) { clickKey_ = key; }

void TControl::Invalidate()
{
    widget_->SetDirty();
    widget_->update();
}

void TControl::Repaint()
{
    widget_->SetDirty();
    // Without a parent there is nowhere to draw (a form draws itself, see TForm::Repaint).
    if (!parent_)
        return;
    // The picture is rebuilt before repaint() puts it on the screen at once, whereas update() in
    // Invalidate only schedules a paint.
    widget_->Render();
    widget_->repaint();
}

void TControl::Click()
{
    if (OnClick)
        OnClick(this);
}

void TControl::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y)
{
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}

void TControl::CMMouseEnter(TControl* Source)
{
    if (parent_)
        parent_->CMMouseEnter(Source);
}

void TControl::CMMouseLeave(TControl* Source)
{
    if (parent_)
        parent_->CMMouseLeave(Source);
}

void TControl::WMMouseDown(TMouseButton button, TShiftState shift, int x, int y, bool doubleClick)
{
    if (button != mbLeft) {
        MouseDown(button, shift, x, y);
        return;
    }
    AppEngine& engine = AppEngine::Get();
    engine.SetCapture(this);
    // A double click leaves no target, so its release raises only MouseUp. The whole sequence
    // gives one Click, from the first release, and one DblClick.
    engine.clickTarget = doubleClick ? nullptr : this;
    if (doubleClick) {
        DblClick();
        MouseDown(mbLeft, shift | ssDouble, x, y);
    } else {
        MouseDown(mbLeft, shift, x, y);
    }
}

void TControl::WMMouseMove(TShiftState shift, int x, int y) { MouseMove(shift, x, y); }

void TControl::WMMouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    AppEngine& engine = AppEngine::Get();
    if (button == mbLeft && engine.clickTarget == this) {
        // Cleared before Click runs, and also when the pointer has left the control, so one press
        // can give at most one click.
        engine.clickTarget = nullptr;
        if (ClientRect().Contains(x, y))
            Click();
    }
    MouseUp(button, shift, x, y);
}

void TControl::WMKeyDown(int, bool, bool&) {}
void TControl::WMKeyUp(int, bool, bool&) {}
void TControl::WMSetFocus() {}
void TControl::WMKillFocus() {}

void TControl::WMPaint(HDC dc) { dc->Surface->fill(Qt::transparent); }

void TControl::WMSize(int, int) {}
void TControl::WMMove(int, int) {}
void TControl::WMClose() {}
void TControl::WMTab(bool, bool&) {}

void TControl::CMEnabledChanged() { Invalidate(); }
void TControl::CMFontChanged() { Invalidate(); }
void TControl::CMColorChanged() { Invalidate(); }
void TControl::CMTextChanged() { Invalidate(); }
void TControl::Resize() {}

TForm* GetParentForm(const TControl* control)
{
    // Climbs to the topmost control, so a form placed inside another control is passed over. The
    // result is null for a null control or when the top of the chain is not a form.
    while (control && control->Parent())
        control = control->Parent();
    return const_cast<TForm*>(dynamic_cast<const TForm*>(control));
}
