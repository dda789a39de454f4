// The Schedule service as a real client sees it: Python's zeep reads the
// installation's WSDL from lighttpd and makes, changes, joins, leaves and
// removes events, each answer checked against the WSDL's schema and the
// store read after each write by Python's sqlite3. The WSDL itself is
// checked without the WSDL 1.1 and SOAP schemas (this machine has none):
// every reference between its parts is followed with lxml and zeep loads
// it strictly (fixtures/wsdl_check.py).
#include <picojson.h>

#include <algorithm>
#include <string>
#include <vector>

#include "papi/ScheduleStore.h"
#include "papi/ZeepCalls.h"

using namespace zeep_calls;
using browser_tests::FileBytes;
using schedule_store::StoreCounts;

namespace {

// Switches the schedule on around each test and holds what its tests share: a call builder, the
// calendar's path and the check of the WSDL. The free functions below build the request bodies,
// which Schedule() wraps with a user's credentials and Run sends as a batch. Keys() reduces an
// answer to the ids it lists, and StoreCounts reads the calendar file itself, so each write is
// seen both through the service and in the store.
class ZeepScheduleService : public ZeepClientTest {
protected:
    void SetUp() override
    {
        ZeepClientTest::SetUp();
        // Comes after the base set-up and is undone in the reverse order in TearDown.
        schedule_store::SwitchScheduleOn(Home());
    }
    void TearDown() override
    {
        schedule_store::SwitchScheduleOff(Home());
        ZeepClientTest::TearDown();
    }
    std::string Calendar() const { return schedule_store::CalendarPath(Home()); }
    // The problems wsdl_check.py finds in the installation's WSDL after the
    // replacements.
    static std::string WsdlProblems(const std::vector<std::pair<std::string, std::string>>& replace = {})
    {
        // The script gets one JSON object: the WSDL's address and a list of pairs, for example
        // [["old","new"]]. With no replacements the list is empty and the WSDL is checked as
        // served. An empty answer means no problem was found.
        picojson::array pairs;
        for (const auto& [from, to] : replace)
            pairs.emplace_back(picojson::array{picojson::value(from), picojson::value(to)});
        picojson::object input;
        input["url"] = picojson::value(s_server->BaseURL() + "qv.cgi?WSDL");
        input["replace"] = picojson::value(pairs);
        return RunPythonScript(QV_TEST_SOURCE_DIR "/papi/fixtures/wsdl_check.py", picojson::value(input).serialize());
    }
    // Hanako is the default user, as she makes the events; a call by taro names him and his
    // password. The call is only built here, so it can be kept, copied and sent more than once.
    Call Schedule(const std::string& operation, const picojson::object& parameters, const std::string& user = "hanako",
                  const std::string& password = "hana-pw") const
    {
        Call call{"ScheduleService", "SchedulePort", operation};
        call.parameters["parameters"] = picojson::value(parameters);
        call.credentials = {user, password};
        return call;
    }
};

// Wraps an id in the kind of member it belongs to: Member("user", "12") gives {"user": {"id":
// 12}}. The id must be numeric text, as stod throws on anything else.
picojson::value Member(const char* kind, const std::string& id)
{
    picojson::object key;
    key["id"] = picojson::value(std::stod(id));
    picojson::object member;
    member[kind] = picojson::value(key);
    return picojson::value(member);
}

// Builds the body for both adding and changing an event; it carries no id, so a change has to add
// one. Start and end go in as given, without any check, and every id in the list becomes a "user"
// member.
picojson::object Event(const std::string& type, const std::string& detail, const std::vector<std::string>& users,
                       const std::string& start, const std::string& end)
{
    picojson::object event;
    event["event_type"] = picojson::value(type);
    event["detail"] = picojson::value(detail);
    picojson::array members;
    for (const std::string& user : users)
        members.push_back(Member("user", user));
    picojson::object list;
    list["member"] = picojson::value(members);
    event["members"] = picojson::value(list);
    picojson::object span;
    span["start"] = picojson::value(start);
    span["end"] = picojson::value(end);
    picojson::object when;
    // The name of the span depends on the type: a "banner" puts start and end under "date", every
    // other type under "datetime". So Event("normal", ...) gives "when": {"datetime": {"start":
    // ..., "end": ...}}.
    when[type == "banner" ? "date" : "datetime"] = picojson::value(span);
    event["when"] = picojson::value(when);
    return event;
}

// The service takes a list of events; this makes the list of one that the tests use.
picojson::object Events(const picojson::object& event)
{
    picojson::object parameters;
    parameters["schedule_event"] = picojson::value(picojson::array{picojson::value(event)});
    return parameters;
}

// The ids arrive as text from Keys() and go out as numbers, again in a list of one.
picojson::object EventIds(const std::string& id)
{
    picojson::object parameters;
    parameters["event_id"] = picojson::value(picojson::array{picojson::value(std::stod(id))});
    return parameters;
}

// The times carry their own offset: from "2024-04-03T00:00:00+09:00" to the same time on the 4th
// is one day in Tokyo.
picojson::object Period(const std::string& start, const std::string& end)
{
    picojson::object parameters;
    parameters["start"] = picojson::value(start);
    parameters["end"] = picojson::value(end);
    return parameters;
}

std::string Serialized(const picojson::object& answer)
{
    return picojson::value(answer).serialize();
}

// The keys of the events an answer lists, in order.
std::vector<std::string> Keys(const picojson::object& answer)
{
    std::vector<std::string> keys;
    // A fault, a missing result and a result that is no list all give no keys. The tests therefore
    // ASSERT a size of one before they take the first key.
    if (!answer.count("result") || !answer.at("result").is<picojson::array>())
        return keys;
    for (const picojson::value& item : answer.at("result").get<picojson::array>())
        keys.push_back(item.get("key").to_str());
    return keys;
}

TEST_F(ZeepScheduleService, TheInstallationsWsdlHolds)
{
    // No replacements, so this is the description as the installation serves it.
    EXPECT_EQ(WsdlProblems(), "");
}

// The check finds each kind of broken reference: it is no check if it
// passes a description zeep or a client could not use.
TEST_F(ZeepScheduleService, TheWsdlCheckFindsBrokenReferences)
{
    // Each row spoils one spot of the WSDL and names a piece of the message that must come back.
    // The text to replace has to stand in the WSDL letter for letter: if it no longer does,
    // nothing is broken, the check stays quiet and the row fails. The row that ends in "defined
    // twice" renames one message to a name the WSDL already uses.
    const struct {
        std::string from;
        std::string to;
        const char* problem;
    } cases[] = {
        {"element=\"schedule:ScheduleGetEventsResponse\"", "element=\"schedule:Missing\"", "no element"},
        {"input message=\"util_api:ScheduleGetEventsRequest\"", "input message=\"util_api:NoMessage\"",
         "no message"},
        {"binding=\"util_api:ScheduleBinding\"", "binding=\"util_api:NoBinding\"", "no binding"},
        {"type=\"util_api:SchedulePortType\"", "type=\"util_api:NoPortType\"", "no port type"},
        {"<wsdl:operation name=\"ScheduleRemoveEvents\"><soap12:operation",
         "<wsdl:operation name=\"ScheduleRemoveEvent\"><soap12:operation", "not in its port type"},
        {"type=\"schedule:EventType\"", "type=\"schedule:NoType\"", "schema"},
        {"<wsdl:message name=\"UtilLoginRequest\">", "<wsdl:message name=\"UtilLogoutRequest\">", "defined twice"},
        {"</wsdl:definitions>", "", "not XML"},
    };
    for (const auto& c : cases) {
        // Every row starts again from the served WSDL, so the breaks do not add up.
        const std::string problems = WsdlProblems({{c.from, c.to}});
        EXPECT_NE(problems.find(c.problem), std::string::npos) << c.from << "\n" << problems;
    }
}

// Hanako makes an event with taro, changes it, taro leaves and joins it
// again, then removes it: after each write the store holds what the call
// did, and the event lists of both users follow.
TEST_F(ZeepScheduleService, EventsMadeChangedJoinedLeftAndRemoved)
{
    const std::string hanako = m_ids["hanako"], taro = m_ids["taro"];
    const auto added = Run({Schedule("ScheduleAddEvents", Events(Event("normal", "Zeep-review", {hanako, taro},
                                                                       "2024-04-02T10:00:00+09:00",
                                                                       "2024-04-02T11:00:00+09:00")))});
    ASSERT_EQ(added.size(), 1u);
    // Stops the test here when the event was not made, since the next lines take the first key.
    ASSERT_EQ(Keys(added[0]).size(), 1u) << Serialized(added[0]);
    EXPECT_EQ(added[0].at("schema").to_str(), "valid") << Serialized(added[0]);
    const std::string id = Keys(added[0])[0];
    EXPECT_EQ(StoreCounts(Calendar(), {"Zeep-review"}), "ok\n1\n");

    // A change sends the whole event again, with new text and a new day. The id added below ties
    // it to the stored one.
    picojson::object changed = Event("normal", "Zeep-moved", {hanako, taro}, "2024-04-03T14:00:00+09:00",
                                     "2024-04-03T15:00:00+09:00");
    changed["id"] = picojson::value(std::stod(id));
    const Call april3 = Schedule("ScheduleGetEvents", Period("2024-04-03T00:00:00+09:00", "2024-04-04T00:00:00+09:00"));
    // The same question asked as taro, so that any difference from hanako's answer comes from the
    // user alone.
    Call taroApril3 = april3;
    taroApril3.credentials = {"taro", "secret1"};
    // The order is the test: each write is followed by a reading that depends on it. Taro's first
    // listing must come after he has left and his second after he has joined again. The numbers
    // beside the calls are the places used in the checks below.
    const auto answers = Run({
        Schedule("ScheduleModifyEvents", Events(changed)),                     // 0
        april3,                                                                // 1
        Schedule("ScheduleLeaveEvents", EventIds(id), "taro", "secret1"),       // 2
        taroApril3,                                                            // 3
        Schedule("ScheduleParticipateEvents", EventIds(id), "taro", "secret1"), // 4
        taroApril3,                                                            // 5
    });
    ASSERT_EQ(answers.size(), 6u);
    // Covers the three writes and hanako's listing; taro's two listings are judged by their keys.
    for (size_t i : {0u, 1u, 2u, 4u})
        EXPECT_EQ(answers[i].at("schema").to_str(), "valid") << i << Serialized(answers[i]);
    EXPECT_EQ(Keys(answers[0]), std::vector<std::string>{id}) << Serialized(answers[0]);
    EXPECT_EQ(Keys(answers[1]), std::vector<std::string>{id}) << Serialized(answers[1]);
    EXPECT_EQ(Keys(answers[2]), std::vector<std::string>{id}) << Serialized(answers[2]);
    // Taro has left, so the day is empty for him although the event itself is still stored.
    EXPECT_TRUE(Keys(answers[3]).empty()) << Serialized(answers[3]);
    EXPECT_EQ(Keys(answers[4]), std::vector<std::string>{id}) << Serialized(answers[4]);
    EXPECT_EQ(Keys(answers[5]), std::vector<std::string>{id}) << Serialized(answers[5]);
    // The new text stands in one row and the old one in none, so the change replaced the event and
    // did not add a second.
    EXPECT_EQ(StoreCounts(Calendar(), {"Zeep-moved", "Zeep-review"}), "ok\n1\n0\n");

    // A fault keeps its code for zeep and writes nothing.
    const std::string before = FileBytes(Calendar());
    const auto refused = Run({Schedule("ScheduleRemoveEvents", EventIds("99999"))});
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].at("fault").to_str(), "501") << Serialized(refused[0]);
    EXPECT_EQ(FileBytes(Calendar()), before);

    // The listing follows the removal within the batch, so it has to find the day empty.
    const auto removed = Run({Schedule("ScheduleRemoveEvents", EventIds(id)), april3});
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0].count("result"), 1u) << Serialized(removed[0]);
    EXPECT_EQ(removed[0].at("schema").to_str(), "valid") << Serialized(removed[0]);
    EXPECT_TRUE(Keys(removed[1]).empty()) << Serialized(removed[1]);
    EXPECT_EQ(StoreCounts(Calendar(), {"Zeep-moved"}), "ok\n0\n");
}

