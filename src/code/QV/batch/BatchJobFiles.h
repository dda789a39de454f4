// The files through which batch job processes meet: the job log that a
// running job holds open exclusively, its stop file "<name>.end" beside it,
// and the maintenance file. Used by the job base, the scheduler and system
// administration.
#pragma once

#include "TXTools/strings/HBasicString.h"

// <user directory>tx5/log/sched/dynamic.
void GetDefaultLogFolder(HBasicString<>& out);
// The default folder, "/", name and ".log"; the folder made when create.
void MakeTaskLogPath(const char* name, HBasicString<>& out, bool create);
// <user directory>tx5/data, where the maintenance file lies.
void GetMaintenanceDataFolder(HBasicString<>& out);
// Whether a process holds the job log (a path, or a job name) exclusively.
bool IsJobRunning(const char* pathOrName);
// For "systemtask:<log path>" owner texts; false for any other text.
bool IsSystemTaskRunning(const char* owner);
// Creates the stop file of the job that holds logPath and waits up to
// seconds (not at all for 0, without end below 0) for the job to remove it.
// False when nobody runs the job, a stop file is already there, it cannot
// be made, or the job did not answer in time.
bool RequestJobStop(const char* logPath, int seconds);
bool StopSystemTask(const char* owner, int seconds);
// Waits ms milliseconds; true (a console process has no messages).
bool PumpMessages(int ms);
// Ends the maintenance window whoever set it: "maint.bak" put back, or the
// file deleted.
void ClearMaintenanceFile();
