// The record helpers: values typed into the record form, the validity of
// dates and times, hidden values, the files of File and Image fields and
// their queued moves, links for notice mails, and simple replies on record
// comments with who may give them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArgumentsHost.h"
#include "DBTestSupport.h"
#include "QVObject/common/AlertQueue.h"
#include "QVObject/db/DBRecordFiles.h"
#include "QVObject/db/DBRecordFormInput.h"
#include "QVObject/db/DBRecordHiddenValues.h"
#include "QVObject/db/DBRecordLinks.h"
#include "QVObject/db/DBRecordSimpleReply.h"
#include "QVObject/db/HDBField.h"
#include "QVObject/db/HDBFields.h"
#include "QVObject/db/HDBRecord.h"
#include "QVObject/db/HDBRecords.h"
#include "ThrownCode.h"
#include "cabinet/CabinetUploads.h"
#include "objects/HGeneralServer.h"
#include "objects/HObjectRegistry.h"
#include "objects/HProperties.h"
#include "objects/HValues.h"

namespace {

class DBRecordHelpersTest : public DBTest {
protected:
    void SetUp() override
    {
        DBTest::SetUp();
        database = NewDatabase("Orders");
        did = database->GetID();
        inner = InnerOf(database);
        store = stores.at(did).get();
        As(owner);
        record = NewRecordInDatabase(inner, 0);
    }

    HDBField* NewField(const char* type)
    {
        auto* fields = InterfaceOf<HCollection>(GetChildObject(inner, "Fields", IFACE_COLLECTION, HDBFields::kClassName));
        auto* field = dynamic_cast<HDBField*>(store->CreateObject(HDBField::kClassName));
        EXPECT_EQ(fields->Add(field), 1);
        field->SetProperty("Type", type);
        return field;
    }
    // The parameter of the name ("#" stands for the field id).
    void Param(uint32_t fieldID, std::string name, const HValue& value)
    {
        if (const size_t at = name.find('#'); at != std::string::npos)
            name.replace(at, 1, std::to_string(fieldID));
        host.parameters.Add(name.c_str())->GetValue() = value;
    }
    void Param(uint32_t fieldID, const std::string& name, const char* text)
    {
        Param(fieldID, name, HValue().SetString(text));
    }
    const HValue& ValueOf(uint32_t fieldID) { return *record->GetValue(fieldID); }
    std::string TextOf(uint32_t fieldID)
    {
        return ValueOf(fieldID).GetTag() == HValue::kEmpty ? "(none)" : ValueOf(fieldID).GetString();
    }

    ArgumentsHost host;
    HDBDatabase* database = nullptr;
    uint32_t did = 0;
    HObject* inner = nullptr;
    HSQLiteDatabase* store = nullptr;
    HDBRecord* record = nullptr;
};

HValue DateValue(int year, int month, int day)
{
    HDate date{static_cast<int16_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day)};
    return HValue().SetDate(date);
}

HValue TimeValue(int hour, int minute, int second, int hundredths)
{
    HTime time{static_cast<uint8_t>(hour), static_cast<uint8_t>(minute), static_cast<uint8_t>(second),
               static_cast<uint8_t>(hundredths)};
    return HValue().SetTime(time);
}

HValue DateTimeValue(const HValue& date, const HValue& time)
{
    return HValue().SetDateTime(HDateTime{*date.GetDate(), *time.GetTime()});
}

} // namespace

TEST_F(DBRecordHelpersTest, FormValuesAreStoredAsTextsAndARequiredOneMustBeThere)
{
    const uint32_t id = 31;
    const struct {
        HValue given;  // empty tag: no parameter
        bool required;
        int code;
        std::string stored;
    } cases[] = {
        {HValue().SetString("abc"), true, -1, "abc"},
        {HValue().SetInt(42), false, -1, "42"},
        {HValue().SetReal(1.5), false, -1, "1.500000"},
        {HValue().SetString(""), false, -1, ""},
        {HValue(), false, -1, "(none)"},
        {HValue().SetString(""), true, 10204, "kept"},
        {HValue(), true, 10204, "kept"},
    };
    for (const auto& c : cases) {
        host.parameters.RemoveAll();
        record->SetValue(id, HValue().SetString("kept"));
        if (c.given.GetTag() != HValue::kEmpty)
            Param(id, "#", c.given);
        EXPECT_EQ(ThrownCode<HServerException>([&] { SetValueFromRequest(record, id, host.parameters, c.required); }),
                  c.code);
        EXPECT_EQ(TextOf(id), c.stored);
        if (c.code < 0 && !ValueOf(id).IsEmpty())
            EXPECT_EQ(ValueOf(id).GetTag(), HValue::kString);
    }
}