// A follow on an event and the free times around it, as zeep sends and
// reads them under the WSDL's schema: the follow is found in the message
// store by Python's sqlite3, the free periods miss the event.
TEST_F(ZeepScheduleService, FollowsAndFreeTimes)
{
    const std::string hanako = m_ids["hanako"];
    // The event takes the hour from 10:00 to 11:00, the middle of the three hours searched below.
    const auto added = Run({Schedule("ScheduleAddEvents", Events(Event("normal", "Zeep-busy", {hanako},
                                                                       "2024-07-01T10:00:00+09:00",
                                                                       "2024-07-01T11:00:00+09:00")))});
    ASSERT_EQ(added.size(), 1u);
    ASSERT_EQ(Keys(added[0]).size(), 1u) << Serialized(added[0]);
    const std::string id = Keys(added[0])[0];

    // The text is one that no other test here uses, because the search for it further down goes
    // through all of the installation's data.
    picojson::object follow;
    follow["event_id"] = picojson::value(std::stod(id));
    follow["content"] = picojson::value(std::string("Zeep-note-81"));
    picojson::object follows;
    follows["follow"] = picojson::value(picojson::array{picojson::value(follow)});
    picojson::object candidate;
    candidate["start"] = picojson::value(std::string("2024-07-01T09:00:00+09:00"));
    candidate["end"] = picojson::value(std::string("2024-07-01T12:00:00+09:00"));
    picojson::object search;
    // A free time of one hour is asked for within 09:00 to 12:00. Both gaps around the event are
    // exactly an hour long, so the test also shows that a gap just as long as the time asked for
    // counts.
    search["search_time"] = picojson::value(std::string("1:00:00"));
    search["search_condition"] = picojson::value(std::string("and"));
    search["candidate"] = picojson::value(picojson::array{picojson::value(candidate)});
    // The test's own member reader shadows the free function here.
    picojson::object user;
    user["id"] = picojson::value(std::stod(hanako));
    picojson::object member;
    // The same shape that Member() builds, {"user": {"id": ...}}.
    member["user"] = picojson::value(user);
    search["member"] = picojson::value(picojson::array{picojson::value(member)});
    const auto answers = Run({Schedule("ScheduleAddFollows", follows), Schedule("ScheduleSearchFreeTimes", search)});
    ASSERT_EQ(answers.size(), 2u);
    for (size_t i : {0u, 1u})
        EXPECT_EQ(answers[i].at("schema").to_str(), "valid") << i << Serialized(answers[i]);
    EXPECT_EQ(Keys(answers[0]), std::vector<std::string>{id}) << Serialized(answers[0]);
    const std::string rows =
        RunPythonScript(QV_TEST_SOURCE_DIR "/papi/fixtures/rows_with_text.py", Home() + "/tx5/data\nZeep-note-81");
    // The script prints a line for each row that holds the text, so one line break means the
    // follow was stored once.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 1) << rows;

    // Each period becomes "start/end", in the order of the answer. The event's 10:00 to 11:00 at
    // +09:00 is 01:00 to 02:00 in UTC, which is the gap between the two expected periods.
    std::vector<std::string> periods;
    // Without a list the periods stay empty, and the comparison below fails with the answer
    // printed.
    if (answers[1].count("result") && answers[1].at("result").is<picojson::array>())
        for (const picojson::value& item : answers[1].at("result").get<picojson::array>())
            periods.push_back(item.get("start").to_str() + "/" + item.get("end").to_str());
    // Python's datetimes in UTC: 09:00-10:00 and 11:00-12:00 in Tokyo.
    EXPECT_EQ(periods, (std::vector<std::string>{"2024-07-01 00:00:00+00:00/2024-07-01 01:00:00+00:00",
                                                 "2024-07-01 02:00:00+00:00/2024-07-01 03:00:00+00:00"}))
        << Serialized(answers[1]);
}

