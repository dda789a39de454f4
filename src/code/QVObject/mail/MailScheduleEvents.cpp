// Schedule events in mail (see MailScheduleEvents.h). The event is read
// through its view in the shared calendar, which gives the start and end of
// the listed date; the read right is that of the schedule's own pages.
#include "QVObject/mail/MailScheduleEvents.h"

#include <cstring>
#include <vector>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/mail/MailAccess.h"
#include "QVObject/mailformat/MailVCalendar.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/CalendarLogicAccess.h"
#include "TXTools/values/HDate.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/values/LocalTime.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HObject.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNotFound = 501;
constexpr int kNotReadable = 10103;
constexpr int kNoMembers = 14309;

// The schedule's repeat "Type" words (compared exactly) and their kinds.
constexpr struct {
    const char* type;
    // The kinds run from 0 to 9 without 2, for which this table has no word.
    int32_t kind;
} kRepeatKinds[] = {
    {"day", 0},      {"week", 1},      {"1stweek", 3},   {"2ndweek", 4}, {"3rdweek", 5},
    {"4thweek", 6},  {"lastweek", 7},  {"month", 8},     {"weekday", 9},
};

int32_t RepeatKindOf(const char* type)
{
    for (const auto& entry : kRepeatKinds) {
        if (std::strcmp(entry.type, type) == 0)
            return entry.kind;
    }
    // An unknown word, or one in another case such as "Day", gives -1, which FillEventRecord
    // stores in the record as it is.
    return -1;
}

bool IsDateSet(const HDate& date)
{
    return date.year != HDate::kNoYear && date.month >= 1 && date.month <= 12 && date.IsValid();
}

// A date-and-time value gives its date and its time where each is valid, a
// date value its date, a time value its time; others nothing.
void TakeDateAndTime(const HValue& value, HDate& date, HTime& time)
{
    // What the value does not supply stays untouched in date and time, so several calls on the
    // same pair build up one moment, a later call replacing only the parts it has.
    switch (value.GetTag()) {
    case HValue::kDateTime:
        if (IsDateSet(value.GetDateTime()->date))
            date = value.GetDateTime()->date;
        if (value.GetDateTime()->time.IsValid())
            time = value.GetDateTime()->time;
        break;
    case HValue::kDate:
        date = *value.GetDate();
        break;
    case HValue::kTime:
        time = *value.GetTime();
        break;
    default:
        break;
    }
}

void SetStamp(VCalendarEvent& record)
{
    // The stamp is the request's time, in local fields. If it cannot be converted, the record
    // keeps its default stamp and the event is still written.
    LocalFields now = {};
    if (!TimeStampToLocal(GetGeneralSystem()->GetRequestTime(), now))
        return;
    record.stampYear = now.year;
    record.stampMonth = now.month;
    record.stampDay = now.day;
    record.stampHour = now.hour;
    record.stampMinute = now.minute;
    record.stampSecond = now.second;
}

// The stored users among the event's members (groups are passed over).
std::vector<HObject*> MemberUsers(HObject* event)
{
    std::vector<HObject*> members;
    HCollection* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
    for (uint32_t id : GetEventUserIds(event)) {
        // An id that finds no stored user is skipped, and without a "Users" collection the list is
        // empty, so the result can be shorter than the list of ids.
        if (HObject* user = users ? users->GetByID(id) : nullptr)
            members.push_back(user);
    }
    return members;
}

