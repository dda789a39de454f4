// The form readers of condition formats, form-view cell formats and the
// defaults form, read from a request on a real database: the comparison
// value each kind of field gets from the form (expected answers written
// from the form's rules: parts that must be digits, dates that must exist,
// spans counted in seconds or in years and months), the name checks, and
// what the form view stores of a cell-format form.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "DBSettingsCommandTestSupport.h"
#include "TimeCalcTestSupport.h"
#include "QV/dbcommand/HDBVantoConditionFormatParameter.h"
#include "QV/dbcommand/HDBVantoFormParameters.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/formats/DBConditionFormatLookups.h"
#include "QVObject/db/formats/HDBConditionFormats.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/values/DBValueGetterServices.h"
#include "QVObject/db/views/HDBView.h"
#include "objects/model/ObjectLookup.h"
#include "QVObject/db/forms/DBFormViewSettings.h"
#include "QVObject/db/forms/HDBFieldLayoutFormatParameter.h"
#include "QVObject/db/forms/HDBFormView.h"

namespace {

// Puts the type in front of the value, so one text comparison checks both: the real 12.5 and the
// text 12.5 come out differently. A type without a case of its own shows its tag number, so an
// unexpected one still appears in the failure message.
std::string Describe(const HValue& value)
{
    char text[96];
    switch (value.GetTag()) {
    case HValue::kEmpty:
        return "empty";
    case HValue::kInteger:
        return "int " + std::to_string(value.GetInt());
    case HValue::kReal:
        // The format drops trailing zeros, so 100.0 is expected as "real 100". It also rounds to
        // six significant digits, which the numbers in these tables stay within.
        std::snprintf(text, sizeof text, "real %g", value.GetDouble());
        return text;
    case HValue::kString:
        return std::string("text ") + value.GetText();
    case HValue::kDate: {
        const HDate* d = value.GetDate();
        std::snprintf(text, sizeof text, "date %d-%d-%d", d->year, d->month, d->day);
        return text;
    }
    case HValue::kTime: {
        const HTime* t = value.GetTime();
        // Parts are written without leading zeros: five past nine is "time 9:5:0".
        std::snprintf(text, sizeof text, "time %d:%d:%d", t->hour, t->minute, t->second);
        return text;
    }
    case HValue::kDateTime: {
        const HDateTime* dt = value.GetDateTime();
        std::snprintf(text, sizeof text, "datetime %d-%d-%d %d:%d:%d", dt->date.year, dt->date.month, dt->date.day,
                      dt->time.hour, dt->time.minute, dt->time.second);
        return text;
    }
    default:
        return "tag " + std::to_string(value.GetTag());
    }
}

// A lookup may be used while its related database exists; which records it
// finds does not matter to a form reader.
class FormReaderLookups : public HDBLookupRelations {
public:
    // Decides by the related database alone. The lookup called "broken" points to database 999,
    // which is not found, and so counts as unavailable.
    bool IsAvailable(HObject* relation) override
    {
        return FindDatabase(relation->GetProperty("RDID")->GetDWord()) != nullptr;
    }
    HObject* FindRelatedRecord(HObject*, HObject*, HObject*) override { return nullptr; }
};

// Sets up one field of each kind the form readers treat differently and names them by short keys
// in fids. A test builds its request from such a key with With, hands it to Request, and then
// makes a reader that takes its values from there.
class HDBVantoFormParametersTest : public DBSettingsCommandTest {
protected:
    void SetUp() override
    {
        // The base comes first: the database and NewField used below belong to it.
        DBSettingsCommandTest::SetUp();
        // The binding is global to the process, so the former one is remembered here and put back
        // in TearDown.
        boundBefore = GetDBLookupRelations();
        SetDBLookupRelations(&lookups);
        HDBField* number = NewField("Number");
        // Two decimals are the reason why "12.5" is accepted below and "1.234" is refused, both
        // directly and through the lookup.
        number->SetProperty("Decimal", 2);
        HDBField* date = NewField("Date");
        HDBField* dateTime = NewField("DateTime");
        HDBField* span = NewField("TimeSpan");
        // Now plus a span: a date and time; a date minus a date counted in
        // months: years and months.
        HDBField* later = NewField("CurTimeCalc");
        SetTimeCalcOperationOf(later, dateTime->GetID(), "Plus", span->GetID());
        // Makes sure the calculation really yields this kind before the table relies on it. A
        // fatal failure in SetUp keeps the test body from running, so wrong settings do not show
        // up as wrong reader answers.
        ASSERT_EQ(GetTimeCalcResultType(inner, later), kDateTimeKind);
        HDBField* months = NewField("CurTimeCalc");
        months->SetProperty("UnitMonth", 1);
        // The same date on both sides is enough, since only the kind of the result matters and not
        // its value.
        SetTimeCalcOperationOf(months, date->GetID(), "Minus", date->GetID());
        ASSERT_EQ(GetTimeCalcResultType(inner, months), kDateSpanKind);
        // Lookups of the number field, and of a database that is gone.
        const auto lookup = [&](const char* key, int32_t relatedDID) {
            HDBField* made = NewField("Relation");
            auto* relation = dynamic_cast<HTarget*>(store->CreateObject("Object"));
            EXPECT_EQ(dynamic_cast<HTarget*>(inner)->SetObject(key, relation), 1);
            relation->SetProperty("RDID", relatedDID);
            // Called for its effect on the relation, with the result unused: the AddRelation below
            // names this LookupFields list.
            GetRelationObject(relation, "LookupFields", RELATION_LIST, "LookupRelation", "Relation");
            EXPECT_EQ(made->AddRelation("LookupRelation", relation, "LookupFields", RELATION_LIST_LINK), 1);
            // The lookup shows the number field, which is where its type and its decimals come
            // from.
            made->SetProperty("RFID", static_cast<int32_t>(number->GetID()));
            return made->GetID();
        };
        // The key "missing" stands for an id that no field has. The lookup called "relation"
        // points back to this same database, which exists, so it is available.
        fids = {{"relation", lookup("NumberRelation", static_cast<int32_t>(did))},
                {"broken", lookup("GoneRelation", 999)},
                {"number", number->GetID()},
                {"date", date->GetID()},
                {"time", NewField("Time")->GetID()},
                {"datetime", dateTime->GetID()},
                {"span", span->GetID()},
                {"later", later->GetID()},
                {"months", months->GetID()},
                {"string", NewField("String")->GetID()},
                {"missing", 99999}};
    }

