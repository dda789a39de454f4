// Task activities (see DBTaskActivities.h).
#include "QVObject/db/tasks/DBTaskActivities.h"

#include <vector>

#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/comments/DBRecordCommentLogic.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/tasks/DBTaskRoot.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Thrown when a list or an activity cannot be created, or when a list refuses the new activity.
constexpr int kInconsistent = 101;
constexpr int kMissingObject = 501;

// Files the activity in one of the record's maps under its object id. The activity must already
// have its id, so AddTaskActivity calls this after adding it to the log. The back name is the
// relation through which the activity leads back to its record.
void AddToRecordList(HObject* record, const char* name, const char* backName, HObject* activity)
{
    HMap* list = InterfaceOf<HMap>(GetRelationObject(record, name, RELATION_MAP, backName, "DWordRelation"));
    if (!list || !list->Add(HValue().SetInt(static_cast<int32_t>(activity->GetID())), activity))
        HTHROW(HServerException, kInconsistent);
}

// Looks the log up without creating it, unlike the GetChildObject call in AddTaskActivity. The
// result is null when there is no task root or no log yet, and callers have to test for that.
HCollection* FindActivities(HObject* inner)
{
    auto* root = InterfaceOf<HTarget>(FindTaskRoot(inner));
    return root ? InterfaceOf<HCollection>(root->GetObject("Activities")) : nullptr;
}

} // namespace

// The checks run in a fixed order: a database without tasks returns quietly, even for a record
// number that does not exist, and only then does a missing record throw. Both come before anything
// is created, so neither case leaves a partial activity behind.
void AddTaskActivity(uint32_t did, int32_t number, const char* type, uint32_t commentID, const std::string& prevUser,
                     const std::string& prevStatus, const std::string& currUser, const std::string& currStatus)
{
    HObject* inner = GetDatabaseInner(did, 0);
    HObject* root = FindTaskRoot(inner);
    if (!root)
        return;
    HObject* record = FindRecordByNumber(inner, number);
    if (!record)
        HTHROW(HServerException, kMissingObject);
    auto* activities = InterfaceOf<HCollection>(GetChildObject(root, "Activities", IFACE_COLLECTION, "TreeSet"));
    HObject* activity = CreateObjectByClassName("Object", root);
    // The id is tested after Add because the record's maps use it as their key, and 0 is not
    // usable there.
    if (!activities || !activity || !activities->Add(activity) || activity->GetID() == 0)
        HTHROW(HServerException, kInconsistent);
    TouchMTime(activity, "CTime");
    SetUserIDAndName(activity, "UID", "Creator", nullptr, nullptr);
    activity->SetProperty("Type", type);
    // The type is compared without regard to case, so "task" also stores the workers and statuses
    // and enters the second list.
    const bool task = StrICmp(type, "Task") == 0;
    if (task) {
        activity->SetProperty("PrevUser", prevUser.c_str());
        activity->SetProperty("PrevStatus", prevStatus.c_str());
        activity->SetProperty("CurrUser", currUser.c_str());
        activity->SetProperty("CurrStatus", currStatus.c_str());
    }
    AddToRecordList(record, "ActivitiesSubset", "ActivityRecord", activity);
    if (task)
        AddToRecordList(record, "TaskActivitiesSubset", "TaskActivityRecord", activity);
    // A comment id that matches no comment of this record is not an error; the activity just stays
    // without the link.
    if (HObject* comment = FindRecordComment(inner, number, commentID))
        InterfaceOf<HTarget>(activity)->AddRelation("ActivityComment", comment, "Activity", RELATION_PEER);
}

void RemoveTaskActivity(HObject* inner, HObject* activity)
{
    // The log is not made here: that would switch tasks on.
    HCollection* activities = FindActivities(inner);
    // Membership is tested by id first, so an activity that is null or already gone from the log
    // is passed over.
    if (activities && activity && activities->ContainsID(activity->GetID()))
        activities->RemoveByID(activity->GetID());
}

void RemoveTaskActivities(HObject* inner)
{
    auto* root = InterfaceOf<HTarget>(FindTaskRoot(inner));
    if (root && root->GetObject("Activities"))
        root->RemoveObject("Activities");
}

// ActivitiesSubset alone is enough here, since AddTaskActivity files activities of both kinds in
// it. A record without that map has nothing to remove.
void RemoveRecordActivities(HObject* inner, HObject* record)
{
    auto* target = InterfaceOf<HTarget>(record);
    HObject* relation = target ? target->GetRelation("ActivitiesSubset", RELATION_MAP, nullptr) : nullptr;
    HMap* list = InterfaceOf<HMap>(relation);
    if (!list)
        return;
    // The members are copied before any is removed, because removing an activity also takes it out
    // of the map being walked, which would change the map under its iterator.
    std::vector<HObject*> owned;
    relation->SetProperty("CanIterate", HValue().SetInt(1));
    for (HIterator* walk = list->Iterate(); walk && walk->HasNext();)
        if (HObject* activity = walk->GetNext())
            owned.push_back(activity);
    for (HObject* activity : owned)
        RemoveTaskActivity(inner, activity);
}
