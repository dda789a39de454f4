// Task steps (see DBTaskSteps.h).
#include "QVObject/db/tasks/DBTaskSteps.h"

#include <vector>

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/db/access/HDBBaseAccess.h"
#include "QVObject/db/access/HDBRecordRights.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/comments/DBRecordCommentLogic.h"
#include "QVObject/db/editors/DBRecordEditor.h"
#include "QVObject/db/editors/DBValueEditor.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/records/DBRecordReplacer.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/tasks/DBTaskActivities.h"
#include "QVObject/db/tasks/DBTaskRoot.h"
#include "QVObject/db/tasks/DBTaskWorkers.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kMissingObject = 501;
constexpr int kInconsistent = 101;
constexpr int32_t kHandledKept = 100;

std::string FieldText(HObject* root, HObject* record, const char* relation)
{
    HDBField* field = FindTaskField(root, relation);
    auto* values = InterfaceOf<HRecord>(record);
    const HValue* value = field && values ? values->GetValue(field->GetID()) : nullptr;
    const char* text = value && value->GetTag() == HValue::kString ? value->GetString() : nullptr;
    return text ? text : "";
}

HValue TextOf(const std::string& text)
{
    return HValue().SetString(text.c_str());
}

bool IsGiven(const HValue& value)
{
    return value.GetTag() != HValue::kEmpty;
}

std::string GivenText(const HValue& value)
{
    const char* text = value.GetTag() == HValue::kString ? value.GetString() : nullptr;
    return text ? text : "";
}

// The record at the end of the user's handled list, the oldest going
// beyond the last 100.
void NoteHandled(HObject* root, HObject* record, uint32_t userID)
{
    HMap* users = InterfaceOf<HMap>(GetChildObject(root, "Users", IFACE_MAP, "DWordMap"));
    if (!users)
        HTHROW(HServerException, kInconsistent);
    const HValue key = IdValue(userID);
    HObject* user = users->Lookup(key);
    if (!user) {
        user = CreateObjectByClassName("Object", root);
        if (!user || !users->Add(key, user))
            HTHROW(HServerException, kInconsistent);
    }
    auto* handled = InterfaceOf<HCollection>(
        GetRelationObject(user, "HandleRecords", RELATION_MUTUAL_LIST, "HandleUsers", "Relation"));
    GetRelationObject(record, "HandleUsers", RELATION_MUTUAL_LIST, "HandleRecords", "Relation");
    if (!handled)
        HTHROW(HServerException, kInconsistent);
    handled->Remove(record);
    while (handled->GetCount() >= kHandledKept)
        handled->RemoveHead();
    if (!handled->AddTail(record))
        HTHROW(HServerException, kInconsistent);
}

} // namespace

void ReadTaskValues(HObject* inner, HObject* record, HValue& worker, HValue& status, HValue* deadline)
{
    HObject* root = FindTaskRoot(inner);
    if (!root || !record)
        return;
    worker = TextOf(FieldText(root, record, "WorkerField"));
    status = TextOf(FieldText(root, record, "StatusField"));
    if (HDBField* field = deadline ? FindTaskField(root, "DeadlineField") : nullptr)
        *deadline = *InterfaceOf<HRecord>(record)->GetValue(field->GetID());
}

bool UpdateTaskAfterEdit(uint32_t did, int32_t number, int handled, uint32_t commentID, const HValue& oldWorker,
                         const HValue& oldStatus)
{
    HObject* inner = GetDatabaseInner(did, 0);
    HObject* root = FindTaskRoot(inner);
    if (!root)
        return false;
    HObject* record = FindRecordByNumber(inner, number);
    if (!record)
        HTHROW(HServerException, kMissingObject);
    const std::string worker = FieldText(root, record, "WorkerField");
    const std::string status = FieldText(root, record, "StatusField");
    const bool workerChanged = !IsGiven(oldWorker) || GivenText(oldWorker) != worker;
    const bool statusChanged = !IsGiven(oldStatus) || GivenText(oldStatus) != status;
    if ((!workerChanged && !statusChanged) || (worker.empty() && status.empty())) {
        if (commentID != 0)
            AddTaskActivity(did, number, "Comment", commentID, {}, {}, {}, {});
    } else {
        const std::string previousWorker = handled && IsGiven(oldWorker) ? GivenText(oldWorker) : std::string();
        const std::string previousStatus = handled && IsGiven(oldStatus) ? GivenText(oldStatus) : std::string();
        AddTaskActivity(did, number, "Task", commentID, previousWorker, previousStatus, worker, status);
    }
    if (!workerChanged && !statusChanged)
        return false;
    BindTaskWorker(root, record);
    const bool notify =
        workerChanged && GetTaskWorkersOf(inner, record) != 0 && IsActiveStatus(root, status.c_str());
    if (handled && LoginUserID() != 0)
        NoteHandled(root, record, LoginUserID());
    return notify;
}

