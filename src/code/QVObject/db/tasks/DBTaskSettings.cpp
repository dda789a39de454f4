// Task set-up and settings (see DBTaskSettings.h).
#include "QVObject/db/tasks/DBTaskSettings.h"

#include <algorithm>

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/common/TextLines.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/fields/DBFieldDefinitions.h"
#include "QVObject/db/fields/DBFieldSettings.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "QVObject/db/tasks/DBTaskRoot.h"
#include "QVObject/db/tasks/DBTaskWorkers.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

constexpr int kMissingObject = 501;
constexpr int kInconsistent = 101;
constexpr int kMissingInput = 10204;
constexpr int kUnknownType = 13702;
constexpr int kNotAnOption = 13705;
constexpr int kFlowWithoutTaskFields = 13950;
constexpr int kTooManyDatabases = 13995;
constexpr int32_t kDefaultDatabaseLimit = 150;

const char* const kFieldRelations[] = {"WorkerField", "StatusField", "SubjectField", "StartingField",
                                       "DeadlineField"};

HDBField* FieldOf(HObject* inner, uint32_t id)
{
    auto* fields = InterfaceOf<HCollection>(InterfaceOf<HTarget>(inner)->GetObject("Fields"));
    return fields && id != 0 && fields->ContainsID(id) ? dynamic_cast<HDBField*>(fields->GetByID(id)) : nullptr;
}

HDBField* RequireTaskField(HObject* root, const char* relation)
{
    HDBField* field = FindTaskField(root, relation);
    if (!field)
        HTHROW(HServerException, kMissingObject);
    return field;
}

HVector* ItemsOf(HObject* object, const char* name)
{
    HVector* items = InterfaceOf<HVector>(GetChildObject(object, name, IFACE_VECTOR, "Items"));
    if (!items)
        HTHROW(HServerException, kInconsistent);
    return items;
}

HCollection* MutualList(HObject* owner, const char* name, const char* key)
{
    return InterfaceOf<HCollection>(GetRelationObject(owner, name, RELATION_MUTUAL_LIST, key, "Relation"));
}

HCollection* FindList(HObject* owner, const char* name)
{
    auto* target = InterfaceOf<HTarget>(owner);
    return target ? InterfaceOf<HCollection>(target->GetRelation(name, RELATION_MUTUAL_LIST, nullptr)) : nullptr;
}

HObject* TaskWorkerObject(uint32_t id)
{
    HMap* workers = InterfaceOf<HMap>(GetChildObject(GetDBRoot(), "TaskWorkers", IFACE_MAP, "DWordMap"));
    if (!workers)
        HTHROW(HServerException, kInconsistent);
    const HValue key = IdValue(id);
    if (HObject* worker = workers->Lookup(key))
        return worker;
    HObject* worker = CreateObjectByClassName("Object", GetDBRoot());
    if (!worker || !workers->Add(key, worker))
        HTHROW(HServerException, kInconsistent);
    worker->SetProperty("UID", key);
    return worker;
}

bool IsUserOrGroup(uint32_t id)
{
    return SystemCollectionHolds("Users", id) || SystemCollectionHolds("Groups", id);
}

void EmptyWorkerLinks(HDBDatabase* database)
{
    for (const char* name : {"Workers", "FinishWorkers"})
        if (HCollection* list = FindList(database, name))
            list->RemoveAll();
}

// The design right first, then the task root (501 when tasks are off).
HObject* EditableTaskRoot(uint32_t did, HObject*& inner)
{
    RequireDesignRight(did);
    inner = GetDatabaseInner(did, 0);
    return GetTaskRoot(inner);
}

std::vector<HObject*> StatusEntries(HObject* statusMap)
{
    std::vector<HObject*> entries;
    statusMap->SetProperty("CanIterate", HValue().SetInt(1));
    HMap* map = InterfaceOf<HMap>(statusMap);
    for (HIterator* walk = map ? map->Iterate() : nullptr; walk && walk->HasNext();)
        if (HObject* entry = walk->GetNext())
            entries.push_back(entry);
    return entries;
}

void AddInputField(HCollection* inputs, HDBField* field)
{
    GetRelationObject(field, "TaskStatuses", RELATION_MUTUAL_LIST, "InputFields", "Relation");
    if (!inputs || !inputs->AddTail(field))
        HTHROW(HServerException, kInconsistent);
}

void ResetEntry(HObject* entry, bool active)
{
    entry->SetProperty("Active", active ? 1 : 0);
    entry->RemoveProperty("DefaultNextStatus");
    entry->RemoveProperty("DefaultNextWorker");
    InterfaceOf<HTarget>(entry)->RemoveRelation("InputFields");
}

