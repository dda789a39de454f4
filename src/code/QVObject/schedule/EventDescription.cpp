// Event descriptions (see EventDescription.h). The texts are fixed by what
// the notification mails have always said; the two repetitions without a
// rule text of their own (the last day of the month, every other week) get
// "末日" and "隔週" so that they never read as day 0 or as a bare time.
#include "QVObject/schedule/EventDescription.h"

#include <cstdio>

#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/EventTimeValues.h"
#include "QVObject/schedule/HSharedCalendarMap.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Builds the Japanese date texts of an event from its type, dates and times. Repeating events get
// a rule text followed by the clock times; the others get dates, with times where both the event's
// kind and its values allow. A missing or invalid time is what selects the all-day wording. The
// candidate block resolves each candidate of a temporary event to its listed occurrence and
// describes that the same way, one line per occurrence.
constexpr const char* kAllDay = "（終日）";
constexpr const char* kCandidateIndent = "\u3000\u3000\u3000 \u3000";

// Weekday 0 is Sunday. Anything outside 0 to 6 gives an empty name, which the every-other-week
// rule uses by passing -1 for a missing date.
const char* WeekdayName(int weekday)
{
    static const char* const kNames[] = {"日", "月", "火", "水", "木", "金", "土"};
    return weekday >= 0 && weekday < 7 ? kNames[weekday] : "";
}

// Cuts the result at 255 bytes, so it suits short pieces only. The arguments pass through C
// varargs: they must match the format, and a std::string has to be handed over as c_str().
template <class... Args>
std::string Format(const char* format, Args... args)
{
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

bool IsOn(HObject* event, const char* name)
{
    return event->GetProperty(name)->GetInt() != 0;
}

// "Day" is a day of the month for "month" and a weekday for the weekly types: "month" with 15
// gives "毎月 15 日", "2ndweek" with 2 gives "毎月 第２ 火曜日". An unknown type gives an empty text, so
// that only the times remain.
std::string RepeatRuleText(HObject* event)
{
    // A view's answer lasts until its next one: the type is copied first.
    const std::string typeName = event->GetProperty("Type")->GetString();
    const char* type = typeName.c_str();
    const int day = event->GetProperty("Day")->GetInt();
    if (StrICmp(type, "day") == 0)
        return "毎日";
    if (StrICmp(type, "weekday") == 0)
        return "毎日（土日を除く）";
    if (StrICmp(type, "month") == 0)
        return day == 0 ? "毎月 末日" : Format("%s %d 日", "毎月", day);
    if (StrICmp(type, "week") == 0)
        return Format("%s %s%s", "毎週", WeekdayName(day), "曜日");
    if (StrICmp(type, "twoweek") == 0) {
        // Takes the weekday from the first date, "SetDate", and not from "Day" as the other weekly
        // rules do.
        const HDate* first = event->GetProperty("SetDate")->GetDate();
        return Format("%s %s%s", "隔週", WeekdayName(first ? first->GetDayOfWeek() : -1), "曜日");
    }
    static const struct {
        const char* type;
        const char* ordinal;
    } kMonthWeeks[] = {{"1stweek", "第１"}, {"2ndweek", "第２"}, {"3rdweek", "第３"}, {"4thweek", "第４"}, {"lastweek", "最終"}};
    for (const auto& week : kMonthWeeks) {
        if (StrICmp(type, week.type) == 0)
            return Format("%s %s %s%s", "毎月", week.ordinal, WeekdayName(day), "曜日");
    }
    return "";
}

// The rule text and the times are joined without a blank: a daily event from 9:05 to 10:00 reads
// "毎日9:05 ～ 10:00". Without a valid start the event counts as all-day, whatever its end says.
std::string RepeatingText(HObject* event)
{
    const HTime start = EventTimeOf(*event->GetProperty("SetTime"));
    const HTime end = EventTimeOf(*event->GetProperty("EndTime"));
    std::string text = RepeatRuleText(event);
    if (!start.IsValid())
        return text + kAllDay;
    if (!end.IsValid())
        return text + Format("%d:%02d", start.hour, start.minute);
    return text + Format("%d:%02d ～ %d:%02d", start.hour, start.minute, end.hour, end.minute);
}

// Starts with a blank, as ClockText does, so callers join the pieces without adding separators.
std::string DateText(const HDate& date)
{
    return Format(" %d 年 %d 月 %d 日（%s）", date.year, date.month, date.day, WeekdayName(date.GetDayOfWeek()));
}

std::string ClockText(const HTime& time)
{
    return Format(" %d:%02d", time.hour, time.minute);
}

// Over several days the times appear only when both are valid; one alone is dropped and the span
// reads as all-day. On a single day a start without an end is still shown, while an end without a
// start is not. 2 May 2024 from 9:05 to 10:00 gives " 2024 年 5 月 2 日（木） 9:05 ～ 10:00".
std::string SpanText(const HDateTime& start, const HDateTime& end)
{
    const bool bothTimed = start.time.IsValid() && end.time.IsValid();
    if (start.date.Compare(end.date) != 0) {
        if (bothTimed)
            return DateText(start.date) + ClockText(start.time) + " ～" + DateText(end.date) + ClockText(end.time);
        return DateText(start.date) + " ～" + DateText(end.date) + kAllDay;
    }
    if (bothTimed)
        return DateText(start.date) + ClockText(start.time) + " ～" + ClockText(end.time);
    if (start.time.IsValid())
        return DateText(start.date) + ClockText(start.time) + " ";
    return DateText(start.date) + kAllDay;
}

// The "Name" of the candidate's first facility; "（設備なし）" without one.
std::string FacilityName(HObject* candidate)
{
    HVector* facilities = InterfaceOf<HVector>(candidate->GetObject("Facilities"));
    HCollection* known = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Facilities"));
    // Falls through to the default text also when the first id is no longer a known facility;
    // further facilities are not looked at.
    if (facilities && known && facilities->GetCount() > 0) {
        if (HObject* facility = known->GetByID(facilities->GetAt(0)->GetDWord()))
            return facility->GetProperty("Name")->GetString();
    }
    return "（設備なし）";
}

} // namespace

