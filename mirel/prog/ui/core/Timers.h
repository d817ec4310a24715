#pragma once
// One process-wide pool of millisecond timers, all driven from a single 50 ms tick,
// instead of one window-system timer per small timer. The pool itself needs no
// window system: the GUI calls Tick every 50 ms (TTimerPoolDriver in TimersQt.h).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace mirel {

class TPoolTimer;
// Owner is the data part of the callback: only the owner may kill its timer.
using TPoolTimerCallback = std::function<void(TPoolTimer* sender, int handle)>;

class TPoolTimer {
public:
    TPoolTimer(int handle, int interval, const void* owner, TPoolTimerCallback callback)
        : handle_(handle), interval_(interval), owner_(owner), callback_(std::move(callback)) {}
    virtual ~TPoolTimer() = default;
    int Handle() const { return handle_; }
    int Interval() const { return interval_; }
    const void* Owner() const { return owner_; }
    bool Running() const { return running_; }
    bool Finished() const { return finished_; }
    std::uint32_t StartTick() const { return startTick_; }

    void Start();
    void StartIfStopped() { if (!running_) Start(); }
    void Stop() { running_ = false; }
    void MarkFinished() { finished_ = true; }
    void Fire() { if (callback_) callback_(this, handle_); }
    bool Due() const;
    virtual void Check() {}

private:
    int handle_;
    int interval_;
    const void* owner_;
    TPoolTimerCallback callback_;
    bool running_ = false;
    std::uint32_t startTick_ = 0;
    bool finished_ = false;
};

class TOneShotPoolTimer : public TPoolTimer {
public:
    using TPoolTimer::TPoolTimer;
    void Check() override;
};

class TDelayPoolTimer : public TPoolTimer {
public:
    using TPoolTimer::TPoolTimer;
    void Check() override;
};

// Elapsed milliseconds between two readings of a 32-bit tick counter that may have wrapped.
double ElapsedTicks(std::uint32_t start, std::uint32_t now);

class TTimerPool {
public:
    TTimerPool();
    ~TTimerPool();
    TTimerPool(const TTimerPool&) = delete;
    TTimerPool& operator=(const TTimerPool&) = delete;

    int AddOneShot(int interval, const void* owner, TPoolTimerCallback callback);
    int AddDelay(int interval, const void* owner, TPoolTimerCallback callback);
    void Kill(const void* owner, int handle);
    void Tick();

    int Count() const { return static_cast<int>(timers_.size()); }
    TPoolTimer* Find(int handle) const;
    int LastHandle() const { return lastHandle_; }
    int NewHandle();

private:
    int add(std::unique_ptr<TPoolTimer> timer);
    // Sorted by handle: lookups by handle stay logarithmic however many timers run.
    std::map<int, std::unique_ptr<TPoolTimer>> timers_;
    int lastHandle_ = 0;
};

// The process-wide pool; null after ShutdownTimerPool at program end.
TTimerPool* TimerPool();
void ShutdownTimerPool();

// The millisecond tick counter the pool measures with (the monotonic clock, wrapping at
// 2^32 like the system tick count). Tests replace it.
using TTickSource = std::function<std::uint32_t()>;
std::uint32_t CurrentTick();
void SetTickSource(TTickSource source); // empty restores the real clock

class ETimerPoolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace mirel
