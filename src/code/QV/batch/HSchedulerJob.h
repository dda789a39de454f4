// HSchedulerJob: the job "scheduler", which the system timer starts once a
// minute (one cron line, see the README). It reads every scheduler entry
// file and starts, for each entry whose time fields hold the present minute,
// this program as "-x <job> <arguments>": directly, with an argument vector
// and no shell, so nothing stored in an entry can become a command. In cloud
// mode it also starts the timed tasks ("-x task") every minute. It waits
// for the jobs it started; it fails when an entry is refused or a job failed.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "QV/batch/HBatchCommandBase.h"

class HSchedulerJob : public HBatchCommandBase {
public:
    HSchedulerJob(const char* name, int openWaitSeconds);

    bool Execute(HServer& server, HCGIArgs& args) override;

    // The argument vector of a stored argument text: pieces between blanks,
    // values that the text's writer single-quoted unquoted again.
    static std::vector<std::string> SplitArguments(const std::string& text);

private:
    // The entries of one file due at minute; false when one is refused.
    bool CollectDueJobs(const std::string& jobName, const std::string& path, const struct tm& minute,
                        std::vector<std::vector<std::string>>& due);
};
