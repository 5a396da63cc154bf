#pragma once
// The toolkit widget behind every control, and the lookups between widgets and controls.
// Not for use outside src/platform.
//
// Every control is backed by one ControlWidget. Its picture is kept on a surface of the
// control's size: a window-less control's surface starts transparent, a window's starts in
// its colour. The surface is rebuilt (the control's paint runs) only when the control has
// been invalidated; every other paint of the widget puts the kept surface on the screen, so
// that what a control drew at once stays until the control itself is invalidated.

#include "platform/Control.h"

#include <QImage>
#include <QLineEdit>
#include <QPoint>
#include <QWidget>

namespace detail {

class ControlWidget : public QWidget {
public:
    explicit ControlWidget(TControl* control);
    ~ControlWidget() override;

    TControl* Control() const { return control_; }
    void Detach() { control_ = nullptr; }
    // A widget with a line edit (an edit field's) shows the line edit, which fills it and
    // takes its focus, and no picture of its own.
    QLineEdit* AddLineEdit();
    QLineEdit* LineEdit() const { return lineEdit_; }

    // The kept picture; allocated on first use at the control's size times the window's
    // device-pixel ratio made whole, and again when either changes.
    QImage& Surface();
    void SetDirty() { dirty_ = true; }
    // True while the control's paint runs.
    bool Rendering() const { return rendering_; }
    // Rebuilds the surface now if it is out of date (runs the control's paint).
    void RenderIfDirty();
    // Rebuilds the surface now.
    void Render();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    TControl* control_;
    QImage surface_;
    bool dirty_ = true;
    bool rendering_ = false;
    QLineEdit* lineEdit_ = nullptr;
};

// A device-pixel ratio made whole: rounded, halves up, and at least 1.
int WholePixelRatio(qreal ratio);

// The control (from the widget outwards) a widget belongs to.
TControl* ControlOfWidget(const QWidget* widget);
ControlWidget* WidgetOfControl(const TControl* control);
// The deepest enabled, visible control of the window under the window's point, or null.
TControl* ControlAt(QWidget* window, QPoint windowPos);
} // namespace detail
