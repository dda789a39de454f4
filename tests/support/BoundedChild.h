// Runs a test body in a forked child that is killed when its resident size
// grows by more than a budget beyond the test process's own, or when it runs
// past a time limit, so that a runaway loop or allocation fails
// its test instead of hanging the suite or exhausting the machine. Memory is
// watched as the child's resident size rather than by setrlimit, which the
// address sanitizer's reserved shadow memory would trip at once.
#pragma once

#include <cstdint>
#include <functional>

// The child's exit code (body's result); kBoundedChildOutOfMemory or
// kBoundedChildOutOfTime when it was killed for that; minus the signal
// number when a signal ended it otherwise; -1000 when it could not be run.
constexpr int kBoundedChildOutOfMemory = -2000;
constexpr int kBoundedChildOutOfTime = -2001;
int RunBoundedChild(int64_t maxGrowthBytes, int seconds, const std::function<int()>& body);
