// Requests that another site can make a logged-in browser send, through a
// real lighttpd: links and forms without the session's form key change no
// password, a password change needs the current password outside the
// password-age page of the login, and a login needs the login form's token
// and never takes the password from the URL.
#include "LoginBrowser.h"

using namespace browser_tests;

namespace {

// Has no leading "&", so whatever stands before it must end with one. The text serves both as a
// URL query and as a form body, and its password is the one the tests verify after an accepted
// change.
constexpr const char* kNewPassword = "Password=evil-pw12&Retype=evil-pw12";

// One row of a table: the step is sent in the middle or at the end of a fresh browser run, and the
// name labels its failures.
struct Attempt {
    const char* name;
    Step step;
    // The refusal's code; empty: only that nothing changed.
    const char* error;
};

// The code of a refusal: the error header, or, where a GET's header block
// was out before the refusal, the code the error page shows.
std::string Refusal(const BrowserAnswer& answer)
{
    if (!answer.error.empty())
        return answer.error;
    const size_t at = answer.body.find("Error code: ");
    // 12 is the length of "Error code: ". For "Error code: 14011<" at position 0 the "<" is at 17,
    // so 17 - 0 - 12 = 5 characters remain: "14011". A page without the phrase gives an empty
    // string.
    return at == std::string::npos ? "" : answer.body.substr(at + 12, answer.body.find('<', at) - at - 12);
}

} // namespace

// Adds small pages that call the password commands, and writes and reads the administrator's
// password file directly, so the tests can compare what is stored with what the browser was told.
class AccountSecurityThroughLighttpd : public LoginThroughLighttpd {
protected:
    void SetUp() override
    {
        LoginThroughLighttpd::SetUp();
        // The word after the command is what the test looks for once a change was accepted.
        WritePage("PasswordChange", "'$x = $COMMAND.Personal.ChangePassword \"\"\nchanged\n");
        WritePage("AdminPage", "'$x = $System.Access \"Admin\"\nadmin page\n");
        WritePage("AdminChange", "'$x = $COMMAND.System.ChangeAdminPassword \"\"\nchanged\n");
    }
    // The base fixture's tests may run next, so the administrator file does not outlive a test; a
    // test that needs one writes it itself.
    void TearDown() override { std::filesystem::remove(Home() + "/tx5/data/admin"); }

    // hanako may enter the administration; the password was set daysAgo.
    void WriteAdminFile(int daysAgo)
    {
        HBasicString<> digest;
        ASSERT_TRUE(MakePasswordDigest(digest, "admin-pw"));
        // The first line is digest, colon and time of setting, the second the id of the permitted
        // member. The added hour keeps the age just under the full days: 1 gives 82800 seconds, or
        // 23 hours.
        std::ofstream(Home() + "/tx5/data/admin") << digest.GetText() << ":" << time(nullptr) - daysAgo * 86400 + 3600
                                                  << "\r\n" << m_ids["hanako"] << "\r\n";
    }
    std::string AdminDigest()
    {
        // The digest ends at the first colon, matching the layout WriteAdminFile produces.
        const std::string file = FileBytes(Home() + "/tx5/data/admin");
        return file.substr(0, file.find(':'));
    }
    static Step Link(const std::string& query) { return {"GET", query}; }
    // Works on a copy of the step: the form's body and method stay, and only the URL gains the
    // query.
    static Step WithQuery(Step step, const std::string& query)
    {
        step.query = query;
        return step;
    }
};

