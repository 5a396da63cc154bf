#pragma once
// The lab window on its own, with a host of the test's in place of the main window: the main
// window's starting numbers, a frame where the test puts it, and every fault and message
// caught. Its settings live in the test's own folder; it hears no sound server.

#include "lab/Lab.h"
#include "lab/LabPlot.h"
#include "lab/LabWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace labtest {

class TestHost : public LabHost {
public:
    TestHost() { ReadParameters(Params, ParameterInputs{}); }
    const SignalParameters& Parameters() const override { return Params; }
    TRect Frame() const override { return MainFrame; }
    void EnterFields(const LabFieldTexts&) override {}
    void ReportFault(const Exception& fault) override { Faults.push_back(fault.Message()); }
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }

    SignalParameters Params;
    TRect MainFrame{0, 0, 644, 456};
    std::vector<std::string> Faults, Messages;
};

inline void Settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

class LabWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("PULSE_SERVER", "unix:/nonexistent/corvelle-test-has-no-sound-server", 1);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        lab = std::make_unique<Lab>(host);
        window = lab->Window();
    }
    void TearDown() override { lab.reset(); }

    void Open()
    {
        lab->Open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->resize(LabWindow::kDefaultWidth, LabWindow::kDefaultHeight);
        Settle();
    }
    // A new lab, as at the next start of the program.
    void Restart()
    {
        lab.reset();
        lab = std::make_unique<Lab>(host);
        window = lab->Window();
    }

    template <class T>
    T* Find(const char* name) const
    {
        T* child = window->findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    std::string Status() const { return Find<QLabel>("StatusText")->text().toStdString(); }
    static QImage Shot(LabPlot* view)
    {
        Settle();
        view->repaint();
        return view->Picture();
    }
    // Both views as they show now.
    std::pair<QImage, QImage> Pictures() const { return {Shot(window->TimeView()), Shot(window->SpectrumView())}; }
    // Types over the field and presses Enter there; empty text empties it.
    static void Enter(QLineEdit* field, const std::string& text)
    {
        field->setFocus();
        field->selectAll();
        if (text.empty())
            QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, QString::fromStdString(text));
        QTest::keyClick(field, Qt::Key_Return);
        Settle();
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QTest::keyClick(to, Qt::Key(key), modifiers);
        Settle();
    }
    static void Click(QAbstractButton* button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
    }
    // A click on a check box's box.
    static void ClickBox(QAbstractButton* box)
    {
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
        Settle();
    }
    void WaitForSound()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window->MakingSound(); }, 60000));
        Settle();
    }

    QTemporaryDir settings;
    TestHost host;
    std::unique_ptr<Lab> lab;
    LabWindow* window = nullptr;
};

} // namespace labtest
