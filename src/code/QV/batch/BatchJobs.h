// The batch jobs of this library, entered into the server's job table.
#pragma once

class HCGIArgs;
class HServer;

// Registers every job under its command-line name.
void RegisterBatchJobs();

// The run of a job class: made with the job name and a log wait of 10
// seconds, run once, released.
template <class Job>
bool RunBatchJob(HServer& server, HCGIArgs& args, const char* jobName)
{
    Job job(jobName, 10);
    return job.Run(server, args);
}
