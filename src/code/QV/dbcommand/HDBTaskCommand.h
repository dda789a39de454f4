// HDBTaskCommand: the command object "Task", one method per action of a
// database's task-list pages: switching task management on and off,
// finishing and resuming, the status and worker settings, handling one
// task, and the task counts. The task logic checks the design right (or,
// for a handled task, the record's rights); every settings change also
// needs a form post of the session.
#pragma once

#include "QV/command/HCommandBase.h"

class HDBTaskCommand : public HCommandBase {
public:
    ~HDBTaskCommand() override = default;
    const HValue* Call(const char* method, HArgs& args) override;

    const HValue* SetEnable(HArgs& args);
    const HValue* SetDisable(HArgs& args);
    const HValue* SetFinish(HArgs& args);
    const HValue* SetResume(HArgs& args);
    const HValue* CreateTaskField(HArgs& args);
    const HValue* SetTaskDetail(HArgs& args);
    const HValue* Handle(HArgs& args);
    const HValue* ModifyStatusDetail(HArgs& args);
    const HValue* SetStatusOptions(HArgs& args);
    const HValue* SetStatusDefault(HArgs& args);
    const HValue* SetWorkerOptions(HArgs& args);
    const HValue* SetWorkerDefault(HArgs& args);
    const HValue* GetTaskDatabases(HArgs& args);
    const HValue* GetTaskCount(HArgs& args);
    const HValue* GetTaskCountByDate(HArgs& args);
    const HValue* GetActivityRowSet(HArgs& args);
};
