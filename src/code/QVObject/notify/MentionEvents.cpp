// Mention events and the input history (see MentionEvents.h).
#include "QVObject/notify/MentionEvents.h"

#include "QVObject/common/AlertQueue.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/notify/MentionStore.h"
#include "QVObject/schedule/ScheduleAlerts.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Prepares mention events, hands them to the alert queue and keeps the user's input history. The
// Set and Stamp functions fill an event's id, people, times and text; QueueMentionAdd and
// QueueMentionDelete then pass it on through QueueForUsers. The item id ties the steps together:
// NameMention stores it in DBKey, and QueueMentionAdd reads it back from there to choose the
// recipients.
constexpr const char* kMentionGroup = "Mention";

// The first extra lines of several producers: the request time as a time
// stamp value, then "10".
void AppendRequestTimeLines(HInternalAlertData& event)
{
    event.Lines.emplace_back(HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime()).GetString());
    event.Lines.emplace_back("10");
}

void NameMention(HInternalAlertData& event, const std::string& itemId)
{
    event.AppName = kMentionGroup;
    event.itemId = itemId;
    event.DBKey.SetString(itemId.c_str());
}

void QueueForUsers(int kind, const HInternalAlertData& event, const std::vector<uint32_t>& ids)
{
    // The queue function is a hook that may be unset; the event is then dropped silently, as it is
    // for an empty recipient list.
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

// Reads DBKey and not the itemId field, so an event whose key was never set gives an empty id.
std::string MentionItemId(const HInternalAlertData& event)
{
    const char* text = event.DBKey.GetString();
    return text ? text : "";
}

// Overwrites people and times with the login user and the request time. Without a login user only
// the names and OID are set.
void StampMentionData(HInternalAlertData& event, const std::string& itemId, uint32_t objectId)
{
    NameMention(event, itemId);
    event.OID = std::to_string(objectId);
    HObject* user = GetGeneralSystem()->GetLoginUser();
    if (!user)
        return;
    const int32_t now = GetGeneralSystem()->GetRequestTime();
    event.CreateorID = event.ModifierID = user->GetID();
    event.Creator = event.Modifier = PropertyText(user, "Name");
    event.CTime = event.MTime = now;
}

// Fills only what the producer left at 0. The id decides for the name too, so a name given without
// its id is replaced.
void StampProducedMention(HInternalAlertData& event)
{
    NameMention(event, event.itemId);
    HObject* user = GetGeneralSystem()->GetLoginUser();
    if (!user)
        return;
    const int32_t now = GetGeneralSystem()->GetRequestTime();
    if (event.CreateorID == 0) {
        event.CreateorID = user->GetID();
        event.Creator = PropertyText(user, "Name");
    }
    if (event.ModifierID == 0) {
        event.ModifierID = user->GetID();
        event.Modifier = PropertyText(user, "Name");
    }
    if (event.CTime == 0)
        event.CTime = now;
    if (event.MTime == 0)
        event.MTime = now;
}

void SetMessageAlertId(HInternalAlertData& event, const std::string& itemId, HObject* message, uint32_t objectId,
                       HObject* followUp)
{
    if (followUp) {
        event.Data = PropertyText(followUp, "Data");
        event.ModifierID = followUp->GetProperty("UID")->GetDWord();
        event.Modifier = PropertyText(followUp, "Creator");
        event.MTime = followUp->GetProperty("CTime")->GetInt();
    } else {
        event.Data = PropertyText(message, "Data");
    }
    // Runs after the choice above, so a follow-up's text and the message's own text are converted
    // alike.
    event.Data = AlertText(event.Data.c_str());
    StampMentionData(event, itemId, objectId);
    event.Subject = PropertyText(message, "Subject");
    AppendRequestTimeLines(event);
}

void SetPhoneMemoAlertId(HInternalAlertData& event, uint32_t memoID, const std::string& subject,
                         const std::string& text)
{
    // Memo 42 gets the id "t-42-a"; the leading "t" is what QueueMentionAdd looks at, so it must
    // stay first.
    StampMentionData(event, "t-" + std::to_string(memoID) + "-a", 0);
    event.Subject = subject;
    event.Data = AlertText(text.c_str());
}

void QueueMentionAdd(const HInternalAlertData& event, const std::vector<uint32_t>& ids)
{
    const std::string itemId = MentionItemId(event);
    const char letter = itemId.empty() ? '\0' : itemId[0];
    const uint32_t me = LoginUserID();
    std::vector<uint32_t> recipients;
    // The sender is left out except for letters "t" and "w": when user 5 sends to 5 and 9, a "b"
    // item reaches 9 and a "t" item both. With no login id nobody is left out.
    for (uint32_t id : ids)
        if (letter == 't' || letter == 'w' || me == 0 || id != me)
            recipients.push_back(id);
    QueueForUsers(kMentionAddKind, event, recipients);
}

// The sender is not filtered out here, so his own entry can be removed too.
void QueueMentionDelete(const std::string& itemId, uint32_t objectId, const std::vector<uint32_t>& ids)
{
    HInternalAlertData event;
    StampMentionData(event, itemId, objectId);
    QueueForUsers(kMentionDeleteKind, event, ids);
}

std::vector<uint32_t> UpdateMentionHistory(const std::vector<uint32_t>& ids)
{
    auto* history = InterfaceOf<HVector>(GetChildObject(GetMentionObject(), "InputHistory", IFACE_VECTOR, "Items"));
    // Walking backwards while inserting at the front keeps the given order: history 7, 3 with ids
    // 3, 9 becomes 9, 7, 3 and then 3, 9, 7.
    for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
        if (!ExistingUser(*id))
            continue;
        const HValue value = IdValue(*id);
        // A known id only moves to the front; the last one is dropped only when a new id meets a
        // full history.
        if (history->Contains(value))
            history->RemoveEqual(value);
        else if (history->GetCount() >= kInputHistoryLimit)
            history->RemoveAt(history->GetCount() - 1);
        history->InsertAt(0, value);
    }
    // The ids come back unchanged, including those skipped above because no such user exists.
    return ids;
}

} // namespace HAlertLogic
