// The schedule follow list (see ScheduleFollowList.h).
#include "QVObject/schedule/ScheduleFollowList.h"

#include <algorithm>
#include <optional>
#include <string>

#include "QVObject/common/AlertQueue.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/CalendarLogicAccess.h"
#include "QVObject/schedule/EventComments.h"
#include "QVObject/schedule/HSharedCalendarMap.h"
#include "QVObject/schedule/ScheduleAlerts.h"
#include "QVObject/schedule/ScheduleReadTimes.h"
#include "TXTools/values/HDate.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kLookAheadDays = 61;
constexpr size_t kExtraLines = 7;

enum class Change { Entry, Modify, Follow, Fix, Delete };

// A schedule alert as the follow list reads it back from its record.
struct ScheduleAlert {
    explicit ScheduleAlert(const HInternalAlertData& from) : record(from) {}

    const HInternalAlertData& record;
    uint32_t eventId = 0;
    HValue date;
    HValue setTime;
    HValue endTime;
    HValue regular;
    HValue banner;
    HValue temporary;
    int32_t stamp = 0;
};

HValue Parsed(const std::string& text)
{
    HValue value;
    value.Parse(text.c_str(), static_cast<int>(text.size()));
    return value;
}

bool IsValidDate(const HValue& value)
{
    const HDate* date = value.GetDate();
    return date && date->IsValid();
}

int32_t StampOf(const HValue& value)
{
    return value.IsEmpty() || value.GetTimeStamp() == 0 ? 0 : value.GetTimeStamp();
}

std::optional<ScheduleAlert> ReadAlert(const HInternalAlertData& record)
{
    // A loaded record holds the sixteen field lines before the schedule's own.
    if (record.Lines.size() < HInternalAlertData::kFieldLines + kExtraLines)
        return std::nullopt;
    ScheduleAlert alert(record);
    alert.eventId = static_cast<uint32_t>(std::strtoul(record.OID.c_str(), nullptr, 10));
    const auto extra = [&record](size_t index) { return Parsed(record.GetLine(HInternalAlertData::kFieldLines + index)); };
    alert.date = extra(0);
    alert.setTime = extra(1);
    alert.endTime = extra(2);
    alert.regular = extra(3);
    alert.banner = extra(4);
    alert.temporary = extra(5);
    const HValue stamp = extra(6);
    alert.stamp = stamp.GetTag() == HValue::kTimeStamp ? stamp.GetTimeStamp() : 0;
    if (!IsValidDate(alert.date) || alert.eventId == 0)
        return std::nullopt;
    return alert;
}

struct FollowLists {
    HCollection* items;
    HCollection* events;
    HCollection* recycles;
};

FollowLists GetFollowLists()
{
    HObject* calendar = GetPersonalCalendarObject();
    return {InterfaceOf<HCollection>(GetChildObject(calendar, "FollowNotifyItems", IFACE_COLLECTION, "List")),
            InterfaceOf<HCollection>(
                GetRelationObject(calendar, "FollowNotifyEvents", RELATION_LIST, "FollowNotify", "Relation")),
            InterfaceOf<HCollection>(
                GetRelationObject(calendar, "FollowNotifyRecycles", RELATION_LIST, "FollowRecycle", "Relation"))};
}

int32_t EntryStamp(HObject* entry, const char* name)
{
    return StampOf(*entry->GetProperty(name));
}

bool IsStale(HObject* entry, int32_t stamp)
{
    return entry && EntryStamp(entry, "TimeStamp") > stamp;
}

void Prune(const FollowLists& lists)
{
    HDate yesterday = HDate::None();
    if (!yesterday.SetToday() || !yesterday.PrevDay())
        return;
    std::vector<HObject*> read;
    for (HIterator* it = lists.events->GetIterator(); it->HasNext();) {
        HObject* entry = it->GetNext();
        const HDate* date = entry ? entry->GetProperty("Date")->GetDate() : nullptr;
        if (!date || !date->IsValid() || date->Compare(yesterday) >= 0)
            continue;
        const HValue* readTime = GetEventReadTime(entry->GetProperty("EID")->GetDWord());
        if (!readTime->IsEmpty() && EntryStamp(entry, "MTime") <= StampOf(*readTime))
            read.push_back(entry);
    }
    for (HObject* entry : read) {
        entry->RemoveAllProperties();
        lists.events->Remove(entry);
        lists.recycles->Add(entry);
    }
}

