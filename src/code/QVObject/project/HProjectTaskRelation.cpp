// Date-ordered task lists (see HProjectTaskRelation.h).
#include "QVObject/project/HProjectTaskRelation.h"

#include "objects/model/HCollectionItem.h"

// Keeps the list sorted by insertion alone: a walk from the head, passing over entries that do not
// load, finds where the new task belongs.
int HProjectTaskRelation::Add(HObject* object)
{
    if (!object)
        return 0;
    const HValue setDate = *object->GetProperty("SetDate");
    const HValue endDate = *object->GetProperty("EndDate");
    Position position = GetMembers().GetHeadPosition();
    for (; position; position = position->pNext) {
        HPersist* task = MemberList::ItemAt(position)->GetObject(GetStore());
        if (!task)
            continue;
        const int bySetDate = task->GetProperty("SetDate")->Compare(setDate);
        // A new task of 3 to 8 May passes one of the same dates and stops at 3 to 9 May.
        if (bySetDate > 0 || (bySetDate == 0 && task->GetProperty("EndDate")->Compare(endDate) > 0))
            break;
    }
    return InsertObject(position, object);
}
