// Task workers by id (see DBTaskWorkers.h).
#include "QVObject/db/tasks/DBTaskWorkers.h"

#include <algorithm>

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/tasks/DBTaskRoot.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

constexpr const char* kBoundID = "TaskWorkerUID";
constexpr const char* kBoundName = "TaskWorkerName";

HCollection* SystemList(const char* name)
{
    return InterfaceOf<HCollection>(GetGeneralSystem()->GetObject(name));
}

HObject* Member(HCollection* list, uint32_t id)
{
    return list && id != 0 && list->ContainsID(id) ? list->GetByID(id) : nullptr;
}

std::string Trimmed(const HValue& value)
{
    const char* text = value.GetTag() == HValue::kString ? value.GetString() : nullptr;
    HBasicString<> trimmed(text ? text : "");
    trimmed.Trim();
    return trimmed.GetText();
}

// The record's worker value as text, "" without a worker field.
std::string WorkerText(HObject* taskRoot, HObject* record)
{
    HDBField* field = FindTaskField(taskRoot, "WorkerField");
    auto* values = InterfaceOf<HRecord>(record);
    return field && values ? Trimmed(*values->GetValue(field->GetID())) : std::string();
}

} // namespace

std::vector<HObject*> GetWorkerCandidates(HObject* taskRoot)
{
    std::vector<HObject*> users;
    HDBField* field = FindTaskField(taskRoot, "WorkerField");
    if (!field)
        return users;
    HCollection* all = SystemList("Users");
    HCollection* groups = SystemList("Groups");
    auto add = [&](HObject* user) {
        if (user && Member(all, user->GetID()) && std::find(users.begin(), users.end(), user) == users.end())
            users.push_back(user);
    };
    for (uint32_t id : GetVectorIds(field->GetObject("UIDs"))) {
        if (HObject* user = Member(all, id)) {
            add(user);
            continue;
        }
        auto* group = InterfaceOf<HTarget>(Member(groups, id));
        HCollection* members = group ? InterfaceOf<HCollection>(group->GetRelation("Users")) : nullptr;
        for (HIterator* walk = members ? members->GetIterator() : nullptr; walk && walk->HasNext();)
            add(walk->GetNext());
    }
    return users;
}

uint32_t FindWorkerUserByName(HObject* taskRoot, const HValue& name)
{
    const std::string wanted = Trimmed(name);
    if (wanted.empty())
        return 0;
    uint32_t found = 0;
    for (HObject* user : GetWorkerCandidates(taskRoot)) {
        if (StrICmp(Trimmed(*user->GetProperty("Name")).c_str(), wanted.c_str()) != 0)
            continue;
        if (found != 0)
            return 0;
        found = user->GetID();
    }
    return found;
}

uint32_t GetTaskWorkersOf(HObject* inner, HObject* record)
{
    HObject* root = FindTaskRoot(inner);
    if (!root || !record)
        return 0;
    const std::string value = WorkerText(root, record);
    if (value.empty())
        return 0;
    if (PropertyText(record, kBoundName) == value && !record->GetProperty(kBoundID)->IsEmpty()) {
        const uint32_t id = record->GetProperty(kBoundID)->GetDWord();
        return Member(SystemList("Users"), id) ? id : 0;
    }
    return FindWorkerUserByName(root, HValue().SetString(value.c_str()));
}

uint32_t GetTaskWorkers(uint32_t did, HObject* record)
{
    return GetTaskWorkersOf(GetDatabaseInner(did, 1), record);
}

std::vector<uint32_t> TaskWorkersOf(HObject* inner, HObject* record)
{
    const uint32_t id = GetTaskWorkersOf(inner, record);
    return id ? std::vector<uint32_t>{id} : std::vector<uint32_t>{};
}

void BindTaskWorker(HObject* taskRoot, HObject* record)
{
    const std::string value = WorkerText(taskRoot, record);
    // An unchanged value keeps its user, whatever he is called now.
    if (!value.empty() && PropertyText(record, kBoundName) == value && !record->GetProperty(kBoundID)->IsEmpty())
        return;
    const uint32_t id = FindWorkerUserByName(taskRoot, HValue().SetString(value.c_str()));
    if (id == 0) {
        record->RemoveProperty(kBoundID);
        record->RemoveProperty(kBoundName);
        return;
    }
    record->SetProperty(kBoundID, HValue().SetInt(static_cast<int32_t>(id)));
    record->SetProperty(kBoundName, value.c_str());
}