    // "FID" a field of the fixture by its key, or a record-information name.
    Parameters With(const std::string& fid, Parameters more)
    {
        // A key that is not in the map is sent unchanged, which is how "RNumber" or "CTime" get
        // through. A mistyped key takes the same path and reads as an unknown name, without an
        // error here.
        const auto found = fids.find(fid);
        // FID and DID go in front of a copy, so the table's own row is not changed and its first
        // entry can still be shown in the failure message.
        more.insert(more.begin(), {"FID", found == fids.end() ? fid : std::to_string(found->second)});
        more.insert(more.begin(), {"DID", std::to_string(did)});
        return more;
    }

    // The "Conditions" of a view's entry for the number field.
    HDBConditionFormats* ConditionList()
    {
        // Makes a new view on each call, so names in one list cannot clash with those from an
        // earlier call.
        HDBView* view = GetOrCreateViews(inner)->NewView();
        return GetOrCreateFieldFormatConditions(view, dynamic_cast<HDBField*>(FieldList()->GetByID(fids["number"])));
    }

    void TearDown() override
    {
        // Unbind before anything is torn down: lookups is a member of this fixture, and the global
        // pointer would otherwise outlive it.
        SetDBLookupRelations(boundBefore);
        DBSettingsCommandTest::TearDown();
    }

