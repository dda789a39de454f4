// The schedule's side of an installation for the Schedule service tests:
// the module switched on with an empty "Calendar" store, and the stored
// rows read back by Python's sqlite3 (fixtures/store_texts.py).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "objects/store/HSQLiteDatabase.h"
#include "papi/SoapRequests.h"
#include "program/LoginBrowser.h"

namespace schedule_store {

inline std::string CalendarPath(const std::string& home)
{
    return home + "/tx5/data/calendar.odbx";
}

// The module on and the store empty, as the installation's set-up makes
// it, with private events allowed.
inline void SwitchScheduleOn(const std::string& home)
{
    std::filesystem::create_directories(home + "/tx5/module");
    std::ofstream(home + "/tx5/module/Schedule") << "";
    const std::string path = CalendarPath(home);
    std::filesystem::remove(path);
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Create(path.c_str(), 3, nullptr));
    HPersist* root = store.CreateObject("Object");
    ASSERT_EQ(store.SetObject("Calendar", root), 1);
    root->SetProperty("Private", 1);
    ASSERT_TRUE(store.Commit(1));
    ASSERT_TRUE(store.Close(nullptr));
}

inline void SwitchScheduleOff(const std::string& home)
{
    std::filesystem::remove(home + "/tx5/module/Schedule");
}

// "ok", then for each text the number of the store's rows that hold it,
// one a line.
inline std::string StoreCounts(const std::string& path, const std::vector<std::string>& texts)
{
    std::string input = path + "\n";
    for (const std::string& text : texts)
        input += text + "\n";
    return RunPythonScript(QV_TEST_SOURCE_DIR "/fixtures/store_texts.py", input);
}

// The Schedule service through lighttpd with the module on and an empty
// calendar; Ask puts the attributes onto the parameters element.
class ScheduleServiceTest : public browser_tests::LoginThroughLighttpd {
protected:
    void SetUp() override
    {
        LoginThroughLighttpd::SetUp();
        SwitchScheduleOn(Home());
    }
    void TearDown() override
    {
        SwitchScheduleOff(Home());
        LoginThroughLighttpd::TearDown();
    }
    browser_tests::BrowserAnswer Ask(const std::string& action, const std::string& attributes,
                                     const std::string& parameters = "")
    {
        return AskAs("hanako", "hana-pw", action, attributes, parameters);
    }
    browser_tests::BrowserAnswer AskAs(const std::string& user, const std::string& password, const std::string& action,
                                       const std::string& attributes, const std::string& parameters = "")
    {
        ForgetFailedLogins();
        soap_requests::Envelope envelope = soap_requests::AsUser(user, password, action);
        envelope.service = "schedule";
        envelope.parameters = parameters;
        std::string body = envelope.Text();
        body.replace(body.find("<parameters>"), 12, "<parameters" + attributes + ">");
        const auto answers = Browse({soap_requests::Soap(body, "PApiSchedule")});
        return answers.empty() ? browser_tests::BrowserAnswer{} : answers[0];
    }
};

}  // namespace schedule_store
