// The command objects without stored data: "DateTime" (dates and times from
// numbers and form fields), "Search" (typed dates), "Util" (request lists,
// previews, kinds) and "Cloud" (the account name in a URL path). Expected
// values come from the calendar rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandTestSupport.h"
#include "CommandDispatchCheck.h"
#include "QV/command/HCloudCommand.h"
#include "QV/command/HDateTimeCommand.h"
#include "QV/command/HSearchCommand.h"
#include "QV/command/HUtilCommand.h"
#include "objects/model/HVector.h"

namespace {

HValue Stamp(int year, int month, int day, int hour, int minute)
{
    HDateTime moment = HDateTime::None();
    moment.Set(year, month, day, hour, minute, 0, 0);
    return HValue().SetTimeStamp(moment.GetTimeT());
}

HValue DateTimeOf(int year, int month, int day, int hour, int minute)
{
    HDateTime moment = HDateTime::None();
    moment.date.Set(year, month, day);
    moment.time = HTime{static_cast<uint8_t>(hour), static_cast<uint8_t>(minute), 0, 0};
    return HValue().SetDateTime(moment);
}

// A result and its expectation compared by kind and text form.
void ExpectValue(const HValue* answer, const HValue& expected, const std::string& label)
{
    ASSERT_NE(answer, nullptr) << label;
    EXPECT_EQ(answer->GetTag(), expected.GetTag()) << label;
    EXPECT_STREQ(HValue(*answer).GetString(), HValue(expected).GetString()) << label;
}

HDate Today()
{
    HDate today = HDate::None();
    today.SetToday();
    return today;
}

TEST(DateTimeCommand, DispatchByNameInAnyCase)
{
    {
        HDateTimeCommand probe;
        ExpectEveryRowFoundInAnyCase(probe, {{"GetDate", -1}, {"GetTime", -1}, {"GetDateTime", -1}, {"RegulateDate", -1},
                                             {"RegulateTime", -1}, {"GetTermYear", -1}});
    }
    HDateTimeCommand command;
    RequestParameters request;
    request.Set("D.Month", "5");
    const struct {
        const char* name;
        std::vector<HValue> args;
        HValue expected;
    } rows[] = {
        {"GetDate", {IntegerValue(2024), IntegerValue(2), IntegerValue(29)}, DateOf(2024, 2, 29)},
        {"GetTime", {IntegerValue(9), IntegerValue(5), IntegerValue(7)}, TimeOf(9, 5, 7)},
        {"GetDateTime",
         {IntegerValue(2024), IntegerValue(3), IntegerValue(5), IntegerValue(9), IntegerValue(7), IntegerValue(0)},
         DateTimeOf(2024, 3, 5, 9, 7)},
        {"RegulateDate", {TextValue("D")}, HValue()},
        {"RegulateTime", {TextValue("T")}, HValue()},
        {"GetTermYear", {}, IntegerValue(Today().year + 7)},
    };
    for (const auto& row : rows) {
        for (const std::string& name : LetterCases(row.name)) {
            CommandArgs args(row.args);
            ExpectValue(command.Call(name.c_str(), args), row.expected, name);
        }
    }
    // RegulateDate ran: the stray month emptied (created) the field.
    EXPECT_NE(GetRequestArgs().Find("D"), nullptr);
    CommandArgs args({IntegerValue(2024), IntegerValue(1), IntegerValue(1)});
    for (const char* unknown : kUnknownMethods)
        EXPECT_EQ(command.Call(unknown, args), &HValue::GetNullValue()) << unknown;
    // The shared result: the next call overwrites it.
    const HValue* first = command.Call("GetDate", args);
    CommandArgs later({IntegerValue(2025), IntegerValue(6), IntegerValue(30)});
    EXPECT_EQ(command.Call("GetDate", later), first);
    EXPECT_EQ(first->GetDate()->year, 2025);
}

TEST(DateTimeCommand, DatesAndTimesFromNumbers)
{
    HDateTimeCommand command;
    const struct {
        const char* method;
        std::vector<int32_t> numbers;
        bool valid;
    } cases[] = {
        {"GetDate", {2023, 2, 29}, false},
        {"GetDate", {2024, 2, 29}, true},
        {"GetDate", {2024, 13, 1}, false},
        {"GetDate", {2024, 4, 31}, false},
        {"GetDate", {0, 1, 1}, true},
        // A year that the stored 16 bits would wrap to 2024.
        {"GetDate", {65536 + 2024, 1, 1}, false},
        {"GetDate", {2024, 256 + 1, 1}, false},
        {"GetTime", {24, 0, 0}, true},
        {"GetTime", {24, 0, 1}, false},
        {"GetTime", {24, 1, 0}, false},
        {"GetTime", {23, 59, 59}, true},
        {"GetTime", {23, 60, 0}, false},
        {"GetTime", {-1, 0, 0}, false},
        {"GetTime", {256, 0, 0}, false},
        {"GetDateTime", {2024, 2, 29, 24, 0, 0}, true},
        {"GetDateTime", {2024, 2, 30, 10, 0, 0}, false},
        {"GetDateTime", {2024, 2, 28, 10, 61, 0}, false},
    };
    for (const auto& c : cases) {
        std::vector<HValue> values;
        for (int32_t n : c.numbers)
            values.push_back(IntegerValue(n));
        CommandArgs args(values);
        const HValue* answer = command.Call(c.method, args);
        const std::string label = std::string(c.method) + " " + std::to_string(c.numbers[0]) + "," +
                                  std::to_string(c.numbers[1]) + "," + std::to_string(c.numbers[2]);
        EXPECT_EQ(!answer->IsEmpty(), c.valid) << label;
        if (c.valid && std::string(c.method) == "GetTime") {
            EXPECT_EQ(answer->GetTime()->hundredths, 0) << label;
        }
    }
    CommandArgs none;
    EXPECT_TRUE(command.Call("GetDate", none)->IsEmpty());
}

TEST(DateTimeCommand, RegulateDateByItsFields)
{
    HDateTimeCommand command;
    const HValue today = HValue().SetDate(Today());
    const struct {
        const char* label;
        std::vector<std::pair<const char*, HValue>> fields; // the posted parameters
        const char* expected; // "untouched", "empty", "today" or "same"
    } cases[] = {
        {"nothing posted", {}, "untouched"},
        {"only a date value", {{"D", DateOf(2024, 5, 1)}}, "same"},
        {"a text without fields", {{"D", TextValue("x")}}, "empty"},
        {"a month without a year", {{"D.Month", IntegerValue(5)}}, "empty"},
        {"a year without a day", {{"D.Year", IntegerValue(2024)}, {"D.Month", IntegerValue(5)}}, "empty"},
        {"year 0",
         {{"D.Year", IntegerValue(0)}, {"D.Month", IntegerValue(5)}, {"D.Day", IntegerValue(1)}},
         "today"},
        {"year 10001",
         {{"D.Year", IntegerValue(10001)}, {"D.Month", IntegerValue(5)}, {"D.Day", IntegerValue(1)}},
         "today"},
        {"a valid date",
         {{"D.Year", IntegerValue(2024)}, {"D.Month", IntegerValue(2)}, {"D.Day", IntegerValue(29)}},
         "same"},
        {"30 February",
         {{"D.Year", IntegerValue(2024)}, {"D.Month", IntegerValue(2)}, {"D.Day", IntegerValue(30)}},
         "today"},
    };
    for (const auto& c : cases) {
        RequestParameters request;
        for (const auto& field : c.fields)
            request.Add(field.first, field.second);
        const HValue* before = GetRequestArgs().Find("D") ? &GetRequestArgs().GetValue("D") : nullptr;
        const HValue kept = before ? *before : HValue();
        CommandArgs args({TextValue("D")});
        EXPECT_TRUE(command.Call("RegulateDate", args)->IsEmpty()) << c.label;
        const std::string expected = c.expected;
        const HValue& after = GetRequestArgs().GetValue("D");
        if (expected == "untouched") {
            EXPECT_EQ(GetRequestArgs().Find("D"), nullptr) << c.label;
        } else if (expected == "empty") {
            ASSERT_NE(GetRequestArgs().Find("D"), nullptr) << c.label;
            EXPECT_EQ(after.GetTag(), HValue::kEmpty) << c.label;
        } else if (expected == "today") {
            ExpectValue(&after, today, c.label);
        } else {
            EXPECT_STREQ(HValue(after).GetString(), HValue(kept).GetString()) << c.label;
        }
    }
}

TEST(DateTimeCommand, RegulateTimeByItsFields)
{
    HDateTimeCommand command;
    const HValue midnight = TimeOf(0, 0);
    const struct {
        const char* label;
        std::vector<std::pair<const char*, HValue>> fields;
        bool seconds;
        const char* expected; // "empty", "midnight", "same"
    } cases[] = {
        {"no minute", {{"T.Hour", IntegerValue(9)}}, false, "empty"},
        {"seconds asked, none posted", {{"T.Hour", IntegerValue(9)}, {"T.Minute", IntegerValue(5)}}, true, "empty"},
        {"hour 24 with minutes", {{"T.Hour", IntegerValue(24)}, {"T.Minute", IntegerValue(30)}}, false, "midnight"},
        {"hour 25", {{"T.Hour", IntegerValue(25)}, {"T.Minute", IntegerValue(0)}}, false, "midnight"},
        {"a valid time", {{"T.Hour", IntegerValue(9)}, {"T.Minute", IntegerValue(5)}}, false, "same"},
        {"with seconds",
         {{"T.Hour", IntegerValue(9)}, {"T.Minute", IntegerValue(5)}, {"T.Second", IntegerValue(7)}},
         true,
         "same"},
    };
    for (const auto& c : cases) {
        RequestParameters request;
        for (const auto& field : c.fields)
            request.Add(field.first, field.second);
        CommandArgs args({TextValue("T"), c.seconds ? IntegerValue(1) : HValue()});
        command.Call("RegulateTime", args);
        const std::string expected = c.expected;
        const HValue& after = GetRequestArgs().GetValue("T");
        if (expected == "empty") {
            ASSERT_NE(GetRequestArgs().Find("T"), nullptr) << c.label;
            EXPECT_EQ(after.GetTag(), HValue::kEmpty) << c.label;
        } else if (expected == "midnight") {
            ExpectValue(&after, midnight, c.label);
        } else {
            // The page language's reading composed the time from its parts.
            EXPECT_EQ(after.GetTag(), HValue::kTime) << c.label;
            EXPECT_TRUE(after.GetTime()->IsValid()) << c.label;
            EXPECT_EQ(after.GetTime()->minute, 5) << c.label;
        }
    }
}

TEST(SearchCommand, TypedDatesAndTheirTexts)
{
    {
        HSearchCommand probe;
        ExpectEveryRowFoundInAnyCase(probe, {{"GetSearchString", 1}, {"GetSearchDateTime", 1}, {"GetSearchDate", 1}});
    }
    HSearchCommand command;
    const HValue none;
    const struct {
        const char* method;
        HValue argument;
        HValue expected;
    } cases[] = {
        {"GetSearchDate", TextValue("2024/2/30"), none},
        {"GetSearchDate", TextValue("2024/2/29 10:00"), DateOf(2024, 2, 29)},
        {"GetSearchDate", TextValue("2024/3/5"), DateOf(2024, 3, 5)},
        {"GetSearchDate", TextValue("2024/03/05"), DateOf(2024, 3, 5)},
        {"GetSearchDate", TextValue("2024/3"), none},
        {"GetSearchDate", TextValue(""), none},
        {"GetSearchDate", TextValue("67560/1/1"), none},
        {"GetSearchDate", DateOf(2024, 3, 5), DateOf(2024, 3, 5)},
        {"GetSearchDate", DateTimeOf(2024, 3, 5, 9, 7), DateOf(2024, 3, 5)},
        {"GetSearchDate", IntegerValue(20240305), none},
        {"GetSearchDateTime", TextValue("2024/3/5 9:07"), DateTimeOf(2024, 3, 5, 9, 7)},
        {"GetSearchDateTime", TextValue("2024/3/5"), DateTimeOf(2024, 3, 5, 255, 255)},
        {"GetSearchDateTime", TextValue("2024/3/5 9"), DateTimeOf(2024, 3, 5, 9, 255)},
        {"GetSearchDateTime", TextValue("2024/3/5 300:00"), DateTimeOf(2024, 3, 5, 255, 0)},
        {"GetSearchDateTime", TextValue("2023/2/29 9:07"), none},
        {"GetSearchDateTime", DateOf(2024, 3, 5), DateTimeOf(2024, 3, 5, 0, 0)},
        {"GetSearchDateTime", DateTimeOf(2024, 3, 5, 9, 7), DateTimeOf(2024, 3, 5, 9, 7)},
        {"GetSearchDateTime", RealValue(1.5), none},
        {"GetSearchString", DateOf(2024, 3, 5), TextValue("2024/3/5")},
        {"GetSearchString", Stamp(2024, 3, 5, 9, 7), TextValue("2024/3/5 9:07")},
        {"GetSearchString", IntegerValue(12), TextValue("12")},
        {"GetSearchString", TextValue("会議"), TextValue("会議")},
    };
    for (const auto& c : cases) {
        const std::string label = std::string(c.method) + " " + HValue(c.argument).GetString();
        for (const std::string& name : LetterCases(c.method)) {
            CommandArgs args({c.argument});
            ExpectValue(command.Call(name.c_str(), args), c.expected, label);
        }
        CommandArgs none;
        EXPECT_EQ(command.Call(c.method, none), &HValue::GetNullValue()) << label;
    }
    CommandArgs args({TextValue("x")});
    for (const char* unknown : kUnknownMethods)
        EXPECT_EQ(command.Call(unknown, args), &HValue::GetNullValue()) << unknown;
}

TEST(UtilCommand, MultiVariablePreviewPrevYearAndKinds)
{
    {
        HUtilCommand probe;
        ExpectEveryRowFoundInAnyCase(probe, {{"GetMultiVariable", -1}, {"GetCSVPreview", -1}, {"GetPrevYear", -1}, {"ValueType", -1}});
    }
    HUtilCommand command;
    RequestParameters request;
    request.Set("UID", "3");
    request.Set("Other", "x");
    request.Set("uid", "five");
    request.Add("UID", IntegerValue(7));

    for (const std::string& name : LetterCases("GetMultiVariable")) {
        CommandArgs args({TextValue("Uid")});
        const HValue* answer = command.Call(name.c_str(), args);
        auto* list = InterfaceOf<HVector>(answer->GetObject());
        ASSERT_NE(list, nullptr) << name;
        std::vector<std::string> texts;
        for (HVectorIterator* walk = list->GetIterator(); walk->HasNext();)
            texts.push_back(HValue(*walk->GetNext()).GetString());
        EXPECT_EQ(texts, (std::vector<std::string>{"3", "five", "7"})) << name;
        EXPECT_EQ(list->GetAt(2)->GetTag(), HValue::kInteger) << name;
    }
    CommandArgs missing({TextValue("None")});
    HObject* empty = command.Call("GetMultiVariable", missing)->GetObject();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(InterfaceOf<HVector>(empty)->GetCount(), 0);
    // Every call makes a new list; the earlier one keeps its values.
    CommandArgs again({TextValue("UID")});
    HObject* first = command.Call("GetMultiVariable", again)->GetObject();
    HObject* second = command.Call("GetMultiVariable", again)->GetObject();
    EXPECT_NE(first, second);
    EXPECT_EQ(InterfaceOf<HVector>(first)->GetCount(), 3);

    const struct {
        const char* text;
        const char* preview;
    } previews[] = {
        {"a,b\n", "a,b"},
        {"a,b  \r\nc,d", "a,b..."},
        {"a,b\nc,d\n", "a,b..."},
        {"one line", "one line"},
        {"\n", "\n"},
        {"", ""},
    };
    for (const auto& p : previews) {
        for (const std::string& name : LetterCases("GetCSVPreview")) {
            CommandArgs args({TextValue(p.text)});
            EXPECT_STREQ(command.Call(name.c_str(), args)->GetString(), p.preview) << p.text;
        }
    }

    const struct {
        HValue argument;
        HValue expected;
    } years[] = {
        {DateOf(2024, 2, 29), DateOf(2023, 2, 28)},
        {DateOf(2025, 3, 1), DateOf(2024, 3, 1)},
        {DateOf(2025, 2, 28), DateOf(2024, 2, 28)},
    };
    for (const auto& y : years) {
        for (const std::string& name : LetterCases("GetPrevYear")) {
            CommandArgs args({y.argument});
            ExpectValue(command.Call(name.c_str(), args), y.expected, HValue(y.argument).GetString());
        }
    }
    HDate lastYear = Today();
    lastYear.PrevYear(lastYear.month, lastYear.day);
    for (const HValue& notADate : {HValue(), TextValue("da.2024.2.29"), DateTimeOf(2024, 2, 29, 0, 0)}) {
        CommandArgs args({notADate});
        ExpectValue(command.Call("GetPrevYear", args), HValue().SetDate(lastYear), "today");
    }

    HObject object;
    const struct {
        std::vector<HValue> args;
        const char* kind;
    } kinds[] = {
        {{}, "undef"},
        {{HValue()}, "undef"},
        {{IntegerValue(1)}, "long"},
        {{RealValue(1.5)}, "double"},
        {{TextValue("x")}, "string"},
        {{Stamp(2024, 1, 1, 0, 0)}, "timestamp"},
        {{DateOf(2024, 1, 1)}, "date"},
        {{TimeOf(1, 2)}, "time"},
        {{DateTimeOf(2024, 1, 1, 1, 2)}, "datetime"},
        {{HValue().SetObject(&object)}, "pointer"},
    };
    for (const auto& k : kinds) {
        for (const std::string& name : LetterCases("ValueType")) {
            CommandArgs args(k.args);
            EXPECT_STREQ(command.Call(name.c_str(), args)->GetString(), k.kind) << k.kind;
        }
    }
    CommandArgs args({TextValue("x")});
    for (const char* unknown : kUnknownMethods)
        EXPECT_EQ(command.Call(unknown, args), &HValue::GetNullValue()) << unknown;
}

TEST(CloudCommand, StubsAndTheAccountInAPath)
{
    {
        HCloudCommand probe;
        ExpectEveryRowFoundInAnyCase(probe, {{"GetService", 0}, {"IsEnabledPublicUrl", 0},
                                             {"EncodeLoginAccountForSlash", -1}, {"IsInsecureAccess", 0}});
    }
    HCloudCommand command;
    for (const char* stub : {"GetService", "IsEnabledPublicUrl", "IsInsecureAccess"}) {
        for (const std::string& name : LetterCases(stub)) {
            CommandArgs args({TextValue("x")});
            EXPECT_EQ(command.Call(name.c_str(), args), &HValue::GetNullValue()) << name;
        }
    }
    const std::vector<std::string> accounts = {"a/b c", "taro.yamada@example.jp", "山田", "A-Z_0~9", ""};
    for (const std::string& account : accounts) {
        // ASCII letters and digits stay, every other byte is "%XX".
        std::string expected;
        for (unsigned char c : account) {
            char hex[4];
            if (std::isalnum(c) && c < 0x80)
                expected += static_cast<char>(c);
            else {
                std::snprintf(hex, sizeof hex, "%%%02X", c);
                expected += hex;
            }
        }
        for (const std::string& name : LetterCases("EncodeLoginAccountForSlash")) {
            CommandArgs args({TextValue(account.c_str())});
            EXPECT_EQ(std::string(command.Call(name.c_str(), args)->GetString()), expected) << account;
        }
    }
    CommandArgs args({TextValue("a/b c")});
    EXPECT_STREQ(command.Call("EncodeLoginAccountForSlash", args)->GetString(), "a%2Fb%20c");
    for (const char* unknown : kUnknownMethods)
        EXPECT_EQ(command.Call(unknown, args), &HValue::GetNullValue()) << unknown;
}

} // namespace
