// The Schedule service's follows, series changes by operation, temporary
// event candidates and free-time search through lighttpd: each write read
// back from the stores by Python's sqlite3 (store_texts.py, which checks
// the file, and rows_with_text.py, which finds a follow's object id), each
// refusal leaving every store as it was.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "papi/ScheduleStore.h"
#include "papi/SoapRequests.h"

using namespace browser_tests;
using namespace soap_requests;
using schedule_store::StoreCounts;

namespace {

// The tests add events through Added, read them back by day with ListedOn or by text in the
// stores, and hand their tables of faults to ExpectRefused. Each test ends its texts with a number
// of its own, such as "Plan-71" or "Note-77", so that a search of the stores finds only what that
// test wrote. Keep the number unique when adding a test.
class ScheduleFollowService : public schedule_store::ScheduleServiceTest {
protected:
    // Ask and AskAs both sign a user in, so a caller without a login needs this envelope, which
    // carries no user at all. A run without an answer gives a default BrowserAnswer.
    BrowserAnswer AsGuest(const std::string& action, const std::string& parameters)
    {
        ForgetFailedLogins();
        Envelope guest;
        guest.action = action;
        guest.service = "schedule";
        guest.parameters = parameters;
        const auto answers = Browse({Soap(guest.Text(), "PApiSchedule")});
        return answers.empty() ? BrowserAnswer{} : answers[0];
    }
    std::string Member(const char* account) { return "<member><user id=\"" + m_ids[account] + "\"/></member>"; }
    // Adds one event as hanako and returns its id. An error, or an answer with no key or with
    // several, is recorded as a failure and gives "". ASSERT macros cannot be used in a function
    // that returns a value, so a test that needs the id has to stop itself with ASSERT_NE on the
    // result.
    std::string Added(const std::string& event)
    {
        const BrowserAnswer answer = Ask("ScheduleAddEvents", "", event);
        const std::vector<std::string> keys = Keys(answer.body);
        if (!answer.error.empty() || keys.size() != 1) {
            ADD_FAILURE() << answer.body;
            return "";
        }
        return keys[0];
    }
    // The event keys of an answer, in order.
    static std::vector<std::string> Keys(const std::string& body)
    {
        std::vector<std::string> keys;
        // The key must be the element's first attribute and consist of digits: <event key="12"
        // is_original="1"/> gives "12". Repeated ids are kept, so an answer that pairs a series
        // with itself gives its id twice.
        const std::regex key("<event key=\"(\\d+)\"");
        for (std::sregex_iterator it(body.begin(), body.end(), key), end; it != end; ++it)
            keys.push_back((*it)[1].str());
        return keys;
    }
    // Every store of the installation: a refusal must leave all as they were.
    static std::map<std::string, std::string> Stores()
    {
        // Maps each file's path to its bytes, so two results differ when a file appears,
        // disappears or changes by a single byte.
        std::map<std::string, std::string> stores;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Home() + "/tx5/data"))
            if (entry.is_regular_file())
                stores[entry.path().string()] = FileBytes(entry.path().string());
        return stores;
    }
    // The object ids of the rows of any store that hold the text.
    static std::vector<std::string> RowsWith(const std::string& text)
    {
        std::vector<std::string> ids;
        // The script gets the folder and the text as two lines and answers one id a line. No match
        // means no output and so an empty vector.
        std::string out =
            RunPythonScript(QV_TEST_SOURCE_DIR "/papi/fixtures/rows_with_text.py", Home() + "/tx5/data\n" + text);
        // Only text closed by a line end counts as an id: "12\n15\n" gives 12 and 15, and a tail
        // without a line end is dropped.
        for (size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
            ids.push_back(out.substr(start, end - start));
        return ids;
    }
    // The attributes begin with a space because they are appended straight to an element's name.
    // The day is Tokyo's: 2024-04-09 reaches from 2024-04-08T15:00Z to 2024-04-09T14:59Z.
    std::string Day(const char* day) const
    {
        return std::string(" start=\"") + day + "T00:00:00+09:00\" end=\"" + day + "T23:59:00+09:00\"";
    }
    // The events hanako sees on the day.
    std::vector<std::string> ListedOn(const char* day) { return Keys(Ask("ScheduleGetEvents", Day(day)).body); }

    // One request and the fault it must get. The error is the fault's code and the cause the text
    // of its cause element, "" where none is expected. The attributes stand last with a default
    // because only the free-time search needs them; the rows are filled by position, so a new
    // field belongs at the end.
    struct Refusal {
        std::string user;
        const char* action;
        std::string parameters;
        const char* error;
        const char* cause;
        std::string attributes = "";
    };
    // The stores are read once, before the first row, and compared after each row. Every row must
    // therefore leave them untouched: once one row writes something, all rows after it fail too,
    // and the first message names the culprit.
    void ExpectRefused(const std::vector<Refusal>& cases)
    {
        const auto before = Stores();
        for (const Refusal& c : cases) {
            // Only "taro" is told apart here; any other name in a row is sent as hanako.
            const BrowserAnswer answer = c.user == "taro" ? AskAs("taro", "secret1", c.action, c.attributes, c.parameters)
                                                          : Ask(c.action, c.attributes, c.parameters);
            EXPECT_EQ(answer.error, c.error) << c.user << " " << c.action << c.attributes << c.parameters << "\n"
                                             << answer.body;
            EXPECT_EQ(ElementText(answer.body, "cause"), c.cause) << c.action << c.attributes << c.parameters;
            // Compared inside EXPECT_TRUE so that a failure does not print the bytes of whole
            // stores.
            EXPECT_TRUE(Stores() == before) << "a store changed: " << c.action << c.attributes << c.parameters;
        }
    }
};

