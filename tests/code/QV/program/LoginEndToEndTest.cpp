// Logging in, staying logged in and logging out through a real lighttpd,
// with Python's cookie jar as the browser: the session cookie, the signed
// login cookie of the shared-login settings, refused logins that leave the
// stores as they were, and the password-age page after a login.
#include "LoginBrowser.h"
#include "OpenAuthReference.h"

using namespace browser_tests;

TEST_F(LoginThroughLighttpd, LogInStayLoggedInBySessionAndLogOut)
{
    const auto answers = Browse({
        Get("Members"),
        Login("hanako", "hana-pw", "&page=Members"),
        Get("Members"),
        {"POST", "", "_System=Login&_Logout=1&page=Members"},
        Get("Members"),
    });
    ASSERT_EQ(answers.size(), 5u);
    EXPECT_TRUE(Shows(answers[0], "<h1>Login</h1>")) << answers[0].body;
    EXPECT_TRUE(Shows(answers[1], "member [hanako]")) << answers[1].body;
    EXPECT_EQ(answers[1].cookies.count("QVSESSID"), 1u);
    EXPECT_TRUE(Shows(answers[2], "member [hanako]")) << answers[2].body;
    // The logout ends the session: its cookie goes, and the page asks again.
    EXPECT_EQ(answers[3].cookies.count("QVSESSID"), 0u);
    EXPECT_TRUE(Shows(answers[3], "<h1>Login</h1>")) << answers[3].body;
    EXPECT_TRUE(Shows(answers[4], "<h1>Login</h1>")) << answers[4].body;
}

TEST_F(LoginThroughLighttpd, ALoginFromTheIndexGoesOnToTheRedirectPage)
{
    const auto answers = Browse({Login("taro", "secret1"), Get("Members")});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(Shows(answers[0], "content=\"0; url=" + s_server->BaseURL() + "qv.cgi\"")) << answers[0].body;
    EXPECT_TRUE(Shows(answers[1], "member [taro]")) << answers[1].body;
}

TEST_F(LoginThroughLighttpd, NoPostLoginWorkOnRequestAndTheRememberedAccount)
{
    const auto quiet = Browse({Login("taro", "secret1", "&nopostlogin=1&SaveAccount=1"), Get("Members")});
    ASSERT_EQ(quiet.size(), 2u);
    // No switch to the redirect page: the index runs.
    EXPECT_TRUE(Shows(quiet[0], "<h1>Groupware</h1>")) << quiet[0].body;
    EXPECT_EQ(quiet[0].cookies.at("TXAccount"), "taro");
    EXPECT_TRUE(Shows(quiet[1], "member [taro]")) << quiet[1].body;
    // Without SaveAccount the remembered account is cleared.
    const auto cleared = Browse({Login("taro", "secret1", "&SaveAccount=1&page=Members"),
                                 Login("taro", "secret1", "&page=Members")});
    ASSERT_EQ(cleared.size(), 2u);
    EXPECT_EQ(cleared[0].cookies.count("TXAccount"), 1u);
    EXPECT_EQ(cleared[1].cookies.count("TXAccount"), 0u);
}

// The first page after a login stamps the time card's arrival in the
// user's own store, also in the login's own request, which has renewed the
// stored digest first; "notimecard" leaves the card alone.
TEST_F(LoginThroughLighttpd, TheFirstPageAfterALoginStampsTheArrival)
{
    std::filesystem::remove_all(Home() + "/tx5/file/TimeCard");
    std::filesystem::remove_all(Home() + "/tx5/data/personal");
    std::filesystem::create_directories(Home() + "/tx5/data/personal");
    const auto answers = Browse({Login("taro", "secret1", "&page=Members"),
                                 Login("hanako", "hana-pw", "&page=Members&notimecard=1")});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(Shows(answers[0], "member [taro]")) << answers[0].body;
    EXPECT_TRUE(Shows(answers[1], "member [hanako]")) << answers[1].body;
    EXPECT_EQ(StoredDigest("taro").rfind("pbkdf2-sha256$", 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(Home() + "/tx5/file/TimeCard/" + m_ids["taro"]));
    EXPECT_TRUE(std::filesystem::exists(Home() + "/tx5/data/personal/" + m_ids["taro"] + ".odbx"));
    EXPECT_FALSE(std::filesystem::exists(Home() + "/tx5/file/TimeCard/" + m_ids["hanako"]));
}

TEST_F(LoginThroughLighttpd, AnOlderDigestIsReplacedByASaltedOneAtTheLogin)
{
    ASSERT_EQ(StoredDigest("taro"), Md5Hex("secret1"));
    const auto answers = Browse({Login("taro", "secret1", "&page=Members"), Get("Members")});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(Shows(answers[0], "member [taro]")) << answers[0].body;
    // The session holds the new digest and stays valid.
    EXPECT_TRUE(Shows(answers[1], "member [taro]")) << answers[1].body;
    const std::string upgraded = StoredDigest("taro");
    EXPECT_EQ(upgraded.rfind("pbkdf2-sha256$", 0), 0u) << upgraded;
    EXPECT_EQ(StoredDigest("jiro"), Md5Hex("jiro-pw"));
    // Later logins keep the salted digest as it is.
    const auto again = Browse({Login("taro", "secret1", "&page=Members")});
    ASSERT_EQ(again.size(), 1u);
    EXPECT_TRUE(Shows(again[0], "member [taro]")) << again[0].body;
    EXPECT_EQ(StoredDigest("taro"), upgraded);
}

TEST_F(LoginThroughLighttpd, RefusedLoginsLeaveNobodyLoggedInAndTheStoreUnchanged)
{
    const std::string store = Home() + "/tx5/data/quaden.odbx";
    const std::string before = FileBytes(store);
    const struct {
        Step login;
        const char* error;
    } cases[] = {
        {Login("taro", "wrong", "&page=Members"), "10101"},
        {Login("taro", "", "&page=Members"), "10101"},
        {Login("nobody", "secret1", "&page=Members"), "10101"},
        // The salted digest is not a password.
        {Login("hanako", "hana", "&page=Members"), "10101"},
        {Login("jiro", "jiro-pw", "&page=Members"), "10107"},
        // A suspended user's wrong password says no more than any other.
        {Login("jiro", "wrong", "&page=Members"), "10101"},
        {Posted("_System=Login&_Login=1&Password=secret1&page=Members", "?page=Login"), "10101"},
    };
    for (const auto& c : cases) {
        const auto answers = Browse({c.login, Get("Members")});
        ASSERT_EQ(answers.size(), 2u);
        EXPECT_EQ(answers[0].error, c.error) << c.login.body;
        EXPECT_FALSE(Shows(answers[0], "member [")) << c.login.body;
        EXPECT_TRUE(Shows(answers[1], "<h1>Login</h1>")) << c.login.body;
        EXPECT_EQ(answers[1].cookies.count("QVSESSID"), 0u) << c.login.body;
    }
    EXPECT_EQ(FileBytes(store), before);
}

// Data that this program cannot read yet let nobody in until they are
// upgraded, whatever the password.
TEST_F(LoginThroughLighttpd, DataOlderThanTheProgramCanReadAreRefusedAtTheLogin)
{
    m_storedVersion = 9000;
    WriteStore({});
    const auto answers = Browse({Login("taro", "secret1", "&page=Members"), Get("Members")});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].error, "14012") << answers[0].body;
    EXPECT_TRUE(Shows(answers[1], "<h1>Login</h1>")) << answers[1].body;
}

