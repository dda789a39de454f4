// Field definitions on a real database store: a change of type converts
// every stored value as the type table says (checked over a table of
// values of each type), is all or nothing (a value that does not convert
// stops it with nothing changed; a process killed at random points of a
// conversion of 100,000 records leaves either the old or the new field,
// never a mixture), and leaves every index and creator copy equal to a
// rebuild of it; adding and deleting fields, the rules of which changes
// convert or check duplicates, and the field helpers.
#include <gtest/gtest.h>

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ChildProcesses.h"
#include "db/DBIndexEntries.h"
#include "db/DBIndexUpkeepTestSupport.h"
#include "db/StoreIntegrity.h"
#include "ThrownCode.h"
#include "ValueMakers.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcTimeCalculator.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "script/ScriptNames.h"
#include "TXTools/process/HException.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/DBFieldConversion.h"
#include "QVObject/db/fields/DBFieldDefinitions.h"
#include "QVObject/db/fields/DBFieldLists.h"
#include "QVObject/db/index/DBCreatorIndex.h"
#include "QVObject/db/index/DBIndexRebuild.h"
#include "QVObject/db/records/DBRecordHiddenValues.h"
#include "TXTools/values/HDate.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/values/HTime.h"
#include "objects/model/HProperties.h"
#include "objects/model/HValues.h"

namespace {

using Params = std::vector<std::pair<std::string, HValue>>;

// Entries are added in the order given, so what a caller appends comes last in the form.
void Fill(HProperties& form, const Params& params)
{
    for (const auto& [name, value] : params)
        form.Add(name.c_str())->GetValue() = value;
}

// Goes through AddField with all its checks, index building and exceptions, unlike PlainField,
// which puts a field straight into the store.
uint32_t Add(uint32_t did, const Params& params)
{
    HProperties form;
    Fill(form, params);
    return AddField(did, form);
}

HValue DateValue(int year, int month, int day)
{
    HDate date = HDate::None();
    date.Set(year, month, day);
    return HValue().SetDate(date);
}

HValue TimeValue(int hour, int minute, int second)
{
    HTime time = HTime::None();
    time.Set(hour, minute, second, 0);
    return HValue().SetTime(time);
}

HValue DateTimeValue(int year, int month, int day, int hour, int minute, int second)
{
    HDateTime dateTime;
    dateTime.Set(year, month, day, hour, minute, second, 0);
    return HValue().SetDateTime(dateTime);
}

// Tests set up records and fields directly in the store, run one change through AddField,
// ModifyField or DeleteField, and compare what the store then holds. Objects are looked up by ID
// at each use, because a reload or a rollback replaces them; states to be compared later are
// therefore kept as texts and not as pointers.
class DBFieldDefinitionsTest : public DBIndexUpkeepTest {
protected:
    void SetUp() override
    {
        DBIndexUpkeepTest::SetUp();
        // Code that refuses a conversion reports the field and the record through this hook. The
        // lambda captures nothing, so it writes to a static map that the tests read afterwards.
        GetDBShellHooks().setRequestParameter = [](const char* name, const HValue& value) {
            Details()[name] = GetValueText(value);
        };
        // The map is static and outlives a test, so entries from an earlier test would otherwise
        // still be there.
        Details().clear();
        As(owner);
    }

    static std::map<std::string, std::string>& Details()
    {
        static std::map<std::string, std::string> details;
        return details;
    }

    // Looked up anew at each call, so it stays usable after a reload. It gives null when the inner
    // object holds no such list.
    HDBFields* Fields() { return dynamic_cast<HDBFields*>(Inner()->GetObject("Fields")); }
    // A plain field (no index) with the settings.
    uint32_t PlainField(const char* name, const char* type, const Params& settings = {})
    {
        auto* field = dynamic_cast<HDBField*>(Store()->CreateObject(HDBField::kClassName));
        // The field joins the list before it has a name or type, and no duplicate-name check or
        // index building is run here. Tests can so start from settings that AddField might change.
        EXPECT_EQ(Fields()->AddTail(field), 1);
        field->SetProperty("Name", name);
        field->SetProperty("Type", type);
        for (const auto& [setting, value] : settings)
            field->SetProperty(setting.c_str(), value);
        return field->GetID();
    }
    // The settings are taken by value because Type and Name are appended to them. The field's
    // present name is sent along, so the change concerns the type and the settings given, not the
    // name.
    void Modify(uint32_t fid, const char* type, Params more = {})
    {
        more.emplace_back("Type", TextValue(type));
        more.emplace_back("Name", *Field(fid)->GetProperty("Name"));
        HProperties form;
        Fill(form, more);
        ModifyField(did, fid, form);
    }
    // The reference points into the record, so it must be read before the next reload or change;
    // tests turn it into text at once.
    const HValue& ValueOf(uint32_t rid, uint32_t fid) { return *Record(rid)->GetValue(fid); }

