// The condition factory and the condition sets on a real database store:
// stored condition groups, the reading of item texts per field kind, quick
// search and whole-record search.
#include <gtest/gtest.h>

#include <cfloat>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "db/DBCalcTestSupport.h"
#include "db/DBDateTestSupport.h"
#include "db/DBStoredSearchTestSupport.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/calc/DBCalcTimeCalculator.h"
#include "QVObject/db/search/DBConditionFactory.h"
#include "QVObject/db/search/DBConditionSet.h"
#include "QVObject/db/records/HDBRecord.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/HStringList.h"

namespace {

// A condition with a set answer that adds its letter to a shared log when asked. The log thus
// shows which conditions a set asked and in what order. It is held by reference and must outlive
// the condition.
class Fixed : public HDBSearchCondition {
public:
    Fixed(int answer, std::string& log, char name) : m_answer(answer), m_log(log), m_name(name) {}
    int Match(HObject*) override
    {
        m_log += m_name;
        return m_answer;
    }

private:
    int m_answer;
    std::string& m_log;
    char m_name;
};

HValue Text(const char* text)
{
    return HValue().SetString(text);
}
HValue Int(int32_t number)
{
    return HValue().SetInt(number);
}
HValue Real(double number)
{
    return HValue().SetReal(number);
}

// Records are told apart by their RNumber, and the expected strings in the tests list those
// numbers, joined by commas. Records are also kept in the order of creation, so records[1] is the
// second one made.
class DBConditionFactoryTest : public DBStoredSearchTest {
protected:
    // A record of the number holding the field values.
    HDBRecord* Record(int32_t number, std::initializer_list<std::pair<HDBField*, HValue>> values)
    {
        HDBRecord* record = NewRecord();
        record->SetProperty("RNumber", number);
        for (const auto& [field, value] : values)
            record->SetValue(field->GetID(), value);
        records.push_back(record);
        return record;
    }
    // Makes the calculation field compute left op right.
    static void Operation(HDBField* calculation, HObject* left, const char* op, HObject* right)
    {
        // The operands are stored as ids, so both objects must exist before this call. The kind of
        // the result follows from the operands, which is why callers check it with
        // GetTimeCalcResultType before they rely on it.
        HDBTimeCalculator* calculator = GetOrCreateTimeCalculator(calculation);
        calculator->SetProperty("CalcType", "Operation");
        calculator->SetProperty("Operand1", Id(left));
        calculator->SetProperty("Operator", op);
        calculator->SetProperty("Operand2", Id(right));
    }
    // The hits of a one-item search.
    std::string ItemHits(const HValue& fid, const HValue& text, const char* expr, bool fuzzy = false)
    {
        // Drops the items of group 1 from an earlier call, as they would otherwise combine with
        // the new one. Groups 2 and 3 are stored under other names and are not touched.
        source->RemoveObject("Conditions");
        Item(1, fid, text, expr);
        // Written on each call, also when off, so that the setting of an earlier case does not
        // carry over.
        source->SetProperty("Fuzzy1", fuzzy ? 1 : 0);
        return Hits(factory.CreateFromSearchDraft(did, source, false, 0));
    }
};

} // namespace

TEST(DBConditionSets, AndStopsAtTheFirstMissOrStopsAtTheFirstHit)
{
    // The asked column is the expected log. For an AND set with the answers 1, 0, 1 it is "ab":
    // the second condition decides and the third is not asked. An empty AND set matches and an
    // empty OR set does not.
    const struct {
        bool isAnd;
        std::vector<int> answers;
        int expected;
        std::string asked;
    } cases[] = {
        {true, {}, 1, ""},        {false, {}, 0, ""},        {true, {1, 0, 1}, 0, "ab"},
        {true, {1, 1}, 1, "ab"},  {false, {0, 1, 0}, 1, "ab"}, {false, {0, 0}, 0, "ab"},
    };
    for (const auto& c : cases) {
        // Declared before the set, so it is destroyed after the conditions that refer to it.
        std::string log;
        std::unique_ptr<HDBSearchConditionSet> set;
        if (c.isAnd)
            set.reset(CreateAndSet());
        else
            set.reset(CreateOrSet());
        char name = 'a';
        for (int answer : c.answers)
            set->AddCondition(new Fixed(answer, log, name++));
        // A null condition must be ignored: the count stays at the number of answers, and Match
        // does not run into it.
        set->Add(nullptr);
        EXPECT_EQ(set->GetCount(), static_cast<int32_t>(c.answers.size()));
        EXPECT_EQ(set->Match(nullptr), c.expected) << c.isAnd << " " << c.asked;
        EXPECT_EQ(log, c.asked);
    }
}