TEST_F(LoginThroughLighttpd, TheLoginIdCookieFollowsTheLoginMethod)
{
    const auto withMethod = Browse({Login("taro", "secret1", "&page=Members&LoginMethod=1")});
    ASSERT_EQ(withMethod.size(), 1u);
    EXPECT_EQ(withMethod[0].cookies.at("QVLOGINID"), m_ids["taro"]);
    const auto methodTwo = Browse({Login("taro", "secret1", "&page=Members&LoginMethod=2")});
    ASSERT_EQ(methodTwo.size(), 1u);
    EXPECT_EQ(methodTwo[0].cookies.count("QVLOGINID"), 0u);
}

TEST_F(LoginThroughLighttpd, TheSignedLoginCookieLogsInAgainWithoutTheSession)
{
    WriteStore({{"Enable", 1}, {"Mode", 0}, {"Expire", 60}});
    Step restart = Get("Members");
    restart.restart = true;
    restart.keep = {"TX_CLOGIN"};
    Step forged = Get("Members");
    forged.restart = true;
    const auto answers = Browse({Login("taro", "secret1", "&page=Members"), restart, forged});
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_TRUE(Shows(answers[0], "member [taro]")) << answers[0].body;
    EXPECT_EQ(answers[0].cookies.count("TX_CLOGIN"), 1u);
    EXPECT_TRUE(Shows(answers[1], "member [taro]")) << answers[1].body;
    EXPECT_TRUE(Shows(answers[2], "<h1>Login</h1>")) << answers[2].body;

    // Switched off, the same cookie logs nobody in.
    WriteStore({{"Enable", 0}, {"Mode", 0}, {"Expire", 60}});
    const auto off = Browse({Login("taro", "secret1", "&page=Members"), restart});
    ASSERT_EQ(off.size(), 2u);
    EXPECT_EQ(off[0].cookies.count("TX_CLOGIN"), 0u);
    EXPECT_TRUE(Shows(off[1], "<h1>Login</h1>")) << off[1].body;
}

TEST_F(LoginThroughLighttpd, AnExpiredPasswordLeadsToThePasswordAgePage)
{
    const int32_t fortyDaysAgo = static_cast<int32_t>(time(nullptr)) - 40 * 86400;
    WriteStore({}, true, fortyDaysAgo);
    const auto answers = Browse({Login("taro", "secret1", "&page=Members"), Get("Members"), Get("QVIndex")});
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_TRUE(Shows(answers[0], "Your password has expired")) << answers[0].body;
    EXPECT_FALSE(Shows(answers[0], "member [")) << answers[0].body;
    // The page stays until the password is changed.
    EXPECT_TRUE(Shows(answers[1], "Your password has expired")) << answers[1].body;
    EXPECT_TRUE(Shows(answers[2], "Your password has expired")) << answers[2].body;

    // A new password ends the page and replaces the old one, salted.
    const auto changed = Browse({
        Login("taro", "secret1", "&page=Members"),
        Posted("page=PersonalPasswordExpired&Change=1&Password=new-pass1&Retype=other", "?page=Form"),
        Get("Members"),
        Posted("page=PersonalPasswordExpired&Change=1&Cancel=1&Password=new-pass1&Retype=new-pass1", "?page=Form"),
        Posted("page=PersonalPasswordExpired&Change=1&Password=new-pass1&Retype=new-pass1", "?page=Form"),
        Get("Members"),
    });
    ASSERT_EQ(changed.size(), 6u);
    EXPECT_EQ(changed[1].error, "10203");
    EXPECT_TRUE(Shows(changed[2], "Your password has expired")) << changed[2].body;
    // On the expired page there is no putting it off.
    EXPECT_EQ(changed[3].error, "14203");
    EXPECT_EQ(changed[4].status, 302);
    EXPECT_TRUE(Shows(changed[5], "member [taro]")) << changed[5].body;
    EXPECT_EQ(StoredDigest("taro").rfind("pbkdf2-sha256$", 0), 0u) << StoredDigest("taro");
    const auto again = Browse({Login("taro", "secret1", "&page=Members")});
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].error, "10101");
    const auto withNew = Browse({Login("taro", "new-pass1", "&page=Members")});
    ASSERT_EQ(withNew.size(), 1u);
    EXPECT_TRUE(Shows(withNew[0], "member [taro]")) << withNew[0].body;

    // Ten days into thirty: neither expired nor in the alert period.
    const int32_t tenDaysAgo = static_cast<int32_t>(time(nullptr)) - 10 * 86400;
    WriteStore({}, true, tenDaysAgo);
    const auto fresh = Browse({Login("taro", "secret1", "&page=Members")});
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_TRUE(Shows(fresh[0], "member [taro]")) << fresh[0].body;
}

