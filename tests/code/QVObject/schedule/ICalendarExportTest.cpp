// The iCalendar export read back by Python's icalendar package, with each
// repetition expanded by dateutil's rrule and compared with the dates our
// own repeat rules give; folding, escaping and who may see what.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "PythonReference.h"
#include "QVObject/schedule/ICalendarExport.h"
#include "QVObject/schedule/ScheduleSettings.h"
#include "ScheduleTestSupport.h"
#include "ScopedTimeZone.h"
#include "ThrownCode.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/calendar/RegularKinds.h"

namespace {

constexpr uint32_t kAlice = 11;
constexpr uint32_t kBob = 12;

// Pads month and day with zeros so that our dates and the reference's can be compared as plain
// strings: 5 March 2025 gives "2025-03-05".
std::string IsoDate(const HDate& date)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

// What the reference printed, per UID: its keys with their values.
using Parsed = std::map<std::string, std::map<std::string, std::string>>;

// Exports for the logged-in user and lets the Python reference parse the result. The address
// source and the environment variable belong to the process, not to the fixture object, so
// TearDown has to undo both or they would reach the next test.
class ICalendarExport : public ScheduleTest {
protected:
    void SetUp() override
    {
        ScheduleTest::SetUp();
        // The client's Host header never names the server in the document.
        setenv("HTTP_HOST", "evil.example.com", 1);
        // The host of this address comes back in every UID the tests look up, and the whole
        // address starts the link in DESCRIPTION.
        SetScheduleBaseUrlSource([] { return std::string("https://team.example.jp/cgi-bin/"); });
        LogIn(kAlice);
    }
    void TearDown() override
    {
        SetScheduleBaseUrlSource(nullptr);
        unsetenv("HTTP_HOST");
        ScheduleTest::TearDown();
    }

    // Whose events are written depends on the last LogIn, as the id is taken from system.user.
    // WriteICalendar writes to the program's output instead of returning a text, so the capture
    // must exist before the call.
    std::string Export(const HDate& from, const HDate& to)
    {
        std::vector<ICalEventRecord> records;
        CollectICalEvents(system.user.id, from, to, records);
        CapturedOutput output;
        WriteICalendar(records);
        return output.Text();
    }

    // Python's icalendar and dateutil reading the document.
    Parsed Read(const std::string& document)
    {
        Parsed parsed;
        std::istringstream lines(RunPythonReference("ical_reference.py", document));
        std::string line, uid;
        while (std::getline(lines, line)) {
            // Splits at the first blank only, so a value keeps its own blanks: "DATES 2025-03-04
            // 2025-03-18" becomes the key DATES with both dates as its value. A line without a
            // blank is a key with an empty value.
            const size_t blank = line.find(' ');
            const std::string key = line.substr(0, blank);
            const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
            if (key == "EVENT")
                uid = value;
            // EVENT, LONG and BADBREAK are filed under their own names, so a count of 0 for "LONG"
            // means that the reference printed no such line. Other keys go under the UID of the
            // last EVENT line, and a key repeated within one event replaces the earlier value.
            parsed[key == "EVENT" || key == "LONG" || key == "BADBREAK" ? key : uid][key] = value;
        }
        return parsed;
    }