TEST_F(DBConditionFactoryTest, GroupsCombineAndMissingItemsStandAsFalse)
{
    HDBField* name = NewField("String");
    Record(1, {{name, Text("apple")}});
    Record(2, {{name, Text("banana")}});
    Record(3, {{name, Text("cherry")}});
    // A draft without items gives no condition at all, which callers must tell apart from a
    // condition that matches nothing.
    EXPECT_EQ(factory.CreateFromSearchDraft(did, source, false, 0), nullptr);

    // Without the OR property the two items must both hold. Apple and banana contain an "a", but
    // of these just banana has an "n".
    Item(1, Id(name), Text("a"), "CO");
    Item(1, Id(name), Text("n"), "CO");
    EXPECT_EQ(Hits(factory.CreateFromSearchDraft(did, source, false, 0)), "2");
    HDBSearchCondition* only = factory.CreateFromSearchDraft(did, source, false, 0);
    EXPECT_NE(dynamic_cast<HDBAndSearchConditionSet*>(only), nullptr) << "group 1 alone is its own set";

    // A deleted field makes an AND group fail and leaves an OR group as it was.
    Item(1, Int(999999), Text("x"), "CO");
    // The item on the unknown field counts as false, not as absent. In the AND group it sinks
    // banana too; in the OR group below it adds nothing, and the "a" still finds apple and banana.
    EXPECT_EQ(Hits(factory.CreateFromSearchDraft(did, source, false, 0)), "");
    source->SetProperty("OR", 1);
    EXPECT_EQ(Hits(factory.CreateFromSearchDraft(did, source, false, 0)), "1,2");

    // Group 3 counts only after a group 2.
    Item(3, Id(name), Text("cherry"), "EQ");
    EXPECT_EQ(Hits(factory.CreateFromSearchDraft(did, source, false, 0)), "1,2");
    // NS with "b" holds for apple but not for banana. Group 1 gives 1 and 2, so the two groups
    // together leave 1. Group 3 asks for cherry, which empties the result until it is removed.
    Item(2, Id(name), Text("b"), "NS");
    EXPECT_EQ(Hits(factory.CreateFromSearchDraft(did, source, false, 0)), "") << "group 3 counts now";
    source->RemoveObject("Conditions3");
    EXPECT_EQ(Hits(factory.CreateFromSearchDraft(did, source, false, 0)), "1");
    // OR2 joins the items inside group 2, while the groups themselves still combine with AND.
    // Apple passes through the NS item. Cherry now passes group 2 but fails group 1, so the result
    // stays at 1.
    source->SetProperty("OR2", 1);
    Item(2, Id(name), Text("cherry"), "EQ");
    EXPECT_EQ(Hits(factory.CreateFromSearchDraft(did, source, false, 0)), "1");
}

