// How quickly console output reaches the run window: the round trip of one line
// through a child on pipes, and the line handling of the run window's list.
#include "build-tool/Redirect.h"
#include "build-tool/RunLog.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <mutex>

using namespace tolvh2;

namespace {

class QueueCaller : public TMainThreadCaller {
public:
    void post(std::function<void()> fn) override
    {
        std::lock_guard lock(m_);
        q_.push_back(std::move(fn));
        cv_.notify_all();
    }
    void runOne()
    {
        std::function<void()> fn;
        {
            std::unique_lock lock(m_);
            cv_.wait(lock, [&] { return !q_.empty(); });
            fn = std::move(q_.front());
            q_.pop_front();
        }
        fn();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> q_;
};

// A line typed into the child comes back as output: the delay the user sees.
void BM_RedirectorLineRoundTrip(benchmark::State& state)
{
    QueueCaller caller;
    TRedirector r(caller);
    std::size_t received = 0;
    r.OnStdOut = [&](TRedirector&, const std::uint8_t*, std::size_t n) { received += n; };
    r.SetCommandLine("cat");
    r.Execute();
    for (auto _ : state) {
        std::size_t want = received + 6;
        r.SendText("hello\n");
        while (received < want)
            caller.runOne();
    }
    r.Terminate(0);
    while (r.IsActive())
        caller.runOne();
}
BENCHMARK(BM_RedirectorLineRoundTrip)->Unit(benchmark::kMicrosecond);

// Compiler output in small chunks with tabs and CR LF line ends.
void BM_RunLogAppend(benchmark::State& state)
{
    const std::string chunk = "Processing\tportal\t42\r\nleaf 17 of 2048\r\n";
    for (auto _ : state) {
        TRunLog log;
        for (int i = 0; i < 1000; ++i)
            log.AppendOutput(chunk);
        benchmark::DoNotOptimize(log.items.data());
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_RunLogAppend)->Unit(benchmark::kMicrosecond);

} // namespace
