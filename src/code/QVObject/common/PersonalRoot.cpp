// The signed-in user's personal root and its shared children (see
// PersonalRoot.h).
#include "QVObject/common/PersonalRoot.h"

#include <unordered_set>

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/model/HTarget.h"
#include "objects/model/HValues.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kCannotMake = 502;
constexpr int32_t kSlotLifetime = 86400;

HTarget* ChildTarget(HObject* parent, const char* name)
{
    return InterfaceOf<HTarget>(GetChildObject(parent, name, IFACE_TARGET, HTarget::kClassName));
}

// The draft files that saved drafts still list: the message draft of this
// tree and the message application's saved draft ("Message"/"SaveData").
std::unordered_set<uint32_t> ListedDraftFileIds(HObject* personal, HObject* draft)
{
    std::unordered_set<uint32_t> ids;
    auto collect = [&ids](HObject* owner) {
        if (owner) {
            for (uint32_t id : GetVectorIds(owner->GetObject("FileIDs")))
                ids.insert(id);
        }
    };
    collect(draft->GetObject("Message"));
    HObject* messages = personal->GetObject("Message");
    collect(messages ? messages->GetObject("SaveData") : nullptr);
    return ids;
}

bool IsStale(HObject* entry)
{
    const HValue* stamp = entry->GetProperty("TimeStamp");
    return stamp->IsEmpty() || stamp->GetInt() < GetGeneralSystem()->GetRequestTime() - kSlotLifetime;
}

} // namespace

namespace HPersonalLogic {

HTarget* GetPersonalRoot()
{
    RequireLoginUser();
    return InterfaceOf<HTarget>(GetChildObject(GetGeneralSystem(), "Personal", IFACE_TARGET, nullptr));
}

HTarget* GetConfig() { return ChildTarget(GetPersonalRoot(), "Config"); }
HTarget* GetDraft() { return ChildTarget(GetPersonalRoot(), "Draft"); }
HTarget* GetMarks() { return ChildTarget(GetPersonalRoot(), "Marks"); }

HTarget* GetMessageDraft()
{
    HTarget* message = ChildTarget(GetDraft(), "Message");
    for (const char* name : {"UIDs", "FileIDs"})
        GetChildObject(message, name, IFACE_VECTOR, HValues::kClassName);
    return message;
}

HObject* GetDraftFiles() { return GetChildObject(GetDraft(), "Files", IFACE_COLLECTION, HContainerList::kClassName); }

HObject* GetDraftFileSlot()
{
    HObject* list = GetDraftFiles();
    HCollection* files = InterfaceOf<HCollection>(list);
    std::unordered_set<uint32_t> listed;
    bool listedKnown = false;
    HObject* stale = nullptr;
    for (HIterator* it = files->GetIterator(); it->HasNext();) {
        HObject* entry = it->GetNext();
        if (entry->GetProperty("FileName")->IsEmpty())
            return entry;
        if (stale || !IsStale(entry))
            continue;
        if (!listedKnown) {
            listed = ListedDraftFileIds(GetPersonalRoot(), GetDraft());
            listedKnown = true;
        }
        if (!listed.count(entry->GetID()))
            stale = entry;
    }
    if (stale) {
        for (const char* name : {"FileName", "Size", "TimeStamp", "ExifOrientation"})
            stale->RemoveProperty(name);
        return stale;
    }
    HPersist* entry = CreateObjectByClassName(HTarget::kClassName, list);
    if (!entry || !files->AddTail(entry))
        HTHROW(HServerException, kCannotMake);
    return entry;
}

} // namespace HPersonalLogic
