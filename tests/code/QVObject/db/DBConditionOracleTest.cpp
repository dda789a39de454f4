// The condition factory against plain SQLite: random records over the
// field kinds, the same rows in an in-memory SQLite table, and each search
// (condition items for every operator code, AND/OR groups, quick search,
// whole-record search) written as the SQL that means the same. LIKE and
// "= COLLATE NOCASE" fold ASCII case only, as ours do; empty texts are ''
// and empty numbers, dates and times NULL. Dates and times are ISO texts,
// compared as texts, and the ranges named relative to today come from
// SQLite's own date functions.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "DBCalcTestSupport.h"
#include "QVObject/db/search/DBConditionFactory.h"
#include "QVObject/db/records/HDBRecord.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/strings/HStringList.h"

namespace {

// The kind decides three things together: the column type in the SQL table, how AddRecord draws a
// value, and which SQL builder answers an item. A new kind needs a branch in each of them, and in
// WholeRecordSQL and QuickSQL.
enum class Kind { kText, kNumber, kBoolean, kCount, kSpan, kDate, kTime, kDateTime };

struct FieldSpec {
    const char* type;
    Kind kind;
};

// The index in this table ties everything together: entry i is fields[i] on our side and column
// "c" + i in SQLite, so "Number" at index 6 is column c6.
const FieldSpec kFields[] = {
    {"String", Kind::kText},   {"Text", Kind::kText},     {"Radio", Kind::kText},
    {"Select", Kind::kText},   {"User", Kind::kText},     {"URL", Kind::kText},
    {"Number", Kind::kNumber}, {"Calc", Kind::kNumber},   {"Boolean", Kind::kBoolean},
    {"CountButton", Kind::kCount}, {"TimeSpan", Kind::kSpan},  {"Date", Kind::kDate},
    {"Time", Kind::kTime},         {"DateTime", Kind::kDateTime},
};
// The position of a name is the numeric code the SQL builders switch on: "CO" is 0, "EQ" 6, "NE"
// 7, "AE" 8, "GR" 10, "ON" 14. Moving a name changes the expected SQL. The last three, 16 to 18,
// are expected to match nothing on any target.
const char* const kCodeNames[] = {"CO", "NC", "ST", "NS", "FI", "NF", "EQ", "NE", "AE", "BE",
                                  "GR", "GE", "LT", "LE", "ON", "NO", "IN", "NI", "CA"};

// Doubles each single quote, so a'b becomes 'a''b'. A backslash needs nothing here, since SQLite
// gives it no meaning inside a literal.
std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

// The wildcards in before and after stay live, while those inside text are escaped. The random
// texts contain '%' and '_', so this matters: a before of "%" and the text "a_" give LIKE '%a\_'
// ESCAPE '\', which finds a real underscore at the end.
std::string Like(const std::string& column, const std::string& before, const std::string& text,
                 const std::string& after)
{
    std::string escaped;
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return "(" + column + " LIKE " + Quote(before + escaped + after) + " ESCAPE '\\')";
}

// NOT of NULL stays NULL and would drop the row. That cannot happen to the LIKE terms passed in
// here, because the text columns are declared NOT NULL.
std::string Not(const std::string& sql)
{
    return "(NOT " + sql + ")";
}

std::string Number(double number)
{
    char text[64];
    // Seventeen significant digits are enough for a double to come back unchanged when SQLite
    // parses the text.
    std::snprintf(text, sizeof text, "%.17g", number);
    return text;
}

// A digit or '-' first, then digits and '.': the texts a number item reads.
std::optional<double> ItemNumber(const std::string& text)
{
    // A lone "-" passes and atof makes it 0, so such an item compares with zero. "1a" and the
    // empty text do not pass and give no number.
    if (!std::regex_match(text, std::regex("[0-9-][0-9.]*")))
        return std::nullopt;
    return std::atof(text.c_str());
}

// The strict number form that quick and whole-record searches read.
std::optional<double> StrictNumber(const std::string& text)
{
    // Tighter than ItemNumber: "-", "01" and "1." are no numbers here, and "-0" is refused by name
    // because the pattern alone would take it.
    if (text == "-0" || !std::regex_match(text, std::regex("-?(0|[1-9][0-9]*)(\\.[0-9]{1,10})?")))
        return std::nullopt;
    return std::atof(text.c_str());
}

// One to four ':'-separated digit groups: seconds, minutes, hours, days.
std::optional<double> SpanSeconds(const std::string& text)
{
    // The pattern keeps the loop below in bounds: at most four groups means unit never passes 3,
    // and a digit before each colon means end never reaches 0 before end - 1 is taken.
    if (!std::regex_match(text, std::regex("[0-9]+(:[0-9]+){0,3}")))
        return std::nullopt;
    static const double kUnits[] = {1, 60, 3600, 86400};
    double seconds = 0;
    size_t unit = 0;
    // Groups are read from the right, so the last one is always seconds. "1:30" adds 30 * 1, then
    // 1 * 60, and returns 90; "10:15" gives 615.
    for (size_t end = text.size();; ++unit) {
        const size_t colon = text.rfind(':', end - 1);
        const size_t begin = colon == std::string::npos ? 0 : colon + 1;
        seconds += std::atof(text.substr(begin, end - begin).c_str()) * kUnits[unit];
        if (colon == std::string::npos)
            return seconds;
        end = colon;
    }
}

// Today is Wednesday 2024-05-01 in the tests below, in any time zone.
const std::string kToday = "'2024-05-01'";
// Has to name the same day as kToday: this value drives the ranges on our side and kToday those in
// SQLite. Changing only one makes the relative dates disagree.
int32_t NoonOfToday()
{
    HDateTime noon{};
    noon.Set(2024, 5, 1, 12, 0, 0, 0);
    return noon.GetTimeT();
}

// The zero padding is what lets texts be compared as dates: "2024-05-04" sorts before "2024-05-28"
// and "2024-12-01", which unpadded months and days would not do.
std::string Iso(int year, int month, int day)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}
std::string Iso(int hour, int minute, int second, bool seconds)
{
    char text[16];
    // Without seconds the format has two fields and the third argument is simply ignored, as
    // printf allows.
    std::snprintf(text, sizeof text, seconds ? "%02d:%02d:%02d" : "%02d:%02d", hour, minute, second);
    return text;
}

