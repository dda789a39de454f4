// Test fixture of the task settings and steps: the one database with a
// worker (User), status (Select), subject (String), starting and deadline
// (Date) field and a memo, its tasks set up by the owner with the second
// user and the group "sales" as workers and the statuses "todo" and
// "doing" (working) and "done" (finished).
#pragma once

#include "db/DesignRightTestSupport.h"
#include "QVObject/db/tasks/DBTaskRoot.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/db/tasks/DBTaskSettings.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"

class DBTaskTest : public DBDesignRightTest {
protected:
    void SetUp() override
    {
        DBDesignRightTest::SetUp();
        ids.worker = NewField("User")->GetID();
        ids.status = NewField("Select")->GetID();
        ids.subject = NewField("String")->GetID();
        ids.starting = NewField("Date")->GetID();
        ids.deadline = NewField("Date")->GetID();
        memo = NewField("String")->GetID();
        SetupTasks(did, ids, false);
        SetTaskWorkers(did, {second->GetID(), sales->GetID()});
        SetTaskStatuses(did, "todo\ndoing", "done");
    }
    void TearDown() override
    {
        GetDBTaskHooks() = HDBTaskHooks();
        DBDesignRightTest::TearDown();
    }
    HObject* Root() { return FindTaskRoot(inner); }
    HObject* Status(const char* name) { return FindStatusEntry(GetStatusMap(Root()), name); }
    HDBField* Field(uint32_t id)
    {
        return dynamic_cast<HDBField*>(InterfaceOf<HCollection>(inner->GetObject("Fields"))->GetByID(id));
    }

    HDBTaskFieldIDs ids;
    uint32_t memo = 0;
};