TEST_F(ScheduleFollowService, FollowsOnEventsAndOnOneDateOfASeries)
{
    // Taro has to be a member, because he comments on the event as well and an outsider would be
    // refused.
    const std::string both = "<members>" + Member("hanako") + Member("taro") + "</members>";
    const std::string id = Added("<schedule_event event_type=\"normal\" detail=\"Plan-71\">" + both +
                                 "<when><datetime start=\"2024-03-05T10:00:00+09:00\" "
                                 "end=\"2024-03-05T11:00:00+09:00\"/></when></schedule_event>");
    ASSERT_NE(id, "");
    const BrowserAnswer mine =
        Ask("ScheduleAddFollows", "", "<follow event_id=\"" + id + "\" content=\"Note-hanako-71\"/>");
    ASSERT_EQ(mine.error, "") << mine.body;
    // The answer names the event and not the new follow, so the follows themselves are looked for
    // in the stores.
    EXPECT_EQ(Keys(mine.body), std::vector<std::string>{id});
    const BrowserAnswer his =
        AskAs("taro", "secret1", "ScheduleAddFollows", "", "<follow event_id=\"" + id + "\" content=\"Note-taro-71\"/>");
    ASSERT_EQ(his.error, "") << his.body;
    EXPECT_EQ(RowsWith("Note-hanako-71").size(), 1u);
    EXPECT_EQ(RowsWith("Note-taro-71").size(), 1u);

    // 2 April 2024 is a Tuesday, week 2 in this numbering, so the series falls on 2, 9, 16, 23 and
    // 30 April.
    const std::string series = Added("<schedule_event event_type=\"repeat\" detail=\"Weekly-71\"><members>" +
                                     Member("hanako") +
                                     "</members><repeat_info><condition type=\"week\" week=\"2\" "
                                     "start_date=\"2024-04-02\" end_date=\"2024-04-30\" start_time=\"10:00:00\" "
                                     "end_time=\"11:00:00\"/></repeat_info></schedule_event>");
    ASSERT_NE(series, "");
    // A follow cannot hang on one date of a series as such: the date first becomes an event of its
    // own, and that event takes the follow.
    const BrowserAnswer dated = Ask("ScheduleAddFollowsToRepeatEvent", "",
                                    "<follow event_id=\"" + series + "\" date=\"2024-04-09\" content=\"Note-series-71\"/>");
    ASSERT_EQ(dated.error, "") << dated.body;
    // The series' id, then the event the date became, which took the follow.
    const std::regex pair("<event key=\"(\\d+)\" is_original=\"1\"/>\\s*<event key=\"(\\d+)\" is_original=\"0\"/>");
    std::smatch match;
    // The match points into the answer's body, which stays alive as a local to the end of the
    // test; the ids are copied out of it all the same.
    ASSERT_TRUE(std::regex_search(dated.body, match, pair)) << dated.body;
    EXPECT_EQ(match[1].str(), series);
    const std::string detached = match[2].str();
    EXPECT_NE(detached, series);
    // The ninth lists the detached event alone, so the series no longer claims that date, while
    // the sixteenth still belongs to the series.
    EXPECT_EQ(ListedOn("2024-04-09"), std::vector<std::string>{detached});
    EXPECT_EQ(ListedOn("2024-04-16"), std::vector<std::string>{series});
    EXPECT_EQ(RowsWith("Note-series-71").size(), 1u);

    // A follow that would be accepted by itself. It stands before a bad item further down to show
    // that a request is written whole or not at all.
    const std::string follow = "<follow event_id=\"" + id + "\" content=\"Refused-71\"/>";
    // A missing element or attribute gives 19105 with its name as the cause, and an unknown event
    // gives 501. An event of the wrong kind gives 19106: a series for the plain action, an
    // ordinary event for the one that takes a date. Content that is present but empty is a case of
    // its own, 14324, unlike content left out.
    ExpectRefused({
        {"hanako", "ScheduleAddFollows", "", "19105", "follow"},
        {"hanako", "ScheduleAddFollows", "<follow content=\"Refused-71\"/>", "19105", "event_id"},
        {"hanako", "ScheduleAddFollows", "<follow event_id=\"" + id + "\"/>", "19105", "content"},
        {"hanako", "ScheduleAddFollows", "<follow event_id=\"99999\" content=\"Refused-71\"/>", "501", ""},
        {"hanako", "ScheduleAddFollows", "<follow event_id=\"" + series + "\" content=\"Refused-71\"/>", "19106", "id"},
        // A later item's fault: the first follow is not written either.
        {"hanako", "ScheduleAddFollows", follow + "<follow event_id=\"99999\" content=\"Refused-71\"/>", "501", ""},
        {"hanako", "ScheduleAddFollows", "<follow event_id=\"" + id + "\" content=\"\"/>", "14324", ""},
        {"hanako", "ScheduleAddFollowsToRepeatEvent", "", "19105", "follow"},
        {"hanako", "ScheduleAddFollowsToRepeatEvent",
         "<follow event_id=\"" + series + "\" content=\"Refused-71\"/>", "19105", "date"},
        {"hanako", "ScheduleAddFollowsToRepeatEvent",
         "<follow event_id=\"" + series + "\" date=\"someday\" content=\"Refused-71\"/>", "19105", "date"},
        {"hanako", "ScheduleAddFollowsToRepeatEvent", "<follow event_id=\"" + series + "\" date=\"2024-04-16\"/>",
         "19105", "content"},
        {"hanako", "ScheduleAddFollowsToRepeatEvent",
         "<follow event_id=\"" + id + "\" date=\"2024-03-05\" content=\"Refused-71\"/>", "19106", "id"},
        {"hanako", "ScheduleAddFollowsToRepeatEvent",
         "<follow event_id=\"99999\" date=\"2024-03-05\" content=\"Refused-71\"/>", "501", ""},
    });
    // All rows above share this text, so one search shows that none of them reached a store.
    EXPECT_TRUE(RowsWith("Refused-71").empty());
}

