// Simple-reply notifications (see SimpleReplies.h). The reaction list keeps
// at most one entry per item: a second reaction moves it to the front and
// counts it again only when the user confirmed the list since the last one.
#include "QVObject/notify/SimpleReplies.h"

#include <cstdlib>
#include <string>

#include "QVObject/common/AlertQueue.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/notify/AlertStore.h"
#include "QVObject/notify/StoredStamp.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HMap.h"
#include "objects/model/HProperties.h"
#include "objects/btree/HStringMap.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "script/TextCutting.h"

namespace {

constexpr int kAddKind = 14;
constexpr int kDeleteKind = 15;
constexpr int kDataLimit = 128;
constexpr int32_t kTrimFrom = 100;
constexpr int32_t kTrimTo = 99;
constexpr int32_t kDay = 86400;
constexpr const char* kKeyMapKey = "SimpleReply";

int32_t Number(const std::string& text) { return static_cast<int32_t>(std::strtoul(text.c_str(), nullptr, 10)); }

// Line breaks as blanks (a CR LF pair as one), cut to the limit.
std::string ShortText(const char* text)
{
    std::string flat;
    for (const char* at = text; *at; ++at) {
        if (*at == '\r' && at[1] == '\n')
            ++at;
        flat += *at == '\r' || *at == '\n' ? ' ' : *at;
    }
    HBasicString<> cut;
    TruncateText(HBasicString<>(flat.c_str()), kDataLimit, cut, 0);
    return cut.GetText();
}

// The reaction event's identity: the signed-in user reacts now.
HInternalAlertData ReactionEvent(const char* reactionKey, uint32_t itemNumber)
{
    HObject* user = RequireLoginUser();
    const std::string name = user->GetProperty("Name")->GetString() ? user->GetProperty("Name")->GetString() : "";
    HInternalAlertData alert;
    alert.AppName = "SimpleReply";
    alert.DBKey.SetString(reactionKey ? reactionKey : "");
    alert.OID = std::to_string(itemNumber);
    alert.CreateorID = alert.ModifierID = user->GetID();
    alert.Creator = alert.Modifier = name;
    alert.CTime = alert.MTime = GetGeneralSystem()->GetRequestTime();
    return alert;
}

void Queue(int kind, const HInternalAlertData& alert, uint32_t recipient)
{
    if (auto queue = GetAlertQueueHooks().queueAlertEvent)
        queue(kind, 0, alert, {recipient});
}

struct ReactionList {
    HTarget* list;
    HContainerList* notifications;
    HMap* keyMap;
};

HContainerList* Notifications(HTarget* list)
{
    auto* notifications = dynamic_cast<HContainerList*>(
        GetChildObject(list, "Notifications", IFACE_COLLECTION, HContainerList::kClassName));
    if (!notifications)
        HTHROW(HServerException, 501);
    return notifications;
}

ReactionList OpenList()
{
    HTarget* list = HAlertLogic::GetSimpleReply();
    return {list, Notifications(list),
            InterfaceOf<HMap>(GetRelationObject(list, "KeyMap", RELATION_MAP, kKeyMapKey,
                                                HUniqueStringRelation::kClassName))};
}

// The entry of the key while it is in the list; a key left behind by an
// older store without its entry is dropped.
HTarget* FindEntry(const ReactionList& reactions, const HValue& key)
{
    auto* entry = dynamic_cast<HTarget*>(reactions.keyMap->Lookup(key));
    if (entry && reactions.notifications->ContainsID(entry->GetID()))
        return entry;
    if (reactions.keyMap->Contains(key))
        reactions.keyMap->RemoveKey(key);
    return nullptr;
}

// Takes the entry out of the key map, then out of the list, which deletes it.
void RemoveEntry(HContainerList* notifications, HObject* entry)
{
    if (auto* target = dynamic_cast<HTarget*>(entry); target && target->GetRelation(kKeyMapKey))
        target->RemoveRelation(kKeyMapKey);
    notifications->RemoveByID(entry->GetID());
}

std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t dash; (dash = text.find('-', start)) != std::string::npos; start = dash + 1)
        parts.push_back(text.substr(start, dash - start));
    parts.push_back(text.substr(start));
    return parts;
}

