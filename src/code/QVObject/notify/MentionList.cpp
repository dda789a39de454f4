// The notification list's queue handlers and lookups (see MentionList.h).
// An item id is its application letter and numbers joined by "-"; the
// letter decides which application relation an entry joins and which
// numbers it keeps, so that the lookups can match an item by them.
#include "QVObject/notify/MentionList.h"

#include <cstring>
#include <string>

#include "QVObject/common/AlertQueue.h"
#include "QVObject/notify/HistoryLogic.h"
#include "QVObject/notify/MentionEvents.h"
#include "QVObject/notify/MentionStore.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr const char* kMentionGroup = "Mention";

// What an item id of one letter gives an entry: the application it is
// linked to, the least number of fields after the letter, and the
// properties of fields 1 to 3 (null: the field holds no number).
struct LetterRule {
    char letter;
    const char* application;
    bool timeIndexed;
    size_t minimumFields;
    const char* numbers[3];
};

constexpr LetterRule kLetterRules[] = {
    {'b', "Forum", true, 2, {"BID", "FNUM", nullptr}},
    {'c', "Customapp", false, 3, {"DID", "RID", "FNUM"}},
    {'m', "Message", true, 3, {"DBID", "EID", "FNUM"}},
    {'p', "Project", true, 3, {"PID", "DID", "FNUM"}},
    {'r', "Report", true, 2, {"RID", "FNUM", nullptr}},
    {'s', "Schedule", false, 2, {"EID", nullptr, "FNUM"}},
    {'t', "PhoneMemo", false, 1, {"MID", nullptr, nullptr}},
    {'w', "WorkFlow", false, 2, {"WID", "CurrentTitleID", nullptr}},
};

const LetterRule* RuleOf(char letter)
{
    for (const LetterRule& rule : kLetterRules)
        if (rule.letter == letter)
            return &rule;
    return nullptr;
}

// The item id split at every "-", empty pieces kept.
std::vector<std::string> SplitItemId(const std::string& id)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t dash; (dash = id.find('-', start)) != std::string::npos; start = dash + 1)
        pieces.push_back(id.substr(start, dash - start));
    pieces.push_back(id.substr(start));
    return pieces;
}

// A decimal number as the queue's texts hold it; 0 for none.
int32_t NumberOf(const std::string& text)
{
    return HValue().SetString(text.c_str()).GetInt();
}

// The last line of the loaded queue record.
std::string LastRecordLine(const HInternalAlertData& event)
{
    return event.Lines.empty() ? std::string() : event.Lines.back();
}

HValue ParsedLine(const std::string& line)
{
    HValue value;
    if (!line.empty())
        value.Parse(line.c_str(), static_cast<int>(line.size()));
    return value;
}

std::string EntryKey(const HInternalAlertData& event)
{
    return HAlertLogic::MentionItemId(event) + "-" + std::to_string(static_cast<uint32_t>(NumberOf(event.OID)));
}

HTarget* FindByKey(const std::string& key)
{
    HMap* keys = HAlertLogic::GetKeyMap(HAlertLogic::GetMentionObject());
    return InterfaceOf<HTarget>(keys->Lookup(HValue().SetString(key.c_str())));
}

void SetNumber(HTarget* entry, const char* name, uint32_t number)
{
    entry->SetProperty(name, HValue().SetInt(static_cast<int32_t>(number)));
}

// A new entry under the key, linked to the application of its letter; null,
// the entry back in the pool, when it cannot be linked.
HTarget* NewEntry(HContainerList* notifications, const std::string& key, const HInternalAlertData& event)
{
    HTarget* entry = HAlertLogic::TakeNotificationEntry(notifications);
    HMap* keys = HAlertLogic::GetKeyMap(HAlertLogic::GetMentionObject());
    const LetterRule* rule = RuleOf(key[0]);
    bool linked = keys->Add(HValue().SetString(key.c_str()), entry) != 0 && rule;
    if (linked) {
        if (rule->timeIndexed)
            entry->SetProperty("MTime", HValue().SetTimeStamp(event.MTime));
        linked = HAlertLogic::LinkToApplication(rule->application, entry) != 0;
    }
    if (!linked) {
        HAlertLogic::RecycleNotification(notifications, entry->GetID());
        return nullptr;
    }
    entry->SetProperty("Creator", event.Creator.c_str());
    SetNumber(entry, "CreatorID", event.CreateorID);
    entry->SetProperty("CTime", HValue().SetTimeStamp(event.CTime));
    return entry;
}

void SetEventValues(HTarget* entry, const HInternalAlertData& event)
{
    entry->SetProperty("Modifier", event.Modifier.c_str());
    SetNumber(entry, "ModifierID", event.ModifierID);
    entry->SetProperty("MTime", HValue().SetTimeStamp(event.MTime));
    entry->SetProperty("DBType", event.DBType);
    entry->SetProperty("Key", HAlertLogic::MentionItemId(event).c_str());
    entry->SetProperty("FID", event.OID.c_str());
    entry->SetProperty("Subject", event.Subject.c_str());
    entry->SetProperty("Data", event.Data.c_str());
    entry->SetProperty("URL", event.URL.c_str());
}