TEST_F(DBRecordHelpersTest, AnAliasGoesIntoTheHiddenValueAndAnEmptyOneRemovesIt)
{
    const uint32_t id = 12;
    Param(id, "#", "https://example.com/");
    Param(id, "#_Alias", "Example");
    SetValueWithAliasFromRequest(record, id, host.parameters, false);
    EXPECT_EQ(TextOf(id), "https://example.com/");
    EXPECT_STREQ(GetHiddenValue(record, id).GetString(), "Example");

    host.parameters.RemoveAll();
    Param(id, "#", "https://example.org/");
    Param(id, "#_Alias", "");
    SetValueWithAliasFromRequest(record, id, host.parameters, false);
    EXPECT_TRUE(GetHiddenValue(record, id).IsEmpty());
    EXPECT_NE(record->GetObject("Hidden1"), nullptr);
    RemoveHiddenValue(record, 99);  // nothing to remove
}

TEST_F(DBRecordHelpersTest, TickedBoxesAreJoinedInOptionOrder)
{
    HDBField* field = NewField("CheckBoxList");
    auto* options = InterfaceOf<HVector>(GetChildObject(field, "Options", IFACE_VECTOR, HValues::kClassName));
    for (const char* option : {"red", "green", "blue"})
        options->Add(HValue().SetString(option));
    const uint32_t id = field->GetID();
    const struct {
        std::vector<std::pair<const char*, const char*>> ticked;
        std::string stored;
    } cases[] = {
        {{{"#-1", "red"}, {"#-3", "blue"}}, "red,blue"},
        {{{"#-3", "blue"}, {"#-1", "red"}}, "red,blue"},
        {{{"#-2", "green"}, {"#-4", "beyond the options"}}, "green"},
        {{{"#-1", ""}, {"#-0", "red"}}, "(none)"},
        {{}, "(none)"},
    };
    for (const auto& c : cases) {
        host.parameters.RemoveAll();
        record->SetValue(id, HValue().SetString("before"));
        for (const auto& [name, value] : c.ticked)
            Param(id, name, value);
        SetCheckBoxListValueFromRequest(record, field, host.parameters);
        EXPECT_EQ(TextOf(id), c.stored);
    }
}

TEST_F(DBRecordHelpersTest, TimeSpansAddTheShownUnitsAndRefuseAnythingButDigits)
{
    HDBField* field = NewField("TimeSpan");
    const uint32_t id = field->GetID();
    const struct {
        const char* units;  // of "dhms" those shown
        std::vector<std::pair<const char*, const char*>> parts;
        int code;
        std::string stored;
    } cases[] = {
        {"h", {{"#_Hour", "2"}}, -1, "7200"},
        {"h", {{"#_Hour", "2h"}}, 13911, "kept"},
        {"h", {{"#_Hour", "-2"}}, 13911, "kept"},
        {"h", {{"#_Hour", " 2"}}, 13911, "kept"},
        {"h", {{"#_Minute", "30"}}, -1, "(none)"},
        {"dhms", {{"#_Day", "1"}, {"#_Hour", "2"}, {"#_Minute", "3"}, {"#_Second", "4"}}, -1, "93784"},
        {"ms", {{"#_Minute", "0"}}, -1, "0"},
        {"dhms", {{"#_Day", ""}, {"#_Second", ""}}, -1, "(none)"},
        {"s", {{"#_Second", "2147483647"}}, -1, "2147483647"},
        {"s", {{"#_Second", "2147483648"}}, 13911, "kept"},
        {"d", {{"#_Day", "24856"}}, 13911, "kept"},
        {"d", {{"#_Day", "99999999999999999999"}}, 13911, "kept"},
    };
    for (const auto& c : cases) {
        host.parameters.RemoveAll();
        const std::string units = c.units;
        field->SetProperty("UnitDay", units.find('d') != std::string::npos ? 1 : 0);
        field->SetProperty("UnitHour", units.find('h') != std::string::npos ? 1 : 0);
        field->SetProperty("UnitMinute", units.find('m') != std::string::npos ? 1 : 0);
        field->SetProperty("UnitSecond", units.find('s') != std::string::npos ? 1 : 0);
        for (const char* unset : {"UnitDay", "UnitHour", "UnitMinute", "UnitSecond"}) {
            if (field->GetProperty(unset)->GetInt() == 0)
                field->RemoveProperty(unset);
        }
        record->SetValue(id, HValue().SetString("kept"));
        for (const auto& [name, value] : c.parts)
            Param(id, name, value);
        EXPECT_EQ(ThrownCode<HQVException>([&] { SetTimeSpanValueFromRequest(record, field, host.parameters); }),
                  c.code)
            << c.units << " " << (c.parts.empty() ? "" : c.parts[0].second);
        EXPECT_EQ(TextOf(id), c.stored) << c.units;
    }
}