    static std::string Uid(uint32_t id) { return "qv-" + std::to_string(id) + "@team.example.jp"; }
};

// Our dates of a repetition from the first listed date to the end, as the
// reference prints them.
std::string OurDates(int32_t type, int32_t day, const HDate& seriesStart, const HDate& from, const HDate& end,
                     const std::vector<HDate>& exceptions)
{
    // Both ends are included. The kind is matched against the start of the series, not against the
    // first date walked, because a two-weekly series counts from its start: begun on 7 January
    // 2025, it falls on 4 and 18 March, whatever day the walk begins.
    std::string dates;
    for (HDate date = from; date.Compare(end) <= 0; date.NextDay()) {
        if (!RegularKindMatches(type, day, date, seriesStart))
            continue;
        bool excluded = false;
        for (const HDate& exception : exceptions)
            excluded = excluded || exception == date;
        if (!excluded)
            dates += (dates.empty() ? "" : " ") + IsoDate(date);
    }
    return dates;
}

// Each series starts in January but is exported from March, so DTSTART has to move up to the first
// listed date without shifting the later ones. The end dates lie far beyond the exported range:
// the range decides which events are written, not how far their repetition runs.
TEST_F(ICalendarExport, RepetitionsExpandToOurDates)
{
    const HDate first = Day(2025, 1, 7);  // a Tuesday
    const HDate from = Day(2025, 3, 1);
    // What the day number means depends on the kind: for "week" it is a weekday, with 1 for
    // Monday; for "month" it is the day of the month, with 0 for the last day.
    const struct {
        const char* kind;
        int32_t day;
        bool timed;
        HDate end;
    } cases[] = {
        {"day", 0, true, Day(2025, 6, 30)},      {"weekday", 0, false, Day(2025, 9, 30)},
        {"week", 1, true, Day(2026, 3, 2)},      {"twoweek", 0, true, Day(2026, 12, 31)},
        {"twoweek", 0, false, Day(2026, 5, 5)},  {"1stweek", 5, true, Day(2027, 1, 1)},
        {"4thweek", 0, false, Day(2026, 12, 31)}, {"lastweek", 3, true, Day(2027, 12, 31)},
        {"month", 0, false, Day(2027, 3, 31)},   {"month", 31, true, Day(2026, 12, 31)},
        {"Month", 15, true, Day(2030, 1, 1)},
    };
    std::vector<uint32_t> ids;
    for (const auto& c : cases) {
        HCalendarEvent* event = NewEvent({kAlice}, {});
        const HTime start = c.timed ? Clock(9, 30) : HTime::None();
        // An end of 24:00 is midnight, so it falls on the next calendar day, while the listed
        // dates must stay those of the start.
        const HTime end = c.timed ? Clock(24, 0) : HTime::None();
        ids.push_back(Add(event, RuleArgs(first, c.end, start, end, c.kind, c.day)));
    }
    // An exception date on a listed date of the daily and the two-weekly series.
    ASSERT_EQ(map->AddException(DateArg(Day(2025, 3, 5)), ids[0], DateArg(Day(2025, 3, 5))), 1);
    ASSERT_EQ(map->AddException(DateArg(Day(2025, 3, 18)), ids[3], DateArg(Day(2025, 3, 18))), 1);
    // In the order of ids: entries 0 and 3 are the series that were given an exception. The list
    // is shorter than the cases, hence the size checks in the loop below.
    const std::vector<std::vector<HDate>> exceptions = {{Day(2025, 3, 5)}, {}, {}, {Day(2025, 3, 18)}};

    const std::string document = Export(from, Day(2025, 4, 30));
    const Parsed parsed = Read(document);
    // Without this an empty answer from the reference would pass the two counts that follow.
    ASSERT_FALSE(parsed.empty()) << document;
    EXPECT_EQ(parsed.count("LONG"), 0u);
    EXPECT_EQ(parsed.count("BADBREAK"), 0u);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string(cases[i].kind) + " " + std::to_string(cases[i].day));
        ASSERT_EQ(parsed.count(Uid(ids[i])), 1u) << document;
        const auto& event = parsed.at(Uid(ids[i]));
        const int32_t type = RegularTypeFromName(cases[i].kind);
        // Finds the date DTSTART should have: the first day from 1 March on that matches the kind
        // and is not an exception. The daily series gives 1 March, the two-weekly one 4 March, and
        // "month" with 31 gives 31 March.
        HDate firstListed = from;
        while (!RegularKindMatches(type, cases[i].day, firstListed, first) ||
               (i < exceptions.size() && !exceptions[i].empty() && exceptions[i][0] == firstListed))
            firstListed.NextDay();
        // A timed DTSTART goes on with the clock time and the offset, an all-day one ends after
        // the date; the first ten characters are the date in both.
        EXPECT_EQ(event.at("DTSTART").substr(0, 10), IsoDate(firstListed));
        EXPECT_EQ(event.at("DATES"), OurDates(type, cases[i].day, first, firstListed, cases[i].end,
                                              i < exceptions.size() ? exceptions[i] : std::vector<HDate>{}));
    }
}