    // Every index entry of the database, the creator copies included, as
    // comparable texts.
    std::vector<std::string> IndexSnapshot()
    {
        std::vector<std::string> lines;
        const auto entries = [&](const std::string& what, HObject* map) {
            auto* index = dynamic_cast<HDBIndexMap*>(map);
            // A missing index leaves a line of its own, so an index that disappears makes two
            // snapshots differ instead of merely shortening one.
            if (!index)
                return lines.push_back(what + " none");
            for (const auto& [key, id] : EntriesOf(index))
                lines.push_back(what + " " + key + " " + std::to_string(id));
        };
        const auto walk = [&](const std::string& what, HObject* map) {
            auto* index = dynamic_cast<HDBCompositeIndexMap*>(map);
            if (!index)
                return lines.push_back(what + " none");
            // The walk is made with reversing off, so the IDs come in the same direction each
            // time, and the index is left with reversing on whatever it had before.
            index->SetReverse(0);
            for (uint32_t id : IndexWalk(index))
                lines.push_back(what + " " + std::to_string(id));
            index->SetReverse(1);
        };
        entries("title", Field(title)->GetObject("Index"));
        entries("amount", Field(amount)->GetObject("Index"));
        walk("byTitle", Definition(byTitle)->GetObject("Index"));
        walk("byAmount", Definition(byAmount)->GetObject("Index"));
        // Each creator has a separate copy of all four indexes, so a conversion that updates only
        // the main ones is noticed here.
        for (HTarget* creator : {owner, second, member}) {
            const std::string who = std::to_string(creator->GetID());
            entries("copy title " + who, CreatorCopy(creator->GetID(), std::to_string(title)));
            entries("copy amount " + who, CreatorCopy(creator->GetID(), std::to_string(amount)));
            walk("copy byTitle " + who, CreatorCopy(creator->GetID(), std::to_string(byTitle)));
            walk("copy byAmount " + who, CreatorCopy(creator->GetID(), std::to_string(byAmount)));
        }
        return lines;
    }
    // Rebuilds the indexes in place, so the state left by a conversion is gone afterwards. Take a
    // snapshot of it before calling this.
    std::vector<std::string> RebuiltSnapshot()
    {
        RebuildFieldIndex(did, title);
        RebuildFieldIndex(did, amount);
        RebuildCompositeIndex(did, byTitle);
        RebuildCompositeIndex(did, byAmount);
        return IndexSnapshot();
    }
    // Records of the three creators; titles are number texts, amounts
    // unique reals.
    std::vector<uint32_t> NumberTitles(int count, int firstText = 0)
    {
        std::vector<uint32_t> ids;
        HTarget* creators[] = {owner, second, member};
        for (int i = 0; i < count; ++i) {
            // Both numbers are prime, so the titles are all different for up to 100,003 records,
            // and they come in mixed order: i = 12 gives 95028 and i = 13 gives 102947 - 100003 =
            // 2944. The product still fits an int at 100,000 records.
            const std::string text = std::to_string((i * 7919 + firstText) % 100003);
            ids.push_back(Insert(creators[i % 3], TextValue(text.c_str()), RealValue(i * 1.25 + 0.5)));
            // Commits after each 5,000 records, at i = 4999, 9999 and so on. With 23,000 records
            // this happens four times and the last 3,000 stay in the open transaction. Since
            // objects are reloaded here, the function collects IDs and not records.
            if (i % 5000 == 4999) {
                EXPECT_TRUE(Store()->CommitAndReload(0));
            }
        }
        return ids;
    }
};

// One record's value through a change of type: the old type with its
// settings, the stored value, the new type, what the record then holds.
struct ConversionCase {
    const char* oldType;
    Params settings;
    HValue stored;
    const char* newType;
    HValue expected;
};

TEST_F(DBFieldDefinitionsTest, EveryAllowedChangeOfTypeConvertsTheStoredValuesAsTheTypeTableSays)
{
    // The expected texts follow the old field's settings. 93784 seconds is 86400 + 7200 + 180 + 4,
    // hence "1:02:03:04" with all four units on. With one decimal, -0.25 lies halfway and becomes
    // "-0.2". Without Second, 23:00:59 is cut to "23:00" and not rounded up.
    const ConversionCase cases[] = {
        {"String", {}, TextValue("12.5"), "Number", RealValue(12.5)},
        {"String", {}, TextValue(" -3e2 "), "Number", RealValue(-300)},
        {"String", {}, TextValue("0"), "Number", RealValue(0)},
        {"String", {}, TextValue("abc"), "Text", TextValue("abc")},
        {"Number", {{"Decimal", IntegerValue(2)}}, RealValue(12.5), "String", TextValue("12.50")},
        {"Number", {}, RealValue(3), "Text", TextValue("3")},
        {"Number", {{"Decimal", IntegerValue(1)}}, RealValue(-0.25), "Text", TextValue("-0.2")},
        {"Date", {}, DateValue(2024, 1, 5), "String", TextValue("2024/1/5")},
        {"Date", {}, DateValue(1999, 12, 31), "Text", TextValue("1999/12/31")},
        {"Time", {{"Second", IntegerValue(1)}}, TimeValue(9, 5, 7), "Text", TextValue("9:05:07")},
        {"Time", {}, TimeValue(23, 0, 59), "String", TextValue("23:00")},
        {"DateTime", {{"Second", IntegerValue(1)}}, DateTimeValue(2024, 12, 31, 23, 59, 58), "String",
         TextValue("2024/12/31 23:59:58")},
        {"DateTime", {}, DateTimeValue(2025, 2, 3, 4, 5, 6), "Text", TextValue("2025/2/3 4:05")},
        {"TimeSpan", {{"UnitHour", IntegerValue(1)}, {"UnitMinute", IntegerValue(1)}}, IntegerValue(5400), "String",
         TextValue("01:30")},
        {"TimeSpan",
         {{"UnitDay", IntegerValue(1)}, {"UnitHour", IntegerValue(1)}, {"UnitMinute", IntegerValue(1)},
          {"UnitSecond", IntegerValue(1)}},
         IntegerValue(93784), "Text", TextValue("1:02:03:04")},
        {"Calc", {{"Decimal", IntegerValue(2)}}, RealValue(1.234), "String", TextValue("1.23")},
        {"URL", {}, TextValue("https://example.com/"), "String", TextValue("https://example.com/")},
        {"Radio", {}, TextValue("red"), "String", TextValue("red")},
        {"User", {}, TextValue("7"), "Text", TextValue("7")},
        {"Numbering", {}, TextValue("A-001"), "String", TextValue("A-001")},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(std::string(c.oldType) + " to " + c.newType + " of " + Shown(c.stored));
        const uint32_t fid = PlainField("Converted", c.oldType, c.settings);
        const uint32_t rid = Insert(owner, TextValue("t"), RealValue(1));
        Record(rid)->SetValue(fid, c.stored);
        // Each record gets a hidden companion value before the change, so the check below can tell
        // whether the conversion kept it.
        SetHiddenValue(Record(rid), fid, TextValue("alias"));
        Modify(fid, c.newType);
        EXPECT_STREQ(Field(fid)->GetProperty("Type")->GetString(), c.newType);
        EXPECT_EQ(Shown(ValueOf(rid, fid)), Shown(c.expected));
        const bool dropsHidden = StrICmp(c.oldType, "URL") == 0;
        // Of the old types in this table only URL loses the companion value; for the others it
        // must still be there.
        EXPECT_EQ(GetHiddenValue(Record(rid), fid).IsEmpty(), dropsHidden) << "hidden companion value";
        // Every case uses the name "Converted", so the field is taken away before the next case
        // makes its own.
        Fields()->Remove(Field(fid));
    }
}

// The pairs of the type table that keep or rewrite a value without a
// number read: several values of each old type, each record's value
// afterwards, the hidden companion (dropped only where a Text or URL value
// is rewritten), and the field's value index equal to a rebuild of it.
struct ConversionRow {
    const char* oldType;
    Params settings;
    const char* calcOperand1;  // TimeCalc only: its operation
    const char* calcOperator;
    const char* calcOperand2;
    const char* newType;
    std::vector<std::pair<HValue, HValue>> values;  // stored, expected
};

TEST_F(DBFieldDefinitionsTest, TheOtherAllowedChangesKeepOrRewriteEveryValueAndTheIndexEqualsARebuild)
{
    const Params noSettings;
    const std::vector<std::pair<HValue, HValue>> urls = {
        {TextValue("https://example.com/a?b=1"), TextValue("https://example.com/a?b=1")},
        {TextValue("mailto:someone@example.org"), TextValue("mailto:someone@example.org")},
        {TextValue("no scheme at all"), TextValue("no scheme at all")},
    };
    const std::vector<std::pair<HValue, HValue>> images = {
        {TextValue("photo.png"), TextValue("photo.png")},
        {TextValue("写真 1.jpg"), TextValue("写真 1.jpg")},
        {TextValue("a,b.gif"), TextValue("a,b.gif")},
    };
    const std::vector<std::pair<HValue, HValue>> choices = {
        {TextValue("red"), TextValue("red")},
        {TextValue("青"), TextValue("青")},
        {TextValue("with space"), TextValue("with space")},
    };
    // Some results worth tracing: 7.125 with two decimals is a tie and becomes "7.12". -90 seconds
    // is one and a half minutes below zero and shows as "-00:02". 90000 seconds is 25 hours and
    // shows as "25:00", because no day unit is set.
    const ConversionRow rows[] = {
        {"URL", noSettings, nullptr, nullptr, nullptr, "Text", urls},
        {"URL", noSettings, nullptr, nullptr, nullptr, "Image", urls},
        {"Image", noSettings, nullptr, nullptr, nullptr, "String", images},
        {"Image", noSettings, nullptr, nullptr, nullptr, "Text", images},
        {"Image", noSettings, nullptr, nullptr, nullptr, "URL", images},
        {"Radio", noSettings, nullptr, nullptr, nullptr, "Text", choices},
        {"Radio", noSettings, nullptr, nullptr, nullptr, "Select", choices},
        {"Select", noSettings, nullptr, nullptr, nullptr, "String", choices},
        {"Select", noSettings, nullptr, nullptr, nullptr, "Text", choices},
        {"Select", noSettings, nullptr, nullptr, nullptr, "Radio", choices},
        {"User",
         noSettings,
         nullptr,
         nullptr,
         nullptr,
         "String",
         {{TextValue("7"), TextValue("7")}, {TextValue("12345"), TextValue("12345")}, {IntegerValue(3), IntegerValue(3)}}},
        {"Calc",
         {{"Decimal", IntegerValue(2)}},
         nullptr,
         nullptr,
         nullptr,
         "Text",
         {{RealValue(1.234), TextValue("1.23")},
          {RealValue(-0.5), TextValue("-0.50")},
          {RealValue(100), TextValue("100.00")},
          {RealValue(7.125), TextValue("7.12")}}},
        {"Calc",
         {{"Decimal", IntegerValue(0)}},
         nullptr,
         nullptr,
         nullptr,
         "Text",
         {{RealValue(41.75), TextValue("42")}, {RealValue(-3.2), TextValue("-3")}}},
        // A Calc becomes a Number without a rewrite: the real stays.
        {"Calc",
         {{"Decimal", IntegerValue(1)}},
         nullptr,
         nullptr,
         nullptr,
         "Number",
         {{RealValue(2.75), RealValue(2.75)}, {RealValue(-100.5), RealValue(-100.5)}, {RealValue(0.125), RealValue(0.125)}}},
        {"Numbering",
         noSettings,
         nullptr,
         nullptr,
         nullptr,
         "Text",
         {{TextValue("A-001"), TextValue("A-001")}, {TextValue("0000123"), TextValue("0000123")}, {TextValue("№9"), TextValue("№9")}}},
        {"TimeCalc",
         noSettings,
         "date",
         "Plus",
         "timespan",
         "Text",
         {{DateValue(2026, 3, 4), TextValue("2026/3/4")}, {DateValue(1999, 12, 31), TextValue("1999/12/31")}}},
        {"TimeCalc",
         {{"Second", IntegerValue(1)}},
         "time",
         "Plus",
         "timespan",
         "Text",
         {{TimeValue(9, 5, 7), TextValue("9:05:07")}, {TimeValue(0, 0, 0), TextValue("0:00:00")}}},
        {"TimeCalc",
         noSettings,
         "datetime",
         "Minus",
         "timespan",
         "Text",
         {{DateTimeValue(2025, 2, 3, 4, 5, 6), TextValue("2025/2/3 4:05")},
          {DateTimeValue(2024, 12, 31, 23, 59, 58), TextValue("2024/12/31 23:59")}}},
        {"TimeCalc",
         {{"UnitHour", IntegerValue(1)}, {"UnitMinute", IntegerValue(1)}},
         "time",
         "Minus",
         "time",
         "Text",
         {{IntegerValue(5400), TextValue("01:30")}, {IntegerValue(-90), TextValue("-00:02")},
          {IntegerValue(90000), TextValue("25:00")}}},
        // No meaningful result kind (a date plus a date): the empty text,
        // which a record keeps as no value.
        {"TimeCalc", noSettings, "date", "Plus", "date", "Text", {{DateValue(2026, 1, 1), HValue()}}},
    };
    for (const ConversionRow& row : rows) {
        SCOPED_TRACE(std::string(row.oldType) + " to " + row.newType);
        const uint32_t fid = PlainField("Converted", row.oldType, row.settings);
        // Only TimeCalc rows have an operation. It must be in place before the change, since the
        // kind of its result decides how the stored value is written as text: a date plus a time
        // span is a date, a time minus a time is a span.
        if (row.calcOperand1) {
            HDBTimeCalculator* calculator = GetOrCreateTimeCalculator(Field(fid));
            calculator->SetProperty("CalcType", "Operation");
            calculator->SetProperty("Operand1", row.calcOperand1);
            calculator->SetProperty("Operator", row.calcOperator);
            calculator->SetProperty("Operand2", row.calcOperand2);
        }
        // All records of a row exist before the change, so a single conversion has to handle every
        // value of the row.
        std::vector<uint32_t> rids;
        for (const auto& [stored, expected] : row.values) {
            const uint32_t rid = Insert(owner, TextValue("t"), RealValue(1));
            Record(rid)->SetValue(fid, stored);
            SetHiddenValue(Record(rid), fid, TextValue("alias"));
            rids.push_back(rid);
        }
        // Sorting is asked for together with the new type, so the index compared below comes from
        // the same change that converts the values.
        Modify(fid, row.newType, {{"Sort", IntegerValue(1)}});
        EXPECT_STREQ(Field(fid)->GetProperty("Type")->GetString(), row.newType);
        const bool dropsHidden = StrICmp(row.oldType, "URL") == 0;
        for (size_t i = 0; i < rids.size(); ++i) {
            SCOPED_TRACE(Shown(row.values[i].first));
            EXPECT_EQ(Shown(ValueOf(rids[i], fid)), Shown(row.values[i].second));
            EXPECT_EQ(GetHiddenValue(Record(rids[i]), fid).IsEmpty(), dropsHidden) << "hidden companion value";
        }
        // The index is fetched from the field at each call, because the list is made once before
        // and once after the rebuild. A field without an index gives an empty list.
        const auto indexLines = [&] {
            std::vector<std::string> lines;
            if (auto* index = dynamic_cast<HDBIndexMap*>(Field(fid)->GetObject("Index")))
                for (const auto& [key, id] : EntriesOf(index))
                    lines.push_back(key + " " + std::to_string(id));
            return lines;
        };
        // This has to be taken first: the rebuild overwrites what the conversion left.
        const std::vector<std::string> converted = indexLines();
        RebuildFieldIndex(did, fid);
        EXPECT_EQ(converted, indexLines());
        Fields()->Remove(Field(fid));
    }
}

TEST_F(DBFieldDefinitionsTest, ATimeCalcTurnsToTextByItsResultKindAndACheckBoxListToLines)
{
    const uint32_t dates = PlainField("Due", "TimeCalc");
    HDBTimeCalculator* calculator = GetOrCreateTimeCalculator(Field(dates));
    calculator->SetProperty("CalcType", "Operation");
    calculator->SetProperty("Operand1", "date");
    calculator->SetProperty("Operator", "Plus");
    calculator->SetProperty("Operand2", "timespan");
    const uint32_t boxes = PlainField("Tags", "CheckBoxList");
    const uint32_t rid = Insert(owner, TextValue("t"), RealValue(1));
    Record(rid)->SetValue(dates, DateValue(2026, 3, 4));
    Record(rid)->SetValue(boxes, TextValue("a,b,c"));

    Modify(dates, "String");
    EXPECT_EQ(Shown(ValueOf(rid, dates)), Shown(TextValue("2026/3/4")));
    Modify(boxes, "Text");
    EXPECT_STREQ(Field(boxes)->GetProperty("Type")->GetString(), "Text");
    // The commas between the items become line breaks, one item to a line, because a Text can hold
    // several lines.
    EXPECT_EQ(Shown(ValueOf(rid, boxes)), Shown(TextValue("a\r\nb\r\nc")));
    // To a String the items stay as they are.
    const uint32_t more = PlainField("More", "CheckBoxList");
    Record(rid)->SetValue(more, TextValue("x,y"));
    Modify(more, "String");
    EXPECT_EQ(Shown(ValueOf(rid, more)), Shown(TextValue("x,y")));
}

TEST_F(DBFieldDefinitionsTest, ATypeNotAmongTheChangeableOnesIsIgnored)
{
    const uint32_t rid = Insert(owner, TextValue("t"), RealValue(2.5));
    const uint32_t memoField = memo;
    // "12" would read as a number, so the value cannot be what prevents the change; the pair Text
    // to Number is itself not allowed. It is ignored without an exception, and both type and value
    // stay.
    Record(rid)->SetValue(memoField, TextValue("12"));
    Modify(memoField, "Number");
    EXPECT_STREQ(Field(memoField)->GetProperty("Type")->GetString(), "Text");
    EXPECT_EQ(Shown(ValueOf(rid, memoField)), Shown(TextValue("12")));
}

TEST_F(DBFieldDefinitionsTest, ATextThatIsNoNumberStopsTheChangeWithNothingConverted)
{
    std::vector<uint32_t> ids = NumberTitles(25000);
    // Far into the third batch, after two batches went into the transaction.
    const HValue wrong = TextValue("12abc");
    Edit(ids[24000], &wrong, nullptr);
    Reload();
    const std::vector<std::string> before = IndexSnapshot();
    std::vector<std::string> values;
    // Kept as texts because the refused change rolls back and the records are read again from the
    // store.
    for (uint32_t id : ids)
        values.push_back(Shown(ValueOf(id, title)));

    EXPECT_EQ(ThrownCode<HToolsException>([&] { Modify(title, "Number", {{"Sort", IntegerValue(1)}}); }), 13708);
    EXPECT_EQ(Details()["ConvertField"], "Title");
    // The report names the record by its RNumber, the number a user sees in the record, not by its
    // ID.
    EXPECT_EQ(Details()["ConvertRecord"], GetValueText(*Record(ids[24000])->GetProperty("RNumber")));
    EXPECT_STREQ(Field(title)->GetProperty("Type")->GetString(), "String");
    // Stops at the first difference, where a check that goes on could report up to 25,000
    // failures.
    for (size_t i = 0; i < ids.size(); ++i)
        ASSERT_EQ(Shown(ValueOf(ids[i], title)), values[i]) << i;
    // The change also asked for sorting, so this shows that the index work of the stopped change
    // was undone along with the values.
    EXPECT_EQ(IndexSnapshot(), before);
}

TEST_F(DBFieldDefinitionsTest, AConvertedFieldsIndexesEqualARebuild)
{
    // Three batches of the conversion.
    const std::vector<uint32_t> ids = NumberTitles(23000);
    Reload();
    // Both fields are converted, so the value indexes, the composite indexes over them and every
    // creator's copies are all affected before one comparison.
    Modify(title, "Number", {{"Sort", IntegerValue(1)}});
    Modify(amount, "String");
    Reload();
    EXPECT_EQ(Shown(ValueOf(ids[5], title)), Shown(RealValue((5 * 7919) % 100003)));
    // Record 5 holds the amount 5 * 1.25 + 0.5 = 6.75. With no decimals set it is written as "7",
    // while its title 5 * 7919 = 39595 is below 100003 and stays as it is.
    EXPECT_EQ(Shown(ValueOf(ids[5], amount)), Shown(TextValue("7")));
    // Saved before RebuiltSnapshot runs, which replaces the very indexes under test.
    const std::vector<std::string> converted = IndexSnapshot();
    EXPECT_EQ(converted, RebuiltSnapshot());
    EXPECT_EQ(AreFieldIndexesComplete(Inner()), 1);
    EXPECT_EQ(AreCreatorFieldIndexesComplete(Inner()), 1);
}

// A child converts 100,000 records and is killed at a random moment; the
// store then holds either the old field with every old value or the new
// one with every value converted, and every index lists exactly what the
// records hold.
TEST_F(DBFieldDefinitionsTest, AConversionKilledAtRandomPointsLeavesTheOldOrTheNewFieldWhole)
{
#if defined(__SANITIZE_ADDRESS__)
    // A record costs many times more under AddressSanitizer, which looks
    // for memory faults here; the plain build checks the full size.
    constexpr int kRecords = 20000;
#else
    // Has to stay at or below 100,003, or titles repeat and no longer tell the records apart.
    constexpr int kRecords = 100000;
#endif
    const std::vector<uint32_t> ids = NumberTitles(kRecords);
    const std::string path = Store()->GetFileName().GetText();
    // The store is closed before its file is copied and before any child is started. The copy is
    // then complete, and no open SQLite connection is carried into a child, which SQLite does not
    // allow.
    ASSERT_TRUE(Store()->Commit(1) && Store()->Close(nullptr)) << Store()->GetErrorText();
    const std::string saved = path + ".saved";
    std::filesystem::copy_file(path, saved);

    // Runs the change in a child; killed after delay unless that is negative.
    const auto run = [&](int64_t delayMicroseconds) {
        // Every run starts from the same saved state, whatever the run before left in the file.
        std::filesystem::copy_file(saved, path, std::filesystem::copy_options::overwrite_existing);
        // The child writes one byte once its store is open. The delay is so counted from the start
        // of the change and not from the start of the process, whose time would otherwise use up
        // part of it.
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        const pid_t child = StartChildProcess([&] {
            close(ready[0]);
            // The child opens a connection of its own; this assignment changes only the child's
            // memory, and the parent's entry stays as it was.
            stores[did] = std::make_unique<HSQLiteDatabase>();
            if (!stores[did]->Open(path.c_str(), 3, nullptr, 10, nullptr))
                return 5;
            (void)!write(ready[1], "g", 1);
            // An exception must not leave the child's function, so it becomes an exit code. The
            // codes tell the failures apart: 5 for opening, 7 for the change, 8 for committing or
            // closing.
            try {
                Modify(title, "Number", {{"Sort", IntegerValue(1)}});
            } catch (...) {
                return 7;
            }
            return Store()->Commit(1) && Store()->Close(nullptr) ? 0 : 8;
        });
        // The parent gives up its own writing end before it reads. If it kept it, a child that
        // ended without writing would leave the read waiting for ever; now the read returns 0 and
        // the check fails.
        close(ready[1]);
        char go = 0;
        EXPECT_EQ(read(ready[0], &go, 1), 1);
        close(ready[0]);
        const auto started = std::chrono::steady_clock::now();
        // SIGKILL cannot be caught, so the child gets no chance to roll back or close. If it has
        // already finished, it has not been waited for yet, so its process ID is still its own and
        // the signal changes nothing.
        if (delayMicroseconds >= 0) {
            usleep(static_cast<useconds_t>(delayMicroseconds));
            kill(child, SIGKILL);
        }
        const int status = WaitForChildProcess(child);
        const auto took = std::chrono::steady_clock::now() - started;
        // Both ends are accepted: 0 when the child was done before the signal, -SIGKILL when it
        // was hit. The child's own failure codes are not.
        EXPECT_TRUE(status == 0 || status == -SIGKILL) << status;
        // The time runs from the ready byte to the end of the child, so for an undisturbed run it
        // covers conversion, commit and close. The caller uses it to choose the delays.
        return std::chrono::duration_cast<std::chrono::microseconds>(took).count();
    };
    // What the file holds now: 1 converted, 0 as before; every value and
    // every index agrees with that.
    const auto inspect = [&]() -> int {
        // The file's integrity is checked before this process opens it as a store again.
        EXPECT_EQ(IntegrityInPython(path), "ok");
        stores[did] = std::make_unique<HSQLiteDatabase>();
        EXPECT_TRUE(Store()->Open(path.c_str(), 1, nullptr, 10, nullptr)) << Store()->GetErrorText();
        Inner();
        // The field's type alone decides what every record must hold. A file with the new type and
        // one old value, or the reverse, fails below, which is how a mixture would be found.
        const bool converted = StrICmp(Field(title)->GetProperty("Type")->GetString(), "Number") == 0;
        IndexEntries expected;
        for (int i = 0; i < kRecords; ++i) {
            const int32_t number = (i * 7919) % 100003;
            const HValue want = converted ? RealValue(number) : TextValue(std::to_string(number).c_str());
            const HValue& held = ValueOf(ids[i], title);
            // One differing record is enough to show a mixture, so the loop ends there. The
            // expected index is then incomplete, and the index check below may fail as a
            // consequence.
            if (Shown(held) != Shown(want)) {
                ADD_FAILURE() << "record " << i << " holds " << Shown(held) << ", converted " << converted;
                break;
            }
            // The index is expected to list the same values that the records were just checked
            // against, each under its record's ID.
            expected.emplace(Shown(want), ids[i]);
            // Reloads at i = 999, 1999 and so on. Nothing taken from a record is used after this
            // point in the round, so no reference outlives the reload.
            if (i % 1000 == 999)
                Store()->CommitAndReload(0);
        }
        // The comparison is made inside EXPECT_TRUE, so a failure does not print two maps of up to
        // 100,000 entries.
        EXPECT_TRUE(EntriesOf(dynamic_cast<HDBIndexMap*>(Field(title)->GetObject("Index"))) == expected)
            << "the value index lists what the records hold";
        EXPECT_EQ(IsCreatorFieldIndexComplete(Inner(), Field(title)), 1);
        Store()->Close(nullptr);
        return converted ? 1 : 0;
    };

    // The undisturbed run does two things: it proves that the change can succeed at all, and it
    // gives the time from which the delays below are drawn.
    const int64_t whole = run(-1);
    ASSERT_EQ(inspect(), 1) << "a run to its end converts";
    // The fixed seed repeats the same sequence of draws, but the delays are scaled by the measured
    // time, so the exact moments still differ between runs; the trace message gives each one.
    std::mt19937 random(20261228);
    int unchanged = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Drawn from the first three quarters of the measured time. If the whole run took 8
        // seconds, the kill comes between 0 and 6 seconds, so that it is likely to hit before the
        // commit.
        const int64_t delay = std::uniform_int_distribution<int64_t>(0, whole * 3 / 4)(random);
        SCOPED_TRACE("killed after " + std::to_string(delay) + " of " + std::to_string(whole) + " us");
        run(delay);
        unchanged += inspect() == 0 ? 1 : 0;
    }
    // If all three files were converted, no kill would have interrupted anything and the test
    // would have shown nothing about it. One unchanged file is enough.
    EXPECT_GT(unchanged, 0) << "some kill fell inside the conversion";
    std::filesystem::remove(saved);
    // inspect closed the store, so it is opened again for whatever the fixture does after the
    // test.
    stores[did] = std::make_unique<HSQLiteDatabase>();
    ASSERT_TRUE(Store()->Open(path.c_str(), 3, nullptr, 10, nullptr));
}

