// The animation timer's pacing, the small value routines and the surface arithmetic.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "orvik/mesh/core/CtrlsEx.h"
#include "orvik/mesh/core/WinGSurfCore.h"

using namespace orvik;

TEST(CtrlsEx, SmallRoutines)
{
    EXPECT_EQ(RealSign(0), 1.0L);
    EXPECT_EQ(RealSign(-0.0), 1.0L);
    EXPECT_EQ(RealSign(-0.5), -1.0L);
    EXPECT_EQ(RealSign(7), 1.0L);
    EXPECT_EQ(NormalizeRect(Rect(10, 20, 0, 5)), Rect(0, 5, 10, 20));
    EXPECT_EQ(NormalizeRect(Rect(-3, 4, 8, 9)), Rect(-3, 4, 8, 9));
    EXPECT_EQ(NormalizeRect(Rect(0, 9, 5, -9)), Rect(0, -9, 5, 9));
}

TEST(AnimationTimer, SleepAdjustsByOneTowardsTheTarget)
{
    struct Case {
        int sleep;
        std::uint32_t t0, t1;
        int target, next;
    } cases[] = {
        {0, 100, 110, 25, 1},          // shorter: grows
        {10, 100, 140, 25, 9},         // longer: shrinks
        {15, 100, 125, 25, 15},        // equal: stays
        {0, 100, 150, 25, 0},          // never below 0
        {0, 100, 100, 0, 0},           // target 0 keeps 0
        {5, 4294967290u, 4, 25, 6},    // 10 ms across the wrap of the clock
        {5, 4294967290u, 40, 25, 4},   // 46 ms across the wrap
    };
    for (const Case& c : cases)
        EXPECT_EQ(TAnimationTimerThread::NextSleepInterval(c.sleep, c.t0, c.t1, c.target), c.next)
            << c.sleep << " " << c.t0 << " " << c.t1;
}

namespace {
// A clock that only moves when the thread sleeps or a tick is handled, so every cycle
// lasts exactly sleep + cost milliseconds.
struct FakeTime {
    std::atomic<std::uint32_t> now{4294967000u}; // wraps during the run
    std::mutex m;
    std::condition_variable cv;
    std::vector<int> sleeps;
    std::size_t wanted = 0;
};
} // namespace

TEST(AnimationTimer, ThreadPacesTicksToTheTarget)
{
    struct Run {
        int start, target, cost;
        std::vector<int> expected;
    } runs[] = {
        // 40 frames a second and 10 ms of work: the sleep climbs to 15 and stays.
        {0, 25, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15, 15}},
        // Too long a sleep comes down by one a cycle.
        {20, 25, 10, {20, 19, 18, 17, 16, 15, 15}},
        // Work longer than the target drives the sleep to 0 and keeps it there.
        {2, 25, 40, {2, 1, 0, 0, 0}},
        {0, 0, 3, {0, 0, 0, 0}},
    };
    for (const Run& r : runs) {
        FakeTime t;
        t.wanted = r.expected.size();
        auto post = [&t](std::function<void()> call) {
            t.now += 0; // the hand-over itself takes no time here
            call();
        };
        TAnimationTimerThread thread(
            post, [&t] { return t.now.load(); }, [&t](int ms) { t.now += std::uint32_t(ms); });
        thread.SleepInterval = r.start;
        thread.TargetInterval = r.target;
        const int cost = r.cost;
        thread.SetOnTick([&t, cost](TAnimationTimerThread* sender) {
            t.now += std::uint32_t(cost);
            std::lock_guard lock(t.m);
            if (t.sleeps.size() < t.wanted)
                t.sleeps.push_back(sender->SleepInterval.load());
            t.cv.notify_all();
        });
        thread.SetEnabled(true);
        {
            std::unique_lock lock(t.m);
            ASSERT_TRUE(t.cv.wait_for(lock, std::chrono::seconds(5), [&] { return t.sleeps.size() >= t.wanted; }));
        }
        thread.SetEnabled(false);
        std::lock_guard lock(t.m);
        EXPECT_EQ(t.sleeps, r.expected) << "start " << r.start << " target " << r.target;
    }
}

