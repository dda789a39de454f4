// The Schedule service's reading actions through lighttpd: the module
// switch, the period and its faults, the target rule, and the version list
// against a client's copy.
#include <filesystem>
#include <fstream>
#include <string>

#include "papi/SoapRequests.h"

using namespace browser_tests;
using namespace soap_requests;

namespace {

// Fixture for the reading actions: an empty file named Schedule under tx5/module exists while a
// test runs, and the tests send their requests through Ask.
class ScheduleReading : public LoginThroughLighttpd {
protected:
    void SetUp() override
    {
        LoginThroughLighttpd::SetUp();
        std::filesystem::create_directories(Home() + "/tx5/module");
        // The temporary stream is destroyed at the end of this statement, which closes it, so the
        // empty file is on disk before a test sends its first request.
        std::ofstream(Home() + "/tx5/module/Schedule") << "";
    }
    void TearDown() override
    {
        // remove returns false for a path that is already gone instead of throwing, so a test that
        // has deleted the file itself still tears down normally.
        std::filesystem::remove(Home() + "/tx5/module/Schedule");
        LoginThroughLighttpd::TearDown();
    }
    // attributes go onto the parameters element.
    BrowserAnswer Ask(const std::string& action, const std::string& attributes, const std::string& parameters = "")
    {
        ForgetFailedLogins();
        Envelope envelope = AsUser("hanako", "hana-pw", action);
        envelope.service = "schedule";
        envelope.parameters = parameters;
        std::string body = envelope.Text();
        // The 12 is the length of "<parameters>". Attributes must bring their own leading space: "
        // start=\"x\"" gives <parameters start="x">, and an empty string leaves the tag as it was.
        // If the tag were not in the text, replace would throw std::out_of_range.
        body.replace(body.find("<parameters>"), 12, "<parameters" + attributes + ">");
        const auto answers = Browse({Soap(body, "PApiSchedule")});
        // One request is sent, so the first answer is the one wanted; an empty list gives a
        // default answer instead of an out-of-range index.
        return answers.empty() ? BrowserAnswer{} : answers[0];
    }
};

TEST_F(ScheduleReading, PeriodsAndTheirFaults)
{
    // An empty error marks a row that must succeed. A fault row with an empty cause, such as 10401
    // for an end before its start, expects ElementText to return an empty string.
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
    // The EXPECT macros don't stop the loop, so the streamed action and attributes tell which row
    // failed.
    for (const auto& c : cases) {
        const BrowserAnswer answer = Ask(c.action, c.attributes, c.parameters);
        EXPECT_EQ(answer.error, c.error) << c.action << c.attributes << c.parameters << "\n" << answer.body;
        // Tests the first character: "" starts with the terminator and takes the success branch.
        if (*c.error) {
            EXPECT_EQ(ElementText(answer.body, "cause"), c.cause) << c.action << c.attributes;
        } else {
            // The response name is fixed, so a success row for another action would fail here.
            EXPECT_NE(answer.body.find("<schedule:ScheduleGetEventsResponse><returns>"), std::string::npos)
                << answer.body;
        }
    }
}

TEST_F(ScheduleReading, TheClientsCopyOfAnEmptyPeriodIsRemoved)
{
    const BrowserAnswer answer = Ask("ScheduleGetEventVersions", " start=\"2024-03-01T00:00:00Z\"",
                                     "<event_item id=\"3\" version=\"9\"/><event_item id=\"12\" version=\"1\"/>");
    EXPECT_EQ(answer.error, "") << answer.body;
    // The match is on exact text, so attribute order counts, and the version must come back as the
    // client sent it.
    EXPECT_NE(answer.body.find("<event_item id=\"3\" version=\"9\" operation=\"remove\"/>"), std::string::npos)
        << answer.body;
    EXPECT_NE(answer.body.find("<event_item id=\"12\" version=\"1\" operation=\"remove\"/>"), std::string::npos);
}

TEST_F(ScheduleReading, AnotherCalendarAndTheProfile)
{
    // The login in Ask is hanako, so taro's id makes this a request for another user's calendar.
    const std::string target = "<user id=\"" + m_ids["taro"] + "\"/>";
    const BrowserAnswer other = Ask("ScheduleGetEventsByTarget", " start=\"2024-03-01T00:00:00Z\"", target);
    EXPECT_EQ(other.error, "") << other.body;
    const BrowserAnswer profile = Ask("ScheduleGetProfiles", " include_system_profile=\"true\"");
    EXPECT_NE(profile.body.find("<profile include_system_profile=\"true\"/>"), std::string::npos) << profile.body;
}

TEST_F(ScheduleReading, TheModuleMustBeOn)
{
    // SetUp has created the file, so it must go before Ask. The same request succeeds in
    // PeriodsAndTheirFaults, which ties 19109 to the missing file.
    std::filesystem::remove(Home() + "/tx5/module/Schedule");
    const BrowserAnswer answer = Ask("ScheduleGetEvents", " start=\"2024-03-01T00:00:00Z\"");
    EXPECT_EQ(answer.error, "19109") << answer.body;
}

}  // namespace
