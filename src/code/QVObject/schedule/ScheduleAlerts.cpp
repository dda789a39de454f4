// Schedule alert records and their queueing (see ScheduleAlerts.h).
#include "QVObject/schedule/ScheduleAlerts.h"

#include <algorithm>

#include "QVObject/common/AlertQueue.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/CalendarLogicAccess.h"
#include "QVObject/schedule/HSharedCalendarMap.h"
#include "QVObject/schedule/ScheduleNotifyMail.h"
#include "QVObject/schedule/ScheduleReadTimes.h"
#include "TXTools/values/Clock.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HArgs.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HObject.h"
#include "objects/model/ObjectLookup.h"

namespace {

const char* EventWord(int kind, int subtype)
{
    switch (kind) {
    case kAlertEventEntry:
        return "event_entry";
    case kAlertEventModify:
        return subtype == kAlertSubtypeComment ? "event_follow" : "event_modify";
    case kAlertEventFix:
        return "event_fix";
    case kAlertEventDelete:
        return "event_delete";
    default:
        return "event_terminate";
    }
}

std::string ValueText(const HValue& value)
{
    const char* text = value.IsEmpty() ? nullptr : value.GetString();
    return text ? text : "";
}

int32_t StampOf(const HValue* value)
{
    return value->IsEmpty() ? 0 : value->GetTimeStamp();
}

void SetModifier(HInternalAlertData& alert, int kind, int subtype, HObject* event, HObject* comment)
{
    if (kind == kAlertEventModify && subtype == kAlertSubtypeComment) {
        if (comment) {
            alert.ModifierID = comment->GetProperty("UID")->GetDWord();
            alert.Modifier = PropertyText(comment, "Creator");
            alert.MTime = StampOf(comment->GetProperty("CTime"));
            alert.Data = AlertText(PropertyText(comment, "Data").c_str());
        }
    } else if (kind == kAlertEventDelete) {
        HObject* user = GetGeneralSystem()->GetLoginUser();
        alert.ModifierID = user ? user->GetID() : 0;
        alert.Modifier = PropertyText(user, "Name");
        alert.MTime = GetNow();
    } else if (!event->GetProperty("MTime")->IsEmpty()) {
        alert.ModifierID = event->GetProperty("MID")->GetDWord();
        alert.Modifier = PropertyText(event, "Modifier");
        alert.MTime = StampOf(event->GetProperty("MTime"));
    }
    if (alert.ModifierID == 0)
        alert.ModifierID = alert.CreateorID;
    if (alert.Modifier.empty())
        alert.Modifier = alert.Creator;
    if (alert.MTime == 0)
        alert.MTime = GetNow();
}

} // namespace

HInternalAlertData BuildScheduleAlert(int kind, int subtype, HObject* event, const HValue& date, const HValue& extra,
                                      HObject* comment)
{
    HInternalAlertData alert;
    alert.Event = EventWord(kind, subtype);
    alert.AppName = "Calendar";
    alert.OID = std::to_string(event->GetID());
    alert.CreateorID = event->GetProperty("UID")->GetDWord();
    alert.Creator = PropertyText(event, "Creator");
    alert.CTime = StampOf(event->GetProperty("CTime"));
    alert.Subject = PropertyText(event, "Title");
    SetModifier(alert, kind, subtype, event, comment);
    alert.Lines.push_back(ValueText(date));
    for (const char* name : {"SetTime", "EndTime", "IsRegular", "Banner", "Temporary"})
        alert.Lines.push_back(ValueText(*event->GetProperty(name)));
    alert.Lines.push_back(ValueText(extra));
    return alert;
}

int QueueScheduleAlert(int kind, int subtype, HObject* event, const HValue& date,
                       const std::vector<uint32_t>& recipients, const HValue& extra, HObject* comment, bool list)
{
    const HAlertQueueHooks& queue = GetAlertQueueHooks();
    if (recipients.empty() || !queue.queueAlertEvent)
        return 0;
    HInternalAlertData alert = BuildScheduleAlert(kind, subtype, event, date, extra, comment);
    const int queued = queue.queueAlertEvent(kind, subtype, alert, recipients);
    const bool listed = kind == kAlertEventEntry || kind == kAlertEventDelete ||
                        (kind == kAlertEventModify && subtype != kAlertSubtypeComment);
    if (list && listed && queue.queueMentionAdd) {
        SetScheduleAlertId(alert, kind, event->GetID(), 0);
        queue.queueMentionAdd(alert, recipients);
    }
    return queued;
}