bool UpdateTaskAfterAdd(uint32_t did, int32_t number, uint32_t commentID)
{
    return UpdateTaskAfterEdit(did, number, 0, commentID, HValue(), HValue());
}

void ProceedTask(uint32_t did, int32_t number, const std::string& comment, const HProperties& parameters,
                 HUploadedFile* upload)
{
    HObject* inner = GetDatabaseInner(did, 0);
    HObject* root = FindTaskRoot(inner);
    if (!root)
        return;
    HDBRecord* record = FindRecordByNumber(inner, number);
    if (!record)
        HTHROW(HServerException, kMissingObject);
    // The editor's own checks, before the comment is written: a refused
    // step leaves no comment behind.
    RequireRecordRight(did, HDBBaseAccess::kWrite, record);
    const char* session = ArgumentValue(parameters, "SSID").GetText();
    record->CheckEditLock(session ? session : "");
    uint32_t commentID = 0;
    if (upload || !CommentDraftFileIDs(parameters).empty() || !comment.empty()) {
        // The task activity carries the comment.
        commentID = AddRecordComment(did, number, comment, parameters, ArgumentIDs(parameters, "TUID"), true, 0,
                                     upload);
        // Writing the comment may have opened the database's store again,
        // freeing the objects loaded before it.
        inner = GetDatabaseInner(did, 0);
        root = FindTaskRoot(inner);
        record = FindRecordByNumber(inner, number);
        if (!root || !record)
            HTHROW(HServerException, kMissingObject);
    }
    std::vector<uint32_t> fieldIDs;
    HObject* entry =
        FindStatusEntry(InterfaceOf<HTarget>(root)->GetObject("Statuses"), FieldText(root, record, "StatusField").c_str());
    auto* inputs = entry ? InterfaceOf<HCollection>(InterfaceOf<HTarget>(entry)->GetRelation("InputFields")) : nullptr;
    if (entry) {
        for (HIterator* walk = inputs ? inputs->GetIterator() : nullptr; walk && walk->HasNext();)
            if (HObject* field = walk->GetNext())
                fieldIDs.push_back(field->GetID());
    } else {
        for (const char* relation : {"StatusField", "WorkerField"})
            if (HDBField* field = FindTaskField(root, relation))
                fieldIDs.push_back(field->GetID());
    }
    const uint32_t login = LoginUserID();
    const int handled = login != 0 && GetTaskWorkersOf(inner, record) == login ? 1 : 0;
    HDBVantoRecordEditor(did, parameters).EditRecord(number, &fieldIDs, handled, commentID);
}

void BindTaskHooks()
{
    HDBRecordEditorHooks& hooks = GetDBRecordEditorHooks();
    hooks.keepTaskValues = [](HObject* inner, HObject* record, HValue& worker, HValue& status) {
        ReadTaskValues(inner, record, worker, status);
    };
    hooks.taskAfterAdd = &UpdateTaskAfterAdd;
    hooks.taskAfterEdit = &UpdateTaskAfterEdit;
    hooks.taskWorkersOf = &TaskWorkersOf;
    hooks.removeRecordActivities = &RemoveRecordActivities;
    HDBRecordReplaceHooks& replace = GetDBRecordReplaceHooks();
    replace.keepTaskValues = hooks.keepTaskValues;
    replace.taskAfterEdit = &UpdateTaskAfterEdit;
}
