// Record comments (see HDBRecordComments.h).
#include "QVObject/db/comments/HDBRecordComments.h"

#include "QVObject/db/catalogue/DBChildSettings.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HMap.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Keeps a record's comments as a list in the order they were added, with helpers that reach the
// list and its number map from the record. GetComments and GetCommentNumbers make what is missing,
// while the Find functions return null and leave the record unchanged. The list does not look
// after the number map, the time index or the files; HDBRecordCommentEditor does that around its
// calls.
constexpr int kWrongClass = 502;

} // namespace

HObject* HDBRecordComments::GetObject(const char* name)
{
    // Worked out at each call and not stored, so it cannot go stale after a removal.
    return StrICmp(name, "LatestComment") == 0 ? GetLatestComment() : nullptr;
}

uint32_t HDBRecordComments::AddComment(int32_t number, const char* text, int32_t reply)
{
    auto* comment = dynamic_cast<HDBRecordComment*>(CreateObjectByClassName(HDBRecordComment::kClassName, this));
    if (!comment || !AddTail(comment))
        HTHROW(HServerException, kWrongClass);
    comment->SetProperty("Number", number);
    SetUserIDAndName(comment, "UID", "Creator", nullptr, nullptr);
    // The editor files the record in the comment time index under this time, so it must be set
    // before the comment is handed back.
    TouchMTime(comment, "CTime");
    comment->SetProperty("Comment", text ? text : "");
    comment->SetProperty("Reply", reply);
    return comment->GetID();
}

void HDBRecordComments::RemoveComment(uint32_t id)
{
    // An id that is not in the list is ignored without an error; a caller that has to report it
    // checks first, as the editor's DeleteComment does.
    if (id != 0 && ContainsID(id))
        RemoveByID(id);
}

HObject* HDBRecordComments::GetLatestComment()
{
    // AddComment appends at the tail, so the last member is the newest. An empty list gives null.
    return GetCount() > 0 ? GetTail() : nullptr;
}

HDBRecordComments* GetComments(HObject* record)
{
    auto* comments = dynamic_cast<HDBRecordComments*>(
        GetChildObject(record, "Comments", IFACE_COLLECTION, HDBRecordComments::kClassName));
    if (!comments)
        HTHROW(HServerException, kWrongClass);
    return comments;
}

HDBRecordComments* FindRecordComments(HObject* record)
{
    return FindChildOfClass<HDBRecordComments>(record, "Comments");
}

HDBRecordComments* FindRecordCommentsByNumber(uint32_t did, int32_t number)
{
    HObject* record = FindRecordByNumber(GetDatabaseInner(did, 1), number);
    return record ? FindRecordComments(record) : nullptr;
}

HMap* GetCommentNumbers(HObject* object)
{
    return InterfaceOf<HMap>(GetRelationObject(object, "CommentNumbers", RELATION_MAP, "Record", "DWordRelation"));
}

HMap* FindCommentNumbers(HObject* object)
{
    auto* target = InterfaceOf<HTarget>(object);
    return InterfaceOf<HMap>(target ? target->GetRelation("CommentNumbers", RELATION_MAP, nullptr) : nullptr);
}

void AddCommentNumbers(HObject* object, HObject* comments)
{
    HMap* numbers = GetCommentNumbers(object);
    if (!numbers)
        HTHROW(HServerException, kWrongClass);
    EveryCollectionMember(comments, [&](HObject* comment) {
        // The key is an integer value, the same form the editor uses when it adds or removes a
        // number.
        numbers->Add(HValue().SetInt(comment->GetProperty("Number")->GetInt()), comment);
    });
}
