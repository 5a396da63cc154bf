#pragma once
// Shared by the platform tests: a shown form on Qt's offscreen platform, message boxes
// captured instead of opened, and small helpers to send real events with Qt Test.

#include "platform/Application.h"
#include "platform/Form.h"
#include "platform/QtBridge.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace platform_test {

// Every message box the platform would have opened, as "caption: text".
class MessageCapture {
public:
    MessageCapture()
    {
        Application->SetMessageBoxHook(
            [this](const std::string& caption, const std::string& text) { shown.push_back(caption + ": " + text); });
    }
    ~MessageCapture() { Application->SetMessageBoxHook(nullptr); }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;
    std::vector<std::string> shown;
};

inline void Pump()
{
    for (int i = 0; i < 3; ++i)
        Application->ProcessMessages();
}

// Shows the form and waits until its window is active, so that it takes the focus.
inline void ShowAndActivate(TForm& form)
{
    form.Show();
    QWidget* window = qtbridge::WidgetOf(&form);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    Pump();
}

inline QWidget* W(const TControl* control) { return qtbridge::WidgetOf(control); }

// A double click as the toolkit delivers it: press, release, double-click press, release.
inline void DoubleClick(QWidget* widget, QPoint pos)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
}

inline TColor PixelAt(const QImage& image, int x, int y) { return PixelToColor(image.pixel(x, y)); }

// A form of a known client size at a known place, destroyed with the test.
struct FormFixture : ::testing::Test {
    void SetUp() override
    {
        form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(bsSizeable);
        form->SetBounds(10, 10, 300 + 8, 200 + 23);
        form->SetColor(clTeal);
    }
    void TearDown() override { form.reset(); Pump(); }
    std::unique_ptr<TForm> form;
    MessageCapture messages;
};

} // namespace platform_test
