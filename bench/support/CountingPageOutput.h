// A page output that keeps nothing and only counts the bytes written: the
// list page benchmarks time the writing, not a sink.
#pragma once

#include <cstdint>

#include "TXTools/process/HPageOutput.h"

class HCountingPageOutput : public HPageOutput {
public:
    void Write(const char*, int length) override { bytes += length; }
    int64_t bytes = 0;
};