TEST_F(LoginThroughLighttpd, ThePasswordAlertCanBePutOffForTheSession)
{
    const int32_t twentySevenDaysAgo = static_cast<int32_t>(time(nullptr)) - 27 * 86400;
    WriteStore({}, true, twentySevenDaysAgo);
    const auto answers = Browse({
        Login("taro", "secret1", "&page=Members"),
        Get("Members"),
        Posted("page=PersonalPasswordAlert&Change=1&Cancel=Later", "?page=Form"),
        Get("Members"),
    });
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_TRUE(Shows(answers[0], "Your password will expire soon")) << answers[0].body;
    EXPECT_TRUE(Shows(answers[1], "Your password will expire soon")) << answers[1].body;
    EXPECT_EQ(answers[2].status, 302);
    EXPECT_TRUE(Shows(answers[3], "member [taro]")) << answers[3].body;
    // Put off, the password stays what it was.
    EXPECT_TRUE(VerifyPasswordDigest("secret1", StoredDigest("taro").c_str()));
}

TEST_F(LoginThroughLighttpd, TheJsonApiLogsInAndOutForASession)
{
    WritePage("ApiLogin", "'$n = $COMMAND.JSON.ExtractRequest\n'$id = $COMMAND.JSON.Login $account $password 1\n"
                          "'if $id\nsession [$System.Login.Account]\n'else\nrefused\n'endif\n");
    WritePage("ApiLogout", "'$x = $COMMAND.JSON.Logout\nout [$x] [$System.Login.Account]\n");
    // A client without a page posts its credentials as a JSON document.
    Step json{"POST", "?page=ApiLogin", "{\"account\": \"hanako\", \"password\": \"hana-pw\"}"};
    json.headers = {{"Content-Type", "application/json"}};
    const auto answers = Browse({
        // On a POST, whose page chooses its headers, the session cookie
        // set by the page goes out ahead of the page text.
        json,
        Get("Members"),
        Get("ApiLogout"),
        Get("Members"),
        // A page of this site posts with the login page's token.
        Posted("page=ApiLogin&account=hanako&password=hana-pw", "?page=Login"),
        Get("ApiLogout"),
        Posted("page=ApiLogin&account=hanako&password=wrong", "?page=Login"),
        Posted("page=ApiLogin&account=nobody&password=hana-pw", "?page=Login"),
    });
    ASSERT_EQ(answers.size(), 8u);
    EXPECT_TRUE(Shows(answers[0], "session [hanako]")) << answers[0].body;
    EXPECT_EQ(answers[0].cookies.count("QVSESSID"), 1u);
    EXPECT_TRUE(Shows(answers[1], "member [hanako]")) << answers[1].body;
    EXPECT_TRUE(Shows(answers[2], "out [1] []")) << answers[2].body;
    EXPECT_TRUE(Shows(answers[3], "<h1>Login</h1>")) << answers[3].body;
    EXPECT_TRUE(Shows(answers[4], "session [hanako]")) << answers[4].body;
    EXPECT_TRUE(Shows(answers[6], "refused")) << answers[6].body;
    EXPECT_TRUE(Shows(answers[7], "refused")) << answers[7].body;
}

// The API login takes the login form's rule: another site's page, which can
// neither read the login token nor send a JSON body, cannot log a browser
// into the sender's account; the refused request leaves the browser's own
// login as it was.
TEST_F(LoginThroughLighttpd, AForgedApiLoginChangesNoLogin)
{
    WritePage("ApiLogin", "'$n = $COMMAND.JSON.ExtractRequest\n'$id = $COMMAND.JSON.Login $account $password 1\n"
                          "'if $id\nsession [$System.Login.Account]\n'else\nrefused\n'endif\n");
    const std::string credentials = "page=ApiLogin&account=hanako&password=hana-pw";
    const struct {
        const char* name;
        Step step;
    } forgeries[] = {
        {"a link", Get("ApiLogin&account=hanako&password=hana-pw")},
        {"a form without the token", {"POST", "", credentials}},
        {"a form with a wrong token", {"POST", "", credentials + "&csrf_ticket=0123456789abcdef0123456789abcdef"}},
        {"a plain-text body", [&] {
             Step step{"POST", "?" + credentials, "{\"account\": \"hanako\", \"password\": \"hana-pw\"}"};
             step.headers = {{"Content-Type", "text/plain"}};
             return step;
         }()},
    };
    for (const auto& forgery : forgeries) {
        const auto answers = Browse({Login("taro", "secret1", "&page=Members"), forgery.step, Get("Members")});
        ASSERT_EQ(answers.size(), 3u) << forgery.name;
        EXPECT_TRUE(Shows(answers[1], "refused")) << forgery.name << ": " << answers[1].body;
        EXPECT_EQ(answers[1].cookies.at("QVSESSID"), answers[0].cookies.at("QVSESSID")) << forgery.name;
        EXPECT_TRUE(Shows(answers[2], "member [taro]")) << forgery.name << ": " << answers[2].body;
    }
    // A guest's browser is not logged in by one either.
    const auto guest = Browse({{"POST", "", credentials}, Get("Members")});
    ASSERT_EQ(guest.size(), 2u);
    EXPECT_TRUE(Shows(guest[0], "refused")) << guest[0].body;
    EXPECT_TRUE(Shows(guest[1], "<h1>Login</h1>")) << guest[1].body;
}

