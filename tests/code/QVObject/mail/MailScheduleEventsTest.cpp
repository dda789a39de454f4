// Schedule events in mail against real stored events, users and groups:
// the vCalendar text of an event, attached to a mail by Python's email
// package, read back by our vCalendar reader with the event's values; the
// entry query made from it; the repeat kinds, banners and members; and
// only events the acting user may read leave the schedule.
#include "QVObject/mail/MailScheduleEvents.h"

#include <gtest/gtest.h>
#include <picojson.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "HexText.h"
#include "PythonReference.h"
#include "QVObject/mail/HMail.h"
#include "QVObject/mail/MailClasses.h"
#include "QVObject/mailformat/MailVCalendar.h"
#include "TXTools/values/Clock.h"
#include "schedule/ScheduleAccessFixture.h"

namespace {

// An invalid time becomes "none", so two absent times compare equal. Numbers are not padded: 9:00
// gives "9:0", which is fine as both sides of a comparison pass through here.
std::string TimeText(const HTime& time)
{
    return time.IsValid() ? std::to_string(time.hour) + ":" + std::to_string(time.minute) : "none";
}

std::string DateText(const HDate& date)
{
    return date.IsValid() ? std::to_string(date.year) + "-" + std::to_string(date.month) + "-" +
                                std::to_string(date.day)
                          : "none";
}

// SetUp gives this value both to the clock and to system.requestTime, so code reading either one
// sees the same moment. It is 2023-11-14 22:13:20 UTC, which at UTC+9 is 07:13:20 on the 15th.
constexpr int32_t kRequestTime = 1700000000;

// The request time's local fields in the zone the test runs in, as the
// entry query ("2023.11.15") and the vCalendar stamp ("20231115T071320")
// write them.
std::string LocalText(const char* format)
{
    const time_t stamp = kRequestTime;
    struct tm local = {};
    // Converting in the zone of the running process keeps the expected text right on machines in
    // other zones, where even the day may differ.
    localtime_r(&stamp, &local);
    char text[32];
    // All six fields are always passed; a format that names only the first three, such as
    // "%04d.%d.%d", ignores the rest. tm_year counts from 1900 and tm_mon from 0, hence the two
    // corrections.
    std::snprintf(text, sizeof text, format, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec);
    return text;
}

class MailScheduleEvents : public ScheduleAccess {
protected:
    void SetUp() override
    {
        // The base fixture goes first, as the lines below already use its users and its scratch
        // folder.
        ScheduleAccess::SetUp();
        RegisterMailClasses();
        SetNow(kRequestTime);
        system.requestTime = kRequestTime;
        system.fileDirectory = scratch / "files";
        const struct {
            HTarget* user;
            const char* name;
            const char* mail;
        } people[] = {{alice, "Alice 有栖", "alice@example.jp"}, {bob, "Bob", "bob@example.jp"},
                      {carol, "Carol", ""}};
        for (const auto& p : people) {
            p.user->SetProperty("Name", p.name);
            p.user->SetProperty("Mail", p.mail);
        }
        // Alice is the acting user unless a test switches, so VCalendar and MakeVCalEntryQuery run
        // with her rights by default.
        As(alice);
    }
    void TearDown() override
    {
        // Replaces the fixed time before the base cleans up, so that it does not carry over into
        // later tests.
        SetNow(0);
        ScheduleAccess::TearDown();
    }

