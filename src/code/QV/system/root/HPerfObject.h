// HPerfObject: the stopwatch that page templates reach as "System.Perf",
// one per process so that readings taken on different pages of one request
// (includes, error pages) measure the same run.
#pragma once

#include "TXTools/logs/HPerfCounter.h"
#include "objects/model/HObject.h"

class HPerfObject : public HObject {
public:
    // "Start": restarts (null); "Update": seconds since the previous
    // update; "Elapse": seconds from the start to the last update, without
    // a new reading. Other names: null.
    const HValue* Call(const char* method, HArgs& args) override;

    static HPerfObject& GetProcessObject();

private:
    HPerfCounter m_start;
    HPerfCounter m_last;
    HPerfCounter m_previous;
    HValue m_result;
};