// What the shell's access checks refuse to a guest, to an ordinary user and
// to the listed administrator before the administrator login: the page's
// earlier writes are not kept. After the administrator login the listed
// user passes.
TEST_F(LoginThroughLighttpd, AccessChecksRefuseAndChangeNoStore)
{
    WritePage("MarkThenLogin", "'$System.Syslog.Mark = 9\n'$x = $System.Access \"Login\"\nmarked\n");
    WritePage("MarkThenAdmin", "'$System.Syslog.Mark = 9\n'$x = $System.Access \"Admin\"\nmarked\n");
    WritePage("ReadMark", "mark [$System.Syslog.Mark]\n");
    HBasicString<> adminDigest;
    ASSERT_TRUE(MakePasswordDigest(adminDigest, "admin-pw"));
    std::ofstream(Home() + "/tx5/data/admin") << adminDigest.GetText() << ":0\r\n" << m_ids["hanako"] << "\r\n";
    // taro's first login replaces his older digest; that is done here, so
    // that the refusals below are all that could change the store.
    ASSERT_EQ(Browse({Login("taro", "secret1", "&page=QVIndex")}).size(), 1u);
    const std::string mainStore = Home() + "/tx5/data/quaden.odbx";
    const std::string mainBefore = FileBytes(mainStore);
    const struct {
        const char* account;
        const char* password;
        const char* page;
        const char* error;
        const char* shown;
    } refusals[] = {
        {nullptr, nullptr, "MarkThenLogin", "0", "<h1>Login</h1>"},
        {nullptr, nullptr, "MarkThenAdmin", "10104", ""},
        {"taro", "secret1", "MarkThenAdmin", "10104", ""},
        {"hanako", "hana-pw", "MarkThenAdmin", "0", "<h1>Administration</h1>"},
    };
    for (const auto& refusal : refusals) {
        std::vector<Step> steps;
        if (refusal.account)
            steps.push_back(Login(refusal.account, refusal.password, "&page=QVIndex"));
        steps.push_back({"POST", "", std::string("page=") + refusal.page});
        steps.push_back(Get("ReadMark"));
        const auto answers = Browse(steps);
        ASSERT_EQ(answers.size(), steps.size());
        const std::string who = refusal.account ? refusal.account : "guest";
        const BrowserAnswer& refused = answers[answers.size() - 2];
        EXPECT_EQ(refused.error, refusal.error) << who << " " << refusal.page;
        EXPECT_TRUE(Shows(refused, refusal.shown)) << who << " " << refusal.page;
        EXPECT_FALSE(Shows(refused, "marked")) << who << " " << refusal.page;
        EXPECT_TRUE(Shows(answers.back(), "mark []")) << who << " " << refusal.page << answers.back().body;
        EXPECT_TRUE(FileBytes(mainStore) == mainBefore) << who << " " << refusal.page;
    }
    // A logged-in user passes the login check, and the page's write stays.
    const auto member = Browse({Login("taro", "secret1", "&page=QVIndex"), {"POST", "", "page=MarkThenLogin"},
                                Get("ReadMark")});
    ASSERT_EQ(member.size(), 3u);
    EXPECT_TRUE(Shows(member[1], "marked")) << member[1].body;
    EXPECT_TRUE(Shows(member[2], "mark [9]")) << member[2].body;

    // The listed user with the administrator password passes; a wrong
    // password and an unlisted user do not become administrator.
    std::filesystem::remove(Home() + "/tx5/data/syslog.odbx");
    const auto admin = Browse({Login("hanako", "hana-pw", "&page=QVIndex"),
                               AdminLogin("wrong", "ReadMark"),
                               AdminLogin("admin-pw", "MarkThenAdmin"),
                               Get("ReadMark")});
    ASSERT_EQ(admin.size(), 4u);
    EXPECT_EQ(admin[1].error, "10202");
    EXPECT_TRUE(Shows(admin[2], "marked")) << admin[2].body;
    EXPECT_TRUE(Shows(admin[3], "mark [9]")) << admin[3].body;
    const auto unlisted = Browse({Login("taro", "secret1", "&page=QVIndex"),
                                  AdminLogin("admin-pw", "ReadMark")});
    ASSERT_EQ(unlisted.size(), 2u);
    EXPECT_EQ(unlisted[1].error, "10104");
    std::filesystem::remove(Home() + "/tx5/data/admin");
}