// Both ends lie beyond 19 January 2038, the last day a signed 32-bit time stamp can hold. These
// kinds do not go by the weekday, so they run to their own end: the monthly one, on the last day
// of each month, to 30 June 2040.
TEST_F(ICalendarExport, RepetitionsEndingAfter2037AreWritten)
{
    const uint32_t monthly = Add(NewEvent({kAlice}, {}),
                                 RuleArgs(Day(2025, 1, 1), Day(2040, 6, 30), Clock(10), Clock(11), "month", 0));
    const uint32_t daily = Add(NewEvent({kAlice}, {}),
                               RuleArgs(Day(2025, 1, 1), Day(2045, 1, 2), HTime::None(), HTime::None(), "day", 0));
    const Parsed parsed = Read(Export(Day(2025, 3, 1), Day(2025, 3, 31)));
    ASSERT_EQ(parsed.count(Uid(monthly)), 1u);
    EXPECT_EQ(parsed.at(Uid(monthly)).at("LAST"), "2040-06-30");
    EXPECT_EQ(parsed.at(Uid(daily)).at("LAST"), "2045-01-02");
}

// A series expands in the client to the dates the calendar lists: one whose
// kind goes by the weekday ends with the last weekday the calendar knows
// (end of 2037), and UNTIL is read in the zone of DTSTART (Asia/Tokyo), so
// that a server in any zone keeps the last date, a zone ahead of it too.
TEST_F(ICalendarExport, SeriesExpandToTheListedDatesWhateverTheServersTimeZone)
{
    // For a timed series the expected UNTIL is its start time on the last day, in UTC: 9:30 in
    // Tokyo on 31 December is 00:30 UTC the same day. An all-day series has a bare date. UNTIL
    // need not be a date of the series: the last Monday of 2037 is the 28th.
    const struct {
        const char* kind;
        int32_t day;
        HDate first, last;
        bool timed;
        const char* until;
    } cases[] = {
        {"week", 1, Day(2037, 12, 7), Day(2038, 1, 25), true, "2037-12-31T00:30:00+00:00"},
        {"week", 1, Day(2037, 12, 7), Day(2038, 1, 25), false, "2037-12-31"},
        {"week", 1, Day(2037, 12, 7), HDate::None(), true, "2037-12-31T00:30:00+00:00"},
        {"weekday", 0, Day(2037, 12, 28), Day(2038, 1, 8), true, "2037-12-31T00:30:00+00:00"},
        {"lastweek", 1, Day(2037, 12, 1), Day(2038, 3, 31), true, "2037-12-31T00:30:00+00:00"},
        {"twoweek", 0, Day(2037, 12, 7), Day(2038, 2, 28), false, "2037-12-31"},
        {"month", 0, Day(2037, 12, 1), Day(2038, 3, 31), true, "2038-03-31T00:30:00+00:00"},
        {"week", 1, Day(2037, 11, 2), Day(2037, 11, 30), true, "2037-11-30T00:30:00+00:00"},
    };
    std::vector<uint32_t> ids;
    for (const auto& c : cases) {
        const HTime start = c.timed ? Clock(9, 30) : HTime::None();
        const HTime end = c.timed ? Clock(10, 30) : HTime::None();
        ids.push_back(Add(NewEvent({kAlice}, {}), RuleArgs(c.first, c.last, start, end, c.kind, c.day)));
    }
    // The dates on which the calendar lists each series.
    std::map<uint32_t, std::string> listed;
    map->SetProperty("SID", HValue().SetInt(kAlice));
    // Walks a month past the latest end date, 31 March 2038, so that a series listed for too long
    // would show up.
    for (HDate date = Day(2037, 11, 1); date.Compare(Day(2038, 4, 30)) <= 0; date.NextDay()) {
        HCollection* list = InterfaceOf<HCollection>(map->Lookup(DateArg(date)));
        for (uint32_t id : ids) {
            if (list && list->ContainsID(id))
                listed[id] += (listed[id].empty() ? "" : " ") + IsoDate(date);
        }
    }
    // Fixes one of the calendar's own answers, as the loop below merely compares two results with
    // each other. The series ends on 25 January 2038, yet no Monday of that January is listed.
    ASSERT_EQ(listed[ids[0]], "2037-12-07 2037-12-14 2037-12-21 2037-12-28");
    // UTC is nine hours behind Tokyo and Kiritimati five hours ahead of it. The series were stored
    // once, before this loop; what runs under each zone is the export, and its dates and UNTIL
    // must not change.
    for (const char* zone : {"Asia/Tokyo", "UTC", "Pacific/Kiritimati"}) {
        const ScopedTimeZone pinned(zone);
        const std::string document = Export(Day(2037, 11, 1), Day(2037, 12, 31));
        const Parsed parsed = Read(document);
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(testing::Message() << zone << ": " << cases[i].kind << " from " << IsoDate(cases[i].first)
                                            << (cases[i].timed ? " at 9:30" : " all day"));
            ASSERT_EQ(parsed.count(Uid(ids[i])), 1u) << document;
            const auto& event = parsed.at(Uid(ids[i]));
            EXPECT_EQ(event.at("DATES"), listed[ids[i]]);
            // The event is a const map, where at() throws for a missing key. With an empty string
            // instead, a missing UNTIL fails as an ordinary mismatch and the other cases still
            // run.
            EXPECT_EQ(event.count("UNTIL") ? event.at("UNTIL") : "", cases[i].until);
        }
    }
}

