// Dependents of calculated fields and their recomputation over every
// record of a real database store: what depends on what (chains, sums,
// fields that refer to each other, the list order), recomputation in
// dependency order whatever order the ids come in, batches of 1000 records
// with a commit each, and a failure part way that keeps what it did not
// reach and says where to take up again.
#include <gtest/gtest.h>

#include <string>

#include "db/DBCalcTestSupport.h"
#include "QVObject/db/calc/DBCalcRecalc.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/calc/DBCalcTimeCalculator.h"
#include "QVObject/db/calc/DBCalculator.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/records/HDBRecords.h"
#include "ThrownCode.h"

namespace {

HValue Real(double number)
{
    return HValue().SetReal(number);
}

// An empty value. As an operand it makes the calculator take the constant instead, and as a
// constant it stands for one that is missing.
const HValue kNone;

class DBCalcRecalcTest : public DBCalcTest {
protected:
    void SetUp() override
    {
        DBCalcTest::SetUp();
        GetDBShellHooks().isCommandLine = [] { return true; };
    }
    // A Calc field: operand1 operator (operand2, or the constant when
    // operand2 is none).
    HDBField* CalcField(const HValue& operand1, const char* op, const HValue& operand2, const HValue& constant = kNone)
    {
        // The 2 is the number of decimals the result is rounded to. Operand1 has no constant to
        // fall back on here, since Number1 is not set.
        HDBField* field = NewField("Calc", 2);
        HDBCalculator* calculator = GetOrCreateCalculator(field);
        calculator->SetProperty("CalcType", "Operation");
        calculator->SetProperty("Operand1", operand1);
        calculator->SetProperty("Operand2", operand2);
        calculator->SetProperty("Number2", constant);
        calculator->SetProperty("Operator", op);
        return field;
    }
    HDBField* SumField(std::initializer_list<HObject*> summed)
    {
        HDBField* field = NewField("Calc", 2);
        HDBCalculator* calculator = GetOrCreateCalculator(field);
        calculator->SetProperty("CalcType", "Sum");
        SumOf(calculator, summed);
        return field;
    }
    HDBField* TimeCalcField(const HValue& operand1, const char* op, const HValue& operand2)
    {
        HDBField* field = NewField("TimeCalc");
        HDBTimeCalculator* calculator = GetOrCreateTimeCalculator(field);
        calculator->SetProperty("CalcType", "Operation");
        calculator->SetProperty("Operand1", operand1);
        calculator->SetProperty("Operand2", operand2);
        calculator->SetProperty("Operator", op);
        return field;
    }
    // CollectCalcDependents adds to the list it is given, so the list starts with the field
    // itself. That is why every expected list in these tests begins with the field that was asked
    // about.
    HDBFieldIDs DependentsOf(HDBField* field)
    {
        HDBFieldIDs ids{field->GetID()};
        CollectCalcDependents(fields, field->GetID(), ids);
        return ids;
    }
    // Records 1 to count whose field holds 1, 2, 3 ...
    void AddRecords(int count, HDBField* field)
    {
        // The record numbers follow the order of creation, so record n holds the value n. The
        // tests rely on this when they expect 2 * n for the record found by number n.
        for (int number = 1; number <= count; ++number)
            NewRecordInDatabase(inner, 0)->SetValue(field->GetID(), Real(number));
    }
    // The record's value after the store was reloaded ("-" for none).
    std::string ValueOf(int number, uint32_t fid)
    {
        // The database is fetched again on each call, because a recalculation or a reload may have
        // replaced the objects that a test obtained earlier.
        HObject* reloaded = GetDatabaseInner(did, 0);
        HDBRecord* record = FindRecordByNumber(reloaded, number);
        if (!record)
            return "no record";
        const HValue& value = RecordValueOf(record, fid);
        return value.IsEmpty() ? "-" : value.GetString();
    }
};

TEST_F(DBCalcRecalcTest, DependentsFollowChainsInListOrderOnly)
{
    HDBField* early = NewField("Number");
    // It is created before a so that it stands earlier in the field list. Its first operand can
    // only be filled in once a exists and has an id.
    HDBField* before = CalcField(kNone, "Plus", Id(early));
    HDBField* a = NewField("Number");
    // A Calc on a that stands before it is never collected.
    FindCalculator(before)->SetProperty("Operand1", Id(a));
    HDBField* b = CalcField(Id(a), "Multi", kNone, Real(2));
    HDBField* c = CalcField(Id(b), "Plus", Id(early));
    HDBField* d = TimeCalcField(Id(a), "Plus", HValue().SetString("timespan"));
    HDBField* unrelated = CalcField(Id(early), "Plus", kNone, Real(1));
    HDBField* sum = SumField({early, c});
    HDBField* current = NewField("CurTimeCalc");
    GetOrCreateTimeCalculator(current)->SetProperty("Operand1", Id(a));
    // One pass in list order is enough: c is found because b is already among the ids when c is
    // looked at, and sum is found through c. The CurTimeCalc field is left out although its
    // Operand1 names a.
    EXPECT_EQ(DependentsOf(a), (HDBFieldIDs{a->GetID(), b->GetID(), c->GetID(), d->GetID(), sum->GetID()}));
    EXPECT_EQ(DependentsOf(c), (HDBFieldIDs{c->GetID(), sum->GetID()}));
    EXPECT_EQ(DependentsOf(unrelated), HDBFieldIDs{unrelated->GetID()});
    // A field that is not in the list collects nothing.
    HDBFieldIDs none{12345};
    CollectCalcDependents(fields, 12345, none);
    EXPECT_EQ(none, HDBFieldIDs{12345});
}

TEST_F(DBCalcRecalcTest, FieldsThatReferToEachOtherEndTheWalk)
{
    HDBField* a = NewField("Number");
    HDBField* x = NewField("Calc");
    // x stands before y in the list, and each reads the other as well as a. Starting from a, x is
    // collected for its Operand2 and y after it. Starting from x, only y is added, as x is already
    // in the list.
    HDBField* y = CalcField(Id(x), "Plus", Id(a));
    HDBCalculator* xCalculator = GetOrCreateCalculator(x);
    xCalculator->SetProperty("CalcType", "Operation");
    xCalculator->SetProperty("Operand1", Id(y));
    xCalculator->SetProperty("Operand2", Id(a));
    xCalculator->SetProperty("Operator", "Plus");
    EXPECT_EQ(DependentsOf(a), (HDBFieldIDs{a->GetID(), x->GetID(), y->GetID()}));
    EXPECT_EQ(DependentsOf(x), (HDBFieldIDs{x->GetID(), y->GetID()}));
}

TEST_F(DBCalcRecalcTest, DependsOnAnyReadsOperandsAndSums)
{
    HDBField* a = NewField("Number");
    const HDBFieldIDs ids{a->GetID()};
    HDBCalculator* calculator = GetOrCreateCalculator(NewField("Calc"));
    // The sums column says whether SumFields lists a. The rows show that CalcType decides which
    // settings are read: a Sum ignores its operands, and an unknown type depends on nothing even
    // when operands and sum list all name a.
    const struct {
        const char* type;
        HValue operand1;
        HValue operand2;
        bool sums;
        bool depends;
    } kCases[] = {
        {"Operation", Id(a), kNone, false, true},
        {"operation", kNone, Id(a), false, true},
        {"Operation", HValue().SetString("date"), kNone, false, false},
        {"Sum", kNone, kNone, true, true},
        {"Sum", Id(a), kNone, false, false},
        {"Other", Id(a), Id(a), true, false},
    };
    for (const auto& c : kCases) {
        calculator->SetProperty("CalcType", c.type);
        calculator->SetProperty("Operand1", c.operand1);
        calculator->SetProperty("Operand2", c.operand2);
        // The calculator is shared by all rows. Without this, the list made for the first Sum row
        // would still be there for the second one, which expects no dependency.
        calculator->RemoveObject("SumFields");
        if (c.sums)
            SumOf(calculator, {a});
        // Several rows share a type, so the row's index is printed as well.
        EXPECT_EQ(DependsOnAny(calculator, ids), c.depends) << c.type << " " << (&c - kCases);
    }
    // A keyword operand reads as 0, which no field has.
    calculator->SetProperty("CalcType", "Operation");
    calculator->SetProperty("Operand1", HValue().SetString("date"));
    EXPECT_TRUE(DependsOnAny(calculator, HDBFieldIDs{0}));
    EXPECT_FALSE(DependsOnAny(nullptr, ids));
}

TEST_F(DBCalcRecalcTest, RecomputesEveryRecordInDependencyOrderInBatches)
{
    HDBField* a = NewField("Number");
    HDBField* b = CalcField(Id(a), "Multi", kNone, Real(2));
    HDBField* c = CalcField(Id(b), "Plus", kNone, Real(1));
    HDBField* text = NewField("String");
    AddRecords(2500, a);
    // Only ids are kept across the reload. The field pointers belong to the state before it.
    const uint32_t fidB = b->GetID(), fidC = c->GetID(), fidText = text->GetID();
    ASSERT_TRUE(CommitAndReloadDatabase(did));

    // The ids the other way round: c still reads b's new value.
    HDBFieldIDs ids{fidC, fidB, fidText, 999999};
    HDBRecalcProgress progress;
    int batches = 0;
    uint32_t head = 0;
    // A head of 0 starts the run, and a returned 0 ends it. The 2500 records take three calls, of
    // 1000, 1000 and 500 records. The limit of 10 keeps the test from looping for ever if 0 never
    // comes.
    do {
        head = RecalculateCalcFieldsBatch(did, head, ids, &progress);
        ++batches;
        EXPECT_FALSE(stores.at(did)->HasChanges()) << batches;
        EXPECT_EQ(progress.head, head);
    } while (head != 0 && batches < 10);
    EXPECT_EQ(batches, 3);
    // The same progress object goes through all the calls, so its record count adds up over the
    // batches.
    EXPECT_EQ(progress.records, 2500u);
    // These are the first and last records, one from the middle, and the pair on either side of
    // number 1000. Record 1500, for example, must hold 3000 in b and 3001 in c.
    for (int number : {1, 1000, 1001, 1500, 2500}) {
        EXPECT_EQ(ValueOf(number, fidB), std::to_string(2 * number) + ".000000") << number;
        EXPECT_EQ(ValueOf(number, fidC), std::to_string(2 * number + 1) + ".000000") << number;
        EXPECT_EQ(ValueOf(number, fidText), "-") << number;
    }
}

TEST_F(DBCalcRecalcTest, WholeRecalculationAndNothingToDo)
{
    HDBField* a = NewField("Number");
    HDBField* b = CalcField(Id(a), "Plus", kNone, Real(0.5));
    AddRecords(3, a);
    const uint32_t fidB = b->GetID();
    // The new records are still uncommitted at this point, so a commit made for the empty id list
    // would show up as a store without changes.
    RecalculateCalcFields(did, {});
    EXPECT_TRUE(stores.at(did)->HasChanges()); // not even a commit
    RecalculateCalcFields(did, DependentsOf(a));
    EXPECT_FALSE(stores.at(did)->HasChanges());
    EXPECT_EQ(ValueOf(3, fidB), "3.500000");
    EXPECT_EQ(ThrownCode<HServerException>([&] { RecalculateCalcFields(987654, {fidB}); }), 501);
}

TEST_F(DBCalcRecalcTest, EmptyDatabaseEndsAtOnce)
{
    HDBField* b = CalcField(kNone, "Plus", kNone, Real(1));
    EXPECT_EQ(RecalculateCalcFieldsBatch(did, 0, {b->GetID()}), 0u);
}

TEST_F(DBCalcRecalcTest, FailurePartWayKeepsWhatItDidNotReach)
{
    HDBField* a = NewField("Number");
    HDBField* b = CalcField(Id(a), "Multi", kNone, Real(2));
    HDBField* sum = SumField({a});
    AddRecords(1500, a);
    const uint32_t fidB = b->GetID(), fidSum = sum->GetID();
    ASSERT_TRUE(CommitAndReloadDatabase(did));

    HDBRecalcProgress progress;
    // One batch handles 1000 of the 1500 records. The returned value is the number of the record
    // where the next batch starts, and the lambda below uses it as such.
    const uint32_t next = RecalculateCalcFieldsBatch(did, 0, {fidB, fidSum}, &progress);
    ASSERT_NE(next, 0u);
    // The sum loses its list: its calculation now throws for every record.
    GetOrCreateCalculatorByFID(GetDatabaseInner(did, 0), fidSum)->RemoveObject("SumFields");
    // The record is looked up again on each call, so the check after the failure sees what the
    // store holds then and not an object from before it.
    const auto stillOld = [&] {
        HDBRecord* record = FindRecordByNumber(GetDatabaseInner(did, 0), static_cast<int32_t>(next));
        return RecordValueOf(record, fidB).IsEmpty();
    };
    ASSERT_TRUE(stillOld());
    EXPECT_EQ(ThrownCode<HServerException>([&] { RecalculateCalcFieldsBatch(did, next, {fidB, fidSum}, &progress); }),
              13863);
    // The count and the head stay as the first batch left them, so a caller can start again from
    // progress.head without skipping a record.
    EXPECT_EQ(progress.records, 1000u);
    EXPECT_EQ(progress.head, next);
    EXPECT_FALSE(stores.at(did)->HasChanges());
    // The failing record keeps its old value of b, though b was computed first.
    EXPECT_TRUE(stillOld());
    // A value that is neither empty nor twice the number is counted in neither variable. Totals of
    // 1000 and 500 therefore also show that none of the 1500 records holds anything else.
    int computed = 0, untouched = 0;
    for (int number = 1; number <= 1500; ++number) {
        const std::string value = ValueOf(number, fidB);
        if (value == "-")
            ++untouched;
        else if (value == std::to_string(2 * number) + ".000000")
            ++computed;
    }
    EXPECT_EQ(computed, 1000);
    EXPECT_EQ(untouched, 500);
}

TEST_F(DBCalcRecalcTest, OperationValidityAndKindOfAField)
{
    HDBField* date = NewField("Date");
    const HValue span = HValue().SetString("timespan");
    // With the same last argument, a date with a timespan is accepted and a date with a date is
    // refused. Two dates do go together under Minus, which gives a timespan, as the check on the
    // TimeCalc field shows.
    EXPECT_TRUE(IsTimeCalcOperationValid(did, Id(date), span, 0));
    EXPECT_FALSE(IsTimeCalcOperationValid(did, Id(date), Id(date), 0));
    EXPECT_EQ(ThrownCode<HServerException>([&] { IsTimeCalcOperationValid(987654, Id(date), span, 0); }), 501);
    EXPECT_EQ(GetTimeCalcResultTypeOf(TimeCalcField(Id(date), "Minus", Id(date))), kTimeSpanKind);
    // A plain Date field has no calculation, so it has no result kind, and neither has a null
    // field.
    EXPECT_EQ(GetTimeCalcResultTypeOf(date), kNoCalcKind);
    EXPECT_EQ(GetTimeCalcResultTypeOf(nullptr), kNoCalcKind);
}

} // namespace
