// Record copiers between two real database stores: which field types pair,
// names, destinations the acting user may not administer, pairs that repeat
// a field, whether a copier is alive and usable, what reads back after a
// reload, and the remapping after databases are made anew.
#include <gtest/gtest.h>

#include <string>

#include "ThrownCode.h"
#include "ValueMakers.h"
#include "db/DBTestSupport.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/copy/HDBRecordCopier.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "TXTools/process/HException.h"

namespace {

using T = HDBFieldDefs;

// Gives each test two real databases whose entries let the owner administer both. Fields are kept
// as IDs and not as pointers, so that they still name the same fields after a test reloads a
// store.
class HDBRecordCopierTest : public DBTest {
protected:
    void SetUp() override
    {
        DBTest::SetUp();
        As(owner);
        source = NewDatabase("Orders");
        destination = NewDatabase("Archive");
        // Aiming a copier needs rights on its destination: without them SetDID throws 13947. The
        // entries must therefore stand before NewCopier is called.
        for (HDBDatabase* database : {source, destination})
            Entry(Grant(database, 0, "EditAccess"), owner, HDBBaseAccess::kAll);
        title = AddField(source, "Title", "String");
        amount = AddField(source, "Amount", "Number");
        archivedTitle = AddField(destination, "Title", "String");
        archivedAmount = AddField(destination, "Amount", "Number");
        flag = AddField(destination, "Flag", "Boolean");
    }
    // Creates the field in the store of the database that will hold it, puts it in that database's
    // "Fields" collection, then sets its name and type. The type set here decides which pairs a
    // copier will accept.
    uint32_t AddField(HDBDatabase* database, const char* name, const char* type)
    {
        HSQLiteDatabase* store = stores.at(database->GetID()).get();
        auto* fields = dynamic_cast<HDBFields*>(GetChildObject(InnerOf(database), "Fields", IFACE_COLLECTION, "DBFields"));
        auto* field = dynamic_cast<HDBField*>(store->CreateObject(HDBField::kClassName));
        EXPECT_EQ(fields->AddTail(field), 1);
        field->SetProperty("Name", name);
        field->SetProperty("Type", type);
        return field->GetID();
    }
    // Makes a copier inside the source database and aims it at the destination, but adds no pair,
    // so it cannot copy yet. The acting user must administer the destination.
    HDBRecordCopier* NewCopier(const char* name)
    {
        HDBRecordCopier* copier = GetRecordCopiers(InnerOf(source))->NewRecordCopier();
        copier->SetName(name, GetRecordCopiers(InnerOf(source)));
        copier->SetDID(destination->GetID());
        return copier;
    }

    HDBDatabase* source = nullptr;
    HDBDatabase* destination = nullptr;
    uint32_t title = 0;
    uint32_t amount = 0;
    uint32_t archivedTitle = 0;
    uint32_t archivedAmount = 0;
    uint32_t flag = 0;
};

TEST_F(HDBRecordCopierTest, WhichFieldTypesPair)
{
    // Pairing has a direction: a String may go to a Number, but a Text may not go to a String. The
    // kind matters for the two time calculations: kTimeCalc with kind 8 may go to a Date, with -1
    // not even to a String; kCurTimeCalc may go to a Text with kind 24 but not with 8. The other
    // types pass -1.
    const struct {
        int32_t from;
        int32_t kind;
        int32_t to;
        bool allowed;
    } cases[] = {
        {T::kString, -1, T::kImage, true},      {T::kImage, -1, T::kString, true},     {T::kString, -1, T::kNumber, true},
        {T::kText, -1, T::kString, false},      {T::kNumber, -1, T::kText, true},      {T::kNumber, -1, T::kDate, false},
        {T::kRadio, -1, T::kRadio, true},       {T::kRadio, -1, T::kSelect, false},    {T::kSelect, -1, T::kURL, true},
        {T::kUser, -1, T::kUser, true},         {T::kDate, -1, T::kDateTime, false},   {T::kFile, -1, T::kFile, true},
        {T::kFile, -1, T::kString, false},      {T::kCalc, -1, T::kNumber, true},      {T::kNumbering, -1, T::kNumber, false},
        {T::kTimeCalc, 8, T::kDate, true},      {T::kTimeCalc, 8, T::kTime, false},    {T::kTimeCalc, -1, T::kString, false},
        {T::kCurTimeCalc, 24, T::kText, true},  {T::kCurTimeCalc, 8, T::kText, false}, {T::kCheckBoxList, -1, T::kCheckBoxList, true},
        {T::kRelation, -1, T::kString, false},  {T::kCountButton, -1, T::kString, false}, {T::kAppFile, -1, T::kText, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsCopyPairAllowed(c.from, c.kind, c.to), c.allowed) << c.from << " (" << c.kind << ") to " << c.to;
}

TEST_F(HDBRecordCopierTest, PairsNamesAndDestinationsAreChecked)
{
    HDBRecordCopier* copier = NewCopier("Archive");
    EXPECT_FALSE(copier->IsCopyEnabled()) << "no pair yet";
    EXPECT_TRUE(copier->IsAlive());
    copier->AddFieldPair(title, archivedTitle);
    // The table above lets a String go to a Number, so it is the repeated source field that is
    // refused here, with a code of its own.
    EXPECT_EQ(ThrownCode<HToolsException>([&] { copier->AddFieldPair(title, archivedAmount); }), 13943);
    // Neither field is in a pair yet, so 13940 is about the types: a Number does not go to a
    // Boolean.
    EXPECT_EQ(ThrownCode<HToolsException>([&] { copier->AddFieldPair(amount, flag); }), 13940);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { copier->AddFieldPair(amount, 999999); }), 501);
    // Succeeds only if the two refused calls before it left no half-made pair holding the amount
    // field.
    copier->AddFieldPair(amount, archivedAmount);
    EXPECT_TRUE(copier->IsCopyEnabled());
    EXPECT_EQ(copier->GetSourceField(archivedAmount)->GetID(), amount);
    EXPECT_EQ(copier->GetDestinationField(title)->GetID(), archivedTitle);
    EXPECT_EQ(copier->GetSourceField(flag), nullptr);