    // A stored event of the members with its texts.
    uint32_t AddEvent(std::initializer_list<uint32_t> members, HArgs&& span)
    {
        HCalendarEvent* event = NewEvent(members, {});
        event->SetProperty("UID", Id(alice));
        event->SetProperty("Event", "会議");
        // The semicolon is a separator in vCalendar and the quotes are special in many formats, so
        // this text shows whether values survive writing and reading unchanged. The line break in
        // the memo does the same for a value that would otherwise end its property line.
        event->SetProperty("Detail", "定例; \"週次\"");
        event->SetProperty("Memo", "一行目\r\n二行目");
        return Add(event, std::move(span));
    }
    std::string VCalendar(uint32_t id, const HDate& listed)
    {
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. A failed
        // call is recorded and the test goes on with an empty string.
        HBasicString<0, char> text;
        EXPECT_EQ(MakeEventVCalendar(Id(alice), id, DateArg(listed), text), 1);
        return text.GetText() ? text.GetText() : "";
    }
    // Python's mails around the texts, each stored as a received mail of
    // Alice's; the attachment's bytes as Python reads them.
    picojson::object Wrap(const std::vector<std::pair<std::string, std::string>>& texts, const char* encoding)
    {
        // The Python script is given this folder, and StoredMail later copies "<name>.eml" out of
        // it, so Wrap has to run before StoredMail.
        std::filesystem::create_directories(scratch / "mails");
        // Keyed by name, so names within one call must differ; a second entry with the same name
        // would replace the first.
        picojson::object calendars;
        for (const auto& [name, text] : texts)
            calendars[name] = picojson::value(picojson::array{picojson::value(text), picojson::value(encoding)});
        picojson::object request{{"folder", picojson::value(std::string(scratch / "mails"))},
                                 {"calendars", picojson::value(calendars)}};
        picojson::value answer;
        const std::string output = RunPythonReference("wrap_vcalendar.py", picojson::value(request).serialize());
        EXPECT_TRUE(picojson::parse(answer, output).empty()) << output;
        // An answer that is no JSON object becomes an empty one, which the callers catch through
        // their checks on count or size.
        return answer.is<picojson::object>() ? answer.get<picojson::object>() : picojson::object{};
    }
    // Makes a new mail object on each call, even for a name used before, and lays the message file
    // where the object's id points: files/Personal/<Alice's id>/<mail id>. The owner set at the
    // end is the same id as in the folder name, so the two must change together.
    HMail* StoredMail(const std::string& name)
    {
        auto* mail = dynamic_cast<HMail*>(store.CreateObject(HMail::kClassName));
        EXPECT_EQ(static_cast<HTarget*>(store.GetRoot())->SetObject(("mail-" + name).c_str(), mail), 1);
        const std::string folder = system.fileDirectory + "/Personal/" + std::to_string(Id(alice));
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(scratch / ("mails/" + name + ".eml"), folder + "/" + std::to_string(mail->GetID()),
                                   std::filesystem::copy_options::overwrite_existing);
        mail->SetPersonalOwner(std::to_string(Id(alice)).c_str());
        return mail;
    }
};

}  // namespace

