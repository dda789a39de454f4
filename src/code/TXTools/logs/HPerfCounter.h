// HPerfCounter: one reading of the monotonic high-resolution clock, for
// measuring elapsed time inside a process.
#pragma once

#include <cstdint>

class HPerfCounter {
public:
    void Start();
    // Seconds from an earlier reading to this one.
    double SecondsSince(const HPerfCounter& earlier) const;

private:
    int64_t m_reading = 0;  // nanoseconds of CLOCK_MONOTONIC
};