TEST_F(DBRecordHelpersTest, DateChecksTellValidUnsetAndMalformedValues)
{
    const HValue unsetDate = DateValue(HDate::kNoYear, 255, 255);
    const HValue unsetTime = TimeValue(255, 255, 255, 255);
    const struct {
        const char* what;
        int (*check)(const HValue&);
        HValue value;
        int result;  // 0 valid, 1 unset, else the code thrown
    } cases[] = {
        {"date", &CheckDateValue, DateValue(2024, 2, 29), 0},
        {"date", &CheckDateValue, DateValue(2023, 2, 29), 10401},
        {"date", &CheckDateValue, DateValue(2024, 13, 1), 10401},
        {"date", &CheckDateValue, DateValue(2024, 1, 0), 10401},
        {"date", &CheckDateValue, unsetDate, 1},
        {"date", &CheckDateValue, DateValue(HDate::kNoYear, 1, 1), 10401},
        {"date", &CheckDateValue, HValue().SetString("2024/01/01"), 10401},
        {"time", &CheckTimeValue, TimeValue(23, 59, 59, 99), 0},
        {"time", &CheckTimeValue, TimeValue(24, 0, 0, 0), 0},
        {"time", &CheckTimeValue, TimeValue(24, 0, 1, 0), 10404},
        {"time", &CheckTimeValue, TimeValue(24, 0, 0, 1), 10404},
        {"time", &CheckTimeValue, TimeValue(23, 60, 0, 0), 10404},
        {"time", &CheckTimeValue, TimeValue(1, 2, 3, 100), 10404},
        {"time", &CheckTimeValue, unsetTime, 1},
        {"time", &CheckTimeValue, TimeValue(255, 255, 255, 0), 10404},
        {"time", &CheckTimeValue, DateValue(2024, 1, 1), 10404},
        {"date-time", &CheckDateTimeValue, DateTimeValue(DateValue(2024, 2, 3), TimeValue(24, 0, 0, 0)), 0},
        {"date-time", &CheckDateTimeValue, DateTimeValue(DateValue(2024, 2, 30), TimeValue(1, 0, 0, 0)), 10415},
        {"date-time", &CheckDateTimeValue, DateTimeValue(DateValue(2024, 2, 3), TimeValue(25, 0, 0, 0)), 10415},
        {"date-time", &CheckDateTimeValue, DateTimeValue(DateValue(2024, 2, 3), unsetTime), 10415},
        {"date-time", &CheckDateTimeValue, DateTimeValue(unsetDate, unsetTime), 1},
        {"date-time", &CheckDateTimeValue, DateTimeValue(unsetDate, TimeValue(1, 0, 0, 0)), 10415},
        {"date-time", &CheckDateTimeValue, DateValue(2024, 2, 3), 10415},
    };
    for (const auto& c : cases) {
        int answer = -1;
        const int code = ThrownCode<HServerException>([&] { answer = c.check(c.value); });
        EXPECT_EQ(code < 0 ? answer : code, c.result) << c.what << " " << HValue(c.value).GetString();
    }
}

TEST_F(DBRecordHelpersTest, DateFormValuesComeFromTheirTextOrThePageValue)
{
    const uint32_t id = 8;
    const struct {
        int type;
        std::vector<std::pair<const char*, HValue>> given;
        bool required;
        int code;
        HValue stored;  // empty tag: removed; "kept": unchanged
    } cases[] = {
        {8, {{"Text#", HValue().SetString("2024/2/3")}}, false, -1, DateValue(2024, 2, 3)},
        {8, {{"Text#", HValue().SetString("2024/2/30")}}, false, 10401, HValue().SetString("kept")},
        {8, {{"Text#", HValue().SetString("")}}, false, -1, HValue()},
        {8, {{"Text#", HValue().SetString("")}}, true, 10204, HValue().SetString("kept")},
        {9, {{"Text#", HValue().SetString("23:59:59")}}, false, -1, TimeValue(23, 59, 59, 0)},
        {9, {{"Text#", HValue().SetString("24:00")}}, false, 10404, HValue().SetString("kept")},
        {9, {{"Text#", HValue().SetString("23:60")}}, false, 10404, HValue().SetString("kept")},
        {10, {{"Text#", HValue().SetString("2024/2/3 9:30")}}, false, -1,
         DateTimeValue(DateValue(2024, 2, 3), TimeValue(9, 30, 0, 0))},
        {8, {{"#", DateValue(2024, 12, 31)}}, false, -1, DateValue(2024, 12, 31)},
        {8, {{"#", DateValue(HDate::kNoYear, 255, 255)}}, false, -1, HValue()},
        {8, {{"#", DateValue(HDate::kNoYear, 255, 255)}}, true, 10204, HValue().SetString("kept")},
        {8, {{"#", DateValue(2024, 2, 30)}}, false, 10401, HValue().SetString("kept")},
        {9, {{"#.Hour", HValue().SetInt(7)}, {"#.Minute", HValue().SetInt(5)}}, false, -1, TimeValue(7, 5, 0, 0)},
        {8, {}, false, -1, HValue()},
        {8, {}, true, 10204, HValue().SetString("kept")},
    };
    for (const auto& c : cases) {
        host.parameters.RemoveAll();
        record->SetValue(id, HValue().SetString("kept"));
        for (const auto& [name, value] : c.given)
            Param(id, name, value);
        EXPECT_EQ(ThrownCode<HServerException>([&] { SetDateValueFromRequest(record, id, c.type, host.parameters, c.required); }),
                  c.code)
            << c.type << " " << (c.given.empty() ? "" : HValue(c.given[0].second).GetString());
        EXPECT_TRUE(ValueOf(id) == c.stored) << HValue(ValueOf(id)).GetString();
    }
}
