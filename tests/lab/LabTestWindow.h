#pragma once
// The lab window on its own, with a host of the test's in place of the main window: the main
// window's starting numbers, a frame where the test puts it, and every fault and message
// caught. Its settings live in the test's own folder; it hears no sound server.

#include "lab/Lab.h"
#include "lab/LabPlot.h"
#include "lab/LabWindow.h"
#include "support/DialogAnswer.h"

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

// Its fields and switches take what the lab enters, are read as the main window reads them
// and the lab is told, as the main window tells it.
class TestHost : public LabHost {
public:
    TestHost() { ReadParameters(Params, Fields); }
    const SignalParameters& Parameters() const override { return Params; }
    ParameterInputs Inputs() const override { return Fields; }
    TRect Frame() const override { return MainFrame; }
    TRect Viewport() const override { return MainViewport; }
    void EnterFields(const LabFieldTexts& texts) override
    {
        ParameterInputs& in = Fields;
        for (auto [text, field] : {std::pair{&texts.SampleRate, &in.SampleRate},
                 std::pair{&texts.SignalFrequency, &in.SignalFrequency},
                 std::pair{&texts.SignalAmplitude, &in.SignalAmplitude},
                 std::pair{&texts.SignalPhase, &in.SignalPhase}, std::pair{&texts.ViewportCycles, &in.ViewportCycles},
                 std::pair{&texts.ViewportBits, &in.ViewportBits},
                 std::pair{&texts.ViewportAmplitudeZoom, &in.AmplitudeZoom}})
            if (*text)
                *field = **text;
        for (auto [on, led] : {std::pair{&texts.Input, &in.Input}, std::pair{&texts.Digital, &in.Digital},
                 std::pair{&texts.Output, &in.Output}, std::pair{&texts.Difference, &in.Difference}})
            if (*on)
                *led = **on;
        ++Entered;
        try {
            ReadParameters(Params, Fields);
        } catch (const Exception& fault) {
            Faults.push_back(fault.Message());
        }
        if (Follower)
            Follower->HostRecalculated(true);
    }
    void ReportFault(const Exception& fault) override { Faults.push_back(fault.Message()); }
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }

    ParameterInputs Fields;
    SignalParameters Params;
    TRect MainFrame{0, 0, 644, 456};
    TRect MainViewport{0, 0, 624, 180};
    int Entered = 0; // how many times the lab entered the fields
    Lab* Follower = nullptr;
    std::vector<std::string> Faults, Messages;
};

inline void Settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

using testsupport::WhenDialogShows;

class LabWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("PULSE_SERVER", "unix:/nonexistent/corvelle-test-has-no-sound-server", 1);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        lab = std::make_unique<Lab>(host);
        host.Follower = lab.get();
        window = lab->Window();
    }
    void TearDown() override
    {
        host.Follower = nullptr;
        lab.reset();
    }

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
        host.Follower = nullptr;
        lab.reset();
        lab = std::make_unique<Lab>(host);
        host.Follower = lab.get();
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
