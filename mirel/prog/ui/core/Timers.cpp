/*
 * Implements the timer pool as a map from handle to timer. Tick visits the timers from highest
 * handle to lowest, erasing finished ones and calling Check on the rest, which fires a timer once
 * its interval has passed. Time comes from CurrentTick, which tests can replace, and elapsed time
 * survives 32-bit wraparound. One-shot timers finish after firing, while delay timers restart when
 * their callback returns. TimerPool builds the pool on first use and returns null once
 * ShutdownTimerPool has run.
 */
#include "mirel/prog/ui/core/Timers.h"

#include <algorithm>
#include <chrono>

namespace mirel {

namespace {
TTickSource& tickSource()
{
    static TTickSource source;
    return source;
}
std::unique_ptr<TTimerPool>& poolInstance()
{
    static std::unique_ptr<TTimerPool> pool;
    return pool;
}
bool& poolShutDown()
{
    static bool down = false;
    return down;
}
} // namespace

std::uint32_t CurrentTick()
{
    // An empty source selects the steady clock, truncated to 32 bits so the count wraps.
    if (tickSource())
        return tickSource()();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now().time_since_epoch())
                  .count();
    return static_cast<std::uint32_t>(ms);
}

void SetTickSource(TTickSource source) { tickSource() = std::move(source); }

double ElapsedTicks(std::uint32_t start, std::uint32_t now)
{
    // Wrapped counter: start 4294967290 and now 5 give 11.
    if (now < start)
        return 4294967296.0 + double(now) - double(start);
    return double(now) - double(start);
}

void TPoolTimer::Start()
{
    // A finished timer never restarts, so one killed inside its callback stays stopped after
    // StartIfStopped.
    if (finished_)
        return;
    startTick_ = CurrentTick();
    running_ = true;
}

bool TPoolTimer::Due() const
{
    if (!running_)
        return false;
    // Strictly greater: a 100 ms timer is due at 101 ms elapsed, not at 100.
    return double(interval_) < ElapsedTicks(startTick_, CurrentTick());
}

void TOneShotPoolTimer::Check()
{
    if (!Due())
        return;
    // Stopped first so a Check reached again during the callback finds it not due.
    Stop();
    try {
        Fire();
    } catch (...) {
        MarkFinished();
        throw;
    }
    MarkFinished();
}

void TDelayPoolTimer::Check()
{
    if (!Due())
        return;
    Stop();
    try {
        Fire();
    } catch (...) {
        // A throwing callback still leaves the timer scheduled again.
        StartIfStopped();
        throw;
    }
    // The next period counts from the end of the callback; a timer killed inside it stays dead.
    StartIfStopped();
}

TTimerPool::TTimerPool() = default;

TTimerPool::~TTimerPool()
{
    for (auto& [h, t] : timers_) {
        t->Stop();
        t->MarkFinished();
    }
}

// Handles count down from 9999, each one below the smallest in use, with the smallest capped at
// 32000. Once the smallest is 0 or less, the next is one above the largest. Calling this does not
// reserve the handle.
int TTimerPool::NewHandle()
{
    int result;
    if (timers_.empty()) {
        result = 9999;
    } else {
        int smallest = std::min(timers_.begin()->first, 32000);
        int largest = std::max(timers_.rbegin()->first, 0);
        result = smallest > 0 ? smallest - 1 : largest + 1;
    }
    lastHandle_ = result;
    return result;
}

int TTimerPool::add(std::unique_ptr<TPoolTimer> timer)
{
    TPoolTimer* t = timer.get();
    timers_[t->Handle()] = std::move(timer);
    t->Start();
    return t->Handle();
}

int TTimerPool::AddOneShot(int interval, const void* owner, TPoolTimerCallback callback)
{
    int h = NewHandle();
    return add(std::make_unique<TOneShotPoolTimer>(h, interval, owner, std::move(callback)));
}

int TTimerPool::AddDelay(int interval, const void* owner, TPoolTimerCallback callback)
{
    int h = NewHandle();
    return add(std::make_unique<TDelayPoolTimer>(h, interval, owner, std::move(callback)));
}

TPoolTimer* TTimerPool::Find(int handle) const
{
    auto it = timers_.find(handle);
    return it == timers_.end() ? nullptr : it->second.get();
}

void TTimerPool::Kill(const void* owner, int handle)
{
    TPoolTimer* t = Find(handle);
    // A wrong owner or unknown handle does nothing. A killed timer keeps its map entry and handle
    // until Tick erases it.
    if (t && t->Owner() == owner) {
        t->Stop();
        t->MarkFinished();
    }
}

void TTimerPool::Tick()
{
    // Walk from the highest handle down; callbacks may add or remove timers, so the
    // position is re-found by handle rather than kept as an index into the container.
    if (timers_.empty())
        return;
    auto it = timers_.end();
    --it;
    int handle = it->first;
    for (;;) {
        auto cur = timers_.find(handle);
        if (cur != timers_.end()) {
            // Finished timers are erased only here.
            if (cur->second->Finished())
                timers_.erase(cur);
            else
                cur->second->Check();
        }
        // The next lower handle still in the pool.
        auto next = timers_.lower_bound(handle);
        if (next == timers_.begin())
            break;
        --next;
        handle = next->first;
    }
}

TTimerPool* TimerPool()
{
    // After shutdown this stays null rather than building a new pool.
    if (!poolInstance() && !poolShutDown())
        poolInstance() = std::make_unique<TTimerPool>();
    return poolInstance().get();
}

void ShutdownTimerPool()
{
    poolShutDown() = true;
    poolInstance().reset();
}

} // namespace mirel