void SetOptions(HVector* options, const std::vector<std::string>& lines)
{
    options->RemoveAll();
    for (const std::string& line : lines)
        options->Add(HValue().SetString(line.c_str()));
}

bool AnyNonBlank(const std::vector<std::string>& lines)
{
    return std::any_of(lines.begin(), lines.end(), [](const std::string& line) { return !IsBlankText(line.c_str()); });
}

// The entries of the lines made working (or finished), changing the
// activity of those that had the other one.
void EnterStatuses(HObject* root, HObject* statusMap, const std::vector<std::string>& lines, bool active)
{
    HMap* map = InterfaceOf<HMap>(statusMap);
    for (const std::string& name : lines) {
        if (HObject* entry = FindStatusEntry(statusMap, name.c_str())) {
            if ((entry->GetProperty("Active")->GetInt() != 0) != active)
                ResetEntry(entry, active);
            continue;
        }
        HObject* entry = CreateObjectByClassName("Object", root);
        if (!entry || !map->Add(HValue().SetString(name.c_str()), entry))
            HTHROW(HServerException, kInconsistent);
        entry->SetProperty("Name", name.c_str());
        entry->SetProperty("Active", active ? 1 : 0);
        if (active) {
            HCollection* inputs = InterfaceOf<HCollection>(GetInputFields(entry));
            for (const char* relation : {"StatusField", "WorkerField"})
                if (HDBField* field = FindTaskField(root, relation))
                    AddInputField(inputs, field);
        }
    }
}

} // namespace

HDBTaskHooks& GetDBTaskHooks()
{
    static HDBTaskHooks hooks;
    return hooks;
}

void SetupTasks(uint32_t did, const HDBTaskFieldIDs& ids, bool replace)
{
    RequireDesignRight(did);
    HObject* inner = GetDatabaseInner(did, 0);
    if (!replace && FindTaskRoot(inner))
        return;
    if (ids.worker == 0 || ids.status == 0 || ids.subject == 0)
        HTHROW(HServerException, kMissingInput);
    const uint32_t given[] = {ids.worker, ids.status, ids.subject, ids.starting, ids.deadline};
    const int32_t types[] = {HDBFieldDefs::kUser, HDBFieldDefs::kSelect, HDBFieldDefs::kString, HDBFieldDefs::kDate,
                             HDBFieldDefs::kDate};
    // Every field is checked before the root is made, so a refusal leaves
    // the database as it was.
    HDBField* fields[5] = {};
    for (size_t i = 0; i < 5; ++i) {
        if (given[i] == 0)
            continue;
        fields[i] = FieldOf(inner, given[i]);
        if (!fields[i] || fields[i]->GetType() != types[i])
            HTHROW(HServerException, kMissingObject);
    }
    auto* root = InterfaceOf<HTarget>(GetChildObject(inner, "TaskRoot", IFACE_TARGET, "Object"));
    for (size_t i = 0; i < 5; ++i) {
        if (replace)
            root->RemoveRelation(kFieldRelations[i]);
        if (fields[i] && !root->AddRelation(kFieldRelations[i], fields[i], "TaskRoot", RELATION_PEER))
            HTHROW(HServerException, kInconsistent);
    }
    GetDatabase(did)->SetProperty("Task", 1);
    TouchMTime(inner);
}

void RemoveTasks(uint32_t did)
{
    RequireDesignRight(did);
    HObject* inner = GetDatabaseInner(did, 0);
    if (!FindTaskRoot(inner))
        return;
    InterfaceOf<HTarget>(inner)->RemoveObject("TaskRoot");
    HDBDatabase* database = GetDatabase(did);
    database->RemoveProperty("Task");
    EmptyWorkerLinks(database);
    database->RemoveRelation("Workers");
    database->RemoveRelation("FinishWorkers");
    TouchMTime(inner);
}

void SetTasksFinished(uint32_t did, bool finished)
{
    RequireDesignRight(did);
    HObject* inner = GetDatabaseInner(did, 0);
    HObject* root = FindTaskRoot(inner);
    if (!root)
        return;
    if (finished)
        TouchMTime(root, "FinishTime");
    else
        root->RemoveProperty("FinishTime");
    EmptyWorkerLinks(GetDatabase(did));
    if (HDBField* worker = FindTaskField(root, "WorkerField"))
        for (uint32_t id : GetVectorIds(worker->GetObject("UIDs")))
            if (IsUserOrGroup(id))
                AddTaskWorker(did, id);
    TouchMTime(inner);
}

