// Schedule CSV rows and files (see ScheduleCsvImport.h).
#include "QVObject/ScheduleCsvImport.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "QVObject/CalendarEventCreate.h"
#include "QVObject/CalendarLogicAccess.h"
#include "QVObject/ScheduleHolidays.h"
#include "TXTools/HCSVReader.h"
#include "TXTools/HException.h"
#include "TXTools/HStringList.h"
#include "TXTools/HValue.h"
#include "objects/HArgs.h"
#include "objects/HCollection.h"
#include "objects/HGeneralSystem.h"
#include "objects/HIterator.h"
#include "objects/InputParsing.h"
#include "objects/ObjectLookup.h"

namespace {

// Turns CSV records into holidays, anniversaries and events. ImportScheduleCsv has ReadRows
// collect the records, then hands each one through ApplyRow to the caller's handler, which may be
// one of the three row functions here or a wrapper around them. A handler's code and a server
// exception both end up as an error number, so one bad row does not stop the rows after it. Cells
// are reached through Column by their one-based number, and a cell the row lacks reads as empty
// text.
constexpr int kNoImportDate = 101;
constexpr int kBadDate = 10401;
constexpr int kBadTime = 10404;
constexpr int kBadInput = 10204;
constexpr int kTooManyRows = 14013;
constexpr size_t kMaxRows = 100000;
constexpr size_t kMaxFailures = 100;

// Counts from 1, so 0 must not be passed. The empty text is static because callers may keep the
// returned reference, as ImportAnniversaryCSVRow does.
const std::string& Column(const HCsvRow& row, size_t number)
{
    static const std::string kEmpty;
    return number <= row.size() ? row[number - 1] : kEmpty;
}

// "month/day" with decimal numbers only.
bool ParseMonthDay(const std::string& text, int& month, int& day)
{
    // The extra %c catches anything after the day: "3/21" converts two items and is taken, "3/21x"
    // and "3/21/5" convert three and are refused.
    char tail = 0;
    return std::sscanf(text.c_str(), "%d/%d%c", &month, &day, &tail) == 2;
}

// Does not report a date that cannot exist; callers have to ask IsValid of the result.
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
    // Two slashes mean the text has its own year. With one slash the year is borrowed: "3/21" with
    // an import date in 2024 becomes 2024-03-21.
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

// An empty cell succeeds and leaves the none time, so false always means text that is no time.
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
    // tolower is undefined for negative values, which bytes of multi-byte names can be as plain
    // char, hence the cast to unsigned char first.
    for (char& c : trimmed)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return trimmed;
}

// Compares names without outer blanks and without case, so " Sales " finds "sales"; the first
// match in the collection's order wins. Null when there is no group collection or no match.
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

// A user goes before a group of the same name. The empty name is turned away first, since it would
// otherwise match a group whose name is blank.
HObject* FindMemberByName(const std::string& name)
{
    if (name.empty())
        return nullptr;
    if (HObject* user = FindItemByProperty(GetGeneralSystem()->GetObject("Users"), name.c_str(), "Name", 0))
        return user;
    return FindGroupByName(name);
}

HCsvRow ToRow(const HStringList& fields)
{
    HCsvRow row;
    row.reserve(fields.GetCount());
    for (auto* position = fields.GetHeadPosition(); position;)
        row.emplace_back(fields.GetNext(position).GetText());
    return row;
}

