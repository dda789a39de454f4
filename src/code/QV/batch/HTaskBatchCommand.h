// HTaskBatchCommand: the job "task", the installation's timed tasks. One run
// walks a fixed table of tasks; each decides from its own small state file
// (the time of its last run) whether it is due, so the job may be started as
// often as wanted and the scheduler starts it every minute. Each task runs
// with fresh stores: what one task leaves open or queued is closed or
// dropped before the next. The job never opens the maintenance window.
#pragma once

#include <cstdint>
#include <ctime>
#include <vector>

#include "QV/batch/HBatchCommandBase.h"

class HTaskBatchCommand : public HBatchCommandBase {
public:
    // A task's answer.
    enum Result { kFailed = 0, kRan = 1, kNotDue = 2 };

    struct Row {
        const char* module;
        const char* task;
        int (HTaskBatchCommand::*run)(HCGIArgs& args);
        int logSuccess;
        int result;
    };

    HTaskBatchCommand(const char* name, int openWaitSeconds);

    // Takes no options: everything after the job name is ignored.
    int ParseOptions(HCGIArgs& args) override;
    bool OpenLog() override;
    // True when no task failed; an exception of a task ends the run with
    // the row marked failed.
    bool Execute(HServer& server, HCGIArgs& args) override;
    // The system log entries of failed rows and of logged successes.
    void Finish() override;
    void GetLogFolder(HBasicString<>& out) override;

    const std::vector<Row>& GetRows() const { return m_rows; }

    // Due when now is before last (the clock went back) or last is before
    // the due point.
    static bool IsDue(time_t now, time_t last, time_t duePoint);

    int RunRemind(HCGIArgs& args);
    int RunPush(HCGIArgs& args);
    int RunMailAutoReceive(HCGIArgs& args);
    int RunAutoImportHoliday(HCGIArgs& args);
    int RunCleanup(HCGIArgs& args);

private:
    std::vector<Row> m_rows;
};