// A follow goes by "<event>-<follow>": its writer removes it, another
// member may not, an unknown one is refused; a guest reaches nothing.
TEST_F(ScheduleFollowService, RemovingFollows)
{
    // With taro as a member, his attempt below is refused because he did not write the follow, and
    // not because the event is hidden from him.
    const std::string both = "<members>" + Member("hanako") + Member("taro") + "</members>";
    const std::string id = Added("<schedule_event event_type=\"normal\" detail=\"Plan-72\">" + both +
                                 "<when><date start=\"2024-03-06\"/></when></schedule_event>");
    ASSERT_NE(id, "");
    ASSERT_EQ(Ask("ScheduleAddFollows", "", "<follow event_id=\"" + id + "\" content=\"Note-72\"/>").error, "");
    // Adding a follow does not answer its id, so it is taken from the row that holds the text.
    // Exactly one row has to match for the id to be certain.
    const std::vector<std::string> rows = RowsWith("Note-72");
    ASSERT_EQ(rows.size(), 1u);
    // The event's id and the follow's id joined by a dash, for example "12-34" for follow 34 of
    // event 12.
    const std::string item = "<follow_id>" + id + "-" + rows[0] + "</follow_id>";

    // An item without the dash or with a part that is no number is malformed and gives 19105. A
    // well-formed one fails by what it names: 501 for an unknown event, 14323 for an unknown
    // follow, 14322 for a follow written by someone else.
    ExpectRefused({
        {"hanako", "ScheduleRemoveFollows", "", "19105", "follow_id"},
        {"hanako", "ScheduleRemoveFollows", "<follow_id>" + id + "</follow_id>", "19105", "follow_id"},
        {"hanako", "ScheduleRemoveFollows", "<follow_id>x-1</follow_id>", "19105", "follow_id"},
        {"hanako", "ScheduleRemoveFollows", "<follow_id>99999-" + rows[0] + "</follow_id>", "501", ""},
        {"hanako", "ScheduleRemoveFollows", "<follow_id>" + id + "-99999</follow_id>", "14323", ""},
        {"taro", "ScheduleRemoveFollows", item, "14322", ""},
    });
    // ExpectRefused always signs a user in, so the guest's calls need their own comparison of the
    // stores.
    const auto before = Stores();
    EXPECT_EQ(AsGuest("ScheduleRemoveFollows", item).error, "19102");
    EXPECT_EQ(AsGuest("ScheduleAddFollows", "<follow event_id=\"" + id + "\" content=\"Guest-72\"/>").error, "19102");
    EXPECT_TRUE(Stores() == before);

    // Removed last, because every refusal above needs the follow to be there still.
    const BrowserAnswer removed = Ask("ScheduleRemoveFollows", "", item);
    ASSERT_EQ(removed.error, "") << removed.body;
    EXPECT_TRUE(RowsWith("Note-72").empty());
}

// An event that has follows is removed with them: the message store is
// written too.
TEST_F(ScheduleFollowService, RemovingAnEventTakesItsFollows)
{
    const std::string id = Added("<schedule_event event_type=\"normal\" detail=\"Plan-77\"><members>" +
                                 Member("hanako") + "</members><when><date start=\"2024-03-09\"/></when>"
                                 "</schedule_event>");
    ASSERT_NE(id, "");
    ASSERT_EQ(Ask("ScheduleAddFollows", "", "<follow event_id=\"" + id + "\" content=\"Note-77\"/>").error, "");
    // Shows that the note was stored; without this the empty result at the end would prove
    // nothing.
    ASSERT_EQ(RowsWith("Note-77").size(), 1u);
    const BrowserAnswer removed = Ask("ScheduleRemoveEvents", "", "<event_id>" + id + "</event_id>");
    ASSERT_EQ(removed.error, "") << removed.body;
    // StoreCounts answers "ok" for the file and then one count for each text, here 0 for the
    // event's title. This reads the calendar store only, while RowsWith looks through all stores
    // and so covers the follow as well.
    EXPECT_EQ(StoreCounts(schedule_store::CalendarPath(Home()), {"Plan-77"}), "ok\n0\n");
    EXPECT_TRUE(RowsWith("Note-77").empty());
}

