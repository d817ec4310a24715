#pragma once
// Small pieces shared by the model editor's windows and the model sections: the thread
// that paces animation playback, the file drag object and small value routines.
// StrToFloatDef and NonDigitPrefix live in StrUtils.h; the tree-view state in CtrlsExQt.h.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "orvik/foundation/core/OrvikTypes.h"
#include "orvik/foundation/core/StrUtils.h"

namespace orvik {

// 1.0 for values >= 0 (zero included), else -1.0.
inline long double RealSign(double value) { return value >= 0 ? 1.0L : -1.0L; }

// The rectangle with left/right and top/bottom exchanged where they run backwards.
TRect NormalizeRect(const TRect& rect);

// Carries the dragged model file's full path from the model library viewer.
struct TFileDragObject {
    std::string FileName;
};

// A worker that sleeps, hands a tick to the main thread and adjusts its sleep by 1 ms a
// cycle until a whole cycle lasts TargetInterval milliseconds.
//
// The tick is handed over through Post, which must run the call it is given on the main
// thread (the Qt side posts it to the event loop); the worker waits for it to finish.
// The thread starts suspended. Destroying it ends the loop, also from a suspended state or
// while a tick waits for the main thread; no tick reaches OnTick afterwards.
class TAnimationTimerThread {
public:
    using TTickEvent = std::function<void(TAnimationTimerThread* sender)>;
    using TPost = std::function<void(std::function<void()> call)>;
    // The millisecond clock (wraps at 2^32) and the sleep; replaceable for tests.
    using TClock = std::function<std::uint32_t()>;
    using TSleep = std::function<void(int ms)>;

    explicit TAnimationTimerThread(TPost post, TClock clock = {}, TSleep sleep = {});
    ~TAnimationTimerThread();
    TAnimationTimerThread(const TAnimationTimerThread&) = delete;
    TAnimationTimerThread& operator=(const TAnimationTimerThread&) = delete;

    // Resumes on true, suspends on false; nothing when unchanged.
    void SetEnabled(bool value);
    bool Enabled() const { return enabled_; }
    // How often the thread was resumed.
    int ResumeCount() const { return resumeCount_; }

    // Set and read on the main thread only.
    void SetOnTick(TTickEvent handler);

    std::atomic<std::int32_t> SleepInterval{0};
    std::atomic<std::int32_t> TargetInterval{0};

    // Ends the loop at its next test; the thread object stays until destroyed.
    void Terminate();
    bool Terminated() const;

    // One cycle's adjustment: the sleep grows by 1 while the measured cycle (t0 to t1,
    // across a wrap of the clock) is shorter than the target, shrinks by 1 while it is
    // longer, and never goes below 0.
    static std::int32_t NextSleepInterval(std::int32_t sleep, std::uint32_t t0, std::uint32_t t1, std::int32_t target);

    // The process's millisecond clock.
    static std::uint32_t MilliClock();

private:
    struct State;
    void execute();
    // Waits while suspended; false once terminated.
    bool waitWhileSuspended();

    std::shared_ptr<State> state_;
    TPost post_;
    TClock clock_;
    TSleep sleep_;
    bool enabled_ = false;
    int resumeCount_ = 0;
    std::thread thread_;
};

} // namespace orvik
