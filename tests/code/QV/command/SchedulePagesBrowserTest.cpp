// The schedule pages in a real browser: Debian's Chromium, headless, driven
// by chromedriver (started here on a free loopback port, stopped by its pid)
// through Python's selenium. A user enters a private event through the
// entry form; a member sees it on the owner's week page, a user who is no
// member does not. The schedule store is read back afterwards by Python's
// sqlite3 module.
#include <gtest/gtest.h>

#include <sstream>

#include "../program/LoginBrowser.h"
#include "ServerProcess.h"

namespace browser_tests {
namespace {

class ScheduleInChromium : public LoginThroughLighttpd {
protected:
    void SetUp() override
    {
        if (FindProgram("chromium").empty() || FindProgram("chromedriver").empty())
            GTEST_SKIP() << "chromium and chromedriver are not installed";
        LoginThroughLighttpd::SetUp();
        HSQLiteDatabase main;
        HDatabaseException error(0);
        ASSERT_TRUE(main.Open((Home() + "/tx5/data/quaden.odbx").c_str(), 3, &error, 10, nullptr));
        HPersist* user = main.CreateObject("User");
        user->SetProperty("Account", "saburo");
        user->SetProperty("_md5", Md5Hex("saburo-pw").c_str());
        InterfaceOf<HCollection>(main.GetObject("Users"))->Add(user);
        m_ids["saburo"] = std::to_string(user->GetID());
        ASSERT_TRUE(main.Commit(1));
        ASSERT_TRUE(main.Close(nullptr));
        std::filesystem::remove(CalendarPath());
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create(CalendarPath().c_str(), 3, nullptr));
        HPersist* root = store.CreateObject("Object");
        root->SetProperty("Private", 1);
        ASSERT_EQ(store.SetObject("Calendar", root), 1);
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
        m_port = FindFreePort();
        ASSERT_TRUE(m_driver.Start({FindProgram("chromedriver"), "--port=" + std::to_string(m_port)}, m_port,
                                   Home() + "/tx5/log/chromedriver.log"))
            << m_driver.Failure();
    }
    void TearDown() override
    {
        m_driver.Stop();
        std::filesystem::remove(CalendarPath());
    }
    static std::string CalendarPath() { return Home() + "/tx5/data/calendar.odbx"; }

    ServerProcess m_driver;
    uint16_t m_port = 0;
};

TEST_F(ScheduleInChromium, AMembersWeekShowsThePrivateEventAndAnOthersDoesNot)
{
    const std::string input = "http://127.0.0.1:" + std::to_string(m_port) + "\n" + s_server->BaseURL() +
                              "\ntaro secret1\nhanako hana-pw\nsaburo saburo-pw\n2030 5 14\nBoardMeeting\n" +
                              m_ids["taro"] + " " + m_ids["hanako"] + "\n1\n";
    const std::string output = RunPythonReference("chromium_schedule.py", input);
    std::istringstream lines(output);
    std::string entered, id, hanako, saburo;
    std::getline(lines, entered);
    std::getline(lines, hanako);
    std::getline(lines, saburo);
    ASSERT_EQ(entered.rfind("entered ", 0), 0u) << output;
    EXPECT_EQ(hanako, "hanako shown") << output;
    EXPECT_EQ(saburo, "saburo absent") << output;
    std::istringstream stored(RunPythonReference("store_texts.py", CalendarPath() + "\nBoardMeeting\n"));
    std::string check;
    int count = 0;
    stored >> check >> count;
    EXPECT_EQ(check, "ok");
    EXPECT_EQ(count, 1);
}

} // namespace
} // namespace browser_tests
