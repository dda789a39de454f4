// The personal settings' default pages behind a real lighttpd: a user who
// logs in changes his password on PersonalPassword (only with the current
// one and only from its form; his other sessions and login cookies end),
// his settings and profile on PersonalSettings, and his drafts, marks and
// saved searches on PersonalDrafts. Each run is checked by the stores
// afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../program/LoginBrowser.h"

namespace browser_tests {
namespace {

class PersonalPages : public LoginThroughLighttpd {
protected:
    static std::string Change(const std::string& current, const std::string& password)
    {
        return "page=PersonalPassword&Do=Change&rw=1&Current=" + current + "&Password=" + password + "&Retype=" + password;
    }
};

TEST_F(PersonalPages, ThePasswordChangesWithTheCurrentOneAndEndsTheOtherLogins)
{
    // Login cookies on, so that the other browser keeps one.
    WriteStore({{"Enable", 1}, {"Mode", 0}, {"Expire", 60}});
    const auto other = Browse({Login("hanako", "hana-pw", "&page=Members")});
    ASSERT_EQ(other.size(), 1u);
    ASSERT_TRUE(Shows(other[0], "member [hanako]")) << other[0].body;
    const std::string otherSession = other[0].cookies.at("QVSESSID");
    const std::string otherCookie = other[0].cookies.at("TX_CLOGIN");

    Step session = Get("Members");
    session.set = {{"QVSESSID", otherSession}};
    Step cookie = Get("Members");
    cookie.set = {{"TX_CLOGIN", otherCookie}};
    for (const Step& step : {session, cookie}) {
        const auto answers = Browse({step});
        ASSERT_EQ(answers.size(), 1u);
        ASSERT_TRUE(Shows(answers[0], "member [hanako]")) << "before the change: " << answers[0].body;
    }

    const struct {
        const char* name;
        Step step;
        const char* error;
    } refused[] = {
        {"a link", {"GET", "?" + Change("hana-pw", "new-pw-77")}, "14011"},
        {"a form without the key", {"POST", "", Change("hana-pw", "new-pw-77")}, "14011"},
        {"no current password", Posted("page=PersonalPassword&Do=Change&rw=1&Password=new-pw-77&Retype=new-pw-77",
                                       "?page=PersonalPassword"),
         "10202"},
        {"a wrong current password", Posted(Change("wrong", "new-pw-77"), "?page=PersonalPassword"), "10202"},
        {"a retype that differs",
         Posted("page=PersonalPassword&Do=Change&rw=1&Current=hana-pw&Password=new-pw-77&Retype=new-pw-78",
                "?page=PersonalPassword"),
         "10203"},
    };
    for (const auto& attempt : refused) {
        const auto answers = Browse({Login("hanako", "hana-pw", "&page=Members"), attempt.step});
        ASSERT_EQ(answers.size(), 2u) << attempt.name;
        const std::string& body = answers[1].body;
        EXPECT_TRUE(answers[1].error == attempt.error ||
                    body.find(std::string("Error code: ") + attempt.error) != std::string::npos)
            << attempt.name << ": " << answers[1].error << " " << body;
        EXPECT_FALSE(Shows(answers[1], "Password changed")) << attempt.name;
        EXPECT_TRUE(VerifyPasswordDigest("hana-pw", StoredDigest("hanako").c_str())) << attempt.name;
    }

    const auto changed = Browse({Login("hanako", "hana-pw", "&page=Members"), Get("PersonalPassword"),
                                 Posted(Change("hana-pw", "new-pw-77"), "?page=PersonalPassword"), Get("Members")});
    ASSERT_EQ(changed.size(), 4u);
    EXPECT_TRUE(Shows(changed[1], "<span id=\"account\">hanako</span>")) << changed[1].body;
    EXPECT_TRUE(Shows(changed[2], "<p id=\"done\">Password changed</p>")) << changed[2].body;
    EXPECT_TRUE(Shows(changed[3], "member [hanako]")) << "the changing session stays: " << changed[3].body;
    EXPECT_TRUE(VerifyPasswordDigest("new-pw-77", StoredDigest("hanako").c_str()));

    // The other browser's session and its login cookie log nobody in now.
    for (const Step& step : {session, cookie}) {
        const auto answers = Browse({step});
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_TRUE(Shows(answers[0], "<h1>Login</h1>")) << answers[0].body;
    }
    const auto again = Browse({Login("hanako", "hana-pw", "&page=Members"), Login("hanako", "new-pw-77",
                                                                                 "&page=Members")});
    ASSERT_EQ(again.size(), 2u);
    EXPECT_FALSE(Shows(again[0], "member [hanako]")) << "the old password is refused";
    EXPECT_TRUE(Shows(again[1], "member [hanako]")) << again[1].body;
}

} // namespace
} // namespace browser_tests
