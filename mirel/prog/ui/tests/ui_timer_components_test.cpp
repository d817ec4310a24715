/*
 * Tests TOneShotTimer and TDelayTimer components, which register timers with the shared TimerPool
 * and call OnTimer with themselves as the sender. The fake clock and advance tick the pool by hand
 * in 50 ms steps for most cases. The last two cases run on the real clock through the Qt event
 * loop, where a window timer ticks the pool and a handler's exception reaches
 * Application().ExceptionBox.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "mirel/prog/ui/qt/AppWrap.h"
#include "mirel/prog/ui/qt/TimersQt.h"

using namespace mirel;

namespace {
// Replaces the pool's tick source with a static counter starting at 5000; the destructor clears it
// again by passing an empty source.
struct FakeClock {
    static inline std::uint32_t now = 0;
    FakeClock()
    {
        now = 5000;
        SetTickSource([] { return now; });
    }
    ~FakeClock() { SetTickSource({}); }
};
// Steps of 50 ms, ticking the global pool at each one; an ms value that is not a multiple of 50
// rounds up to one more step.
void advance(int ms)
{
    for (int t = 0; t < ms; t += 50) {
        FakeClock::now += 50;
        TimerPool()->Tick();
    }
}
} // namespace

TEST(TimerComponents, OneShotFiresOnceAndEnablingAgainRestartsTheCountdown)
{
    FakeClock clock;
    TOneShotTimer t;
    EXPECT_EQ(t.Interval(), 1000);
    EXPECT_FALSE(t.Enabled());
    EXPECT_TRUE(t.Retriggerable);
    t.SetInterval(600);
    int fired = 0;
    t.OnTimer = [&](TTimerPoolComponent* s) {
        EXPECT_EQ(s, &t);
        ++fired;
    };
    t.SetEnabled(true);
    advance(400);
    t.SetEnabled(true); // restarts the 600 ms
    // 500 ms after the restart is still short of 600, although 900 have passed since the first
    // enabling.
    advance(500);
    EXPECT_EQ(fired, 0);
    // 700 ms since the restart exceeds 600, so it fires exactly once.
    advance(200);
    EXPECT_EQ(fired, 1);
    advance(2000);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(t.Enabled()); // stays enabled after firing
    t.SetEnabled(true);
    // Enabling again after firing starts a fresh 600 ms countdown, which the 700 ms cover.
    advance(700);
    EXPECT_EQ(fired, 2);
}

TEST(TimerComponents, NonRetriggerableOneShotIgnoresEnablingWhileEnabled)
{
    FakeClock clock;
    TOneShotTimer t;
    t.Retriggerable = false;
    t.SetInterval(300);
    int fired = 0;
    t.OnTimer = [&](TTimerPoolComponent*) { ++fired; };
    t.SetEnabled(true);
    advance(200);
    t.SetEnabled(true); // ignored: the first countdown goes on
    advance(150);
    // 350 ms since the only countdown started exceeds 300.
    EXPECT_EQ(fired, 1);
    t.SetEnabled(true); // still ignored after firing
    advance(1000);
    EXPECT_EQ(fired, 1);
}

TEST(TimerComponents, DisablingARepeatingTimerInsideItsHandlerStopsItForGood)
{
    FakeClock clock;
    TDelayTimer t;
    t.SetInterval(500);
    int fired = 0;
    t.OnTimer = [&](TTimerPoolComponent* s) {
        ++fired;
        s->SetEnabled(false);
    };
    t.SetEnabled(true);
    advance(3000);
    EXPECT_EQ(fired, 1);
    // Disabling from inside the handler releases the pool timer, leaving the handle at -1, and no
    // later tick fires it.
    EXPECT_EQ(t.Handle(), -1);
}

TEST(TimerComponents, RepeatingTimerKeepsFiringAndDestructionKillsIt)
{
    FakeClock clock;
    int fired = 0;
    {
        TDelayTimer t;
        t.SetInterval(100);
        t.OnTimer = [&](TTimerPoolComponent*) { ++fired; };
        t.SetEnabled(true);
        advance(1000);
        // Each firing comes at the first 50 ms tick more than 100 ms after the last, so 150 ms
        // apart, and 1000 ms give at least 5.
        EXPECT_GE(fired, 5);
    }
    const int before = fired;
    // Leaving the scope destroyed the component, whose pool timer was killed with it, so further
    // ticks call nothing.
    advance(1000);
    EXPECT_EQ(fired, before);
}

TEST(TimerComponents, AForeignHandleReachingAComponentIsReported)
{
    FakeClock clock;
    struct Probe : TDelayTimer {
        // PoolTimer is the pool's callback into the component; a handle that is not the
        // component's own makes it throw.
        void callWith(int h) { PoolTimer(nullptr, h); }
    } t;
    EXPECT_THROW(t.callWith(4711), ETimerPoolError);
    try {
        t.callWith(4711);
    } catch (const ETimerPoolError& e) {
        EXPECT_STREQ(e.what(), "Timer pool handles do not match");
    }
}

TEST(TimerComponents, TheWindowTimerDrivesThePoolOnTheRealClock)
{
    TOneShotTimer t;
    t.SetInterval(60);
    bool fired = false;
    t.OnTimer = [&](TTimerPoolComponent*) { fired = true; };
    t.SetEnabled(true);
    QElapsedTimer clock;
    clock.start();
    // The wait is bounded at 3 s, so a timer that never fires fails the test instead of hanging
    // it.
    while (!fired && clock.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(fired);
    EXPECT_GE(clock.elapsed(), 60);
}

TEST(TimerComponents, AHandlersExceptionReachesTheApplicationsExceptionHandling)
{
    QStringList shown;
    Application().ExceptionBox = [&](const QString& t) { shown << t; };
    TOneShotTimer t;
    t.SetInterval(10);
    t.OnTimer = [](TTimerPoolComponent*) { throw std::runtime_error("handler failed"); };
    t.SetEnabled(true);
    QElapsedTimer clock;
    clock.start();
    while (shown.isEmpty() && clock.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The handler holds the local list by reference, so it is removed before the list goes out of
    // scope.
    Application().ExceptionBox = nullptr;
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.front(), "handler failed");
    EXPECT_EQ(shown.size(), 1); // the one-shot is finished, not fired again
}
