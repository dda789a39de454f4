// The command objects "Logger" and "Smart" as the administration pages call
// them, one request per step in a scratch installation: every name in any
// letter case, too few arguments changing nothing, the operation log read
// and changed by the administrator alone, and the mobile client settings
// changed only from the administrator's posted form.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CommandFixture.h"
#include "QV/system/settings/HSmartLogic.h"

namespace {

// Calls the Logger and Smart commands through the request helpers inherited from CommandFixture
// and compares their answers as text, where a refusal reads "code N" and a call without a result
// "(null)". SetUp lays out a settings file and two day files, and the logger tests read them back
// through Ini and DayFiles, because an answer alone does not show whether anything changed. Module
// and forbid settings are checked by asking HSmartLogic in a later request. Changes that must be
// refused go as callbacks to ExpectOnlyTheAdministratorsForm.
class LoggerSmartCommands : public CommandFixture {
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        // An ofstream creates no folders and its state is not checked here, so without these
        // folders the files below would silently not be written.
        std::filesystem::create_directories(scratch / "tx5/data/log");
        std::filesystem::create_directories(scratch / "tx5/log/system");
        // "00" keeps every day file: the logger's start purges nothing.
        std::ofstream(IniPath()) << "[Global]\r\nStoreLimit=00\r\n";
        // The two dates lie on either side of 1 February 2024, the date a later Delete is given,
        // so one file has to go and the other has to stay.
        for (const char* name : {"20240101.log", "20240301.log"})
            std::ofstream(scratch / ("tx5/log/system/" + std::string(name))) << "\"x\"\r\n";
    }
    std::filesystem::path IniPath() const { return scratch / "tx5/data/log/logger.ini"; }
    std::string Ini() const
    {
        // Binary mode keeps the "\r\n" line ends as they are on disk, since the tests compare the
        // whole text. A missing file reads as an empty string.
        std::ifstream in(IniPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> DayFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(scratch / "tx5/log/system"))
            names.push_back(entry.path().filename().string());
        // A directory iterator promises no order, so the names are sorted before they are compared
        // with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

};

TEST_F(LoggerSmartCommands, LoggerNamesInAnyCaseAndTooFewArguments)
{
    // The number beside a name fits the short calls below: Record, listed with 5, answers "(null)"
    // to three arguments, and SetEnableEvent, listed with 3, to two.
    ExpectEveryRowFound("Logger", {{"GetList", 1}, {"Record", 5}, {"IsEnableEvent", 2}, {"SetEnableEvent", 3},
                                   {"GetStoreLimit", 0}, {"SetStoreLimit", 1}, {"Delete", 1}, {"Export", 2},
                                   {"SaveConfig", 0}});
    const HValue day = ParsedValue("da.2024.3.1");
    const struct {
        const char* method;
        std::vector<HValue> arguments;
        const char* answer;
    } cases[] = {
        {"getlist", {day}, "(object)"},
        {"GETSTORELIMIT", {}, "00"},
        {"IsEnableEvent", {TextValue("System"), TextValue("UserAdd")}, "(null)"},
        {"isenableevent", {TextValue("System")}, "(null)"},
        {"SetEnableEvent", {TextValue("System"), TextValue("UserAdd")}, "(null)"},
        {"SetStoreLimit", {}, "(null)"},
        {"Delete", {}, "(null)"},
        {"Export", {day}, "(null)"},
        {"GetList", {}, "(null)"},
        {"Record", {TextValue("success"), IntegerValue(1), TextValue("System")}, "(null)"},
        {"Get List", {day}, "(null)"},
        {"", {}, "(null)"},
    };
    // "(null)" does not always mean too few arguments: IsEnableEvent has both of its own in the
    // third row and still answers it, because nothing is stored for that event yet. The
    // comparisons after the loop show that nothing was changed.
    for (const auto& c : cases)
        EXPECT_EQ(Answer(kAdmin, "Logger", c.method, {}, c.arguments), c.answer) << c.method;
    // None of the calls with too few arguments changed the settings or the
    // day files.
    EXPECT_EQ(Ini(), "[Global]\r\nStoreLimit=00\r\n");
    EXPECT_EQ(DayFiles(), (std::vector<std::string>{"20240101.log", "20240301.log"}));

    // From here the calls have all their arguments and do change things, so they have to follow
    // the two comparisons above.
    EXPECT_EQ(Answer(kAdmin, "Logger", "SETENABLEEVENT", {}, {TextValue("System"), TextValue("UserAdd"), IntegerValue(1)}),
              "1");
    EXPECT_EQ(Answer(kAdmin, "Logger", "IsEnableEvent", {}, {TextValue("System"), TextValue("UserAdd")}), "1");
    // Delete removes the day files before the given date: 20240101 is earlier than 20240201 and
    // goes, 20240301 is later and stays.
    EXPECT_EQ(Answer(kAdmin, "Logger", "delete", {}, {ParsedValue("da.2024.2.1")}), "1");
    EXPECT_EQ(DayFiles(), (std::vector<std::string>{"20240301.log"}));
}

TEST_F(LoggerSmartCommands, SmartNamesInAnyCaseAndTooFewArguments)
{
    ExpectEveryNameInAnyCase("Smart", {{"SetAccount", 0}, {"SetLoginURL", 0}, {"SendMail", 0}, {"SendZERIKConfigMail", 0},
                                       {"SetModules", 0}, {"SetForbid", 0}, {"SetAutoLogin", 1}, {"SetConnect", 0},
                                       {"SetZerikAvailApp", 0}});
}

TEST_F(LoggerSmartCommands, TheLogIsTheAdministratorsToReadAndChange)
{
    const HValue day = ParsedValue("da.2024.3.1");
    // The two refusals differ: a guest gets 10102, a signed-in user without the administrator's
    // rights 10104.
    EXPECT_EQ(Answer(kGuest, "Logger", "GetList", {}, {day}), "code 10102");
    EXPECT_EQ(Answer(kUser, "Logger", "GetList", {}, {day}), "code 10104");
    EXPECT_EQ(Answer(kUser, "Logger", "GetStoreLimit"), "code 10104");
    const std::string before = Ini();
    // The values are chosen so that a call that got through would show: the date 2030.1.1 is later
    // than both day files, so Delete would empty the folder.
    const std::vector<std::function<void()>> changes = {
        [] { Call("Logger", "SetEnableEvent", {}, {TextValue("System"), TextValue("UserAdd"), IntegerValue(0)}); },
        [] { Call("Logger", "SetStoreLimit", {}, {TextValue("no")}); },
        [] { Call("Logger", "Delete", {}, {ParsedValue("da.2030.1.1")}); },
    };
    for (const auto& change : changes)
        ExpectOnlyTheAdministratorsForm(change);
    EXPECT_EQ(Ini(), before);
    EXPECT_EQ(DayFiles(), (std::vector<std::string>{"20240101.log", "20240301.log"}));
}

TEST_F(LoggerSmartCommands, SmartSettingsChangeOnlyFromTheAdministratorsForm)
{
    const Parameters modules = {{"Schedule", TextValue("1")}, {"Mail", TextValue("1")}, {"Library", TextValue("0")}};
    const std::vector<std::function<void()>> changes = {
        [&] { Call("Smart", "SetModules", modules); },
        [] { Call("Smart", "SETZERIKAVAILAPP", {{"Message", TextValue("1")}}); },
        [] { Call("Smart", "SetAutoLogin", {}, {IntegerValue(30)}); },
        [] { Call("Smart", "setconnect", {{"BasicAuthID", TextValue("basic")}}); },
        [] { Call("Smart", "SetLoginURL", {{"URL", TextValue("https://client.example/z.exe")}}); },
        [&] { Call("Smart", "SetForbid", {{"UID", IntegerValue(static_cast<int32_t>(userIDs["taro"]))}}); },
    };
    for (const auto& change : changes)
        ExpectOnlyTheAdministratorsForm(change);

    EXPECT_EQ(Answer(kAdmin, "Smart", "SetModules", modules), "(null)");
    EXPECT_EQ(InRequest(kAdmin,
                        [] {
                            // Each result adds one digit: Schedule was posted as 1, Library as 0,
                            // and "Where" was not posted at all and counts as off, which gives
                            // "100".
                            return std::to_string(HSmartLogic::IsMobileModuleEnabled("Schedule")) +
                                   std::to_string(HSmartLogic::IsMobileModuleEnabled("Library")) +
                                   std::to_string(HSmartLogic::IsMobileModuleEnabled("Where"));
                        }),
              "100");
    EXPECT_EQ(Answer(kAdmin, "Smart", "SetForbid", {{"UID", IntegerValue(static_cast<int32_t>(userIDs["taro"]))}}), "(null)");
    EXPECT_EQ(InRequest(kAdmin, [&] { return std::to_string(HSmartLogic::IsMobileForbidden(userIDs["taro"])); }),
              "1");
}

TEST_F(LoggerSmartCommands, SmartAccountErrorsReachThePage)
{
    const std::string taro = std::to_string(userIDs["taro"]);
    // The id is the user's own, so the two differing addresses are the only reason left for 16503.
    // The calls below repeat one address and vary the id instead.
    EXPECT_EQ(Answer(kUser, "Smart", "SetAccount", {{"ID", TextValue(taro.c_str())}, {"Mail", TextValue("a@x.example")}, {"Mail2", TextValue("b@x.example")}}),
              "code 16503");
    EXPECT_EQ(Answer(kAdmin, "Smart", "SetAccount", {{"ID", TextValue("999999")}, {"Mail", TextValue("a@x.example")}, {"Mail2", TextValue("a@x.example")}}),
              "code 501");
    const std::string hanako = std::to_string(userIDs["hanako"]);
    // With matching addresses and an existing id, what is refused here is a user changing another
    // user's account.
    EXPECT_EQ(Answer(kUser, "Smart", "SetAccount", {{"ID", TextValue(hanako.c_str())}, {"Mail", TextValue("a@x.example")}, {"Mail2", TextValue("a@x.example")}}),
              "code 10103");
    EXPECT_EQ(Answer(kUser, "Smart", "SetAccount", {{"ID", TextValue(taro.c_str())}, {"Mail", TextValue("a@x.example")}, {"Mail2", TextValue("a@x.example")}}),
              "(null)");
    EXPECT_EQ(Answer(kAdmin, "Smart", "Nowhere"), "(null)");
}

} // namespace