// Taro is no member of hanako's private event nor of her private series:
// for him they are as absent as events that do not exist (501 from the
// lookup by id, 101 from the event's day), so he can neither comment on
// them nor change the series; a guest reaches no action.
TEST_F(ScheduleFollowService, AnotherUsersEventsRefuseFollowsAndChanges)
{
    // Hanako is the only member of both events, and both are private; either one alone would be a
    // different case.
    const std::string hers = "<members>" + Member("hanako") + "</members>";
    const std::string hidden = Added("<schedule_event event_type=\"normal\" detail=\"Private-73\" "
                                     "public_type=\"private\">" + hers +
                                     "<when><date start=\"2024-03-08\"/></when></schedule_event>");
    const std::string series = Added("<schedule_event event_type=\"repeat\" detail=\"Weekly-73\" "
                                     "public_type=\"private\">" + hers +
                                     "<repeat_info><condition type=\"week\" week=\"2\" start_date=\"2024-04-02\" "
                                     "end_date=\"2024-04-30\"/></repeat_info></schedule_event>");
    ASSERT_NE(hidden, "");
    ASSERT_NE(series, "");
    // A complete change of the whole series, moving it to Wednesdays with taro as its member.
    // Nothing is left out, so the refusal is about who asks and not about the form of the request.
    const std::string change = "<operation type=\"all\"><schedule_event event_type=\"repeat\" id=\"" + series +
                               "\" detail=\"Taken-73\">" + "<members>" + Member("taro") +
                               "</members><repeat_info><condition type=\"week\" week=\"3\" "
                               "start_date=\"2024-04-03\"/></repeat_info></schedule_event></operation>";
    ExpectRefused({
        {"taro", "ScheduleAddFollows", "<follow event_id=\"" + hidden + "\" content=\"Taro-73\"/>", "101", ""},
        {"taro", "ScheduleAddFollowsToRepeatEvent",
         "<follow event_id=\"" + series + "\" date=\"2024-04-09\" content=\"Taro-73\"/>", "101", ""},
        {"taro", "ScheduleModifyRepeatEvents", change, "14303", ""},
    });
    // Taken again for the guest, who is outside ExpectRefused; both calls must answer 19102 before
    // the event is looked at.
    const auto before = Stores();
    EXPECT_EQ(AsGuest("ScheduleModifyRepeatEvents", change).error, "19102");
    EXPECT_EQ(AsGuest("ScheduleAddFollows", "<follow event_id=\"" + hidden + "\" content=\"Guest-73\"/>").error,
              "19102");
    EXPECT_TRUE(Stores() == before);
    // Hanako herself may.
    const BrowserAnswer own = Ask("ScheduleAddFollows", "", "<follow event_id=\"" + hidden + "\" content=\"Own-73\"/>");
    EXPECT_EQ(own.error, "") << own.body;
    EXPECT_EQ(RowsWith("Own-73").size(), 1u);
}