// Facility ids and versions as zeep reads them; with no facility stored,
// every facility the client holds is to be dropped.
TEST_F(ZeepScheduleService, FacilityIdsAndVersions)
{
    picojson::object ids;
    // The ids are deliberately out of numerical order: the check below expects "12" before "4", as
    // they were asked for.
    ids["facility_id"] = picojson::value(picojson::array{picojson::value(12.0), picojson::value(4.0)});
    picojson::object item;
    // The client claims facility 12 at version 2, and the server has none by that id, so the
    // answer must name 12 with the operation "remove".
    item["id"] = picojson::value(12.0);
    item["version"] = picojson::value(2.0);
    picojson::object held;
    held["facility_item"] = picojson::value(picojson::array{picojson::value(item)});
    const auto answers = Run({Schedule("ScheduleGetFacilitiesById", ids), Schedule("ScheduleGetFacilityVersions", held)});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(Keys(answers[0]), (std::vector<std::string>{"12", "4"})) << Serialized(answers[0]);
    const std::string versions = Serialized(answers[1]);
    EXPECT_NE(versions.find("\"id\":12"), std::string::npos) << versions;
    EXPECT_NE(versions.find("\"operation\":\"remove\""), std::string::npos) << versions;
    for (const auto& answer : answers)
        EXPECT_EQ(answer.at("schema").to_str(), "valid") << Serialized(answer);
}