// A logged-in POST must carry the form key of its own session: another
// user's key, read from that user's own pages, does not make a request of
// this session count as posted, and nothing is written.
TEST_F(LoginThroughLighttpd, APostWithAnotherSessionsFormKeyIsRefused)
{
    WritePage("FormKey", "[$System.FormKey]\n");
    WritePage("MarkIfPosted", "'$x = $System.Access \"Login\"\n'$posted = $System.IsPost\n"
                              "'$System.Syslog.Mark = 9\nmarked\n");
    WritePage("ReadMark", "mark [$System.Syslog.Mark]\n");
    const auto taro = Browse({Login("taro", "secret1", "&page=QVIndex"), Get("FormKey")});
    const auto hanako = Browse({Login("hanako", "hana-pw", "&page=QVIndex"), Get("FormKey")});
    ASSERT_EQ(taro.size(), 2u);
    ASSERT_EQ(hanako.size(), 2u);
    const auto keyOf = [](const BrowserAnswer& answer) { return answer.body.substr(1, answer.body.find(']') - 1); };
    const std::string taroKey = keyOf(taro[1]);
    const std::string hanakoKey = keyOf(hanako[1]);
    ASSERT_EQ(taroKey.size(), 32u) << taro[1].body;
    ASSERT_EQ(hanakoKey.size(), 32u) << hanako[1].body;
    ASSERT_NE(taroKey, hanakoKey);
    const std::string hanakoSession = hanako[1].cookies.at("QVSESSID");
    const std::string mainStore = Home() + "/tx5/data/quaden.odbx";
    const std::string mainBefore = FileBytes(mainStore);

    const struct {
        const char* name;
        std::string ticket;
        const char* error;
        const char* mark;
    } cases[] = {
        {"no key", "", "14011", "mark []"},
        {"another session's key", "&csrf_ticket=" + taroKey, "14011", "mark []"},
        {"a key of another length", "&csrf_ticket=" + hanakoKey + "0", "14011", "mark []"},
        {"its own key", "&csrf_ticket=" + hanakoKey, "", "mark [9]"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(Home() + "/tx5/data/syslog.odbx");
        Step post{"POST", "", "page=MarkIfPosted" + c.ticket};
        post.set = {{"QVSESSID", hanakoSession}};
        const auto answers = Browse({post, Get("ReadMark")});
        ASSERT_EQ(answers.size(), 2u) << c.name;
        EXPECT_EQ(answers[0].error, c.error) << c.name;
        EXPECT_EQ(Shows(answers[0], "marked"), *c.error == '\0') << c.name << answers[0].body;
        EXPECT_TRUE(Shows(answers[1], c.mark)) << c.name << answers[1].body;
        EXPECT_TRUE(FileBytes(mainStore) == mainBefore) << c.name;
    }
}

namespace {

// The admin file with a salted digest of the password set that many days
// ago (and half a day, so that no request crosses a day boundary), giving
// the administration to hanako.
void WriteAdminFile(const std::string& home, const std::string& hanakoId, const std::string& password,
                    int daysAgo)
{
    HBasicString<> digest;
    ASSERT_TRUE(MakePasswordDigest(digest, password.c_str()));
    const int64_t setTime = time(nullptr) - daysAgo * 86400 + 43200;
    std::ofstream(home + "/tx5/data/admin") << digest.GetText() << ":" << setTime << "\r\n" << hanakoId << "\r\n";
}

std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

} // namespace

TEST_F(LoginThroughLighttpd, AnExpiredAdministratorPasswordMustBeChanged)
{
    WriteStore({}, true);
    WritePage("AdminPage", "'$x = $System.Access \"Admin\"\nadmin page\n");
    WriteAdminFile(Home(), m_ids["hanako"], "admin-pw", 40);
    const Step adminLogin = AdminLogin("admin-pw", "AdminPage");
    const auto answers = Browse({
        Login("hanako", "hana-pw", "&page=QVIndex"),
        adminLogin,
        Get("AdminPage"),
        Posted("page=SystemPasswordExpired&Change=1&Cancel=1&Password=admin-pw&Retype=admin-pw", "?page=Form"),
        Posted("page=SystemPasswordExpired&Change=1&Password=admin-pw2&Retype=admin-pw2", "?page=Form"),
        Get("AdminPage"),
    });
    ASSERT_EQ(answers.size(), 6u);
    EXPECT_TRUE(Shows(answers[1], "The administrator password has expired")) << answers[1].body;
    EXPECT_TRUE(Shows(answers[2], "The administrator password has expired")) << answers[2].body;
    // No putting it off, and the same password is no change.
    EXPECT_EQ(answers[3].error, "14145");
    EXPECT_EQ(answers[4].status, 302);
    EXPECT_TRUE(Shows(answers[5], "admin page")) << answers[5].body;
    const std::string file = FileBytes(Home() + "/tx5/data/admin");
    const std::string digest = FirstLine(file).substr(0, FirstLine(file).find(':'));
    EXPECT_TRUE(VerifyPasswordDigest("admin-pw2", digest.c_str())) << file;
    const int64_t setTime = std::stoll(FirstLine(file).substr(digest.size() + 1));
    EXPECT_LE(std::llabs(setTime - static_cast<int64_t>(time(nullptr))), 60) << file;
    EXPECT_EQ(file.substr(file.find('\n') + 1), m_ids["hanako"] + "\r\n") << "the access list stays";
    std::filesystem::remove(Home() + "/tx5/data/admin");
}

TEST_F(LoginThroughLighttpd, TheAdministratorPasswordAlertCanBePutOff)
{
    WriteStore({}, true);
    WritePage("AdminPage", "'$x = $System.Access \"Admin\"\nadmin page\n");
    WriteAdminFile(Home(), m_ids["hanako"], "admin-pw", 27);
    const std::string before = FileBytes(Home() + "/tx5/data/admin");
    const auto answers = Browse({
        Login("hanako", "hana-pw", "&page=QVIndex"),
        AdminLogin("admin-pw", "AdminPage"),
        Posted("page=SystemPasswordAlert&Change=1&Cancel=Later", "?page=Form"),
        Get("AdminPage"),
        AdminLogin("admin-pw", "AdminPage"),
    });
    ASSERT_EQ(answers.size(), 5u);
    EXPECT_TRUE(Shows(answers[1], "The administrator password will expire soon")) << answers[1].body;
    EXPECT_EQ(answers[2].status, 302);
    EXPECT_TRUE(Shows(answers[3], "admin page")) << answers[3].body;
    EXPECT_TRUE(Shows(answers[4], "admin page")) << "no second check in the session: " << answers[4].body;
    EXPECT_EQ(FileBytes(Home() + "/tx5/data/admin"), before);
    std::filesystem::remove(Home() + "/tx5/data/admin");
}

// Outside the age pages the administrator changes the password only with
// the current one, and nobody else changes it at all.
TEST_F(LoginThroughLighttpd, ChangingTheAdministratorPasswordNeedsTheCurrentOne)
{
    WriteStore({});
    WritePage("AdminPage", "'$x = $System.Access \"Admin\"\nadmin page\n");
    WritePage("AdminChange", "'$x = $COMMAND.System.ChangeAdminPassword \"\"\nchanged\n");
    WriteAdminFile(Home(), m_ids["hanako"], "admin-pw", 1);
    const std::string before = FileBytes(Home() + "/tx5/data/admin");
    const std::string change = "page=AdminChange&Password=admin-new&Retype=admin-new";
    const auto refused = Browse({
        Login("taro", "secret1", "&page=QVIndex"),
        Posted(change + "&Current=admin-pw", "?page=Form"),
        Login("hanako", "hana-pw", "&page=QVIndex"),
        Posted(change + "&Current=admin-pw", "?page=Form"),
        AdminLogin("admin-pw", "AdminPage"),
        Posted(change + "&Current=wrong", "?page=Form"),
        Posted(change, "?page=Form"),
    });
    ASSERT_EQ(refused.size(), 7u);
    EXPECT_EQ(refused[1].error, "10104") << "not on the access list";
    EXPECT_TRUE(Shows(refused[3], "<h1>Administration</h1>")) << "not logged in as administrator";
    EXPECT_TRUE(Shows(refused[4], "admin page")) << refused[4].body;
    EXPECT_EQ(refused[5].error, "10202");
    EXPECT_EQ(refused[6].error, "10202");
    EXPECT_EQ(FileBytes(Home() + "/tx5/data/admin"), before);

    const auto changed = Browse({
        Login("hanako", "hana-pw", "&page=QVIndex"),
        AdminLogin("admin-pw", "AdminPage"),
        Posted(change + "&Current=admin-pw", "?page=Form"),
        Get("AdminPage"),
        AdminLogin("admin-pw", "AdminPage"),
        AdminLogin("admin-new", "AdminPage"),
    });
    ASSERT_EQ(changed.size(), 6u);
    EXPECT_TRUE(Shows(changed[2], "changed")) << changed[2].body;
    EXPECT_TRUE(Shows(changed[3], "admin page")) << "the changing session stays: " << changed[3].body;
    EXPECT_EQ(changed[4].error, "10202") << "the old password is gone";
    EXPECT_TRUE(Shows(changed[5], "admin page")) << changed[5].body;
    std::filesystem::remove(Home() + "/tx5/data/admin");
}

namespace {

// The fields of a value as another application reads it; empty when its
// signature does not hold.
picojson::object ReadOpenAuthValue(const std::string& value)
{
    picojson::object read;
    read["value"] = picojson::value(value);
    read["secret"] = picojson::value(std::string("shared secret"));
    picojson::object input;
    input["read"] = picojson::value(read);
    picojson::value fields;
    picojson::parse(fields, RunPythonReference("openauth_reference.py", picojson::value(input).serialize()));
    return fields.is<picojson::object>() ? fields.get<picojson::object>() : picojson::object{};
}

} // namespace

// The key for the site's other products is the shared-login signature
// over "ApiNotificationSummary:<expiry>", as they verify it; a guest gets
// none, and without the shared login there is no key to make.
TEST_F(LoginThroughLighttpd, TheNotificationSummaryKeyIsSignedWithTheSharedSecret)
{
    WritePage("SummaryKey", "'$key = $System.GetPVConnectJsonpKey\nkey [$key]\n");
    WriteStore({{"Enable", 1}, {"Expire", 10}});
    const int64_t before = time(nullptr);
    // Posted, so that a refusal is the response's status, not a page after
    // a header block already sent.
    const Step post{"POST", "", "page=SummaryKey"};
    const auto answers = Browse({post, Login("hanako", "hana-pw", "&page=SummaryKey")});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].error, "10102") << answers[0].body;
    const std::string& body = answers[1].body;
    ASSERT_EQ(body.rfind("key [", 0), 0u) << body;
    const picojson::object read = ReadOpenAuthValue(body.substr(5, body.find(']') - 5));
    ASSERT_EQ(read.count("payload"), 1u) << body;
    const std::string payload = read.at("payload").get<std::string>();
    ASSERT_EQ(payload.rfind("ApiNotificationSummary:", 0), 0u) << payload;
    const int64_t expires = std::stoll(payload.substr(23));
    EXPECT_GE(expires, before + 600);
    EXPECT_LE(expires, time(nullptr) + 600);

    WriteStore({});
    const auto disabled = Browse({Login("hanako", "hana-pw", "&page=QVIndex"), post});
    ASSERT_EQ(disabled.size(), 2u);
    EXPECT_EQ(disabled[1].error, "101");
}

