// The reports' side of the schedule link (see ReportSchedule.h).
#include "QVObject/report/ReportSchedule.h"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/report/HReport.h"
#include "QVObject/report/ReportDrafts.h"
#include "QVObject/report/ReportNotify.h"
#include "QVObject/report/ReportStore.h"
#include "QVObject/report/ReportWriting.h"
#include "QVObject/schedule/CalendarEventCreate.h"
#include "QVObject/schedule/CalendarEventModify.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/HSharedCalendarMap.h"
#include "QVObject/schedule/ListedEvent.h"
#include "TXTools/strings/DecimalDWord.h"
#include "TXTools/values/HDate.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/calendar/HCalendarNode.h"
#include "objects/btree/HDateMap.h"
#include "objects/model/HIdSet.h"
#include "objects/calendar/HRegularMap.h"
#include "objects/calendar/HSpotMap.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HPersist.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Ties reports to calendar events and finds the event again after it has moved. A link has two
// halves, "SID" on the report and "ReportID" on the event; EntryWithEvent writes both, and
// SearchScheduleDate trusts a posted report's link only when both agree. FindEventDate does the
// searching, nearest dates first, from index entries alone. Separately, the personal report object
// keeps a date map of exceptions, which SetException fills and trims and IsException reads; both
// leave the map set to newest first.
constexpr int kNotAdded = 101;
constexpr int kNotFound = 501;
constexpr int kKeptDays = 14;

HDateMap* Exceptions()
{
    // A child of another class fails the cast and is answered like a missing one, with 501.
    auto* dates =
        dynamic_cast<HDateMap*>(GetChildObject(GetPersonalReport(), "Exceptions", IFACE_MAP, HDateMap::kClassName));
    if (!dates)
        HTHROW(HServerException, kNotFound);
    return dates;
}

// The argument as a date: a date value, or a text the forms type.
bool ArgumentDate(const HValue& value, HDate& date)
{
    if (value.GetDate()->IsValid()) {
        date = *value.GetDate();
        return true;
    }
    // Reached only when the value holds no valid date. Missing text or text that does not parse
    // gives false, and SetException then skips the argument.
    const char* text = value.GetText();
    return text && ParseDate(text, date);
}

// Every exception of the map, oldest first. The walk leaves the map read
// oldest first.
std::vector<std::pair<HDate, HObject*>> OldestFirst(HDateMap* dates)
{
    // The entries are copied out before anything is done with them, so DropOldExceptions can
    // remove from the map without disturbing a running walk. An entry's object may be null, which
    // callers test.
    std::vector<std::pair<HDate, HObject*>> entries;
    dates->SetProperty("Reverse", HValue().SetInt(0));
    dates->SetCanIterate(1);
    dates->StartIteration();
    while (dates->HasNextEntry()) {
        HDateItem* item = dates->NextEntry();
        HValue key;
        item->GetKeyValue(key);
        entries.emplace_back(*key.GetDate(), item->GetObject(dates->GetStore()));
    }
    return entries;
}

// Drops the exceptions older than the kept days, oldest first, then reads
// the map newest first again.
void DropOldExceptions(HDateMap* dates)
{
    // With a request date of 20 March the limit becomes 6 March: an exception of 5 March goes, one
    // of 6 March stays.
    HDate oldest = GetRequestDate();
    for (int day = 0; day < kKeptDays; ++day)
        oldest.PrevDay();
    for (const auto& [date, entry] : OldestFirst(dates)) {
        // The list is in date order, so the first date young enough ends the work. A missing
        // object or a failed removal ends it as well.
        if (date.Compare(oldest) >= 0 || !entry)
            break;
        HValue key;
        key.SetDate(date);
        if (!dates->Remove(key, entry->GetID()))
            break;
    }
    // OldestFirst has switched the order, and every way out of the loop comes through here to
    // switch it back.
    dates->SetProperty("Reverse", HValue().SetInt(1));
}

HValue DateKey(const HDate& date)
{
    return HValue().SetDate(date);
}

// The same day a month earlier or later; a day the month lacks is its last.
HDate MonthAway(HDate date, int months)
{
    // Months count from 0 here so that division and remainder carry the year. For 15 January 2024
    // and -1 the month is -1, the year drops to 2023 and the month comes out as 12. For 31 March
    // 2023 and -1 the day is cut to 28 February.
    int month = date.month - 1 + months;
    int year = date.year + month / 12 - (month < 0 && month % 12 != 0 ? 1 : 0);
    month = ((month % 12) + 12) % 12 + 1;
    HDate moved = HDate::None();
    if (!moved.Set(year, month, std::min<int>(date.day, GetDaysInMonth(year, month))))
        return HDate::None();
    return moved;
}

HDate DayAway(HDate date, int days)
{
    // Only the sign of days counts: the date moves by a single day, back for a negative number and
    // forward otherwise.
    const bool valid = days < 0 ? date.PrevDay() : date.NextDay();
    return valid ? date : HDate::None();
}

// The start dates of the event's entries in the two indexes: one-off
// entries by their start, series by their first day. Only the index
// entries are read, no event is loaded.
struct EventEntryDates {
    std::vector<HDate> spot;
    std::vector<HDate> regular;
};

