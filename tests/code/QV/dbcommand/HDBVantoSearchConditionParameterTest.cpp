// The search form's reader over the request's parameters: the names of each
// group, the value texts made from date, time and span parts after the
// condition's field type, and the failures of parts that spell no value.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DBLookupFieldSupport.h"
#include "QV/dbcommand/HDBVantoSearchConditionParameter.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/db/calc/DBCalcTimeCalculator.h"
#include "QVObject/db/relations/DBRelatedRecords.h"
#include "QVObject/db/values/DBValueGetterServices.h"
#include "TXTools/process/HException.h"
#include "command/CommandTestSupport.h"
#include "db/DBTestSupport.h"

namespace {

class HDBVantoSearchConditionParameterTest : public DBOneDatabaseTest {
protected:
    void SetUp() override
    {
        DBOneDatabaseTest::SetUp();
        Set("DID", std::to_string(did).c_str());
    }
    // As the request reading stores a sent text: numbers become integers.
    void Set(const char* name, const char* text) { request.Add(name, ParsedValue(text)); }
    void SetAll(const std::vector<std::pair<const char*, const char*>>& parameters)
    {
        for (const auto& [name, text] : parameters)
            Set(name, text);
    }
    std::string Id(HObject* field) const { return std::to_string(field->GetID()); }
    // The server or application code GetText fails with; 0 for none.
    int TextCode(uint32_t group, uint32_t index, std::string& text)
    {
        try {
            text = reader.GetText(group, index).GetText();
            return 0;
        } catch (const HServerException& error) {
            return error.GetCode();
        }
    }