    std::map<std::string, uint32_t> fids;
    FormReaderLookups lookups;
    HDBLookupRelations* boundBefore = nullptr;
};

TEST_F(HDBVantoFormParametersTest, TheComparisonValueFollowsTheFieldsType)
{
    // Any time part may decide. Hour 24 is valid only as 24:0:0, a missing second counts as 0, but
    // a missing minute is refused. Day spans add up in seconds, 1 * 86400 + 2 * 3600 = 93600, and
    // 99999 days would be 8639913600, more than 32 bits hold. Month spans carry over: 1 year and
    // 14 months are 26 months, so "2,2,0". The word Day with no parts is empty; with some parts,
    // the rest must be there and the date must exist, as 29 February does in 2024 but not in 2026.
    const struct {
        const char* fid;
        Parameters parameters;
        std::string expected;  // the value's description, or "code n"
    } cases[] = {
        {"number", {{"Value", "12.5"}}, "real 12.5"},
        {"number", {}, "empty"},
        {"number", {{"Value", "abc"}}, "code 13754"},
        {"number", {{"Value", "1.234"}}, "code 13754"},
        {"RNumber", {{"Value", "7"}}, "real 7"},
        {"RNumber", {{"Value", "7.5"}}, "code 13754"},
        {"date", {{"Value", "Today"}}, "text Today"},
        {"date", {{"Value", "Day"}}, "empty"},
        {"date", {{"Value", "day"}, {"DateCond.Year", "2024"}, {"DateCond.Month", "2"}, {"DateCond.Day", "29"}},
         "date 2024-2-29"},
        {"date", {{"Value", "Day"}, {"DateCond.Year", "2026"}, {"DateCond.Month", "2"}, {"DateCond.Day", "29"}},
         "code 10401"},
        {"date", {{"Value", "Day"}, {"DateCond.Year", "2026"}, {"DateCond.Month", "13"}, {"DateCond.Day", "1"}},
         "code 10401"},
        {"date", {{"Value", "Day"}, {"DateCond.Month", "3"}, {"DateCond.Day", "1"}}, "code 10401"},
        {"date", {{"Value", "Day"}, {"DateCond.Year", "20x6"}, {"DateCond.Month", "3"}, {"DateCond.Day", "1"}},
         "code 10401"},
        {"time", {}, "empty"},
        {"time", {{"Value.Hour", "9"}, {"Value.Minute", "5"}}, "time 9:5:0"},
        {"time", {{"Value.Hour", "24"}, {"Value.Minute", "0"}, {"Value.Second", "0"}}, "time 24:0:0"},
        {"time", {{"Value.Hour", "24"}, {"Value.Minute", "1"}}, "code 10404"},
        {"time", {{"Value.Hour", "9"}}, "code 10404"},
        {"time", {{"Value.Hour", "9"}, {"Value.Minute", "60"}}, "code 10404"},
        {"datetime", {{"Value", "Yesterday"}}, "text Yesterday"},
        {"datetime", {{"Value", "Day"}}, "empty"},
        {"datetime",
         {{"Value", "Day"}, {"DateCond.Year", "2026"}, {"DateCond.Month", "3"}, {"DateCond.Day", "15"},
          {"TimeCond.Hour", "10"}, {"TimeCond.Minute", "30"}},
         "datetime 2026-3-15 10:30:0"},
        {"datetime",
         {{"Value", "Day"}, {"DateCond.Year", "2026"}, {"DateCond.Month", "3"}, {"DateCond.Day", "15"},
          {"TimeCond.Hour", "25"}, {"TimeCond.Minute", "0"}},
         "code 10415"},
        {"datetime",
         {{"Value", "Day"}, {"DateCond.Year", "2026"}, {"DateCond.Month", "3"}, {"DateCond.Day", "15"}},
         "code 10415"},
        {"CTime",
         {{"Value", "Day"}, {"DateCond.Year", "2026"}, {"DateCond.Month", "1"}, {"DateCond.Day", "2"},
          {"TimeCond.Hour", "3"}, {"TimeCond.Minute", "4"}, {"TimeCond.Second", "5"}},
         "datetime 2026-1-2 3:4:5"},
        {"later",
         {{"Value", "Day"}, {"DateCond.Year", "2026"}, {"DateCond.Month", "3"}, {"DateCond.Day", "15"},
          {"TimeCond.Hour", "0"}, {"TimeCond.Minute", "0"}},
         "datetime 2026-3-15 0:0:0"},
        {"span", {{"ValueDay", "1"}, {"ValueHour", "2"}}, "int 93600"},
        {"span", {{"ValueMinute", "1"}, {"ValueSecond", "30"}}, "int 90"},
        {"span", {}, "empty"},
        {"span", {{"ValueHour", "1h"}}, "code 13911"},
        {"span", {{"ValueHour", "-1"}}, "code 13911"},
        {"span", {{"ValueDay", "99999"}}, "code 13911"},
        {"months", {{"ValueYear", "1"}, {"ValueMonth", "14"}}, "text 2,2,0"},
        {"months", {{"ValueMonth", "5"}}, "text 0,5,0"},
        {"months", {}, "empty"},
        {"months", {{"ValueYear", "x"}}, "code 13911"},
        {"Creator", {{"Value", "taro"}}, "text taro"},
        {"Modifier", {{"Value", "hanako"}}, "text hanako"},
        {"LRCTime", {{"Value", "x"}}, "empty"},
        {"NoSuchItem", {{"Value", "x"}}, "empty"},
        {"string", {{"Value", "Day"}}, "text Day"},
        {"missing", {{"Value", "12"}}, "empty"},
        // A lookup reads as the field it shows, with that field's decimals.
        {"relation", {{"Value", "1.25"}}, "real 1.25"},
        {"relation", {{"Value", "1.234"}}, "code 13754"},
        {"broken", {{"Value", "12"}}, "empty"},
    };
    for (const auto& c : cases) {
        // The request has to be in place before the value is read, and each row gets its own
        // reader, because a reader can hold on to what it has read, as the name test shows.
        Request(With(c.fid, c.parameters));
        HDBVantoConditionFormatParameter reader;
        std::string got;
        // Zero means nothing was thrown. After a throw, got is still empty and is replaced by the
        // code, so each row has one text to compare.
        const int code = ThrownCode([&] { got = Describe(reader.GetValue()); });
        if (code)
            got = "code " + std::to_string(code);
        EXPECT_EQ(got, c.expected) << c.fid << " " << (c.parameters.empty() ? "" : c.parameters[0].second);
    }
}

TEST_F(HDBVantoFormParametersTest, TheDaySpanIsCheckedOnlyForDaySpanValues)
{
    // With "Today" the sent 0 is ignored and the span reads as 1. With DaySpan, in any letter
    // case, zero, letters and a missing value share the code 13912, while 40000 is a proper number
    // that is too large here and gets 13913. Each row needs at least two parameters, because the
    // failure message prints the first two.
    const struct {
        Parameters parameters;
        std::string expected;
    } cases[] = {
        {{{"Value", "Today"}, {"DaySpanValue", "0"}}, "1"},
        {{{"Value", "DaySpan"}, {"DaySpanValue", "3"}, {"DaySpanExpr", "DA"}}, "3"},
        {{{"Value", "dayspan"}, {"DaySpanValue", "3"}, {"DaySpanExpr", "MB"}}, "3"},
        {{{"Value", "DaySpan"}, {"DaySpanValue", "0"}, {"DaySpanExpr", "DA"}}, "code 13912"},
        {{{"Value", "DaySpan"}, {"DaySpanValue", "abc"}, {"DaySpanExpr", "DA"}}, "code 13912"},
        {{{"Value", "DaySpan"}, {"DaySpanExpr", "DA"}}, "code 13912"},
        {{{"Value", "DaySpan"}, {"DaySpanValue", "40000"}, {"DaySpanExpr", "YA"}}, "code 13913"},
    };
    for (const auto& c : cases) {
        // No DID or FID is sent: the day span depends on the form's words alone and not on a
        // field.
        Request(c.parameters);
        HDBVantoConditionFormatParameter reader;
        std::string got;
        const int code = ThrownCode([&] { got = std::to_string(reader.GetDaySpanValue()); });
        if (code)
            got = "code " + std::to_string(code);
        EXPECT_EQ(got, c.expected) << c.parameters[0].second << " " << c.parameters[1].second;
    }
}

TEST_F(HDBVantoFormParametersTest, ANameMustBeUTF8AndFreeInTheListExceptForItsOwner)
{
    HDBConditionFormats* list = ConditionList();
    HDBConditionFormat* red = list->NewConditionFormat();
    red->SetName("Red");
    HDBConditionFormat* blue = list->NewConditionFormat();
    blue->SetName("Blue");
    // The second value is the id of the format being edited, with 0 for a new one. "Red" is taken
    // for a new format and for blue, but red may keep its own name. The last name is refused for
    // its bytes, as 0xff and 0xfe never occur in UTF-8.
    const struct {
        const char* name;
        uint32_t bound;
        int code;
    } cases[] = {
        {"Red", 0, 13752},
        {"Red", blue->GetID(), 13752},
        {"Red", red->GetID(), 0},
        {"Green", 0, 0},
        {"\xff\xfe", 0, 10204},
    };
    for (const auto& c : cases) {
        Request({{"Name", c.name}});
        HDBVantoConditionFormatParameter reader;
        // Without this the reader knows no list and could not see that a name is taken.
        reader.Bind(list, c.bound);
        EXPECT_EQ(ThrownCode([&] { reader.GetName(); }), c.code) << c.name << " bound to " << c.bound;
    }
    // Unbound, only the text is checked; the name is read once.
    Request({{"Name", "Red"}});
    // "Red" is taken in the list above, yet passes, since this reader was never bound to it.
    HDBVantoConditionFormatParameter reader;
    EXPECT_STREQ(reader.GetName(), "Red");
    // The second request does not reach the reader: it keeps the first name. A reader therefore
    // serves one request, and the next one needs a new reader.
    Request({{"Name", "Other"}});
    EXPECT_STREQ(reader.GetName(), "Red");
}

TEST_F(HDBVantoFormParametersTest, AConditionFormatTakesTheFormsSettings)
{
    HDBConditionFormats* list = ConditionList();
    HDBConditionFormat* format = list->NewConditionFormat();
    Request(With("number", {{"Name", "Big"}, {"Value", "100"}, {"Expr", "GE"}, {"LoginUsr", "1"},
                            {"BgColor", "#ff0000"}, {"Color", "#000000"}, {"Size", "3"}, {"Bold", "1"},
                            {"Italic", "0"}, {"Underline", "1"}, {"DaySpanExpr", "DB"}, {"DayValue", "4"}}));
    HDBVantoConditionFormatParameter reader;
    reader.Bind(list, 0);
    // The format takes its settings through the reader, so the reader's checks on name and value
    // apply here too and a bad form throws from this call.
    format->SetFrom(reader);
    EXPECT_STREQ(format->GetName(), "Big");
    EXPECT_EQ(format->GetFID()->GetDWord(), fids["number"]);
    // The text "100" became a number because FID names the number field; for a string field it
    // would have stayed text.
    EXPECT_EQ(Describe(*format->GetValue()), "real 100");
    EXPECT_TRUE(format->GetLogin());
    EXPECT_STREQ(format->GetBgColor(), "#ff0000");
    EXPECT_STREQ(format->GetColor(), "#000000");
    EXPECT_EQ(format->GetSize(), 3);
    EXPECT_TRUE(format->GetBold());
    EXPECT_FALSE(format->GetItalic());
    EXPECT_TRUE(format->GetUnderline());
    // The value is a plain number and not DaySpan, so the span falls back to 1, while the
    // expression "DB" is stored as sent.
    EXPECT_EQ(format->GetDaySpanValue(), 1);
    EXPECT_STREQ(format->GetDaySpanExpr(), "DB");
    EXPECT_EQ(format->GetDayValue(), 4u);
}

TEST_F(HDBVantoFormParametersTest, TheCellFormatFormStoresWhatTheFormViewKeeps)
{
    HDBField* title = NewField("String");
    HDBFormView* view = GetOrCreateFormViews(inner)->NewFormView();
    // Looks the format up on every call, so it sees what the latest SetFieldFormat stored. Use it
    // only after the first one, as the lookup is not checked for null.
    const auto stored = [&](const char* name) { return std::string(view->FindFieldFormat(title)->GetProperty(name)->GetString()); };
    // The cell holding the field's name has a format of its own, reached through that of the
    // field.
    const auto nameCell = [&](const char* name) {
        return std::string(HDBFormView::GetFieldNameFormat(view->FindFieldFormat(title))->GetProperty(name)->GetString());
    };

    // An unticked wrap box sends nothing: the cell does not wrap.
    Request({{"Align", "right"}, {"Size", "4"}, {"Bold", "1"}, {"FormatThumbnail", "0"}, {"ThumbWidth", "80"},
             {"FormatType", "1"}, {"DateTimeType", "ymd"}, {"FieldNameColor", "#123456"}});
    HDBVantoFieldLayoutFormatParameter reader;
    view->SetFieldFormat(title, ReadFieldLayoutFormat(reader));
    // Neither Wrap nor FieldNameWrap was sent, so both the value cell and the name cell must carry
    // the no-wrap setting.
    EXPECT_FALSE(view->FindFieldFormat(title)->GetProperty("NoWrap")->IsEmpty());
    EXPECT_FALSE(HDBFormView::GetFieldNameFormat(view->FindFieldFormat(title))->GetProperty("NoWrap")->IsEmpty());
    EXPECT_EQ(stored("Align"), "right");
    EXPECT_EQ(stored("Size"), "4");
    EXPECT_EQ(stored("DateTimeType"), "ymd");
    EXPECT_EQ(nameCell("Color"), "#123456");
    // ThumbWidth was sent as 80, but FormatThumbnail is 0, so it must leave no trace.
    EXPECT_EQ(stored("Width"), "") << "thumbnail settings are stored only when asked";

    // The second form goes to the same field, to show what a later form removes, replaces or
    // leaves alone. It sends no Align and no FormatType.
    Request({{"Wrap", "1"}, {"FieldNameWrap", "on"}, {"FormatThumbnail", "1"}, {"Thumbnail", "1"},
             {"ThumbWidth", "80"}, {"ThumbHeight", "0"}});
    HDBVantoFieldLayoutFormatParameter again;
    view->SetFieldFormat(title, ReadFieldLayoutFormat(again));
    // Wrapping may be stored as no setting at all or as 0, and both are accepted.
    EXPECT_TRUE(view->FindFieldFormat(title)->GetProperty("NoWrap")->IsEmpty() ||
                view->FindFieldFormat(title)->GetProperty("NoWrap")->GetInt() == 0);
    EXPECT_EQ(stored("Align"), "") << "an absent text removes its setting";
    EXPECT_EQ(stored("Width"), "80");
    // A height of 0 is stored as no height, while the width of 80 from the same form is kept.
    EXPECT_EQ(stored("Height"), "");
    // Unlike Align, the date format survives its absence: this form did not send the FormatType
    // that came with it the first time.
    EXPECT_EQ(stored("DateTimeType"), "ymd") << "kept when the form does not set it";
}

TEST_F(HDBVantoFormParametersTest, TheDefaultsFormIsReadAsGiven)
{
    Request({{"SID", "RNumber"}, {"Rev", "1"}, {"VID", "12"}, {"FVID", "13"}, {"QID", "14"}, {"TID", "15"},
             {"FirstTab", "Totaling"}});
    HDBVantoDefaultCGIParameter reader;
    // SID, TID and FirstTab come back as values with a type, so Describe checks that too: TID is
    // an integer although the form sent a text. The other ids are plain numbers.
    EXPECT_EQ(Describe(reader.GetSID()), "text RNumber");
    EXPECT_EQ(reader.GetRev(), 1);
    EXPECT_EQ(reader.GetVID(), 12u);
    EXPECT_EQ(reader.GetFVID(), 13u);
    EXPECT_EQ(reader.GetQID(), 14u);
    EXPECT_EQ(Describe(reader.GetTID()), "int 15");
    EXPECT_EQ(Describe(reader.GetFirstTab()), "text Totaling");
    Request({});
    // A new reader for the empty request. A missing SID is an empty value, while a missing view id
    // reads as 0.
    HDBVantoDefaultCGIParameter empty;
    EXPECT_EQ(Describe(empty.GetSID()), "empty");
    EXPECT_EQ(empty.GetVID(), 0u);
}

} // namespace
