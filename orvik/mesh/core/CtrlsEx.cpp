/*
 * Paces animation playback with a worker thread. The worker waits while suspended, sleeps
 * SleepInterval ms, posts a tick to the main thread through the post callback and waits for it,
 * then moves SleepInterval 1 ms toward TargetInterval. The shared State holds the lock, the
 * condition variable, the flags, the handler and the owner. The posted call captures State by
 * shared_ptr, so State stays valid if the call runs after destruction. SetEnabled, Terminate and
 * the destructor change the flags under the lock and notify to wake the worker.
 */
#include "orvik/mesh/core/CtrlsEx.h"

#include <chrono>
#include <utility>

#include "orvik/foundation/core/NumUtils.h"
#include "orvik/foundation/core/TextFmt.h"

namespace orvik {

TRect NormalizeRect(const TRect& rect)
{
    TRect r = rect;
    if (r.Right < r.Left)
        std::swap(r.Left, r.Right);
    if (r.Bottom < r.Top)
        std::swap(r.Top, r.Bottom);
    return r;
}

// Shared with the calls posted to the main thread, which may run after the thread is gone.
struct TAnimationTimerThread::State {
    std::mutex m;
    std::condition_variable cv;
    bool suspended = true;
    bool terminated = false;
    TTickEvent onTick;
    TAnimationTimerThread* owner = nullptr;
};

TAnimationTimerThread::TAnimationTimerThread(TPost post, TClock clock, TSleep sleep)
    : state_(std::make_shared<State>()), post_(std::move(post)), clock_(std::move(clock)), sleep_(std::move(sleep))
{
    state_->owner = this;
    // A missing clock falls back to MilliClock. A missing sleep makes execute wait on the
    // condition variable instead, which termination cuts short.
    if (!clock_)
        clock_ = &MilliClock;
    // The worker blocks at once in waitWhileSuspended, since suspended starts true.
    thread_ = std::thread([this] { execute(); });
}

TAnimationTimerThread::~TAnimationTimerThread()
{
    {
        std::lock_guard lock(state_->m);
        state_->terminated = true;
        state_->onTick = nullptr;
        state_->owner = nullptr;
    }
    state_->cv.notify_all();
    // Every wait in execute also tests terminated, so the notify above releases the worker before
    // the join.
    if (thread_.joinable())
        thread_.join();
}

void TAnimationTimerThread::SetEnabled(bool value)
{
    if (value == enabled_)
        return;
    enabled_ = value;
    {
        std::lock_guard lock(state_->m);
        state_->suspended = !value;
    }
    // Only resuming notifies; a suspension is seen when the worker next checks, before or after
    // its sleep.
    if (value) {
        ++resumeCount_;
        state_->cv.notify_all();
    }
}

void TAnimationTimerThread::SetOnTick(TTickEvent handler)
{
    std::lock_guard lock(state_->m);
    state_->onTick = std::move(handler);
}

void TAnimationTimerThread::Terminate()
{
    {
        std::lock_guard lock(state_->m);
        state_->terminated = true;
    }
    state_->cv.notify_all();
}

bool TAnimationTimerThread::Terminated() const
{
    std::lock_guard lock(state_->m);
    return state_->terminated;
}

std::int32_t TAnimationTimerThread::NextSleepInterval(std::int32_t sleep, std::uint32_t t0, std::uint32_t t1,
                                                      std::int32_t target)
{
    // Example: sleep 15, a measured cycle of 17 ms and a target of 16 give 14; sleep 0 with a long
    // cycle stays 0.
    const std::int64_t elapsed = Round(TimerTickDifference(t0, t1));
    if (elapsed < target)
        ++sleep;
    else if (elapsed > target)
        --sleep;
    return sleep < 0 ? 0 : sleep;
}

std::uint32_t TAnimationTimerThread::MilliClock()
{
    using namespace std::chrono;
    return std::uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool TAnimationTimerThread::waitWhileSuspended()
{
    std::unique_lock lock(state_->m);
    state_->cv.wait(lock, [&] { return !state_->suspended || state_->terminated; });
    return !state_->terminated;
}

void TAnimationTimerThread::execute()
{
    const std::shared_ptr<State> st = state_;
    for (;;) {
        if (!waitWhileSuspended())
            return;
        const std::uint32_t t0 = clock_();
        const int ms = SleepInterval.load();
        if (sleep_) {
            sleep_(ms);
        } else {
            std::unique_lock lock(st->m);
            st->cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return st->terminated; });
        }
        // A suspension during the sleep freezes the thread before its tick.
        if (!waitWhileSuspended())
            return;
        auto done = std::make_shared<bool>(false);
        post_([st, done] {
            TTickEvent handler;
            TAnimationTimerThread* owner = nullptr;
            {
                std::lock_guard lock(st->m);
                if (!st->terminated) {
                    handler = st->onTick;
                    owner = st->owner;
                }
            }
            // The handler runs outside the lock, so it may call SetOnTick or SetEnabled, which
            // take that lock.
            if (handler)
                handler(owner);
            {
                std::lock_guard lock(st->m);
                *done = true;
            }
            st->cv.notify_all();
        });
        {
            std::unique_lock lock(st->m);
            // The next cycle starts only after the tick has run on the main thread, so the
            // handler's time counts toward the measured cycle.
            st->cv.wait(lock, [&] { return *done || st->terminated; });
            if (st->terminated)
                return;
        }
        const std::uint32_t t1 = clock_();
        SleepInterval.store(NextSleepInterval(SleepInterval.load(), t0, t1, TargetInterval.load()));
    }
}

} // namespace orvik
