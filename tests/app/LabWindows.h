#pragma once
// Both windows as start-up makes them, and the lab window following the main window
// (made, not shown yet), for the tests of the lab.
#include "AppWindows.h"

#include "app/LabForm.h"
#include "platform/Edit.h"

#include <string>

namespace apptest {

class LabWindows : public AppWindows {
protected:
    void SetUp() override
    {
        AppWindows::SetUp();
        LabForm = new TLabForm(Application);
        LabForm->Follow(AliasForm);
        lab = LabForm;
    }
    void TearDown() override
    {
        delete LabForm;
        AppWindows::TearDown();
    }

    // Types text into the field and presses Enter there.
    void Enter(TEdit* field, const std::string& text)
    {
        Retype(field, text);
        Key(field, Qt::Key_Return);
    }

    // Clicks a play or save button and waits until the sound that it asks for is made.
    void ClickSound(const TControl* button)
    {
        ClickCentre(button);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !lab->MakingSound(); }, 60000));
        Settle();
    }

    TLabForm* lab = nullptr;
};

} // namespace apptest
