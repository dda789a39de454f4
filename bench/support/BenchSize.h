// The size a benchmark works at: its full size, or, with QV_BENCH_SMOKE set
// in the environment, a small one, so that the tests can run every
// benchmark once in seconds and a benchmark that stops working fails them.
#pragma once

#include <cstdlib>

inline bool IsSmokeRun()
{
    static const bool smoke = std::getenv("QV_BENCH_SMOKE") != nullptr;
    return smoke;
}

template <class T>
T BenchSize(T full, T smoke)
{
    return IsSmokeRun() ? smoke : full;
}