void AddTaskWorker(uint32_t did, uint32_t id)
{
    RequireDesignRight(did);
    HObject* root = GetTaskRoot(GetDatabaseInner(did, 0));
    HDBDatabase* database = GetDatabase(did);
    HObject* worker = TaskWorkerObject(id);
    const bool finished = !root->GetProperty("FinishTime")->IsEmpty();
    const char* list = finished ? "FinishDatabases" : "Databases";
    const char* mirror = finished ? "FinishWorkers" : "Workers";
    HCollection* databases = MutualList(worker, list, mirror);
    if (!finished) {
        const int32_t limit =
            GetDBTaskHooks().taskDatabaseLimit ? GetDBTaskHooks().taskDatabaseLimit() : kDefaultDatabaseLimit;
        if (databases->GetCount() >= limit)
            HTHROW(HQVException, kTooManyDatabases);
    }
    MutualList(database, mirror, list);
    if (!databases->ContainsID(database->GetID()))
        databases->Add(database);
}

void SetTaskWorkers(uint32_t did, const std::vector<uint32_t>& ids)
{
    HObject* inner = nullptr;
    HObject* root = EditableTaskRoot(did, inner);
    HDBField* field = RequireTaskField(root, "WorkerField");
    EmptyWorkerLinks(GetDatabase(did));
    for (uint32_t id : ids)
        if (IsUserOrGroup(id))
            AddTaskWorker(did, id);
    HVector* uids = ItemsOf(field, "UIDs");
    uids->RemoveAll();
    for (uint32_t id : ids)
        uids->Add(IdValue(id));
    std::vector<uint32_t> users;
    for (HObject* user : GetWorkerCandidates(root))
        users.push_back(user->GetID());
    auto listed = [&](uint32_t id) { return std::find(users.begin(), users.end(), id) != users.end(); };
    const HValue* given = field->GetProperty("Default");
    if (!given->IsEmpty() && (users.empty() || !listed(given->GetDWord())))
        field->RemoveProperty("Default");
    HObject* all = GetGeneralSystem()->GetObject("Users");
    for (HObject* entry : StatusEntries(GetStatusMap(root))) {
        const std::string name = PropertyText(entry, "DefaultNextWorker");
        if (name.empty())
            continue;
        HObject* user = FindItemByProperty(all, name.c_str(), "Name", 0);
        // A name that matches no user stays.
        if (user && (users.empty() || !listed(user->GetID())))
            entry->RemoveProperty("DefaultNextWorker");
    }
    TouchMTime(inner);
    TouchMTime(field);
}

void SetTaskWorkersFromRequest(uint32_t did, const HProperties& parameters)
{
    SetTaskWorkers(did, ArgumentIDs(parameters, "UID"));
}

void RefreshTaskWorkers(uint32_t did)
{
    HObject* root = FindTaskRoot(GetDatabaseInner(did, 0));
    HDBField* field = root ? FindTaskField(root, "WorkerField") : nullptr;
    if (field)
        SetTaskWorkers(did, GetVectorIds(field->GetObject("UIDs")));
}

void ResetTasksAfterImport(uint32_t did)
{
    RequireDesignRight(did);
    if (!FindTaskRoot(GetDatabaseInner(did, 0)))
        return;
    GetDatabase(did)->SetProperty("Task", 1);
    SetTaskWorkers(did, {});
}

void SetTaskStatuses(uint32_t did, const std::string& workingText, const std::string& finishedText)
{
    HObject* inner = nullptr;
    HObject* root = EditableTaskRoot(did, inner);
    HDBField* field = RequireTaskField(root, "StatusField");
    const std::vector<std::string> working = SplitOptionLines(workingText);
    const std::vector<std::string> finished = SplitOptionLines(finishedText);
    // Judged before anything changes, so that a refusal keeps the statuses.
    if (!AnyNonBlank(working) || !AnyNonBlank(finished))
        HTHROW(HServerException, kMissingInput);
    HObject* statusMap = GetStatusMap(root);
    EnterStatuses(root, statusMap, working, true);
    EnterStatuses(root, statusMap, finished, false);
    std::vector<std::string> all = working;
    all.insert(all.end(), finished.begin(), finished.end());
    SetOptions(ItemsOf(field, "Options"), all);
    std::vector<std::string> removed;
    HMap* map = InterfaceOf<HMap>(statusMap);
    for (HObject* entry : StatusEntries(statusMap)) {
        const std::string name = PropertyText(entry, "Name");
        if (std::find(all.begin(), all.end(), name) != all.end())
            continue;
        removed.push_back(name);
        if (PropertyText(field, "Default") == name)
            field->RemoveProperty("Default");
        map->Remove(HValue().SetString(name.c_str()), entry->GetID());
    }
    for (HObject* entry : StatusEntries(statusMap)) {
        const std::string next = PropertyText(entry, "DefaultNextStatus");
        if (std::find(removed.begin(), removed.end(), next) != removed.end())
            entry->RemoveProperty("DefaultNextStatus");
    }
    TouchMTime(inner);
}

