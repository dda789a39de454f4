// Writing, reading and clearing the maintenance file "maint" of the data
// folder. Line 1 "Maintenance : File", line 2 the window
// "sh=HHsm=MMeh=HHem=MM", line 3 the message, line 4 "command=" and the owner
// when a batch job holds the window. A batch job's window (00:00-00:00) is in
// force all day; the file it replaced is kept in "maint.bak" and put back
// when the job's window ends.
//
// Every change is made under an exclusive lock on "maint.lock" and written
// as a new file renamed over the old one, so readers (the server's request
// stage among them) always see a whole file and never need to wait: a read
// under contention cannot miss the owner line.
#pragma once

#include "TXTools/strings/HBasicString.h"

// Writes a window. With an owner (a batch job) a window in force of another
// owner, or of the administrator without force, refuses with false; the four
// zeros are the all-day window, other times are checked. Without an owner
// (the administrator) a job's window in force refuses, and the times are
// always checked. Bad times throw HServerException: 10405 start, 10406 end,
// 10414 start not before end. retrySeconds is accepted for the callers'
// sake; the lock is waited for.
bool SetMaintWindow(const char* dataDirectory, int startHour, int startMinute, int endHour, int endMinute,
                    const char* text, const char* owner, int retrySeconds, bool force);
// Ends the window: restores "maint.bak" or deletes the file. Without force
// a job's window in force is left alone. False when there is no file.
bool WriteMaintFile(const char* dataDirectory, bool force, int retrySeconds);
// The owner text of a window in force; false when there is none.
bool ReadMaintCommand(const char* dataDirectory, HBasicString<>& out, int retrySeconds);
// The times (stored even when they are not valid) and the message; false
// without a file or a first line.
bool ReadMaintWindow(const char* dataDirectory, int& startHour, int& startMinute, int& endHour, int& endMinute,
                     HBasicString<>& text, int retrySeconds);
// A window in force whose owner text is exactly owner.
bool IsMaintOwnedBy(const char* dataDirectory, const char* owner);
// The server's test at the present local minute.
bool IsMaintenanceInForce(const char* dataDirectory);
