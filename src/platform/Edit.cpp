/*
 * Wraps the toolkit's line edit as a control and keeps the two texts equal in both directions.
 * Typing takes the new text into SetText under the exception guard, and the change comes back
 * through CMTextChanged, which raises OnChange. Colour and font are passed on to the line edit,
 * since that is what draws the field.
 */
#include "platform/Edit.h"

#include "gfx/FontMapping.h"
#include "platform/PlatformInternals.h"

#include <QPalette>

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner)
{
    // The toolkit's line edit fills the widget and draws the field; the widget itself shows
    // no picture.
    Widget()->setAttribute(Qt::WA_OpaquePaintEvent, false);
    Widget()->AddLineEdit();
    // The line edit must exist by now: the handlers that these setters can reach use it without a
    // check.
    SetColor(clWindow);
    SetBounds(0, 0, 121, 21);
    SetAccessibleRole(arEditableText);
    SetTabStop(true);
    QLineEdit* line = Widget()->LineEdit();
    line->setFont(ToQFont(Font()));
    CMColorChanged();
    QObject::connect(line, &QLineEdit::textChanged, line, [this](const QString& text) {
        if (Destroying())
            return;
        detail::Dispatch::Guard(this, [&] { SetText(text.toStdString()); });
    });
}

TEdit::~TEdit() = default;

void TEdit::WMMouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    detail::AppEngine& engine = detail::AppEngine::Get();
    if (engine.clickTarget == this)
        engine.clickTarget = nullptr;
    MouseUp(button, shift, x, y);
}

void TEdit::CMTextChanged()
{
    QLineEdit* line = Widget()->LineEdit();
    const QString text = QString::fromStdString(Text());
    // Text the user typed is already in the line edit; writing it again would move the caret to
    // the end.
    if (line->text() != text)
        line->setText(text);
    if (OnChange)
        OnChange(this);
}

void TEdit::CMFontChanged()
{
    Widget()->LineEdit()->setFont(ToQFont(Font()));
    // A QFont carries no colour, so the ink goes in through the palette.
    CMColorChanged();
}

void TEdit::CMColorChanged()
{
    QLineEdit* line = Widget()->LineEdit();
    QPalette palette = line->palette();
    const QColor base = QColor::fromRgb(ColorToPixel(Color()));
    const QColor ink = QColor::fromRgb(ColorToPixel(Font().Color));
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Window, base);
    palette.setColor(QPalette::Text, ink);
    palette.setColor(QPalette::WindowText, ink);
    line->setPalette(palette);
}

void TEdit::CMEnabledChanged() { Widget()->LineEdit()->setEnabled(Enabled()); }