TEST_F(DBConditionFactoryTest, NumberTextsThatReadAsNoNumber)
{
    HDBField* number = NewField("Number");
    HDBField* count = NewField("CountButton");
    HDBField* numbering = NewField("Numbering");
    // Record 7 has no count and record 9 a stored 0. A search for count 0 must find both.
    Record(5, {{number, Int(5)}, {count, Int(2)}});
    Record(7, {{number, Int(-5)}});
    Record(9, {{number, Real(12.5)}, {count, Int(0)}});
    // A text that reads as no number differs from each value in a number, count or numbering
    // field: NE finds all records and an order finds none. On the record number the same text
    // finds nothing, even with NE. Full-width digits and signs are read as numbers when fuzzy is
    // on; without it the full-width minus five finds nothing.
    const struct {
        HValue fid;
        const char* text;
        const char* expr;
        bool fuzzy;
        std::string expected;
    } cases[] = {
        {Id(number), "abc", "GR", false, ""},
        {Id(number), "abc", "NE", false, "5,7,9"},
        {Id(number), "-5", "EQ", true, "7"},
        {Id(number), "\xEF\xBC\x8D\xEF\xBC\x95", "EQ", true, "7"},  // full-width minus and five
        {Id(number), "\xEF\xBC\x8D\xEF\xBC\x95", "EQ", false, ""},
        {Id(number), "12.5", "GE", false, "9"},
        {Id(number), "-5", "LT", false, ""},
        {Id(count), "0", "EQ", false, "7,9"},  // an empty count is 0
        {Id(count), "x", "NE", false, "5,7,9"},
        {Id(numbering), "1a", "LT", false, ""},
        {Id(numbering), "1a", "NE", false, "5,7,9"},
        {Text("RNumber"), "7", "EQ", false, "7"},
        {Text("rnumber"), "\xEF\xBC\x97", "GE", true, "7,9"},
        {Text("RNumber"), "abc", "NE", false, ""},
        {Text("RNumber"), "abc", "NE", true, ""},
        {Text("RNumber"), "", "NE", false, "-"},
    };
    for (const auto& c : cases) {
        const std::string hits = ItemHits(c.fid, Text(c.text), c.expr, c.fuzzy);
        // An expected "-" stands for no hits, just as an empty string does.
        EXPECT_EQ(hits, c.expected == "-" ? "" : c.expected) << c.fid.GetString() << " " << c.text << " " << c.expr;
    }
}

