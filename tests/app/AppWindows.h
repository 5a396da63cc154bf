#pragma once
// The two windows of the program, built and shown for a test, and real input for them: mouse
// and key events go in through the top-level window as the window system would deliver them
// (so focus, modality and the mouse grab on a press play their part), and pictures come back
// as the screen shows them.

#include "app/AliasForm.h"
#include "app/FormInfo.h"
#include "controls/ALed.h"
#include "controls/Button3D.h"
#include "platform/Application.h"
#include "platform/Edit.h"
#include "platform/Label.h"
#include "platform/PaintBox.h"
#include "platform/QtBridge.h"

#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <vector>

namespace apptest {

// The status text of a measured span, as "%1.2e" writes each number in the C locale: the
// program writes a decimal point whatever the user's locale, so the expected text must not
// come from a formatter that follows it (a German desktop's snprintf writes "8,00e+00").
inline std::string MeasurementText(double samples, double seconds)
{
    const auto number = [](double value) {
        char text[64];
        const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 2).ptr;
        return std::string(text, end);
    };
    return number(samples) + " samples\t" + number(seconds) + " seconds\t" + number(1 / seconds) + " Hz";
}

// A message box that the program would have opened.
struct Dialog {
    std::string Caption;
    std::string Text;
    bool DuringPaint; // opened while a paint was running (it must never be)
};

inline QWindow* WindowOf(const TControl* control)
{
    return qtbridge::WidgetOf(control)->window()->windowHandle();
}

// A point of the control in the coordinates of its top-level window.
inline QPoint InWindow(const TControl* control, QPoint point)
{
    QWidget* widget = qtbridge::WidgetOf(control);
    return widget->mapTo(widget->window(), point);
}

// Lets every posted event, paint and queued call run.
inline void Settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

inline void Press(const TControl* control, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mousePress(WindowOf(control), button, Qt::NoModifier, InWindow(control, at));
}
inline void Release(const TControl* control, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseRelease(WindowOf(control), button, Qt::NoModifier, InWindow(control, at));
}
inline void Move(const TControl* control, QPoint at)
{
    QTest::mouseMove(WindowOf(control), InWindow(control, at));
}
inline void Click(const TControl* control, QPoint at)
{
    QTest::mouseClick(WindowOf(control), Qt::LeftButton, Qt::NoModifier, InWindow(control, at));
    Settle();
}
inline void ClickCentre(const TControl* control)
{
    Click(control, QPoint(control->Width() / 2, control->Height() / 2));
}

// Keys go to whatever has the focus in the control's window.
inline void Key(const TControl* anyOnWindow, Qt::Key key)
{
    QTest::keyClick(WindowOf(anyOnWindow), key);
    Settle();
}
inline void Type(const TControl* anyOnWindow, const std::string& text)
{
    for (char c : text)
        QTest::keyClick(WindowOf(anyOnWindow), c);
    Settle();
}
// Clicks into the field, selects all it holds and types the text over it.
inline void Retype(TEdit* field, const std::string& text)
{
    ClickCentre(field);
    QTest::keyClick(WindowOf(field), Qt::Key_A, Qt::ControlModifier);
    Type(field, text);
}

inline QImage Picture(const TControl* control)
{
    Settle();
    return qtbridge::Grab(control);
}

// The ordinary colour (0x00BBGGRR) of a pixel.
inline TColor At(const QImage& image, int x, int y)
{
    return PixelToColor(image.pixel(x, y));
}

inline int CountColor(const QImage& image, TColor color)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += At(image, x, y) == color;
    return n;
}

// Whether the colour is in the (2 r + 1)-pixel square around (x, y).
inline bool ColorNear(const QImage& image, int x, int y, TColor color, int r = 1)
{
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const int px = x + dx;
            const int py = y + dy;
            if (px >= 0 && py >= 0 && px < image.width() && py < image.height() && At(image, px, py) == color)
                return true;
        }
    return false;
}

// Both windows, as start-up makes them (the main window shown, the information window
// hidden), with every message box caught instead of opened.
class AppWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        Application->SetMessageBoxHook([this](const std::string& caption, const std::string& text) {
            dialogs.push_back({caption, text, Application->Painting()});
        });
        AliasForm = new TAliasForm(Application);
        FormInfo = new TFormInfo(Application);
        form = AliasForm;
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(WindowOf(form)));
        Settle();
    }

    void TearDown() override
    {
        delete FormInfo;
        delete AliasForm;
        Settle();
        Application->SetMessageBoxHook(nullptr);
    }

    QImage Viewport() const { return Picture(form->PaintBox1); }

    TAliasForm* form = nullptr;
    std::vector<Dialog> dialogs;
};

} // namespace apptest
