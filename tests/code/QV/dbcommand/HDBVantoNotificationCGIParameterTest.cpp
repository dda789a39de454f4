// The notification form read from a request: the kinds, the typed values
// by field type with their errors, the day spans of events and reminders,
// the repeated parameters, the draft's skipped value, and the preview's own
// list of fields.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "NotificationCommandFixture.h"
#include "QVObject/db/catalogue/DBObjectCreator.h"
#include "QV/dbcommand/HDBVantoNotificationCGIParameter.h"
#include "QV/dbcommand/HDBVantoNotificationMailPreviewParameter.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/calc/DBCalcTimeCalculator.h"
#include "QVObject/db/notify/HDBNotificationCGIParameter.h"
#include "objects/model/HArgs.h"

namespace {

// A value as the cases write it. The request reader types the parts of a
// date or time it was sent ("Value.Year=2026" is an integer), so the cases
// send digits as integers and anything else as text.
std::string Shown(const HValue* value)
{
    if (!value)
        return "(none)";
    char text[64];
    if (value->IsEmpty())
        return "(empty)";
    switch (value->GetTag()) {
    case HValue::kReal:
        std::snprintf(text, sizeof text, "real %.2f", value->GetDouble());
        return text;
    case HValue::kInteger:
        return "int " + std::to_string(value->GetInt());
    case HValue::kDate: {
        const HDate& date = *value->GetDate();
        std::snprintf(text, sizeof text, "date %d/%d/%d", date.year, date.month, date.day);
        return text;
    }
    case HValue::kTime: {
        const HTime& time = *value->GetTime();
        std::snprintf(text, sizeof text, "time %d:%02d:%02d", time.hour, time.minute, time.second);
        return text;
    }
    case HValue::kDateTime: {
        const HDateTime& moment = *value->GetDateTime();
        std::snprintf(text, sizeof text, "datetime %d/%d/%d %d:%02d", moment.date.year, moment.date.month,
                      moment.date.day, moment.time.hour, moment.time.minute);
        return text;
    }
    default:
        return std::string("text ") + (value->GetString() ? value->GetString() : "");
    }
}

class HDBVantoNotificationCGIParameterTest : public NotificationCommandFixture {
protected:
    // What read answers over a request of the database holding the
    // parameters, as taro; "code <n>" for a refusal.
    std::string Read(const Parameters& parameters, const std::function<std::string(HDBVantoNotificationCGIParameter&)>& read,
                     bool skipValue = false)
    {
        return By("taro", [&] {
            GetRequestArgs().Add("DID")->GetValue().SetInt(static_cast<int32_t>(did));
            for (const auto& [name, value] : parameters)
                GetRequestArgs().Add(name.c_str())->GetValue() = value;
            HDBVantoNotificationCGIParameter reader(skipValue);
            return read(reader);
        });
    }
    // Adds to the database a CurTimeCalc field whose calculation (the due
    // date minus itself) yields a time span, a lookup field showing the
    // price, and a lookup field whose related database is gone.
    void AddCalculatedAndLookupFields()
    {
        HBasicString<> path;
        ASSERT_TRUE(MakeDatabasePath(path, "db", did, "dbmx"));
        HSQLiteDatabase store;
        HDatabaseException error(0);
        ASSERT_TRUE(store.Open(path.GetText(), 2, &error, 0, nullptr));
        HObject* inner = store.GetObject("Database");
        auto* fields = dynamic_cast<HDBFields*>(inner->GetObject("Fields"));
        auto field = [&](const char* type) {
            auto* made = dynamic_cast<HDBField*>(store.CreateObject(HDBField::kClassName));
            EXPECT_EQ(fields->AddTail(made), 1);
            made->SetProperty("Type", type);
            return made;
        };
        HDBField* left = field("CurTimeCalc");
        HDBTimeCalculator* calculator = GetOrCreateTimeCalculator(left);
        calculator->SetProperty("CalcType", "Operation");
        calculator->SetProperty("Operand1", static_cast<int>(due));
        calculator->SetProperty("Operator", "Minus");
        calculator->SetProperty("Operand2", static_cast<int>(due));
        ASSERT_EQ(GetTimeCalcResultType(inner, left), kTimeSpanKind);
        untilDue = left->GetID();
        const auto lookup = [&](const char* key, int32_t relatedDID) {
            HDBField* made = field("Relation");
            auto* relation = dynamic_cast<HTarget*>(store.CreateObject("Object"));
            EXPECT_EQ(dynamic_cast<HTarget*>(inner)->SetObject(key, relation), 1);
            relation->SetProperty("RDID", relatedDID);
            GetRelationObject(relation, "LookupFields", RELATION_LIST, "LookupRelation", "Relation");
            EXPECT_EQ(made->AddRelation("LookupRelation", relation, "LookupFields", RELATION_LIST_LINK), 1);
            made->SetProperty("RFID", static_cast<int32_t>(price));
            return made->GetID();
        };
        priceLookup = lookup("PriceRelation", static_cast<int32_t>(did));
        brokenLookup = lookup("GoneRelation", 999);
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
    uint32_t untilDue = 0, priceLookup = 0, brokenLookup = 0;

    std::string ValueOf(uint32_t fid, const Parameters& parameters)
    {
        Parameters all = parameters;
        all.push_back({"FID", Int(static_cast<int32_t>(fid))});
        return Read(all, [](HDBVantoNotificationCGIParameter& reader) { return Shown(reader.GetValue()); });
    }
};

TEST_F(HDBVantoNotificationCGIParameterTest, TheKindIsZeroToTwelveElseOne)
{
    const struct {
        const char* sent;
        int32_t kind;
    } cases[] = {{"13", 1}, {"-1", 1}, {"12", 12}, {"0", 0}, {"8", 8}, {"", 0}, {"x", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(Read({{"Type", Text(c.sent)}},
                       [](HDBVantoNotificationCGIParameter& reader) { return std::to_string(reader.GetType()); }),
                  std::to_string(c.kind))
            << c.sent;
    }
}

TEST_F(HDBVantoNotificationCGIParameterTest, TheValueIsReadByTheFieldsType)
{
    const struct {
        const char* what;
        uint32_t field;
        Parameters sent;
        const char* expected;
    } cases[] = {
        {"a number of two decimals", price, {{"Value", Text("12.34")}}, "real 12.34"},
        {"a number with too many decimals", price, {{"Value", Text("1.234")}}, "code 13898"},
        {"no number", price, {{"Value", Text("abc")}}, "code 13898"},
        {"an empty number", price, {{"Value", Text("")}}, "(empty)"},
        {"a text as sent", title, {{"Value", Text("12.34")}}, "text 12.34"},
        {"a date of its parts",
         due,
         {{"Value.Year", Int(2026)}, {"Value.Month", Int(2)}, {"Value.Day", Int(28)}},
         "date 2026/2/28"},
        {"a date without parts", due, {}, "(empty)"},
        {"a date of empty parts",
         due,
         {{"Value.Year", Text("")}, {"Value.Month", Text("")}, {"Value.Day", Text("")}},
         "(empty)"},
        {"a month with a letter",
         due,
         {{"Value.Year", Int(2026)}, {"Value.Month", Text("1a")}, {"Value.Day", Int(5)}},
         "code 10401"},
        {"a day the month lacks",
         due,
         {{"Value.Year", Int(2026)}, {"Value.Month", Int(2)}, {"Value.Day", Int(30)}},
         "code 10401"},
        {"a date expression", due, {{"DateExpr", Text("Today")}}, "text Today"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValueOf(c.field, c.sent), c.expected) << c.what;
    // A CurTimeCalc field reads by its result type, a lookup field by the
    // type and decimals of the field it shows.
    AddCalculatedAndLookupFields();
    const struct {
        const char* what;
        uint32_t field;
        Parameters sent;
        const char* expected;
    } derived[] = {
        {"a span to now of its parts", untilDue, {{"ValueHour", Text("2")}, {"Value", Text("x")}}, "int 7200"},
        {"a span to now without parts", untilDue, {{"Value", Text("x")}}, "(empty)"},
        {"a span to now of letters", untilDue, {{"ValueMinute", Text("5m")}}, "code 13911"},
        {"a looked-up number", priceLookup, {{"Value", Text("12.34")}}, "real 12.34"},
        {"a looked-up number with too many decimals", priceLookup, {{"Value", Text("1.234")}}, "code 13898"},
        {"a looked-up number that is no number", priceLookup, {{"Value", Text("abc")}}, "code 13898"},
        {"a lookup into a database that is gone", brokenLookup, {{"Value", Text("abc")}}, "text abc"},
    };
    for (const auto& c : derived)
        EXPECT_EQ(ValueOf(c.field, c.sent), c.expected) << c.what;
    // A field the database lacks has no value.
    EXPECT_EQ(ValueOf(9999, {{"Value", Text("x")}}), "(none)");
}

TEST_F(HDBVantoNotificationCGIParameterTest, TimesAndSpansByTheirParts)
{
    const auto time = [](HDBVantoNotificationCGIParameter& reader) { return Shown(reader.GetTimeValue()); };
    const auto span = [](HDBVantoNotificationCGIParameter& reader) { return Shown(reader.GetTimeSpanValue()); };
    const auto moment = [](HDBVantoNotificationCGIParameter& reader) { return Shown(reader.GetDateTimeValue()); };
    const struct {
        const char* what;
        Parameters sent;
        std::function<std::string(HDBVantoNotificationCGIParameter&)> read;
        const char* expected;
    } cases[] = {
        {"a time without a second", {{"Value.Hour", Int(9)}, {"Value.Minute", Int(30)}}, time, "time 9:30:00"},
        {"no time", {}, time, "(empty)"},
        {"an hour of letters", {{"Value.Hour", Text("x")}, {"Value.Minute", Int(30)}}, time, "code 10404"},
        {"a minute missing", {{"Value.Hour", Int(9)}}, time, "code 10404"},
        {"only hours", {{"ValueHour", Text("2")}}, span, "int 7200"},
        {"every part", {{"ValueDay", Text("1")}, {"ValueHour", Text("1")}, {"ValueMinute", Text("1")},
                        {"ValueSecond", Text("1")}}, span, "int 90061"},
        {"no span", {}, span, "(empty)"},
        {"a part that is no number", {{"ValueMinute", Text("5m")}}, span, "code 13911"},
        {"a negative part", {{"ValueMinute", Text("-5")}}, span, "code 13911"},
        {"a date and time",
         {{"Value.Year", Int(2026)}, {"Value.Month", Int(7)}, {"Value.Day", Int(15)},
          {"Value.Hour", Int(21)}, {"Value.Minute", Int(5)}},
         moment, "datetime 2026/7/15 21:05"},
        {"a date and time without the minute",
         {{"Value.Year", Int(2026)}, {"Value.Month", Int(7)}, {"Value.Day", Int(15)},
          {"Value.Hour", Int(21)}},
         moment, "code 10415"},
        {"no date and time", {}, moment, "(empty)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.sent, c.read), c.expected) << c.what;
}

TEST_F(HDBVantoNotificationCGIParameterTest, DaySpansOfEventsAndReminders)
{
    const auto remind = [](HDBVantoNotificationCGIParameter& reader) {
        return std::to_string(reader.GetDaySpanValue());
    };
    const auto checked = [](HDBVantoNotificationCGIParameter& reader) {
        return std::to_string(reader.GetCheckedDaySpanValue());
    };
    const struct {
        const char* what;
        Parameters sent;
        std::function<std::string(HDBVantoNotificationCGIParameter&)> read;
        const char* expected;
    } cases[] = {
        {"a reminder of 1000 days", {{"DaySpanValue", Text("1000")}}, remind, "1000"},
        {"a reminder of 0 days", {{"DaySpanValue", Text("0")}}, remind, "0"},
        {"a reminder of 1001 days", {{"DaySpanValue", Text("1001")}}, remind, "code 13914"},
        {"a reminder of -1 days", {{"DaySpanValue", Text("-1")}}, remind, "code 13912"},
        {"a reminder without days", {}, remind, "code 13912"},
        {"a reminder of letters", {{"DaySpanValue", Text("3d")}}, remind, "code 13912"},
        {"an event without a day span", {{"DateExpr", Text("Today")}, {"DaySpanValue", Text("x")}}, checked, "1"},
        {"an event of 5 days", {{"DateExpr", Text("dayspan")}, {"DaySpanValue", Text("5")}}, checked, "5"},
        {"an event of 0 days", {{"DateExpr", Text("DaySpan")}, {"DaySpanValue", Text("0")}}, checked, "code 13912"},
        {"an event past the years",
         {{"DateExpr", Text("DaySpan")}, {"DaySpanValue", Text("99999")}, {"DaySpanExpr", Text("YA")}},
         checked, "code 13913"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.sent, c.read), c.expected) << c.what;
}

TEST_F(HDBVantoNotificationCGIParameterTest, TheFormBecomesTheConditionsSettings)
{
    const std::string answer = Read(
        {{"Name", Text("Watch")}, {"Type", Text("8")}, {"Expr", Text("GT")}, {"UID", Text("5")}, {"UID", Text("6")},
         {"Address", Text("a@example.com")}, {"InternalUID", Text("All")}, {"MentionUID", Text("F3")},
         {"NFID", Text("3")}, {"NFID", Text("4")}, {"Subject", Text("S")}, {"MailFooter", Text("F")},
         {"Event", Text("1")}, {"URL", Text("1")}, {"Record", Text("1")}, {"RecordComment", Text("0")},
         {"Creator", Text("1")}, {"InternalSubject", Text("IS")}, {"DayValue", Text("7")}},
        [](HDBVantoNotificationCGIParameter& reader) {
            const HDBNotificationParameters read = ReadNotificationParameters(reader);
            std::string text = read.name + "|" + std::to_string(read.type) + "|" + read.expr + "|";
            for (uint32_t id : read.uids)
                text += std::to_string(id) + ",";
            text += "|" + read.addresses.at(0) + "|" + read.internalUIDs.at(0).GetString() + "|" +
                    read.mentionUIDs.at(0).GetString() + "|";
            for (uint32_t id : read.fids)
                text += std::to_string(id) + ",";
            text += "|" + read.subject + "|" + read.footer + "|" + std::to_string(read.event) +
                    std::to_string(read.url) + std::to_string(read.record) + std::to_string(read.recordComment) +
                    std::to_string(read.creator) + std::to_string(read.worker) + "|" + read.internalSubject + "|" +
                    std::to_string(read.dayValue) + "|" + std::to_string(read.daySpanValue);
            return text;
        });
    EXPECT_EQ(answer, "Watch|8|GT|5,6,|a@example.com|All|F3|3,4,|S|F|111010|IS|7|1");
}

TEST_F(HDBVantoNotificationCGIParameterTest, ADraftReadsNoValueAndThePreviewItsOwnFields)
{
    // The value is not read at all, however wrong it is.
    EXPECT_EQ(Read({{"FID", Int(static_cast<int32_t>(price))}, {"Value", Text("abc")}},
                   [](HDBVantoNotificationCGIParameter& reader) { return Shown(reader.GetValue()); }, true),
              "(none)");
    const std::string fields = By("taro", [&] {
        GetRequestArgs().Add("NFID")->GetValue().SetInt(1);
        HArgs given;
        given.Add(HValue().SetInt(7));
        given.Add(HValue().SetInt(8));
        std::string seen;
        for (HVector* list : {static_cast<HVector*>(&given), static_cast<HVector*>(nullptr)}) {
            HDBVantoNotificationMailPreviewParameter reader(list);
            HVectorIterator* walk = reader.GetListedFields();
            while (walk->HasNext())
                seen += std::to_string(walk->GetNext()->GetInt()) + ",";
            seen += "|";
        }
        return seen;
    });
    EXPECT_EQ(fields, "7,8,|1,|");
}

} // namespace