const char* DatabaseEventType(char letter)
{
    switch (letter) {
    case 'a':
        return "add";
    case 'd':
        return "delete";
    case 'm':
        return "modify";
    case 'r':
        return "remind";
    default:
        return nullptr;
    }
}

const char* ScheduleEventType(char letter)
{
    switch (letter) {
    case 'a':
        return "event_entry";
    case 'd':
        return "event_delete";
    case 'f':
        return "event_follow";
    case 'm':
        return "event_modify";
    default:
        return nullptr;
    }
}

// "Type" and the item's numbers and extras from the item id's pieces.
void SetItemValues(HTarget* entry, const HInternalAlertData& event, const std::vector<std::string>& pieces,
                   bool isNew)
{
    entry->SetProperty("Type", pieces[0].c_str());
    const LetterRule* rule = pieces[0].empty() ? nullptr : RuleOf(pieces[0][0]);
    const size_t fields = pieces.size() - 1;
    if (!rule || fields < rule->minimumFields)
        return;
    auto field = [&](size_t n) { return n <= fields ? pieces[n] : std::string(); };
    switch (rule->letter) {
    case 'c':
        if (isNew)
            HAlertLogic::LinkToLibrary(NumberOf(field(1)), entry);
        if (const char* type = fields >= 4 && !field(4).empty() ? DatabaseEventType(field(4)[0]) : nullptr)
            entry->SetProperty("Type", type);
        SetNumber(entry, "CondType", NumberOf(LastRecordLine(event)));
        break;
    case 'm':
        if (fields == 4)
            entry->SetProperty("Type", field(4).c_str());
        break;
    case 'p':
        entry->SetProperty("DocTitle", LastRecordLine(event).c_str());
        break;
    case 's':
        HAlertLogic::SetScheduleEntryDetails(event, field(2).empty() ? '\0' : field(2)[0], entry);
        entry->SetProperty("Title", event.Subject.c_str());
        break;
    case 'w':
        SetNumber(entry, "CurrentType", NumberOf(LastRecordLine(event)));
        break;
    default:
        break;
    }
    for (size_t n = 1; n <= 3; ++n)
        if (const char* name = rule->numbers[n - 1])
            SetNumber(entry, name, NumberOf(field(n)));
}

// One criterion of a lookup: the entry's property read as an unsigned
// number must equal the value.
struct Criterion {
    const char* name;
    uint32_t value;
};

struct ItemSearch {
    const char* name;
    const char* application;  // null: the library relation of id 1
    Criterion first;
    Criterion second;  // name null: none
};

// The relation and criteria of an application name; false for another name.
bool FindSearch(const char* name, uint32_t id1, uint32_t id2, ItemSearch& search)
{
    const ItemSearch searches[] = {
        {"Library", nullptr, {"RID", id2}, {nullptr, 0}},
        {"Forum", "Forum", {"BID", id1}, {nullptr, 0}},
        {"Message", "Message", {"DBID", id1}, {"EID", id2}},
        {"Report", "Report", {"RID", id1}, {nullptr, 0}},
        {"Project", "Project", {"PID", id1}, {"DID", id2}},
        {"Schedule", "Schedule", {"EID", id1}, {nullptr, 0}},
        {"PhoneMemo", "PhoneMemo", {"MID", id1}, {nullptr, 0}},
        {"Workflow", "WorkFlow", {"WID", id1}, {id2 != 0 ? "CurrentTitleID" : nullptr, id2}},
    };
    for (const ItemSearch& candidate : searches) {
        if (name && StrICmp(name, candidate.name) == 0) {
            search = candidate;
            return true;
        }
    }
    return false;
}

bool Matches(HObject* entry, const Criterion& criterion)
{
    return !criterion.name || entry->GetProperty(criterion.name)->GetDWord() == criterion.value;
}

} // namespace