// Days left and the age status of the user's password, and of the
// administrator's only to the administrator.
TEST_F(LoginThroughLighttpd, PasswordAgeOfTheUserAndOfTheAdministrator)
{
    WritePage("Age", "'$days = $System.GetPasswordPeriod\n'$status = $System.GetPasswordStatus\n"
                     "'$adminDays = $System.GetPasswordPeriod \"Admin\"\n"
                     "'$adminStatus = $System.GetPasswordStatus \"admin\"\n"
                     "user [$days] [$status] admin [$adminDays] [$adminStatus]\n");
    const int32_t now = static_cast<int32_t>(time(nullptr));
    HBasicString<> adminDigest;
    ASSERT_TRUE(MakePasswordDigest(adminDigest, "admin-pw"));
    std::ofstream(Home() + "/tx5/data/admin") << adminDigest.GetText() << ":" << now - 40 * 86400 << "\r\n"
                                              << "All\r\n";
    const Step putOff = Posted("page=PersonalPasswordAlert&Change=1&Cancel=Later", "?page=Form");
    const Step adminLogin = AdminLogin("admin-pw", "QVIndex");
    const struct {
        const char* name;
        int32_t taroSetDaysAgo;
        std::vector<Step> steps;
        const char* shown;
    } cases[] = {
        {"guest", 10, {Get("Age")}, "user [-1] [] admin [] []"},
        {"ten days into thirty", 10, {Login("taro", "secret1", "&page=QVIndex"), Get("Age")},
         "user [21] [] admin [] []"},
        {"in the alert period", 27, {Login("taro", "secret1", "&page=QVIndex"), putOff, Get("Age")},
         "user [4] [Alert] admin [] []"},
        {"the administrator's expired password", 10,
         {Login("taro", "secret1", "&page=QVIndex"), adminLogin, Get("Age")}, "user [21] [] admin [0] [Expired]"},
    };
    for (const auto& c : cases) {
        // Half a day off a whole number of days, so that the seconds a
        // request takes cannot move the count.
        WriteStore({}, true, now - c.taroSetDaysAgo * 86400 + 43200);
        const auto answers = Browse(c.steps);
        ASSERT_EQ(answers.size(), c.steps.size()) << c.name;
        EXPECT_TRUE(Shows(answers.back(), c.shown)) << c.name << ": " << answers.back().body;
    }
    std::filesystem::remove(Home() + "/tx5/data/admin");
}

