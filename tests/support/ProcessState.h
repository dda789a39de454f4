// What another process is doing, as Linux reports it in /proc/<pid>/stat:
// lets a test wait until a process it started (or its parent) has reached
// a wait, instead of guessing how long that takes.
#pragma once

#include <sys/types.h>

// The state letter of the process ('R' running, 'S' sleeping, 'D' in the
// kernel, ...); 0 when there is no such process.
char ProcessState(pid_t process);
// Returns once the process sleeps (state 'S'); false when it is gone first.
// A process blocked in a wait, a sleep or a blocking lock sleeps.
bool WaitUntilSleeping(pid_t process);
