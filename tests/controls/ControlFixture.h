#pragma once
// A shown form to put the controls under test on, on Qt's offscreen platform.

#include "platform/Application.h"
#include "platform/Form.h"
#include "platform/QtBridge.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <functional>

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form_ = new TForm(nullptr);
        form_->SetBounds(0, 0, 240, 160);
        form_->Show();
        Settle();
    }
    void TearDown() override
    {
        delete form_;
        Settle();
    }

    // Creates a control owned by the form and placed on it.
    template <class T>
    T* Create(int left = 10, int top = 10)
    {
        auto* control = new T(form_);
        control->SetParent(form_);
        control->SetLeft(left);
        control->SetTop(top);
        return control;
    }

    // Handles what is waiting (paints, focus, idle notifications).
    static void Settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Handles events until the condition holds or the time is up.
    static bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 3000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > timeoutMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }

    TForm* form_ = nullptr;
};