// Every kind of login goes on under a session id of its own: an id planted
// in the browser before the login, or the one the user had before the
// administrator login, names no session afterwards.
TEST_F(LoginThroughLighttpd, EveryLoginStartsANewSessionId)
{
    WritePage("SystemHello", "hello\n");
    WritePage("AdminPage", "'$x = $System.Access \"Admin\"\nadmin page [$System.Login.Account]\n");
    WriteAdminFile(Home(), m_ids["hanako"], "admin-pw", 1);
    const auto planted = Browse({Get("SystemHello")});
    ASSERT_EQ(planted.size(), 1u);
    const std::string plantedId = planted[0].cookies.at("QVSESSID");
    const int64_t now = time(nullptr);
    Step openAuth = Get("Members");
    openAuth.set = {{"QVSESSID", plantedId}, {"TX_OPENAUTH", OpenAuthValue("hanako", "login", now + 300)}};
    Step loginCookie = Get("Members");
    loginCookie.restart = true;
    loginCookie.keep = {"TX_CLOGIN"};
    loginCookie.set = {{"QVSESSID", plantedId}};
    Step userLogin = Login("taro", "secret1", "&page=Members");
    userLogin.set = {{"QVSESSID", plantedId}};
    const struct {
        const char* name;
        std::map<std::string, int> commonAuth;
        std::vector<Step> before;
        Step login;
        const char* shown;
    } cases[] = {
        {"user", {}, {}, userLogin, "member [taro]"},
        {"shared login", {{"Enable", 1}, {"Mode", 1}, {"Expire", 10}}, {}, openAuth, "member [hanako]"},
        {"login cookie", {{"Enable", 1}, {"Mode", 0}, {"Expire", 60}}, {Login("taro", "secret1", "&page=Members")},
         loginCookie, "member [taro]"},
        {"administrator", {}, {Login("hanako", "hana-pw", "&page=QVIndex")}, AdminLogin("admin-pw", "AdminPage"),
         "admin page [hanako]"},
    };
    for (const auto& c : cases) {
        WriteStore(c.commonAuth);
        std::vector<Step> steps = c.before;
        steps.push_back(c.login);
        const auto answers = Browse(steps);
        ASSERT_EQ(answers.size(), steps.size()) << c.name;
        const std::string old = c.before.empty() || c.name == std::string("login cookie")
                                    ? plantedId
                                    : answers[answers.size() - 2].cookies.at("QVSESSID");
        EXPECT_TRUE(Shows(answers.back(), c.shown)) << c.name << ": " << answers.back().body;
        ASSERT_EQ(answers.back().cookies.count("QVSESSID"), 1u) << c.name;
        EXPECT_NE(answers.back().cookies.at("QVSESSID"), old) << c.name;
        EXPECT_FALSE(std::filesystem::exists(Home() + "/tx5/session/" + old)) << c.name;
    }
    std::filesystem::remove(Home() + "/tx5/data/admin");
}

TEST_F(LoginThroughLighttpd, TheSharedLoginCookieOfTheSiteLogsInAndOut)
{
    WriteStore({{"Enable", 1}, {"Mode", 1}, {"Expire", 10}});
    const int64_t now = time(nullptr);
    Step withCookie = Get("Members");
    withCookie.set = {{"TX_OPENAUTH", OpenAuthValue("hanako", "login", now + 300)}};
    Step logoutElsewhere = Get("Members");
    logoutElsewhere.set = {{"TX_OPENAUTH", OpenAuthValue("hanako", "logout", now + 300)}};
    const auto answers = Browse({withCookie, Get("Members"), logoutElsewhere, Get("Members")});
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_TRUE(Shows(answers[0], "member [hanako]")) << answers[0].body;
    EXPECT_TRUE(Shows(answers[1], "member [hanako]")) << answers[1].body;
    // The renewed cookie reads as another application reads it.
    const picojson::object renewed = ReadOpenAuthValue(answers[1].cookies.at("TX_OPENAUTH"));
    ASSERT_FALSE(renewed.empty());
    EXPECT_EQ(renewed.at("account").get<std::string>(), "hanako");
    EXPECT_EQ(renewed.at("kind").get<std::string>(), "login");
    EXPECT_EQ(renewed.at("domain").get<std::string>(), "");
    EXPECT_GE(renewed.at("expires").get<double>(), static_cast<double>(now + 600));
    // A logout made by another application ends this login too.
    EXPECT_TRUE(Shows(answers[2], "<h1>Login</h1>")) << answers[2].body;
    EXPECT_TRUE(Shows(answers[3], "<h1>Login</h1>")) << answers[3].body;
    EXPECT_EQ(ReadOpenAuthValue(answers[3].cookies.at("TX_OPENAUTH")).at("kind").get<std::string>(), "logout");

    // A form login writes the cookie for the other applications.
    const auto form = Browse({Login("taro", "secret1", "&page=Members")});
    ASSERT_EQ(form.size(), 1u);
    const picojson::object written = ReadOpenAuthValue(form[0].cookies.at("TX_OPENAUTH"));
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.at("account").get<std::string>(), "taro");
}

TEST_F(LoginThroughLighttpd, SharedLoginCookiesThatLogNobodyIn)
{
    const int64_t now = time(nullptr);
    m_hanakoModified = static_cast<int32_t>(now);
    WriteStore({{"Enable", 1}, {"Mode", 1}, {"Expire", 10}});
    const struct {
        const char* why;
        std::string value;
    } cases[] = {
        {"expired", OpenAuthValue("taro", "login", now - 5)},
        {"another secret", OpenAuthValue("taro", "login", now + 300, "other secret")},
        {"another domain", OpenAuthValue("taro", "login", now + 300, "shared secret", ".example.jp")},
        {"a logout", OpenAuthValue("taro", "logout", now + 300)},
        {"unknown account", OpenAuthValue("nobody", "login", now + 300)},
        // Issued (expiry less lifetime) before the user's last change.
        {"changed since", OpenAuthValue("hanako", "login", now + 300)},
        {"not a cookie", "garbage%3Avalue"},
    };
    for (const auto& c : cases) {
        Step step = Get("Members");
        step.set = {{"TX_OPENAUTH", c.value}};
        const auto answers = Browse({step});
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_TRUE(Shows(answers[0], "<h1>Login</h1>")) << c.why << ": " << answers[0].body;
    }
    // Switched off, a valid cookie logs nobody in.
    WriteStore({{"Enable", 0}, {"Mode", 1}, {"Expire", 10}});
    Step valid = Get("Members");
    valid.set = {{"TX_OPENAUTH", OpenAuthValue("taro", "login", now + 300)}};
    const auto off = Browse({valid});
    ASSERT_EQ(off.size(), 1u);
    EXPECT_TRUE(Shows(off[0], "<h1>Login</h1>")) << off[0].body;
}

