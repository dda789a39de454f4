// The Message service through lighttpd: thread ids and follow ranges are
// echoed as parsed, and the personal folders' versions are compared with a
// client's copy; the fault of each missing parameter names it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "papi/SoapRequests.h"

using namespace browser_tests;
using namespace soap_requests;

namespace {

// Each test starts with empty personal stores, so a test's first request finds no folders left by
// an earlier one. Requests go through Ask as the user taro.
class MessageService : public LoginThroughLighttpd {
protected:
    void SetUp() override
    {
        LoginThroughLighttpd::SetUp();
        // The iterator throws when data/personal does not exist, so the base SetUp has to run
        // first and leave that directory in place. Its contents are removed, the directory itself
        // stays.
        for (const auto& entry : std::filesystem::directory_iterator(Home() + "/tx5/data/personal"))
            std::filesystem::remove_all(entry.path());
        std::filesystem::create_directories(Home() + "/tx5/module");
        std::ofstream(Home() + "/tx5/module/MyFolder") << "";
    }
    void TearDown() override
    {
        std::filesystem::remove(Home() + "/tx5/module/MyFolder");
        LoginThroughLighttpd::TearDown();
    }
    BrowserAnswer Ask(const std::string& action, const std::string& parameters, const std::string& attributes = "")
    {
        // The clean-up comes before each request, so refusals met earlier cannot affect the login
        // this one carries.
        ForgetFailedLogins();
        Envelope envelope = AsUser("taro", "secret1", action);
        envelope.service = "message";
        envelope.parameters = parameters;
        std::string body = envelope.Text();
        // The envelope writes a plain opening tag of 12 characters, which is swapped for one with
        // the attributes inside. They must begin with a space: " limit=\"1\"" gives <parameters
        // limit="1">. Were the tag missing from the text, replace would throw std::out_of_range.
        body.replace(body.find("<parameters>"), 12, "<parameters" + attributes + ">");
        const auto answers = Browse({Soap(body, "PApiMessage")});
        return answers.empty() ? BrowserAnswer{} : answers[0];
    }
};

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // The search resumes one character after the last hit, so overlapping hits count as well: "aa"
    // occurs twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST_F(MessageService, IdsAndRangesAreEchoedAsParsed)
{
    // Three forms are tried: a plain pair, a pair whose first number is negative, and text that is
    // no id. The last is answered as 0-0 and raises no fault.
    const BrowserAnswer threads = Ask("MessageGetThreadsById", "<thread_id>5-17</thread_id><thread_id>-1-42</thread_id>"
                                                               "<thread_id>junk</thread_id>");
    ASSERT_EQ(threads.error, "") << threads.body;
    EXPECT_NE(threads.body.find("<thread id=\"5-17\"/>\n<thread id=\"-1-42\"/>\n<thread id=\"0-0\"/>"),
              std::string::npos)
        << threads.body;
    const BrowserAnswer follows = Ask("MessageGetFollows", "", " thread_id=\"3-9\" offset=\"10\" limit=\"20\"");
    EXPECT_NE(follows.body.find("<follow_list thread_id=\"3-9\" offset=\"10\" limit=\"20\"/>"), std::string::npos)
        << follows.body;
    const BrowserAnswer profile = Ask("MessageGetProfiles", "", " include_system_profile=\"false\"");
    EXPECT_NE(profile.body.find("<personal_profile include_system_profile=\"false\"/>"), std::string::npos)
        << profile.body;
    EXPECT_NE(Ask("MessageSetProfiles", "").body.find("<returns/>"), std::string::npos);

    // Each row spoils one parameter and names the one the fault must report. An element of another
    // name counts as missing, and the non-numeric limit "many" gets the same code as an absent
    // one.
    const struct {
        const char* action;
        std::string parameters;
        std::string attributes;
        const char* cause;
    } faults[] = {
        {"MessageGetThreadsById", "", "", "thread_id"},
        {"MessageGetThreadsById", "<other>1-2</other>", "", "thread_id"},
        {"MessageGetFollows", "", " offset=\"0\" limit=\"1\"", "thread_id"},
        {"MessageGetFollows", "", " thread_id=\"1-2\" limit=\"1\"", "offset"},
        {"MessageGetFollows", "", " thread_id=\"1-2\" offset=\"0\" limit=\"many\"", "limit"},
        {"MessageGetFolderVersions", "<folder_item version=\"1\"/>", "", "id"},
        {"MessageGetFolderVersions", "<folder_item id=\"1\"/>", "", "version"},
    };
    for (const auto& c : faults) {
        const BrowserAnswer answer = Ask(c.action, c.parameters, c.attributes);
        EXPECT_EQ(answer.error, "19105") << c.action << c.parameters << c.attributes << "\n" << answer.body;
        EXPECT_EQ(ElementText(answer.body, "cause"), c.cause) << c.action << c.parameters << c.attributes;
    }
}

// Without a copy the client is told to add the pseudo folder 1 and the four
// special folders; its copy of folder 1 at version 0 is current, another
// version is modified and an unknown folder removed.
TEST_F(MessageService, FolderVersionsAgainstTheClientsCopy)
{
    const BrowserAnswer first = Ask("MessageGetFolderVersions", "");
    ASSERT_EQ(first.error, "") << first.body;
    // Five is folder 1 plus the four special folders, counted over the whole answer.
    EXPECT_EQ(Occurrences(first.body, "operation=\"add\""), 5u) << first.body;
    EXPECT_NE(first.body.find("<folder_item id=\"1\" version=\"0\" operation=\"add\"/>"), std::string::npos)
        << first.body;
    // The same folders the second time: the special folders were kept.
    const BrowserAnswer second = Ask("MessageGetFolderVersions", "");
    // Comparing whole bodies also fixes the ids, versions and order of the folders, not just their
    // number.
    EXPECT_EQ(second.body, first.body);

    const BrowserAnswer compared = Ask("MessageGetFolderVersions", "<folder_item id=\"1\" version=\"0\"/>"
                                                                   "<folder_item id=\"99999\" version=\"4\"/>");
    // A folder whose copy is current is left out of the answer altogether. The closing quote in
    // the pattern keeps ids such as 11 from matching.
    EXPECT_EQ(compared.body.find("<folder_item id=\"1\" "), std::string::npos) << compared.body;
    EXPECT_NE(compared.body.find("<folder_item id=\"99999\" version=\"4\" operation=\"remove\"/>"), std::string::npos)
        << compared.body;
    EXPECT_EQ(Occurrences(compared.body, "operation=\"add\""), 4u) << compared.body;
    // The client claims version 7 and the answer carries the server's version 0: any difference
    // means modify, even when the client's number is the higher one.
    const BrowserAnswer modified = Ask("MessageGetFolderVersions", "<folder_item id=\"1\" version=\"7\"/>");
    EXPECT_NE(modified.body.find("<folder_item id=\"1\" version=\"0\" operation=\"modify\"/>"), std::string::npos)
        << modified.body;
}

}  // namespace
