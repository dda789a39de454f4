// The task lists and counts: which request asks for a task list, the
// search conditions a task list adds to the search draft, and per user
// (workers found by id, DBTaskWorkers.h) how many tasks he has, how many
// have started, how many are due on a day, and the databases he works in.
// Each answers nothing (0, an empty list) for a guest, and counts only
// through task fields the acting user may read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QVObject/common/HCommand.h"
#include "TXTools/values/HDate.h"

class HObject;
class HDBSearchDraft;
class HProperties;

// The request's database ("DID") has tasks and its "QID" is neither empty
// nor "all" (ASCII case ignored).
bool IsTaskListQuery(const HProperties& parameters);
// The request's database ("DID") has tasks and its "QID" is "all" (ASCII
// case ignored): the task list of every worker.
bool IsTaskQueryAll(const HProperties& parameters);
// The status names in map order, working and finished.
void CollectStatusNames(uint32_t did, std::vector<std::string>& working, std::vector<std::string>& finished);
// The task list's filters "UID", "UText", "Status", "SText", "SDate",
// "EDate" and "Starting" of the parameters as conditions of the draft.
void AddTaskFilterToDraft(uint32_t did, HDBSearchDraft& draft, const HProperties& parameters);
// A task search: the worker as a user id ("no": tasks without one) or,
// without it, as a name; the status "no" (none), "a" (the working ones) or
// "d" (the finished ones), or else a status name; the deadline's first
// and last day (None: open); whether only started tasks count.
struct HDBTaskSearch {
    std::string worker;
    std::string workerText;
    std::string status;
    std::string statusText;
    HDate from = HDate::None();
    HDate to = HDate::None();
    bool starting = false;
};
// The draft emptied, then holding the task search of the database's inner
// object (nothing for a database without tasks).
void MakeTaskSimpleSearchDraft(HObject* inner, HDBSearchDraft& draft, const HDBTaskSearch& search);

// The user's tasks in a working status (or one without an entry); with
// started only those whose starting date is not after today.
int32_t GetTaskCount(uint32_t did, uint32_t userID, bool started = true);
// For today the user's tasks due today or earlier, for another date those
// due that day; 0 for an invalid date.
int32_t CountTasksByDate(uint32_t did, uint32_t userID, const HDate& date);

// The databases a user (0: the logged-in one) works in: his worker
// object's and his groups' "Databases", each once, deleted ones left out,
// by id.
class HDBTaskDatabases : public HCommand {
public:
    void SetUser(uint32_t userID);
    int32_t GetCount() override;
    int IsEmpty() override { return GetCount() == 0; }
    int ContainsID(uint32_t id) override;
    HObject* GetByID(uint32_t id) override;
    HIterator* GetIterator() override;
    int HasNext() override;
    HObject* GetNext() override;

private:
    void Load();

    uint32_t m_userID = 0;
    bool m_loaded = false;
    std::vector<HObject*> m_databases;
    size_t m_index = 0;
};

HDBTaskDatabases* GetTaskDatabases(uint32_t userID);