// A series changed from an operation's date: one date, the dates from one
// on, and the whole series; each answer pairs the series' id with the
// event that holds the changed dates. The faults come before any change.
TEST_F(ScheduleFollowService, ChangingASeriesByOperation)
{
    // This list is also what the operation helper uses when it is given no other.
    const std::string members = "<members>" + Member("hanako") + "</members>";
    // The one-off event first: one added after a series hides the series
    // from lookups by id (a fault of the event map, reported).
    const std::string normal = Added("<schedule_event event_type=\"normal\">" + members +
                                     "<when><datetime start=\"2024-04-01T10:00:00+09:00\" "
                                     "end=\"2024-04-01T11:00:00+09:00\"/></when></schedule_event>");
    const std::string series = Added("<schedule_event event_type=\"repeat\" detail=\"Weekly-74\">" + members +
                                     "<repeat_info><condition type=\"week\" week=\"2\" start_date=\"2024-04-02\" "
                                     "end_date=\"2024-04-30\" start_time=\"10:00:00\" end_time=\"11:00:00\"/>"
                                     "</repeat_info></schedule_event>");
    ASSERT_NE(series, "");
    // Builds one operation. An empty id leaves the attribute out, and an empty list means hanako's
    // members; to send no members at all, pass "<members/>". The attributes and the condition are
    // inserted as they stand, so their quotes have to be in the text.
    auto operation = [&](const std::string& attributes, const std::string& id, const std::string& detail,
                         const std::string& condition, const std::string& kind = "repeat",
                         const std::string& list = "") {
        return "<operation " + attributes + "><schedule_event event_type=\"" + kind + "\"" +
               (id.empty() ? "" : " id=\"" + id + "\"") + " detail=\"" + detail + "\">" +
               (list.empty() ? members : list) + "<repeat_info><condition " + condition +
               "/></repeat_info></schedule_event></operation>";
    };
    // A valid condition on the same Tuesdays, three hours later than the series. Rows that use it
    // are refused for something else in the operation.
    const std::string weekly = "type=\"week\" week=\"2\" start_date=\"2024-04-02\" end_date=\"2024-04-30\" "
                               "start_time=\"13:00:00\" end_time=\"14:00:00\"";
    // Each row spoils one thing in an otherwise usable operation, so the code belongs to that
    // fault. For example, an end date of 1 April before the start on 2 April gives 10401, and an
    // end time of 11:00 before a start of 12:00 gives 10404. The series must stay unchanged
    // through all rows, as the changes below begin from its first state.
    ExpectRefused({
        {"hanako", "ScheduleModifyRepeatEvents", "", "19105", "operation"},
        {"hanako", "ScheduleModifyRepeatEvents", operation("type=\"all\"", "", "Refused-74", weekly), "19105", "id"},
        {"hanako", "ScheduleModifyRepeatEvents",
         operation("type=\"all\"", series, "Refused-74", weekly, "normal"), "19106", "id"},
        {"hanako", "ScheduleModifyRepeatEvents",
         operation("type=\"all\"", series, "Refused-74", weekly, "repeat", "<members/>"), "14309", ""},
        {"hanako", "ScheduleModifyRepeatEvents", operation("type=\"all\"", series, "Refused-74", "type=\"week\" week=\"2\""),
         "19105", "start_date"},
        {"hanako", "ScheduleModifyRepeatEvents", operation("date=\"2024-04-09\"", series, "Refused-74", weekly), "19105",
         "type"},
        {"hanako", "ScheduleModifyRepeatEvents", operation("type=\"this\"", series, "Refused-74", weekly), "19105",
         "date"},
        {"hanako", "ScheduleModifyRepeatEvents",
         operation("type=\"all\"", series, "Refused-74", "type=\"week\" week=\"2\" start_date=\"2024-04-02\" "
                                                         "end_date=\"2024-04-01\""),
         "10401", ""},
        {"hanako", "ScheduleModifyRepeatEvents",
         operation("type=\"all\"", series, "Refused-74", "type=\"day\" start_date=\"2024-04-02\" "
                                                         "start_time=\"12:00:00\" end_time=\"11:00:00\""),
         "10404", ""},
        {"hanako", "ScheduleModifyRepeatEvents",
         operation("type=\"all\"", series, "Refused-74", "week=\"2\" start_date=\"2024-04-02\""), "19105", "type"},
        // The week number may be left out when changing: then the check
        // refuses it.
        {"hanako", "ScheduleModifyRepeatEvents",
         operation("type=\"all\"", series, "Refused-74", "type=\"1stweek\" start_date=\"2024-04-02\""), "10410", ""},
        {"hanako", "ScheduleModifyRepeatEvents",
         operation("type=\"all\"", series, "Refused-74", "type=\"yearly\" start_date=\"2024-04-02\""), "10409", ""},
        {"hanako", "ScheduleModifyRepeatEvents", operation("type=\"all\"", "99999", "Refused-74", weekly), "501", ""},
        {"hanako", "ScheduleModifyRepeatEvents", operation("type=\"all\"", normal, "Refused-74", weekly), "19106", "id"},
        // The second operation's fault: the first is not made either.
        {"hanako", "ScheduleModifyRepeatEvents",
         operation("type=\"all\"", series, "Refused-74", weekly) + operation("type=\"all\"", "99999", "Refused-74", weekly),
         "501", ""},
    });

    // Returns the series' id and then the id of the event that holds the changed dates. A match
    // has three parts, the whole text and the two ids; without a match the size is 0 and two empty
    // strings come back, which fail the comparison with the series' id.
    auto pairOf = [&](const BrowserAnswer& answer) {
        const std::regex pair("<event key=\"(\\d+)\" is_original=\"1\"/>\\s*<event key=\"(\\d+)\" is_original=\"0\"/>");
        std::smatch match;
        EXPECT_TRUE(std::regex_search(answer.body, match, pair)) << answer.body;
        return match.size() == 3 ? std::pair{match[1].str(), match[2].str()} : std::pair<std::string, std::string>{};
    };
    // The condition still describes the whole run of Tuesdays, but type "this" applies the change
    // to 9 April only.
    const BrowserAnswer one =
        Ask("ScheduleModifyRepeatEvents", "", operation("type=\"this\" date=\"2024-04-09\"", series, "Moved-74", weekly));
    ASSERT_EQ(one.error, "") << one.body;
    const auto [original, moved] = pairOf(one);
    EXPECT_EQ(original, series);
    EXPECT_NE(moved, series);
    // The changed date is an event of its own now, and the next Tuesday still belongs to the
    // series.
    EXPECT_EQ(ListedOn("2024-04-09"), std::vector<std::string>{moved});
    EXPECT_EQ(ListedOn("2024-04-16"), std::vector<std::string>{series});
    // One row for each title: the detached event carries the new one, and the series keeps its
    // own.
    EXPECT_EQ(StoreCounts(schedule_store::CalendarPath(Home()), {"Moved-74", "Weekly-74"}), "ok\n1\n1\n");

    // From the 23rd on a new series on Wednesdays; the old one ends before.
    const BrowserAnswer after = Ask(
        "ScheduleModifyRepeatEvents", "",
        operation("type=\"after\" date=\"2024-04-23\"", series, "Later-74",
                  "type=\"week\" week=\"3\" start_date=\"2024-04-24\" end_date=\"2024-04-30\""));
    ASSERT_EQ(after.error, "") << after.body;
    const auto [sameSeries, later] = pairOf(after);
    // The old series keeps its id for the dates before the 23rd; the changed part gets a new one.
    EXPECT_EQ(sameSeries, series);
    EXPECT_NE(later, series);
    // The 23rd was a Tuesday of the old series and is free now. The new series has a single date,
    // the 24th, as the next Wednesday, 1 May, is past its end. The 16th shows that earlier dates
    // were left alone.
    EXPECT_TRUE(ListedOn("2024-04-23").empty());
    EXPECT_EQ(ListedOn("2024-04-24"), std::vector<std::string>{later});
    EXPECT_EQ(ListedOn("2024-04-16"), std::vector<std::string>{series});

    // The whole series, with "weekday" and no number: accepted when changing.
    const BrowserAnswer all = Ask("ScheduleModifyRepeatEvents", "",
                                  operation("type=\"All\"", series, "Whole-74",
                                            "type=\"weekday\" start_date=\"2024-04-01\" end_date=\"2024-04-05\""));
    ASSERT_EQ(all.error, "") << all.body;
    const auto [whole, holder] = pairOf(all);
    // Both ids are the series' own, because a change of everything is made in place and creates no
    // second event. The type was sent as "All", so its case does not matter.
    EXPECT_EQ(whole, series);
    EXPECT_EQ(holder, series);
    // 3 April is a Wednesday within the new run of working days, 1 to 5 April; before the change
    // the series had no date there.
    EXPECT_EQ(ListedOn("2024-04-03"), std::vector<std::string>{series});
    // A Sunday: empty whichever zone the server keeps (UTC or Tokyo).
    EXPECT_TRUE(ListedOn("2024-04-07").empty());
    // The old title is gone since the whole series took the new one, and no row carries the text
    // of the refused operations.
    EXPECT_EQ(StoreCounts(schedule_store::CalendarPath(Home()), {"Whole-74", "Weekly-74", "Refused-74"}),
              "ok\n1\n0\n0\n");
}