TEST_F(LoginThroughLighttpd, LoginsAndLogoutsReachTheOperationLog)
{
    std::filesystem::create_directories(Home() + "/tx5/data/log");
    std::ofstream(Home() + "/tx5/data/log/logger.ini")
        << "[Global]\r\nStoreLimit=1m\r\n[BaseSystem]\r\nUserLogin=1\r\nUserLogout=1\r\n";
    std::filesystem::remove_all(Home() + "/tx5/log/system");
    // The second login of the same user in the same session is no new one.
    const auto answers = Browse({Login("taro", "secret1", "&page=Members"), Login("taro", "secret1", "&page=Members"),
                                 {"POST", "", "_System=Login&_Logout=1&page=Members"}});
    ASSERT_EQ(answers.size(), 3u);
    std::string log;
    for (const auto& file : std::filesystem::directory_iterator(Home() + "/tx5/log/system"))
        log += FileBytes(file.path().string());
    std::filesystem::remove(Home() + "/tx5/data/log/logger.ini");
    const auto count = [&](const std::string& word) {
        size_t n = 0;
        for (size_t at = log.find(word); at != std::string::npos; at = log.find(word, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("UserLogin"), 1u) << log;
    EXPECT_EQ(count("UserLogout"), 1u) << log;
    // No password or digest reaches the log.
    EXPECT_EQ(log.find("secret1"), std::string::npos) << log;
    EXPECT_EQ(log.find(Md5Hex("secret1")), std::string::npos) << log;
}

// A login request counts as a GET unless it says "_SystemMethod=post", so
// the stores it opens are read-only: a page that changes one of them ends
// in the store error page instead of answering as if the change were kept,
// and the store is left as it was. Asked as a post, or with the store named
// writable, the change is kept. A GET has sent its header before the page
// runs, so the error page follows the page's text; a POST holds its text
// back and answers with the error alone.
TEST_F(LoginThroughLighttpd, AChangeToAStoreOpenedReadOnlyFailsInsteadOfVanishing)
{
    WritePage("Count", "'$System.Syslog.Mark = $System.Syslog.Mark + 1\ncount [$System.Syslog.Mark]\n");
    WritePage("ReadMark", "mark [$System.Syslog.Mark]\n");
    const struct {
        Step step;
        bool kept;
        const char* header;
    } cases[] = {
        {Login("taro", "secret1", "&page=Count"), false, ""},
        {Login("taro", "secret1", "&page=Count&_SystemMethod=get"), false, ""},
        {Get("Count"), false, ""},
        {{"POST", "", "page=Count&rall=1"}, false, "403"},
        {Login("taro", "secret1", "&page=Count&_SystemMethod=POST"), true, ""},
        {Login("taro", "secret1", "&page=Count&rw=Syslog"), true, ""},
        {Get("Count&rw=Syslog"), true, ""},
        {{"POST", "", "page=Count"}, true, ""},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(Home() + "/tx5/data/syslog.odbx");
        const auto answers = Browse({c.step, Get("ReadMark")});
        ASSERT_EQ(answers.size(), 2u);
        const std::string what = c.step.method + " " + c.step.query + c.step.body;
        EXPECT_EQ(answers[0].error, c.header) << what;
        EXPECT_EQ(Shows(answers[0], "count [1]"), *c.header == '\0') << what << answers[0].body;
        EXPECT_EQ(Shows(answers[0], "Error code: 403"), !c.kept) << what << answers[0].body;
        EXPECT_TRUE(Shows(answers[1], c.kept ? "mark [1]" : "mark []")) << what << answers[1].body;
    }
}

// A stored file goes out as the whole response under its Japanese name,
// which Python's mail reader decodes from Content-Disposition; as an
// attachment with nosniff, so that HTML a user uploaded never runs as a page
// of this site. The file is one of taro's, so a guest gets nothing.
TEST_F(LoginThroughLighttpd, AStoredFileIsDownloadedUnderItsJapaneseName)
{
    const std::string stored = "<html><script>alert(1)</script></html>";
    const std::string folder = Home() + "/tx5/file/Personal/" + m_ids["taro"];
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/1") << stored;
    WritePage("Download", "'$x = $System.FileDownload \"text\" \"html\" \"Personal\" $uid \"1\" $name \"\" 0\n");
    // A form value arrives decoded; a query value would stay escaped.
    const Step download{"POST", "?page=Download&ct=1",
                        "uid=" + m_ids["taro"] + "&name=%E8%AD%B0%E4%BA%8B%E9%8C%B2%203%E6%9C%88.html"};
    const auto answers = Browse({download, Login("taro", "secret1", "&page=QVIndex"), download});
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_NE(answers[0].error, "") << answers[0].body;
    EXPECT_FALSE(Shows(answers[0], stored));
    EXPECT_EQ(answers[2].status, 200);
    EXPECT_EQ(answers[2].error, "");
    EXPECT_EQ(answers[2].body, stored);
    ASSERT_EQ(answers[2].headers.count("Content-Disposition"), 1u);
    EXPECT_EQ(answers[2].filename, "\xE8\xAD\xB0\xE4\xBA\x8B\xE9\x8C\xB2 3\xE6\x9C\x88.html")
        << answers[2].headers.at("Content-Disposition");
    EXPECT_EQ(answers[2].headers.at("Content-Disposition").rfind("attachment;", 0), 0u);
    EXPECT_EQ(answers[2].headers.at("X-Content-Type-Options"), "nosniff");
}
