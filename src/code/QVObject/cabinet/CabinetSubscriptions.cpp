// Subscriptions to cabinet folders and the per-user lists of changed files
// (see HCabinetLogic.h). A folder's subscribers are those it lists itself
// ("Subscribes") and those its top-level folder forces ("AdminSubscribes":
// users, groups, or 0 for everybody). A changed file goes to the front of
// each subscriber's "NotifyFiles" who may read the folder, but the one who
// changed it; old, future and vanished entries are trimmed from the end.
#include <vector>

#include "QVObject/cabinet/CabinetClasses.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "QVObject/common/LoginUserID.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/TextChecks.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/access/HAccess.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/model/HUniqueDWordArray.h"
#include "objects/model/HValues.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int32_t kNoticeSeconds = 2678400;
constexpr int kMaxSubscribeDepth = 50;

HValues* Items(HObject* owner, const char* name)
{
    return dynamic_cast<HValues*>(GetChildObject(owner, name, IFACE_VECTOR, HValues::kClassName));
}

HValues* FoundItems(HObject* owner, const char* name)
{
    return owner ? dynamic_cast<HValues*>(owner->GetObject(name)) : nullptr;
}

HValue IdValue(uint32_t id)
{
    HValue value;
    value.SetInt(static_cast<int32_t>(id));
    return value;
}

HCollection* SystemList(const char* name)
{
    return InterfaceOf<HCollection>(GetGeneralSystem()->GetObject(name));
}

// The members of the group's "Users" relation, or null when the id names no group.
HCollection* GroupUsers(uint32_t groupID)
{
    HCollection* groups = SystemList("Groups");
    auto* group = InterfaceOf<HTarget>(groups && groupID ? groups->GetByID(groupID) : nullptr);
    return group ? InterfaceOf<HCollection>(group->GetRelation("Users", RELATION_MUTUAL_LIST, nullptr)) : nullptr;
}

void AddAll(HCollection* users, HUniqueDWordArray& ids)
{
    for (HIterator* it = users ? users->GetIterator() : nullptr; it && it->HasNext();) {
        if (HObject* user = it->GetNext())
            ids.Add(user->GetID());
    }
}

std::vector<uint32_t> Values(HValues* values)
{
    std::vector<uint32_t> ids;
    for (HVectorIterator* it = values ? values->GetIterator() : nullptr; it && it->HasNext();)
        ids.push_back(it->GetNext()->GetDWord());
    return ids;
}

HValues* ForcedList(HSharedFolder* folder)
{
    HFolder* top = folder ? folder->GetTopLevel() : nullptr;
    return FoundItems(top, "AdminSubscribes");
}

// The file's change time, or 0 when it has none that is a time stamp.
int32_t ChangeTime(HObject* file, bool& hasTime)
{
    const HValue* time = file->GetProperty("MTime");
    if (time->IsEmpty())
        time = file->GetProperty("CTime");
    hasTime = !time->IsEmpty();
    return time->GetTag() == HValue::kTimeStamp ? time->GetTimeStamp() : 0;
}

// An integer, or a text of decimal digits: any other value would read as
// 0, which forces everybody.
bool HoldsInteger(const HValue& value)
{
    return value.GetTag() == HValue::kInteger || (value.GetTag() == HValue::kString && IsDigits(value.GetString()));
}

void SetSubscription(HSharedFolder* folder, uint32_t userID, bool subscribe, bool recursive, int depth)
{
    HValues* subscribes = Items(folder, "Subscribes");
    const HValue id = IdValue(userID);
    if (subscribe && !subscribes->Contains(id)) {
        subscribes->Add(id);
    } else if (!subscribe && subscribes->Contains(id)) {
        subscribes->RemoveEqual(id);
        HValues* notified = Items(HCabinetLogic::GetUserEntry(userID), "NotifyFiles");
        auto* files = InterfaceOf<HCollection>(folder->GetRelation("Files", RELATION_LIST, nullptr));
        for (HIterator* it = files ? files->GetIterator() : nullptr; it && it->HasNext();) {
            if (HObject* file = it->GetNext())
                notified->RemoveEqual(IdValue(file->GetID()));
        }
    }
    if (!recursive || depth > kMaxSubscribeDepth)
        return;
    auto* children = InterfaceOf<HCollection>(folder->GetRelation("Folders", RELATION_LIST, nullptr));
    std::vector<HSharedFolder*> below;
    for (HIterator* it = children ? children->GetIterator() : nullptr; it && it->HasNext();) {
        if (auto* child = dynamic_cast<HSharedFolder*>(it->GetNext()))
            below.push_back(child);
    }
    for (HSharedFolder* child : below)
        SetSubscription(child, userID, subscribe, recursive, depth + 1);
}

}  // namespace

void HCabinetLogic::SubscribeFolder(uint32_t folderID, bool subscribe, bool recursive)
{
    const uint32_t userID = RequireLoginUserID();
    HSharedFolder* folder = GetFolder(folderID);
    CheckFolderReadAccess(folder);
    SetSubscription(folder, userID, subscribe, recursive, 0);
}

void HCabinetLogic::SetAdminSubscribes(HSharedFolder* folder, const std::vector<uint32_t>& ids)
{
    HValues* forced = Items(folder, "AdminSubscribes");
    forced->RemoveAll();
    for (uint32_t id : ids) {
        if (id == 0)
            forced->InsertAt(0, IdValue(0));
        else
            forced->Add(IdValue(id));
    }
}