TEST_F(DBFieldDefinitionsTest, WhichChangesConvertAndWhichCheckDuplicates)
{
    using T = HDBFieldDefs;
    // Only pairs whose stored value takes another form need a conversion. String to Text keeps the
    // same text, and Calc to Number keeps the same real. CheckBoxList converts to Text, where
    // commas become line breaks, but not to String. The type itself and -1 as target need nothing.
    const struct {
        int32_t from;
        int32_t to;
        bool converts;
    } conversions[] = {
        {T::kString, T::kNumber, true},   {T::kString, T::kText, false},  {T::kNumber, T::kString, true},
        {T::kURL, T::kImage, true},       {T::kDate, T::kText, true},     {T::kTimeCalc, T::kString, true},
        {T::kCalc, T::kString, true},     {T::kCalc, T::kNumber, false},  {T::kCheckBoxList, T::kText, true},
        {T::kCheckBoxList, T::kString, false}, {T::kText, T::kString, false}, {T::kRadio, T::kString, false},
        {T::kNumber, -1, false},          {T::kNumber, T::kNumber, false},
    };
    for (const auto& c : conversions)
        EXPECT_EQ(NeedsValueConversion(c.from, c.to), c.converts) << c.from << " to " << c.to;
    // With refused set, a change that leaves the texts alone needs no new check, as in Text to
    // String. String to Number needs one even then, because different texts such as "1" and "1.0"
    // become the same number.
    const struct {
        int32_t from;
        int32_t to;
        bool refused;
        bool checks;
    } checks[] = {
        {T::kString, T::kNumbering, true, true}, {T::kString, -1, false, true},    {T::kString, -1, true, false},
        {T::kString, T::kString, true, false},   {T::kText, T::kString, true, false},
        {T::kText, T::kString, false, true},     {T::kString, T::kNumber, true, true},
    };
    for (const auto& c : checks)
        EXPECT_EQ(NeedsDuplicateCheck(c.from, c.to, c.refused), c.checks) << c.from << " to " << c.to;
}