namespace HAlertLogic {

void RegisterMentionHandlers()
{
    RegisterAlertHandler(kMentionGroup, kMentionAddKind, &OnMentionAdded);
    RegisterAlertHandler(kMentionGroup, kMentionDeleteKind, &OnMentionRemoved);
}

int OnMentionAdded(const HInternalAlertData& event)
{
    if (event.GetDataKind() != HAlertData::kInternalDataKind)
        return 1;
    HContainerList* notifications = GetNotifications();
    const std::string key = EntryKey(event);
    HTarget* entry = FindByKey(key);
    const bool isNew = entry == nullptr;
    if (entry) {
        notifications->MoveToTail(entry->GetID());
    } else if (!(entry = NewEntry(notifications, key, event))) {
        return 1;
    }
    SetEventValues(entry, event);
    SetItemValues(entry, event, SplitItemId(MentionItemId(event)), isNew);
    return 1;
}

int OnMentionRemoved(const HInternalAlertData& event)
{
    if (event.GetDataKind() != HAlertData::kInternalDataKind)
        return 1;
    const std::string itemId = MentionItemId(event);
    const std::string key = itemId.empty() ? event.OID : itemId + "-" + event.OID;
    if (HTarget* entry = FindByKey(key))
        RecycleNotification(GetNotifications(), entry->GetID());
    return 1;
}

void SetScheduleEntryDetails(const HInternalAlertData& event, char letter, HTarget* entry)
{
    // A date, a date and time, or a time stamp, whose date is its local one.
    const HValue date = ParsedLine(event.GetLine(16));
    const int32_t tag = date.GetTag();
    const bool dated = tag == HValue::kDate || tag == HValue::kDateTime || tag == HValue::kTimeStamp;
    entry->SetProperty("Date", dated ? *date.GetDate() : HDate::None());
    entry->SetProperty("SetTime", ParsedLine(event.GetLine(17)));
    entry->SetProperty("EndTime", ParsedLine(event.GetLine(18)));
    entry->SetProperty("Regular", HValue().SetInt(NumberOf(event.GetLine(19))));
    entry->SetProperty("Banner", HValue().SetInt(NumberOf(event.GetLine(20))));
    entry->SetProperty("Temporary", HValue().SetInt(NumberOf(event.GetLine(21))));
    const HValue stamp = ParsedLine(event.GetLine(22));
    entry->SetProperty("TimeStamp",
                       HValue().SetTimeStamp(stamp.GetTag() == HValue::kTimeStamp ? stamp.GetTimeStamp() : 0));
    if (const char* type = ScheduleEventType(letter))
        entry->SetProperty("Type", type);
}

void FindItemNotifications(const char* name, uint32_t id1, uint32_t id2, bool firstOnly, std::vector<uint32_t>& out)
{
    ItemSearch search;
    if (!FindSearch(name, id1, id2, search))
        return;
    HObject* relation = search.application ? GetNotificationMap(search.application) : GetLibraryNotifications(id1);
    for (HIterator* walk = IterateRelation(relation, true); walk && walk->HasNext();) {
        HObject* entry = walk->GetNext();
        if (!entry || !Matches(entry, search.first) || !Matches(entry, search.second))
            continue;
        out.push_back(InterfaceOf<HPersist>(entry)->GetID());
        if (firstOnly)
            break;
    }
}

bool IsMention(const char* name, uint32_t id1, uint32_t id2)
{
    return GetMentionNotificationID(name, id1, id2) != 0;
}

uint32_t GetMentionNotificationID(const char* name, uint32_t id1, uint32_t id2)
{
    std::vector<uint32_t> found;
    FindItemNotifications(name, id1, id2, true, found);
    return found.empty() ? 0 : found.front();
}

void RemoveItemNotifications(const char* name, uint32_t id1, uint32_t id2)
{
    HContainerList* notifications = GetNotifications();
    std::vector<uint32_t> found;
    FindItemNotifications(name, id1, id2, false, found);
    const char letter = GetApplicationLetter(name);
    for (auto id = found.rbegin(); id != found.rend(); ++id)
        if (auto* entry = dynamic_cast<HTarget*>(notifications->GetByID(*id)))
            ReadNotification(letter, notifications, entry);
}

void ReadNotification(char letter, HContainerList* notifications, HTarget* entry)
{
    HHistoryLogic::AddReadHistory(letter, entry);
    RecycleNotification(notifications, entry->GetID());
}

char GetApplicationLetter(const char* name)
{
    const struct {
        const char* name;
        char letter;
    } letters[] = {{"Library", 'c'}, {"Forum", 'b'},    {"Message", 'm'},   {"Report", 'r'},
                   {"Project", 'p'}, {"Schedule", 's'}, {"PhoneMemo", 't'}, {"Workflow", 'w'}};
    for (const auto& entry : letters)
        if (name && StrICmp(name, entry.name) == 0)
            return entry.letter;
    return 0;
}

void RemoveWorkflowNotifications(uint32_t requestID)
{
    HContainerList* notifications = GetNotifications();
    HObject* relation = GetNotificationMap("WorkFlow");
    std::vector<uint32_t> found;
    for (HIterator* walk = InterfaceOf<HCollection>(relation) ? IterateRelation(relation, false) : nullptr;
         walk && walk->HasNext();)
        if (HObject* entry = walk->GetNext(); entry && entry->GetProperty("WID")->GetDWord() == requestID)
            found.push_back(InterfaceOf<HPersist>(entry)->GetID());
    for (uint32_t id : found)
        RecycleNotification(notifications, id);
}

} // namespace HAlertLogic