// "Type" and the application's ids, by the first letter of the key's first part.
void SetItemIdentity(HTarget* entry, const std::string& reactionKey)
{
    const std::vector<std::string> parts = Split(reactionKey);
    entry->SetProperty("Type", HValue().SetString(parts[0].c_str()));
    const size_t count = parts.size();
    const auto number = [&](const char* name, size_t part) {
        entry->SetProperty(name, HValue().SetInt(Number(parts[part])));
    };
    const auto text = [&](const char* name, size_t part) {
        entry->SetProperty(name, HValue().SetString(parts[part].c_str()));
    };
    const auto application = [&](const char* name) { entry->SetProperty("Application", HValue().SetString(name)); };
    switch (parts[0].empty() ? '\0' : parts[0][0]) {
    case 'b':
        if (count >= 2) {
            application("Bulletin");
            number("BID", 1);
        }
        break;
    case 'c':
        if (count >= 4) {
            application("Customapp");
            text("DID", 1);
            number("RID", 2);
            number("FNUM", 3);
        }
        break;
    case 'm':
        if (count >= 3) {
            application("Message");
            text("DBID", 1);
            number("DID", 2);
        }
        break;
    case 'p':
        if (count >= 3) {
            application("Project");
            text("pPID", 1);
            number("pBID", 2);
        }
        break;
    case 'r':
        if (count >= 2) {
            application("Report");
            number("rRID", 1);
        }
        break;
    case 's':
        if (count >= 2) {
            application("Schedule");
            number("sEID", 1);
            if (count >= 3)
                number("FNUM", 2);
        }
        break;
    default:
        break;
    }
}

void SetReaction(HTarget* entry, const HInternalAlertData& alert)
{
    entry->SetProperty("Modifier", HValue().SetString(alert.Modifier.c_str()));
    entry->SetProperty("ModifierID", HValue().SetInt(static_cast<int32_t>(alert.ModifierID)));
    entry->SetProperty("MTime", HValue().SetTimeStamp(alert.MTime));
    entry->SetProperty("DBType", alert.DBType);
    entry->SetProperty("Key", alert.DBKey);
    entry->SetProperty("FID", HValue().SetInt(Number(alert.OID)));
    entry->SetProperty("Subject", HValue().SetString(alert.Subject.c_str()));
    entry->SetProperty("Data", HValue().SetString(alert.Data.c_str()));
    entry->SetProperty("URL", HValue().SetString(alert.URL.c_str()));
    const char* key = alert.DBKey.GetText();
    SetItemIdentity(entry, key ? key : "");
    const size_t first = HInternalAlertData::kFieldLines;
    entry->SetProperty("Count", HValue().SetInt(Number(alert.GetLine(first))));
    for (size_t i = 1; i <= 3; ++i)
        entry->SetProperty(("UID" + std::to_string(i)).c_str(), HValue().SetInt(Number(alert.GetLine(first + i))));
    entry->SetProperty("SimpleReplyName", HValue().SetString(alert.GetLine(first + 4).c_str()));
}

void AddToNewCount(HTarget* list, int32_t change)
{
    list->SetProperty("NumOfNew", HValue().SetInt(list->GetProperty("NumOfNew")->GetInt() + change));
}

} // namespace

namespace HAlertLogic {

void QueueSimpleReplyAdd(const char* reactionKey, uint32_t itemNumber, const std::vector<uint32_t>& users,
                         const char* subject, const char* text, const char* url, uint32_t recipient,
                         const char* label)
{
    if (recipient == RequireLoginUserID())
        return;
    HInternalAlertData alert = ReactionEvent(reactionKey, itemNumber);
    alert.Subject = subject ? subject : "";
    alert.URL = url ? url : "";
    if (text && *text)
        alert.Data = ShortText(text);
    alert.Lines.push_back(std::to_string(users.size()));
    for (size_t back = 1; back <= 3; ++back)
        alert.Lines.push_back(users.size() >= back ? std::to_string(users[users.size() - back]) : "");
    alert.Lines.push_back(label ? label : "");
    Queue(kAddKind, alert, recipient);
}

void QueueSimpleReplyDelete(const char* reactionKey, uint32_t itemNumber, uint32_t recipient)
{
    Queue(kDeleteKind, ReactionEvent(reactionKey, itemNumber), recipient);
}

void ConfirmSimpleReply()
{
    HTarget* list = GetSimpleReply();
    list->SetProperty("NumOfNew", HValue().SetInt(0));
    list->SetProperty("ConfirmTime", HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime()));
}

