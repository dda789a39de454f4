// The layout helpers "x", called as a template calls them, with the request
// date pinned through the debug setting "TimeStamp" (Thursday 14 March 2024,
// 10:00 local time, in whichever zone the suite runs).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "QV/program/HGeneralServerLayer.h"
#include "QV/system/root/HQVSystem.h"
#include "ScratchDirectory.h"
#include "TXTools/values/Clock.h"
#include "TXTools/files/UserDirectory.h"
#include "ValueMakers.h"
#include "objects/model/HArgs.h"

namespace {

// A value from its text form: "dt.", "da.", "tm." forms and integers.
HValue Time(int hour, int minute)
{
    HValue value;
    value.SetTime(HTime{static_cast<uint8_t>(hour), static_cast<uint8_t>(minute), 0, 0});
    return value;
}

// The time stamp of a local date and time, in whatever zone the test runs.
HValue LocalTimeStamp(const char* dateTime)
{
    HValue value;
    value.SetTimeStamp(ParsedValue(dateTime).GetDateTime()->GetTimeT());
    return value;
}

const HValue kNone;

class Layout : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(scratch / "tx5/data");
        SetUserDirectory((scratch.Path() + "/").c_str());
        system.SetSetting("TimeStamp", ParsedValue("dt.2024.3.14.10.0.0"));
    }
    void TearDown() override
    {
        // The setting moved the process clock; later tests start from the real one.
        SetNow(0);
        SetUserDirectory(nullptr);
    }

    // The text form of the answer; "(null)" for the shared null value.
    std::string Call(const char* method, const std::vector<HValue>& arguments)
    {
        HArgs args;
        for (const HValue& value : arguments)
            args.Add(value);
        const HValue* result = system.GetObject("x")->Call(method, args);
        return result->GetTag() == HValue::kEmpty ? "(null)" : result->GetString();
    }

    ScratchDirectory scratch;
    HGeneralServerLayer server;
    HQVSystem system;
};

TEST_F(Layout, GetTimeString)
{
    const struct {
        std::vector<HValue> arguments;
        const char* expected;
    } cases[] = {
        {{ParsedValue("dt.2024.3.14.9.5.0"), IntegerValue(1)}, " 9:05"},
        {{ParsedValue("dt.2024.3.1.9.5.0"), IntegerValue(1)}, " 3/1(金)"},
        {{ParsedValue("dt.2024.3.14.9.5.0")}, " 2024/3/14(木) 9:05"},
        {{ParsedValue("dt.2024.3.14.9.5.0"), IntegerValue(0), IntegerValue(1)}, " 2024/3/14(木) 9:05"},
        {{ParsedValue("dt.2010.3.14.9.5.0"), IntegerValue(1), IntegerValue(1)}, " 10/3/14"},
        {{ParsedValue("dt.2005.3.14.9.5.0"), IntegerValue(1), IntegerValue(1)}, " 05/3/14"},
        {{ParsedValue("dt.2023.12.31.23.59.0"), IntegerValue(1)}, " 2023/12/31(日)"},
        // No weekday before 1970: the long form without it, whatever the flags.
        {{ParsedValue("dt.1965.3.14.9.5.0"), IntegerValue(1), IntegerValue(1)}, " 1965/3/14 9:05"},
        {{LocalTimeStamp("dt.2024.3.14.9.5.0"), IntegerValue(1)}, " 9:05"},
        {{ParsedValue("da.2024.3.14")}, "(null)"},
        {{TextValue("2024/3/14")}, "(null)"},
        {{ParsedValue("dt.2024.2.30.9.5.0")}, "(null)"},
        {{}, "(null)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Call("GetTimeString", c.arguments), c.expected) << c.expected;
}

TEST_F(Layout, TextHelpers)
{
    const struct {
        const char* method;
        std::vector<HValue> arguments;
        const char* expected;
    } cases[] = {
        {"GetDefault", {TextValue(""), TextValue("x")}, "x"},
        {"GetDefault", {IntegerValue(0), TextValue("x")}, "0"},
        {"GetDefault", {kNone, IntegerValue(3)}, "3"},
        {"GetDefault", {TextValue("")}, "(null)"},
        {"GetUserString", {TextValue("山田"), TextValue(""), IntegerValue(0)}, "山田"},
        {"GetUserString", {TextValue("<i>a</i>"), TextValue("")}, "<i>a</i>"},
        {"GetUserString", {TextValue("山田"), TextValue(""), IntegerValue(1)}, "<b>山田</b>"},
        {"GetUserString", {TextValue("山田"), TextValue("営業")}, "山田 （営業）"},
        {"getuserstring", {TextValue("山田"), TextValue("営業"), IntegerValue(2)}, "<b>山田</b> （営業）"},
        {"GetUserString", {TextValue(""), TextValue("営業")}, "(null)"},
        {"GetUserString", {TextValue("山田")}, "(null)"},
        {"GetSearchString", {ParsedValue("da.2024.3.5")}, "2024/3/5"},
        {"GetSearchString", {LocalTimeStamp("dt.2024.3.14.9.5.0")}, "2024/3/14 9:05"},
        {"GetSearchString", {TextValue("abc")}, "abc"},
        {"GetSearchString", {IntegerValue(12)}, "12"},
        {"GetSearchString", {}, "(null)"},
        {"HtmlEncode", {TextValue("a\"b&c<d>")}, "a&quot;b&amp;c&lt;d&gt;"},
        {"ChangeEntity", {TextValue("&amp;")}, "&amp;"},
        {"ChangeEntity", {}, "(null)"},
        {"NoSuchMethod", {TextValue("a")}, "(null)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Call(c.method, c.arguments), c.expected) << c.method << " " << c.expected;
}

TEST_F(Layout, DayViewGrid)
{
    const struct {
        const char* method;
        std::vector<HValue> arguments;
        const char* expected;
    } cases[] = {
        {"GetTimeTop", {IntegerValue(2)}, "60"},
        {"GetTimeTop", {Time(2, 45)}, "82"},
        {"GetTimeTop", {Time(0, 1)}, "0"},
        {"GetTimeTop", {TextValue("2")}, "(null)"},
        {"GetTimeTop", {}, "(null)"},
        {"GetTimeHeight", {Time(9, 15), Time(10, 0)}, "23"},
        {"GetTimeHeight", {Time(9, 0), Time(9, 1)}, "0"},
        {"GetTimeHeight", {IntegerValue(9), Time(10, 30)}, "45"},
        {"GetTimeHeight", {IntegerValue(9), IntegerValue(11)}, "60"},
        // Division truncates toward zero for a span that runs backwards.
        {"GetTimeHeight", {Time(10, 0), Time(9, 15)}, "-23"},
        {"GetTimeHeight", {Time(9, 0)}, "(null)"},
        {"GetTimeHeight", {Time(9, 0), TextValue("10:00")}, "(null)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Call(c.method, c.arguments), c.expected) << c.method << " " << c.expected;
}

TEST_F(Layout, GroupsWithoutGroupListAnswerNothing)
{
    // A fresh data folder has no main store, so there is no "Groups".
    EXPECT_EQ(Call("GetFirstGroupID", {}), "(null)");
    EXPECT_EQ(Call("OptionGroup", {TextValue("Creator")}), "(null)");
}

} // namespace