TEST_F(DBFieldDefinitionsTest, AddingAFieldAppliesItsSettingsAndBuildsWhatItNeeds)
{
    // The records exist before the field does, so SetExist has something to number and the new
    // index must get one entry for each of the five.
    const std::vector<uint32_t> ids = NumberTitles(5);
    auto* formView = Store()->CreateObject("Object");
    auto* formViews = dynamic_cast<HContainerList*>(GetChildObject(Inner(), "FormViews", IFACE_COLLECTION, "List"));
    ASSERT_EQ(formViews->Add(formView), 1);
    const uint32_t numbering = Add(did, Params({{"Type", TextValue("Numbering")},
                                                   {"Name", TextValue("No")},
                                                   {"Start", IntegerValue(10)},
                                                   {"SetExist", IntegerValue(1)},
                                                   {"Necessary", IntegerValue(1)},
                                                   {"Sort", IntegerValue(0)}}));
    EXPECT_STREQ(Field(numbering)->GetProperty("Type")->GetString(), "Numbering");
    EXPECT_EQ(Field(numbering)->GetProperty("NotDuplicateInternal")->GetInt(), 1);
    // The form asked for Sort 0, so the index comes from the type and not from the setting.
    EXPECT_EQ(Field(numbering)->GetProperty("ValidIndex")->GetInt(), 1) << "a numbering field is indexed at once";
    EXPECT_EQ(EntriesOf(dynamic_cast<HDBIndexMap*>(Field(numbering)->GetObject("Index"))).size(), ids.size());
    EXPECT_TRUE(Field(numbering)->GetProperty("Necessary")->IsEmpty()) << "a numbering field is never required";
    // The form view was made as a bare object, so the list of field IDs found here was put there
    // by adding the field.
    auto* listed = InterfaceOf<HVector>(formView->GetObject("FIDs"));
    ASSERT_NE(listed, nullptr);
    EXPECT_TRUE(listed->Contains(HValue().SetInt(static_cast<int32_t>(numbering))));
    // The two refusals are told apart by code: a type name that does not exist, then a name that
    // the fixture's title field already has.
    EXPECT_EQ(ThrownCode<HToolsException>([&] { Add(did, Params({{"Type", TextValue("Nothing")}})); }), 13702);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { Add(did, Params({{"Type", TextValue("String")}, {"Name", TextValue("Title")}})); }),
              13717);
}