TEST_F(AccountSecurityThroughLighttpd, AUserPasswordChangesOnlyByItsFormWithTheCurrentPassword)
{
    const std::string agePage = std::string("page=PersonalPasswordAlert&Change=1&") + kNewPassword;
    const std::string ownPage = std::string("page=PasswordChange&rw=1&") + kNewPassword;
    // In this table 14011 answers a request without the form key, even with the right current
    // password. 10202 answers one that came from a form but lacks a correct current password.
    const Attempt attempts[] = {
        {"a link", Link("?" + agePage + "&rw=1"), "14011"},
        {"a link with the current password", Link("?" + ownPage + "&Current=hana-pw"), "14011"},
        {"a link below the program", Link("/oauth?" + agePage), ""},
        {"a form without the key", {"POST", "", ownPage + "&Current=hana-pw"}, "14011"},
        {"the age page outside the login's", Posted(agePage, "?page=Form"), "10202"},
        {"no current password", Posted(ownPage, "?page=Form"), "10202"},
        {"a wrong current password", Posted(ownPage + "&Current=wrong", "?page=Form"), "10202"},
    };
    for (const Attempt& attempt : attempts) {
        // Each attempt logs in afresh, and the closing request for Members shows whether the
        // session survived the refusal.
        const auto answers = Browse({Login("hanako", "hana-pw", "&page=QVIndex"), attempt.step, Get("Members")});
        ASSERT_EQ(answers.size(), 3u) << attempt.name;
        if (*attempt.error) {
            EXPECT_EQ(Refusal(answers[1]), attempt.error) << attempt.name << ": " << answers[1].body;
        }
        // Checks the stored digest against the old password, so a change that went through despite
        // an error answer would still be noticed.
        EXPECT_TRUE(VerifyPasswordDigest("hana-pw", StoredDigest("hanako").c_str())) << attempt.name;
        EXPECT_TRUE(Shows(answers[2], "member [hanako]")) << attempt.name << ": the login stays";
    }

    // The accepted change comes last because it replaces the password that every attempt above
    // logs in with.
    const auto changed = Browse(
        {Login("hanako", "hana-pw", "&page=QVIndex"), Posted(ownPage + "&Current=hana-pw", "?page=Form")});
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_TRUE(Shows(changed[1], "changed")) << changed[1].body;
    EXPECT_TRUE(VerifyPasswordDigest("evil-pw12", StoredDigest("hanako").c_str()));
}

TEST_F(AccountSecurityThroughLighttpd, TheAdministratorPasswordChangesOnlyByItsFormWithTheCurrentPassword)
{
    // A password one day old lets the administrator login reach AdminPage instead of the expiry
    // page.
    WriteAdminFile(1);
    // The whole file is kept, so a changed time or member id counts as a change just like a new
    // digest.
    const std::string before = FileBytes(Home() + "/tx5/data/admin");
    const std::string agePage = std::string("page=SystemPasswordAlert&Change=1&") + kNewPassword;
    const std::string ownPage = std::string("page=AdminChange&") + kNewPassword;
    const Attempt attempts[] = {
        {"a link to the age page", Link("?" + agePage), "14011"},
        {"a link with the current password", Link("?" + ownPage + "&Current=admin-pw"), "14011"},
        {"a form without the key", {"POST", "", ownPage + "&Current=admin-pw"}, "14011"},
        {"the age page outside the login's", Posted(agePage, "?page=Form"), "10202"},
        {"the expired page outside the login's",
         Posted(std::string("page=SystemPasswordExpired&Change=1&") + kNewPassword, "?page=Form"), "10202"},
    };
    for (const Attempt& attempt : attempts) {
        const auto answers = Browse({Login("hanako", "hana-pw", "&page=QVIndex"), AdminLogin("admin-pw", "AdminPage"),
                                     attempt.step});
        ASSERT_EQ(answers.size(), 3u) << attempt.name;
        // Shows that the administration was open before the attempt, so the refusal is not merely
        // that of a missing administrator login.
        EXPECT_TRUE(Shows(answers[1], "admin page")) << attempt.name << ": " << answers[1].body;
        EXPECT_EQ(Refusal(answers[2]), attempt.error) << attempt.name << ": " << answers[2].body;
        EXPECT_EQ(FileBytes(Home() + "/tx5/data/admin"), before) << attempt.name;
    }
}