TEST_F(MailScheduleEvents, AnEventTravelsThroughAMailAndReadsBackWithItsValues)
{
    // The weekly case starts here but is listed for 13 May, one week later. The values read back
    // must still be those of the series start, 6 May, not of the listed day.
    const HDate first = Day(2024, 5, 6);  // a Monday
    const struct Case {
        const char* name;
        uint32_t id;
        HDate listed;
        bool isPrivate;
        // What our reader gives back.
        int repeat, repeatClass, repeatKind, repeatDay;
        HDate start, end;
        HTime startTime, endTime;
        HDate limit;
        std::vector<std::string> attendees;
    } cases[] = {
        {"once", AddEvent({Id(alice), Id(bob)}, SpanArgs(At(Day(2024, 5, 13), 9), At(Day(2024, 5, 13), 10, 30))),
         Day(2024, 5, 13), false, 0, -1, -1, 0, Day(2024, 5, 13), Day(2024, 5, 13), Clock(9), Clock(10, 30),
         HDate::None(), {"Alice 有栖", "Bob"}},
        // The group is a member but no attendee.
        {"weekly", AddEvent({Id(alice), Id(group)}, RuleArgs(first, Day(2024, 7, 29), Clock(10), Clock(11), "week", 1)),
         Day(2024, 5, 13), false, 1, 1, 1, 1, first, first, Clock(10), Clock(11), Day(2024, 7, 29), {"Alice 有栖"}},
        // Only a date: a start date without a time.
        {"monthly", AddEvent({Id(alice)}, RuleArgs(Day(2024, 5, 15), HDate::None(), HTime::None(), HTime::None(),
                                                   "month", 15)),
         Day(2024, 6, 15), false, 1, 8, 8, 15, Day(2024, 5, 15), HDate::None(), HTime::None(), HTime::None(),
         HDate::None(), {"Alice 有栖"}},
        {"private", 0, Day(2024, 5, 13), true, 0, -1, -1, 0, Day(2024, 5, 13), Day(2024, 5, 13), Clock(9),
         Clock(10), HDate::None(), {"Alice 有栖", "Carol"}},
    };
    // The table is const, so a copy is taken in which the id of the private event can be filled
    // in. Index 3 must stay the "private" row.
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // Built with Event instead of AddEvent, so it lacks the texts AddEvent sets; the loop
    // therefore compares summary and description only for the other cases.
    all[3].id = Event({Id(alice), Id(carol)}, Id(carol), true)->GetID();

    for (const char* encoding : {"base64", "quoted-printable"}) {
        // Filled in the order of the cases, so texts[i] belongs to all[i] throughout the loop
        // below.
        std::vector<std::pair<std::string, std::string>> texts;
        for (const Case& c : all)
            texts.emplace_back(c.name, VCalendar(c.id, c.listed));
        const picojson::object read = Wrap(texts, encoding);
        for (size_t i = 0; i < all.size(); ++i) {
            const Case& c = all[i];
            SCOPED_TRACE(std::string(c.name) + " in " + encoding);
            // Stops the test before at() would throw for a missing name.
            ASSERT_EQ(read.count(c.name), 1u);
            // Compared as hex of the bytes, so a changed line end or a re-encoded character shows
            // up, which a comparison of parsed values could miss.
            EXPECT_EQ(read.at(c.name).get<std::string>(), ToHex(texts[i].second)) << texts[i].second;

            MailVCalendar calendar;
            ASSERT_TRUE(calendar.Open(Id(alice), StoredMail(c.name), ".1"));
            ASSERT_TRUE(calendar.Parse());
            VCalendarEvent info;
            ASSERT_TRUE(calendar.GetEventInfo(info));
            EXPECT_EQ(info.banner, 0);
            EXPECT_EQ(info.repeat, c.repeat);
            // The event type of a private event must come back empty.
            EXPECT_STREQ(info.eventType.GetText(), c.isPrivate ? "" : "会議");
            if (!c.isPrivate) {
                EXPECT_STREQ(info.summary.GetText(), "定例; \"週次\"");
                EXPECT_STREQ(info.description.GetText(), "一行目\r\n二行目");
            }
            EXPECT_EQ(DateText(info.startDate), DateText(c.start));
            EXPECT_EQ(TimeText(info.startTime), TimeText(c.startTime));
            EXPECT_EQ(DateText(info.endDate), DateText(c.end));
            EXPECT_EQ(TimeText(info.endTime), TimeText(c.endTime));
            // The names cross over here: the case's repeatClass is held against info.repeatKind,
            // and its repeatKind against info.repeatWeek. The weekly Monday gives 1, 1 and day 1;
            // the monthly 15th gives 8, 8 and day 15; a single event gives -1, -1 and 0.
            EXPECT_EQ(info.repeatKind, c.repeatClass);
            EXPECT_EQ(info.repeatWeek, c.repeatKind);
            EXPECT_EQ(info.repeatDay, c.repeatDay);
            // Only the weekly rule has an end date, 29 July. A single event counts as unlimited
            // although its end is known.
            EXPECT_EQ(info.limited, c.limit.IsValid() ? 1 : 0);
            EXPECT_EQ(DateText(info.limitDate), DateText(c.limit));
            EXPECT_EQ(info.isPrivate, c.isPrivate ? 1 : 0);
            std::vector<std::string> names;
            for (int32_t n = 0; n < info.attendeeNames.GetSize(); ++n)
                names.emplace_back(info.attendeeNames.GetAt(n).GetText());
            // Order counts too. Carol is expected by name although her mail address is empty.
            EXPECT_EQ(names, c.attendees);
            // The line breaks on both sides make this match the whole line, not an id that merely
            // begins with the same digits. The private event was created by Carol, yet the line
            // must carry Alice's id, the one VCalendar passes first.
            EXPECT_NE(texts[i].second.find("\r\nUID:" + std::to_string(Id(alice)) + "\r\n"), std::string::npos);
            // The stamp is the request's local time.
            EXPECT_NE(texts[i].second.find("\r\nDTSTAMP:" + LocalText("%04d%02d%02dT%02d%02d%02d") + " \r\n"),
                      std::string::npos);

            HBasicString<> query;
            // For the weekly case this gives "date=da.2024.5.6" and "RP=1": the series start
            // without zero padding, and bdate from the request time. gid is 0 as Alice has no main
            // group here.
            ASSERT_TRUE(MakeVCalEntryQuery(calendar, query));
            EXPECT_EQ(std::string(query.GetText()),
                      "id=" + std::to_string(Id(alice)) + "&gid=0&date=da." + std::to_string(c.start.year) + "." +
                          std::to_string(c.start.month) + "." + std::to_string(c.start.day) +
                          "&bdate=da." + LocalText("%04d.%d.%d") + "&RP=" + std::to_string(c.repeat) + "&bn=0");
        }
    }
}

