// The notice histories of the signed-in user (see HistoryLogic.h). The
// limit and the removed list are not stored with a list, so every fetch
// sets them again from the owner object.
#include "QVObject/notify/HistoryLogic.h"

#include <functional>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/notify/HNoticeHistory.h"
#include "QVObject/notify/HNoticeHistoryList.h"
#include "QVObject/notify/MentionStore.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int32_t kDefaultLimit = 100;

// The owner's "Histories" as a notice history list, limited and with its
// removed list; null when the child is of another class.
HNoticeHistoryList* SetUpHistoryList(HObject* owner)
{
    auto* list = dynamic_cast<HNoticeHistoryList*>(
        GetChildObject(owner, "Histories", 0, HNoticeHistoryList::kClassName));
    if (!list)
        return nullptr;
    list->SetRemovedList(owner);
    const HValue* limit = owner->GetProperty("Limit");
    list->SetProperty("Limit", limit->IsEmpty() ? kDefaultLimit : limit->GetInt());
    return list;
}

HObject* PersonalChild(const char* name)
{
    RequireLoginUser();
    HObject* personal = GetChildObject(GetGeneralSystem(), "Personal", IFACE_TARGET, nullptr);
    return GetChildObject(personal, name, IFACE_TARGET, HTarget::kClassName);
}

// Walks the mention history from its newest entry while entries are not
// older than time; true when an entry of exactly that time satisfies match.
bool HasMentionEntryAt(int32_t time, const std::function<bool(HNoticeHistory*)>& match)
{
    HNoticeHistoryList* list = HHistoryLogic::GetMentionHistoryList();
    if (!list)
        return false;
    list->SetProperty("Reverse", 1);
    for (HIterator* it = list->GetIterator(); it && it->HasNext();) {
        auto* entry = dynamic_cast<HNoticeHistory*>(it->GetNext());
        if (!entry)
            continue;
        const int32_t stamp = entry->GetStampSeconds("HistoryTimeStamp");
        if (stamp < time)
            return false;
        if (stamp == time && match(entry))
            return true;
    }
    return false;
}

} // namespace

namespace HHistoryLogic {

HObject* GetHistoryList(const char* name)
{
    if (!name || !*name)
        HTHROW(HServerException, 501);
    HObject* owner = PersonalChild(name);
    if (StrICmp(name, "Notice") == 0)
        return SetUpHistoryList(owner);
    return GetChildObject(owner, "Histories", 0, HContainerList::kClassName);
}

HNoticeHistoryList* GetMentionHistoryList()
{
    HNoticeHistoryList* list = SetUpHistoryList(HAlertLogic::GetMentionObject());
    if (list)
        list->SetCanOverlap(true);
    return list;
}

bool IsNoticeHistoryList(HObject* list)
{
    auto* stored = InterfaceOf<HPersist>(list);
    return stored && stored->GetID() != 0 && StrICmp(stored->ClassName(), HNoticeHistoryList::kClassName) == 0;
}

int RemoveHistory(HObject* list, uint32_t id)
{
    auto* history = dynamic_cast<HNoticeHistoryList*>(list);
    if (!history || id == 0 || !history->ContainsID(id))
        return 0;
    return history->RemoveElement(id);
}

int RemoveHistories(const uint32_t* ids, int32_t count)
{
    HObject* list = GetHistoryList("Notice");
    for (int32_t i = 0; i < count; ++i)
        if (!RemoveHistory(list, ids[i]))
            return 0;
    return 1;
}

bool HasMentionHistoryForBulletin(uint32_t bulletinID, int32_t time)
{
    return HasMentionEntryAt(time, [bulletinID](HNoticeHistory* entry) {
        return entry->GetParameter("BID").GetDWord() == bulletinID;
    });
}

bool HasMentionHistoryForMessage(uint32_t databaseID, uint32_t messageID, int32_t time)
{
    return HasMentionEntryAt(time, [databaseID, messageID](HNoticeHistory* entry) {
        return entry->GetParameter("mDBID").GetDWord() == databaseID &&
               entry->GetParameter("mDID").GetDWord() == messageID;
    });
}

} // namespace HHistoryLogic
