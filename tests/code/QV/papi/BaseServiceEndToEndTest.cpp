// The Base service through lighttpd: the version lists a client syncs its
// users and groups with, the lookups by id and login name with their
// faults naming the parameter, the application list, and the file
// download that only the administrator may use.
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "TXTools/crypto/PasswordDigest.h"
#include "objects/model/HCollection.h"
#include "objects/store/HSQLiteDatabase.h"
#include "papi/SoapRequests.h"

using namespace browser_tests;
using namespace soap_requests;

namespace {

// The "<tag a="..." b="..."/>" elements of the answer, each as the values of
// the attributes in the order asked, joined by ":".
std::vector<std::string> Elements(const std::string& body, const std::string& tag,
                                  const std::vector<std::string>& attributes)
{
    std::vector<std::string> found;
    const std::regex element("<" + tag + "( [^>]*)/>");
    for (std::sregex_iterator it(body.begin(), body.end(), element), end; it != end; ++it) {
        const std::string inside = (*it)[1];
        std::string joined;
        for (const std::string& name : attributes) {
            std::smatch value;
            const std::regex attribute(" " + name + "=\"([^\"]*)\"");
            joined += (joined.empty() ? "" : ":") + (std::regex_search(inside, value, attribute) ? value[1].str() : "?");
        }
        found.push_back(joined);
    }
    return found;
}

class BaseService : public LoginThroughLighttpd {
protected:
    BrowserAnswer Ask(const std::string& action, const std::string& parameters)
    {
        ForgetFailedLogins();
        Envelope envelope = AsUser("hanako", "hana-pw", action);
        envelope.service = "base";
        envelope.parameters = parameters;
        const auto answers = Browse({Soap(envelope.Text(), "PApiBase")});
        return answers.empty() ? BrowserAnswer{} : answers[0];
    }
};

TEST_F(BaseService, UserVersionsTellWhatToAddModifyAndRemove)
{
    const BrowserAnswer all = Ask("BaseGetUserVersions", "");
    EXPECT_EQ(all.error, "") << all.body;
    const auto added = Elements(all.body, "user_item", {"id", "operation"});
    EXPECT_EQ(added, (std::vector<std::string>{m_ids["taro"] + ":add", m_ids["hanako"] + ":add", m_ids["jiro"] + ":add"}))
        << all.body;
    const auto versions = Elements(all.body, "user_item", {"version"});
    ASSERT_EQ(versions.size(), 3u);
    const std::string taroVersion = versions[0];
    const BrowserAnswer some = Ask("BaseGetUserVersions",
                                   "<user_item id=\"" + m_ids["taro"] + "\" version=\"" + taroVersion + "\"/>"
                                   "<user_item id=\"" + m_ids["hanako"] + "\" version=\"12345\"/>"
                                   "<user_item id=\"999\" version=\"77\"/>");
    EXPECT_EQ(Elements(some.body, "user_item", {"id", "version", "operation"}),
              (std::vector<std::string>{m_ids["jiro"] + ":" + versions[2] + ":add",
                                        m_ids["hanako"] + ":" + versions[1] +
                                            ":modify",
                                        "999:77:remove"}))
        << some.body;
    // A user without personal groups: everything the client holds goes.
    const BrowserAnswer groups = Ask("BaseGetMyGroupVersions", "<my_group_item id=\"3\" version=\"1\"/>");
    EXPECT_EQ(Elements(groups.body, "my_group_item", {"id", "operation"}), (std::vector<std::string>{"3:remove"}))
        << groups.body;
    const BrowserAnswer broken = Ask("BaseGetUserVersions", "<user_item id=\"5\"/>");
    EXPECT_EQ(broken.error, "19105");
    EXPECT_EQ(ElementText(broken.body, "cause"), "version");
}

TEST_F(BaseService, LookupsConfirmOnlyExistingObjects)
{
    const struct {
        const char* action;
        std::string parameters;
        const char* error;
        const char* cause;
        std::vector<std::string> keys;
    } cases[] = {
        {"BaseGetUsersById", "<user_id>" + m_ids["taro"] + "</user_id><user_id>" + m_ids["hanako"] + "</user_id>", "",
         "", {m_ids["taro"], m_ids["hanako"]}},
        {"BaseGetUsersById", "<user_id>" + m_ids["taro"] + "</user_id><user_id>999</user_id>", "19106", "user_id", {}},
        {"BaseGetUsersById", "<user_id>abc</user_id>", "19105", "user_id", {}},
        {"BaseGetUsersById", "", "19105", "user_id", {}},
        {"BaseGetUsersByLoginName", "<login_name>hanako</login_name>", "", "", {m_ids["hanako"]}},
        {"BaseGetUsersByLoginName", "<login_name>nobody</login_name>", "19106", "login_name", {}},
        {"BaseGetOrganizationsById", "<organization_id>1</organization_id>", "19106", "organization_id", {}},
        {"BaseGetMyGroupsById", "<my_group_id>1</my_group_id>", "19106", "my_group_id", {}},
    };
    for (const auto& c : cases) {
        const BrowserAnswer answer = Ask(c.action, c.parameters);
        EXPECT_EQ(answer.error, c.error) << c.action << c.parameters << answer.body;
        EXPECT_EQ(ElementText(answer.body, "cause"), c.cause) << c.action << c.parameters;
        const std::string tag = std::string(c.action) == "BaseGetMyGroupsById"        ? "my_group"
                                : std::string(c.action) == "BaseGetOrganizationsById" ? "organization"
                                                                                       : "user";
        if (!*c.error) {
            EXPECT_EQ(Elements(answer.body, tag, {"key"}), c.keys) << answer.body;
        }
    }
}

TEST_F(BaseService, ApplicationListFollowsTheModuleSwitches)
{
    const BrowserAnswer answer = Ask("BaseGetApplicationInformation", "");
    const auto rows = Elements(answer.body, "application", {"module_id", "available", "url"});
    ASSERT_EQ(rows.size(), 8u) << answer.body;
    EXPECT_EQ(rows[7], "wst.notification:1:");
    EXPECT_EQ(rows[2].rfind("wst.message:0:", 0), 0u) << rows[2];
}

TEST_F(BaseService, FileDownloadIsRefusedToUsers)
{
    const BrowserAnswer answer = Ask("BaseFileDownload", "");
    EXPECT_EQ(answer.error, "19105");
    EXPECT_EQ(ElementText(answer.body, "cause"), "file_id");
    Envelope envelope = AsUser("hanako", "hana-pw", "BaseFileDownload");
    envelope.parameters = "";
    const std::string body = envelope.Text();
    const std::string withId = body.substr(0, body.find("<parameters>")) + "<parameters file_id=\"1\">" +
                               body.substr(body.find("<parameters>") + 12);
    const auto refused = Browse({Soap(withId, "PApiBase")});
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].error, "10103") << refused[0].body;
}

