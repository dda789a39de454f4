// The user administration in a real browser: Debian's Chromium, headless,
// driven by chromedriver (started here on a free loopback port, stopped by
// its pid) through Python's selenium. The first administrator makes a user
// on the user form; that user logs in, changes his password with the
// current one, and logs in again with the new one while the old one is
// refused. The main store is read back afterwards.
#include <gtest/gtest.h>

#include <sstream>

#include "../program/LoginBrowser.h"
#include "ServerProcess.h"
#include "objects/model/HIterator.h"

namespace browser_tests {
namespace {

class UsersInChromium : public LoginThroughLighttpd {
protected:
    void SetUp() override
    {
        if (FindProgram("chromium").empty() || FindProgram("chromedriver").empty())
            GTEST_SKIP() << "chromium and chromedriver are not installed";
        LoginThroughLighttpd::SetUp();
        HBasicString<> adminDigest;
        ASSERT_TRUE(MakePasswordDigest(adminDigest, "admin-pw"));
        std::ofstream(Home() + "/tx5/data/admin") << adminDigest.GetText() << ":0\r\n" << m_ids["hanako"] << "\r\n";
        m_port = FindFreePort();
        ASSERT_TRUE(m_driver.Start({FindProgram("chromedriver"), "--port=" + std::to_string(m_port)}, m_port,
                                   Home() + "/tx5/log/chromedriver.log"))
            << m_driver.Failure();
    }
    void TearDown() override
    {
        m_driver.Stop();
        std::filesystem::remove(Home() + "/tx5/data/admin");
    }

    ServerProcess m_driver;
    uint16_t m_port = 0;
};

TEST_F(UsersInChromium, ANewUserChangesHisPasswordAndTheOldOneIsRefused)
{
    const std::string input = "http://127.0.0.1:" + std::to_string(m_port) + "\n" + s_server->BaseURL() +
                              "\nhanako hana-pw\nadmin-pw\nshiro first-pass1 second-pass2\n";
    const std::string output = RunPythonReference("chromium_users.py", input);
    std::istringstream lines(output);
    std::string made, changed, fresh, old;
    std::getline(lines, made);
    std::getline(lines, changed);
    std::getline(lines, fresh);
    std::getline(lines, old);
    EXPECT_EQ(made.rfind("made done [Add] user [", 0), 0u) << output;
    EXPECT_EQ(changed, "changed Password changed") << output;
    EXPECT_EQ(fresh, "new shiro") << output;
    EXPECT_EQ(old, "old ") << output;
    // The stored digest is the new password's.
    HSQLiteDatabase main;
    HDatabaseException error(0);
    ASSERT_TRUE(main.Open((Home() + "/tx5/data/quaden.odbx").c_str(), 1, &error, 10, nullptr));
    HObject* user = nullptr;
    for (HIterator* it = InterfaceOf<HCollection>(main.GetObject("Users"))->GetIterator(); it->HasNext();) {
        HObject* next = it->GetNext();
        if (std::string(next->GetProperty("Account")->GetString()) == "shiro")
            user = next;
    }
    ASSERT_NE(user, nullptr);
    EXPECT_TRUE(VerifyPasswordDigest("second-pass2", user->GetProperty("_md5")->GetString()));
    EXPECT_FALSE(VerifyPasswordDigest("first-pass1", user->GetProperty("_md5")->GetString()));
    main.Close(nullptr);
}

} // namespace
} // namespace browser_tests