EventEntryDates EntryDates(HSharedCalendarMap* map, uint32_t eventID)
{
    EventEntryDates dates;
    // A calendar without a root has no one-off entries, so the list stays empty.
    if (auto* root = map->GetSpotMap().GetCalendarRoot()) {
        root->VisitEntries([](HSpotItem*) { return true; },
                           [&](HSpotItem* entry) {
                               if (entry->GetID() == eventID)
                                   dates.spot.push_back(entry->GetStart().date);
                           });
    }
    const HIdSet ids(std::span<const uint32_t>(&eventID, 1));
    for (HRegularItem* entry : map->GetRegularMap().Select(&ids).entries)
        dates.regular.push_back(entry->GetPeriodStart());
    return dates;
}

// A window of the search: from first toward last (either way round), an
// open end when last is none.
struct Window {
    HDate first;
    std::optional<HDate> last;
};

// The entry met first walking the window from its start: the latest date
// of a backward window, the earliest of a forward one.
std::optional<HDate> FirstMet(const std::vector<HDate>& dates, const Window& window, bool backward)
{
    // Both ends of the window belong to it. Walking back from 9 March to 9 February over 1
    // February, 20 February and 5 March, the first is outside and 5 March wins as the latest. No
    // date inside gives no value.
    std::optional<HDate> met;
    for (const HDate& date : dates) {
        const int fromFirst = date.Compare(window.first);
        if (backward ? fromFirst > 0 : fromFirst < 0)
            continue;
        if (window.last && (backward ? date.Compare(*window.last) < 0 : date.Compare(*window.last) > 0))
            continue;
        if (!met || (backward ? date.Compare(*met) > 0 : date.Compare(*met) < 0))
            met = date;
    }
    return met;
}

}  // namespace

uint32_t EntryWithEvent(uint32_t eventID, const HDate& date, bool isPrivate)
{
    HObject* user = RequireLoginUser();
    // Every refusal comes before the series is split: a refused report must
    // not leave the occurrence detached.
    RequireEventWithoutReport(eventID, DateKey(date), true);
    CheckReportLimit();
    // A nonzero id is that of the occurrence split from its series. The report is then tied to
    // that one day and the rest of the series stays free of it; zero means the event is used as it
    // is.
    const uint32_t detached = DetachRepeatingOccurrence(date, eventID);
    const uint32_t linkedID = detached != 0 ? detached : eventID;
    // Looked up before the report is made, so a missing event does not leave a report without one.
    HObject* event = ListedEventOn(GetSharedCalendarMap(), DateKey(date), linkedID).event;
    if (!event)
        HTHROW(HServerException, kNotFound);
    const uint32_t reportID = CreateReport(user->GetID(), user->GetProperty("Name")->GetString(),
                                           GetGeneralSystem()->GetRequestTime(), isPrivate);
    CleanNotifiedData();
    HReport* report = FindReport(reportID);
    if (!report)
        HTHROW(HServerException, kNotFound);
    // Both directions are needed: the report finds its event by "SID", and SearchScheduleDate and
    // ReleaseReportEvent compare the event's "ReportID" with the report.
    report->SetProperty("SID", linkedID);
    event->SetProperty("ReportID", reportID);
    return reportID;
}

// Gives -1 when the event does not exist, 0 when no date was found and 1 with the date in found,
// which is otherwise left untouched.
int FindEventDate(const HDate& date, uint32_t eventID, HDate& found)
{
    HSharedCalendarMap* map = GetSharedCalendarMap();
    if (!FindCalendarEvent(map, eventID))
        return -1;
    if (date.IsValid()) {
        const HListedEvent listed = ListedEventOn(map, DateKey(date), eventID);
        if (listed.event) {
            // A series is answered with the date asked for, since it occurs on that day; a one-off
            // event with its own start, which need not be the same day.
            found = listed.regular ? date : listed.start.date;
            return 1;
        }
    }
    const HDate dayBefore = DayAway(date, -1);
    const HDate dayAfter = DayAway(date, 1);
    const HDate monthBefore = MonthAway(dayBefore, -1);
    HDate monthAfter = MonthAway(dayAfter, 1);
    const HDate today = GetRequestDate();
    // Near the ends of the calendar a neighbouring day or month may not exist, and the search then
    // gives up with 0.
    if (!dayBefore.IsValid() || !dayAfter.IsValid() || !monthBefore.IsValid() || !monthAfter.IsValid())
        return 0;
    // The month ahead stops at today. If today lies before the day after the date, that window is
    // empty and matches nothing.
    const bool cut = monthAfter.Compare(today) > 0;
    if (cut)
        monthAfter = today;
    struct Pass {
        Window window;
        bool backward;
    };
    // The order decides the answer: the month back, the month ahead, then everything earlier. For
    // 10 March, with today well past April, these are 9 March back to 9 February, 11 March to 11
    // April, and 9 February backwards without end.
    std::vector<Pass> passes = {
        {{dayBefore, monthBefore}, true},
        {{dayAfter, monthAfter}, false},
        {{monthBefore, std::nullopt}, true},
    };
    // Added only when the month ahead was not cut at today; in the example it runs from 11 April
    // onwards.
    if (!cut)
        passes.push_back({{MonthAway(dayAfter, 1), std::nullopt}, false});
    const EventEntryDates dates = EntryDates(map, eventID);
    for (const Pass& pass : passes) {
        // Within one window one-off entries come first, so one of them wins even when a series
        // start lies nearer.
        for (const std::vector<HDate>* entries : {&dates.spot, &dates.regular}) {
            if (const std::optional<HDate> met = FirstMet(*entries, pass.window, pass.backward)) {
                found = *met;
                return 1;
            }
        }
    }
    return 0;
}

