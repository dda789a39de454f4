// The request gate: every page request holds a shared lock on "maint.gate"
// of the data folder from just before its maintenance check until its
// process ends, so a batch job that has put its window in force can wait
// for the requests that passed the check before it (and may still commit)
// to finish before it touches a store. A request that starts later sees the
// window and is refused.
#pragma once

// Takes the shared lock for this process (once; kept until the process
// ends). A gate that cannot be opened lets the request through ungated.
void EnterRequestGate(const char* dataDirectory);
// Waits until no other process holds the gate, at most seconds; false when
// requests still hold it then. A process that holds the gate itself (a job
// run inside a request) does not wait for itself.
bool WaitForGatedRequests(const char* dataDirectory, int seconds);
