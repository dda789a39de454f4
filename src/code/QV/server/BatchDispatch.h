// The choice of the batch job named on a command line ("-x name", or "-csv")
// and the table of jobs. Jobs register by name; a name without a registered
// job runs nothing and ends with exit code 0.
#pragma once

class HServer;
class HCGIArgs;

// A job's run: true when it did its work. A job that fails sets the exit
// code itself.
using HBatchJobRun = bool (*)(HServer& server, HCGIArgs& args, const char* jobName);

// Adds or replaces the job of that name (ASCII case ignored).
void RegisterBatchJob(const char* name, HBatchJobRun run);
// Runs the job the request parameters name.
void RunBatchDispatch(HServer& server);