TEST_F(DBFieldDefinitionsTest, DeletingAFieldTakesItOutOfEveryListAndKeepsTaskFields)
{
    NumberTitles(4);
    HObject* view = Store()->CreateObject("Object");
    auto* views = dynamic_cast<HContainerList*>(GetChildObject(Inner(), "Views", IFACE_COLLECTION, "List"));
    ASSERT_EQ(views->Add(view), 1);
    auto* viewFields = dynamic_cast<HValues*>(GetChildObject(view, "FIDs", IFACE_VECTOR, "Items"));
    viewFields->Add(HValue().SetInt(static_cast<int32_t>(amount)));
    viewFields->Add(HValue().SetInt(static_cast<int32_t>(memo)));
    // Checked before the deletion, so that finding no copy afterwards means that it was removed
    // and not that it never existed.
    ASSERT_NE(CreatorCopy(owner->GetID(), std::to_string(amount)), nullptr);

    DeleteField(did, amount);
    EXPECT_EQ(FindField(Inner(), amount), nullptr);
    EXPECT_EQ(viewFields->GetCount(), 1);
    // The view listed amount first and memo second. With amount gone, memo moves up to position 0,
    // so the list has no gap.
    EXPECT_EQ(viewFields->GetAt(0)->GetDWord(), memo);
    EXPECT_EQ(CreatorCopy(owner->GetID(), std::to_string(amount)), nullptr);

    const uint32_t worker = PlainField("Worker", "User");
    HObject* taskRoot = Store()->CreateObject("Object");
    ASSERT_EQ(Store()->GetRoot()->SetObject("Task", taskRoot), 1);
    // The relation to the task root is what marks the field as a task field. Deleting it then
    // raises no exception, so only looking the field up again shows that it was kept.
    ASSERT_EQ(Field(worker)->AddRelation("TaskRoot", taskRoot, "TaskField", RELATION_PEER), 1);
    DeleteField(did, worker);
    EXPECT_NE(FindField(Inner(), worker), nullptr) << "a task field stays";
    EXPECT_EQ(ThrownCode<HToolsException>([&] { DeleteField(did, 999999); }), 501);
}

