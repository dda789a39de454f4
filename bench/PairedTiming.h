// Times two pieces of the same work in turns within one process, so that
// both see the same machine load, caches and heap state: the iteration time
// is the first one's, the "plain_ms" counter the second's per iteration and
// "vs_plain" their ratio, the cost of our layer over the baseline.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

template <class OurWork, class PlainWork>
void ComparePaired(benchmark::State& state, int64_t itemsPerRun, OurWork ours, PlainWork plain)
{
    using Clock = std::chrono::steady_clock;
    double ourSeconds = 0;
    double plainSeconds = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        ours();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        ourSeconds += seconds;
        start = Clock::now();
        plain();
        plainSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * itemsPerRun);
    state.counters["plain_ms"] = plainSeconds * 1000 / static_cast<double>(state.iterations());
    state.counters["vs_plain"] = ourSeconds / plainSeconds;
}