    HDBRecordCopier* other = GetRecordCopiers(InnerOf(source))->NewRecordCopier();
    EXPECT_EQ(ThrownCode<HToolsException>([&] { other->SetName("Archive", GetRecordCopiers(InnerOf(source))); }), 13941);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { other->SetName("\xfe", GetRecordCopiers(InnerOf(source))); }), 10204);
    // The copy lands in the collection that already holds "Archive", so its name gets a number.
    // The pairs come along: nothing was ever added to the other copier by hand.
    copier->CopyTo(*other, GetRecordCopiers(InnerOf(source)));
    EXPECT_STREQ(other->GetProperty("Name")->GetString(), "Archive - 1");
    EXPECT_EQ(other->GetDestinationField(amount)->GetID(), archivedAmount);

    // A user who does not administer the destination may not aim a copier
    // at it, nor run one there.
    As(second);
    // The copy already points at this database; setting the same ID again is still checked against
    // the acting user's rights.
    EXPECT_EQ(ThrownCode<HToolsException>([&] { other->SetDID(destination->GetID()); }), 13947);
    EXPECT_FALSE(copier->IsCopyEnabled());
    // Where copying is not possible the property is empty, not an integer 0.
    EXPECT_TRUE(copier->GetProperty("EnableCopy")->IsEmpty());
    As(owner);
    // The title pair is still writable, yet one read-only destination field is enough to disable
    // the whole copier.
    Grant(FindField(InnerOf(destination), archivedAmount), HDBBaseAccess::kRead);
    EXPECT_FALSE(copier->IsCopyEnabled()) << "a destination field the user may not write";
}

TEST_F(HDBRecordCopierTest, ACopierReadsBackAfterAReloadAndFollowsNewDatabaseIDs)
{
    HDBRecordCopier* copier = NewCopier("Archive");
    copier->AddFieldPair(title, archivedTitle);
    const uint32_t id = copier->GetID();
    HSQLiteDatabase* store = stores.at(source->GetID()).get();
    // The reload reads the objects anew, so the ID is taken beforehand and the copier is looked up
    // again instead of using the old pointer.
    ASSERT_TRUE(store->CommitAndReload(1));
    HDBRecordCopier* again = FindRecordCopiers(InnerOf(source))->GetRecordCopier(id);
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again->GetProperty("Name")->GetString(), "Archive");
    EXPECT_EQ(again->GetDID(), destination->GetID());
    EXPECT_EQ(again->GetDestinationField(title)->GetID(), archivedTitle);
    EXPECT_TRUE(again->GetProperty("CheckAlive")->GetInt() != 0);

    HDBDatabase* remade = NewDatabase("Archive again");
    Entry(Grant(remade, 0, "EditAccess"), owner, HDBBaseAccess::kAll);
    // The two lists run in parallel: the old ID at a position is replaced by the new ID at the
    // same position. Only the database ID follows; the pairs still name fields of the old
    // destination, so the copier is no longer alive.
    RemapRecordCopiers(source->GetID(), {destination->GetID()}, {remade->GetID()});
    EXPECT_EQ(FindRecordCopiers(InnerOf(source))->GetRecordCopier(id)->GetDID(), remade->GetID());
    EXPECT_FALSE(FindRecordCopiers(InnerOf(source))->GetRecordCopier(id)->IsAlive()) << "its fields are not there";
    // With empty lists the copier's destination has no successor, and the copier is removed from
    // the source.
    RemapRecordCopiers(source->GetID(), {}, {});
    EXPECT_EQ(FindRecordCopiers(InnerOf(source))->GetCount(), 0);
}

} // namespace