// A temporary event's candidate is named by its set's event and its times;
// these requests name none, and nothing changes.
TEST_F(ScheduleFollowService, CandidatesThatNameNoCandidateAreRefused)
{
    const std::string members = "<members>" + Member("hanako") + "</members>";
    const std::string normal = Added("<schedule_event event_type=\"normal\">" + members +
                                     "<when><datetime start=\"2024-05-01T10:00:00+09:00\" "
                                     "end=\"2024-05-01T11:00:00+09:00\"/></when></schedule_event>");
    ASSERT_NE(normal, "");
    // Begins with a space because it follows an attribute or the element's name directly. The
    // times are exactly those of the ordinary event, so a refusal cannot be blamed on them.
    const std::string times = " start=\"2024-05-01T10:00:00+09:00\" end=\"2024-05-01T11:00:00+09:00\"";
    // Filled in a loop because both actions check their input alike: seven faults for each, then
    // one row for each where they differ, 16 in all.
    std::vector<Refusal> cases;
    for (const char* action : {"ScheduleDetermineTemporaryEvents", "ScheduleRemoveTemporaryEventCandidates"}) {
        cases.push_back({"hanako", action, "", "19105", "candidate"});
        cases.push_back({"hanako", action, "<other/>", "19105", "candidate"});
        cases.push_back({"hanako", action, "<candidate" + times + "/>", "19105", "event_id"});
        // The times are checked one after the other. A missing start or end gives 19105, while a
        // start that is present but unreadable gives 19106, each with the attribute's name as the
        // cause.
        cases.push_back({"hanako", action, "<candidate event_id=\"" + normal + "\" end=\"2024-05-01T11:00:00Z\"/>",
                         "19105", "start"});
        cases.push_back({"hanako", action,
                         "<candidate event_id=\"" + normal + "\" start=\"soon\" end=\"2024-05-01T11:00:00Z\"/>", "19106",
                         "start"});
        cases.push_back({"hanako", action, "<candidate event_id=\"" + normal + "\" start=\"2024-05-01T10:00:00Z\"/>",
                         "19105", "end"});
        // Well formed in every part, so only the lookup of the event can refuse it.
        cases.push_back({"hanako", action, "<candidate event_id=\"99999\"" + times + "/>", "501", ""});
    }
    // An ordinary event is no temporary one and has no candidates.
    cases.push_back({"hanako", "ScheduleRemoveTemporaryEventCandidates",
                     "<candidate event_id=\"" + normal + "\"" + times + "/>", "19106", "event_id"});
    // The same ordinary event is refused with another cause here: withdrawing blames the event's
    // id, fixing blames the candidate.
    cases.push_back({"hanako", "ScheduleDetermineTemporaryEvents",
                     "<candidate event_id=\"" + normal + "\"" + times + "/>", "19106", "candidate"});
    ExpectRefused(cases);
}