TEST_F(ICalendarExport, OneOffEventsTextsAndFolding)
{
    const HDate day = Day(2025, 3, 10);
    HCalendarEvent* meeting = NewEvent({kAlice}, {});
    // Event and Detail are joined by a colon to make the title. The detail holds a semicolon, a
    // comma and a backslash, which iCalendar texts must escape.
    meeting->SetProperty("Event", "会議");
    meeting->SetProperty("Detail", "予算; 人事, 設備\\備品");
    // Has the three forms of line end, CR LF, CR alone and LF alone; each must come out as a
    // single escaped \n.
    meeting->SetProperty("Memo", "一行目\r\n二行目\rthree\nfour");
    const uint32_t timed = Add(meeting, SpanArgs(At(day, 10), At(day, 11)));
    HCalendarEvent* trip = NewEvent({kAlice}, {});
    trip->SetProperty("Private", 1);
    trip->SetProperty("Temporary", 1);
    trip->SetProperty("Detail", "出張");
    // Without clock times the event is an all-day one. Its last day, 12 March, belongs to it, but
    // DTEND in iCalendar names the first day after the event, so 13 March is expected below.
    const uint32_t allDay = Add(trip, SpanArgs(HDateTime{day, HTime::None()}, HDateTime{Day(2025, 3, 12), HTime::None()}));
    std::string hundred;
    for (int i = 0; i < 100; ++i)
        hundred += "あ";
    HCalendarEvent* longTitle = NewEvent({kAlice}, {});
    longTitle->SetProperty("Detail", hundred.c_str());
    const uint32_t folded = Add(longTitle, SpanArgs(At(day, 13), At(day, 14)));

    const std::string document = Export(Day(2025, 3, 1), Day(2025, 3, 31));
    const Parsed parsed = Read(document);
    ASSERT_EQ(parsed.count(Uid(timed)), 1u) << document;
    EXPECT_EQ(parsed.count("LONG"), 0u);
    const auto& first = parsed.at(Uid(timed));
    // The reference prints texts quoted and with escapes, so the one backslash of the detail shows
    // as two, which take four in this literal. The raw document is checked further down.
    EXPECT_EQ(first.at("SUMMARY"), "\"会議:予算; 人事, 設備\\\\備品\"");
    EXPECT_EQ(first.at("DTSTART"), "2025-03-10T10:00:00+09:00");
    EXPECT_EQ(first.at("DTEND"), "2025-03-10T11:00:00+09:00");
    EXPECT_NE(first.at("DESCRIPTION").find("■メモ\\n一行目\\n二行目\\nthree\\nfour\\n"), std::string::npos);
    // rfind with position 0 can only match at the very start, so this tests that the participants
    // come first.
    EXPECT_EQ(first.at("DESCRIPTION").rfind("\"■参加者\\n", 0), 0u);
    EXPECT_NE(first.at("DESCRIPTION").find("https://team.example.jp/cgi-bin/qv.cgi?page=ScheduleView&date=da.2025.3.10&sEID="),
              std::string::npos);
    EXPECT_NE(document.find("SUMMARY:会議:予算\\; 人事\\, 設備\\\\備品\r\n"), std::string::npos);

    const auto& second = parsed.at(Uid(allDay));
    EXPECT_EQ(second.at("DTSTART"), "2025-03-10");
    EXPECT_EQ(second.at("DTEND"), "2025-03-13");
    EXPECT_EQ(second.at("SUMMARY"), "\"(仮)出張（非公開）\"");

    // 8 bytes of name and colon and 22 characters of 3 bytes make the first
    // line; then a blank and 24 characters a line.
    EXPECT_EQ(parsed.at(Uid(folded)).at("SUMMARY"), "\"" + hundred + "\"");
    size_t at = document.find("SUMMARY:あ");
    ASSERT_NE(at, std::string::npos);
    const std::vector<size_t> lengths = {8 + 22 * 3, 1 + 24 * 3, 1 + 24 * 3, 1 + 24 * 3, 1 + 6 * 3};
    for (size_t length : lengths) {
        const size_t end = document.find("\r\n", at);
        EXPECT_EQ(end - at, length);
        at = end + 2;
    }
    // The next property starts right after the last piece, so folding left no empty line behind.
    EXPECT_EQ(document.compare(at, 12, "DESCRIPTION:"), 0);
}