// Every record of the file; a syntax error ends the list with a null row
// flag in syntaxError.
std::vector<HCsvRow> ReadRows(const char* path, const char* encoding, bool& syntaxError)
{
    HCSVReader reader(path, HFile::OpenRead | HFile::ShareDenyNone | HFile::TypeBinary);
    if (encoding && *encoding)
        reader.SetEncoding(encoding);
    // ReadCSVRecord answers false at the end of the file as well as at a broken record; the length
    // is taken here so that the position can tell the two apart.
    const int64_t length = reader.Seek(0, 2);
    reader.Seek(0, 0);
    std::vector<HCsvRow> rows;
    HStringList fields;
    syntaxError = false;
    while (true) {
        fields.RemoveAll();
        if (!reader.ReadCSVRecord(&fields)) {
            syntaxError = reader.GetPosition() < length;
            break;
        }
        rows.push_back(ToRow(fields));
        // One row beyond the limit is let through because the header is not known here;
        // ImportScheduleCsv makes the exact check. The throw inside the loop keeps an oversized
        // file from being held in memory whole.
        if (rows.size() > kMaxRows + 1)
            HTHROW(HQVException, kTooManyRows);
    }
    // A leading byte order mark would stay glued to the first cell and make its date unreadable. A
    // cell shorter than the mark simply compares unequal.
    static const std::string kByteOrderMark = "\xEF\xBB\xBF";
    if (!rows.empty() && !rows[0].empty() && rows[0][0].compare(0, kByteOrderMark.size(), kByteOrderMark) == 0)
        rows[0][0].erase(0, kByteOrderMark.size());
    return rows;
}

// Only HServerException and what derives from it becomes a row error; other exceptions leave the
// import.
int ApplyRow(const std::function<int(const HCsvRow&)>& applyRow, const HCsvRow& row)
{
    try {
        return applyRow(row);
    } catch (const HServerException& e) {
        return e.GetCode();
    }
}

} // namespace

int ImportHolidayCSVRow(const HCsvRow& row, const HDate& importDate, bool overwrite)
{
    CheckScheduleAdministrator();
    if (!importDate.IsValid())
        return kNoImportDate;
    const HDate date = ParseHolidayDate(Column(row, 1), importDate);
    if (!date.IsValid())
        return kBadDate;
    // A kept holiday answers 0 like a stored one, so it is not listed as a failure. A date whose
    // holiday name is empty counts as free.
    if (!overwrite && !GetHolidayName(date).empty())
        return 0;
    ReplaceHoliday(date, Column(row, 2));
    return 0;
}

int ImportAnniversaryCSVRow(const HCsvRow& row)
{
    const std::string& text = Column(row, 1);
    HDate date = HDate::None();
    int month = 0;
    int day = 0;
    // With two slashes "2020/2/14" is parsed as a full date and gives month 2, day 14. Otherwise
    // the month and day are checked by building a date in year 0.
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
    // Looked up after the dates and times, so a row with a bad date fails even when it names
    // nobody.
    HObject* member = FindMemberByName(Column(row, 9));
    if (!member)
        return 0;
    // Has to come before the creation, which runs with the member as creator and not with the
    // logged-in user.
    CheckEntryAccess({member->GetID()}, {});
    HNewEvent entry;
    entry.menu = "dd," + Column(row, 6);
    entry.detail = Column(row, 7);
    entry.memo = Column(row, 8);
    entry.users = {member->GetID()};
    HArgs dates;
    // The start goes first, then the end. A time left empty stays the none time within its
    // date-time.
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

std::vector<HCsvRowFailure> ImportScheduleCsv(const char* path, const char* encoding, bool skipHeader,
                                              const std::function<int(const HCsvRow&)>& applyRow)
{
    bool syntaxError = false;
    const std::vector<HCsvRow> rows = ReadRows(path, encoding, syntaxError);
    // With a header 100001 records are allowed, without one 100000.
    if (rows.size() > kMaxRows + (skipHeader ? 1 : 0))
        HTHROW(HQVException, kTooManyRows);
    std::vector<HCsvRowFailure> failures;
    for (size_t i = skipHeader ? 1 : 0; i < rows.size() && failures.size() < kMaxFailures; ++i) {
        // The index counts from 0 and the report from 1: with a header skipped, the first data row
        // is reported as row 2.
        if (const int code = ApplyRow(applyRow, rows[i]))
            failures.push_back({static_cast<int32_t>(i + 1), code});
    }
    // The broken record follows the last one read, hence size plus 1. The rows before it have been
    // applied by now.
    if (syntaxError && failures.size() < kMaxFailures)
        failures.push_back({static_cast<int32_t>(rows.size() + 1), kBadInput});
    return failures;
}
