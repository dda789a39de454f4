// The record iterator: ordinary records in the order their numbers were
// first set, large records in their tree's order, the entry read through the
// script methods, and switching between the two kinds of record.
#include "objects/model/HRecordIterator.h"

#include <gtest/gtest.h>

#include <string>

#include "StoreFixture.h"
#include "ThrownCode.h"
#include "objects/model/HArgs.h"
#include "objects/btree/HBTreeRecord.h"
#include "objects/model/HRecord.h"

namespace {

class HRecordIteratorTest : public StoreTest {
protected:
    template <class R>
    R* Record(const char* name, std::initializer_list<uint32_t> numbers)
    {
        auto* record = New<R>();
        EXPECT_EQ(Root()->SetObject(name, record), 1);
        for (uint32_t number : numbers)
            record->SetValue(number, HValue().SetString(("v" + std::to_string(number)).c_str()));
        return record;
    }
    // What a page script sees: "GetID" and "GetValue" of each step.
    std::string Walk()
    {
        std::string out;
        HCollection* collection = InterfaceOf<HCollection>(&iterator);
        for (HIterator* walk = collection->GetIterator(); walk->HasNext();) {
            HObject* step = walk->GetNext();
            EXPECT_EQ(step, &iterator);
            std::string id = std::to_string(step->Call("GetID", args)->GetDWord());  // before the next call
            out += id + "=" + step->Call("getvalue", args)->GetString() + " ";
        }
        return out;
    }

    HRecordIterator iterator;
    HArgs args;
};

} // namespace

TEST_F(HRecordIteratorTest, WalksAnOrdinaryRecordInTheOrderNumbersWereFirstSet)
{
    HRecord* record = Record<HRecord>("Row", {9, 2, 0xFFFFFFFFu, 5});
    record->SetValue(2, HValue().SetString("again"));
    iterator.SetRecord(record);
    EXPECT_EQ(iterator.GetRecord(), record);
    EXPECT_EQ(Walk(), "9=v9 2=again 4294967295=v4294967295 5=v5 ");
    EXPECT_EQ(Walk(), "9=v9 2=again 4294967295=v4294967295 5=v5 ");
}

TEST_F(HRecordIteratorTest, WalksALargeRecordGreatestNumberFirstUnlessReverseIsOff)
{
    HBTreeRecord* large = Record<HBTreeRecord>("Large", {9, 2, 700, 5});
    iterator.SetRecord(large);
    EXPECT_EQ(Walk(), "700=v700 9=v9 5=v5 2=v2 ");
    large->SetProperty("Reverse", HValue().SetInt(0));
    EXPECT_EQ(Walk(), "2=v2 5=v5 9=v9 700=v700 ");
}

TEST_F(HRecordIteratorTest, ALargeRecordWithMoreValuesThanOneNode)
{
    auto* large = Record<HBTreeRecord>("Large", {});
    for (uint32_t number = 1; number <= 250; ++number)
        large->SetValue(number, HValue().SetInt(static_cast<int32_t>(number) * 2));
    Reload();
    iterator.SetRecord(dynamic_cast<HRecord*>(Root()->GetObject("Large")));
    HIterator* walk = iterator.GetIterator();
    uint32_t expected = 250;
    int steps = 0;
    while (walk->HasNext()) {
        walk->GetNext();
        ASSERT_EQ(iterator.Call("GetID", args)->GetDWord(), expected);
        ASSERT_EQ(iterator.Call("GetValue", args)->GetInt(), static_cast<int32_t>(expected) * 2);
        --expected;
        ++steps;
    }
    EXPECT_EQ(steps, 250);
}

TEST_F(HRecordIteratorTest, ALargeRecordThenAnOrdinaryOneWalksTheOrdinaryList)
{
    iterator.SetRecord(Record<HBTreeRecord>("Large", {1, 2}));
    iterator.SetRecord(Record<HRecord>("Row", {3, 4}));
    EXPECT_EQ(Walk(), "3=v3 4=v4 ");
}

TEST_F(HRecordIteratorTest, BeforeTheFirstStepThereIsNoEntry)
{
    iterator.SetRecord(Record<HRecord>("Row", {3}));
    iterator.GetIterator();
    EXPECT_EQ(iterator.Call("GetID", args)->GetTag(), HValue::kInteger);
    EXPECT_EQ(iterator.Call("GetID", args)->GetInt(), 0);
    EXPECT_TRUE(iterator.Call("GetValue", args)->IsEmpty());
    EXPECT_EQ(iterator.Call("Other", args), &HValue::GetNullValue());
    iterator.GetNext();
    EXPECT_EQ(iterator.Call("GETID", args)->GetInt(), 3);
    iterator.GetIterator();  // forgets the entry
    EXPECT_EQ(iterator.Call("GetID", args)->GetInt(), 0);
}

TEST_F(HRecordIteratorTest, EmptyRecordsAndNoRecordHaveNothingToWalk)
{
    iterator.SetRecord(Record<HRecord>("Row", {}));
    EXPECT_FALSE(iterator.GetIterator()->HasNext());
    EXPECT_THROW(iterator.GetNext(), HInvalidArgumentException);

    iterator.SetRecord(Record<HBTreeRecord>("Large", {}));
    EXPECT_FALSE(iterator.GetIterator()->HasNext());
    EXPECT_EQ(ThrownCode<HToolsException>([&] { iterator.GetNext(); }), 1);

    iterator.SetRecord(nullptr);
    EXPECT_EQ(iterator.GetRecord(), nullptr);
    EXPECT_FALSE(iterator.GetIterator()->HasNext());
    EXPECT_THROW(iterator.GetNext(), HInvalidArgumentException);
}

TEST_F(HRecordIteratorTest, PastTheLastEntryThrowsForBothKinds)
{
    iterator.SetRecord(Record<HRecord>("Row", {1}));
    iterator.GetIterator();
    iterator.GetNext();
    EXPECT_THROW(iterator.GetNext(), HInvalidArgumentException);
    iterator.SetRecord(Record<HBTreeRecord>("Large", {1}));
    iterator.GetIterator();
    iterator.GetNext();
    EXPECT_FALSE(iterator.HasNext());
    EXPECT_THROW(iterator.GetNext(), HInvalidArgumentException);
}

TEST_F(HRecordIteratorTest, ValuesRemovedDuringTheWalkEndItWithoutTouchingFreedEntries)
{
    HRecord* record = Record<HRecord>("Row", {1, 2, 3});
    iterator.SetRecord(record);
    HIterator* walk = iterator.GetIterator();
    walk->GetNext();
    EXPECT_STREQ(iterator.Call("GetValue", args)->GetString(), "v1");
    record->RemoveAllValues();
    EXPECT_STREQ(iterator.Call("GetValue", args)->GetString(), "v1");  // the entry was copied
    EXPECT_FALSE(walk->HasNext());
}

TEST_F(HRecordIteratorTest, OffersOnlyTheCollectionViewWithDefaultCounts)
{
    iterator.SetRecord(Record<HRecord>("Row", {1, 2}));
    HCollection* collection = InterfaceOf<HCollection>(&iterator);
    ASSERT_NE(collection, nullptr);
    EXPECT_EQ(collection->GetCount(), 0);
    EXPECT_EQ(iterator.GetInterface(IFACE_RECORD), nullptr);
    EXPECT_EQ(iterator.GetInterface(IFACE_PERSIST), nullptr);
}
