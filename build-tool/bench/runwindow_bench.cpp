// The run window as a compiler's output reaches it: one unbroken line of hundreds of
// kilobytes to megabytes, in pieces as the pipe hands them over, each piece followed by the
// window's own work (layout and painting) before the next arrives.
#include "build-tool/BuildModel.h"
#include "build-tool/gui/TolvRun.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <string>

using namespace tolvh2;

namespace {

// Progress output without line ends: words, digits and now and then a tab.
std::string LineOf(std::size_t bytes)
{
    std::string s;
    s.reserve(bytes);
    for (std::size_t i = 0; s.size() < bytes; ++i)
        s += (i % 16 == 15) ? "leaf\t" : "portal " + std::to_string(i % 1000) + " ";
    s.resize(bytes);
    return s;
}

// args: the line's length, the piece size.
void BM_RunWindowOneLongLine(benchmark::State& state)
{
    const std::string line = LineOf(std::size_t(state.range(0)));
    const std::size_t piece = std::size_t(state.range(1));
    TBuildValues values;
    for (auto _ : state) {
        Tfrm_TolvRunLogWin run(values);
        run.resize(676, 372);
        run.show();
        QApplication::processEvents();
        for (std::size_t at = 0; at < line.size(); at += piece) {
            run.AppendOutput(line.substr(at, piece));
            QApplication::processEvents();
        }
        run.AppendOutput("\r\n");
        QApplication::processEvents();
        run.hide();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_RunWindowOneLongLine)
    ->Args({300 * 1024, 4096})
    ->Args({3 * 1024 * 1024, 4096})
    ->Args({3 * 1024 * 1024, 65536})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The same line through the lines alone (no window).
void BM_RunLogOneLongLine(benchmark::State& state)
{
    const std::string line = LineOf(std::size_t(state.range(0)));
    const std::size_t piece = std::size_t(state.range(1));
    for (auto _ : state) {
        TRunLog log;
        for (std::size_t at = 0; at < line.size(); at += piece)
            log.AppendOutput(std::string_view(line).substr(at, piece));
        benchmark::DoNotOptimize(log.items.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_RunLogOneLongLine)
    ->Args({300 * 1024, 4096})
    ->Args({3 * 1024 * 1024, 4096})
    ->Unit(benchmark::kMillisecond);

} // namespace