namespace {

constexpr int kBadFirstDate = 10404;
constexpr int kLookAheadDays = 61;

HDate DateOf(const HValue* value)
{
    if (const HDate* date = value ? value->GetDate() : nullptr)
        return *date;
    const HDateTime* dateTime = value ? value->GetDateTime() : nullptr;
    return dateTime ? dateTime->date : HDate::None();
}

HDate Today()
{
    HDate today = HDate::None();
    today.SetToday();
    return today;
}

HObject* OccurrenceOn(HSharedCalendarMap* map, uint32_t eventId, const HDate& date)
{
    return FindCalendarItem(map, HValue().SetDate(date), eventId);
}

// Tries the days from 'from' on, at most count of them and none after the
// limit (when valid); the first occurrence, with the date tried last.
HObject* SearchDays(HSharedCalendarMap* map, uint32_t eventId, HDate from, int count, const HDate& limit, HDate& date)
{
    for (int step = 0; step < count; ++step) {
        if (limit.IsValid() && from.Compare(limit) > 0)
            break;
        date = from;
        if (HObject* occurrence = OccurrenceOn(map, eventId, from))
            return occurrence;
        if (!from.NextDay())
            break;
    }
    return nullptr;
}

bool WantsNotice(uint32_t userId, const char* kind)
{
    HObject* entry = FindCalendarUserEntry(userId);
    HObject* notify = entry ? entry->GetObject("Notify") : nullptr;
    return !notify || notify->GetProperty(kind)->GetInt() != 0;
}

bool IsUser(uint32_t id)
{
    return id != 0 && SystemCollectionHolds("Users", id);
}

bool Holds(const std::vector<uint32_t>& ids, uint32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The members who are users, in the event's order.
std::vector<uint32_t> MemberUsers(HObject* event)
{
    std::vector<uint32_t> users;
    for (uint32_t id : GetEventUserIds(event)) {
        if (IsUser(id))
            users.push_back(id);
    }
    return users;
}

HValue NowStamp()
{
    return HValue().SetTimeStamp(GetNow());
}

// Alerts and, with mail, mails the users of one kind of change.
void Tell(int kind, HObject* event, const HDate& date, const std::vector<uint32_t>& users, int mailKind, bool mail)
{
    QueueScheduleAlert(kind, 0, event, HValue().SetDate(date), users, NowStamp(), nullptr, true);
    if (mail && !users.empty())
        NotifyScheduleByMail(users, event, mailKind, event->GetProperty("Temporary")->GetInt() != 0, false);
}

void HideForMe(HObject* event, const HDate& date)
{
    const uint32_t me = LoginUserID();
    if (me != 0)
        QueueScheduleAlert(kAlertEventTerminate, 0, event, HValue().SetDate(date), {me}, NowStamp(), nullptr, true);
}

} // namespace

HObject* FindAlertOccurrence(HSharedCalendarMap* map, uint32_t eventId, HArgs& dates, HDate& date, bool& repeating,
                             HDate* firstDate)
{
    const HDate today = Today();
    const HDate first = DateOf(dates.GetCount() > 0 ? dates.GetAt(0) : nullptr);
    const HDate last = DateOf(dates.GetCount() > 1 ? dates.GetAt(1) : nullptr);
    repeating = dates.GetCount() != 2;
    const bool withinToday = today.Compare(first) > 0 && (!last.IsValid() || today.Compare(last) <= 0);
    date = withinToday ? today : first;
    if (!repeating) {
        if (firstDate)
            *firstDate = date;
        return OccurrenceOn(map, eventId, date);
    }
    if (!first.IsValid())
        HTHROW(HServerException, kBadFirstDate);
    if (firstDate)
        *firstDate = first;
    HObject* occurrence = SearchDays(map, eventId, date, kLookAheadDays + 1, last, date);
    if (!occurrence && withinToday) {
        const int daysBefore = today.GetDayNumber() - first.GetDayNumber();
        occurrence = SearchDays(map, eventId, first, daysBefore, HDate::None(), date);
    }
    if (occurrence && firstDate)
        *firstDate = date;
    return occurrence;
}

namespace {

HObject* FindAlertDate(HSharedCalendarMap* map, uint32_t eventId, HArgs& dates, HDate& date)
{
    bool repeating = false;
    return FindAlertOccurrence(map, eventId, dates, date, repeating);
}

// Tells the members other than the acting user who want to hear of entries.
void AlertNewMembers(HSharedCalendarMap* map, uint32_t eventId, HArgs& dates, int kind, int mailKind, bool mail)
{
    HDate date = HDate::None();
    HObject* event = FindAlertDate(map, eventId, dates, date);
    if (!event)
        return;
    const uint32_t me = LoginUserID();
    std::vector<uint32_t> recipients;
    for (uint32_t id : MemberUsers(event)) {
        if (id != me && WantsNotice(id, "Entry"))
            recipients.push_back(id);
    }
    MarkEventNotifyItemRead(eventId);
    Tell(kind, event, date, recipients, mailKind, mail);
}

} // namespace

void AlertEventEntry(HSharedCalendarMap* map, uint32_t eventId, HArgs& dates, bool modify, bool mail)
{
    AlertNewMembers(map, eventId, dates, modify ? kAlertEventModify : kAlertEventEntry, kScheduleMailEntry, mail);
}

void AlertEventModify(HSharedCalendarMap* map, uint32_t eventId, HArgs& dates, const std::vector<uint32_t>& previous,
                      bool mail)
{
    HDate date = HDate::None();
    HObject* event = FindAlertDate(map, eventId, dates, date);
    if (!event)
        return;
    const uint32_t me = LoginUserID();
    const std::vector<uint32_t> members = MemberUsers(event);
    std::vector<uint32_t> removed;
    std::vector<uint32_t> added;
    std::vector<uint32_t> remaining;
    bool hideForMe = false;
    for (uint32_t id : previous) {
        if (!IsUser(id) || Holds(members, id))
            continue;
        if (id == me)
            hideForMe = true;
        else if (WantsNotice(id, "Delete"))
            removed.push_back(id);
    }
    for (uint32_t id : members) {
        if (!Holds(previous, id)) {
            if (id != me && WantsNotice(id, "Entry"))
                added.push_back(id);
        } else if (id == me) {
            hideForMe = true;
        } else if (WantsNotice(id, "Modify")) {
            remaining.push_back(id);
        }
    }
    if (hideForMe)
        HideForMe(event, date);
    Tell(kAlertEventDelete, event, date, removed, kScheduleMailDelete, mail);
    Tell(kAlertEventEntry, event, date, added, kScheduleMailEntry, mail);
    MarkEventNotifyItemRead(eventId);
    Tell(kAlertEventModify, event, date, remaining, kScheduleMailModify, mail);
}

void AlertEventDelete(HSharedCalendarMap* map, uint32_t eventId, const HDate& date)
{
    const HDate day = date.IsValid() ? date : Today();
    HObject* event = OccurrenceOn(map, eventId, day);
    if (!event || !event->GetObject("Users"))
        return;
    const uint32_t me = LoginUserID();
    std::vector<uint32_t> recipients;
    for (uint32_t id : MemberUsers(event)) {
        if (id == me)
            HideForMe(event, day);
        else if (WantsNotice(id, "Delete"))
            recipients.push_back(id);
    }
    Tell(kAlertEventDelete, event, day, recipients, kScheduleMailDelete, true);
}

void AlertEventFix(HSharedCalendarMap* map, uint32_t eventId, HArgs& dates, const std::vector<uint32_t>& candidates)
{
    (void)candidates;  // the other candidates' entries are not touched: no date belongs to them
    AlertNewMembers(map, eventId, dates, kAlertEventFix, kScheduleMailFix, true);
}

int HideEventAlertForMe(const HValue& date, uint32_t eventId)
{
    const uint32_t me = LoginUserID();
    if (me == 0)
        return 0;
    HObject* event = GetCalendarItem(GetSharedCalendarMap(), date, eventId);
    HObject* stored = event->GetObject("Inner");
    if (!stored || IsCommentDenied(stored, 0, false))
        return 0;
    return QueueScheduleAlert(kAlertEventTerminate, 0, event, date, {me}, NowStamp(), nullptr, true);
}
