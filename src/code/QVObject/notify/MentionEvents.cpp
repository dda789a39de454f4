// Mention events and the input history (see MentionEvents.h).
#include "QVObject/notify/MentionEvents.h"

#include "QVObject/common/AlertQueue.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/notify/MentionStore.h"
#include "QVObject/schedule/ScheduleAlerts.h"
#include "TXTools/HValue.h"
#include "objects/HCollection.h"
#include "objects/HGeneralSystem.h"
#include "objects/HTarget.h"
#include "objects/HVector.h"
#include "objects/ObjectLookup.h"

namespace {

constexpr const char* kMentionGroup = "Mention";

// The first extra lines of several producers: the request time as a time
// stamp value, then "10".
void AppendRequestTimeLines(HInternalAlertData& event)
{
    event.extraLines.emplace_back(HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime()).GetString());
    event.extraLines.emplace_back("10");
}

void NameMention(HInternalAlertData& event, const std::string& itemId)
{
    event.application = kMentionGroup;
    event.itemId = itemId;
    event.databaseKey = itemId;
}

void QueueForUsers(int kind, const HInternalAlertData& event, const std::vector<uint32_t>& ids)
{
    const auto queue = GetAlertQueueHooks().queueAlertEvent;
    if (queue && !ids.empty())
        queue(kind, 0, event, ids);
}

HObject* ExistingUser(uint32_t id)
{
    auto* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
    return users ? InterfaceOf<HTarget>(users->GetByID(id)) : nullptr;
}

} // namespace

namespace HAlertLogic {

void StampMentionData(HInternalAlertData& event, const std::string& itemId, uint32_t objectId)
{
    NameMention(event, itemId);
    event.objectId = std::to_string(objectId);
    HObject* user = GetGeneralSystem()->GetLoginUser();
    if (!user)
        return;
    const int32_t now = GetGeneralSystem()->GetRequestTime();
    event.creatorId = event.modifierId = user->GetID();
    event.creatorName = event.modifierName = PropertyText(user, "Name");
    event.created = event.modified = now;
}

void StampProducedMention(HInternalAlertData& event)
{
    NameMention(event, event.itemId);
    HObject* user = GetGeneralSystem()->GetLoginUser();
    if (!user)
        return;
    const int32_t now = GetGeneralSystem()->GetRequestTime();
    if (event.creatorId == 0) {
        event.creatorId = user->GetID();
        event.creatorName = PropertyText(user, "Name");
    }
    if (event.modifierId == 0) {
        event.modifierId = user->GetID();
        event.modifierName = PropertyText(user, "Name");
    }
    if (event.created == 0)
        event.created = now;
    if (event.modified == 0)
        event.modified = now;
}

void SetMessageAlertId(HInternalAlertData& event, const std::string& itemId, HObject* message, uint32_t objectId,
                       HObject* followUp)
{
    if (followUp) {
        event.data = PropertyText(followUp, "Data");
        event.modifierId = followUp->GetProperty("UID")->GetDWord();
        event.modifierName = PropertyText(followUp, "Creator");
        event.modified = followUp->GetProperty("CTime")->GetInt();
    } else {
        event.data = PropertyText(message, "Data");
    }
    event.data = AlertText(event.data.c_str());
    StampMentionData(event, itemId, objectId);
    event.subject = PropertyText(message, "Subject");
    AppendRequestTimeLines(event);
}

void QueueMentionAdd(const HInternalAlertData& event, const std::vector<uint32_t>& ids)
{
    const char letter = event.databaseKey.empty() ? '\0' : event.databaseKey[0];
    const uint32_t me = LoginUserID();
    std::vector<uint32_t> recipients;
    for (uint32_t id : ids)
        if (letter == 't' || letter == 'w' || me == 0 || id != me)
            recipients.push_back(id);
    QueueForUsers(kMentionAddKind, event, recipients);
}

void QueueMentionDelete(const std::string& itemId, uint32_t objectId, const std::vector<uint32_t>& ids)
{
    HInternalAlertData event;
    StampMentionData(event, itemId, objectId);
    QueueForUsers(kMentionDeleteKind, event, ids);
}

std::vector<uint32_t> UpdateMentionHistory(const std::vector<uint32_t>& ids)
{
    auto* history = InterfaceOf<HVector>(GetChildObject(GetMentionObject(), "InputHistory", IFACE_VECTOR, "Items"));
    for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
        if (!ExistingUser(*id))
            continue;
        const HValue value = IdValue(*id);
        if (history->Contains(value))
            history->RemoveEqual(value);
        else if (history->GetCount() >= kInputHistoryLimit)
            history->RemoveAt(history->GetCount() - 1);
        history->InsertAt(0, value);
    }
    return ids;
}

} // namespace HAlertLogic