// A weekly series made through zeep, one date and then the whole series
// removed, the store read after each.
TEST_F(ZeepScheduleService, RepeatingEventAndItsDates)
{
    // Event() always writes a "when", here with empty times. It is taken out again, because the
    // dates and times of a series go into "repeat_info" instead.
    picojson::object event = Event("repeat", "Zeep-weekly", {m_ids["hanako"]}, "", "");
    event.erase("when");
    picojson::object condition;
    // The series falls on Mondays: 2024-04-01 is one, and the 8th and 15th are the dates looked up
    // below. The dates and the times of day are sent apart and without an offset, unlike the times
    // of a single event.
    condition["type"] = picojson::value(std::string("week"));
    condition["week"] = picojson::value(1.0);
    condition["start_date"] = picojson::value(std::string("2024-04-01"));
    condition["end_date"] = picojson::value(std::string("2024-04-29"));
    condition["start_time"] = picojson::value(std::string("09:00:00"));
    condition["end_time"] = picojson::value(std::string("09:30:00"));
    picojson::object info;
    info["condition"] = picojson::value(condition);
    event["repeat_info"] = picojson::value(info);
    const auto added = Run({Schedule("ScheduleAddEvents", Events(event))});
    ASSERT_EQ(added.size(), 1u);
    ASSERT_EQ(Keys(added[0]).size(), 1u) << Serialized(added[0]);
    const std::string id = Keys(added[0])[0];
    // The whole series is found in one row, so it is not stored as one event for each date.
    EXPECT_EQ(StoreCounts(Calendar(), {"Zeep-weekly"}), "ok\n1\n");

    // Builds the removal of one date or of all. The date is left out of the request when it is
    // null: "this" is sent with the day it means, "all" without one.
    auto operation = [&](const char* type, const char* date) {
        picojson::object item;
        item["event_id"] = picojson::value(std::stod(id));
        item["type"] = picojson::value(std::string(type));
        if (date)
            item["date"] = picojson::value(std::string(date));
        picojson::object parameters;
        parameters["operation"] = picojson::value(picojson::array{picojson::value(item)});
        return Schedule("ScheduleRemoveEventsFromRepeatEvent", parameters);
    };
    // Each listing covers a single day in Tokyo, so it can show the series on that date and on no
    // other.
    const Call april8 = Schedule("ScheduleGetEvents", Period("2024-04-08T00:00:00+09:00", "2024-04-09T00:00:00+09:00"));
    const Call april15 =
        Schedule("ScheduleGetEvents", Period("2024-04-15T00:00:00+09:00", "2024-04-16T00:00:00+09:00"));
    // The 8th is read before and after its removal, at places 0 and 2. The 15th at place 3 shows
    // that the rest of the series stayed, and place 5 that nothing is left of it after "all". The
    // kept calls are sent twice unchanged.
    const auto answers = Run({april8, operation("this", "2024-04-08"), april8, april15, operation("all", nullptr),
                              april15});
    ASSERT_EQ(answers.size(), 6u);
    EXPECT_EQ(Keys(answers[0]), std::vector<std::string>{id}) << Serialized(answers[0]);
    // Taking out one date answers with the key of the series itself, which lives on without that
    // day.
    EXPECT_EQ(Keys(answers[1]), std::vector<std::string>{id}) << Serialized(answers[1]);
    EXPECT_EQ(answers[1].at("schema").to_str(), "valid") << Serialized(answers[1]);
    EXPECT_TRUE(Keys(answers[2]).empty()) << Serialized(answers[2]);
    EXPECT_EQ(Keys(answers[3]), std::vector<std::string>{id}) << Serialized(answers[3]);
    EXPECT_EQ(answers[4].count("result"), 1u) << Serialized(answers[4]);
    EXPECT_EQ(answers[4].at("schema").to_str(), "valid") << Serialized(answers[4]);
    EXPECT_TRUE(Keys(answers[5]).empty()) << Serialized(answers[5]);
    // With the whole series removed, its row is gone from the store too.
    EXPECT_EQ(StoreCounts(Calendar(), {"Zeep-weekly"}), "ok\n0\n");
}

}  // namespace