TEST_F(DBConditionFactoryTest, EmptyTextsTestForEmptyValues)
{
    HDBField* name = NewField("String");
    HDBField* flag = NewField("Boolean");
    // Record 2 has no name at all, while its flag is a stored 0. This keeps the missing value and
    // the false value apart.
    Record(1, {{name, Text("x")}, {flag, Int(1)}});
    Record(2, {{flag, Int(0)}});
    // With an empty text EQ finds the records without a value and NE those with one, while CO
    // finds nothing. The Boolean codes ON and NO carry their meaning themselves and need no text.
    // Neither record was given a creator, so both count as empty there.
    const struct {
        HValue fid;
        const char* expr;
        std::string expected;
    } cases[] = {
        {Id(name), "EQ", "2"}, {Id(name), "NE", "1"}, {Id(name), "CO", ""},
        {Id(flag), "ON", "1"}, {Id(flag), "NO", "2"}, {Text("Creater"), "EQ", "1,2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ItemHits(c.fid, Text(""), c.expr), c.expected) << c.fid.GetString() << " " << c.expr;
}

TEST_F(DBConditionFactoryTest, LoginItemsSearchTheUsersName)
{
    HDBField* user = NewField("User");
    HDBRecord* mine = Record(1, {{user, Text("owner")}});
    mine->SetProperty("Creater", "owner");
    Record(2, {{user, Text("second")}})->SetProperty("Creater", "second");
    // The item's own text must play no part: with Login set, the name of a user takes its place.
    HTarget* item = Item(1, Id(user), Text("ignored"), "EQ");
    item->SetProperty("Login", 1);
    As(owner);
    // With a user id of 0 the search takes the current user, here the owner. A given id takes
    // precedence over the login, so the next search finds the second user's record while the owner
    // is still logged in.
    EXPECT_EQ(Hits(factory.CreateFromSearchDraft(did, source, false, 0)), "1");
    EXPECT_EQ(Hits(factory.CreateFromSearchDraft(did, source, false, second->GetID())), "2");
    As(nullptr);
    EXPECT_EQ(Hits(factory.CreateFromSearchDraft(did, source, false, 0)), "") << "a guest has no name";
    // The same replacement must work on the record's creator. The given user id suffices here, as
    // the guest from above is still the current user.
    item->SetProperty("FID", "Creater");
    EXPECT_EQ(Hits(factory.CreateFromSearchDraft(did, source, false, second->GetID())), "2");
}

TEST_F(DBConditionFactoryTest, TimeSpansAreRoundedDownToTheFieldsUnit)
{
    HDBField* span = NewField("TimeSpan");
    // With hours and minutes as units, the seconds of the search text are cut off. "1:30:59" is
    // 5459 seconds and becomes 5400, which equals record 2.
    span->SetProperty("UnitHour", 1);
    span->SetProperty("UnitMinute", 1);
    Record(1, {{span, Int(3600)}});
    Record(2, {{span, Int(5400)}});
    EXPECT_EQ(ItemHits(Id(span), Text("1:30:59"), "EQ"), "2");
    EXPECT_EQ(ItemHits(Id(span), Text("1:00:00"), "LE"), "1");
    EXPECT_EQ(ItemHits(Id(span), Text("59:59"), "GE"), "1,2") << "3599 s rounds down to whole minutes";
    // A text that reads as no time span finds nothing even with NE, unlike such a text on a number
    // field.
    EXPECT_EQ(ItemHits(Id(span), Text("soon"), "NE"), "");
}

TEST_F(DBConditionFactoryTest, DateSpansReadYearsAloneOrYearsAndMonths)
{
    HDBField* date = NewField("Date");
    HDBField* distance = NewField("CurTimeCalc");
    distance->SetProperty("UnitMonth", 1);
    // Taking a date from itself is enough here: the test needs the result kind of a date span, and
    // the records below get their values set directly.
    Operation(distance, date, "Minus", date);
    ASSERT_EQ(GetTimeCalcResultType(inner, distance), kDateSpanKind);
    Record(1, {{distance, Int(30000)}});
    Record(2, {{distance, Int(30600)}});
    // Texts are read as years, months and days parted by commas, and compared with the stored
    // form: "3" becomes 30000 and "3,6" becomes 30600. The days of "3,6,20" fall away, so it still
    // equals record 2. "3," is 30000 again, and record 2 is greater. "x" reads as 0, from which
    // both records differ.
    const struct {
        const char* text;
        const char* expr;
        std::string expected;
    } cases[] = {
        {"3", "EQ", "1"}, {"3,6", "EQ", "2"}, {"3,6,20", "EQ", "2"}, {"3,", "GR", "2"}, {"x", "NE", "1,2"},  // parts without digits read as 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(ItemHits(Id(distance), Text(c.text), c.expr), c.expected) << c.text << " " << c.expr;
}

TEST_F(DBConditionFactoryTest, UnreadableFieldsTakeNoPartWhenRightsAreChecked)
{
    HDBField* open = NewField("String");
    HDBField* hidden = NewField("String");
    // Takes away the right to read this field. It counts when the last argument of CreateFromText,
    // or the third of CreateFromSearchDraft, asks for the check.
    Grant(hidden, 0);
    Record(1, {{open, Text("red")}, {hidden, Text("secret")}});
    Record(2, {{open, Text("secret")}});
    EXPECT_EQ(Hits(factory.CreateFromText(did, "secret", false)), "1,2");
    // Record 1 has the word just in the hidden field, so it drops out, while record 2 has it in
    // the open one.
    EXPECT_EQ(Hits(factory.CreateFromText(did, "secret", true)), "2");
    Item(1, Id(hidden), Text("secret"), "EQ");
    EXPECT_EQ(Hits(factory.CreateFromSearchDraft(did, source, false, 0)), "1");
    // An item on an unreadable field makes its AND group fail. It is not skipped, which would have
    // left the group without a restriction.
    EXPECT_EQ(Hits(factory.CreateFromSearchDraft(did, source, true, 0)), "");
}

TEST_F(DBConditionFactoryTest, QuickSearchReadsTheTextOncePerKind)
{
    HDBField* number = NewField("Number");
    HDBField* name = NewField("String");
    HDBField* flag = NewField("Boolean");
    HDBField* span = NewField("TimeSpan");
    // With seconds as the unit, the text "12" can equal the stored span of 12 seconds in record 6.
    span->SetProperty("UnitSecond", 1);
    Record(12, {{name, Text("none")}, {flag, Int(1)}});
    Record(3, {{name, Text("x12y")}});
    Record(4, {{number, Real(12.0)}});
    Record(5, {{number, Int(2024)}, {name, Text("2024/5/1")}});
    Record(6, {{span, Int(12)}, {flag, Int(1)}});
    Record(7, {{name, Text("OTHER")}})->SetProperty("Modifier", "Mr 12");
    // One text finds records in five ways: 12 by its record number, 3 by a part of its name, 4 by
    // a number of 12.0, 6 by its span and 7 by its modifier. Record 5 holds no 12 in any of these.
    EXPECT_EQ(Hits(factory.CreateFromText(did, "12", false)), "12,3,4,6,7");
    EXPECT_EQ(Hits(factory.CreateFromText(did, "2024/5/1", false)), "5") << "a date is no number";
    // Text is compared without regard to case, as the stored name is "OTHER".
    EXPECT_EQ(Hits(factory.CreateFromText(did, "other", false)), "7");
    // An empty text and a null pointer both give no condition, and neither may be taken for a
    // search that finds everything.
    EXPECT_EQ(factory.CreateFromText(did, "", false), nullptr);
    EXPECT_EQ(factory.CreateFromText(did, nullptr, false), nullptr);

    HStringList texts;
    EXPECT_EQ(factory.CreateFromTexts(did, texts, false), nullptr);
    // All texts must be found in the same record. Records 5 and 7 contain a "1" but no "x", so
    // just record 3 with "x12y" remains.
    texts.AddTail("1");
    texts.AddTail("x");
    EXPECT_EQ(Hits(factory.CreateFromTexts(did, texts, false)), "3");
}

TEST_F(DBConditionFactoryTest, WholeRecordItemsUseTheCodeOnEveryField)
{
    HDBField* number = NewField("Number");
    HDBField* name = NewField("String");
    HDBField* count = NewField("CountButton");
    Record(1, {{name, Text("alpha")}, {number, Int(3)}});
    Record(2, {{name, Text("beta")}, {count, Int(3)}});
    Record(3, {{name, Text("Alphabet")}});
    // A field id without a value means the whole record, and so does the 0 used further down. The
    // code is then tried on the fields one by one, and one hit is enough.
    EXPECT_EQ(ItemHits(HValue(), Text("ALPHA"), "ST"), "1,3");
    EXPECT_EQ(ItemHits(HValue(), Text("3"), "EQ"), "1,2,3") << "record 3, a number and a count";
    // No number, count or record number here is above 3, so the order finds nothing although all
    // three records equal 3 somewhere.
    EXPECT_EQ(ItemHits(Int(0), Text("3"), "GR"), "");
    EXPECT_EQ(ItemHits(HValue(), Text("beta"), "NE"), "1,2,3") << "any field that differs";
    // The search key drops dashes; the number read from the text keeps its sign.
    EXPECT_EQ(ItemHits(HValue(), Text("-3"), "EQ", true), "");
    // The full-width three is folded to "3" by the fuzzy setting and finds the same records as the
    // plain digit did.
    EXPECT_EQ(ItemHits(HValue(), Text("\xEF\xBC\x93"), "EQ", true), "1,2,3");
}

// Today is Wednesday 2024-05-01; this week runs from Sunday 28 April to
// Saturday 4 May.
class DBConditionFactoryDateTest : public DBConditionFactoryTest {
protected:
    void SetUp() override
    {
        // The base fixture must be ready first, since the fields and records below are made
        // through it.
        DBConditionFactoryTest::SetUp();
        // Fixes the present moment, so that words such as ThisWeek and Today mean the same days on
        // each run.
        system.requestTime = LocalStamp(2024, 5, 1, 12, 0);
        date = NewField("Date");
        time = NewField("Time");
        moment = NewField("DateTime");
        HDBField* span = NewField("TimeSpan");
        later = NewField("TimeCalc");
        // A date plus a span gives a date, and a time plus a span gives a time. The two fields
        // share one class, so the search must read its text by the kind of the result. The
        // assertions stop the test if that kind is not the expected one.
        Operation(later, date, "Plus", span);
        ASSERT_EQ(GetTimeCalcResultType(inner, later), kDateKind);
        alarm = NewField("TimeCalc");
        Operation(alarm, time, "Plus", span);
        ASSERT_EQ(GetTimeCalcResultType(inner, alarm), kTimeKind);
        // Its date is the first day of this week, and its date-time carries 59 seconds, which
        // separates a search to the minute from one to the second.
        Record(1, {{date, Date(2024, 4, 28)}, {time, Time(9, 30, 15)}, {moment, Moment(2024, 5, 1, 10, 15, 59)},
                   {later, Date(2024, 4, 30)}})
            ->SetProperty("CTime", Stamp(LocalStamp(2024, 5, 1, 10, 0)));
        // Its date is the last day of this week, and its date-time lies in the last minute of the
        // previous year. Together with record 1 it tests both ends of a range.
        Record(2, {{date, Date(2024, 5, 4)}, {moment, Moment(2023, 12, 31, 23, 59, 0)}})
            ->SetProperty("MTime", Stamp(LocalStamp(2024, 4, 28, 9, 30)));
        // These values lie outside what a signed 32-bit count of seconds since 1970 can cover
        // without going negative or overflowing in 2038.
        Record(3, {{date, Date(1969, 12, 31)}, {time, Time(23, 59, 0)}, {moment, Moment(2040, 1, 1, 0, 0, 0)}});
        // Has neither date, time nor date-time, so it shows how empty fields behave under each
        // code.
        Record(4, {{alarm, Time(18, 45, 0)}});
    }
    HDBField* date = nullptr;
    HDBField* time = nullptr;
    HDBField* moment = nullptr;
    HDBField* later = nullptr;
    HDBField* alarm = nullptr;
};

TEST_F(DBConditionFactoryDateTest, DateAndTimeItemsByFieldKindAndRecordTime)
{
    // AE and BE include the named day itself. An empty date or time satisfies NE but neither
    // order: a time search for 0:00 finds records 2 and 4 with EQ, yet AE finds 1 and 3. For a
    // named range EQ means inside it and BE up to its end, so LastWeek with BE leaves just the
    // date from 1969.
    const struct {
        HValue fid;
        const char* text;
        const char* expr;
        // Further properties of the item, for words that need a value. A DaySpan of 3 with DA
        // counts forward from 1 May to 4 May, the date of record 2. With DB it counts back to 28
        // April, and BE then finds records 1 and 3. The direction may be in either case.
        std::vector<std::pair<const char*, HValue>> settings;
        bool fuzzy;
        std::string expected;
    } cases[] = {
        {Id(date), "2024/4/28", "EQ", {}, false, "1"},
        {Id(date), "2024/4/28", "AE", {}, false, "1,2"},
        {Id(date), "2024/4/28", "NE", {}, false, "2,3,4"},
        {Id(date), "2024/4/28", "GR", {}, false, ""},  // no date order but AE and BE
        {Id(date), "1969/12/31", "AE", {}, false, "1,2,3"},  // before 1970 still orders
        {Id(date), "\xEF\xBC\x92\xEF\xBC\x90\xEF\xBC\x92\xEF\xBC\x94/4/28", "EQ", {}, true, "1"},
        {Id(date), "ThisWeek", "EQ", {}, false, "1,2"},
        {Id(date), "thisweek", "NE", {}, false, "3,4"},
        {Id(date), "LastWeek", "BE", {}, false, "3"},
        {Id(date), "ThisMonth", "EQ", {{"DayValue", Int(4)}}, false, "2"},
        {Id(date), "ThisMonth", "EQ", {}, false, "2"},
        {Id(date), "Day", "EQ", {}, false, ""},
        {Id(date), "someday", "NE", {}, false, ""},
        {Id(date), "DaySpan", "EQ", {{"DaySpanValue", Int(3)}, {"DaySpanExpr", Text("da")}}, false, "2"},
        {Id(date), "DaySpan", "BE", {{"DaySpanValue", Int(3)}, {"DaySpanExpr", Text("DB")}}, false, "1,3"},
        {Id(date), "DaySpan", "CO", {{"DaySpanValue", Int(3)}, {"DaySpanExpr", Text("DA")}}, false, ""},
        {Id(date), "", "EQ", {}, false, "4"},
        {Id(later), "2024/4/30", "EQ", {}, false, "1"},
        {Id(later), "ThisWeek", "NE", {}, false, "2,3,4"},
        {Id(alarm), "18:45", "EQ", {}, false, "4"},
        {Id(alarm), "18:45", "BE", {}, false, "4"},
        {Id(alarm), "18:45", "NE", {}, false, "1,2,3"},
        {Id(time), "9:30", "EQ", {}, false, "1"},  // no seconds given: 9:30:15 is 9:30
        {Id(time), "9:30:00", "EQ", {}, false, ""},
        {Id(time), "0:00", "EQ", {}, false, "2,4"},  // an empty time reads 0:00
        {Id(time), "0:00", "AE", {}, false, "1,3"},
        {Id(time), "12:00", "BE", {}, false, "1"},
        {Id(time), "soon", "NE", {}, false, ""},
        {Id(moment), "2024/5/1 10:15", "EQ", {}, false, "1"},
        {Id(moment), "2024/5/1 10:15:00", "EQ", {}, false, ""},
        {Id(moment), "2024/5/1 10:15:59", "EQ", {}, false, "1"},
        {Id(moment), "2024/5/1", "EQ", {}, false, "1"},  // a date alone compares the date
        {Id(moment), "2024/5/1", "AE", {}, false, "1,3"},
        {Id(moment), "2040/1/1 0:00", "BE", {}, false, "1,2,3"},
        {Id(moment), "ThisYear", "BE", {}, false, "1,2"},
        {Id(moment), "LastYear", "EQ", {}, false, "2"},
        {Id(moment), "Today", "EQ", {}, false, "1"},
        {Id(moment), "Tomorrow", "EQ", {}, false, ""},
        {Text("CTime"), "2024/5/1 10:00", "EQ", {}, false, "1"},
        {Text("ctime"), "Today", "EQ", {}, false, "1"},
        {Text("CTime"), "2024/5/1", "NE", {}, false, "2,3,4"},
        {Text("CTime"), "", "NE", {}, false, ""},
        {Text("MTime"), "ThisWeek", "EQ", {}, false, "2"},
        {Text("MTime"), "2024/4/28 9:30", "AE", {}, false, "2"},
        {Text("LRCTime"), "2024/5/1", "NE", {}, false, ""},  // comments are not enabled
    };
    for (const auto& c : cases) {
        // Removes the previous item together with its extra settings, so a DayValue or
        // DaySpanValue does not reach the next case.
        source->RemoveObject("Conditions");
        HTarget* item = Item(1, c.fid, Text(c.text), c.expr);
        // The settings must be on the item before the factory reads the draft below.
        for (const auto& [name, value] : c.settings)
            item->SetProperty(name, value);
        source->SetProperty("Fuzzy1", c.fuzzy ? 1 : 0);
        EXPECT_EQ(Hits(factory.CreateFromSearchDraft(did, source, false, 0)), c.expected)
            << c.fid.GetString() << " " << c.text << " " << c.expr;
    }
}

TEST_F(DBConditionFactoryDateTest, QuickAndWholeRecordSearchesReadDatesAndTimes)
{
    // Quick cases have no code and go through CreateFromText; the others use an item without a
    // field. Both must look beyond the fields: "9:30" finds record 1 by its time of 9:30:15 and
    // record 2 by its modification time. "2024/5/1 10:00" finds record 1 by its creation time.
    const struct {
        bool quick;
        const char* text;
        const char* expr;
        std::string expected;
    } cases[] = {
        {true, "2024/4/28", "", "1,2"},  // a date field, and a modification that day
        {true, "2024/5/1", "", "1"},
        {true, "2040/1/1", "", "3"},
        {true, "23:59", "", "2,3"},   // a time field, and a date-time's time
        {true, "9:30", "", "1,2"},
        {true, "1969/12/31", "", "3"},
        {false, "2024/4/28", "EQ", "1,2"},
        {false, "2024/5/1 10:15", "EQ", "1"},
        {false, "2024/5/1 10:00", "EQ", "1"},  // the creation time
        {false, "2024/5/1 10:15", "AE", "1,3"},  // date-times only: a date field holds no time
        {false, "23:59", "EQ", "2,3"},
        {false, "2024/4/30", "EQ", "1"},  // the calculated date
    };
    for (const auto& c : cases) {
        const std::string hits =
            c.quick ? Hits(factory.CreateFromText(did, c.text, false)) : ItemHits(HValue(), Text(c.text), c.expr);
        EXPECT_EQ(hits, c.expected) << c.quick << " " << c.text << " " << c.expr;
    }
}

TEST_F(DBConditionFactoryDateTest, LatestCommentTimesCountOnlyWithCommentsOn)
{
    // This is record 2, the second one made by SetUp. The time is stored first, while comments are
    // still off, so a stored value alone must not count.
    records[1]->SetProperty("LatestCommentTime", Stamp(LocalStamp(2024, 5, 1, 9, 0)));
    EXPECT_EQ(ItemHits(Text("LRCTime"), Text("2024/5/1"), "EQ"), "");
    EXPECT_EQ(Hits(factory.CreateFromText(did, "2024/5/1", false)), "1");
    // Turns the comments on for this database. The same searches as above must now also take in
    // record 2.
    GetChildObject(inner, "RecordCommentConfig", IFACE_TARGET, "Object")->SetProperty("IsValid", 1);
    EXPECT_EQ(ItemHits(Text("LRCTime"), Text("2024/5/1"), "EQ"), "2");
    EXPECT_EQ(ItemHits(Text("LRCTime"), Text("2024/5/1 9:00"), "EQ"), "2");
    // The comment is from today, so it is not before the end of yesterday, and records without a
    // comment time do not count as earlier.
    EXPECT_EQ(ItemHits(Text("LRCTime"), Text("Yesterday"), "BE"), "");
    // An empty text finds nothing on this time, even with NE and with a stored value in record 2.
    EXPECT_EQ(ItemHits(Text("LRCTime"), Text(""), "NE"), "");
    EXPECT_EQ(Hits(factory.CreateFromText(did, "2024/5/1", false)), "1,2");
    EXPECT_EQ(ItemHits(HValue(), Text("2024/5/1 9:00"), "EQ"), "2");
}

TEST_F(DBConditionFactoryTest, ReleaseFreesOnlyItsOwnTrees)
{
    HDBField* name = NewField("String");
    Record(1, {{name, Text("a")}});
    HDBSearchCondition* tree = factory.CreateFromText(did, "a", false);
    // Lives on the stack, so deleting it would be an error. Release must recognise the trees it
    // made itself and leave this one alone, and the earlier tree must still work afterwards.
    HDBFalseSearchCondition stranger;
    factory.Release(&stranger);
    EXPECT_EQ(Hits(tree), "1");
    factory.Release(tree);
    // The pointer is already stale here, so Release may compare it with the trees it still holds
    // but must not follow it.
    factory.Release(tree);
    try {
        // An unknown database id must throw, not return null as an empty text does. If nothing is
        // thrown, the next line records the failure.
        factory.CreateFromText(did + 1000, "a", false);
        ADD_FAILURE() << "an unknown database";
    } catch (const HServerException& e) {
        EXPECT_EQ(e.GetCode(), 501);
    }
}