// How a comparison text reads: its ISO form, to the day, the minute or the
// second, as a date, a time or both.
enum class Grain { kDay, kMinute, kSecond, kTimeMinute, kTimeSecond };
// The two members must agree in length, since ColumnAt cuts the column by the grain before it is
// compared with iso: 10 characters for a day, 16 to the minute, 19 to the second, and 5 or 8 for a
// time alone.
struct DateReading {
    Grain grain;
    std::string iso;
};

std::optional<DateReading> ReadDate(const std::string& text)
{
    std::smatch m;
    if (!std::regex_match(text, m, std::regex("([0-9]{1,4})/([0-9]{1,2})/([0-9]{1,2})")))
        return std::nullopt;
    return DateReading{Grain::kDay, Iso(std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]))};
}
std::optional<DateReading> ReadTime(const std::string& text)
{
    std::smatch m;
    if (!std::regex_match(text, m, std::regex("([0-9]{1,2}):([0-9]{2})(:([0-9]{2}))?")))
        return std::nullopt;
    // Group 4 is the seconds without their colon. Whether they were typed sets the grain: "10:15"
    // matches any second of that minute, "10:15:00" only that one second.
    const bool seconds = m[4].matched;
    return DateReading{seconds ? Grain::kTimeSecond : Grain::kTimeMinute,
                       Iso(std::stoi(m[1]), std::stoi(m[2]), seconds ? std::stoi(m[4]) : 0, seconds)};
}
// Both halves must read, and the time half sets the grain: "2024/5/1 0:15" becomes "2024-05-01
// 00:15" to the minute. A date alone has no blank and is refused, so callers try ReadDate
// afterwards.
std::optional<DateReading> ReadDateTime(const std::string& text)
{
    const size_t blank = text.find(' ');
    if (blank == std::string::npos)
        return std::nullopt;
    const std::optional<DateReading> date = ReadDate(text.substr(0, blank));
    const std::optional<DateReading> time = ReadTime(text.substr(blank + 1));
    if (!date || !time)
        return std::nullopt;
    return DateReading{time->grain == Grain::kTimeSecond ? Grain::kSecond : Grain::kMinute,
                       date->iso + " " + time->iso};
}

// What a date or time condition compares in a column of the kind: the
// value cut to the grain (an empty time reads as 0:00:00) and whether the
// column holds a value at all.
struct DateColumn {
    // An SQL expression, not a value. For a date grain it is NULL on an empty column; for a time
    // grain it is midnight.
    std::string value;
    // Kept apart from value because an empty time reads as midnight, after which the value no
    // longer tells whether the column was filled.
    std::string present;
};

DateColumn ColumnAt(const std::string& column, Kind kind, Grain grain)
{
    const std::string present = "(" + column + " IS NOT NULL)";
    if (grain == Grain::kTimeMinute || grain == Grain::kTimeSecond) {
        // substr counts from 1, and "YYYY-MM-DD " takes 11 characters, so the time of a date-time
        // starts at 12. A time column already holds just the time.
        const std::string time = kind == Kind::kTime ? column : "substr(" + column + ", 12)";
        const bool seconds = grain == Grain::kTimeSecond;
        return {"COALESCE(substr(" + time + ", 1, " + (seconds ? "8" : "5") + "), '" +
                    (seconds ? "00:00:00" : "00:00") + "')",
                present};
    }
    const char* length = grain == Grain::kDay ? "10" : grain == Grain::kMinute ? "16" : "19";
    return {"substr(" + column + ", 1, " + length + ")", present};
}

// The codes date conditions take; first and last are SQL expressions.
std::string RangeSQL(const DateColumn& column, int code, const std::string& first, const std::string& last)
{
    // An empty column makes BETWEEN yield NULL; turning that into 0 makes it plainly outside the
    // range, so the NOT below finds empty dates for "NC" and "NE".
    const std::string inside = "COALESCE(" + column.value + " BETWEEN " + first + " AND " + last + ", 0)";
    switch (code) {
    case 0: case 6: return "(" + inside + ")";
    case 1: case 7: return "(NOT " + inside + ")";
    // "AE" looks at the start of the range only and "BE" at its end only. With ThisWeek, "AE"
    // means from 2024-04-28 on and "BE" up to 2024-05-04. The test for presence keeps empty times,
    // which read as midnight, out of both.
    case 8: return "(" + column.present + " AND COALESCE(" + column.value + " >= " + first + ", 0))";
    case 9: return "(" + column.present + " AND COALESCE(" + column.value + " <= " + last + ", 0))";
    default: return "0";
    }
}

// A typed date is a range whose ends are equal. Since the column is cut to the same grain, "EQ"
// with "10:15" still finds 10:15:59.
std::string ReadingSQL(const std::string& column, Kind kind, int code, const DateReading& reading)
{
    return RangeSQL(ColumnAt(column, kind, reading.grain), code, Quote(reading.iso), Quote(reading.iso));
}

