// iCalendar export (see ICalendarExport.h). Times are written in the zone
// the installation's dates are kept in ("Asia/Tokyo"), time stamps and UNTIL
// in UTC; UNTIL is converted from that zone, not the server's, so that
// clients read the last date the calendar gives. The UTC conversion is done
// on 64-bit instants, so a repetition ending after 2037 is written like any
// other; one whose kind goes by the weekday ends where the calendar's
// weekdays end. Every-other-week events get their own
// INTERVAL=2 rule, since their first listed date is one of their dates.
#include "QVObject/schedule/ICalendarExport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <unordered_set>

#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/EventTimeValues.h"
#include "QVObject/schedule/HSharedCalendarMap.h"
#include "QVObject/schedule/ScheduleSettings.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/process/HException.h"
#include "TXTools/process/HPageOutput.h"
#include "TXTools/values/LocalTime.h"
#include "TXTools/strings/UTF8Boundary.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/calendar/RegularKinds.h"

namespace {

constexpr const char* kZone = "Asia/Tokyo";
// The zone's offset, the same all year (as its VTIMEZONE says).
constexpr int64_t kZoneOffsetSeconds = 9 * 3600;
constexpr size_t kFoldLimit = 75;
constexpr int kNotConvertible = 101;

template <class... Args>
std::string Format(const char* format, Args... args)
{
    char text[128];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// ---- reading an event into a record

std::string NameIn(const char* collectionName, uint32_t id, bool& found)
{
    HCollection* collection = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject(collectionName));
    HObject* object = collection ? collection->GetByID(id) : nullptr;
    found = object != nullptr;
    return found ? object->GetProperty("Name")->GetString() : "";
}

std::vector<std::string> MemberNames(HObject* event, const char* child, std::initializer_list<const char*> collections)
{
    std::vector<std::string> names;
    HVector* ids = InterfaceOf<HVector>(event->GetObject(child));
    for (int32_t i = 0, count = ids ? ids->GetCount() : 0; i < count; ++i) {
        for (const char* collection : collections) {
            bool found = false;
            std::string name = NameIn(collection, ids->GetAt(i)->GetDWord(), found);
            if (found) {
                names.push_back(std::move(name));
                break;
            }
        }
    }
    return names;
}

std::vector<HDate> ExceptionDates(HObject* event)
{
    std::vector<HDate> dates;
    HVector* exceptions = InterfaceOf<HVector>(event->GetObject("Exception"));
    for (int32_t i = 0, count = exceptions ? exceptions->GetCount() : 0; i < count; ++i) {
        const HDate* date = exceptions->GetAt(i)->GetDate();
        if (date && date->IsValid())
            dates.push_back(*date);
    }
    return dates;
}

std::vector<std::string> AttachedFileNames(HObject* event)
{
    std::vector<std::string> names;
    HCollection* files = InterfaceOf<HCollection>(event->GetObject("AttachFiles"));
    HIterator* walk = files ? files->GetIterator() : nullptr;
    while (walk && walk->HasNext())
        names.emplace_back(walk->GetNext()->GetProperty("FileName")->GetString());
    return names;
}

ICalEventRecord MakeRecord(HObject* view, const HDate& day)
{
    auto text = [view](const char* name) { return std::string(view->GetProperty(name)->GetString()); };
    auto flag = [view](const char* name) { return view->GetProperty(name)->GetInt(); };
    ICalEventRecord record;
    record.FirstDate = day;
    record.EventID = view->GetID();
    record.CTime = *view->GetProperty("CTime");
    record.MTime = *view->GetProperty("MTime");
    record.IsRepeating = !view->GetProperty("Regular")->IsEmpty();
    record.Banner = flag("Banner");
    record.AllDay = flag("Critical") == 0;
    record.Private = flag("Private");
    record.Temporary = flag("Temporary");
    record.SetTime = *view->GetProperty("SetTime");
    record.EndTime = *view->GetProperty("EndTime");
    record.EndDate = *view->GetProperty("EndDate");
    record.RepeatType = text("Type");
    record.RepeatDay = flag("Day");
    record.Event = text("Event");
    record.Detail = text("Detail");
    record.Memo = text("Memo");
    record.Participants = MemberNames(view, "Users", {"Users", "Groups"});
    record.Facilities = MemberNames(view, "Facilities", {"Facilities"});
    record.AttachFiles = AttachedFileNames(view);
    if (record.IsRepeating)
        record.ExceptionDates = ExceptionDates(view);
    return record;
}

// ---- writing values

HDate NextDay(HDate date)
{
    date.NextDay();
    return date;
}

std::string DateValue(const HDate& date)
{
    return Format("%04d%02d%02d", date.year, date.month, date.day);
}

// 24:00 is written as 0:00 of the next day.
std::string LocalValue(const HDate& date, const HTime& time)
{
    if (time.hour >= 24)
        return DateValue(NextDay(date)) + "T000000";
    return DateValue(date) + Format("T%02d%02d%02d", time.hour, time.minute, time.second);
}

std::string UtcValue(int64_t instant)
{
    const time_t at = static_cast<time_t>(instant);
    struct tm utc {};
    if (gmtime_r(&at, &utc) == nullptr)
        HTHROW(HServerException, kNotConvertible);
    return Format("%04d%02d%02dT%02d%02d%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                  utc.tm_min, utc.tm_sec);
}

// A wall-clock time of the document's zone in UTC.
std::string ZoneToUtcValue(const HDate& date, const HTime& time)
{
    if (!date.IsValid() || !time.IsValid())
        HTHROW(HServerException, kNotConvertible);
    namespace ch = std::chrono;
    const ch::sys_days day{ch::year{date.year} / ch::month{date.month} / ch::day{date.day}};
    const int64_t seconds = int64_t{day.time_since_epoch().count()} * 86400 + time.hour * 3600 + time.minute * 60;
    return UtcValue(seconds - kZoneOffsetSeconds);
}

// The last date of the series: its end date, but no later than the last day
// whose weekday the calendar knows when its kind goes by the weekday; none
// for an open series of the other kinds.
HDate LastSeriesDate(const ICalEventRecord& record)
{
    const HDate* end = record.EndDate.GetDate();
    HDate last = end && end->IsValid() ? *end : HDate::None();
    if (RegularKindUsesWeekdays(RegularTypeFromName(record.RepeatType.c_str()))) {
        constexpr HDate kLastKnownWeekday{kLastCalendarYear, 12, 31};
        if (!last.IsValid() || last.Compare(kLastKnownWeekday) > 0)
            last = kLastKnownWeekday;
    }
    return last;
}

const char* WeekdayCode(int weekday)
{
    static const char* const kCodes[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    return weekday >= 0 && weekday < 7 ? kCodes[weekday] : nullptr;
}

// The FREQ and BY parts of the repetition; empty for a kind without a rule.
std::string RuleParts(const ICalEventRecord& record)
{
    const char* type = record.RepeatType.c_str();
    const char* weekday = WeekdayCode(record.RepeatDay);
    if (StrICmp(type, "day") == 0)
        return "FREQ=DAILY;";
    if (StrICmp(type, "weekday") == 0)
        return "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR;";
    if (StrICmp(type, "month") == 0)
        return Format("FREQ=MONTHLY;BYMONTHDAY=%d;", record.RepeatDay == 0 ? -1 : record.RepeatDay);
    if (StrICmp(type, "twoweek") == 0) {
        // The series' weekday is that of any of its dates, the first listed one included.
        const char* seriesDay = WeekdayCode(record.FirstDate.GetDayOfWeek());
        return seriesDay ? Format("FREQ=WEEKLY;INTERVAL=2;BYDAY=%s;", seriesDay) : "";
    }
    if (!weekday)
        return "";
    if (StrICmp(type, "week") == 0)
        return Format("FREQ=WEEKLY;BYDAY=%s;", weekday);
    static const struct {
        const char* type;
        const char* ordinal;
    } kMonthWeeks[] = {{"1stweek", "1"}, {"2ndweek", "2"}, {"3rdweek", "3"}, {"4thweek", "4"}, {"lastweek", "-1"}};
    for (const auto& week : kMonthWeeks) {
        if (StrICmp(type, week.type) == 0)
            return Format("FREQ=MONTHLY;BYDAY=%s%s;", week.ordinal, weekday);
    }
    return "";
}

void WriteTimes(const char* name, const std::string& value, bool allDay)
{
    const std::string parameters = allDay ? ";VALUE=DATE" : std::string(";TZID=") + kZone;
    WriteICalLine((name + parameters).c_str(), value);
}

void WriteRepeatingTimes(const ICalEventRecord& record)
{
    const HTime start = EventTimeOf(record.SetTime);
    const bool allDay = record.AllDay || !start.IsValid();
    if (allDay) {
        WriteTimes("DTSTART", DateValue(record.FirstDate), true);
        WriteTimes("DTEND", DateValue(NextDay(record.FirstDate)), true);
    } else {
        WriteTimes("DTSTART", LocalValue(record.FirstDate, start), false);
        HTime end = EventTimeOf(record.EndTime);
        WriteTimes("DTEND", LocalValue(record.FirstDate, end.IsValid() ? end : start), false);
    }
    if (!record.ExceptionDates.empty()) {
        std::string dates;
        for (const HDate& date : record.ExceptionDates) {
            if (!dates.empty())
                dates += ",";
            dates += allDay ? DateValue(date) : LocalValue(date, HTime{start.hour, start.minute, 0, 0});
        }
        WriteICalLine(allDay ? "EXDATE;VALUE=DATE" : (std::string("EXDATE;TZID=") + kZone).c_str(), dates);
    }
    std::string rule = RuleParts(record);
    // A rule without FREQ is invalid and makes readers drop the whole
    // document; such an event is written as its first listed date alone.
    if (rule.empty())
        return;
    const HDate until = LastSeriesDate(record);
    if (until.IsValid())
        rule += "UNTIL=" + (allDay ? DateValue(until) : ZoneToUtcValue(until, HTime{start.hour, start.minute, 0, 0})) + ";";
    WriteICalLine("RRULE", rule + "WKST=SU");
}

void WriteOneOffTimes(const ICalEventRecord& record)
{
    const HDateTime start = EventDateTimeOf(record.SetTime);
    const HDateTime end = EventDateTimeOf(record.EndTime);
    if (record.Banner || record.AllDay || !start.time.IsValid() || !end.time.IsValid()) {
        WriteTimes("DTSTART", DateValue(start.date), true);
        WriteTimes("DTEND", DateValue(NextDay(end.date)), true);
        return;
    }
    WriteTimes("DTSTART", LocalValue(start.date, start.time), false);
    WriteTimes("DTEND", LocalValue(end.date, end.time), false);
}

// UIDs and links name the configured server: the request's Host header is
// whatever the client sent.
std::string ServerHost()
{
    const std::string origin = GetScheduleServerOrigin();
    return origin.empty() ? "" : origin.substr(origin.find("://") + 3);
}

std::string EventUrl(const ICalEventRecord& record, const std::string& baseUrl)
{
    if (record.IsRepeating || baseUrl.empty())
        return "";
    return baseUrl + Format("qv.cgi?page=ScheduleView&date=da.%d.%d.%d&sEID=%lu", record.FirstDate.year,
                            record.FirstDate.month, record.FirstDate.day, static_cast<unsigned long>(record.EventID));
}

std::string Summary(const ICalEventRecord& record)
{
    std::string summary = record.Temporary ? "(仮)" : "";
    if (!record.Event.empty() && !record.Detail.empty())
        summary += record.Event + ":" + record.Detail;
    else
        summary += record.Event + record.Detail;
    if (record.Private)
        summary += "（非公開）";
    return summary;
}

void AppendSection(std::string& text, const char* heading, const std::vector<std::string>& lines)
{
    if (lines.empty())
        return;
    text += std::string("\n") + heading + "\n";
    for (const std::string& line : lines)
        text += line + "\n";
}

std::string Description(const ICalEventRecord& record, const std::string& url)
{
    std::string text = "■参加者\n";
    for (const std::string& name : record.Participants)
        text += name + "\n";
    AppendSection(text, "■施設", record.Facilities);
    if (!record.CompanyText.empty())
        AppendSection(text, "■会社情報", {record.CompanyText});
    if (!record.Memo.empty())
        AppendSection(text, "■メモ", {record.Memo});
    AppendSection(text, "■添付ファイル", record.AttachFiles);
    if (!url.empty())
        text += "\n" + url;
    return text;
}

struct ServerNames {
    std::string host;
    std::string baseUrl;
};

void WriteEvent(const ICalEventRecord& record, const ServerNames& server)
{
    WriteICalLine("BEGIN", "VEVENT");
    WriteICalLine("UID", Format("qv-%lu@%s", static_cast<unsigned long>(record.EventID), server.host.c_str()));
    const HValue& stamp = record.MTime.IsEmpty() ? record.CTime : record.MTime;
    WriteICalLine("DTSTAMP", UtcValue(stamp.GetTimeStamp()));
    if (record.IsRepeating)
        WriteRepeatingTimes(record);
    else
        WriteOneOffTimes(record);
    WriteICalLine("CLASS", record.Private ? "PRIVATE" : "PUBLIC");
    WriteICalTextLine("SUMMARY", Summary(record));
    WriteICalTextLine("DESCRIPTION", Description(record, EventUrl(record, server.baseUrl)));
    WriteICalLine("END", "VEVENT");
}

} // namespace

void CollectICalEvents(uint32_t userId, const HDate& from, const HDate& to, std::vector<ICalEventRecord>& records)
{
    HSharedCalendarMap* map = GetSharedCalendarMap();
    map->SetProperty("SID", HValue().SetInt(static_cast<int32_t>(userId)));
    std::unordered_set<uint32_t> seen;
    for (HDate day = from; day.IsValid() && day.Compare(to) <= 0; day.NextDay()) {
        HCollection* listing = InterfaceOf<HCollection>(map->Lookup(HValue().SetDate(day)));
        HIterator* walk = listing ? listing->GetIterator() : nullptr;
        while (walk && walk->HasNext()) {
            HObject* view = walk->GetNext();
            // A private event of others may be listed as busy time; it is not the viewer's to export.
            if (!view->GetObject("Inner") || !seen.insert(view->GetID()).second)
                continue;
            records.push_back(MakeRecord(view, day));
        }
    }
}

void WriteICalLine(const char* name, const std::string& value)
{
    const std::string line = std::string(name) + ":" + value;
    std::string folded;
    folded.reserve(line.size() + line.size() / 24 + 2);
    size_t count = 0;
    for (size_t at = 0; at < line.size();) {
        const size_t length = std::min(static_cast<size_t>(GetUTF8SequenceLength(line[at])), line.size() - at);
        if (count + length >= kFoldLimit) {
            folded += "\r\n ";
            count = 0;
        }
        folded.append(line, at, length);
        count += length;
        at += length;
    }
    folded += "\r\n";
    GetPageOutput().Write(folded.data(), static_cast<int>(folded.size()));
}

void WriteICalTextLine(const char* name, const std::string& value)
{
    std::string escaped;
    escaped.reserve(value.size() + 16);
    for (size_t at = 0; at < value.size(); ++at) {
        const char c = value[at];
        if (c == '\\' || c == ';' || c == ',') {
            escaped += '\\';
            escaped += c;
        } else if (c == '\r' || c == '\n') {
            escaped += "\\n";
            if (c == '\r' && at + 1 < value.size() && value[at + 1] == '\n')
                ++at;
        } else {
            escaped += c;
        }
    }
    WriteICalLine(name, escaped);
}

void WriteICalendar(const std::vector<ICalEventRecord>& records)
{
    static const char* const kHead[][2] = {
        {"BEGIN", "VCALENDAR"}, {"VERSION", "2.0"}, {"CALSCALE", "GREGORIAN"}, {"METHOD", "PUBLISH"},
        {"X-WR-CALNAME", "タルベクス Quaden"}, {"X-WR-TIMEZONE", kZone},
        {"PRODID", "-//Tarvex, Inc.//Tarvex Quaden 10.8//JP"}, {"BEGIN", "VTIMEZONE"}, {"TZID", kZone},
        {"X-LIC-LOCATION", kZone}, {"BEGIN", "STANDARD"}, {"DTSTART", "19700101T000000"},
        {"TZOFFSETFROM", "+0900"}, {"TZOFFSETTO", "+0900"}, {"TZNAME", "JST"}, {"END", "STANDARD"},
        {"END", "VTIMEZONE"},
    };
    for (const auto& line : kHead)
        WriteICalLine(line[0], line[1]);
    const ServerNames server{ServerHost(), GetScheduleBaseUrl()};
    for (const ICalEventRecord& record : records)
        WriteEvent(record, server);
    WriteICalLine("END", "VCALENDAR");
    GetPageOutput().Flush();
}