HTarget* GetSimpleReply()
{
    return InterfaceOf<HTarget>(GetChildObject(GetPrivateAlert(), "SimpleReply", IFACE_TARGET, HTarget::kClassName));
}

} // namespace HAlertLogic

bool ApplySimpleReplyAdd(const HInternalAlertData& alert, HProperties&, int)
{
    const std::string uniqueKey = HAlertLogic::MakeUniqueId(alert.DBKey, alert.OID.c_str());
    if (uniqueKey.empty())
        return false;
    const ReactionList reactions = OpenList();
    const HValue key = HValue().SetString(uniqueKey.c_str());
    const int32_t confirmed = StoredStamp(reactions.list, "ConfirmTime");
    HTarget* entry = FindEntry(reactions, key);
    bool counts = true;
    if (entry) {
        reactions.notifications->MoveToHead(entry->GetID());
        counts = StoredStamp(entry, "MTime") < confirmed;
    } else {
        entry = dynamic_cast<HTarget*>(CreateObjectByClassName(HTarget::kClassName, reactions.notifications));
        if (!entry || !reactions.notifications->AddHead(entry))
            return false;
        if (!reactions.keyMap->Add(key, entry)) {
            reactions.notifications->RemoveByID(entry->GetID());
            return false;
        }
        entry->SetProperty("Creator", HValue().SetString(alert.Creator.c_str()));
        entry->SetProperty("CreateorID", HValue().SetInt(static_cast<int32_t>(alert.CreateorID)));
        entry->SetProperty("CTime", HValue().SetTimeStamp(alert.CTime));
    }
    SetReaction(entry, alert);
    if (counts)
        AddToNewCount(reactions.list, 1);
    return true;
}

bool ApplySimpleReplyDelete(const HInternalAlertData& alert, HProperties&, int)
{
    const ReactionList reactions = OpenList();
    const std::string uniqueKey = HAlertLogic::MakeUniqueId(alert.DBKey, alert.OID.c_str());
    HTarget* entry = FindEntry(reactions, HValue().SetString(uniqueKey.c_str()));
    if (!entry)
        return true;
    if (reactions.list->GetProperty("NumOfNew")->GetInt() != 0 &&
        StoredStamp(entry, "MTime") >= StoredStamp(reactions.list, "ConfirmTime"))
        AddToNewCount(reactions.list, -1);
    RemoveEntry(reactions.notifications, entry);
    return true;
}

void TrimSimpleReplies()
{
    HObject* list = HAlertLogic::GetPrivateAlert()->GetObject("SimpleReply");
    auto* notifications = dynamic_cast<HContainerList*>(list ? list->GetObject("Notifications") : nullptr);
    if (!notifications || notifications->GetCount() < kTrimFrom)
        return;
    const int32_t now = GetGeneralSystem()->GetRequestTime();
    while (notifications->GetCount() > kTrimTo) {
        HObject* oldest = notifications->GetTail();
        if (!oldest || now - StoredStamp(oldest, "MTime") < kDay)
            break;
        RemoveEntry(notifications, oldest);
    }
}

void RegisterSimpleReplyGroup()
{
    RegisterAlertHandler("SimpleReply", kAddKind, [](const HInternalAlertData& alert) {
        HProperties none;
        return ApplySimpleReplyAdd(alert, none, 0) ? 1 : 0;
    });
    RegisterAlertHandler("SimpleReply", kDeleteKind, [](const HInternalAlertData& alert) {
        HProperties none;
        return ApplySimpleReplyDelete(alert, none, 0) ? 1 : 0;
    });
    RegisterAlertGroupEnd("SimpleReply", &TrimSimpleReplies);
}