// The relative dates of an item; the day span and day number are its
// settings. Day, and names not known, name no range.
struct RelativeDate {
    std::string name;
    // Used by the three month names only: above zero it narrows the range to that day of the
    // month.
    int day = 0;
    // Used by DaySpan only, as the number of units; zero or less means today.
    int count = 0;
    // Two letters: the first is D, M or Y for days, months or years; the second is A for after
    // today, anything else for before.
    std::string unit;
};

// Answers SQL expressions for the first and last day, both included. The names are compared
// exactly as RandomRelativeDate spells them, so a spelling changed there must be changed here, or
// the name falls through to no range.
std::optional<std::pair<std::string, std::string>> RelativeRange(const RelativeDate& r)
{
    const auto on = [](const std::string& modifiers) { return "date(" + kToday + modifiers + ")"; };
    const auto same = [](const std::string& day) { return std::pair{day, day}; };
    const auto week = [&](const std::string& shift) {
        // 'weekday 0' moves forward to a Sunday but stays put on one, so a day is added first to
        // land on the Sunday after today. From Wednesday 2024-05-01 that is 05-05; a shift of -7
        // gives 04-28 for this week and -14 gives 04-21 for the last.
        const std::string sunday = on(", '+1 day', 'weekday 0', '" + shift + " days'");
        return std::pair{sunday, "date(" + sunday + ", '+6 days')"};
    };
    const auto month = [&](const std::string& shift) {
        // Going to the first of the month before shifting avoids overflow: a shift from the 31st
        // could otherwise spill into a further month.
        const std::string first = on(", 'start of month', '" + shift + " months'");
        const std::string last = "date(" + first + ", '+1 month', '-1 day')";
        if (r.day <= 0)
            return std::pair{first, last};
        // A day the month lacks becomes its last day. LastMonth with day 31 counts 30 days from
        // 2024-04-01 to 05-01, and min brings that back to 04-30; ISO texts make min work on
        // dates.
        return same("min(date(" + first + ", '+" + std::to_string(r.day - 1) + " days'), " + last + ")");
    };
    const auto year = [&](const std::string& shift) {
        const std::string first = on(", 'start of year', '" + shift + " years'");
        return std::pair{first, "date(" + first + ", '+1 year', '-1 day')"};
    };
    const std::string name = r.name;
    if (name == "Today") return same(kToday);
    if (name == "yesterday") return same(on(", '-1 day'"));
    if (name == "Tomorrow") return same(on(", '+1 day'"));
    if (name == "ThisWeek") return week("-7");
    if (name == "LASTWEEK") return week("-14");
    if (name == "NextWeek") return week("+0");
    if (name == "ThisMonth") return month("+0");
    if (name == "LastMonth") return month("-1");
    if (name == "NextMonth") return month("+1");
    if (name == "ThisYear") return year("+0");
    if (name == "LastYear") return year("-1");
    if (name == "NextYear") return year("+1");
    if (name != "DaySpan")
        return std::nullopt;
    // Negative counts are drawn too and must not reach the modifier below, where "-" followed by
    // "-2" would be no valid number.
    if (r.count <= 0)
        return same(kToday);
    const bool after = r.unit[1] == 'A';
    const char* units = r.unit[0] == 'D' ? " days" : r.unit[0] == 'M' ? " months" : " years";
    // With a count of 3, "MA" gives '+3 months' and so 2024-08-01, while "DB" gives '-3 days' and
    // so 2024-04-28.
    return same(on(", '" + std::string(after ? "+" : "-") + std::to_string(r.count) + units + "'"));
}

std::string StringSQL(const std::string& column, int code, const std::string& text)
{
    // Without this, "CO" with an empty text would become LIKE '%%' and find every record. An empty
    // text only asks whether the column is empty ("EQ") or filled ("NE").
    if (text.empty())
        return code == 6 ? "(" + column + " = '')" : code == 7 ? "(" + column + " <> '')" : "0";
    switch (code) {
    case 0: return Like(column, "%", text, "%");
    case 1: return Not(Like(column, "%", text, "%"));
    case 2: return Like(column, "", text, "%");
    case 3: return Not(Like(column, "", text, "%"));
    case 4: return Like(column, "%", text, "");
    case 5: return Not(Like(column, "%", text, ""));
    case 6: return "(" + column + " = " + Quote(text) + " COLLATE NOCASE)";
    case 7: return "(" + column + " <> " + Quote(text) + " COLLATE NOCASE)";
    default: return "0";
    }
}

// A missing number matches no comparison but "NE" and "NC"; no number to
// compare with matches nothing but "NE".
std::string NumberSQL(std::string column, int code, std::optional<double> number, bool emptyIsZero)
{
    if (!number)
        return code == 7 ? "1" : "0";
    // Only count buttons ask for this. An empty count then equals 0 and is less than 1, where an
    // empty number would match neither.
    if (emptyIsZero)
        column = "COALESCE(" + column + ", 0)";
    const std::string n = Number(*number);
    switch (code) {
    case 0: case 6: return "(" + column + " = " + n + ")";
    // IS NOT is true for NULL against a number, which "<>" is not; this is how a missing number
    // comes to match "NE" and "NC". The other operators yield NULL there, and WHERE drops the row.
    case 1: case 7: return "(" + column + " IS NOT " + n + ")";
    case 10: return "(" + column + " > " + n + ")";
    case 11: return "(" + column + " >= " + n + ")";
    case 12: return "(" + column + " < " + n + ")";
    case 13: return "(" + column + " <= " + n + ")";
    default: return "0";
    }
}