int HCabinetLogic::AdminSubscribeFolder(uint32_t groupID, uint32_t folderID, const HProperties& parameters)
{
    RequireLoginUser();
    if (!GetGeneralSystem()->IsAdmin())
        return 0;
    std::vector<uint32_t> ids;
    for (HProperties::Position position = parameters.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* parameter = HProperties::ItemAt(position);
        if (StrICmp(parameter->GetName().GetText(), "UID") == 0 && HoldsInteger(parameter->GetValue()))
            ids.push_back(parameter->GetValue().GetDWord());
    }
    SetAdminSubscribes(ResolveFolder(groupID, folderID), ids);
    return 1;
}

bool HCabinetLogic::IsForceSubscribed(HSharedFolder* folder, uint32_t userID)
{
    for (uint32_t id : Values(ForcedList(folder))) {
        if (id == 0 || id == userID)
            return true;
        HCollection* members = GroupUsers(id);
        if (members && userID != 0 && members->ContainsID(userID))
            return true;
    }
    return false;
}

bool HCabinetLogic::IsSubscribedFolder(HSharedFolder* folder, uint32_t userID)
{
    if (IsForceSubscribed(folder, userID))
        return true;
    HValues* subscribes = FoundItems(folder, "Subscribes");
    return subscribes && subscribes->Contains(IdValue(userID));
}

bool HCabinetLogic::IsSubscribedFile(uint32_t fileID, uint32_t userID)
{
    HCollection* files = InterfaceOf<HCollection>(GetRoot()->GetObject("Files"));
    HObject* file = files && fileID ? files->GetByID(fileID) : nullptr;
    if (!InterfaceOf<HTarget>(file))
        return false;
    HSharedFolder* folder = GetFileFolder(file);
    return folder && !IsFileRemoved(fileID) && IsSubscribedFolder(folder, userID);
}

void HCabinetLogic::CollectSubscribers(HSharedFolder* folder, HUniqueDWordArray& ids)
{
    for (uint32_t id : Values(ForcedList(folder))) {
        if (id == 0) {
            ids.RemoveAll();
            AddAll(SystemList("Users"), ids);
            break;
        }
        if (HCollection* members = GroupUsers(id))
            AddAll(members, ids);
        else
            ids.Add(id);
    }
    for (uint32_t id : Values(FoundItems(folder, "Subscribes")))
        ids.Add(id);
}

void HCabinetLogic::NotifyFileChanged(HObject* file, bool removed)
{
    HSharedFolder* folder = GetFileFolder(file);
    if (!folder)
        return;
    HUniqueDWordArray subscribers;
    CollectSubscribers(folder, subscribers);
    HAccess* access = folder->GetAccess();
    for (HVectorIterator* it = subscribers.GetIterator(); it->HasNext();) {
        const uint32_t userID = it->GetNext()->GetDWord();
        if (!access || !access->IsDenied(HAccess::kRead, userID))
            UpdateNotifyFiles(file, userID, removed);
    }
}

void HCabinetLogic::UpdateNotifyFiles(HObject* file, uint32_t userID, bool removed)
{
    HValues* notified = Items(GetUserEntry(userID), "NotifyFiles");
    notified->RemoveEqual(IdValue(file->GetID()));
    const int32_t now = GetGeneralSystem()->GetRequestTime();
    const int32_t limit = now - kNoticeSeconds;
    while (!notified->IsEmpty()) {
        const int32_t last = notified->GetCount() - 1;
        HObject* oldest = FindFile(notified->GetAt(last)->GetDWord());
        bool hasTime = false;
        const int32_t time = oldest ? ChangeTime(oldest, hasTime) : 0;
        if (oldest && hasTime && time >= limit && time <= now)
            break;
        notified->RemoveAt(last);
    }
    if (!removed && userID != LoginUserID())
        notified->InsertAt(0, IdValue(file->GetID()));
}

void HCabinetLogic::RemoveNotifyFile(HObject* file, uint32_t userID)
{
    HValues* notified = Items(GetUserEntry(userID), "NotifyFiles");
    notified->RemoveEqual(IdValue(file->GetID()));
}

void HCabinetLogic::ForgetNotifiedFile(HObject* file)
{
    HSharedFolder* folder = GetFileFolder(file);
    if (!folder)
        return;
    HUniqueDWordArray subscribers;
    CollectSubscribers(folder, subscribers);
    for (HVectorIterator* it = subscribers.GetIterator(); it->HasNext();)
        RemoveNotifyFile(file, it->GetNext()->GetDWord());
}

bool HCabinetLogic::IsFileUpdated(uint32_t fileID)
{
    const uint32_t userID = RequireLoginUserID();
    if (fileID == 0)
        return false;
    HTarget* file = GetFile(fileID);
    if (!IsSubscribedFile(fileID, userID) || !IsFileReadable(file))
        return false;
    const bool modified = !file->GetProperty("MTime")->IsEmpty();
    const HValue* time = file->GetProperty(modified ? "MTime" : "CTime");
    if (time->IsEmpty())
        return false;
    const uint32_t changer = file->GetProperty(modified ? "MID" : "UID")->GetDWord();
    const int32_t now = GetGeneralSystem()->GetRequestTime();
    const int32_t stamp = time->GetTag() == HValue::kTimeStamp ? time->GetTimeStamp() : 0;
    return changer != userID && stamp <= now && stamp >= now - kNoticeSeconds;
}