TEST_F(ICalendarExport, DescriptionSectionsAndTimeStamp)
{
    const uint32_t hanako = AddNamed("Users", "山田 花子");
    const uint32_t sales = AddNamed("Groups", "営業部");
    const uint32_t room = AddNamed("Facilities", "会議室A");
    LogIn(hanako);
    const HDate day = Day(2025, 3, 10);
    // No object is added under 99999; the participants expected below pass over it without leaving
    // an empty line. The group is listed among the participants like a user.
    HCalendarEvent* event = NewEvent({hanako, 99999, sales}, {room});
    event->SetProperty("Memo", "資料持参");
    event->SetProperty("MTime", HValue().SetTimeStamp(1741564800));  // 2025-03-10 00:00 UTC
    const uint32_t id = Add(event, SpanArgs(At(day, 23, 30), At(day, 24)));
    auto* files = dynamic_cast<HContainerList*>(store.CreateObject("List"));
    ASSERT_EQ(event->SetObject("AttachFiles", files), 1);
    auto* file = dynamic_cast<HTarget*>(store.CreateObject("Object"));
    file->SetProperty("FileName", "plan,v2.pdf");
    ASSERT_EQ(files->AddTail(file), 1);

    // The same day as start and end of the range still exports that day, so both ends are
    // included.
    const std::string document = Export(day, day);
    const Parsed parsed = Read(document);
    ASSERT_EQ(parsed.count(Uid(id)), 1u) << document;
    const auto& read = parsed.at(Uid(id));
    EXPECT_EQ(read.at("DESCRIPTION"), "\"■参加者\\n山田 花子\\n営業部\\n\\n■施設\\n会議室A\\n\\n■メモ\\n資料持参\\n"
                                      "\\n■添付ファイル\\nplan,v2.pdf\\n\\nhttps://team.example.jp/cgi-bin/qv.cgi?page=ScheduleView"
                                      "&date=da.2025.3.10&sEID=" + std::to_string(id) + "\"");
    EXPECT_EQ(read.at("DTEND"), "2025-03-11T00:00:00+09:00");
    // DTSTAMP is the event's MTime in UTC, not the time of the export. In Tokyo that moment is
    // 9:00, which must not appear here.
    EXPECT_NE(document.find("\r\nDTSTAMP:20250310T000000Z\r\n"), std::string::npos);
}

