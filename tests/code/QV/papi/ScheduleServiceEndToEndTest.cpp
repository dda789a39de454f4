// The Schedule service through lighttpd: the module switch, the period and
// its faults, the target rule, the version list against a client's copy,
// and events added through the API read back from the store.
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ChildProcesses.h"
#include "QVObject/schedule/ScheduleClasses.h"
#include "objects/access/HAccess.h"
#include "objects/model/HCollection.h"
#include "objects/model/HMap.h"
#include "papi/ScheduleStore.h"
#include "papi/SoapRequests.h"

using namespace browser_tests;
using namespace soap_requests;
using schedule_store::StoreCounts;

namespace {

// The first event key of an answer; "" when there is none.
std::string AddedId(const BrowserAnswer& answer)
{
    // Looks for the opening text of an event element, 12 characters up to and including the quote
    // before the id. An answer with an error counts as having no key, whatever its body holds.
    const size_t key = answer.body.find("<event key=\"");
    if (!answer.error.empty() || key == std::string::npos) {
        // ADD_FAILURE marks the test failed but does not end it, so callers follow up with
        // ASSERT_NE(id, "") to stop before they build requests from an empty id.
        ADD_FAILURE() << answer.body;
        return "";
    }
    // The id runs from behind the 12 characters to the next quote. With <event key="57"/> at
    // position 0, the start is 12, the closing quote is at 14 and the length is 14 - 0 - 12 = 2,
    // giving "57".
    return answer.body.substr(key + 12, answer.body.find('"', key + 12) - key - 12);
}

// Gives the tests below their suite name. The fixture state they use, such as m_ids with the user
// ids as text by login name, is inherited from the base.
class ScheduleService : public schedule_store::ScheduleServiceTest {};

// Sends one request for each row and compares the error code and the named cause. A period may
// leave out its end but not its start, and a missing value (19105) is told apart from one that
// cannot be used (19106).
TEST_F(ScheduleService, PeriodsAndTheirFaults)
{
    // An empty error marks a request that must succeed. For the other rows, cause is the expected
    // text of the answer's cause element, empty where the error names no input, as for an end
    // before its start (10401) or an unknown event id (501).
    const struct {
        const char* action;
        std::string attributes;
        std::string parameters;
        const char* error;
        const char* cause;
    } cases[] = {
        {"ScheduleGetEvents", " start=\"2024-03-01T00:00:00Z\" end=\"2024-03-08T00:00:00Z\"", "", "", ""},
        {"ScheduleGetEvents", " start=\"2024-03-01T00:00:00Z\"", "", "", ""},
        {"ScheduleGetEvents", "", "", "19105", "start"},
        {"ScheduleGetEvents", " start=\"tomorrow\"", "", "19106", "start"},
        {"ScheduleGetEvents", " start=\"2024-03-01T00:00:00Z\" end=\"soon\"", "", "19106", "end"},
        {"ScheduleGetEvents", " start=\"2024-03-08T00:00:00Z\" end=\"2024-03-01T00:00:00Z\"", "", "10401", ""},
        {"ScheduleGetEventsByTarget", " start=\"2024-03-01T00:00:00Z\"", "", "19106",
         "user_id, group_id, facility_id"},
        {"ScheduleGetEventsById", "", "", "19105", "event_id"},
        {"ScheduleGetEventsById", "", "<event_id>77</event_id>", "501", ""},
        {"ScheduleGetEventVersions", " start=\"2024-03-01T00:00:00Z\"", "<event_item id=\"3\"/>", "19105", "version"},
    };
    // The checks inside are EXPECTs, so one failing row does not hide the rows after it; the
    // action and its input are printed to tell them apart.
    for (const auto& c : cases) {
        const BrowserAnswer answer = Ask(c.action, c.attributes, c.parameters);
        EXPECT_EQ(answer.error, c.error) << c.action << c.attributes << c.parameters << "\n" << answer.body;
        // Tests the first character, so an empty error string selects the success branch.
        if (*c.error) {
            EXPECT_EQ(ElementText(answer.body, "cause"), c.cause) << c.action << c.attributes;
        } else {
            // The response element is spelled out for ScheduleGetEvents, the action of both
            // succeeding rows. A succeeding row for another action would need its own response
            // name here.
            EXPECT_NE(answer.body.find("<schedule:ScheduleGetEventsResponse><returns>"), std::string::npos)
                << answer.body;
        }
    }
}

// The client claims two events while the store has none in the period, so each must come back
// marked for removal with the version the client sent, not one from the store.
TEST_F(ScheduleService, TheClientsCopyOfAnEmptyPeriodIsRemoved)
{
    const BrowserAnswer answer = Ask("ScheduleGetEventVersions", " start=\"2024-03-01T00:00:00Z\"",
                                     "<event_item id=\"3\" version=\"9\"/><event_item id=\"12\" version=\"1\"/>");
    EXPECT_EQ(answer.error, "") << answer.body;
    EXPECT_NE(answer.body.find("<event_item id=\"3\" version=\"9\" operation=\"remove\"/>"), std::string::npos)
        << answer.body;
    EXPECT_NE(answer.body.find("<event_item id=\"12\" version=\"1\" operation=\"remove\"/>"), std::string::npos);
}

// Two small reads: another user's calendar must be answered without an error, with no check of
// what it lists, and the profile answer must repeat the attribute of the request.
TEST_F(ScheduleService, AnotherCalendarAndTheProfile)
{
    // The target goes in as a child element of the parameters. The first test covers the same
    // action without one, which is refused with 19106 and the three accepted id names.
    const std::string target = "<user id=\"" + m_ids["taro"] + "\"/>";
    const BrowserAnswer other = Ask("ScheduleGetEventsByTarget", " start=\"2024-03-01T00:00:00Z\"", target);
    EXPECT_EQ(other.error, "") << other.body;
    const BrowserAnswer profile = Ask("ScheduleGetProfiles", " include_system_profile=\"true\"");
    EXPECT_NE(profile.body.find("<profile include_system_profile=\"true\"/>"), std::string::npos) << profile.body;
}

// The same request succeeds in the first test, so the 19109 here comes from the switch and not
// from the period.
TEST_F(ScheduleService, TheModuleMustBeOn)
{
    // The entry of this name in the module directory is the switch. It is removed before the
    // request is sent, and the service has to notice that it is gone.
    std::filesystem::remove(Home() + "/tx5/module/Schedule");
    const BrowserAnswer answer = Ask("ScheduleGetEvents", " start=\"2024-03-01T00:00:00Z\"");
    EXPECT_EQ(answer.error, "19109") << answer.body;
}

// An event added through the API is stored and read back: by its member in
// the period, by another user through the member's calendar, by id; a
// request without members or kind adds nothing.
TEST_F(ScheduleService, AddedEventsAreReadBack)
{
    // Ten to eleven in the morning at +09:00, which is 01:00 to 02:00 UTC; the checks below rely
    // on both readings. The detail carries escaped angle brackets, so the text has to survive
    // being parsed. The same string is used again in the refused requests.
    const std::string event =
        "<schedule_event event_type=\"normal\" detail=\"Review &lt;1&gt;\" plan=\"\">"
        "<members><member><user id=\"" + m_ids["hanako"] + "\"/></member></members>"
        "<when><datetime start=\"2024-03-05T10:00:00+09:00\" end=\"2024-03-05T11:00:00+09:00\"/></when>"
        "</schedule_event>";
    const BrowserAnswer added = Ask("ScheduleAddEvents", "", event);
    // Ends the test here on a refusal, since everything after it needs the id of the new event.
    ASSERT_EQ(added.error, "") << added.body;
    const size_t key = added.body.find("<event key=\"");
    ASSERT_NE(key, std::string::npos) << added.body;
    // Same cut as in AddedId: from behind the 12 characters of the opening text to the closing
    // quote.
    const std::string id = added.body.substr(key + 12, added.body.find('"', key + 12) - key - 12);
    const BrowserAnswer listed =
        Ask("ScheduleGetEvents", " start=\"2024-03-05T00:00:00+09:00\" end=\"2024-03-06T00:00:00+09:00\"");
    // The period is the whole of 5 March at +09:00, so it surrounds the event's hour.
    EXPECT_NE(listed.body.find("<event key=\"" + id + "\"/>"), std::string::npos) << listed.body;
    const BrowserAnswer before =
        Ask("ScheduleGetEvents", " start=\"2024-03-05T11:00:00+09:00\" end=\"2024-03-06T00:00:00+09:00\"");
    // This period begins at 11:00, the moment the event ends. Touching at that edge does not count
    // as overlap, so no event at all may be listed.
    EXPECT_EQ(before.body.find("<event key="), std::string::npos) << before.body;
    // The version list walks the period's last day too, before the
    // event's time on it (in the server's zone, UTC or Tokyo).
    const BrowserAnswer versions =
        Ask("ScheduleGetEventVersions", " start=\"2024-03-01T00:00:00Z\" end=\"2024-03-05T00:30:00Z\"");
    // The period ends at 00:30 UTC, half an hour before the event starts at 01:00 UTC, and the
    // event is still expected in the list.
    EXPECT_NE(versions.body.find("<event_item id=\"" + id + "\""), std::string::npos) << versions.body;
    // The request named no versions the client holds, so an event found in the period is new to
    // the client and is answered as an addition.
    EXPECT_NE(versions.body.find("operation=\"add\""), std::string::npos) << versions.body;
    const BrowserAnswer byId = Ask("ScheduleGetEventsById", "", "<event_id>" + id + "</event_id>");
    EXPECT_NE(byId.body.find("<event key=\"" + id + "\"/>"), std::string::npos) << byId.body;
    // Taro reads hanako's calendar: the occurrence with its times.
    ForgetFailedLogins();
    // The request is put together by hand because it runs as another user and needs an attribute
    // on its parameters element.
    Envelope envelope = AsUser("taro", "secret1", "ScheduleGetEventsByTarget");
    envelope.service = "schedule";
    envelope.parameters = "<user id=\"" + m_ids["hanako"] + "\"/>";
    std::string body = envelope.Text();
    // Swaps the 12 characters of the plain opening tag for one with a start. If the envelope text
    // held no such tag, find would give npos and replace would throw, so a changed envelope format
    // shows up at once.
    body.replace(body.find("<parameters>"), 12, "<parameters start=\"2024-03-01T00:00:00Z\">");
    const auto other = Browse({Soap(body, "PApiSchedule")});
    ASSERT_EQ(other.size(), 1u);
    // The answer by target carries times, and they are in UTC: 10:00+09:00 was stored and 01:00Z
    // comes back.
    EXPECT_NE(other[0].body.find("<event key=\"" + id + "\" start=\"2024-03-05T01:00:00Z\" end=\"2024-03-05T02:00:00Z\"/>"),
              std::string::npos)
        << other[0].body;

    // The calendar store's bytes are kept before the refused requests and compared after them,
    // which catches a partial write as well as a complete one.
    const std::string store = Home() + "/tx5/data/calendar.odbx";
    const std::string stored = FileBytes(store);
    // Each row breaks one thing: no members (14309), no event type (19105), an unknown type
    // (19106), a good event followed by a bad one, and no event at all. The fourth row shows that
    // a request is taken whole or not at all.
    const struct {
        std::string parameters;
        const char* error;
        const char* cause;
    } refused[] = {
        {"<schedule_event event_type=\"normal\"><when><date start=\"2024-03-05\"/></when></schedule_event>",
         "14309", ""},
        {"<schedule_event><members><member><user id=\"5\"/></member></members></schedule_event>", "19105",
         "event_type"},
        {"<schedule_event event_type=\"weekly\"><members><member><user id=\"5\"/></member></members>"
         "</schedule_event>", "19106", "event_type"},
        // The second event's fault: the first is not made either.
        {event + "<schedule_event event_type=\"normal\"/>", "14309", ""},
        {"", "19105", "schedule_event"},
    };
    for (const auto& c : refused) {
        const BrowserAnswer answer = Ask("ScheduleAddEvents", "", c.parameters);
        EXPECT_EQ(answer.error, c.error) << c.parameters << answer.body;
        EXPECT_EQ(ElementText(answer.body, "cause"), c.cause) << c.parameters;
    }
    // One comparison after the loop covers every row: had any refused request written something,
    // the bytes would differ here.
    EXPECT_EQ(FileBytes(store), stored);
}

// Changes through the API reach the store: the store's rows are read by
// Python's sqlite3 (store_texts.py), the event back through the API.
TEST_F(ScheduleService, ModifiedEventsAreStored)
{
    // Every change below has to send the member list again; one of the refused rows leaves it out
    // and gets 14309.
    const std::string members = "<members><member><user id=\"" + m_ids["hanako"] + "\"/></member></members>";
    const std::string id = AddedId(Ask("ScheduleAddEvents", "",
                                       "<schedule_event event_type=\"normal\" detail=\"Review-old\">" + members +
                                           "<when><datetime start=\"2024-03-05T10:00:00+09:00\" "
                                           "end=\"2024-03-05T11:00:00+09:00\"/></when></schedule_event>"));
    // An empty id means the add failed, and the requests below would then test something else.
    ASSERT_NE(id, "");
    const BrowserAnswer modified =
        Ask("ScheduleModifyEvents", "",
            "<schedule_event event_type=\"normal\" id=\"" + id + "\" detail=\"Review-moved\">" + members +
                "<when><datetime start=\"2024-03-07T09:00:00+09:00\" end=\"2024-03-07T10:00:00+09:00\"/></when>"
                "</schedule_event>");
    ASSERT_EQ(modified.error, "") << modified.body;
    // The answer carries the id that was sent, so the event is changed in place and not replaced
    // by a new one.
    EXPECT_NE(modified.body.find("<event key=\"" + id + "\"/>"), std::string::npos) << modified.body;
    const std::string store = Home() + "/tx5/data/calendar.odbx";
    // StoreCounts answers "ok" and then one number per text, in the order asked. Here the new
    // detail is found once and the old one no longer, so the change left no second copy behind.
    EXPECT_EQ(StoreCounts(store, {"Review-moved", "Review-old"}), "ok\n1\n0\n");
    // Both periods run from midnight to the next midnight at +09:00, so the old and the new day
    // are asked about separately and do not overlap.
    const std::string march5 = " start=\"2024-03-05T00:00:00+09:00\" end=\"2024-03-06T00:00:00+09:00\"";
    const std::string march7 = " start=\"2024-03-07T00:00:00+09:00\" end=\"2024-03-08T00:00:00+09:00\"";
    // Searches for the bare key attribute, so the event would be noticed even if its element
    // carried further attributes. It must be gone from its old day.
    EXPECT_EQ(Ask("ScheduleGetEvents", march5).body.find("key=\"" + id + "\""), std::string::npos);
    EXPECT_NE(Ask("ScheduleGetEvents", march7).body.find("<event key=\"" + id + "\"/>"), std::string::npos);

    // A banner made of it covers its days.
    const BrowserAnswer banner =
        Ask("ScheduleModifyEvents", "",
            "<schedule_event event_type=\"banner\" id=\"" + id + "\" detail=\"Trip\">" + members +
                "<when><date start=\"2024-03-07\" end=\"2024-03-09\"/></when></schedule_event>");
    ASSERT_EQ(banner.error, "") << banner.body;
    // The detail was replaced again: "Trip" is there once and the text of the previous change is
    // gone.
    EXPECT_EQ(StoreCounts(store, {"Trip", "Review-moved"}), "ok\n1\n0\n");

    // Taken after the two accepted changes, so the comparison at the end concerns the refused ones
    // alone.
    const std::string stored = FileBytes(store);
    // An id that names nothing gives 501, and changing a one-off event into a repeating one is
    // refused by its type. A banner needs an end (19105), and that end may not lie before the
    // start (10401). A normal event without any time is refused for its missing start.
    const struct {
        std::string parameters;
        const char* error;
        const char* cause;
    } refused[] = {
        {"<schedule_event event_type=\"normal\" id=\"99999\">" + members +
             "<when><date start=\"2024-03-07\"/></when></schedule_event>",
         "501", ""},
        {"<schedule_event event_type=\"repeat\" id=\"" + id + "\">" + members +
             "<when><date start=\"2024-03-07\"/></when></schedule_event>",
         "19106", "event_type"},
        {"<schedule_event event_type=\"normal\" id=\"" + id + "\"><when><date start=\"2024-03-07\"/></when>"
         "</schedule_event>",
         "14309", ""},
        {"<schedule_event event_type=\"banner\" id=\"" + id + "\">" + members +
             "<when><date start=\"2024-03-07\"/></when></schedule_event>",
         "19105", "end"},
        {"<schedule_event event_type=\"banner\" id=\"" + id + "\">" + members +
             "<when><date start=\"2024-03-09\" end=\"2024-03-07\"/></when></schedule_event>",
         "10401", ""},
        {"<schedule_event event_type=\"normal\" id=\"" + id + "\">" + members + "</schedule_event>", "19105",
         "start"},
        {"", "19105", "schedule_event"},
    };
    // Runs through all rows against the same event, which stays the banner made above because none
    // of them may change it.
    for (const auto& c : refused) {
        const BrowserAnswer answer = Ask("ScheduleModifyEvents", "", c.parameters);
        EXPECT_EQ(answer.error, c.error) << c.parameters << answer.body;
        EXPECT_EQ(ElementText(answer.body, "cause"), c.cause) << c.parameters;
    }
    EXPECT_EQ(FileBytes(store), stored);
}

// Joining, leaving and removing: the member lists and the event's rows in
// the store after each, and the refusals that leave the store as it was.
TEST_F(ScheduleService, JoiningLeavingAndRemoving)
{
    // Both users are members from the start, so taro's first call below can be to leave.
    const std::string both = "<members><member><user id=\"" + m_ids["hanako"] + "\"/></member><member><user id=\"" +
                             m_ids["taro"] + "\"/></member></members>";
    const std::string id = AddedId(Ask("ScheduleAddEvents", "",
                                       "<schedule_event event_type=\"normal\" detail=\"Standup-7\">" + both +
                                           "<when><datetime start=\"2024-03-05T10:00:00+09:00\" "
                                           "end=\"2024-03-05T11:00:00+09:00\"/></when></schedule_event>"));
    ASSERT_NE(id, "");
    // The same day is asked for after each step, so a difference between two answers comes from
    // the member list and not from the period.
    const std::string day = " start=\"2024-03-05T00:00:00+09:00\" end=\"2024-03-06T00:00:00+09:00\"";
    const std::string key = "<event key=\"" + id + "\"/>";
    // Leaving, joining, removing and reading by id all take the event in this form, so one string
    // serves them all.
    const std::string item = "<event_id>" + id + "</event_id>";
    // Shows that taro's own calendar has the event before he leaves; without this the check after
    // leaving would prove nothing.
    EXPECT_NE(AskAs("taro", "secret1", "ScheduleGetEvents", day).body.find(key), std::string::npos);

    const BrowserAnswer left = AskAs("taro", "secret1", "ScheduleLeaveEvents", "", item);
    ASSERT_EQ(left.error, "") << left.body;
    EXPECT_NE(left.body.find(key), std::string::npos) << left.body;
    // The event is gone from taro's calendar, and the next check finds it still in hanako's:
    // leaving takes away one member, not the event.
    EXPECT_EQ(AskAs("taro", "secret1", "ScheduleGetEvents", day).body.find(key), std::string::npos);
    EXPECT_NE(Ask("ScheduleGetEvents", day).body.find(key), std::string::npos);

    // Taro is no longer a member at this point and joins the event himself, with no call from
    // hanako in between.
    const BrowserAnswer joined = AskAs("taro", "secret1", "ScheduleParticipateEvents", "", item);
    ASSERT_EQ(joined.error, "") << joined.body;
    EXPECT_NE(joined.body.find(key), std::string::npos) << joined.body;
    EXPECT_NE(AskAs("taro", "secret1", "ScheduleGetEvents", day).body.find(key), std::string::npos);

    // Hanako leaves, taro leaves: the last member may not go.
    ASSERT_EQ(Ask("ScheduleLeaveEvents", "", item).error, "");
    // Taken after hanako has left, when taro is the one remaining member. An earlier copy would
    // differ from the store because of the accepted calls above.
    const std::string store = Home() + "/tx5/data/calendar.odbx";
    const std::string stored = FileBytes(store);
    // The first row is the last member trying to leave, answered with 14309, the code an event
    // without members gets when it is added. An id that is not a number is answered like a missing
    // one, 19105, while a number that names nothing gives 501.
    const struct {
        const char* action;
        std::string parameters;
        const char* error;
        const char* cause;
    } refused[] = {
        {"ScheduleLeaveEvents", item, "14309", ""},
        {"ScheduleLeaveEvents", "<event_id>99999</event_id>", "501", ""},
        {"ScheduleLeaveEvents", "<event_id>x</event_id>", "19105", "event_id"},
        {"ScheduleLeaveEvents", "", "19105", "event_id"},
        {"ScheduleParticipateEvents", "<event_id>99999</event_id>", "501", ""},
        {"ScheduleParticipateEvents", "", "19105", "event_id"},
        {"ScheduleRemoveEvents", "<event_id>99999</event_id>", "501", ""},
        {"ScheduleRemoveEvents", "", "19105", "event_id"},
        // The second item's fault ends the action before any commit.
        {"ScheduleRemoveEvents", item + "<event_id>99999</event_id>", "501", ""},
    };
    // All rows are sent as taro, the one member left, so the first row really meets the rule about
    // the last member.
    for (const auto& c : refused) {
        const BrowserAnswer answer = AskAs("taro", "secret1", c.action, "", c.parameters);
        EXPECT_EQ(answer.error, c.error) << c.action << c.parameters << answer.body;
        EXPECT_EQ(ElementText(answer.body, "cause"), c.cause) << c.action << c.parameters;
    }
    // The last row named the real event first and an unknown one second, so this also shows that
    // the first was not removed.
    EXPECT_EQ(FileBytes(store), stored);

    // Hanako added the event and has left it; taro, as its member, may remove it altogether.
    const BrowserAnswer removed = AskAs("taro", "secret1", "ScheduleRemoveEvents", "", item);
    ASSERT_EQ(removed.error, "") << removed.body;
    // Not a trace of the event's detail may remain in the store, and asking for its id afterwards
    // must give the error for an unknown event.
    EXPECT_EQ(StoreCounts(store, {"Standup-7"}), "ok\n0\n");
    EXPECT_EQ(AskAs("taro", "secret1", "ScheduleGetEventsById", "", item).error, "501");
}

// A weekly series through the API: its dates are listed, single dates and
// the dates from one on are removed, then the whole series; the condition's
// faults refuse the event before anything is stored.
TEST_F(ScheduleService, RepeatingEventsAndTheirDates)
{
    const std::string members = "<members><member><user id=\"" + m_ids["hanako"] + "\"/></member></members>";
    // Wraps one condition's attributes in a complete repeating event, so the rows below differ in
    // nothing but the condition.
    auto series = [&](const std::string& condition) {
        return "<schedule_event event_type=\"repeat\" detail=\"Weekly-9\">" + members +
               "<repeat_info><condition " + condition + "/></repeat_info></schedule_event>";
    };
    // The weekday 2 is Tuesday, and 2 April 2024 is one. With the last date included, the series
    // has five dates: 2, 9, 16, 23 and 30 April. The type is written "Week" here and "week"
    // elsewhere, so its case does not matter.
    const std::string id = AddedId(Ask("ScheduleAddEvents", "",
                                       series("type=\"Week\" week=\"2\" start_date=\"2024-04-02\" "
                                              "end_date=\"2024-04-30\" start_time=\"10:00:00\" "
                                              "end_time=\"11:00:00\"")));
    ASSERT_NE(id, "");
    const std::string key = "<event key=\"" + id + "\"/>";
    // Listed on the Tuesdays of the series only.
    auto listedOn = [&](const char* day) {
        // Ends at 23:59 of the same day, so the answer concerns that one date. It looks for this
        // series' key, not for just any event.
        const std::string period = std::string(" start=\"") + day + "T00:00:00+09:00\" end=\"" + day + "T23:59:00+09:00\"";
        return Ask("ScheduleGetEvents", period).body.find(key) != std::string::npos;
    };
    for (const char* day : {"2024-04-02", "2024-04-09", "2024-04-16", "2024-04-23", "2024-04-30"})
        EXPECT_TRUE(listedOn(day)) << day;
    // A Wednesday inside the series, which must be free.
    EXPECT_FALSE(listedOn("2024-04-03"));
    // A Tuesday, but one week past the end date, so the series has to stop there.
    EXPECT_FALSE(listedOn("2024-05-07"));

    const std::string store = Home() + "/tx5/data/calendar.odbx";
    const std::string stored = FileBytes(store);
    // The first rows are conditions: no start, an end before the start (10401), an end time before
    // the start time (10404), an unknown or absent type (10409), and a weekday or day out of range
    // (10410). "1stweek" needs a week and "month" needs a day, so giving the other one does not
    // help. The rest are operations that do not fit a series or lack a part.
    const struct {
        const char* action;
        std::string parameters;
        const char* error;
        const char* cause;
    } refused[] = {
        {"ScheduleAddEvents", series("type=\"week\" week=\"2\""), "19105", "start_date"},
        {"ScheduleAddEvents", series("type=\"week\" week=\"2\" start_date=\"2024-04-02\" end_date=\"2024-04-01\""),
         "10401", ""},
        {"ScheduleAddEvents",
         series("type=\"day\" day=\"0\" start_date=\"2024-04-02\" start_time=\"12:00:00\" end_time=\"11:00:00\""),
         "10404", ""},
        {"ScheduleAddEvents", series("type=\"fortnight\" day=\"1\" start_date=\"2024-04-02\""), "10409", ""},
        {"ScheduleAddEvents", series("start_date=\"2024-04-02\""), "10409", ""},
        {"ScheduleAddEvents", series("type=\"lastweek\" week=\"7\" start_date=\"2024-04-02\""), "10410", ""},
        {"ScheduleAddEvents", series("type=\"month\" day=\"32\" start_date=\"2024-04-02\""), "10410", ""},
        {"ScheduleAddEvents", series("type=\"1stweek\" day=\"3\" start_date=\"2024-04-02\""), "19105", "week"},
        {"ScheduleAddEvents", series("type=\"month\" week=\"3\" start_date=\"2024-04-02\""), "19105", "day"},
        // A series changes and goes through its own actions.
        {"ScheduleRemoveEvents", "<event_id>" + id + "</event_id>", "19106", "event_id"},
        {"ScheduleModifyEvents",
         "<schedule_event event_type=\"normal\" id=\"" + id + "\">" + members +
             "<when><date start=\"2024-04-02\"/></when></schedule_event>",
         "19106", "event_type"},
        {"ScheduleRemoveEventsFromRepeatEvent", "<operation event_id=\"" + id + "\" type=\"this\"/>", "19105", "date"},
        {"ScheduleRemoveEventsFromRepeatEvent",
         "<operation event_id=\"" + id + "\" type=\"some\" date=\"2024-04-09\"/>", "19106", "type"},
        {"ScheduleRemoveEventsFromRepeatEvent", "<operation type=\"all\"/>", "19105", "event_id"},
        {"ScheduleRemoveEventsFromRepeatEvent", "<operation event_id=\"" + id + "\"/>", "19105", "type"},
        {"ScheduleRemoveEventsFromRepeatEvent", "<operation event_id=\"99999\" type=\"all\"/>", "501", ""},
        {"ScheduleRemoveEventsFromRepeatEvent", "", "19105", "operation"},
    };
    for (const auto& c : refused) {
        const BrowserAnswer answer = Ask(c.action, "", c.parameters);
        EXPECT_EQ(answer.error, c.error) << c.action << c.parameters << answer.body;
        EXPECT_EQ(ElementText(answer.body, "cause"), c.cause) << c.action << c.parameters;
    }
    // Neither a refused condition nor a refused operation may have touched the store, so the
    // series is still complete for the steps below.
    EXPECT_EQ(FileBytes(store), stored);

    // Type "this" takes out the one date given. The answer names the series, which lives on, and
    // the Tuesday after it must still be listed.
    const BrowserAnswer one = Ask("ScheduleRemoveEventsFromRepeatEvent", "",
                                  "<operation event_id=\"" + id + "\" type=\"this\" date=\"2024-04-09\"/>");
    ASSERT_EQ(one.error, "") << one.body;
    EXPECT_NE(one.body.find(key), std::string::npos) << one.body;
    EXPECT_FALSE(listedOn("2024-04-09"));
    EXPECT_TRUE(listedOn("2024-04-16"));
    // "After" includes the date it is given: 23 April goes together with 30 April, while 16 April
    // stays. The capital letter is accepted here too.
    const BrowserAnswer later = Ask("ScheduleRemoveEventsFromRepeatEvent", "",
                                    "<operation event_id=\"" + id + "\" type=\"After\" date=\"2024-04-23\"/>");
    ASSERT_EQ(later.error, "") << later.body;
    EXPECT_TRUE(listedOn("2024-04-16"));
    EXPECT_FALSE(listedOn("2024-04-23"));
    EXPECT_FALSE(listedOn("2024-04-30"));
    // The whole series needs no date and answers no id for it.
    const BrowserAnswer all =
        Ask("ScheduleRemoveEventsFromRepeatEvent", "", "<operation event_id=\"" + id + "\" type=\"ALL\"/>");
    ASSERT_EQ(all.error, "") << all.body;
    // With the series gone there is no event left to name, so the answer must not contain any
    // event key.
    EXPECT_EQ(all.body.find("<event key="), std::string::npos) << all.body;
    EXPECT_FALSE(listedOn("2024-04-02"));
    // Earlier steps took single dates away; this one must leave no row with the series' detail
    // behind.
    EXPECT_EQ(StoreCounts(store, {"Weekly-9"}), "ok\n0\n");
}

// Local dates days from now, "YYYY-MM-DD"; the first is a Tuesday.
std::vector<std::string> DaysFromATuesday(int fromNow, std::initializer_list<int> offsets)
{
    // Counted from the current time, so the dates lie ahead of the request on whatever day the
    // test runs. 86400 is the number of seconds in a day.
    time_t day = std::time(nullptr) + fromNow * 86400L;
    std::tm local{};
    localtime_r(&day, &local);
    // Moves on to the next Tuesday, or stays if it is one. Weekdays count from Sunday as 0, so
    // Tuesday (2) gives 7 % 7 = 0, Wednesday (3) gives 6 and Sunday (0) gives 9 % 7 = 2. Starting
    // from 9 keeps the difference positive for all seven days.
    day += ((9 - local.tm_wday) % 7) * 86400L;
    std::vector<std::string> dates;
    for (int offset : offsets) {
        // Offsets count from that Tuesday and not from today, so 0, 7 and 14 are Tuesdays as well.
        const time_t when = day + offset * 86400L;
        localtime_r(&when, &local);
        // The date takes 10 characters and a terminating null, which fits in 16.
        char text[16];
        std::strftime(text, sizeof text, "%Y-%m-%d", &local);
        dates.emplace_back(text);
    }
    return dates;
}

// A series stays reachable by its id when one-off events come after it: an
// all-day one, one of several days and one with times. A series that ended
// more than the kept months before the request is another matter: the next
// event added purges it, so its id then names nothing.
TEST_F(ScheduleService, ASeriesIsFoundByIdAfterAllDayEvents)
{
    const std::string members = "<members><member><user id=\"" + m_ids["hanako"] + "\"/></member></members>";
    // Takes the first and last date as text, so it serves both the series that lies ahead and the
    // one that ended long ago.
    auto addSeries = [&](const std::string& first, const std::string& last) {
        return AddedId(Ask("ScheduleAddEvents", "",
                           "<schedule_event event_type=\"repeat\" detail=\"Weekly-11\">" + members +
                               "<repeat_info><condition type=\"week\" week=\"2\" start_date=\"" + first +
                               "\" end_date=\"" + last +
                               "\" start_time=\"10:00:00\" end_time=\"11:00:00\"/></repeat_info></schedule_event>"));
    };
    // Takes the inside of the when element, so the same helper adds all-day, several-day and timed
    // events.
    auto addOneOff = [&](const std::string& when) {
        return AddedId(Ask("ScheduleAddEvents", "",
                           "<schedule_event event_type=\"normal\" detail=\"Day-11\">" + members + "<when>" + when +
                               "</when></schedule_event>"));
    };
    // Both parts are needed: the request must succeed and the answer must name this very id.
    auto found = [&](const std::string& id) {
        const BrowserAnswer byId = Ask("ScheduleGetEventsById", "", "<event_id>" + id + "</event_id>");
        return byId.error.empty() && byId.body.find("<event key=\"" + id + "\"/>") != std::string::npos;
    };
    // With T as the Tuesday, these are T, T+1, T+7, T+8, T+10, T+14 and T+21. The series runs from
    // d[0] to d[6] and so has four dates. It must lie in the future, because adding further events
    // would purge one that ended long ago.
    const std::vector<std::string> d = DaysFromATuesday(30, {0, 1, 7, 8, 10, 14, 21});
    const std::string series = addSeries(d[0], d[6]);
    ASSERT_NE(series, "");
    // Holds every id added so far, so that each new event is followed by a look at all of them,
    // the series first.
    std::vector<std::string> ids{series};
    // Four shapes of one-off event: a single day with its end given, a single day without one,
    // three days from T+8 to T+10, and half an hour on T+14. Each is added and checked in turn, so
    // a failure shows after which shape an id was lost.
    for (const std::string& when :
         {"<date start=\"" + d[1] + "\" end=\"" + d[1] + "\"/>", "<date start=\"" + d[2] + "\"/>",
          "<date start=\"" + d[3] + "\" end=\"" + d[4] + "\"/>",
          "<datetime start=\"" + d[5] + "T09:00:00+09:00\" end=\"" + d[5] + "T09:30:00+09:00\"/>"}) {
        ids.push_back(addOneOff(when));
        ASSERT_NE(ids.back(), "") << when;
        for (const std::string& earlier : ids)
            EXPECT_TRUE(found(earlier)) << earlier << " after " << when;
    }
    // The series' own actions by id work.
    const BrowserAnswer one = Ask("ScheduleRemoveEventsFromRepeatEvent", "",
                                  "<operation event_id=\"" + series + "\" type=\"this\" date=\"" + d[2] + "\"/>");
    // The date d[2] is T+7, a Tuesday of the series that now also has an all-day event on it; the
    // operation must still find the series by its id.
    EXPECT_EQ(one.error, "") << one.body;

    // Fixed dates in the past, both Tuesdays, so this series is over by the time of any request.
    const std::string ended = addSeries("2024-06-04", "2024-06-25");
    ASSERT_NE(ended, "");
    // The add that creates the ended series does not purge it, so it can be found once before the
    // next add.
    EXPECT_TRUE(found(ended));
    // What is added does not matter here; any new event sets off the purge.
    ASSERT_NE(addOneOff("<date start=\"" + d[1] + "\"/>"), "");
    EXPECT_FALSE(found(ended));
    // The purge goes by the end of a series, so the one that lies ahead must survive it.
    EXPECT_TRUE(found(series));
}

// Taro leaves one date of hanako's weekly series and joins one date of
// another: each operation answers the series' id as the original and the
// event that now holds that date, and the calendars follow.
TEST_F(ScheduleService, LeavingAndJoiningDatesOfASeries)
{
    // Kept apart from the full member list because the second series below has hanako alone.
    const std::string hanako = "<member><user id=\"" + m_ids["hanako"] + "\"/></member>";
    const std::string members = "<members>" + hanako + "<member><user id=\"" + m_ids["taro"] + "\"/></member></members>";
    // All series share their hours and detail and differ in members, weekday and dates.
    auto series = [&](const std::string& list, const char* week, const char* first, const char* last) {
        return AddedId(Ask("ScheduleAddEvents", "",
                           "<schedule_event event_type=\"repeat\" detail=\"Weekly-10\">" + list +
                               "<repeat_info><condition type=\"week\" week=\"" + week + "\" start_date=\"" + first +
                               "\" end_date=\"" + last +
                               "\" start_time=\"10:00:00\" end_time=\"11:00:00\"/></repeat_info></schedule_event>"));
    };
    // Weekday 3 is Wednesday, as is 1 May 2024, so the dates are 1, 8, 15, 22 and 29 May.
    const std::string id = series(members, "3", "2024-05-01", "2024-05-29");
    ASSERT_NE(id, "");
    // Looks for any event on the day and not for a given id, because a date taken out of the
    // series is held by an event with another id. The error is checked inside, so a refused
    // request cannot pass for an empty day.
    auto listedFor = [&](const char* user, const char* password, const char* day) {
        const std::string period =
            std::string(" start=\"") + day + "T00:00:00+09:00\" end=\"" + day + "T23:59:00+09:00\"";
        const BrowserAnswer answer = AskAs(user, password, "ScheduleGetEvents", period);
        EXPECT_EQ(answer.error, "") << answer.body;
        return answer.body.find("<event key=") != std::string::npos;
    };
    const BrowserAnswer left = AskAs("taro", "secret1", "ScheduleLeaveEventsFromRepeatEvent", "",
                                     "<operation event_id=\"" + id + "\" type=\"this\" date=\"2024-05-15\"/>");
    ASSERT_EQ(left.error, "") << left.body;
    // The series keeps its id and is answered as the original.
    EXPECT_NE(left.body.find("<event key=\"" + id + "\" is_original=\"1\"/>"), std::string::npos) << left.body;
    // The id of the event that took over the date is not known beforehand, so only its mark is
    // looked for.
    EXPECT_NE(left.body.find("is_original=\"0\"/>"), std::string::npos) << left.body;
    // The dates on either side of 15 May must still be taro's: leaving one date does not end his
    // part in the others.
    EXPECT_TRUE(listedFor("taro", "secret1", "2024-05-08"));
    EXPECT_FALSE(listedFor("taro", "secret1", "2024-05-15"));
    EXPECT_TRUE(listedFor("taro", "secret1", "2024-05-22"));
    // Hanako must keep all three dates, the one taro left included, now held by the separate
    // event.
    for (const char* day : {"2024-05-08", "2024-05-15", "2024-05-22"})
        EXPECT_TRUE(listedFor("hanako", "hana-pw", day)) << day;
    // And every date from the 22nd on.
    const BrowserAnswer leftAfter = AskAs("taro", "secret1", "ScheduleLeaveEventsFromRepeatEvent", "",
                                          "<operation event_id=\"" + id + "\" type=\"after\" date=\"2024-05-22\"/>");
    ASSERT_EQ(leftAfter.error, "") << leftAfter.body;
    EXPECT_NE(leftAfter.body.find("<event key=\"" + id + "\" is_original=\"1\"/>"), std::string::npos)
        << leftAfter.body;
    EXPECT_TRUE(listedFor("taro", "secret1", "2024-05-08"));
    // The date given to "after" is itself left, together with the later ones, while 8 May before
    // it stays.
    EXPECT_FALSE(listedFor("taro", "secret1", "2024-05-22"));
    EXPECT_FALSE(listedFor("taro", "secret1", "2024-05-29"));
    for (const char* day : {"2024-05-08", "2024-05-22", "2024-05-29"})
        EXPECT_TRUE(listedFor("hanako", "hana-pw", day)) << day;

    // Hanako's own Thursdays: taro joins one of them.
    const std::string own = series("<members>" + hanako + "</members>", "4", "2024-05-02", "2024-05-30");
    ASSERT_NE(own, "");
    const BrowserAnswer joined = AskAs("taro", "secret1", "ScheduleParticipateEventsToRepeatEvent", "",
                                       "<operation event_id=\"" + own + "\" type=\"This\" date=\"2024-05-16\"/>");
    ASSERT_EQ(joined.error, "") << joined.body;
    EXPECT_NE(joined.body.find("<event key=\"" + own + "\" is_original=\"1\"/>"), std::string::npos) << joined.body;
    // Both days asked about are Thursdays, on which the first series has no date. An event found
    // on the 16th therefore comes from joining, and the empty 23rd shows that one date was joined
    // and not the series.
    EXPECT_TRUE(listedFor("taro", "secret1", "2024-05-16"));
    EXPECT_FALSE(listedFor("taro", "secret1", "2024-05-23"));

    const std::string store = Home() + "/tx5/data/calendar.odbx";
    const std::string stored = FileBytes(store);
    // A one-off event, needed for the row that tries a series operation on something that does not
    // repeat.
    const std::string normal = AddedId(Ask("ScheduleAddEvents", "",
                                           "<schedule_event event_type=\"normal\">" + members +
                                               "<when><date start=\"2024-05-02\"/></when></schedule_event>"));
    const std::string afterNormal = FileBytes(store);
    // Unknown type, missing date, no operation, an event that is no series (19106 for its id), a
    // missing id and an unknown one. The one-off event exists, so its row is refused for what it
    // is, not for being absent.
    const struct {
        const char* action;
        std::string parameters;
        const char* error;
        const char* cause;
    } refused[] = {
        {"ScheduleParticipateEventsToRepeatEvent", "<operation event_id=\"" + id + "\" type=\"some\" date=\"2024-05-01\"/>",
         "19106", "type"},
        {"ScheduleParticipateEventsToRepeatEvent", "<operation event_id=\"" + id + "\" type=\"after\"/>", "19105",
         "date"},
        {"ScheduleParticipateEventsToRepeatEvent", "", "19105", "operation"},
        {"ScheduleLeaveEventsFromRepeatEvent", "<operation event_id=\"" + normal + "\" type=\"all\"/>", "19106",
         "event_id"},
        {"ScheduleLeaveEventsFromRepeatEvent", "<operation type=\"all\"/>", "19105", "event_id"},
        {"ScheduleLeaveEventsFromRepeatEvent", "<operation event_id=\"99999\" type=\"all\"/>", "501", ""},
    };
    for (const auto& c : refused) {
        const BrowserAnswer answer = AskAs("taro", "secret1", c.action, "", c.parameters);
        EXPECT_EQ(answer.error, c.error) << c.action << c.parameters << answer.body;
        EXPECT_EQ(ElementText(answer.body, "cause"), c.cause) << c.action << c.parameters;
    }
    // Compared with the copy taken after the one-off event was added, since that add was meant to
    // change the store.
    EXPECT_EQ(FileBytes(store), afterNormal);
    // The counterpart of the check above: an accepted add does change the bytes, so equal bytes
    // really mean that nothing was written.
    EXPECT_NE(stored, afterNormal);
}

// Facility ids are answered as read; the versions tell a client which
// facilities and groups to add, change and drop against the stored ones.
TEST_F(ScheduleService, FacilitiesAndTheirVersions)
{
    // The objects are created in a child process, whose memory the test does not share, so their
    // ids come back through this file.
    const std::string ids = Home() + "/facility_ids.txt";
    // The lambda's result decides the assertion, so a failed open, SetObject, commit or close ends
    // the test here.
    ASSERT_TRUE(RunInChildProcess([&] {
        RegisterScheduleClasses();
        HSQLiteDatabase main;
        if (!main.Open((Home() + "/tx5/data/quaden.odbx").c_str(), 2, nullptr, 10, nullptr))
            return false;
        std::ofstream out(ids);
        // Fixes the order of the ids in the file: stored[0] and stored[1] are facilities at
        // versions 3 and 5, stored[2] and stored[3] are groups at the same versions. The checks
        // below depend on it.
        for (const char* name : {"Facilities", "FacilityGroups"}) {
            HPersist* list = main.CreateObject("List");
            if (!main.SetObject(name, list))
                return false;
            for (int version : {3, 5}) {
                HPersist* item = main.CreateObject("Record");
                item->SetProperty("Version", version);
                InterfaceOf<HCollection>(list)->Add(item);
                out << item->GetID() << "\n";
            }
        }
        // The service can read the new objects once they are committed. The output stream closes
        // when the lambda returns, so the ids are written out before the test reads them.
        return main.Commit(1) && main.Close(nullptr);
    }));
    std::ifstream in(ids);
    std::vector<std::string> stored;
    for (std::string line; std::getline(in, line);)
        stored.push_back(line);
    // Two lists with two items each; fewer lines would make the indexes below run past the end.
    ASSERT_EQ(stored.size(), 4u);

    const BrowserAnswer byId =
        Ask("ScheduleGetFacilitiesById", "", "<facility_id>99999</facility_id><facility_id>" + stored[0] + "</facility_id>");
    // In request order.
    const size_t unknown = byId.body.find("<facility key=\"99999\"/>");
    // An id that names no facility is answered like a known one, unlike an unknown event id, which
    // gives 501.
    ASSERT_NE(unknown, std::string::npos) << byId.body;
    // The search starts where the unknown facility was found, so it succeeds only if the stored
    // one comes after it, as in the request.
    EXPECT_NE(byId.body.find("<facility key=\"" + stored[0] + "\"/>", unknown), std::string::npos) << byId.body;
    const BrowserAnswer groups = Ask("ScheduleGetFacilityGroupsById", "", "<facility_group_id>7</facility_group_id>");
    EXPECT_NE(groups.body.find("<facility_group key=\"7\"/>"), std::string::npos) << groups.body;

    // The client holds the first at an old version and one that is gone.
    const std::string sent = "<facility_item id=\"" + stored[0] + "\" version=\"1\"/><facility_item id=\"99999\" version=\"4\"/>";
    // The client's version 1 is behind the stored 3, so that facility is a change. The second
    // facility was not sent and is an addition, and 99999 is not stored and is to be dropped.
    const BrowserAnswer versions = Ask("ScheduleGetFacilityVersions", "", sent);
    ASSERT_EQ(versions.error, "") << versions.body;
    // The last element is wrapped in std::string because all elements of the braced list must have
    // one type; the others are strings already through their concatenation.
    for (const std::string& expected :
         {"<facility_item id=\"" + stored[0] + "\" version=\"3\" operation=\"modify\"/>",
          "<facility_item id=\"" + stored[1] + "\" version=\"5\" operation=\"add\"/>",
          std::string("<facility_item id=\"99999\" version=\"4\" operation=\"remove\"/>")})
        EXPECT_NE(versions.body.find(expected), std::string::npos) << expected << versions.body;
    const BrowserAnswer groupVersions = Ask("ScheduleGetFacilityGroupsVersions", "",
                                            "<facility_group_item id=\"" + stored[2] + "\" version=\"3\"/>");
    // The client's version 3 equals the stored one, so this group needs nothing and must not be
    // mentioned at all.
    EXPECT_EQ(groupVersions.body.find("id=\"" + stored[2] + "\""), std::string::npos) << groupVersions.body;
    EXPECT_NE(groupVersions.body.find("<facility_group_item id=\"" + stored[3] + "\" version=\"5\" operation=\"add\"/>"),
              std::string::npos)
        << groupVersions.body;

    // An id that is not a number counts as missing. A version item needs both of its attributes,
    // and the cause names the one that is absent.
    const struct {
        const char* action;
        std::string parameters;
        const char* error;
        const char* cause;
    } refused[] = {
        {"ScheduleGetFacilitiesById", "", "19105", "facility_id"},
        {"ScheduleGetFacilitiesById", "<facility_id>x</facility_id>", "19105", "facility_id"},
        {"ScheduleGetFacilityGroupsById", "", "19105", "facility_group_id"},
        {"ScheduleGetFacilityVersions", "<facility_item version=\"1\"/>", "19105", "id"},
        {"ScheduleGetFacilityGroupsVersions", "<facility_group_item id=\"3\"/>", "19105", "version"},
    };
    for (const auto& c : refused) {
        const BrowserAnswer answer = Ask(c.action, "", c.parameters);
        EXPECT_EQ(answer.error, c.error) << c.action << c.parameters << answer.body;
        EXPECT_EQ(ElementText(answer.body, "cause"), c.cause) << c.action << c.parameters;
    }
}

// Another user's private event: taro, no member of it, may not change,
// join, leave or remove it, and a request without a login reaches no
// action; the store is unchanged after every refusal, and hanako herself
// may change it.
TEST_F(ScheduleService, AnotherUsersEventRefusesWritesWithoutRights)
{
    const std::string members = "<members><member><user id=\"" + m_ids["hanako"] + "\"/></member></members>";
    const std::string when = "<when><datetime start=\"2024-03-08T10:00:00+09:00\" end=\"2024-03-08T11:00:00+09:00\"/></when>";
    // Marked private and with hanako as its one member, so taro has no part in it.
    const std::string id = AddedId(Ask("ScheduleAddEvents", "",
                                       "<schedule_event event_type=\"normal\" detail=\"Private-1\" "
                                       "public_type=\"private\">" + members + when + "</schedule_event>"));
    ASSERT_NE(id, "");
    const std::string item = "<event_id>" + id + "</event_id>";
    // A change that would be accepted from its owner: same members, same time and a new detail. It
    // is sent by taro, without a login, and at the end by hanako.
    const std::string change = "<schedule_event event_type=\"normal\" id=\"" + id + "\" detail=\"Changed-1\">" +
                               members + when + "</schedule_event>";
    const std::string store = Home() + "/tx5/data/calendar.odbx";
    const std::string stored = FileBytes(store);
    // The taro column is the error expected for him. Changing, joining and leaving share 14303,
    // while removing has its own code, 14304.
    const struct {
        const char* action;
        std::string parameters;
        const char* taro;
    } cases[] = {
        {"ScheduleModifyEvents", change, "14303"},
        {"ScheduleParticipateEvents", item, "14303"},
        {"ScheduleLeaveEvents", item, "14303"},
        {"ScheduleRemoveEvents", item, "14304"},
    };
    for (const auto& c : cases) {
        const BrowserAnswer answer = AskAs("taro", "secret1", c.action, "", c.parameters);
        EXPECT_EQ(answer.error, c.taro) << c.action << answer.body;
        ForgetFailedLogins();
        // No user or password is set, so the request carries no credentials; action, service and
        // parameters are the same as in taro's.
        Envelope guest;
        guest.action = c.action;
        guest.service = "schedule";
        guest.parameters = c.parameters;
        const auto answers = Browse({Soap(guest.Text(), "PApiSchedule")});
        ASSERT_EQ(answers.size(), 1u);
        // Without a session the header must carry the credentials.
        EXPECT_EQ(answers[0].error, "19102") << c.action << answers[0].body;
        // Checked inside the loop, after both requests, so a write is reported with the action
        // that caused it.
        EXPECT_EQ(FileBytes(store), stored) << c.action;
    }
    // The same text that was refused twice now succeeds, so the refusals came from who was asking
    // and not from the request.
    EXPECT_EQ(Ask("ScheduleModifyEvents", "", change).error, "");
    EXPECT_EQ(StoreCounts(store, {"Changed-1", "Private-1"}), "ok\n1\n0\n");
}

// Reads leak nothing: another user's private event is not in that user's
// calendar as taro reads it, and asked for by id it is as missing as an
// event that does not exist; hanako herself sees it both ways.
TEST_F(ScheduleService, AnotherUsersPrivateEventStaysHidden)
{
    const BrowserAnswer added = Ask(
        "ScheduleAddEvents", "",
        "<schedule_event event_type=\"normal\" detail=\"Doctor\" public_type=\"private\">"
        "<members><member><user id=\"" + m_ids["hanako"] + "\"/></member></members>"
        "<when><datetime start=\"2024-03-06T10:00:00+09:00\" end=\"2024-03-06T11:00:00+09:00\"/></when>"
        "</schedule_event>");
    ASSERT_EQ(added.error, "") << added.body;
    const size_t key = added.body.find("<event key=\"");
    ASSERT_NE(key, std::string::npos) << added.body;
    const std::string id = added.body.substr(key + 12, added.body.find('"', key + 12) - key - 12);
    // Sends one request as taro, with the attributes placed on the parameters element.
    auto asTaro = [&](const std::string& action, const std::string& attributes, const std::string& parameters) {
        ForgetFailedLogins();
        Envelope envelope = AsUser("taro", "secret1", action);
        envelope.service = "schedule";
        envelope.parameters = parameters;
        std::string body = envelope.Text();
        // The attributes bring their own leading space; an empty string leaves the tag as it was.
        body.replace(body.find("<parameters>"), 12, "<parameters" + attributes + ">");
        const auto answers = Browse({Soap(body, "PApiSchedule")});
        // Hands back a blank answer when none came, so that an empty vector is not indexed.
        return answers.empty() ? BrowserAnswer{} : answers[0];
    };
    const std::string period = " start=\"2024-03-06T00:00:00+09:00\" end=\"2024-03-07T00:00:00+09:00\"";
    const BrowserAnswer calendar =
        asTaro("ScheduleGetEventsByTarget", period, "<user id=\"" + m_ids["hanako"] + "\"/>");
    // The calendar itself may be read, so the request succeeds and the private event is simply
    // left out of the list.
    EXPECT_EQ(calendar.error, "") << calendar.body;
    EXPECT_EQ(calendar.body.find("key=\"" + id + "\""), std::string::npos) << calendar.body;
    const BrowserAnswer byId = asTaro("ScheduleGetEventsById", "", "<event_id>" + id + "</event_id>");
    // The same code as for an id that was never given out, so taro cannot tell a hidden event from
    // a missing one.
    EXPECT_EQ(byId.error, "501") << byId.body;
    // Hanako asks for the same period and the same id and gets both, so the event is there and
    // hidden from taro alone.
    EXPECT_NE(Ask("ScheduleGetEvents", period).body.find("<event key=\"" + id + "\"/>"), std::string::npos);
    EXPECT_EQ(Ask("ScheduleGetEventsById", "", "<event_id>" + id + "</event_id>").error, "");
}

// Another user's event is answered to taro alike by date and by id: a
// public one, one-off, banner or series, both ways; a private one neither
// way.
TEST_F(ScheduleService, AnotherUsersEventIsAnsweredAlikeByDateAndById)
{
    // A Tuesday T at least 20 days ahead, then T+1 and T+14. The series in the table run from T to
    // T+14, and the period asked for is the one day T, on which every event of the table has a
    // date.
    const std::vector<std::string> day = DaysFromATuesday(20, {0, 1, 14});
    const std::string period = " start=\"" + day[0] + "T00:00:00+09:00\" end=\"" + day[1] + "T00:00:00+09:00\"";
    const std::string members = "<members><member><user id=\"" + m_ids["hanako"] + "\"/></member></members>";
    const std::string at = "<when><datetime start=\"" + day[0] + "T10:00:00+09:00\" end=\"" + day[0] +
                           "T11:00:00+09:00\"/></when>";
    // The readable flag is the expected result for both ways of asking, which is what keeps the
    // two from drifting apart. Private and public differ in nothing else for the one-off event.
    const struct {
        const char* what;
        std::string event;
        bool readable;
    } cases[] = {
        {"public", "<schedule_event event_type=\"normal\" detail=\"Visit\">" + members + at + "</schedule_event>", true},
        {"private",
         "<schedule_event event_type=\"normal\" detail=\"Visit\" public_type=\"private\">" + members + at +
             "</schedule_event>",
         false},
        {"banner",
         "<schedule_event event_type=\"banner\" detail=\"Trip\">" + members + "<when><date start=\"" + day[0] +
             "\" end=\"" + day[1] + "\"/></when></schedule_event>",
         true},
        {"series",
         "<schedule_event event_type=\"repeat\" detail=\"Weekly\">" + members +
             "<repeat_info><condition type=\"week\" week=\"2\" start_date=\"" + day[0] + "\" end_date=\"" + day[2] +
             "\" start_time=\"12:00:00\" end_time=\"13:00:00\"/></repeat_info></schedule_event>",
         true},
        {"private series",
         "<schedule_event event_type=\"repeat\" detail=\"Weekly\" public_type=\"private\">" + members +
             "<repeat_info><condition type=\"week\" week=\"2\" start_date=\"" + day[0] + "\" end_date=\"" + day[2] +
             "\" start_time=\"14:00:00\" end_time=\"15:00:00\"/></repeat_info></schedule_event>",
         false},
    };
    // The events stay in the calendar from one row to the next and all fall on the same day, so
    // the checks look for this row's id and not for any event.
    for (const auto& c : cases) {
        const std::string id = AddedId(Ask("ScheduleAddEvents", "", c.event));
        ASSERT_NE(id, "") << c.what;
        const BrowserAnswer byDate =
            AskAs("taro", "secret1", "ScheduleGetEventsByTarget", period, "<user id=\"" + m_ids["hanako"] + "\"/>");
        EXPECT_EQ(byDate.error, "") << c.what << byDate.body;
        // Compares two truth values, so a readable event that is absent fails as much as a private
        // one that is listed.
        EXPECT_EQ(byDate.body.find("key=\"" + id + "\"") != std::string::npos, c.readable) << c.what << byDate.body;
        const BrowserAnswer byId = AskAs("taro", "secret1", "ScheduleGetEventsById", "", "<event_id>" + id + "</event_id>");
        // By date a private event is left out without an error; by id, where one event was asked
        // for, it gives 501.
        EXPECT_EQ(byId.error, c.readable ? "" : "501") << c.what << byId.body;
        EXPECT_EQ(byId.body.find("<event key=\"" + id + "\"/>") != std::string::npos, c.readable) << c.what;
        // She reads her own both ways.
        EXPECT_EQ(Ask("ScheduleGetEventsById", "", "<event_id>" + id + "</event_id>").error, "") << c.what;
    }
}

// A calendar closed by its access list: a reader the list leaves out gets
// the read fault and the store stays as it was; one the list names reads
// the (public) event; the owner always reads her own.
TEST_F(ScheduleService, ACalendarClosedByItsAccessListIsNotRead)
{
    // No public_type is given, so the event counts as public, and what hides it below is the
    // calendar's access list alone.
    const std::string id = AddedId(Ask(
        "ScheduleAddEvents", "",
        "<schedule_event event_type=\"normal\" detail=\"Planning\">"
        "<members><member><user id=\"" + m_ids["hanako"] + "\"/></member></members>"
        "<when><datetime start=\"2024-03-12T10:00:00+09:00\" end=\"2024-03-12T11:00:00+09:00\"/></when>"
        "</schedule_event>"));
    ASSERT_NE(id, "");
    // The access list and the users' map are keyed by number, while m_ids holds text.
    const uint32_t hanako = static_cast<uint32_t>(std::stoul(m_ids["hanako"]));
    const uint32_t taroId = static_cast<uint32_t>(std::stoul(m_ids["taro"]));
    const std::string store = schedule_store::CalendarPath(Home());
    // hanako's calendar's access list: herself, and taro at the level given
    // (none: not listed).
    auto writeAccess = [&](int taroLevel) { return RunInChildProcess([&] {
        // This runs in a child process that opens the store directly, not through the service. The
        // classes are registered before objects of the store are read or created.
        RegisterScheduleClasses();
        HSQLiteDatabase calendar;
        if (!calendar.Open(store.c_str(), 2, nullptr, 10, nullptr))
            return false;
        HObject* root = calendar.GetObject("Calendar");
        HObject* users = root->GetObject("Users");
        // The users' map need not exist yet. It is created and attached once, and an existing one
        // is kept with its entries.
        if (!users) {
            users = calendar.CreateObject("DWordMap");
            if (root->SetObject("Users", users) != 1)
                return false;
        }
        HValue key;
        key.SetInt(static_cast<int32_t>(hanako));
        HObject* entry = InterfaceOf<HMap>(users)->Lookup(key);
        // An entry that is already there is reused, so the second call changes the access list of
        // the same entry and does not add another one.
        if (!entry) {
            entry = calendar.CreateObject("Object");
            entry->SetProperty("UID", hanako);
            if (!InterfaceOf<HMap>(users)->Add(key, entry))
                return false;
        }
        // Each call builds a fresh list and attaches it under "Access", so the levels of the call
        // before do not carry over.
        auto* access = dynamic_cast<HAccess*>(calendar.CreateObject("Access"));
        access->SetValue(hanako, HValue().SetInt(HAccess::kFull));
        // A level of 0 leaves taro off the list altogether and does not list him with no rights.
        if (taroLevel)
            access->SetValue(taroId, HValue().SetInt(taroLevel));
        // The steps run in order and stop at the first failure: attach the list, commit, close.
        // The child reports success only if all three worked.
        return entry->SetObject("Access", access) == 1 && calendar.Commit(1) && calendar.Close(nullptr);
    }); };
    ASSERT_TRUE(writeAccess(0));
    const std::string period = " start=\"2024-03-12T00:00:00+09:00\" end=\"2024-03-13T00:00:00+09:00\"";
    const std::string target = "<user id=\"" + m_ids["hanako"] + "\"/>";
    // Taken after writeAccess, which changes the store itself, so the comparison covers taro's
    // refused request alone.
    const std::string stored = FileBytes(store);
    const BrowserAnswer taro = AskAs("taro", "secret1", "ScheduleGetEventsByTarget", period, target);
    // A closed calendar is refused as a whole with 14301, unlike a private event in an open
    // calendar, which is left out without an error.
    EXPECT_EQ(taro.error, "14301") << taro.body;
    EXPECT_EQ(taro.body.find("key=\"" + id + "\""), std::string::npos) << taro.body;
    EXPECT_EQ(FileBytes(store), stored);
    // The same request from the owner succeeds while the list is in force and taro is missing from
    // it.
    const BrowserAnswer own = Ask("ScheduleGetEventsByTarget", period, target);
    EXPECT_EQ(own.error, "") << own.body;
    EXPECT_NE(own.body.find("key=\"" + id + "\""), std::string::npos) << own.body;
    // The one thing that changes is taro's entry at the read level; his request is then repeated
    // unchanged and must find the event.
    ASSERT_TRUE(writeAccess(HAccess::kRead));
    const BrowserAnswer allowed = AskAs("taro", "secret1", "ScheduleGetEventsByTarget", period, target);
    EXPECT_EQ(allowed.error, "") << allowed.body;
    EXPECT_NE(allowed.body.find("key=\"" + id + "\""), std::string::npos) << allowed.body;
}

}  // namespace
