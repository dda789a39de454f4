// RunDepthGuard: counts the blocks being run, across subroutine calls and
// includes and in both the parsed and the compiled form, so a template that
// recurses without end fails with HServerException 101 long before the
// stack runs out.
#pragma once

#include "TXTools/process/HException.h"
#include "script/ScriptErrors.h"

class RunDepthGuard {
public:
    static constexpr int kMaxDepth = 1024;
    RunDepthGuard()
    {
        if (s_depth >= kMaxDepth)
            HTHROW(HServerException, ScriptError::kInternal);
        ++s_depth;
    }
    ~RunDepthGuard() { --s_depth; }
    RunDepthGuard(const RunDepthGuard&) = delete;
    RunDepthGuard& operator=(const RunDepthGuard&) = delete;

private:
    static inline int s_depth = 0;
};
