// The program's own controls leave nothing behind: created, drawn and freed many times, on
// their own or by the window that owns them, they leave no control, no armed timer and no
// entry in their owner's list.

#include "controls/ALed.h"
#include "controls/Button3D.h"
#include "controls/Label3D.h"

#include "ControlFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace {

struct ControlKind {
    std::string Name;
    // Creates one on the window, in its i-th variant, and exercises it.
    std::function<TControl*(TForm& owner, int i)> Make;
    bool ArmsTimer; // a lit, blinking LED holds one armed timer
};

TControl* Place(TControl* control, TForm& owner)
{
    control->SetParent(&owner);
    control->SetLeft(10);
    control->SetTop(10);
    return control;
}

const std::vector<ControlKind>& Kinds()
{
    static const std::vector<ControlKind> kinds = {
        {"TALed",
            [](TForm& owner, int i) {
                static const TLEDStyle styles[] = {
                    LEDSmall, LEDLarge, LEDSqSmall, LEDSqLarge, LEDVertical, LEDHorizontal};
                auto* led = new TALed(&owner);
                Place(led, owner);
                led->SetLEDStyle(styles[i % 6]);
                led->SetValue(true);
                led->SetFalseColor(clRed);
                return led;
            },
            true},
        {"TButton3D",
            [](TForm& owner, int i) {
                auto* button = new TButton3D(&owner);
                Place(button, owner);
                button->SetCaption("Recalculate");
                if (i % 2)
                    button->Repaint();
                return button;
            },
            false},
        {"TLabel3D",
            [](TForm& owner, int) {
                auto* label = new TLabel3D(&owner);
                Place(label, owner);
                label->SetCaption("Aliasing");
                label->Repaint();
                return label;
            },
            false},
    };
    return kinds;
}

class ControlsLeakTest : public ControlTest {};

TEST_F(ControlsLeakTest, FreedAloneOrByTheirOwnerTheyLeaveNothingBehind)
{
    Settle();
    const int controls = qtbridge::LiveControls();
    const int timers = qtbridge::ArmedTimers();
    const int owned = form_->ComponentCount();
    for (const ControlKind& kind : Kinds()) {
        SCOPED_TRACE(kind.Name);
        for (int i = 0; i < 200; ++i) {
            TControl* control = kind.Make(*form_, i);
            EXPECT_EQ(qtbridge::ArmedTimers(), timers + (kind.ArmsTimer ? 1 : 0));
            delete control;
        }
        {
            TForm owner(nullptr);
            owner.Show();
            for (int i = 0; i < 50; ++i)
                kind.Make(owner, i);
            EXPECT_EQ(qtbridge::ArmedTimers(), timers + (kind.ArmsTimer ? 50 : 0));
        }
        Settle();
        EXPECT_EQ(qtbridge::LiveControls(), controls);
        EXPECT_EQ(qtbridge::ArmedTimers(), timers);
        EXPECT_EQ(form_->ComponentCount(), owned);
    }
}

} // namespace