HObject* TakeFollowNotifyEntry(const FollowLists& lists)
{
    if (HObject* recycled = lists.recycles->GetHead()) {
        lists.recycles->Remove(recycled);
        recycled->RemoveProperty("SkipNotify");
        return recycled;
    }
    HPersist* entry = CreateObjectByClassName("Object", dynamic_cast<HObject*>(lists.items));
    if (!lists.items->AddTail(entry))
        HTHROW(HServerException, 101);
    return entry;
}

// The event's occurrence on the date or one of the next 61 days; the date
// found goes to date.
HObject* FindShownOccurrence(uint32_t eventId, HValue& date)
{
    HSharedCalendarMap* map = GetSharedCalendarMap();
    HDate day = *date.GetDate();
    for (int step = 0; step <= kLookAheadDays; ++step) {
        const HValue key = HValue().SetDate(day);
        if (HObject* occurrence = FindCalendarItem(map, key, eventId)) {
            date = key;
            return occurrence;
        }
        if (!day.NextDay())
            break;
    }
    return nullptr;
}

HValue ChangeTime(HObject* event)
{
    const HValue* changed = event->GetProperty("MTime");
    return changed->IsEmpty() ? *event->GetProperty("CTime") : *changed;
}

void FillEntry(HObject* entry, Change change, const ScheduleAlert& alert, HObject* event, const HValue& shownDate)
{
    const HInternalAlertData& record = alert.record;
    entry->SetProperty("EID", HValue().SetInt(static_cast<int32_t>(alert.eventId)));
    entry->SetProperty("TimeStamp", HValue().SetTimeStamp(alert.stamp));
    entry->SetProperty("User", record.Modifier.c_str());
    entry->SetProperty("Type", record.Event.c_str());
    entry->SetProperty("Date", change == Change::Delete ? alert.date : shownDate);
    if (change == Change::Follow) {
        entry->SetProperty("MTime", HValue().SetTimeStamp(record.MTime));
        entry->SetProperty("Data", record.Data.c_str());
        entry->SetProperty("Title", *event->GetProperty("Title"));
        entry->SetProperty("SetTime", *event->GetProperty("SetTime"));
        return;
    }
    const bool stampIsChange = change == Change::Fix || change == Change::Delete;
    entry->SetProperty("MTime", stampIsChange ? HValue().SetTimeStamp(alert.stamp) : ChangeTime(event));
    entry->SetProperty("SetTime", alert.setTime);
    entry->SetProperty("EndTime", alert.endTime);
    entry->SetProperty("Title", record.Subject.c_str());
    entry->SetProperty("Regular", HValue().SetInt(alert.regular.GetInt()));
    entry->SetProperty("Banner", HValue().SetInt(alert.banner.GetInt()));
    entry->SetProperty("Temporary", HValue().SetInt(alert.temporary.GetInt()));
}

void Show(HObject* entry, const FollowLists& lists)
{
    entry->RemoveProperty("SkipNotify");
    if (!lists.events->Contains(entry))
        lists.events->Add(entry);
}

// The comment of the event's thread that the user's notification item of
// the event names; null when there is none.
std::pair<HObject*, HObject*> MentionedComment(uint32_t eventId, HObject* event)
{
    auto* comments = InterfaceOf<HCollection>(GetEventFollows(event));
    const auto map = GetAlertQueueHooks().getNotificationMap;
    auto* items = InterfaceOf<HCollection>(comments && !comments->IsEmpty() && map ? map("Schedule") : nullptr);
    for (HIterator* it = items ? items->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* item = it->GetNext();
        if (!item || item->GetProperty("EID")->GetDWord() != eventId)
            continue;
        if (HObject* comment = comments->GetByID(item->GetProperty("FID")->GetDWord()))
            return {item, comment};
    }
    return {nullptr, nullptr};
}

// A mentioned reader who is no member sees the comment they were told of.
void ApplyModifyForReader(HObject* entry, const FollowLists& lists, const ScheduleAlert& alert, HObject* event,
                          const HValue& shownDate)
{
    const auto [item, comment] = MentionedComment(alert.eventId, event);
    if (!comment) {
        SetFollowNotifySkip(entry);
        return;
    }
    if (item->GetProperty("TimeStamp")->Compare(*entry->GetProperty("MTime")) == 0)
        return;
    entry->SetProperty("EID", HValue().SetInt(static_cast<int32_t>(alert.eventId)));
    entry->SetProperty("Date", shownDate);
    entry->SetProperty("TimeStamp", *item->GetProperty("TimeStamp"));
    entry->SetProperty("MTime", *comment->GetProperty("CTime"));
    entry->SetProperty("User", *comment->GetProperty("Creator"));
    entry->SetProperty("Title", *event->GetProperty("Title"));
    entry->SetProperty("SetTime", *event->GetProperty("SetTime"));
    entry->SetProperty("Data", AlertText(PropertyText(comment, "Data").c_str()).c_str());
    entry->SetProperty("Type", "event_follow");
    Show(entry, lists);
}

