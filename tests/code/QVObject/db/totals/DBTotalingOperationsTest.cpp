// The totaling operations on real database stores: adding, changing,
// copying and deleting with the name rule and nothing left behind by a
// refusal, whether a database has a field to total, whether a totaling's
// fields are alive and readable, the date grouping codes, and the design
// right of every change.
#include <gtest/gtest.h>

#include "db/totals/TotalingTestSupport.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/totals/DBTotalingOperations.h"
#include "QVObject/db/totals/HDBTotalings.h"

namespace {

// Tests fill a parameter page, run an operation and read the stored totaling back from the inner
// object. DatabaseWith serves the field check separately, by building small databases whose fields
// are chosen case by case, independent of the richer fixture database.
class DBTotalingOperationsTest : public DBTotalingTest {
protected:
    // A valid page: Number is totaled, grouped by Select and crossed with the creation time. The
    // page's subFIDs count from 0 while the stored groups count from 1, so subFIDs[0] is read back
    // as GetSubFID(1).
    HDBTotalingParameters Page(const char* name, const char* kind = "Total")
    {
        HDBTotalingParameters page;
        page.name = name;
        page.type = kind;
        page.fid = ids["Number"];
        page.subFIDs[0] = Sent("Select");
        page.hSubFID = Text("CTime");
        return page;
    }
    int32_t Count()
    {
        // A database that has never had a totaling may have no list; that counts as zero.
        HDBTotalings* list = FindTotalings(inner);
        return list ? list->GetCount() : 0;
    }
    // Reads the property anew at each call, so it can be compared before and after an operation.
    HValue MTime() { return *inner->GetProperty("MTime"); }
    HDBTotaling* Totaling(uint32_t id) { return FindTotalings(inner)->GetTotaling(id); }
    // A new database holding fields of those kinds only (the fixture's
    // names: a type, or a lookup or time calculation of the fixture).
    uint32_t DatabaseWith(const std::vector<const char*>& kinds, int n)
    {
        HDBDatabase* made = NewDatabase(("Case " + std::to_string(n)).c_str());
        HObject* madeInner = InnerOf(made);
        // The new database has its own store, and its fields and relations must be created there,
        // not in the store of the fixture's database.
        HSQLiteDatabase* madeStore = stores.at(made->GetID()).get();
        auto* fields =
            dynamic_cast<HDBFields*>(GetChildObject(madeInner, "Fields", IFACE_COLLECTION, HDBFields::kClassName));
        auto add = [&](const char* type) {
            auto* field = dynamic_cast<HDBField*>(madeStore->CreateObject(HDBField::kClassName));
            EXPECT_EQ(fields->AddTail(field), 1);
            field->SetProperty("Type", type);
            return field;
        };
        // One relation is shared by the lookups of a database; it is made when the first lookup
        // needs it.
        HDBFieldRelation* link = nullptr;
        for (const std::string kind : kinds) {
            // The comparison is a prefix test: any kind starting with "Lookup" becomes a field of
            // type Relation, and the rest of the name says what it looks up.
            if (kind.rfind("Lookup", 0) == 0) {
                HDBField* lookup = add("Relation");
                // Leaves a Relation field that has a type but is joined to no relation, so there
                // is no target whose type could decide whether it can be totaled.
                if (kind == "LookupWithoutRelation")
                    continue;
                if (!link) {
                    auto* relations = dynamic_cast<HContainerList*>(GetChildObject(
                        madeInner, "FieldRelations", IFACE_COLLECTION, HDBFieldRelations::kClassName));
                    link = dynamic_cast<HDBFieldRelation*>(madeStore->CreateObject(HDBFieldRelation::kClassName));
                    EXPECT_EQ(relations->AddTail(link), 1);
                    // The relation leads to the customers database through its String field. Each
                    // lookup then names the field it shows by its own RFID, either Text or Number
                    // there.
                    link->SetProperty("RDID", static_cast<int>(customers->GetID()));
                    link->SetProperty("RFID", static_cast<int>(related["String"]));
                    GetRelationObject(link, "LookupFields", RELATION_LIST, "LookupRelation", "Relation");
                }
                const char* target = kind == "LookupOfText" ? "Text" : "Number";
                lookup->SetProperty("RFID", HValue().SetInt(static_cast<int32_t>(related[target])));
                EXPECT_EQ(lookup->AddRelation("LookupRelation", link, "LookupFields", RELATION_LIST_LINK), 1);
            } else if (kind == "SpanCalc") {
                // A Sum calculation is expected to be totaled like a span, in contrast to the date
                // result built in the next branch.
                GetOrCreateTimeCalculator(add("TimeCalc"))->SetProperty("CalcType", "Sum");
            } else if (kind == "DateCalc") {
                // A date and a span given as constants: the result is a date.
                HDBTimeCalculator* calculator = GetOrCreateTimeCalculator(add("TimeCalc"));
                calculator->SetProperty("CalcType", "Operation");
                calculator->SetProperty("Operand1", "date");
                calculator->SetProperty("Operator", "Plus");
                calculator->SetProperty("Operand2", "timespan");
            } else {
                // Other kinds are used literally as the field's type.
                add(kind.c_str());
            }
        }
        return made->GetID();
    }
};

TEST_F(DBTotalingOperationsTest, AddModifyCopyAndDelete)
{
    EXPECT_TRUE(MTime().IsEmpty());
    const uint32_t sales = AddTotaling(did, Page("Sales"));
    EXPECT_FALSE(MTime().IsEmpty()) << "the database's MTime is touched";
    EXPECT_EQ(Totaling(sales)->GetName(), "Sales");
    EXPECT_EQ(Totaling(sales)->GetSubFID(1).GetDWord(), ids["Select"]);

    EXPECT_EQ(ThrownCode([&] { AddTotaling(did, Page("Sales")); }), 13840);
    HDBTotalingParameters refused = Page("Refused");
    // The same page is refused twice for different reasons: first for a Text field as second
    // group, then for Number, which is already the field being totaled.
    refused.subFIDs[1] = Sent("Text");
    EXPECT_EQ(ThrownCode([&] { AddTotaling(did, refused); }), 13847);
    refused.subFIDs[1] = Sent("Number");
    EXPECT_EQ(ThrownCode([&] { AddTotaling(did, refused); }), 13843);
    EXPECT_EQ(Count(), 1) << "a refused add leaves no totaling";

    const uint32_t other = AddTotaling(did, Page("Other", "Count"));
    EXPECT_EQ(ModifyTotaling(did, other, Page("Other", "Max")), other) << "its own name";
    EXPECT_EQ(Totaling(other)->GetType(), "Max");
    EXPECT_EQ(ThrownCode([&] { ModifyTotaling(did, other, Page("Sales")); }), 13840);
    // The refused change must not have been applied in part; the old name shows that the check
    // comes before the writing.
    EXPECT_EQ(Totaling(other)->GetName(), "Other") << "a taken name changes nothing";
    EXPECT_EQ(ThrownCode([&] { ModifyTotaling(did, 999999, Page("X")); }), 501);

    const uint32_t copy = CopyTotaling(did, sales);
    EXPECT_EQ(Totaling(copy)->GetName(), "Sales - 1");
    EXPECT_EQ(Totaling(copy)->GetFID(), ids["Number"]);
    // The cross group is a record property and so is kept as text, where the Select group above is
    // a field id read as a number.
    EXPECT_EQ(Totaling(copy)->GetHSubFID(1).GetText(), std::string("CTime"));
    // Copying "Sales - 1" gives "Sales - 2" and not "Sales - 1 - 1".
    EXPECT_EQ(Totaling(CopyTotaling(did, copy))->GetName(), "Sales - 2") << "the number ending is replaced";
    EXPECT_EQ(ThrownCode([&] { CopyTotaling(did, 999999); }), 501);
    // A copy is checked like a new setting: one whose field changed kind
    // is refused and leaves nothing.
    FindField(inner, ids["Select"])->SetProperty("Type", "File");
    // Four totalings exist here: "Sales", "Other" and the two copies. The refused copy keeps it at
    // four, and the deletion below brings it to three.
    const int32_t before = Count();
    EXPECT_EQ(ThrownCode([&] { CopyTotaling(did, sales); }), 13847);
    EXPECT_EQ(Count(), before);

    DeleteTotaling(did, copy);
    EXPECT_EQ(Totaling(copy), nullptr);
    EXPECT_EQ(Count(), before - 1);
    // The remaining totaling is read again after the commit, so the deletion must not have damaged
    // its neighbour in the store.
    CommitAll();
    EXPECT_EQ(Totaling(sales)->GetName(), "Sales");

    // This database has no totaling, so even a deletion is refused with 501.
    const uint32_t bare = NewDatabase("Bare")->GetID();
    EXPECT_EQ(ThrownCode([&] { DeleteTotaling(bare, 1); }), 501);
    EXPECT_EQ(ThrownCode([&] { ModifyTotaling(bare, 1, Page("X")); }), 501);
    EXPECT_EQ(ThrownCode([&] { CopyTotaling(bare, 1); }), 501);
    // The name is the first two bytes of a three-byte UTF-8 character, so it is not valid text and
    // is refused as a parameter.
    EXPECT_EQ(ThrownCode([&] { AddTotaling(did, Page("\xe3\x81")); }), 10204);
}

TEST_F(DBTotalingOperationsTest, WhetherADatabaseHasAFieldToTotal)
{
    // The count column is the code expected for kind 4 and the total column the code for kinds 0
    // to 3; 0 means nothing is thrown. A Date can be counted by but not totaled, so Text with Date
    // passes for kind 4 and gives 13841 for the others. For lookups and time calculations the type
    // of the result decides, not the type of the field itself.
    struct Case {
        std::vector<const char*> fields;
        int count, total;
    } cases[] = {
        {{}, 13762, 13762},
        {{"Text", "File"}, 13842, 13841},
        {{"Text", "Date"}, 0, 13841},
        {{"File", "CountButton"}, 0, 0},
        {{"Text", "TimeSpan"}, 0, 0},
        {{"Text", "Calc"}, 0, 0},
        {{"Text", "LookupOfText"}, 13842, 13841},
        {{"Text", "LookupOfNumber"}, 0, 0},
        {{"Text", "LookupWithoutRelation"}, 13842, 13841},
        {{"Text", "SpanCalc"}, 0, 0},
        {{"Text", "DateCalc"}, 0, 13841},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The increment happens in this call, so the messages count from 1 while the database
        // names count from 0: "case 1" concerns the database "Case 0".
        const uint32_t id = DatabaseWith(c.fields, n++);
        EXPECT_EQ(ThrownCode([&] { CheckTotalingFields(id, 4); }), c.count) << "case " << n;
        for (int32_t kind : {0, 1, 2, 3})
            EXPECT_EQ(ThrownCode([&] { CheckTotalingFields(id, kind); }), c.total) << "case " << n << " kind " << kind;
    }
}

TEST_F(DBTotalingOperationsTest, AliveAndReadableFields)
{
    // The page still carries Number as its value field, although a Count does not use one; the
    // check of FID shows that it is not stored.
    HDBTotalingParameters page = Page("Count", "Count");
    page.subFIDs[1] = Text("Modifier");
    page.hSubFID = Sent("Date");
    const uint32_t count = AddTotaling(did, page);
    // The qualified call skips any override of GetProperty and reads the property as HTarget keeps
    // it.
    EXPECT_TRUE(Totaling(count)->HTarget::GetProperty("FID")->IsEmpty());
    EXPECT_TRUE(IsTotalingAlive(did, count)) << "a Count totaling needs no value field";
    const uint32_t total = AddTotaling(did, Page("Total"));
    EXPECT_TRUE(IsTotalingAlive(did, total));
    EXPECT_TRUE(IsTotalingReadable(did, total));
    EXPECT_FALSE(IsTotalingAlive(did, 999999));
    EXPECT_EQ(ThrownCode([&] { IsTotalingReadable(did, 999999); }), 501);

    // No entry is added to this grant, so nobody may read the field. Being alive depends on the
    // fields existing and not on rights, which is why only the second check fails.
    Grant(FindField(inner, ids["Select"]), 0);
    EXPECT_TRUE(IsTotalingAlive(did, total));
    EXPECT_FALSE(IsTotalingReadable(did, total)) << "a group field nobody may read";
}

TEST_F(DBTotalingOperationsTest, AGroupFieldThatGoesEndsBeingAlive)
{
    HDBTotalingParameters page = Page("Count", "Count");
    // Only this totaling uses the Date field; the other is crossed with the creation time.
    // Removing Date must therefore end the first and leave the second alive until Number goes too.
    page.hSubFID = Sent("Date");
    const uint32_t count = AddTotaling(did, page);
    const uint32_t total = AddTotaling(did, Page("Total"));
    HCollection* fields = InterfaceOf<HCollection>(inner->GetObject("Fields"));
    fields->Remove(FindField(inner, ids["Date"]));
    EXPECT_FALSE(IsTotalingAlive(did, count)) << "the cross field is gone";
    EXPECT_TRUE(IsTotalingAlive(did, total));
    fields->Remove(FindField(inner, ids["Number"]));
    EXPECT_FALSE(IsTotalingAlive(did, total)) << "the totaled field is gone";
}

TEST_F(DBTotalingOperationsTest, ReadableOnlyWhenTheUserMayReadEveryField)
{
    const uint32_t total = AddTotaling(did, Page("Total"));
    Entry(Grant(FindField(inner, ids["Select"]), 0), owner, HDBBaseAccess::kAll);
    EXPECT_TRUE(IsTotalingReadable(did, total));
    As(second);
    EXPECT_FALSE(IsTotalingReadable(did, total)) << "the group field is closed to him";
    // Being alive does not depend on who asks, so it stays true for the user who may not read the
    // group field.
    EXPECT_TRUE(IsTotalingAlive(did, total));
}

TEST_F(DBTotalingOperationsTest, DateFormatCodes)
{
    // The whole name must match, in upper or lower case: "yMdT" gives 3, but "ymdth" is too long
    // and falls to 4, as do an empty and a null name.
    struct Case {
        const char* name;
        int32_t code;
    } cases[] = {{"y", 0}, {"YM", 1}, {"ymd", 2}, {"YMD", 2}, {"yMdT", 3}, {"", 4}, {"d", 4}, {"ymdth", 4}, {nullptr, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(GetDateFormatCode(c.name), c.code) << (c.name ? c.name : "(none)");
}

TEST_F(DBTotalingOperationsTest, EveryChangeNeedsTheDatabasesDesignRight)
{
    const uint32_t sales = AddTotaling(did, Page("Sales"));
    // Each run of the AddTotaling action needs an unused name, or the name rule would refuse it
    // before the right could be judged.
    int added = 0;
    ExpectDesignRightTable({
        {"AddTotaling", [&] { AddTotaling(did, Page(("Added " + std::to_string(++added)).c_str())); }},
        {"ModifyTotaling", [&] { ModifyTotaling(did, sales, Page("Sales", "Min")); }},
        {"CopyTotaling", [&] { CopyTotaling(did, sales); }},
        {"DeleteTotaling", [&] { DeleteTotaling(did, sales); }},
    });
}

} // namespace
