// The API as a real client sees it: Python's zeep reads the installation's
// WSDL from lighttpd and calls the actions as a desktop client would, with
// every answer read under zeep's strict schema and checked by xmllint
// against the schema the WSDL carries.
#include <picojson.h>

#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

#include "papi/ZeepCalls.h"

using namespace browser_tests;
using namespace zeep_calls;

namespace {

using ZeepClient = ZeepClientTest;

picojson::object LoginParameters(const std::string& name, const std::string& password)
{
    picojson::object parameters;
    parameters["login_name"] = picojson::value(name);
    parameters["password"] = picojson::value(password);
    picojson::object call;
    call["parameters"] = picojson::value(parameters);
    return call;
}

TEST_F(ZeepClient, UtilActionsThroughTheWsdl)
{
    const Call util{"UtilService", "UtilPort", ""};
    Call login = util, userId = util, token = util, logout = util, afterLogout = util, byHeader = util;
    login.operation = "UtilLogin";
    login.parameters = LoginParameters("hanako", "hana-pw");
    userId.operation = "UtilGetLoginUserId";
    userId.parameters["parameters"] = picojson::value(picojson::object{});
    token.operation = "UtilGetRequestToken";
    token.parameters["parameters"] = picojson::value(picojson::object{});
    logout.operation = "UtilLogout";
    logout.parameters["parameters"] = picojson::value(picojson::object{});
    afterLogout = userId;
    byHeader = userId;
    byHeader.credentials = {"taro", "secret1"};
    Call wrong = byHeader;
    wrong.credentials = {"taro", "wrong"};
    const auto answers = Run({login, userId, token, logout, afterLogout, byHeader, wrong});
    ASSERT_EQ(answers.size(), 7u);
    EXPECT_EQ(Member(answers[0], "cookie").rfind("QVSESSID=", 0), 0u) << Member(answers[0], "cookie");
    EXPECT_EQ(Member(answers[1], "user_id"), m_ids["hanako"]);
    EXPECT_EQ(Member(answers[2], "request_token").size(), 32u) << Member(answers[2], "request_token");
    EXPECT_EQ(answers[3].count("result"), 1u) << picojson::value(answers[3]).serialize();
    // Without the session the request needs credentials.
    EXPECT_EQ(answers[4].at("fault").to_str(), "19102");
    EXPECT_EQ(Member(answers[5], "user_id"), m_ids["taro"]);
    EXPECT_EQ(answers[6].at("fault").to_str(), "19108");
    for (size_t i : {0u, 1u, 2u, 3u, 5u})
        EXPECT_EQ(answers[i].at("schema").to_str(), "valid") << i;
}

// The Base and Schedule services through the same description: a lookup
// and a period's events (an empty schedule) as zeep reads them, checked
// against the schema; a fault keeps its code for zeep too.
TEST_F(ZeepClient, BaseAndScheduleActionsThroughTheWsdl)
{
    std::filesystem::create_directories(Home() + "/tx5/module");
    std::ofstream(Home() + "/tx5/module/Schedule") << "";
    Call users{"BaseService", "BasePort", "BaseGetUsersById"};
    picojson::object ids;
    ids["user_id"] = picojson::value(picojson::array{picojson::value(std::stod(m_ids["taro"])),
                                                     picojson::value(std::stod(m_ids["hanako"]))});
    users.parameters["parameters"] = picojson::value(ids);
    users.credentials = {"hanako", "hana-pw"};
    Call unknown = users;
    picojson::object badIds;
    badIds["user_id"] = picojson::value(picojson::array{picojson::value(999.0)});
    unknown.parameters["parameters"] = picojson::value(badIds);
    Call events{"ScheduleService", "SchedulePort", "ScheduleGetEvents"};
    picojson::object period;
    period["start"] = picojson::value(std::string("2024-03-01T00:00:00Z"));
    period["end"] = picojson::value(std::string("2024-03-08T00:00:00Z"));
    events.parameters["parameters"] = picojson::value(period);
    events.credentials = {"hanako", "hana-pw"};
    const auto answers = Run({users, unknown, events});
    std::filesystem::remove(Home() + "/tx5/module/Schedule");
    ASSERT_EQ(answers.size(), 3u);
    const std::string listed = picojson::value(answers[0]).serialize();
    EXPECT_NE(listed.find("\"key\":" + m_ids["taro"]), std::string::npos) << listed;
    EXPECT_NE(listed.find("\"key\":" + m_ids["hanako"]), std::string::npos) << listed;
    EXPECT_EQ(answers[0].at("schema").to_str(), "valid") << listed;
    EXPECT_EQ(answers[1].at("fault").to_str(), "19106");
    EXPECT_EQ(answers[2].count("result"), 1u) << picojson::value(answers[2]).serialize();
    EXPECT_EQ(answers[2].at("schema").to_str(), "valid") << picojson::value(answers[2]).serialize();
}

}  // namespace