TEST_F(DBFieldDefinitionsTest, OnlyAUserWhoAdministersTheDatabaseChangesItsFields)
{
    // Nobody but the owner gets the edit right. A missing user and a known user without the right
    // are refused with different codes, 10102 and 10103.
    HDBAccess* edit = Grant(database, 0, "EditAccess");
    Entry(edit, owner, HDBBaseAccess::kAll);
    const uint32_t count = Fields()->GetCount();
    // Held as a copy of the text, because the refused changes below could replace the object a
    // pointer leads into.
    const std::string typeBefore = Field(amount)->GetProperty("Type")->GetString();
    const struct {
        HObject* who;
        int code;
    } refused[] = {{nullptr, 10102}, {second, 10103}};
    for (const auto& r : refused) {
        As(r.who);
        EXPECT_EQ(ThrownCode<HToolsException>([&] { Add(did, Params({{"Type", TextValue("String")}, {"Name", TextValue("New")}})); }),
                  r.code);
        EXPECT_EQ(ThrownCode<HToolsException>([&] { Modify(amount, "String"); }), r.code);
        EXPECT_EQ(ThrownCode<HToolsException>([&] { DeleteField(did, amount); }), r.code);
        EXPECT_EQ(Fields()->GetCount(), count);
        EXPECT_EQ(Field(amount)->GetProperty("Type")->GetString(), typeBefore);
    }
    As(owner);
    // The same addition that was refused twice succeeds for the owner, so the refusals came from
    // the user and not from the form.
    EXPECT_NE(Add(did, Params({{"Type", TextValue("String")}, {"Name", TextValue("New")}})), 0u);
}

