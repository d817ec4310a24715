/*
 * Tests TTimerPool directly on a hand-driven clock. The cases cover handle numbering, elapsed time
 * across a wrap of the 32-bit tick counter, and when one-shot and repeating timers fire. They also
 * cover killing by owner and what a tick leaves behind when a callback throws or changes the pool.
 * Each timer belongs to an owner pointer, a kill from another owner is ignored, and killed or
 * finished timers leave the pool at the next Tick.
 */
#include <gtest/gtest.h>

#include <vector>

#include "mirel/prog/ui/core/Timers.h"

using namespace mirel;

namespace {
// A hand-driven clock so every case runs instantly and exactly.
struct FakeClock {
    static inline std::uint32_t now = 0;
    FakeClock(std::uint32_t start = 1000)
    {
        now = start;
        SetTickSource([] { return now; });
    }
    ~FakeClock() { SetTickSource({}); }
};

// Advances the clock in 50 ms steps, ticking the pool at each, as the window timer does.
void runFor(TTimerPool& pool, int ms)
{
    for (int t = 0; t < ms; t += 50) {
        FakeClock::now += 50;
        pool.Tick();
    }
}
// Only its address matters: it identifies the owner to AddOneShot, AddDelay and Kill.
const int owner = 0;
} // namespace

TEST(TimerPool, HandlesCountDownFrom9999AndRestartWhenEmpty)
{
    FakeClock clock;
    TTimerPool pool;
    // Handles are handed out downwards, starting at 9999.
    EXPECT_EQ(pool.AddOneShot(100, &owner, {}), 9999);
    EXPECT_EQ(pool.AddOneShot(100, &owner, {}), 9998);
    pool.Kill(&owner, 9999);
    pool.Kill(&owner, 9998);
    pool.Tick(); // finished timers leave at the next tick
    EXPECT_EQ(pool.Count(), 0);
    // Once the pool is empty again, numbering restarts at 9999.
    EXPECT_EQ(pool.AddDelay(100, &owner, {}), 9999);
}

TEST(TimerPool, AfterHandleZeroNewHandlesGoAboveTheLargest)
{
    FakeClock clock;
    TTimerPool pool;
    for (int i = 0; i < 10000; ++i)
        pool.AddDelay(1000, &owner, {});
    // The 10000 timers used 9999 down to 0, so the next handles continue above the largest one in
    // use.
    EXPECT_EQ(pool.LastHandle(), 0);
    EXPECT_EQ(pool.AddDelay(1000, &owner, {}), 10000);
    EXPECT_EQ(pool.AddDelay(1000, &owner, {}), 10001);
}

TEST(TimerPool, WrappedTickCounterCountsTheRealElapsedTime)
{
    // 4294967290 is 6 ticks short of the 2^32 wrap, so reaching 10 takes 6 + 10 = 16.
    EXPECT_DOUBLE_EQ(ElapsedTicks(4294967290u, 10u), 16.0);
    EXPECT_DOUBLE_EQ(ElapsedTicks(100u, 150u), 50.0);
    FakeClock clock(4294967290u);
    TTimerPool pool;
    int fired = 0;
    // The interval is 15 ms and 16 elapse across the wrap, so it fires.
    pool.AddOneShot(15, &owner, [&](TPoolTimer*, int) { ++fired; });
    FakeClock::now = 10; // 16 ms later, across the wrap
    pool.Tick();
    EXPECT_EQ(fired, 1);
}

TEST(TimerPool, OneShotFiresOnceAtTheFirstTickAfterItsInterval)
{
    FakeClock clock;
    TTimerPool pool;
    std::vector<std::uint32_t> firedAt;
    const std::uint32_t start = FakeClock::now;
    pool.AddOneShot(600, &owner, [&](TPoolTimer*, int) { firedAt.push_back(FakeClock::now - start); });
    runFor(pool, 2000);
    ASSERT_EQ(firedAt.size(), 1u);
    EXPECT_EQ(firedAt[0], 650u); // 600 is not yet "more than 600"
    EXPECT_EQ(pool.Count(), 0);
}

TEST(TimerPool, RepeatingTimerCountsItsNextPeriodFromTheEndOfTheCallback)
{
    FakeClock clock;
    TTimerPool pool;
    std::vector<std::uint32_t> firedAt;
    const std::uint32_t start = FakeClock::now;
    pool.AddDelay(500, &owner, [&](TPoolTimer*, int) {
        firedAt.push_back(FakeClock::now - start);
        FakeClock::now += 200; // a slow handler
    });
    runFor(pool, 2200);
    ASSERT_GE(firedAt.size(), 3u);
    EXPECT_EQ(firedAt[0], 550u);
    // 550 + 200 (handler) + 500 -> due after 1250, fired at the next 50 ms tick.
    EXPECT_EQ(firedAt[1] - firedAt[0], 750u);
    EXPECT_EQ(firedAt[2] - firedAt[1], 750u);
}

TEST(TimerPool, KillNeedsTheOwnerAndATimerKilledInItsCallbackStaysDead)
{
    FakeClock clock;
    TTimerPool pool;
    const int other = 0;
    int fired = 0;
    int h = pool.AddDelay(100, &owner, [&](TPoolTimer*, int handle) {
        ++fired;
        pool.Kill(&owner, handle);
    });
    // other is a different object with the same value; owners are matched by address, so this kill
    // is ignored, as is the kill of a handle the pool never issued.
    pool.Kill(&other, h); // someone else's kill does nothing
    pool.Kill(&owner, 12345);
    runFor(pool, 1000);
    // Killed from its own callback, the repeating timer does not fire again and leaves the pool.
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(pool.Count(), 0);
}

TEST(TimerPool, CallbackExceptionLeavesTheTimerStoppedAndFinishedOrRestarted)
{
    FakeClock clock;
    TTimerPool pool;
    int oneShot = pool.AddOneShot(100, &owner, [](TPoolTimer*, int) { throw std::runtime_error("x"); });
    FakeClock::now += 150;
    EXPECT_THROW(pool.Tick(), std::runtime_error);
    // A one-shot that throws is marked finished, so it will not fire again.
    EXPECT_TRUE(pool.Find(oneShot)->Finished());

    int delays = 0;
    int d = pool.AddDelay(100, &owner, [&](TPoolTimer*, int) {
        ++delays;
        throw std::runtime_error("y");
    });
    FakeClock::now += 150;
    EXPECT_THROW(pool.Tick(), std::runtime_error);
    ASSERT_NE(pool.Find(d), nullptr);
    // A repeating timer that throws stays in the pool, running and restarted for its next period.
    EXPECT_TRUE(pool.Find(d)->Running());
    EXPECT_FALSE(pool.Find(d)->Finished());
}

TEST(TimerPool, CallbacksMayAddAndRemoveTimersDuringATick)
{
    FakeClock clock;
    TTimerPool pool;
    int later = 0, added = -1;
    int victim = pool.AddDelay(1000, &owner, [&](TPoolTimer*, int) { ++later; });
    pool.AddOneShot(50, &owner, [&](TPoolTimer*, int) {
        // The one-shot fires long before the victim's 1000 ms, kills it, and adds another one-shot
        // within the same tick.
        pool.Kill(&owner, victim);
        added = pool.AddOneShot(50, &owner, [&](TPoolTimer*, int) { ++later; });
    });
    runFor(pool, 500);
    EXPECT_GE(added, 0);
    EXPECT_EQ(later, 1); // only the added one; the killed one never fired
}
