// Setting up a database's tasks and changing their settings: the task
// fields, the workers (the worker field's "UIDs" and the root "DB"'s
// "TaskWorkers", one object per user or group id linking the databases he
// works in under "Databases", or "FinishDatabases" once their tasks are
// finished), the statuses (the status field's "Options", working ones
// first, and one entry each in "Statuses") with their flow, and the display
// options. Every operation needs the database's design right, checked
// before anything is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HObject;
class HProperties;

// What the task settings need of the server.
struct HDBTaskHooks {
    // qv.ini [UpperLimit] "CustomappTaskDatabaseCount"; unbound, 150.
    int32_t (*taskDatabaseLimit)() = nullptr;
};
HDBTaskHooks& GetDBTaskHooks();

struct HDBTaskFieldIDs {
    uint32_t worker = 0;
    uint32_t status = 0;
    uint32_t subject = 0;
    uint32_t starting = 0;
    uint32_t deadline = 0;
};

// Nothing when tasks are on and replace is not set. HServerException 10204
// without a worker, status or subject field; 501 for a field the database
// lacks or one of the wrong type (User, Select, String, Date, Date).
void SetupTasks(uint32_t did, const HDBTaskFieldIDs& fields, bool replace);
void RemoveTasks(uint32_t did);
void SetTasksFinished(uint32_t did, bool finished);
// HQVException 13995 when the worker works in as many running databases as
// the limit allows.
void AddTaskWorker(uint32_t did, uint32_t userOrGroupID);
// The worker field's "UIDs" := the ids; defaults that name users no longer
// among the workers go.
void SetTaskWorkers(uint32_t did, const std::vector<uint32_t>& ids);
// The ids of every "UID" parameter.
void SetTaskWorkersFromRequest(uint32_t did, const HProperties& parameters);
void RefreshTaskWorkers(uint32_t did);
// After an import from elsewhere: tasks on, no workers (their ids mean
// nothing here).
void ResetTasksAfterImport(uint32_t did);
// Lines of each text; HServerException 10204 when either gives no status
// that is more than blanks.
void SetTaskStatuses(uint32_t did, const std::string& working, const std::string& finished);
// From "StatusWorking" and "StatusDone".
void SetTaskStatusesFromRequest(uint32_t did, const HProperties& parameters);
// HQVException 13705 for a text that is not an option.
void SetDefaultStatus(uint32_t did, const std::string& status);
void SetDefaultWorker(uint32_t did, uint32_t userID);
// HServerException 501 for no such status or field; HQVException 13950
// when the fields leave out the status or the worker field. Nothing for a
// finished status.
void SetStatusFlow(uint32_t did, const std::string& status, const std::string& nextStatus,
                   const std::string& nextWorker, const std::vector<uint32_t>& fieldIDs);
void SetTaskDisplayOptions(uint32_t did, int32_t notifyWorkerNoValue, int32_t hideFlowRow);
// A new field of the type named so, under the name or the first free
// "<name> - <n>"; its id. HQVException 13702 for an unknown type.
uint32_t AddTaskField(uint32_t did, const char* typeName, const char* name);
// The handled-record lists (on import).
void RemoveTaskUsers(HObject* inner);