bool SearchScheduleDate(HObject* object, HDate& found)
{
    const uint32_t eventID = object->GetProperty("SID")->GetDWord();
    const HDate* date = object->GetProperty("SetDate")->GetDate();
    // An object without an event or a date has no link to lose, so it is not marked "NoEvent".
    if (eventID == 0 || !date->IsValid())
        return false;
    const bool savedDraft = !object->GetProperty("DraftReport")->IsEmpty();
    // Marks the object so that the lost event is on record. A saved draft also gives up its
    // "Report" relation.
    const auto broken = [&] {
        object->SetProperty("NoEvent", 1);
        if (savedDraft)
            InterfaceOf<HTarget>(object)->RemoveRelation("Report");
        return false;
    };
    HDate moved = HDate::None();
    // A deleted event (-1) and one with no date in reach (0) are treated alike.
    if (FindEventDate(*date, eventID, moved) != 1)
        return broken();
    HObject* event = ListedEventOn(GetSharedCalendarMap(), DateKey(moved), eventID).event;
    if (!event)
        return false;
    const HValue* reportID = event->GetProperty("ReportID");
    // The test differs by kind: a saved draft still matches while the event has no report, whereas
    // a posted report must be the very one the event names. An event taken over by another report
    // breaks the link.
    const bool linked = savedDraft ? reportID->IsEmpty() : reportID->GetDWord() == object->GetID();
    if (!linked)
        return broken();
    found = moved;
    return true;
}

HValue SearchScheduleDateOf(uint32_t id, bool savedDraft)
{
    // The order of the tests below matters, because SearchScheduleDate can write "NoEvent": it
    // must not run for a missing object or a report the user may not read. Saved drafts skip the
    // "Readable" test. Any failure gives an empty value.
    HObject* object = savedDraft ? FindSavedDraft(id) : FindReport(id);
    HDate found = HDate::None();
    // A report the user may not read tells nothing of its event.
    if (!object || (!savedDraft && object->GetProperty("Readable")->IsEmpty()) ||
        !SearchScheduleDate(object, found))
        return HValue();
    return HValue().SetDate(found);
}

void ReleaseReportEvent(uint32_t eventID, uint32_t reportID)
{
    HSharedCalendarMap* map = GetSharedCalendarMap();
    if (!FindCalendarEvent(map, eventID))
        return;
    HObject* event = ReadListedEvent(map, DateKey(HDate::None()), eventID).event;
    // The event may meanwhile name another report, whose link must survive, so the property goes
    // only when it holds this id.
    if (event && event->GetProperty("ReportID")->GetDWord() == reportID)
        event->RemoveProperty("ReportID");
}

void SetNoEvent(uint32_t reportID)
{
    // An unknown report id is ignored.
    if (HReport* report = FindReport(reportID))
        report->SetProperty("NoEvent", 1);
}

void SetException(const HProperties& arguments)
{
    HDateMap* exceptions = Exceptions();
    // The argument name is the event id and its value the date: an argument named "57" with 5
    // March stores an entry under 5 March with "SID" 57. Arguments whose name is no nonzero
    // number, or whose value is no date, are passed over, so other request fields may be present.
    for (auto position = arguments.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* argument = HProperties::ItemAt(position);
        uint32_t eventID = 0;
        HDate date = HDate::None();
        if (!ParseDecimalDWord(argument->GetName().GetText(), eventID) || eventID == 0 ||
            !ArgumentDate(argument->GetValue(), date))
            continue;
        HPersist* entry = CreateObjectByClassName("Object", exceptions);
        HValue key;
        key.SetDate(date);
        entry->SetProperty("Date", key);
        entry->SetProperty("SID", eventID);
        if (!exceptions->Add(key, entry))
            HTHROW(HServerException, kNotAdded);
    }
    // Runs after the additions, so a date already older than the kept days is dropped again in the
    // same call.
    DropOldExceptions(exceptions);
}

bool IsException(const HDate& date, uint32_t eventID)
{
    // The map holds at most the kept days' exceptions, so a walk is short.
    HDateMap* exceptions = Exceptions();
    bool found = false;
    for (const auto& [entryDate, entry] : OldestFirst(exceptions))
        found = found || (entryDate == date && entry && entry->GetProperty("SID")->GetDWord() == eventID);
    // OldestFirst leaves the map reading oldest first, so even this plain query has to restore the
    // order.
    exceptions->SetProperty("Reverse", HValue().SetInt(1));
    return found;
}