// The system's organizations by their "Version" (0 when it is empty).
TEST_F(BaseService, OrganizationVersionsFollowTheGroupsVersion)
{
    std::vector<std::string> ids;
    {
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Open((Home() + "/tx5/data/quaden.odbx").c_str(), 3, nullptr, 10, nullptr));
        HCollection* groups = InterfaceOf<HCollection>(store.GetObject("Groups"));
        ASSERT_NE(groups, nullptr);
        for (int version : {5, 0}) {
            HPersist* group = store.CreateObject("Group");
            group->SetProperty("Name", ("Org" + std::to_string(version)).c_str());
            if (version)
                group->SetProperty("Version", version);
            groups->Add(group);
            ids.push_back(std::to_string(group->GetID()));
        }
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
    const BrowserAnswer all = Ask("BaseGetOrganizationVersions", "");
    EXPECT_EQ(all.error, "") << all.body;
    EXPECT_EQ(Elements(all.body, "organization_item", {"id", "version", "operation"}),
              (std::vector<std::string>{ids[0] + ":5:add", ids[1] + ":0:add"}))
        << all.body;
    const BrowserAnswer some = Ask("BaseGetOrganizationVersions",
                                   "<organization_item id=\"" + ids[0] + "\" version=\"4\"/>"
                                   "<organization_item id=\"" + ids[1] + "\" version=\"0\"/>"
                                   "<organization_item id=\"9999\" version=\"3\"/>");
    EXPECT_EQ(Elements(some.body, "organization_item", {"id", "version", "operation"}),
              (std::vector<std::string>{ids[0] + ":5:modify", "9999:3:remove"}))
        << some.body;
    const BrowserAnswer broken = Ask("BaseGetOrganizationVersions", "<organization_item version=\"1\"/>");
    EXPECT_EQ(broken.error, "19105");
    EXPECT_EQ(ElementText(broken.body, "cause"), "id");
}

