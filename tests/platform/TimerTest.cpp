// The timer: when it is armed, that it ticks, the restart of its countdown, and where an
// exception from its handler goes.

#include "platform_base/Exceptions.h"
#include "platform/Timer.h"

#include "PlatformTestSupport.h"

#include <QElapsedTimer>

using namespace platform_test;

TEST(Timer, ArmedOnlyWhileEnabledWithAHandlerAndANonZeroInterval)
{
    struct Case {
        bool enabled;
        bool handler;
        unsigned interval;
        bool armed;
    };
    const Case cases[] = {
        {true, true, 1000, true},
        {true, true, 0, false},
        {true, false, 1000, false},
        {false, true, 1000, false},
    };
    for (const Case& c : cases) {
        TTimer timer(nullptr);
        EXPECT_TRUE(timer.Enabled()) << "enabled from the start";
        EXPECT_EQ(timer.Interval(), 1000u);
        EXPECT_FALSE(timer.Armed()) << "no handler yet";
        timer.SetEnabled(c.enabled);
        timer.SetInterval(c.interval);
        if (c.handler)
            timer.SetOnTimer([](TObject*) {});
        EXPECT_EQ(timer.Armed(), c.armed) << c.enabled << c.handler << c.interval;
        EXPECT_EQ(qtbridge::ArmedTimers(), c.armed ? 1 : 0);
    }
    EXPECT_EQ(qtbridge::ArmedTimers(), 0) << "a freed timer is disarmed";
}

TEST(Timer, TicksWithItselfAsSender)
{
    TTimer timer(nullptr);
    timer.SetInterval(10);
    int ticks = 0;
    timer.SetOnTimer([&](TObject* sender) {
        EXPECT_EQ(sender, &timer);
        ++ticks;
    });
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 2, 5000);
    timer.SetEnabled(false);
    const int stopped = ticks;
    QTest::qWait(50);
    EXPECT_EQ(ticks, stopped);
}

// Setting a different interval, or the handler, starts the countdown again: the next tick
// comes a full period after the change. (A busy machine only makes ticks later, so the
// check that none came early cannot fail by accident.)
TEST(Timer, ChangingIntervalOrHandlerRestartsTheCountdown)
{
    enum class Change { Interval, Handler };
    for (const Change change : {Change::Interval, Change::Handler}) {
        TTimer timer(nullptr);
        timer.SetInterval(400);
        int ticks = 0;
        QElapsedTimer sinceChange;
        qint64 firstTickAfter = -1;
        auto handler = [&](TObject*) {
            if (firstTickAfter < 0 && sinceChange.isValid())
                firstTickAfter = sinceChange.elapsed();
            ++ticks;
        };
        timer.SetOnTimer(handler);
        QTest::qWait(250);
        if (ticks != 0)
            GTEST_SKIP() << "the machine is too busy to time this";
        sinceChange.start();
        if (change == Change::Interval)
            timer.SetInterval(401);
        else
            timer.SetOnTimer(handler);
        QTRY_VERIFY_WITH_TIMEOUT(firstTickAfter >= 0, 5000);
        EXPECT_GE(firstTickAfter, 380) << "the old countdown went on";
    }
}

TEST(Timer, ExceptionFromTheHandlerIsShownAndTheTimerGoesOn)
{
    MessageCapture messages;
    TTimer timer(nullptr);
    timer.SetInterval(10);
    int ticks = 0;
    timer.SetOnTimer([&](TObject*) {
        ++ticks;
        throw EOverflow();
    });
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 2, 5000);
    timer.SetEnabled(false);
    ASSERT_GE(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0], "Test_platform: Floating point overflow");
}

TEST(Timer, NoTimerLeftRaisesOutOfResources)
{
    qtbridge::SetTimersExhausted(true);
    TTimer timer(nullptr);
    try {
        timer.SetOnTimer([](TObject*) {});
        ADD_FAILURE() << "no exception";
    } catch (const EOutOfResources& e) {
        EXPECT_EQ(e.Message(), "Not enough timers available");
    }
    EXPECT_FALSE(timer.Armed());
    qtbridge::SetTimersExhausted(false);
    timer.SetInterval(500); // arms again once timers are there
    EXPECT_TRUE(timer.Armed());
}