void SetTaskStatusesFromRequest(uint32_t did, const HProperties& parameters)
{
    auto text = [&](const char* name) {
        const char* given = ArgumentValue(parameters, name).GetText();
        return std::string(given ? given : "");
    };
    SetTaskStatuses(did, text("StatusWorking"), text("StatusDone"));
}

void SetDefaultStatus(uint32_t did, const std::string& status)
{
    HObject* inner = nullptr;
    HDBField* field = RequireTaskField(EditableTaskRoot(did, inner), "StatusField");
    if (!status.empty() && !ItemsOf(field, "Options")->Contains(HValue().SetString(status.c_str())))
        HTHROW(HQVException, kNotAnOption);
    if (status.empty())
        field->RemoveProperty("Default");
    else
        field->SetProperty("Default", status.c_str());
    TouchMTime(inner);
}

void SetDefaultWorker(uint32_t did, uint32_t userID)
{
    HObject* inner = nullptr;
    HDBField* field = RequireTaskField(EditableTaskRoot(did, inner), "WorkerField");
    if (userID == 0)
        field->RemoveProperty("Default");
    else
        field->SetProperty("Default", IdValue(userID));
    TouchMTime(inner);
    TouchMTime(field);
}

void SetStatusFlow(uint32_t did, const std::string& status, const std::string& nextStatus,
                   const std::string& nextWorker, const std::vector<uint32_t>& fieldIDs)
{
    HObject* inner = nullptr;
    HObject* root = EditableTaskRoot(did, inner);
    HObject* entry = FindStatusEntry(GetStatusMap(root), status.c_str());
    if (!entry)
        HTHROW(HServerException, kMissingObject);
    if (entry->GetProperty("Active")->GetInt() == 0)
        return;
    auto lists = [&](const char* relation) {
        HDBField* field = FindTaskField(root, relation);
        return field && std::find(fieldIDs.begin(), fieldIDs.end(), field->GetID()) != fieldIDs.end();
    };
    if (!lists("StatusField") || !lists("WorkerField"))
        HTHROW(HQVException, kFlowWithoutTaskFields);
    std::vector<HDBField*> fields;
    for (uint32_t id : fieldIDs) {
        HDBField* field = FieldOf(inner, id);
        if (!field)
            HTHROW(HServerException, kMissingObject);
        if (std::find(fields.begin(), fields.end(), field) == fields.end())
            fields.push_back(field);
    }
    entry->SetProperty("DefaultNextStatus", nextStatus.c_str());
    entry->SetProperty("DefaultNextWorker", nextWorker.c_str());
    HCollection* inputs = InterfaceOf<HCollection>(GetInputFields(entry));
    inputs->RemoveAll();
    for (HDBField* field : fields)
        AddInputField(inputs, field);
    TouchMTime(inner);
}

void SetTaskDisplayOptions(uint32_t did, int32_t notifyWorkerNoValue, int32_t hideFlowRow)
{
    HObject* inner = nullptr;
    HObject* root = EditableTaskRoot(did, inner);
    root->SetProperty("NotifyWorkerNoValue", notifyWorkerNoValue);
    root->SetProperty("HideFlowRow", hideFlowRow);
}

uint32_t AddTaskField(uint32_t did, const char* typeName, const char* name)
{
    RequireDesignRight(did);
    const int32_t type = HDBFieldDefs::GetTypeFromName(typeName);
    if (type < 0)
        HTHROW(HQVException, kUnknownType);
    HObject* inner = GetDatabaseInner(did, 0);
    HObject* fields = InterfaceOf<HTarget>(inner)->GetObject("Fields");
    const std::string base = name ? name : "";
    std::string free = base;
    for (long n = 1; fields && FindItemByProperty(fields, free.c_str(), "Name", 0); ++n)
        free = base + " - " + std::to_string(n);
    HDBField* field = NewField(inner, type, false);
    SetFieldName(InterfaceOf<HTarget>(inner)->GetObject("Fields"), field, free.c_str());
    return field->GetID();
}

void RemoveTaskUsers(HObject* inner)
{
    auto* root = InterfaceOf<HTarget>(FindTaskRoot(inner));
    if (root && root->GetObject("Users"))
        root->RemoveObject("Users");
}
