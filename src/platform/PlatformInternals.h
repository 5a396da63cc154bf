#pragma once
// Shared by the platform layer's own sources; not for use outside src/platform.
//
// Every control is backed by one ControlWidget. Its picture is kept on a surface of the
// control's size: a window-less control's surface starts transparent, a window's starts in
// its colour. The surface is rebuilt (the control's paint runs) only when the control has
// been invalidated; every other paint of the widget puts the kept surface on the screen, so
// that what a control drew at once stays until the control itself is invalidated.

#include "platform/Application.h"
#include "platform/Button.h"
#include "platform/Control.h"
#include "platform/Form.h"
#include "platform/GraphicControl.h"
#include "platform/WinControl.h"

#include <QEventLoop>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace detail {

enum class WidgetKind : int {
    Graphic,  // window-less control
    Windowed, // a window with children (panel, custom control)
    Form,     // top-level window
    Button,   // push button
    Edit,     // single-line field (a line edit fills the widget)
};

class ControlWidget : public QWidget {
public:
    ControlWidget(TControl* control, WidgetKind kind);
    ~ControlWidget() override;

    TControl* Control() const { return control_; }
    void Detach() { control_ = nullptr; }
    WidgetKind Kind() const { return kind_; }
    QLineEdit* LineEdit() const { return lineEdit_; }

    // The kept picture; allocated at the control's size on first use.
    QImage& Surface();
    bool Dirty() const { return dirty_; }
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
    void closeEvent(QCloseEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    TControl* control_;
    WidgetKind kind_;
    QImage surface_;
    bool dirty_ = true;
    bool rendering_ = false;
    QLineEdit* lineEdit_ = nullptr;
};

// Calls into the controls' protected operations on behalf of the toolkit side. Every call
// that can reach the program's own code catches the platform's exceptions and hands them
// to the application object.
class Dispatch {
public:
    static void Guard(TObject* sender, const std::function<void()>& call);

    static void Paint(ControlWidget& widget, QImage& surface);
    static void PaintButton(TButton* button, QImage& surface);
    static void ApplyFormGeometry(TForm* form) { form->ApplyGeometry(); }
    static void MousePress(TControl* target, TMouseButton button, TShiftState shift, int x, int y, bool dbl);
    static void MouseMove(TControl* target, TShiftState shift, int x, int y);
    static void MouseRelease(TControl* target, TMouseButton button, TShiftState shift, int x, int y);
    static void MouseEnter(TControl* control) { control->CMMouseEnter(control); }
    static void MouseLeave(TControl* control) { control->CMMouseLeave(control); }
    static void KeyPress(TControl* control, int key, bool autoRepeat, bool& handled);
    static void KeyRelease(TControl* control, int key, bool autoRepeat, bool& handled);
    static void FocusIn(TControl* control);
    static void FocusOut(TControl* control);
    // The toolkit resized a form (the user dragged its frame).
    static void FormResized(TForm* form, int clientWidth, int clientHeight);
    // The user (or the window system, when it destroyed the form's window) closes the form.
    static void FormCloseRequested(TForm* form);
    static bool FormTab(TForm* form, bool forward);
    static void FocusMoved(TForm* form, TWinControl* focused);
    static void ButtonStyle(TButton* button, bool active);
    static void ButtonClickFromKey(TButton* button) { button->Click(); }
    static void CountPaint(TControl* control) { ++control->paintCount_; }
    static ControlWidget* WidgetOf(const TControl* control) { return control->widget_; }
    static bool ClickEvents(const TControl* control);
};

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

// The control (from the widget outwards) a widget belongs to.
TControl* ControlOfWidget(const QWidget* widget);
ControlWidget* WidgetOfControl(const TControl* control);
// The deepest enabled, visible control of the window under the window's point, or null.
TControl* ControlAt(QWidget* window, QPoint windowPos);
// The control or one of its parents is being destroyed.
bool Dying(const TControl* control);
// All push buttons of a window, depth first.
void CollectButtons(TWinControl* root, std::vector<TButton*>& buttons);
// The windowed controls of a window in tab order, depth first (all of them, tab stops or
// not).
void CollectTabOrder(TWinControl* root, std::vector<TWinControl*>& list);

// Assistive technology sees every control widget through its control (role, name,
// description, on/off state and the click); these tell it what changed.
void InstallAccessibility();
void AccessibleNameChanged(ControlWidget* widget);
void AccessibleDescriptionChanged(ControlWidget* widget);
void AccessibleStateChanged(ControlWidget* widget);

} // namespace detail
