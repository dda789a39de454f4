// Times two pieces of the same work in turns within one process, so that
// both see the same machine load, caches and heap state: the iteration time
// is the first one's, the "plain_ms" counter the second's per iteration and
// "vs_plain" their ratio, the cost of our layer over the baseline.
// "cpu_vs_plain" is the same ratio of the thread's CPU time: work that waits
// for the disk (a commit's fsync) adds the same wall time to both sides, and
// on a busy machine that wait varies more than the work itself.
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdint>

inline double ThreadCPUSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <class OurWork, class PlainWork>
void ComparePaired(benchmark::State& state, int64_t itemsPerRun, OurWork ours, PlainWork plain)
{
    using Clock = std::chrono::steady_clock;
    double ourSeconds = 0;
    double plainSeconds = 0;
    double ourCPUSeconds = 0;
    double plainCPUSeconds = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        double cpuStart = ThreadCPUSeconds();
        ours();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        ourSeconds += seconds;
        ourCPUSeconds += ThreadCPUSeconds() - cpuStart;
        start = Clock::now();
        cpuStart = ThreadCPUSeconds();
        plain();
        plainSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        plainCPUSeconds += ThreadCPUSeconds() - cpuStart;
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * itemsPerRun);
    state.counters["plain_ms"] = plainSeconds * 1000 / static_cast<double>(state.iterations());
    state.counters["vs_plain"] = ourSeconds / plainSeconds;
    state.counters["cpu_vs_plain"] = ourCPUSeconds / plainCPUSeconds;
}

// ComparePaired once both sides gave the same answer: otherwise the figures
// would compare different work, and the benchmark fails with that message.
template <class OurWork, class PlainWork>
void CompareChecked(benchmark::State& state, int64_t itemsPerRun, const char* mismatch, OurWork ours, PlainWork plain)
{
    if (ours() != plain()) {
        state.SkipWithError(mismatch);
        return;
    }
    ComparePaired(
        state, itemsPerRun, [&] { benchmark::DoNotOptimize(ours()); }, [&] { benchmark::DoNotOptimize(plain()); });
}
