// Schedule CSV rows (see ScheduleCsvImport.h).
#include "QVObject/schedule/ScheduleCsvImport.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "QVObject/schedule/CalendarEventCreate.h"
#include "QVObject/schedule/CalendarLogicAccess.h"
#include "QVObject/schedule/ScheduleHolidays.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNoImportDate = 101;
constexpr int kBadDate = 10401;
constexpr int kBadTime = 10404;

const std::string& Column(const HCsvRow& row, size_t number)
{
    static const std::string kEmpty;
    return number <= row.size() ? row[number - 1] : kEmpty;
}

// "month/day" with decimal numbers only.
bool ParseMonthDay(const std::string& text, int& month, int& day)
{
    char tail = 0;
    return std::sscanf(text.c_str(), "%d/%d%c", &month, &day, &tail) == 2;
}

HDate MakeDate(int year, int month, int day)
{
    HDate date = HDate::None();
    date.Set(year, month, day);
    return date;
}

// The three forms of a holiday date; the none date when none fits.
HDate ParseHolidayDate(const std::string& text, const HDate& importDate)
{
    long year = 0;
    long month = 0;
    long day = 0;
    if (std::sscanf(text.c_str(), "%04ld-%02ld-%02ld", &year, &month, &day) == 3)
        return MakeDate(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day));
    HDate date = HDate::None();
    if (std::count(text.begin(), text.end(), '/') == 2) {
        ParseDate(text.c_str(), date);
        return date;
    }
    int shortMonth = 0;
    int shortDay = 0;
    if (ParseMonthDay(text, shortMonth, shortDay))
        return MakeDate(importDate.year, shortMonth, shortDay);
    return date;
}

bool ReadDate(const std::string& text, HDate& date)
{
    return !text.empty() && ParseDate(text.c_str(), date) && date.IsValid();
}

bool ReadOptionalTime(const std::string& text, HTime& time)
{
    time = HTime::None();
    return text.empty() || ParseTime(text.c_str(), time);
}

std::string TrimmedLower(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t\r\n");
    size_t last = text.find_last_not_of(" \t\r\n");
    std::string trimmed = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    for (char& c : trimmed)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return trimmed;
}

HObject* FindGroupByName(const std::string& name)
{
    HCollection* groups = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Groups"));
    const std::string wanted = TrimmedLower(name);
    for (HIterator* it = groups ? groups->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* group = it->GetNext();
        if (group && TrimmedLower(group->GetProperty("Name")->GetString()) == wanted)
            return group;
    }
    return nullptr;
}

HObject* FindMemberByName(const std::string& name)
{
    if (name.empty())
        return nullptr;
    if (HObject* user = FindItemByProperty(GetGeneralSystem()->GetObject("Users"), name.c_str(), "Name", 0))
        return user;
    return FindGroupByName(name);
}

} // namespace

int ImportHolidayCSVRow(const HCsvRow& row, const HDate& importDate, bool overwrite)
{
    CheckScheduleAdministrator();
    return ImportDownloadedHolidayRow(row, importDate, overwrite);
}

int ImportDownloadedHolidayRow(const HCsvRow& row, const HDate& importDate, bool overwrite)
{
    if (!importDate.IsValid())
        return kNoImportDate;
    const HDate date = ParseHolidayDate(Column(row, 1), importDate);
    if (!date.IsValid())
        return kBadDate;
    if (!overwrite && !GetHolidayName(date).empty())
        return 0;
    ReplaceHolidayUnchecked(date, Column(row, 2));
    return 0;
}

int ImportAnniversaryCSVRow(const HCsvRow& row)
{
    const std::string& text = Column(row, 1);
    HDate date = HDate::None();
    int month = 0;
    int day = 0;
    if (std::count(text.begin(), text.end(), '/') == 2) {
        if (!ParseDate(text.c_str(), date))
            return kBadDate;
        month = date.month;
        day = date.day;
    } else if (!ParseMonthDay(text, month, day) || !MakeDate(0, month, day).IsValid()) {
        return kBadDate;
    }
    ReplaceAnniversary(month, day, Column(row, 2));
    return 0;
}

int ImportEventCSVRow(const HCsvRow& row)
{
    HDate startDate = HDate::None();
    HDate endDate = HDate::None();
    HTime startTime = HTime::None();
    HTime endTime = HTime::None();
    if (!ReadDate(Column(row, 2), startDate))
        return kBadDate;
    if (!ReadOptionalTime(Column(row, 3), startTime))
        return kBadTime;
    if (!ReadDate(Column(row, 4), endDate))
        return kBadDate;
    if (!ReadOptionalTime(Column(row, 5), endTime))
        return kBadTime;
    HObject* member = FindMemberByName(Column(row, 9));
    if (!member)
        return 0;
    CheckEntryAccess({member->GetID()}, {});
    HNewEvent entry;
    entry.menu = "dd," + Column(row, 6);
    entry.detail = Column(row, 7);
    entry.memo = Column(row, 8);
    entry.users = {member->GetID()};
    HArgs dates;
    dates.Add(HValue().SetDateTime(HDateTime{startDate, startTime}));
    dates.Add(HValue().SetDateTime(HDateTime{endDate, endTime}));
    HEventCreation how;
    how.notify = false;
    how.mail = false;
    how.readMark = false;
    how.creator = member;
    CreateCalendarEvent(dates, entry, how);
    return 0;
}