std::string DescribeEventDate(HObject* event)
{
    if (IsOn(event, "IsRegular"))
        return RepeatingText(event);
    const HDateTime start = EventDateTimeOf(*event->GetProperty("SetTime"));
    const HDateTime end = EventDateTimeOf(*event->GetProperty("EndTime"));
    // A banner shows both dates even when they are equal, and neither times nor the all-day mark.
    if (IsOn(event, "Banner"))
        return DateText(start.date) + " ～" + DateText(end.date);
    return SpanText(start, end);
}

std::string DescribeCandidateDates(HObject* event, bool withFacilities)
{
    if (!event || event->GetProperty("Temporary")->GetInt() == 0)
        return "";
    HSharedCalendarMap* map = GetSharedCalendarMap();
    HCollection* events = FindEventList();
    std::string text = "日付候補:";
    std::string lastFacility;
    bool firstCandidate = true;
    bool firstLine = true;
    // The first line, be it facility or date, stands directly behind the label; later ones are
    // indented.
    auto writeLine = [&](const std::string& line) {
        text += (firstLine ? "" : kCandidateIndent) + line + "\r\n";
        firstLine = false;
    };
    for (uint32_t id : GetTemporaryEventCandidates(event, false)) {
        HObject* candidate = events ? events->GetByID(id) : nullptr;
        if (!candidate)
            continue;
        if (withFacilities) {
            const std::string facility = FacilityName(candidate);
            // A facility line is written when the name differs from the previous candidate's: A,
            // A, B, A gives the lines A, B, A. The first candidate needs its own test because an
            // empty name would equal the initial lastFacility.
            if (firstCandidate || StrICmp(facility.c_str(), lastFacility.c_str()) != 0)
                writeLine(facility);
            lastFacility = facility;
        }
        firstCandidate = false;
        // Looked up on the candidate's own date; one that is not listed there adds no date line.
        if (HObject* occurrence = FindCalendarItem(map, *candidate->GetProperty("Date"), id))
            writeLine(DescribeEventDate(occurrence));
    }
    return text;
}