TEST_F(DBFieldDefinitionsTest, FieldHelpers)
{
    // A reference is a capital F followed by digits. Reading stops at the first other character,
    // so "F7x" gives 7, and anything without a usable number gives 0, which so also means no
    // field.
    const struct {
        const char* text;
        uint32_t id;
    } refs[] = {{"F12", 12}, {"F0", 0}, {"F", 0}, {"f12", 0}, {"12", 0}, {"F7x", 7}, {"", 0}};
    for (const auto& r : refs)
        EXPECT_EQ(ParseFieldRef(r.text), r.id) << r.text;

    const uint32_t people = PlainField("People", "User");
    auto* uids = dynamic_cast<HValues*>(GetChildObject(Field(people), "UIDs", IFACE_VECTOR, "Items"));
    // The list holds the group and not the user, so member is found only through membership in
    // sales, and second, who is not reached that way, is not found.
    uids->Add(HValue().SetInt(static_cast<int32_t>(sales->GetID())));
    EXPECT_TRUE(IsUserInUserField(Field(people), member)) << "through the group";
    EXPECT_FALSE(IsUserInUserField(Field(people), second));
    // The name is compared without regard to case.
    EXPECT_TRUE(IsUserNameInUserField(Field(people), "MEMBER"));
    EXPECT_FALSE(IsUserNameInUserField(Field(people), "owner"));
    ClearUserFieldLists(Inner());
    // The list is emptied and not removed, so the pointer taken above can still be asked for its
    // count.
    EXPECT_EQ(uids->GetCount(), 0);

    const uint32_t link = PlainField("Link", "URL", {{"Default", TextValue("javascript:alert(1)")}});
    const uint32_t page = PlainField("Page", "URL", {{"Default", TextValue("https://example.com/")}});
    // Goes over the fields of the database and clears only defaults that the link check refuses;
    // the https default is left as it was.
    RemoveInvalidURLDefaults(Inner());
    EXPECT_TRUE(Field(link)->GetProperty("Default")->IsEmpty());
    EXPECT_STREQ(Field(page)->GetProperty("Default")->GetString(), "https://example.com/");

    EXPECT_FALSE(IsUpToDate(nullptr));
    db->SetProperty("ConnectTime", HValue().SetTimeStamp(2000));
    Field(page)->SetProperty("MTime", HValue().SetTimeStamp(1999));
    EXPECT_FALSE(IsUpToDate(Field(page)));
    // Equal times count as up to date: with ConnectTime at 2000, an MTime of 1999 is too old and
    // 2000 is enough. A null field is never up to date.
    Field(page)->SetProperty("MTime", HValue().SetTimeStamp(2000));
    EXPECT_TRUE(IsUpToDate(Field(page)));
}

} // namespace
