#pragma once
// Both windows as start-up makes them, and the lab following the main window through its
// link (made, not shown yet), for the tests of the lab beside the main window. The lab keeps
// its settings in the test's own folder, and hears no sound server.
#include "AppWindows.h"

#include "app/LabLink.h"
#include "lab/LabPlot.h"
#include "lab/LabWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>
#include <string>

namespace apptest {

class LabWindows : public AppWindows {
protected:
    void SetUp() override
    {
        setenv("PULSE_SERVER", "unix:/nonexistent/corvelle-test-has-no-sound-server", 0);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        AppWindows::SetUp();
        LabLink = new TLabLink(Application, AliasForm);
        link = LabLink;
        lab = link->Lab().Window();
    }
    void TearDown() override
    {
        delete LabLink;
        AppWindows::TearDown();
    }

    template <class T>
    T* Find(const char* name) const
    {
        T* child = lab->findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // What the view shows now, at the screen's pixels.
    static QImage Shot(LabPlot* view)
    {
        Settle();
        view->repaint();
        return view->Picture();
    }
    // Changes the lab's settings as one step.
    void Change(const std::function<void(LabSettings&)>& change)
    {
        LabState state = lab->State();
        change(state.Settings);
        lab->ChangeTo(state);
        Settle();
    }

    // Types text over the lab's field and presses Enter there.
    static void EnterLab(QLineEdit* field, const std::string& text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QString::fromStdString(text));
        QTest::keyClick(field, Qt::Key_Return);
        Settle();
    }
    std::string Status() const { return Find<QLabel>("StatusText")->text().toStdString(); }
    // A click on a button of the lab's.
    static void Click(QAbstractButton* button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
    }
    // Clicks a play button, or saves, and waits until the sound that it asks for is made.
    void ClickSound(QAbstractButton* button)
    {
        Click(button);
        WaitForSound();
    }
    void WaitForSound()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !lab->MakingSound(); }, 60000));
        Settle();
    }
    // Types text into the main window's field and presses Enter there.
    void Enter(TEdit* field, const std::string& text)
    {
        Retype(field, text);
        Key(field, Qt::Key_Return);
    }

    QTemporaryDir settings;
    TLabLink* link = nullptr;
    LabWindow* lab = nullptr;
};

} // namespace apptest
