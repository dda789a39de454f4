// What a login gives away and how long it lasts, through a real lighttpd with
// Python's cookie jar as the browser: the signed login cookie ends with a
// logout and with a password change, the cookies carry their attributes and
// a page's value adds none, failed logins are slowed per account and per
// address, an unknown account answers as a known one does, and the Host
// header does not decide where the browser goes after a login.
#include <algorithm>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "LoginBrowser.h"

using namespace browser_tests;

namespace {

// The attribute names of a Set-Cookie value, split at ';' as a browser does.
std::set<std::string> AttributeNames(const std::string& line)
{
    std::set<std::string> names;
    size_t start = line.find(';');
    while (start != std::string::npos) {
        const size_t end = line.find(';', start + 1);
        std::string piece = line.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        piece = piece.substr(piece.find_first_not_of(' '));
        names.insert(piece.substr(0, piece.find('=')));
        start = end;
    }
    return names;
}

// The Set-Cookie value of that cookie name in an answer, "" when none.
std::string SetCookieOf(const BrowserAnswer& answer, const std::string& name)
{
    for (const std::string& line : answer.setCookies) {
        if (line.rfind(name + "=", 0) == 0)
            return line;
    }
    return "";
}

Step ComeBackWith(const std::string& loginCookie)
{
    Step step = {"GET", "?page=Members"};
    step.restart = true;
    step.set = {{"TX_CLOGIN", loginCookie}};
    return step;
}

} // namespace

TEST_F(LoginThroughLighttpd, TheLoginCookieEndsWithALogout)
{
    WriteStore({{"Enable", 1}, {"Mode", 0}, {"Expire", 60}});
    const auto before = Browse({Login("hanako", "hana-pw", "&page=Members")});
    ASSERT_EQ(before.size(), 1u);
    const std::string issued = before[0].cookies.at("TX_CLOGIN");
    // Another browser holding the cookie is logged in by it, until the
    // user logs out anywhere.
    const auto elsewhere = Browse({ComeBackWith(issued)});
    ASSERT_EQ(elsewhere.size(), 1u);
    EXPECT_TRUE(Shows(elsewhere[0], "member [hanako]")) << elsewhere[0].body;
    const auto logout = Browse({Login("hanako", "hana-pw", "&page=Members"),
                                {"POST", "", "_System=Login&_Logout=1&page=Members"}, ComeBackWith(issued)});
    ASSERT_EQ(logout.size(), 3u);
    EXPECT_TRUE(Shows(logout[1], "<h1>Login</h1>")) << logout[1].body;
    EXPECT_TRUE(Shows(logout[2], "<h1>Login</h1>")) << logout[2].body;
    // A cookie issued after the logout logs in again.
    const auto again = Browse({Login("hanako", "hana-pw", "&page=Members")});
    ASSERT_EQ(again.size(), 1u);
    const auto later = Browse({ComeBackWith(again[0].cookies.at("TX_CLOGIN"))});
    ASSERT_EQ(later.size(), 1u);
    EXPECT_TRUE(Shows(later[0], "member [hanako]")) << later[0].body;
}

TEST_F(LoginThroughLighttpd, TheLoginCookieEndsWithAPasswordChange)
{
    const int32_t fortyDaysAgo = static_cast<int32_t>(time(nullptr)) - 40 * 86400;
    WriteStore({{"Enable", 1}, {"Mode", 0}, {"Expire", 60}}, true, fortyDaysAgo);
    const auto login = Browse({Login("taro", "secret1", "&page=Members")});
    ASSERT_EQ(login.size(), 1u);
    const std::string issued = login[0].cookies.at("TX_CLOGIN");
    const auto beforeChange = Browse({ComeBackWith(issued)});
    ASSERT_EQ(beforeChange.size(), 1u);
    EXPECT_TRUE(Shows(beforeChange[0], "member [taro]")) << beforeChange[0].body;
    const auto change = Browse({
        Login("taro", "secret1", "&page=Members"),
        Posted("page=PersonalPasswordExpired&Change=1&Password=new-pass1&Retype=new-pass1", "?page=Form"),
        ComeBackWith(issued),
    });
    ASSERT_EQ(change.size(), 3u);
    EXPECT_EQ(change[1].status, 302);
    EXPECT_TRUE(Shows(change[2], "<h1>Login</h1>")) << change[2].body;
}

// Every cookie of the program is SameSite=Lax; the session and login
// cookies are HttpOnly; over plain HTTP none is secure. A value a page
// writes cannot add a domain or any other attribute.
TEST_F(LoginThroughLighttpd, CookieAttributesAndAPageValueThatTriesToAddSome)
{
    WriteStore({{"Enable", 1}, {"Mode", 0}, {"Expire", 60}});
    WritePage("Flavour", "'$System.Cookie.flavour = $word\ndone\n");
    const auto answers = Browse({
        Login("taro", "secret1", "&page=Members&SaveAccount=1&LoginMethod=1"),
        {"POST", "", "page=Flavour&word=salt%3B+Domain%3Devil.example%3B+Secure%0D%0AX-Evil%3A+1"},
    });
    ASSERT_EQ(answers.size(), 2u);
    const struct {
        const char* name;
        std::set<std::string> attributes;
    } expected[] = {
        {"QVSESSID", {"path", "HttpOnly", "SameSite"}},
        {"TX_CLOGIN", {"HttpOnly", "SameSite"}},
        {"TXAccount", {"expires", "path", "SameSite"}},
        {"QVLOGINID", {"expires", "SameSite"}},
    };
    for (const auto& cookie : expected) {
        const std::string line = SetCookieOf(answers[0], cookie.name);
        ASSERT_NE(line, "") << cookie.name;
        EXPECT_EQ(AttributeNames(line), cookie.attributes) << line;
        EXPECT_NE(line.find("; SameSite=Lax"), std::string::npos) << line;
    }
    const std::string flavour = SetCookieOf(answers[1], "flavour");
    EXPECT_EQ(AttributeNames(flavour), (std::set<std::string>{"path", "SameSite"})) << flavour;
    EXPECT_EQ(answers[1].headers.count("X-Evil"), 0u);
    EXPECT_EQ(answers[1].cookies.count("flavour"), 1u) << "kept by the browser for this server";
}