TEST(AnimationTimer, StartsSuspendedResumesOnceAndEndsFromAnyState)
{
    std::atomic<int> ticks{0};
    {
        TAnimationTimerThread thread([](std::function<void()> c) { c(); });
        thread.SetOnTick([&](TAnimationTimerThread*) { ++ticks; });
        thread.TargetInterval = 5;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(ticks.load(), 0);
        EXPECT_FALSE(thread.Enabled());
        thread.SetEnabled(true);
        thread.SetEnabled(true);
        EXPECT_EQ(thread.ResumeCount(), 1);
        for (int i = 0; i < 200 && ticks.load() < 3; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_GE(ticks.load(), 3);
        thread.SetEnabled(false);
        // Destroyed while suspended: the loop still ends.
    }
    const int after = ticks.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ticks.load(), after);

    // A tick posted to a main thread that never runs it does not hold up the end.
    std::function<void()> parked;
    std::mutex m;
    {
        TAnimationTimerThread thread([&](std::function<void()> c) {
            std::lock_guard lock(m);
            parked = std::move(c);
        });
        thread.SetOnTick([&](TAnimationTimerThread*) { ADD_FAILURE() << "tick after the end"; });
        thread.SetEnabled(true);
        for (int i = 0; i < 200; ++i) {
            std::lock_guard lock(m);
            if (parked)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::lock_guard lock(m);
    ASSERT_TRUE(parked != nullptr);
    parked(); // runs late, after the thread is gone: nothing reaches the handler
}

TEST(SurfaceCore, FittedBitmapSizes)
{
    struct Case {
        TBitmapFitting fit;
        int bw, bh, cw, ch;
        TSize expected;
    } cases[] = {
        {bfNone, 130, 50, 10, 10, {128, 50}},
        {bfGrow, 0, 0, 203, 100, {200, 100}},
        {bfFit, 200, 100, 100, 100, {100, 100}}, // square control inside 200 x 100
        {bfFit, 200, 100, 400, 100, {200, 50}},  // 4:1 control
        {bfFit, 130, 100, 0, 0, {128, 100}},     // a control without area divides by nothing
        {bfNone, -5, -5, 10, 10, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FittedBitmapSize(c.fit, c.bw, c.bh, c.cw, c.ch), c.expected) << c.fit << " " << c.bw;
}

TEST(SurfaceCore, CoordinatesAndDirtyRectangles)
{
    EXPECT_EQ(SurfaceToPicture(99, 50, 64, 32, 100, 100), Point(63, 16));
    EXPECT_EQ(SurfaceToPicture(5, 5, 64, 32, 0, 0), Point(0, 0));
    // Picture 4 x 4 shown on 10 x 10: edges 1 and 3 scale to 2.5 and 7.5, rounded to even.
    EXPECT_EQ(PictureToClientRect(Rect(1, 1, 3, 3), 4, 4, 10, 10), Rect(2, 2, 8, 8));
    EXPECT_EQ(UnionRect(Rect(0, 0, 2, 2), Rect(5, 1, 6, 8)), Rect(0, 0, 6, 8));
    EXPECT_EQ(UnionRect(TRect{}, Rect(5, 1, 6, 8)), Rect(5, 1, 6, 8));
    EXPECT_EQ(AutoSizeExtent(64, 32, 200), (TSize{128, 64}));
}

TEST(SurfaceCore, HitTracking)
{
    std::vector<std::string> log;
    TSurfaceHitTracker t;
    bool capture = false, releaseOnMove = false;
    t.HitSurface = [&](TShiftState, int x, int y, bool& c) {
        log.push_back("hit " + std::to_string(x) + "," + std::to_string(y));
        c = capture;
    };
    t.HitMove = [&](TShiftState, int x1, int y1, int x2, int y2, bool& r) {
        log.push_back("move " + std::to_string(x1) + "," + std::to_string(y1) + ">" + std::to_string(x2) + "," +
                      std::to_string(y2));
        r = releaseOnMove;
    };
    t.HitRelease = [&](TShiftState, int x, int y) { log.push_back("release " + std::to_string(x) + "," + std::to_string(y)); };

    // Not captured: nothing follows the press.
    t.Press(ssLeft, Point(1, 1));
    t.Move(ssLeft, Point(2, 2));
    t.Release(0);
    EXPECT_EQ(log, (std::vector<std::string>{"hit 1,1"}));

    // A drag reports each step from the last point and releases at the last moving point.
    log.clear();
    capture = true;
    t.Press(ssLeft, Point(1, 1));
    t.Move(ssLeft, Point(3, 4));
    t.Move(ssLeft | ssShift, Point(5, 6));
    t.Release(0);
    t.Release(0);
    EXPECT_EQ(log, (std::vector<std::string>{"hit 1,1", "move 1,1>3,4", "move 3,4>5,6", "release 5,6"}));

    // All buttons up before the release message: the release comes at the moving point.
    log.clear();
    t.Press(ssRight, Point(0, 0));
    t.Move(ssRight, Point(2, 0));
    t.Move(0, Point(7, 7));
    t.Release(0);
    EXPECT_EQ(log, (std::vector<std::string>{"hit 0,0", "move 0,0>2,0", "release 7,7"}));

    // The move handler can end the capture itself.
    log.clear();
    releaseOnMove = true;
    t.Press(ssMiddle, Point(0, 0));
    t.Move(ssMiddle, Point(1, 1));
    t.Move(ssMiddle, Point(2, 2));
    EXPECT_EQ(log, (std::vector<std::string>{"hit 0,0", "move 0,0>1,1", "release 1,1"}));
    EXPECT_FALSE(t.Captured());
}