// The administrator's session (a user's login, then the administration's
// password) downloads a stored file in base64; the same user by her
// credentials alone is refused.
TEST_F(BaseService, TheAdministratorDownloadsAStoredFile)
{
    HBasicString<> digest;
    ASSERT_TRUE(MakePasswordDigest(digest, "admin-pw"));
    std::ofstream(Home() + "/tx5/data/admin") << digest.GetText() << ":" << time(nullptr) + 3600 << "\r\n"
                                              << m_ids["hanako"] << "\r\n";
    std::filesystem::create_directories(Home() + "/tx5/file/Quaden");
    std::ofstream(Home() + "/tx5/file/Quaden/3", std::ios::binary) << std::string("ab\0c\xff", 5);
    // The download of a file id in the administrator's session, or by the
    // credentials alone.
    auto download = [&](const std::string& fileID, bool session) {
        Envelope envelope = session ? Envelope() : AsUser("hanako", "hana-pw", "BaseFileDownload");
        envelope.action = "BaseFileDownload";
        envelope.service = "base";
        std::string body = envelope.Text();
        body.replace(body.find("<parameters>"), 12, "<parameters file_id=\"" + fileID + "\">");
        ForgetFailedLogins();
        std::vector<Step> steps;
        if (session)
            steps = {Login("hanako", "hana-pw", "&page=QVIndex"), AdminLogin("admin-pw", "QVIndex")};
        steps.push_back(Soap(body, "PApiBase"));
        const auto answers = Browse(steps);
        EXPECT_EQ(answers.size(), steps.size());
        return answers.empty() ? BrowserAnswer{} : answers.back();
    };
    const BrowserAnswer stored = download("3", true);
    EXPECT_EQ(stored.error, "") << stored.body;
    // "ab\0c\xff" in base64.
    EXPECT_EQ(ElementText(stored.body, "content"), "YWIAY/8=") << stored.body;
    const BrowserAnswer none = download("4", true);
    EXPECT_NE(none.error, "") << none.body;
    EXPECT_EQ(ElementText(none.body, "content"), "");
    const BrowserAnswer credentials = download("3", false);
    EXPECT_EQ(credentials.error, "10103") << credentials.body;
    EXPECT_EQ(ElementText(credentials.body, "content"), "");
    std::filesystem::remove_all(Home() + "/tx5/file/Quaden");
    std::filesystem::remove(Home() + "/tx5/data/admin");
}

// Dates and a code read leniently: a missing or malformed one stays empty.
TEST_F(BaseService, WeathersByLocationEchoTheirParameters)
{
    WritePage("PApiWeatherProbe", "'set $r = $Command.PApi.TXWebSrvGetWeathersByLocation\n"
                                  "start=[$r.StartDate] end=[$r.EndDate] code=[$r.LocationCode]\n");
    const struct {
        const char* attributes;
        const char* expected;
    } cases[] = {
        {" start=\"2024-03-05\" end=\"2024-03-07\" location_code=\"JP-13\"",
         "start=[da.2024.3.5] end=[da.2024.3.7] code=[JP-13]"},
        {" start=\"2024-3-5\" location_code=\"\"", "start=[da.2024.3.5] end=[da.0.0.0] code=[]"},
        {" start=\"soon\" end=\"2024/03/01\"", "start=[da.0.0.0] end=[da.0.0.0] code=[]"},
        {"", "start=[da.0.0.0] end=[da.0.0.0] code=[]"},
    };
    for (const auto& c : cases) {
        ForgetFailedLogins();
        std::string body = AsUser("hanako", "hana-pw", "TXWebSrvGetWeathersByLocation").Text();
        body.replace(body.find("<parameters>"), 12, std::string("<parameters") + c.attributes + ">");
        const auto answers = Browse({Soap(body, "PApiWeatherProbe")});
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].error, "") << answers[0].body;
        EXPECT_NE(answers[0].body.find(c.expected), std::string::npos) << c.attributes << "\n" << answers[0].body;
    }
}

}  // namespace