// A temporary event made from free times as the schedule's pages make it
// (the draft's members, then one candidate a chosen row): a candidate named
// by its set's event and its times is withdrawn, the set's next candidate
// standing for it once the named event itself goes, and the last one is
// fixed as an ordinary event.
TEST_F(ScheduleFollowService, TemporaryEventCandidatesWithdrawnAndFixed)
{
    const std::string hanako = "<member><user id=\"" + m_ids["hanako"] + "\"/></member>";
    // Three free hours searched for one-hour slots, 01:00 to 04:00 UTC, give three periods:
    // 01:00-02:00, 02:00-03:00 and 03:00-04:00. The search also leaves the rows that the page
    // below picks from by number.
    const BrowserAnswer searched = Ask("ScheduleSearchFreeTimes", " search_time=\"1:00:00\" search_condition=\"and\"",
                                       "<candidate start=\"2024-07-03T01:00:00Z\" end=\"2024-07-03T04:00:00Z\"/>" + hanako);
    ASSERT_EQ(searched.error, "") << searched.body;
    std::vector<std::pair<std::string, std::string>> periods;
    // The times are kept as the answer spells them and sent back unchanged, since a candidate is
    // found by its start and end.
    const std::regex item("<free_time start=\"([^\"]+)\" end=\"([^\"]+)\"/>");
    for (std::sregex_iterator it(searched.body.begin(), searched.body.end(), item), end; it != end; ++it)
        periods.emplace_back((*it)[1].str(), (*it)[2].str());
    // Has to stop the test, because the periods are indexed with 0 to 2 from here on.
    ASSERT_EQ(periods.size(), 3u) << searched.body;

    // The page first takes over the draft's members and then enters the chosen rows. The brackets
    // around the id make an empty result visible as "[]", which the pattern below does not accept.
    WritePage("TempEntry6680", "'$x = $Command.Calendar.AdjustDraftMembers\n'$id = $Command.Calendar.EntryFreeTime\n"
                               "<p id=\"made\">[$id]</p>\n");
    // Login and post go in one run so that the post is made in the session the login opened. The
    // form carries no times, only the row numbers 0, 1 and 2 of the search before it.
    const auto made = Browse({Login("hanako", "hana-pw", "&page=QVIndex"),
                              Posted("page=TempEntry6680&sUID=" + m_ids["hanako"] +
                                         "&ChooseDates=0&ChooseDates=1&ChooseDates=2&Temporary=1&Private=1&Detail=Temp-76",
                                     "?page=TempEntry6680")});
    // Removed before the first assertion, so that a failing test does not leave its page in the
    // installation.
    std::filesystem::remove(Home() + "/tx5/page/TempEntry6680.html");
    ASSERT_EQ(made.size(), 2u);
    std::smatch found;
    ASSERT_TRUE(std::regex_search(made[1].body, found, std::regex("<p id=\"made\">\\[(\\d+)\\]</p>"))) << made[1].body;
    // The id of the set's first event, which stands for the candidate in the first period and for
    // the set as a whole.
    const std::string set = found[1].str();
    const std::string calendar = schedule_store::CalendarPath(Home());
    // Names candidate k of a set by the times of period k, where k is 0, 1 or 2. Start and end
    // have to belong together: one of the refused rows takes the start of the first period with
    // the end of the second, and no candidate matches it.
    auto candidate = [&](const std::string& id, size_t k) {
        return "<candidate event_id=\"" + id + "\" start=\"" + periods[k].first + "\" end=\"" + periods[k].second +
               "\"/>";
    };
    // Times no candidate has: refused, nothing changes.
    ExpectRefused({
        {"hanako", "ScheduleDetermineTemporaryEvents",
         "<candidate event_id=\"" + set + "\" start=\"2024-07-03T06:00:00Z\" end=\"2024-07-03T07:00:00Z\"/>", "19106",
         "candidate"},
        {"hanako", "ScheduleRemoveTemporaryEventCandidates",
         "<candidate event_id=\"" + set + "\" start=\"" + periods[0].first + "\" end=\"" + periods[1].second + "\"/>",
         "19106", "candidate"},
        // Her private set shows taro no temporary event to withdraw from.
        {"taro", "ScheduleRemoveTemporaryEventCandidates", candidate(set, 1), "19106", "event_id"},
        {"taro", "ScheduleDetermineTemporaryEvents", candidate(set, 1), "19106", "candidate"},
    });

    // The second candidate goes; the set's event still stands for it.
    const BrowserAnswer second = Ask("ScheduleRemoveTemporaryEventCandidates", "", candidate(set, 1));
    ASSERT_EQ(second.error, "") << second.body;
    // The set keeps its id because its own event was not the one withdrawn. Of the three rows with
    // this title two remain.
    EXPECT_EQ(Keys(second.body), std::vector<std::string>{set});
    EXPECT_EQ(StoreCounts(calendar, {"Temp-76"}), "ok\n2\n");
    // The set's own event goes: the remaining candidate answers for the set.
    const BrowserAnswer first = Ask("ScheduleRemoveTemporaryEventCandidates", "", candidate(set, 0));
    ASSERT_EQ(first.error, "") << first.body;
    // Copied, as this id replaces the old one in every request from here on.
    const std::vector<std::string> standing = Keys(first.body);
    ASSERT_EQ(standing.size(), 1u) << first.body;
    // A new id must stand for the set. Zero is excluded as well, since it would also differ from
    // the old id without naming an event.
    EXPECT_NE(standing[0], set);
    EXPECT_NE(standing[0], "0");
    EXPECT_EQ(StoreCounts(calendar, {"Temp-76"}), "ok\n1\n");

    // The third period is the only candidate left, and it is now addressed by its own id instead
    // of the set's first one.
    const BrowserAnswer fixed = Ask("ScheduleDetermineTemporaryEvents", "", candidate(standing[0], 2));
    ASSERT_EQ(fixed.error, "") << fixed.body;
    // Fixing turns the candidate into an ordinary event in place, so its id does not change.
    EXPECT_EQ(Keys(fixed.body), standing);
    // An ordinary event now: listed by id, no candidate to withdraw.
    EXPECT_EQ(Ask("ScheduleGetEventsById", "", "<event_id>" + standing[0] + "</event_id>").error, "");
    // The cause is the event's id, the same answer any ordinary event gets when a candidate is to
    // be withdrawn from it.
    ExpectRefused({{"hanako", "ScheduleRemoveTemporaryEventCandidates", candidate(standing[0], 2), "19106",
                    "event_id"}});
}