    RequestParameters request;
    HDBVantoSearchConditionParameter reader{GetRequestArgs()};
};

TEST_F(HDBVantoSearchConditionParameterTest, EachGroupReadsItsOwnNames)
{
    const struct {
        uint32_t group;
        std::vector<std::pair<const char*, const char*>> parameters;
    } cases[] = {
        {1,
         {{"OR", "1"}, {"Fuzzy1", "1"}, {"CC", "5"}, {"FID4", "CTime"}, {"Text4", "abc"}, {"Expr4", "CO"},
          {"Login4", "on"}, {"DaySpanExpr4", "MB"}, {"DayValue4", "15"}}},
        {2,
         {{"OR2", "1"}, {"Fuzzy2", "1"}, {"CC2", "5"}, {"FID2_4", "CTime"}, {"Text2_4", "abc"}, {"Expr2_4", "CO"},
          {"Login2_4", "on"}, {"DaySpanExpr2_4", "MB"}, {"DayValue2_4", "15"}}},
        {3,
         {{"OR3", "1"}, {"Fuzzy3", "1"}, {"CC3", "5"}, {"FID3_4", "CTime"}, {"Text3_4", "abc"}, {"Expr3_4", "CO"},
          {"Login3_4", "on"}, {"DaySpanExpr3_4", "MB"}, {"DayValue3_4", "15"}}},
    };
    for (const auto& c : cases) {
        GetRequestArgs().DeleteAll();
        SetAll(c.parameters);
        EXPECT_EQ(reader.GetGroupCount(), 3u);
        for (uint32_t group = 0; group <= 4; ++group) {
            const bool mine = group == c.group;
            EXPECT_EQ(reader.GetOR(group), mine ? 1 : 0) << c.group << " " << group;
            EXPECT_EQ(reader.GetFuzzy(group), mine ? 1 : 0) << c.group << " " << group;
            EXPECT_EQ(reader.GetConditionCount(group), mine ? 5u : 0u) << c.group << " " << group;
            EXPECT_STREQ(reader.GetFID(group, 4).GetText(), mine ? "CTime" : "") << c.group << " " << group;
            EXPECT_STREQ(reader.GetText(group, 4).GetText(), mine ? "abc" : "") << c.group << " " << group;
            EXPECT_STREQ(reader.GetExpr(group, 4).GetText(), mine ? "CO" : "") << c.group << " " << group;
            EXPECT_EQ(reader.IsLogin(group, 4), mine ? 1 : 0) << c.group << " " << group;
            EXPECT_STREQ(reader.GetDaySpanExpr(group, 4).GetText(), mine ? "MB" : "") << c.group << " " << group;
            EXPECT_EQ(reader.GetDayValue(group, 4), mine ? 15u : 0u) << c.group << " " << group;
            // Another index of the same group reads nothing.
            EXPECT_STREQ(reader.GetFID(group, 3).GetText(), "");
        }
    }
}

TEST_F(HDBVantoSearchConditionParameterTest, AnEmptyLoginOrFieldCountsAsNone)
{
    SetAll({{"Login0", ""}, {"FID0", ""}, {"Text0", "x"}});
    EXPECT_EQ(reader.IsLogin(1, 0), 0);
    EXPECT_STREQ(reader.GetFID(1, 0).GetText(), "");
    // A condition over the whole record keeps its text.
    EXPECT_STREQ(reader.GetText(1, 0).GetText(), "x");
}

TEST_F(HDBVantoSearchConditionParameterTest, ValueTextsFollowTheFieldType)
{
    HDBField* date = NewField("Date");
    HDBField* dateTime = NewField("DateTime");
    HDBField* dateTimeSeconds = NewField("DateTime");
    dateTimeSeconds->SetProperty("Second", 1);
    HDBField* time = NewField("Time");
    HDBField* timeSeconds = NewField("Time");
    timeSeconds->SetProperty("Second", 1);
    HDBField* hoursMinutes = NewField("TimeSpan");
    hoursMinutes->SetProperty("UnitHour", 1);
    hoursMinutes->SetProperty("UnitMinute", 1);
    HDBField* allUnits = NewField("TimeSpan");
    for (const char* unit : {"UnitDay", "UnitHour", "UnitMinute", "UnitSecond"})
        allUnits->SetProperty(unit, 1);
    HDBField* text = NewField("String");
    // A date plus a time span is a date; the months between two dates a date span.
    HDBField* dateCalc = NewField("TimeCalc");
    HDBTimeCalculator* plus = GetOrCreateTimeCalculator(dateCalc);
    plus->SetProperty("CalcType", "Operation");
    plus->SetProperty("Operand1", HValue().SetInt(static_cast<int32_t>(date->GetID())));
    plus->SetProperty("Operator", "Plus");
    plus->SetProperty("Operand2", HValue().SetInt(static_cast<int32_t>(hoursMinutes->GetID())));
    HDBField* months = NewField("CurTimeCalc");
    months->SetProperty("UnitYear", 1);
    months->SetProperty("UnitMonth", 1);
    HDBTimeCalculator* minus = GetOrCreateTimeCalculator(months);
    minus->SetProperty("CalcType", "Operation");
    minus->SetProperty("Operand1", HValue().SetInt(static_cast<int32_t>(date->GetID())));
    minus->SetProperty("Operator", "Minus");
    minus->SetProperty("Operand2", HValue().SetInt(static_cast<int32_t>(date->GetID())));

    const struct {
        HDBField* field;
        const char* name; // record information instead of a field
        const char* text;
        std::vector<std::pair<const char*, const char*>> parts;
        const char* expected;
    } cases[] = {
        // Date expressions other than "Day" pass without the parts.
        {date, nullptr, "ThisMonth", {{"Date0.Year", "x"}}, "ThisMonth"},
        {date, nullptr, "Day", {{"Date0.Year", "2024"}, {"Date0.Month", "2"}, {"Date0.Day", "9"}}, "2024/2/9"},
        {date, nullptr, "dAY", {{"Date0.Year", "2024"}, {"Date0.Month", "12"}, {"Date0.Day", "31"}}, "2024/12/31"},
        {date, nullptr, "Day", {{"Date0.Year", ""}, {"Date0.Month", ""}, {"Date0.Day", ""}}, ""},
        {date, nullptr, "Day", {}, ""},
        {dateCalc, nullptr, "Day", {{"Date0.Year", "2023"}, {"Date0.Month", "7"}, {"Date0.Day", "1"}}, "2023/7/1"},
        {dateTime, nullptr, "Day",
         {{"Date0.Year", "2024"}, {"Date0.Month", "2"}, {"Date0.Day", "9"}, {"Time0.Hour", "7"},
          {"Time0.Minute", "5"}},
         "2024/2/9 7:05"},
        {dateTimeSeconds, nullptr, "Day",
         {{"Date0.Year", "2024"}, {"Date0.Month", "2"}, {"Date0.Day", "9"}, {"Time0.Hour", "23"},
          {"Time0.Minute", "59"}, {"Time0.Second", "8"}},
         "2024/2/9 23:59:08"},
        {dateTime, nullptr, "Today", {}, "Today"},
        {nullptr, "ctime", "Day",
         {{"Date0.Year", "2024"}, {"Date0.Month", "2"}, {"Date0.Day", "9"}, {"Time0.Hour", "7"},
          {"Time0.Minute", "5"}, {"Time0.Second", "30"}},
         "2024/2/9 7:05"},
        {nullptr, "LRCTime", "Day", {}, ""},
        {nullptr, "MTime", "Yesterday", {}, "Yesterday"},
        {nullptr, "Creator", "Day", {{"Date0.Year", "2024"}}, "Day"},
        // A time is read from its parts whatever the text.
        {time, nullptr, "", {{"Time0.Hour", "9"}, {"Time0.Minute", "0"}}, "9:00"},
        {time, nullptr, "", {}, ""},
        {timeSeconds, nullptr, "", {{"Time0.Hour", "0"}, {"Time0.Minute", "1"}, {"Time0.Second", "2"}},
         "0:01:02"},
        {hoursMinutes, nullptr, "", {{"Hour0", "1"}, {"Minute0", "30"}}, "0:01:30:00"},
        // Parts of units the field does not show are not read.
        {hoursMinutes, nullptr, "", {{"Day0", "2"}, {"Second0", "x"}, {"Minute0", "1"}}, "0:00:01:00"},
        {hoursMinutes, nullptr, "", {{"Hour0", ""}}, ""},
        {allUnits, nullptr, "", {{"Day0", "1"}, {"Hour0", "2"}, {"Minute0", "3"}, {"Second0", "4"}}, "1:02:03:04"},
        {months, nullptr, "", {{"Year0", "1"}, {"Month0", "14"}}, "2,2,0"},
        {months, nullptr, "", {{"Month0", "5"}}, "0,5,0"},
        {months, nullptr, "", {}, ""},
        {text, nullptr, "Day", {{"Date0.Year", "2024"}}, "Day"},
    };
    for (const auto& c : cases) {
        GetRequestArgs().DeleteAll();
        Set("DID", std::to_string(did).c_str());
        Set("FID0", c.field ? Id(c.field).c_str() : c.name);
        Set("Text0", c.text);
        SetAll(c.parts);
        std::string answer;
        EXPECT_EQ(TextCode(1, 0, answer), 0) << c.expected;
        EXPECT_EQ(answer, c.expected);
    }
}

// A lookup field is searched as the field it looks up in the related
// database: its date parts make a date. A lookup into a database that is
// gone keeps the text as sent.
TEST_F(HDBVantoSearchConditionParameterTest, ALookupFieldReadsAsTheFieldItLooksUp)
{
    // The program binds the lookup relations at start; this test binds them
    // for itself.
    struct LookupBinding {
        LookupBinding() { BindLookupRelations(); }
        ~LookupBinding() { SetDBLookupRelations(nullptr); }
    } binding;
    As(owner);
    HDBDatabase* related = NewDatabase("Calendar");
    HSQLiteDatabase& relatedStore = *stores.at(related->GetID());
    HDBField* relatedKey = AddFieldOfType(relatedStore, InnerOf(related), "String");
    HDBField* date = AddFieldOfType(relatedStore, InnerOf(related), "Date");
    HDBField* ownKey = NewField("String");
    // A relation of the own key to the related key, and a lookup field of the
    // related date through it.
    const auto lookup = [&](const char* key, uint32_t relatedDID) {
        HDBField* made = NewField("Relation");
        MakeLookupField(*store, inner, made, key, {relatedDID, ownKey->GetID(), relatedKey->GetID(), date->GetID()});
        return made;
    };
    HDBField* dateLookup = lookup("DateRelation", related->GetID());
    HDBField* goneLookup = lookup("GoneRelation", 999u);
    const std::vector<std::pair<const char*, const char*>> parts{
        {"Date0.Year", "2024"}, {"Date0.Month", "2"}, {"Date0.Day", "9"}};
    const struct {
        HDBField* field;
        std::vector<std::pair<const char*, const char*>> parts;
        const char* expected;
        int code;
    } cases[] = {
        {dateLookup, parts, "2024/2/9", 0},
        {dateLookup, {{"Date0.Year", "2024"}, {"Date0.Month", "2"}, {"Date0.Day", "30"}}, "", 10401},
        {goneLookup, parts, "Day", 0},
    };
    for (const auto& c : cases) {
        GetRequestArgs().DeleteAll();
        Set("DID", std::to_string(did).c_str());
        Set("FID0", Id(c.field).c_str());
        Set("Text0", "Day");
        SetAll(c.parts);
        std::string answer;
        EXPECT_EQ(TextCode(1, 0, answer), c.code) << c.expected;
        if (c.code == 0) {
            EXPECT_EQ(answer, c.expected);
        }
    }
}

TEST_F(HDBVantoSearchConditionParameterTest, PartsThatSpellNoValueFail)
{
    HDBField* date = NewField("Date");
    HDBField* dateTime = NewField("DateTime");
    HDBField* time = NewField("Time");
    HDBField* timeSeconds = NewField("Time");
    timeSeconds->SetProperty("Second", 1);
    HDBField* span = NewField("TimeSpan");
    span->SetProperty("UnitHour", 1);
    span->SetProperty("UnitMinute", 1);
    const struct {
        std::string fid;
        const char* text;
        std::vector<std::pair<const char*, const char*>> parts;
        int code;
    } cases[] = {
        {Id(date), "Day", {{"Date0.Year", "2023"}, {"Date0.Month", "2"}, {"Date0.Day", "29"}}, 10401},
        {Id(date), "Day", {{"Date0.Year", "2024"}, {"Date0.Month", "2"}}, 10401},
        {Id(date), "Day", {{"Date0.Year", "2024"}, {"Date0.Month", "13"}, {"Date0.Day", "1"}}, 10401},
        {Id(date), "Day", {{"Date0.Year", "99999"}, {"Date0.Month", "1"}, {"Date0.Day", "1"}}, 10401},
        {Id(date), "Day", {{"Date0.Year", "abc"}, {"Date0.Month", "1"}, {"Date0.Day", "1"}}, 10401},
        {Id(dateTime), "Day", {{"Date0.Year", "2024"}, {"Date0.Month", "1"}, {"Date0.Day", "1"}}, 10415},
        {Id(dateTime), "Day",
         {{"Date0.Year", "2024"}, {"Date0.Month", "1"}, {"Date0.Day", "1"}, {"Time0.Hour", "24"},
          {"Time0.Minute", "0"}},
         10415},
        {"CTime", "Day", {{"Time0.Hour", "1"}, {"Time0.Minute", "0"}}, 10415},
        {Id(time), "", {{"Time0.Hour", "9"}}, 10404},
        {Id(time), "", {{"Time0.Hour", "9"}, {"Time0.Minute", "60"}}, 10404},
        {Id(timeSeconds), "", {{"Time0.Hour", "9"}, {"Time0.Minute", "0"}}, 10404},
        {Id(span), "", {{"Hour0", "1.5"}}, 13911},
        {Id(span), "", {{"Minute0", "-1"}}, 13911},
        {Id(span), "", {{"Minute0", " 1"}}, 13911},
        // A total beyond the 32-bit seconds would wrap to another span.
        {Id(span), "", {{"Hour0", "999999999"}}, 13911},
        {"999999", "x", {}, 501},
    };
    for (const auto& c : cases) {
        GetRequestArgs().DeleteAll();
        Set("DID", std::to_string(did).c_str());
        Set("FID0", c.fid.c_str());
        Set("Text0", c.text);
        SetAll(c.parts);
        std::string answer;
        EXPECT_EQ(TextCode(1, 0, answer), c.code) << c.fid << " " << c.text << " " << answer;
    }
}

// Python's calendar decides which dates exist: every day of a leap and a
// plain year's February, month ends and the year limits.
TEST_F(HDBVantoSearchConditionParameterTest, DatePartsAgreeWithPythonsCalendar)
{
    HDBField* date = NewField("Date");
    std::vector<std::array<int, 3>> dates;
    for (int year : {1900, 2000, 2023, 2024, 1, 9999})
        for (int month : {1, 2, 4, 12})
            for (int day : {28, 29, 30, 31, 32})
                dates.push_back({year, month, day});
    std::string script = "import datetime\nfor y, m, d in [";
    for (const auto& d : dates)
        script += "(" + std::to_string(d[0]) + "," + std::to_string(d[1]) + "," + std::to_string(d[2]) + "),";
    script += "]:\n    try:\n        datetime.date(y, m, d); print('%d/%d/%d' % (y, m, d))\n"
              "    except ValueError:\n        print('bad')\n";
    const std::string path = scratch / "dates.py";
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(script.c_str(), file);
    std::fclose(file);
    FILE* python = popen(("/usr/bin/python3 " + path).c_str(), "r");
    ASSERT_NE(python, nullptr);
    std::vector<std::string> expected;
    char line[64];
    while (std::fgets(line, sizeof line, python))
        expected.emplace_back(line, std::strcspn(line, "\n"));
    ASSERT_EQ(pclose(python), 0);
    ASSERT_EQ(expected.size(), dates.size());
    for (size_t at = 0; at < dates.size(); ++at) {
        GetRequestArgs().DeleteAll();
        SetAll({{"DID", std::to_string(did).c_str()}, {"FID0", Id(date).c_str()}, {"Text0", "Day"}});
        SetAll({{"Date0.Year", std::to_string(dates[at][0]).c_str()},
                {"Date0.Month", std::to_string(dates[at][1]).c_str()},
                {"Date0.Day", std::to_string(dates[at][2]).c_str()}});
        std::string answer;
        const int code = TextCode(1, 0, answer);
        EXPECT_EQ(code == 0 ? answer : (code == 10401 ? "bad" : std::to_string(code)), expected[at]);
    }
}

TEST_F(HDBVantoSearchConditionParameterTest, DaySpanCountOnlyForDaySpanConditions)
{
    const struct {
        const char* text;
        const char* count; // null: no parameter
        const char* unit;
        int32_t expected; // or the code
        int code;
    } cases[] = {
        {"Today", nullptr, "DA", 1, 0},       {"Today", "0", "DA", 1, 0},
        {"DaySpan", "3", "DA", 3, 0},         {"dayspan", "12", "MB", 12, 0},
        {"DaySpan", nullptr, "DA", 0, 13912}, {"DaySpan", "0", "DA", 0, 13912},
        {"DaySpan", "-2", "DA", 0, 13912},    {"DaySpan", "three", "DA", 0, 13912},
        {"DaySpan", "40000", "YA", 0, 13913}, {"DaySpan", "40000", "YB", 0, 13913},
        {"DaySpan", "400000", "DA", 400000, 0},
    };
    for (const auto& c : cases) {
        GetRequestArgs().DeleteAll();
        SetAll({{"Text2_1", c.text}, {"DaySpanExpr2_1", c.unit}});
        if (c.count)
            Set("DaySpanValue2_1", c.count);
        int code = 0;
        int32_t answer = 0;
        try {
            answer = reader.GetDaySpanValue(2, 1);
        } catch (const HServerException& error) {
            code = error.GetCode();
        }
        EXPECT_EQ(code, c.code) << c.text << " " << (c.count ? c.count : "-");
        if (c.code == 0) {
            EXPECT_EQ(answer, c.expected) << c.text;
        }
    }
}

TEST_F(HDBVantoSearchConditionParameterTest, TheProcessReaderReadsTheRequest)
{
    Set("CC3", "2");
    EXPECT_EQ(GetSearchConditionParameter().GetConditionCount(3), 2u);
    EXPECT_EQ(&GetSearchConditionParameter(), &GetSearchConditionParameter());
}

} // namespace