// What an empty comparison text means where empty cells are NULL. Date and time fields use it as
// well as numbers and spans.
std::string EmptyNumberSQL(const std::string& column, int code)
{
    return code == 6 ? "(" + column + " IS NULL)" : code == 7 ? "(" + column + " IS NOT NULL)" : "0";
}

// The comparison text plays no part, and an empty cell counts as false, so "NO" finds both 0 and
// NULL.
std::string BooleanSQL(const std::string& column, int code)
{
    return code == 14 ? "(COALESCE(" + column + ", 0) <> 0)" : code == 15 ? "(COALESCE(" + column + ", 0) = 0)" : "0";
}

std::string AnyOf(const std::vector<std::string>& terms)
{
    std::string sql;
    for (const std::string& term : terms)
        sql += (sql.empty() ? "(" : " OR ") + term;
    // No terms means nothing can match, so the answer is "0" and still a valid WHERE clause.
    return sql.empty() ? "0" : sql + ")";
}

// Holds the same sixty random records twice, as database records and as rows of table t. A test
// draws search conditions, which AddItem writes into source while answering the SQL that means the
// same, then compares the record numbers found by OurHits and SQLHits. Both come as text such as
// "3,17,", so a plain string comparison decides.
class DBConditionOracleTest : public DBCalcTest {
protected:
    void SetUp() override
    {
        DBCalcTest::SetUp();
        ASSERT_EQ(sqlite3_open(":memory:", &sql), SQLITE_OK);
        // Fixes the clock before any search, so that relative dates on our side start from the day
        // in kToday.
        system.requestTime = NoonOfToday();
        std::string create = "CREATE TABLE t (rn INTEGER, creater TEXT NOT NULL, modifier TEXT NOT NULL, ctime TEXT, mtime TEXT";
        for (size_t i = 0; i < std::size(kFields); ++i) {
            HDBField* field = NewField(kFields[i].type);
            // SpanSeconds turns texts into seconds and the SQL compares span cells with them, so
            // the field is set up with seconds as well.
            if (kFields[i].kind == Kind::kSpan)
                field->SetProperty("UnitSecond", 1);
            fields.push_back(field);
            const Kind kind = kFields[i].kind;
            // Text columns forbid NULL, matching the rule that an empty text is ''. The others
            // allow it, because NULL is their empty value.
            create += ", c" + std::to_string(i) +
                      (kind == Kind::kText                                                          ? " TEXT NOT NULL"
                       : kind == Kind::kDate || kind == Kind::kTime || kind == Kind::kDateTime ? " TEXT"
                                                                                               : " REAL");
        }
        Exec(create + ")");
        source = dynamic_cast<HTarget*>(store->CreateObject("Object"));
        ASSERT_EQ(dynamic_cast<HTarget*>(inner)->SetObject("Query", source), 1);
        // Comes last, since AddRecord walks the finished fields list and its INSERT must fill each
        // column of the table.
        for (int number = 1; number <= 60; ++number)
            AddRecord(number);
    }
    // sqlite3_close refuses while a statement is still open, so it relies on SQLHits finalizing
    // each one it prepares.
    void TearDown() override
    {
        sqlite3_close(sql);
        DBCalcTest::TearDown();
    }