TEST_F(ICalendarExport, RepetitionsWithoutARuleAreWrittenAsTheirFirstDate)
{
    // Filled by hand, without the store: WriteICalendar needs nothing but the record.
    ICalEventRecord record;
    record.FirstDate = Day(2025, 3, 10);
    record.EventID = 7;
    record.IsRepeating = true;
    record.SetTime = TimeArg(Clock(9));
    record.EndTime = TimeArg(Clock(10));
    record.EndDate = DateArg(Day(2025, 12, 31));
    // No rule can be made from an empty kind, even though IsRepeating is set and there is an end
    // date. The event must still be written, once, on FirstDate.
    record.RepeatType = "";
    CapturedOutput output;
    WriteICalendar({record});
    EXPECT_EQ(output.Text().find("RRULE"), std::string::npos);
    const Parsed parsed = Read(output.Text());
    ASSERT_EQ(parsed.count(Uid(7)), 1u) << output.Text();
    EXPECT_EQ(parsed.at(Uid(7)).at("DTSTART"), "2025-03-10T09:00:00+09:00");
}

TEST_F(ICalendarExport, LinesUpTo74BytesStayWhole)
{
    const struct {
        size_t length;
        bool folded;
    } cases[] = {{73, false}, {74, false}, {75, true}, {200, true}};
    for (const auto& c : cases) {
        CapturedOutput output;
        // The length counts the whole line: "X:" takes two bytes and the letters the rest.
        WriteICalLine("X", std::string(c.length - 2, 'a'));
        EXPECT_EQ(output.Text().find("\r\n ") != std::string::npos, c.folded) << c.length;
        // The first line break shows how long the first line is. Letters of one byte fill a folded
        // line up to exactly 74 bytes; a line that is not folded ends at its own length.
        EXPECT_EQ(output.Text().find("\r\n"), c.folded ? 74u : c.length);
    }
}

// SetUp has put a foreign name into HTTP_HOST. With no address source the export must not fall
// back on it: the link is left out and the UID ends with its "@".
TEST_F(ICalendarExport, WithoutAConfiguredServerNoHostIsNamed)
{
    const HDate day = Day(2025, 3, 10);
    const uint32_t id = Add(NewEvent({kAlice}, {}), SpanArgs(At(day, 9), At(day, 10)));
    SetScheduleBaseUrlSource(nullptr);
    const std::string document = Export(day, day);
    EXPECT_EQ(document.find("evil"), std::string::npos) << document;
    EXPECT_EQ(document.find("qv.cgi"), std::string::npos) << document;
    const Parsed parsed = Read(document);
    EXPECT_EQ(parsed.count("qv-" + std::to_string(id) + "@"), 1u) << document;
}

TEST_F(ICalendarExport, PrivateEventsOfOthersAreNotExported)
{
    const HDate day = Day(2025, 3, 10);
    HCalendarEvent* secret = NewEvent({kAlice}, {});
    secret->SetProperty("Private", 1);
    secret->SetProperty("UID", kAlice);
    secret->SetProperty("Detail", "secret");
    const uint32_t id = Add(secret, SpanArgs(At(day, 9), At(day, 10)));
    LogIn(kBob);
    std::vector<ICalEventRecord> records;
    // The first argument says whose calendar is read, the login says who is asking. Here Bob asks
    // for Alice's calendar.
    CollectICalEvents(kAlice, day, day, records);
    EXPECT_TRUE(records.empty());
    LogIn(kAlice);
    // The same calendar and day, now asked for by Alice. Finding the event shows that Bob's empty
    // result came from who was asking, not from a missing event.
    CollectICalEvents(kAlice, day, day, records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].EventID, id);
    EXPECT_EQ(records[0].Detail, "secret");
}

} // namespace