TEST_F(MailScheduleEvents, EachRepeatTypeGivesItsRuleAndABannerNeverRepeats)
{
    // Weekly rules are a kind digit followed by the day, so "week" on day 2 gives "12" and
    // "lastweek" on day 6 gives "66". Monthly is 1 and a two-digit day: 15 gives "115", and day 0
    // gives "199". A "twoweek" event has no rule line at all.
    const struct {
        const char* type;
        int32_t day;
        const char* rule;  // the X-ZT-DTLOOP-START value, null for none
    } cases[] = {
        {"day", 0, "0"},       {"weekday", 0, "1"},   {"week", 2, "12"},     {"1stweek", 2, "22"},
        {"2ndweek", 3, "33"},  {"3rdweek", 4, "44"},  {"4thweek", 5, "55"},  {"lastweek", 6, "66"},
        {"month", 15, "115"},  {"month", 0, "199"},   {"twoweek", 0, nullptr},
    };
    for (const auto& c : cases) {
        for (bool banner : {false, true}) {
            SCOPED_TRACE(std::string(c.type) + (banner ? " banner" : ""));
            const uint32_t id =
                AddEvent({Id(alice)}, RuleArgs(Day(2024, 5, 1), Day(2024, 12, 31), Clock(9), Clock(10), c.type, c.day));
            // Set on the stored event's "Inner" object while its repeat type stays as it was. The
            // banner must win over the type: all types then give "1000", even "twoweek".
            if (banner)
                dynamic_cast<HTarget*>(GetCalendarEvent(map, id)->GetObject("Inner"))->SetProperty("Banner", 1);
            // Any date of the series lists it.
            HDate listed = Day(2024, 5, 1);
            // The start date need not belong to the series: "month" on day 15 is first found on 15
            // May. There is no upper bound, so a new case needs a rule that yields at least one
            // date.
            while (!FindCalendarItem(map, DateArg(listed), id))
                listed.NextDay();
            const std::string text = VCalendar(id, listed);
            const size_t at = text.find("\r\nX-ZT-DTLOOP-START:");
            const char* expected = banner ? "1000" : c.rule;
            if (!expected) {
                EXPECT_EQ(at, std::string::npos) << text;
                continue;
            }
            ASSERT_NE(at, std::string::npos) << text;
            // 20 is the length of the searched text, 2 for the line break and 18 for the name with
            // its colon. The search for the line's end starts at + 2 to step over the break in
            // front.
            EXPECT_EQ(text.substr(at + 20, text.find("\r\n", at + 2) - at - 20), expected);
            // Starting at + 3 skips the first letter of the line already found, so only a second
            // one could match.
            EXPECT_EQ(text.find("X-ZT-DTLOOP-START:", at + 3), std::string::npos) << "one rule only";
        }
    }
}

TEST_F(MailScheduleEvents, OnlyEventsTheActingUserMayReadAreWritten)
{
    const uint32_t carolsOwn = AddEvent({Id(carol)}, SpanArgs(At(Day(2024, 5, 13), 9), At(Day(2024, 5, 13), 10)));
    // Private to the group (Bob) and its creator Carol.
    const uint32_t groupsPrivate = Event({Id(group)}, Id(carol), true)->GetID();
    const uint32_t open = AddEvent({Id(bob)}, SpanArgs(At(Day(2024, 5, 13), 9), At(Day(2024, 5, 13), 10)));
    const HDate day = Day(2024, 5, 13);
    // 10102 answers a missing login, 10103 a lack of rights, and 501 an event that is not there.
    // An existing, readable event asked for on the wrong day gets the same 501 as an unknown id.
    // -1 stands for a call that went through.
    const struct {
        const char* what;
        HTarget* user;
        uint32_t id;
        HDate listed;
        int code;
    } cases[] = {
        {"a guest", nullptr, open, day, 10102},
        {"a closed schedule", bob, carolsOwn, day, 10103},
        {"its own member", carol, carolsOwn, day, -1},
        {"a private event of others", alice, groupsPrivate, day, 10103},
        {"a private event of one's group", bob, groupsPrivate, day, -1},
        {"a private event of one's own", carol, groupsPrivate, day, -1},
        {"an administrator outside a private event", alice, groupsPrivate, day, 10103},
        {"an open schedule", alice, open, day, -1},
        {"an unknown event", alice, 4711, day, 501},
        {"a date the event is not listed on", alice, open, Day(2024, 5, 14), 501},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HBasicString<0, char> text;
        // The label itself switches on administrator rights, by its opening words, so rewording
        // that row would change what is tested. The row repeats Alice's earlier one: being an
        // administrator does not open a private event.
        const bool admin = std::string(c.what).rfind("an administrator", 0) == 0;
        EXPECT_EQ(Code(c.user, [&] { MakeEventVCalendar(Id(alice), c.id, DateArg(c.listed), text); }, admin), c.code);
        // A refused call must leave no part of the event in the text.
        EXPECT_EQ(text.IsEmpty(), c.code != -1);
    }
}