void FillEventRecord(HObject* view, HObject* event, uint32_t userID, VCalendarEvent& record)
{
    auto text = [view](const char* name) { return HBasicString<>(view->GetProperty(name)->GetString()); };
    // Fields are read from the view rather than from the event, since the view carries the values
    // of the listed date; the event itself serves only to find the members.
    record.banner = view->GetProperty("Banner")->GetInt();
    record.userId = userID;
    SetStamp(record);
    record.eventType = text("Event");
    record.summary = text("Detail");
    record.description = text("Memo");
    // The order of these two calls matters: "SetDate" comes second, so its date wins. If "SetTime"
    // holds the 5th at 09:00 and "SetDate" is a plain date on the 12th, the start becomes the 12th
    // at 09:00, because a plain date leaves the time alone.
    TakeDateAndTime(*view->GetProperty("SetTime"), record.startDate, record.startTime);
    TakeDateAndTime(*view->GetProperty("SetDate"), record.startDate, record.startTime);
    TakeDateAndTime(*view->GetProperty("EndTime"), record.endDate, record.endTime);
    record.repeat = view->GetProperty("Regular")->IsEmpty() ? 0 : 1;
    const HBasicString<> type = text("Type");
    // The kind depends on "Type" and the banner flag, not on "Regular", so a record may carry a
    // kind while its repeat is 0. A banner event keeps the default kind and day.
    if (!record.banner && !type.IsEmpty()) {
        record.repeatKind = RepeatKindOf(type.GetText());
        record.repeatDay = view->GetProperty("Day")->GetInt();
    }
    // A limit counts only for a repeating event. If "LimitDate" holds no date, the record is still
    // marked limited and limitDate keeps its default.
    if (record.repeat && !view->GetProperty("Limit")->IsEmpty()) {
        record.limited = 1;
        if (const HDate* limit = view->GetProperty("LimitDate")->GetDate())
            record.limitDate = *limit;
    }
    record.isPrivate = view->GetProperty("Private")->GetInt();
    // The test uses the view's own count, not the list made below. Attendees can therefore be
    // empty after it passes, when none of the ids belongs to a stored user.
    if (view->GetProperty("MembersCount")->GetInt() <= 0)
        HTHROW(HQVException, kNoMembers);
    record.attendees = MemberUsers(event);
}

}  // namespace

int MakeEventVCalendar(uint32_t userID, uint32_t eventID, const HValue& dateKey, HBasicString<0, char>& out)
{
    RequireMailLogin();
    // Both the date and the id are needed: an event that is not listed under dateKey is not found,
    // even if its id exists on another date.
    HObject* view = FindCalendarItem(GetSharedCalendarMap(), dateKey, eventID);
    if (!view)
        HTHROW(HServerException, kNotFound);
    // The view hides a private event from those who may not see it.
    HObject* event = view->GetObject("Inner");
    // A view without its "Inner" object ends in the same error as a refused read. The check comes
    // before FillEventRecord, so no text of the event is taken for a user who may not read it.
    if (!event || IsCommentDenied(event, 0, false))
        HTHROW(HQVException, kNotReadable);
    VCalendarEvent record;
    FillEventRecord(view, event, userID, record);
    return WriteVCalendarEvent(record, out);
}

bool MakeVCalEntryQuery(const MailVCalendar& calendar, HBasicString<>& out)
{
    const uint32_t user = LoginUserID();
    if (user == 0)
        return false;
    VCalendarEvent info;
    calendar.GetEventInfo(info);
    // The start date goes into the query unchecked after this point. Like the login test, this one
    // returns before out is written.
    if (!IsDateSet(info.startDate))
        return false;
    auto* target = InterfaceOf<HTarget>(GetGeneralSystem()->GetLoginUser());
    HObject* group = target ? target->GetRelation("Group") : nullptr;
    HDate today = HDate::None();
    today.SetToday();
    // User 7 in group 3, with a start on 5 March 2024 and today 1 March 2024, gives
    // "id=7&gid=3&date=da.2024.3.5&bdate=da.2024.3.1&RP=0&bn=0" for a plain event. Months and days
    // are not padded. The casts make each argument match its format letter, which a variable
    // argument list does not do by itself.
    out.Format("id=%lu&gid=%lu&date=da.%d.%d.%d&bdate=da.%04ld.%ld.%ld&RP=%d&bn=%d", static_cast<unsigned long>(user),
               static_cast<unsigned long>(group ? group->GetID() : 0), info.startDate.year, info.startDate.month,
               info.startDate.day, static_cast<long>(today.year), static_cast<long>(today.month),
               static_cast<long>(today.day), info.repeat ? 1 : 0, info.banner ? 1 : 0);
    return true;
}