// Five failures in a row make the next attempt wait a second, whether they
// were at one account or at several from one address; an attempt that comes
// too early is refused even with the right password, and counts for nothing.
TEST_F(LoginThroughLighttpd, FailedLoginsSlowTheAccountAndTheAddress)
{
    const struct {
        const char* what;
        std::vector<std::string> failing;
    } cases[] = {
        {"one account", {"hanako", "hanako", "hanako", "hanako", "hanako"}},
        {"one address", {"ghost1", "ghost2", "taro", "ghost3", "jiro"}},
    };
    for (const auto& c : cases) {
        // After the first, the attempts reuse the login form's ticket, so
        // nothing but the logins themselves runs between them.
        std::vector<Step> steps;
        for (const std::string& account : c.failing)
            steps.push_back(Login(account, "wrong", "&page=Members"));
        steps.push_back(Login("hanako", "hana-pw", "&page=Members"));
        for (size_t i = 1; i < steps.size(); ++i)
            steps[i].sameTicket = true;
        // The last attempt surely came within the second after the fifth
        // failure only when the two answers together took less; a round on
        // a machine too busy for that decides nothing and is run again.
        bool decided = false;
        for (int round = 0; round < 5 && !decided; ++round) {
            ForgetFailedLogins();
            const auto answers = Browse(steps);
            ASSERT_EQ(answers.size(), steps.size()) << c.what;
            for (size_t i = 0; i < c.failing.size(); ++i)
                EXPECT_EQ(answers[i].error, "10101") << c.what << " " << i;
            if (answers[answers.size() - 2].seconds + answers.back().seconds >= 0.9)
                continue;
            decided = true;
            EXPECT_EQ(answers.back().error, "10101") << c.what;
            EXPECT_FALSE(Shows(answers.back(), "member [")) << c.what;
        }
        if (!decided)
            GTEST_SKIP() << "no round fast enough to tell a refusal from an elapsed wait";
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
        const auto later = Browse({Login("hanako", "hana-pw", "&page=Members")});
        ASSERT_EQ(later.size(), 1u);
        EXPECT_TRUE(Shows(later[0], "member [hanako]")) << c.what << later[0].body;
    }
    // Four failures cost nothing.
    ForgetFailedLogins();
    std::vector<Step> four(4, Login("hanako", "wrong", "&page=Members"));
    four.push_back(Login("hanako", "hana-pw", "&page=Members"));
    const auto answers = Browse(four);
    ASSERT_EQ(answers.size(), 5u);
    EXPECT_TRUE(Shows(answers.back(), "member [hanako]")) << answers.back().body;
}

// A wrong password for an unknown account takes as long as one for a
// known account (whose digest costs a full key derivation), and answers
// with the same cookies: nothing tells which accounts exist.
TEST_F(LoginThroughLighttpd, AnUnknownAccountAnswersAsAKnownOne)
{
    HBasicString<> digest;
    ASSERT_TRUE(MakePasswordDigest(digest, "hana-pw"));
    double derivation = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        VerifyPasswordDigest("wrong", digest.GetText());
        derivation = std::min(derivation, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // The two logins of a round run back to back, so a busy machine slows
    // both alike; the median of the rounds' differences ignores the rounds
    // it slowed unevenly.
    std::vector<double> differences;
    for (int i = 0; i < 9; ++i) {
        ForgetFailedLogins();
        const auto answers = Browse({Login("hanako", "wrong", "&SaveAccount=1"),
                                     Login("ghost" + std::to_string(i), "wrong", "&SaveAccount=1")});
        ASSERT_EQ(answers.size(), 2u);
        EXPECT_EQ(answers[0].error, "10101");
        EXPECT_EQ(answers[1].error, "10101");
        EXPECT_EQ(answers[0].setCookies, answers[1].setCookies);
        differences.push_back(answers[1].seconds - answers[0].seconds);
    }
    std::sort(differences.begin(), differences.end());
    const double median = differences[differences.size() / 2];
    EXPECT_GT(median, -derivation / 2) << "unknown minus known " << median << " s, derivation " << derivation << " s";
}

// The page after a login leads to the configured address, not to the host
// the request named.
TEST_F(LoginThroughLighttpd, TheRedirectAfterALoginIgnoresTheHostHeader)
{
    Step login = Login("taro", "secret1");
    login.headers = {{"Host", "evil.example"}};
    const auto answers = Browse({login});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(Shows(answers[0], "content=\"0; url=" + s_server->BaseURL() + "qv.cgi\"")) << answers[0].body;
    EXPECT_FALSE(Shows(answers[0], "evil.example")) << answers[0].body;
}