TEST_F(MailScheduleEvents, AnEventWithoutMembersIsRefused)
{
    // Created with Alice's id and asked for by Alice on its own day, so the empty member list is
    // what remains to be refused.
    const uint32_t id = AddEvent({}, SpanArgs(At(Day(2024, 5, 13), 9), At(Day(2024, 5, 13), 10)));
    HBasicString<0, char> text;
    EXPECT_EQ(Code(alice, [&] { MakeEventVCalendar(Id(alice), id, DateArg(Day(2024, 5, 13)), text); }), 14309);
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(MailScheduleEvents, TheEntryQueryNeedsALoginAndAValidStartDate)
{
    // Ends inside the open VEVENT, so each case can add its own lines before the tail closes it.
    const std::string head = "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nSUMMARY:x\r\n";
    const std::string tail = "END:VEVENT\r\nEND:VCALENDAR\r\n";
    // Month 13 and 30 February are well-formed but no real dates. Such mails must still open and
    // parse; only the entry query is refused.
    const picojson::object read = Wrap({{"none", head + tail},
                                        {"month13", head + "DTSTART:20241301T090000 \r\n" + tail},
                                        {"feb30", head + "DTSTART;VALUE=DATE:20240230\r\n" + tail},
                                        {"banner", head + "DTSTART;VALUE=DATE:20240601\r\nX-ZT-DTLOOP-START:1000\r\n" + tail}},
                                       "base64");
    ASSERT_EQ(read.size(), 4u);
    const struct {
        const char* name;
        HTarget* user;
        const char* query;  // null: no query; else without bdate
    } cases[] = {
        {"none", alice, nullptr},
        {"month13", alice, nullptr},
        {"feb30", alice, nullptr},
        {"banner", nullptr, nullptr},
        {"banner", bob, "&date=da.2024.6.1&RP=0&bn=1"},
        {"banner", alice, "&date=da.2024.6.1&RP=0&bn=1"},
    };
    // Bob's main group is his relation "Group".
    ASSERT_EQ(bob->AddRelation("Group", group, "MainGroupOf", RELATION_PEER), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " for user " + std::to_string(c.user ? Id(c.user) : 0));
        MailVCalendar calendar;
        ASSERT_TRUE(calendar.Open(Id(alice), StoredMail(c.name), ".1"));
        ASSERT_TRUE(calendar.Parse());
        // Switched only after parsing, so the row's user bears on the query alone. The mail stays
        // Alice's, while id= must name whoever is acting.
        As(c.user);
        HBasicString<> query("untouched");
        EXPECT_EQ(MakeVCalEntryQuery(calendar, query), c.query != nullptr);
        if (!c.query) {
            // A refusal must not write to the caller's string, which the preset text reveals.
            EXPECT_STREQ(query.GetText(), "untouched");
            continue;
        }
        const uint32_t gid = c.user == bob ? Id(group) : 0;
        std::string expected = "id=" + std::to_string(Id(c.user)) + "&gid=" + std::to_string(gid) + c.query;
        // bdate depends on the local zone and so cannot stand in the table. It goes in front of
        // "&RP=", giving for example "&date=da.2024.6.1&bdate=da.2023.11.15&RP=0&bn=1".
        expected.insert(expected.find("&RP="), "&bdate=da." + LocalText("%04d.%d.%d"));
        EXPECT_EQ(std::string(query.GetText()), expected);
    }
}