// The password-age page right after the login takes the new password
// without the current one, but only from its own form.
TEST_F(AccountSecurityThroughLighttpd, TheChangeOnTheAgePageOfTheLoginNeedsItsForm)
{
    const int32_t expiredAt = static_cast<int32_t>(time(nullptr)) - 40 * 86400;
    // The third argument puts the expiry 40 days into the past, so taro's login lands on the
    // expiry page although he asked for Members.
    WriteStore({}, true, expiredAt);
    const std::string change = std::string("page=PersonalPasswordExpired&Change=1&") + kNewPassword;
    const auto user = Browse({Login("taro", "secret1", "&page=Members"), Link("?" + change + "&rw=1"),
                              {"POST", "", change}, Get("Members")});
    ASSERT_EQ(user.size(), 4u);
    EXPECT_TRUE(Shows(user[0], "Your password has expired")) << user[0].body;
    EXPECT_EQ(Refusal(user[1]), "14011");
    EXPECT_EQ(user[2].error, "14011");
    // Asking for Members still leads to the expiry page: neither refused request lifted the
    // expiry.
    EXPECT_TRUE(Shows(user[3], "Your password has expired")) << user[3].body;
    EXPECT_TRUE(VerifyPasswordDigest("secret1", StoredDigest("taro").c_str()));

    // The store is written again without an expiry, so that hanako's own login passes and only the
    // administrator password, 40 days old, is expired.
    WriteStore({}, true);
    WriteAdminFile(40);
    const std::string before = FileBytes(Home() + "/tx5/data/admin");
    const std::string adminChange = std::string("page=SystemPasswordExpired&Change=1&") + kNewPassword;
    // All five steps share one browser. The same change is refused as a link and as a bare post,
    // then accepted from a form without any current password, because this login is still at its
    // expiry page.
    const auto admin = Browse({Login("hanako", "hana-pw", "&page=QVIndex"), AdminLogin("admin-pw", "AdminPage"),
                               Link("?" + adminChange), {"POST", "", adminChange}, Posted(adminChange, "?page=Form")});
    ASSERT_EQ(admin.size(), 5u);
    EXPECT_TRUE(Shows(admin[1], "The administrator password has expired")) << admin[1].body;
    EXPECT_EQ(Refusal(admin[2]), "14011");
    EXPECT_EQ(admin[3].error, "14011");
    EXPECT_NE(FileBytes(Home() + "/tx5/data/admin"), before);
    EXPECT_TRUE(VerifyPasswordDigest("evil-pw12", AdminDigest().c_str()));
}

// A password login comes only from a login form of this browser: another
// site can neither send a password in a link nor post its own token.
TEST_F(AccountSecurityThroughLighttpd, APasswordLoginNeedsTheLoginFormOfThisBrowser)
{
    WriteAdminFile(1);
    // A separate Browse call acts as another browser, whose login form supplies the foreign token.
    const auto attacker = Browse({Get("Login")});
    ASSERT_EQ(attacker.size(), 1u);
    const std::string& page = attacker[0].body;
    const size_t at = page.find("name=\"csrf_ticket\" value=\"");
    ASSERT_NE(at, std::string::npos) << page;
    // 26 is the length of the searched text name="csrf_ticket" value=", so the copy starts at the
    // token itself and takes its 32 characters.
    const std::string foreignToken = page.substr(at + 26, 32);
    // Leaves the password out, so each attempt can put it in the URL or in the body.
    const std::string login = "_System=Login&_Login=1&_Account=taro&page=Members";
    // A password in the URL gives 10101, even when the rest comes from a proper form; a password
    // in the body with a missing or foreign token gives 14011.
    const Attempt attempts[] = {
        {"a link", Link("?" + login + "&Password=secret1"), "10101"},
        {"a password in the URL of the form", WithQuery(Posted(login, "?page=Login"), "?Password=secret1"), "10101"},
        {"a form without the token", {"POST", "", login + "&Password=secret1"}, "14011"},
        {"another browser's token", {"POST", "", login + "&Password=secret1&csrf_ticket=" + foreignToken}, "14011"},
    };
    for (const Attempt& attempt : attempts) {
        // The browser first loads the login form itself, so the foreign token is tried in a
        // browser that has been given its own form.
        const auto answers = Browse({Get("Login"), attempt.step, Get("Members")});
        ASSERT_EQ(answers.size(), 3u) << attempt.name;
        EXPECT_EQ(Refusal(answers[1]), attempt.error) << attempt.name << ": " << answers[1].body;
        // Members still answers with the login form, so the attempt opened no session.
        EXPECT_TRUE(Shows(answers[2], "<h1>Login</h1>")) << attempt.name << ": " << answers[2].body;
    }

    // The administrator login follows the same split between link and bare post, here tried by a
    // user who is already logged in.
    const Attempt adminAttempts[] = {
        {"a link", Link("?_System=Admin&_SystemMethod=post&Password=admin-pw&page=AdminPage"), "10101"},
        {"a form without the token", {"POST", "", "_System=Admin&_SystemMethod=post&Password=admin-pw&page=AdminPage"},
         "14011"},
    };
    for (const Attempt& attempt : adminAttempts) {
        const auto answers = Browse({Login("hanako", "hana-pw", "&page=QVIndex"), attempt.step, Get("AdminPage")});
        ASSERT_EQ(answers.size(), 3u) << attempt.name;
        EXPECT_EQ(Refusal(answers[1]), attempt.error) << attempt.name << ": " << answers[1].body;
        // The page still asks for the administrator login: hanako's user session alone does not
        // open it.
        EXPECT_TRUE(Shows(answers[2], "<h1>Administration</h1>")) << attempt.name << ": " << answers[2].body;
    }
}
