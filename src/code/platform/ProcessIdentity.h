// Telling one process from another that later got the same id: a process is
// known by its id together with its start time (clock ticks since boot, from
// /proc/<pid>/stat) and its executable file.
#pragma once

#include <cstdint>
#include <sys/types.h>

// The start time of process pid; false when there is no such process.
bool GetProcessStartTime(pid_t pid, uint64_t& ticks);
// Whether process pid runs the same executable file as the calling process.
bool RunsSameExecutable(pid_t pid);