// The free-time search: hanako is busy 10:00-11:00 on 1 July; the periods
// answered lie inside the candidates and miss her event; the faults of the
// request change nothing.
TEST_F(ScheduleFollowService, FreeTimesWithinTheCandidates)
{
    const std::string members = "<members>" + Member("hanako") + "</members>";
    // The id itself is not needed, only the certainty that the event was stored; without it the
    // whole morning would be free.
    ASSERT_NE(Added("<schedule_event event_type=\"normal\" detail=\"Busy-75\">" + members +
                    "<when><datetime start=\"2024-07-01T10:00:00+09:00\" end=\"2024-07-01T11:00:00+09:00\"/></when>"
                    "</schedule_event>"),
              "");
    const std::string hanako = "<member><user id=\"" + m_ids["hanako"] + "\"/></member>";
    // Three hours in Tokyo, 00:00 to 03:00 UTC, with the busy hour in the middle.
    const std::string morning = "<candidate start=\"2024-07-01T09:00:00+09:00\" end=\"2024-07-01T12:00:00+09:00\"/>";
    // Joins each period as "start/end", so that one comparison covers both times and the order of
    // the periods.
    auto periods = [](const std::string& body) {
        std::vector<std::string> out;
        const std::regex item("<free_time start=\"([^\"]+)\" end=\"([^\"]+)\"/>");
        for (std::sregex_iterator it(body.begin(), body.end(), item), end; it != end; ++it)
            out.push_back((*it)[1].str() + "/" + (*it)[2].str());
        return out;
    };
    // One-hour slots from 09:00 to 12:00 would be three; the one at 10:00 falls on her event and
    // is left out.
    const BrowserAnswer free =
        Ask("ScheduleSearchFreeTimes", " search_time=\"1:00:00\" search_condition=\"and\"", morning + hanako);
    ASSERT_EQ(free.error, "") << free.body;
    // In UTC: 09:00-10:00 and 11:00-12:00 in Tokyo.
    EXPECT_EQ(periods(free.body),
              (std::vector<std::string>{"2024-07-01T00:00:00Z/2024-07-01T01:00:00Z", "2024-07-01T02:00:00Z/2024-07-01T03:00:00Z"}))
        << free.body;

    // Seven free hours cut into half hours: more than ten, ten answered.
    // (The hours lie within one day in the server's zone, UTC or Tokyo.)
    const BrowserAnswer day = Ask("ScheduleSearchFreeTimes", " search_time=\"0:30:00\" search_condition=\"OR\"",
                                  "<candidate start=\"2024-07-02T01:00:00Z\" end=\"2024-07-02T08:00:00Z\"/>" + hanako);
    ASSERT_EQ(day.error, "") << day.body;
    // 01:00 to 08:00 UTC holds 14 half hours, and the answer stops at ten. The condition was sent
    // as "OR", so upper case is accepted too.
    EXPECT_EQ(periods(day.body).size(), 10u) << day.body;

    // The last text of each row holds the request's attributes, where the search time and the
    // condition are given. "1:00" is refused because the seconds are missing. A condition left out
    // and an unknown one get the same fault, 19106, unlike a missing search time, which gives
    // 19105. Without a member the search is refused with 14309.
    ExpectRefused({
        {"hanako", "ScheduleSearchFreeTimes", morning + hanako, "19105", "search_time",
         " search_condition=\"and\""},
        {"hanako", "ScheduleSearchFreeTimes", morning + hanako, "19105", "search_time",
         " search_time=\"1:00\" search_condition=\"and\""},
        {"hanako", "ScheduleSearchFreeTimes", hanako, "19105", "candidate",
         " search_time=\"1:00:00\" search_condition=\"and\""},
        {"hanako", "ScheduleSearchFreeTimes", "<candidate end=\"2024-07-01T12:00:00+09:00\"/>" + hanako, "19105",
         "start", " search_time=\"1:00:00\" search_condition=\"and\""},
        {"hanako", "ScheduleSearchFreeTimes",
         "<candidate start=\"tomorrow\" end=\"2024-07-01T12:00:00+09:00\"/>" + hanako, "19106", "start",
         " search_time=\"1:00:00\" search_condition=\"and\""},
        {"hanako", "ScheduleSearchFreeTimes", "<candidate start=\"2024-07-01T09:00:00+09:00\"/>" + hanako, "19105",
         "end", " search_time=\"1:00:00\" search_condition=\"and\""},
        {"hanako", "ScheduleSearchFreeTimes", morning, "14309", "", " search_time=\"1:00:00\" search_condition=\"and\""},
        {"hanako", "ScheduleSearchFreeTimes", morning + hanako, "19106", "condition", " search_time=\"1:00:00\""},
        {"hanako", "ScheduleSearchFreeTimes", morning + hanako, "19106", "condition",
         " search_time=\"1:00:00\" search_condition=\"xor\""},
    });
}

}  // namespace

namespace {

// Two overlapping candidates: each free slot comes once, in the order the
// candidates select them (the first candidate's slots, then the second's
// that the first did not hold), as the two searches alone answer.
TEST_F(ScheduleFollowService, ASlotInsideTwoCandidatesComesOnce)
{
    const std::string hanako = "<member><user id=\"" + m_ids["hanako"] + "\"/></member>";
    // In Tokyo the first candidate covers 09:00 to 11:00 and the second 10:00 to 12:00. One-hour
    // slots give 09:00 and 10:00 for the first, 10:00 and 11:00 for the second, so 10:00 is the
    // slot they share.
    const std::string first = "<candidate start=\"2024-07-03T09:00:00+09:00\" end=\"2024-07-03T11:00:00+09:00\"/>";
    const std::string second = "<candidate start=\"2024-07-03T10:00:00+09:00\" end=\"2024-07-03T12:00:00+09:00\"/>";
    // Runs one search as hanako and returns its periods as "start/end" in the order answered. An
    // error is recorded without stopping, because a lambda that returns a value cannot use ASSERT.
    auto slots = [&](const std::string& candidates) {
        const BrowserAnswer answer =
            Ask("ScheduleSearchFreeTimes", " search_time=\"1:00:00\" search_condition=\"and\"", candidates + hanako);
        EXPECT_EQ(answer.error, "") << answer.body;
        std::vector<std::string> out;
        const std::regex item("<free_time start=\"([^\"]+)\" end=\"([^\"]+)\"/>");
        for (std::sregex_iterator it(answer.body.begin(), answer.body.end(), item), end; it != end; ++it)
            out.push_back((*it)[1].str() + "/" + (*it)[2].str());
        return out;
    };
    std::vector<std::string> expected = slots(first);
    // Appends only the slots the first search did not give, which keeps the order of first
    // appearance: 09:00, 10:00, 11:00 and not 09:00, 10:00, 10:00, 11:00.
    for (const std::string& slot : slots(second)) {
        if (std::find(expected.begin(), expected.end(), slot) == expected.end())
            expected.push_back(slot);
    }
    // Two empty lists would compare equal, so the searches must have found something before the
    // comparison means anything.
    ASSERT_GE(expected.size(), 2u);
    const std::vector<std::string> both = slots(first + second);
    EXPECT_EQ(both, expected);
    // 10:00-11:00 in Tokyo lies inside both candidates.
    EXPECT_EQ(std::count(both.begin(), both.end(), "2024-07-03T01:00:00Z/2024-07-03T02:00:00Z"), 1) << both.size();
}

}  // namespace