bool ReadBefore(uint32_t eventId, int32_t stamp)
{
    const HValue* readTime = GetEventReadTime(eventId);
    return readTime->IsEmpty() || StampOf(*readTime) < stamp;
}

// A newer comment than the alert's that the user has read hides the entry.
bool HiddenByNewerComment(HObject* entry, const ScheduleAlert& alert)
{
    if (!entry || PropertyText(entry, "Type") != "event_follow")
        return false;
    const int32_t commented = alert.record.MTime;
    if (commented != 0 && !(EntryStamp(entry, "MTime") > commented && !ReadBefore(alert.eventId, commented)))
        return false;
    SetFollowNotifySkip(entry);
    return true;
}

int Apply(const HInternalAlertData& record, Change change)
{
    const std::optional<ScheduleAlert> alert = ReadAlert(record);
    if (!alert)
        return 1;
    HObject* entry = FindFollowNotifyEntry(alert->eventId, HValue(), false);
    if (IsStale(entry, alert->stamp))
        return 1;
    if (change == Change::Follow && HiddenByNewerComment(entry, *alert))
        return 1;
    if (change != Change::Entry)
        MarkEventNotifyItemRead(alert->eventId);
    const FollowLists lists = GetFollowLists();
    Prune(lists);
    if (!entry)
        entry = TakeFollowNotifyEntry(lists);
    HValue shownDate = alert->date;
    HObject* occurrence = change == Change::Delete ? nullptr : FindShownOccurrence(alert->eventId, shownDate);
    if (change != Change::Delete && !occurrence)
        return 1;
    if (change == Change::Modify) {
        const HIdList members = GetEventUserIds(occurrence);
        if (std::find(members.begin(), members.end(), LoginUserID()) == members.end()) {
            ApplyModifyForReader(entry, lists, *alert, occurrence, shownDate);
            return 1;
        }
        if (!ReadBefore(alert->eventId, alert->stamp)) {
            SetFollowNotifySkip(entry);
            return 1;
        }
    }
    FillEntry(entry, change, *alert, occurrence, shownDate);
    Show(entry, lists);
    if (change == Change::Delete)
        RemoveEventReadTime(alert->eventId);
    return 1;
}

} // namespace

void RegisterScheduleAlertHandlers()
{
    RegisterAlertHandler("Calendar", kAlertEventEntry, &ApplyEntryAlert);
    RegisterAlertHandler("Calendar", kAlertEventModify, &ApplyModifyKindAlert);
    RegisterAlertHandler("Calendar", kAlertEventFix, &ApplyFixAlert);
    RegisterAlertHandler("Calendar", kAlertEventDelete, &ApplyDeleteAlert);
    RegisterAlertHandler("Calendar", kAlertEventTerminate, &ApplyTerminateAlert);
}

int ApplyEntryAlert(const HInternalAlertData& alert)
{
    return Apply(alert, Change::Entry);
}

int ApplyModifyKindAlert(const HInternalAlertData& alert)
{
    if (alert.Event == "event_modify")
        return ApplyModifyAlert(alert);
    if (alert.Event == "event_follow")
        return ApplyFollowAlert(alert);
    return 1;
}

int ApplyModifyAlert(const HInternalAlertData& alert)
{
    return Apply(alert, Change::Modify);
}

int ApplyFollowAlert(const HInternalAlertData& alert)
{
    return Apply(alert, Change::Follow);
}

int ApplyFixAlert(const HInternalAlertData& alert)
{
    return Apply(alert, Change::Fix);
}

int ApplyDeleteAlert(const HInternalAlertData& alert)
{
    return Apply(alert, Change::Delete);
}

int ApplyTerminateAlert(const HInternalAlertData& record)
{
    const std::optional<ScheduleAlert> alert = ReadAlert(record);
    if (!alert)
        return 1;
    HObject* entry = FindFollowNotifyEntry(alert->eventId, HValue(), false);
    if (alert->stamp != 0 && IsStale(entry, alert->stamp))
        return 1;
    MarkEventNotifyItemRead(alert->eventId);
    Prune(GetFollowLists());
    SetFollowNotifySkip(entry);
    return 1;
}

void PruneFollowNotifyEvents()
{
    Prune(GetFollowLists());
}