    void Exec(const std::string& statement)
    {
        char* error = nullptr;
        // ASSERT_EQ returns from Exec alone. A failed statement marks the test as failed, but the
        // caller carries on.
        ASSERT_EQ(sqlite3_exec(sql, statement.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error << statement;
    }
    // The list must not be empty, as its size is the divisor.
    std::string Pick(const std::vector<std::string>& from) { return from[random() % from.size()]; }
    std::string RandomText(size_t longest)
    {
        // Each group of characters has a job: both cases of a letter test case folding, '%' and
        // '_' test the escaping in Like, and digits with '-' make some texts read as numbers.
        static const char kAlphabet[] = "aAbB12-%_";
        std::string text;
        // The length is drawn once, from 0 to longest inclusive, so empty texts do occur. One is
        // taken off sizeof to leave out the closing NUL.
        for (size_t length = random() % (longest + 1); text.size() < length;)
            text += kAlphabet[random() % (sizeof kAlphabet - 1)];
        return text;
    }
    // Draws each value once and writes it to the record and to the row. The cells have to be added
    // in the order of CREATE TABLE, because the INSERT names no columns.
    void AddRecord(int number)
    {
        HDBRecord* record = NewRecord();
        record->SetProperty("RNumber", number);
        const std::string creater = RandomText(3);
        const std::string modifier = RandomText(3);
        record->SetProperty("Creater", creater.c_str());
        record->SetProperty("Modifier", modifier.c_str());
        std::string row = std::to_string(number) + ", " + Quote(creater) + ", " + Quote(modifier);
        for (const char* name : {"CTime", "MTime"}) {
            std::string cell = "NULL";
            // One time in four the property is left unset and the cell stays NULL, so searches
            // also meet records without a time.
            if (random() % 4 != 0) {
                const HDateTime moment = RandomMoment(true);
                record->SetProperty(name, HValue().SetTimeStamp(moment.GetTimeT()));
                cell = Quote(IsoOf(moment));
            }
            row += ", " + cell;
        }
        for (size_t i = 0; i < fields.size(); ++i) {
            HValue value;
            std::string cell = "NULL";
            const Kind kind = kFields[i].kind;
            if (kind == Kind::kDate || kind == Kind::kTime || kind == Kind::kDateTime) {
                if (random() % 4 != 0) {
                    const HDateTime moment = RandomMoment(false);
                    if (kind == Kind::kDate)
                        value.SetDate(moment.date);
                    else if (kind == Kind::kTime)
                        value.SetTime(moment.time);
                    else
                        value.SetDateTime(moment);
                    const std::string iso = IsoOf(moment);
                    cell = Quote(kind == Kind::kDate ? iso.substr(0, 10) : kind == Kind::kTime ? iso.substr(11) : iso);
                }
            } else if (kind == Kind::kText) {
                const std::string text = RandomText(3);
                cell = Quote(text);
                // An empty text leaves the field unset on the record, while its cell is '' and not
                // NULL.
                if (!text.empty())
                    value.SetString(text.c_str());
            } else if (random() % 4 != 0) {
                static const double kNumbers[] = {-1, 0, 0.5, 1, 2, 3, 12};
                double n = kNumbers[random() % std::size(kNumbers)];
                // Booleans, counts and spans take whole numbers from 0 to 3, replacing the draw
                // above, so fractions and negative values occur in number fields only.
                if (kFields[i].kind != Kind::kNumber)
                    n = static_cast<int>(random() % 4);
                cell = Number(n);
                // Whole numbers are stored as integers and the rest as reals, so number
                // comparisons are tried on both.
                if (n == static_cast<int>(n))
                    value.SetInt(static_cast<int32_t>(n));
                else
                    value.SetReal(n);
            }
            if (!value.IsEmpty())
                record->SetValue(fields[i]->GetID(), value);
            row += ", " + cell;
        }
        records.push_back(record);
        Exec("INSERT INTO t VALUES (" + row + ")");
    }
    // Dates from before 1970 to after 2037, many near today; record times
    // are time stamps and stay within 1970-2037.
    HDateTime RandomMoment(bool stamp)
    {
        static const int kYears[] = {1900, 1969, 2024, 2024, 2038, 2100};
        static const int kMonths[] = {4, 5, 12};
        // No day above 30, and only April, May and December as months, so each combination is a
        // real date. The days also suit the day spans: 3 or 27 days from today give 04-28, 05-04,
        // 04-04 and 05-28.
        static const int kDays[] = {1, 4, 28, 30};
        static const int kHours[] = {0, 10, 23};
        HDateTime moment{};
        // Time stamps take 2023 to 2025, which keeps them near today. Other values use the wide
        // list, where 2024 stands twice so that relative ranges have something to find.
        const int year = stamp ? 2023 + static_cast<int>(random() % 3) : kYears[random() % std::size(kYears)];
        moment.Set(year, kMonths[random() % 3], kDays[random() % 4], kHours[random() % 3],
                   random() % 2 ? 15 : 0, random() % 2 ? 59 : 0, 0);
        return moment;
    }
    // The result has 19 characters in fixed places; AddRecord cuts the date as the first 10 and
    // the time from position 11.
    static std::string IsoOf(const HDateTime& moment)
    {
        return Iso(moment.date.year, moment.date.month, moment.date.day) + " " +
               Iso(moment.time.hour, moment.time.minute, moment.time.second, true);
    }
    // A date, time or date-time text as users type them.
    std::string DateText(bool date, bool time)
    {
        // Drawn from both sets of years, so a typed date has a fair chance of meeting field values
        // as well as record times.
        const HDateTime moment = RandomMoment(random() % 2 != 0);
        std::string text;
        if (date)
            text = std::to_string(moment.date.year) + "/" + std::to_string(moment.date.month) + "/" +
                   std::to_string(moment.date.day);
        if (date && time)
            text += " ";
        if (time) {
            const bool seconds = random() % 2 != 0;
            // Iso pads the hour, so it is given 0 and its "00" is cut off, leaving ":15" or
            // ":15:59" to follow the unpadded hour: "0:15".
            text += std::to_string(moment.time.hour) + Iso(0, moment.time.minute, moment.time.second, seconds).substr(2);
        }
        return text;
    }
    // Neither part is drawn about one time in nine, which gives an empty text; WholeRecordSQL
    // covers that case.
    std::string AnyDateText() { return DateText(random() % 3 != 0, random() % 3 == 0 || random() % 2 == 0); }
    RelativeDate RandomRelativeDate()
    {
        // The odd capitals are on purpose: RelativeRange gives "yesterday" and "LASTWEEK" a range,
        // so the factory must accept them too. "Day" and "Someday" must find nothing. DaySpan
        // stands twice because its count and unit have more cases to cover.
        static const char* const kNames[] = {"Today", "yesterday", "Tomorrow", "ThisWeek", "LASTWEEK",
                                             "NextWeek", "ThisMonth", "LastMonth", "NextMonth", "ThisYear",
                                             "LastYear", "NextYear", "DaySpan", "DaySpan", "Day", "Someday"};
        static const char* const kUnits[] = {"DA", "DB", "MA", "MB", "YA", "YB"};
        static const int kDays[] = {0, 0, 4, 31};
        static const int kCounts[] = {-2, 0, 3, 27, 40};
        return {kNames[random() % std::size(kNames)], kDays[random() % std::size(kDays)],
                kCounts[random() % std::size(kCounts)], kUnits[random() % std::size(kUnits)]};
    }
    // A comparison text for a field of the kind.
    std::string ComparisonText(Kind kind)
    {
        // One text in eight is no date at all. A date-time field gets a date without a time in
        // about a third of the other cases, to reach the day grain there.
        if (kind == Kind::kDate || kind == Kind::kDateTime)
            return random() % 8 == 0 ? Pick({"", "12", "abc"}) : DateText(true, kind == Kind::kDateTime && random() % 3 != 0);
        if (kind == Kind::kTime)
            return random() % 8 == 0 ? Pick({"", "12", "abc", "2024/5/1"}) : DateText(false, true);
        if (kind == Kind::kText || random() % 3 == 0)
            return RandomText(2);
        // The last texts are edge cases: "-" reads as 0 for an item but as no number in a
        // whole-record search, while "abc" and "1a" are numbers in neither.
        return Pick({"", "0", "1", "-1", "2", "0.5", "3", "12", "-", "abc", "1a"});
    }

    std::string OurHits(HDBSearchCondition* tree)
    {
        std::string hits;
        for (HDBRecord* record : records) {
            // A null tree counts as finding nothing, which agrees with the SQL "0". Records were
            // added in rising number, so the list has the order of the ORDER BY in SQLHits.
            if (tree && tree->Match(record))
                hits += std::to_string(record->GetProperty("RNumber")->GetInt()) + ",";
        }
        return hits;
    }
    std::string SQLHits(const std::string& where)
    {
        sqlite3_stmt* statement = nullptr;
        const std::string query = "SELECT rn FROM t WHERE " + where + " ORDER BY rn";
        // EXPECT_EQ, since ASSERT_EQ cannot be used in a function that returns a value. After a
        // failure the statement is null, so the loop reads no row and an empty list comes back.
        EXPECT_EQ(sqlite3_prepare_v2(sql, query.c_str(), -1, &statement, nullptr), SQLITE_OK) << query;
        std::string hits;
        while (sqlite3_step(statement) == SQLITE_ROW)
            hits += std::to_string(sqlite3_column_int(statement, 0)) + ",";
        sqlite3_finalize(statement);
        return hits;
    }

    // An item of the group; its SQL is answered.
    std::string AddItem(HCollection* items)
    {
        auto* item = dynamic_cast<HTarget*>(store->CreateObject("Object"));
        EXPECT_EQ(items->AddTail(item), 1);
        const int code = static_cast<int>(random() % std::size(kCodeNames));
        item->SetProperty("Expr", kCodeNames[code]);
        // With 14 fields the target runs from 0 to 19: 0 to 13 are the fields, then 14 RNumber, 15
        // Creater, 16 Modifier, 17 the whole record, 18 CTime and 19 MTime.
        const size_t target = random() % (fields.size() + 6);
        dated = target >= fields.size() + 4;
        if (target < fields.size()) {
            const Kind kind = kFields[target].kind;
            dated = kind == Kind::kDate || kind == Kind::kTime || kind == Kind::kDateTime;
            item->SetProperty("FID", static_cast<int32_t>(fields[target]->GetID()));
            const std::string column = "c" + std::to_string(target);
            if ((kind == Kind::kDate || kind == Kind::kDateTime) && random() % 3 == 0)
                return RelativeItemSQL(item, column, kind, code);
            const std::string text = ComparisonText(kind);
            item->SetProperty("Text", text.c_str());
            return FieldItemSQL(kind, column, code, text);
        }
        if (target >= fields.size() + 4) {
            const bool created = target == fields.size() + 4;
            item->SetProperty("FID", created ? "CTime" : "MTime");
            const std::string column = created ? "ctime" : "mtime";
            if (random() % 3 == 0)
                return RelativeItemSQL(item, column, Kind::kDateTime, code);
            const std::string text = random() % 8 == 0 ? "" : ComparisonText(Kind::kDateTime);
            item->SetProperty("Text", text.c_str());
            // Record times differ from date fields here: an empty text finds nothing under any
            // code, where a date field would answer "EQ" with its empty cells.
            return text.empty() ? "0" : FieldItemSQL(Kind::kDateTime, column, code, text);
        }
        const bool wholeRecord = target - fields.size() == 3;
        // The whole-record item gets no FID below; that absence is what makes it search
        // everything. A third of its texts are dates or times, so that those columns take part.
        const std::string text = wholeRecord && random() % 3 == 0 ? AnyDateText() : ComparisonText(Kind::kNumber);
        item->SetProperty("Text", text.c_str());
        switch (target - fields.size()) {
        case 0:
            item->SetProperty("FID", "RNumber");
            // A text that is no number finds no record number, whatever the code.
            return ItemNumber(text) ? NumberSQL("rn", code, ItemNumber(text), false) : "0";
        case 1:
            item->SetProperty("FID", "Creater");
            return StringSQL("creater", code, text);
        case 2:
            item->SetProperty("FID", "Modifier");
            return StringSQL("modifier", code, text);
        default:
            return WholeRecordSQL(code, text);
        }
    }
    // An item naming a date relative to today.
    std::string RelativeItemSQL(HTarget* item, const std::string& column, Kind kind, int code)
    {
        const RelativeDate relative = RandomRelativeDate();
        item->SetProperty("Text", relative.name.c_str());
        item->SetProperty("DayValue", relative.day);
        item->SetProperty("DaySpanValue", relative.count);
        item->SetProperty("DaySpanExpr", relative.unit.c_str());
        const auto range = RelativeRange(relative);
        // Without a range nothing matches, not even "NE" or "NC", so this must be settled before
        // RangeSQL could negate anything.
        if (!range || (relative.name == "DaySpan" && (code == 0 || code == 1)))
            return "0";  // a day span is never "CO" or "NC"
        // The ranges are whole days, so a date-time is cut to its day and any hour of the last day
        // still counts as inside.
        return RangeSQL(ColumnAt(column, kind, Grain::kDay), code, range->first, range->second);
    }
    static std::string DateItemSQL(Kind kind, const std::string& column, int code, const std::string& text)
    {
        if (text.empty())
            return EmptyNumberSQL(column, code);
        std::optional<DateReading> reading;
        if (kind == Kind::kDate)
            reading = ReadDate(text);
        else if (kind == Kind::kTime)
            reading = ReadTime(text);
        else if (!(reading = ReadDateTime(text)))
            reading = ReadDate(text);
        // A text that is no date finds nothing even for "NE", unlike a number field, where "NE"
        // with an unreadable text finds every record.
        return reading ? ReadingSQL(column, kind, code, *reading) : "0";
    }
    static std::string FieldItemSQL(Kind kind, const std::string& column, int code, const std::string& text)
    {
        switch (kind) {
        case Kind::kDate:
        case Kind::kTime:
        case Kind::kDateTime: return DateItemSQL(kind, column, code, text);
        case Kind::kText: return StringSQL(column, code, text);
        case Kind::kBoolean: return BooleanSQL(column, code);
        // A count has no empty state to ask for, so an empty text is just no number: "NE" then
        // finds all and the other codes nothing.
        case Kind::kCount: return NumberSQL(column, code, ItemNumber(text), true);
        case Kind::kNumber:
            return text.empty() ? EmptyNumberSQL(column, code) : NumberSQL(column, code, ItemNumber(text), false);
        case Kind::kSpan:
            // An unreadable span is stopped here, because NumberSQL without a number would answer
            // "NE" with every record.
            return text.empty() ? EmptyNumberSQL(column, code) : SpanSeconds(text) ? NumberSQL(column, code, SpanSeconds(text), false) : "0";
        }
        return "0";
    }
    // Joins one term per searchable column with OR, so a negative code such as "NE" is met as soon
    // as a single column differs. Columns that cannot read the text add no term at all.
    std::string WholeRecordSQL(int code, const std::string& text) const
    {
        std::vector<std::string> any = {StringSQL("creater", code, text), StringSQL("modifier", code, text)};
        const std::optional<double> number = StrictNumber(text);
        if (number)
            any.push_back(NumberSQL("rn", code, number, false));
        // A date with a time, a date alone, else a time.
        std::optional<DateReading> reading;
        // The date-time form goes first because ReadDate refuses a text with a time after it. The
        // assignments inside the condition stop at the first form that reads.
        if (!number && !(reading = ReadDateTime(text)) && !(reading = ReadDate(text)))
            reading = ReadTime(text);
        const bool dated = reading && (reading->grain == Grain::kDay || reading->grain == Grain::kMinute ||
                                       reading->grain == Grain::kSecond);
        if (reading) {
            any.push_back(ReadingSQL("ctime", Kind::kDateTime, code, *reading));
            any.push_back(ReadingSQL("mtime", Kind::kDateTime, code, *reading));
        }
        for (size_t i = 0; i < fields.size(); ++i) {
            const std::string column = "c" + std::to_string(i);
            const Kind kind = kFields[i].kind;
            if (kind == Kind::kDate || kind == Kind::kTime || kind == Kind::kDateTime) {
                // A date-time column takes any reading, cut to its grain. A date column needs a
                // date without a time, since "2024/5/1 10:15" asks for more than it holds, and a
                // time column needs a time alone.
                const bool fits = reading && (kind == Kind::kDateTime ||
                                              (kind == Kind::kDate && reading->grain == Grain::kDay) ||
                                              (kind == Kind::kTime && !dated));
                if (fits)
                    any.push_back(ReadingSQL(column, kind, code, *reading));
                else if (text.empty())
                    any.push_back(EmptyNumberSQL(column, code));
                continue;
            }
            switch (kind) {
            case Kind::kText: any.push_back(StringSQL(column, code, text)); break;
            case Kind::kBoolean: any.push_back(BooleanSQL(column, code)); break;
            case Kind::kCount:
                if (number)
                    any.push_back(NumberSQL(column, code, number, true));
                break;
            case Kind::kNumber:
            case Kind::kSpan: {
                // One text can be a time and a span at once: "10:15" is compared with time columns
                // as 10:15 and with spans as 615 seconds. A plain "12" is read as 12 seconds.
                const std::optional<double> read =
                    kFields[i].kind == Kind::kNumber ? number : dated ? std::nullopt : SpanSeconds(text);
                if (read)
                    any.push_back(NumberSQL(column, code, read, false));
                else if (text.empty())
                    any.push_back(EmptyNumberSQL(column, code));
                break;
            }
            default: break;
            }
        }
        return AnyOf(any);
    }
    // Quick search has no code of its own: texts are searched with "CO" (0), numbers, dates, times
    // and spans with "EQ" (6). Boolean columns take no part.
    std::string QuickSQL(const std::string& text) const
    {
        std::vector<std::string> any = {StringSQL("creater", 0, text), StringSQL("modifier", 0, text)};
        const std::optional<double> number = StrictNumber(text);
        if (number)
            any.push_back(NumberSQL("rn", 6, number, false));
        // A date, else a time; never both.
        std::optional<DateReading> reading;
        // The combined form is not tried, so "2024/5/1 10:15" is searched as plain text only,
        // unlike in a whole-record search.
        if (!number && !(reading = ReadDate(text)))
            reading = ReadTime(text);
        const bool dated = reading && reading->grain == Grain::kDay;
        if (reading) {
            any.push_back(ReadingSQL("ctime", Kind::kDateTime, 6, *reading));
            any.push_back(ReadingSQL("mtime", Kind::kDateTime, 6, *reading));
        }
        for (size_t i = 0; i < fields.size(); ++i) {
            const std::string column = "c" + std::to_string(i);
            const Kind kind = kFields[i].kind;
            // A time here also finds date-time and time columns that are empty when it is
            // midnight, because ColumnAt reads them as 0:00.
            if (reading && (kind == Kind::kDateTime || (kind == Kind::kDate && dated) || (kind == Kind::kTime && !dated)))
                any.push_back(ReadingSQL(column, kind, 6, *reading));
            else if (kind == Kind::kText)
                any.push_back(StringSQL(column, 0, text));
            else if ((kind == Kind::kNumber || kind == Kind::kCount) && number)
                any.push_back(NumberSQL(column, 6, number, kind == Kind::kCount));
            else if (kind == Kind::kSpan && !dated && SpanSeconds(text))
                any.push_back(NumberSQL(column, 6, SpanSeconds(text), false));
        }
        return AnyOf(any);
    }

    // The items of group 1, for failure messages.
    std::string Dump()
    {
        std::string out;
        auto* items = InterfaceOf<HCollection>(source->GetObject("Conditions"));
        for (HIterator* walk = items->GetIterator(); walk->HasNext();) {
            HObject* item = walk->GetNext();
            out += std::string(" [") + item->GetProperty("FID")->GetString() + "|" + item->GetProperty("Text")->GetString() + "|" + item->GetProperty("Expr")->GetString() + "]";
        }
        return out;
    }
    // The fixed seed makes a failure repeatable. Each test gets a new fixture and so starts from
    // the same sequence; adding or removing a draw changes the records and conditions that follow
    // it.
    std::mt19937 random{20261220};
    bool dated = false;  // whether the last item was on a date or time
    sqlite3* sql = nullptr;
    // In the order of kFields, so that one index serves the field, its kind and its column.
    std::vector<HDBField*> fields;
    std::vector<HDBRecord*> records;
    HTarget* source = nullptr;
    HDBSearchConditionFactory factory;
};

} // namespace

TEST_F(DBConditionOracleTest, EveryCodeOnEveryFieldKind)
{
    auto* items = InterfaceOf<HCollection>(GetChildObject(source, "Conditions", IFACE_COLLECTION, "List"));
    // "1" holds for each row, so this is the list of all sixty records, used below to spot
    // conditions that filter nothing.
    const std::string all = SQLHits("1");
    int partial = 0;
    int datedPartial = 0;
    for (int round = 0; round < 2500; ++round) {
        // Drops the item of the previous round; otherwise the conditions would pile up while where
        // describes just the newest.
        items->RemoveAll();
        const std::string where = AddItem(items);
        HDBSearchCondition* tree = factory.CreateFromSearchDraft(did, source, false, 0);
        const std::string hits = OurHits(tree);
        ASSERT_EQ(hits, SQLHits(where)) << where << Dump();
        // Counts rounds that found some records but not all. Two sides that agree on nothing or on
        // everything prove little, so the minimums at the end guard against a test that passes
        // without filtering.
        partial += !hits.empty() && hits != all;
        datedPartial += dated && !hits.empty() && hits != all;
        factory.Release(tree);
    }
    EXPECT_GT(partial, 200) << "codes a kind takes should split the records";
    EXPECT_GT(datedPartial, 60) << partial << " splits; date and time items should split the records too";
}

TEST_F(DBConditionOracleTest, GroupsOfItems)
{
    for (int round = 0; round < 300; ++round) {
        std::string where;
        const int groups = 1 + static_cast<int>(random() % 3);
        for (int group = 1; group <= 3; ++group) {
            const std::string list = group == 1 ? "Conditions" : "Conditions" + std::to_string(group);
            // Done for all three names, so a round with one group does not keep the second or
            // third list of an earlier round.
            source->RemoveObject(list.c_str());
            if (group > groups)
                continue;
            auto* items = InterfaceOf<HCollection>(GetChildObject(source, list.c_str(), IFACE_COLLECTION, "List"));
            const bool any = random() % 2 != 0;
            // The property sets how the items within this group are joined; the groups themselves
            // are always joined with AND. Two groups can give "(a OR b) AND (c AND d)".
            source->SetProperty(group == 1 ? "OR" : ("OR" + std::to_string(group)).c_str(), any ? 1 : 0);
            std::string joined;
            for (int n = 1 + static_cast<int>(random() % 3); n > 0; --n)
                joined += (joined.empty() ? "(" : any ? " OR " : " AND ") + AddItem(items);
            where += (where.empty() ? "" : " AND ") + joined + ")";
        }
        ASSERT_EQ(OurHits(factory.CreateFromSearchDraft(did, source, false, 0)), SQLHits(where)) << where << Dump();
    }
}

TEST_F(DBConditionOracleTest, QuickSearchOfOneAndOfSeveralTexts)
{
    for (int round = 0; round < 400; ++round) {
        std::string text = random() % 3 == 0 ? DateText(random() % 2 != 0, random() % 2 != 0)
                                             : ComparisonText(random() % 2 ? Kind::kText : Kind::kNumber);
        // DateText is empty when neither part is drawn, and the other texts can be empty as well;
        // this test covers only searches that have a text.
        if (text.empty())
            text = "1";
        ASSERT_EQ(OurHits(factory.CreateFromText(did, text.c_str(), false)), SQLHits(QuickSQL(text))) << text;
    }
    for (int round = 0; round < 100; ++round) {
        HStringList texts;
        std::string where;
        for (int n = 1 + static_cast<int>(random() % 3); n > 0; --n) {
            // The added "1" rules out empty texts and still gives a mix: "-" becomes the number
            // -1, "b" the plain text "b1".
            const std::string text = RandomText(2) + "1";
            texts.AddTail(text.c_str());
            where += (where.empty() ? "" : " AND ") + QuickSQL(text);
        }
        ASSERT_EQ(OurHits(factory.CreateFromTexts(did, texts, false)), SQLHits(where)) << where;
    }
}
