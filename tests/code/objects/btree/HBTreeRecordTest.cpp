// The large record: numbered values as the entries of a B-tree, through the
// record interface; its stored form (the tree's state and the record's own
// properties and children) and the order of numbers over the whole signed
// 32-bit range.
#include "objects/btree/HBTreeRecord.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "BTreeRecordReader.h"
#include "BTreeTestSupport.h"

namespace {

class HBTreeRecordTest : public BTreeTest {
protected:
    HBTreeRecord* NewRecord() { return NewMap<HBTreeRecord>("Large"); }
    HBTreeRecord* LoadRecord() { return LoadMap<HBTreeRecord>("Large"); }
    // The numbers in the order of an ascending walk.
    static std::vector<int32_t> AscendingNumbers(HBTreeRecord* record)
    {
        std::vector<int32_t> numbers;
        record->SetReverse(0);
        if (record->Seek(HValue::GetNullValue(), 0))
            while (record->HasNext())
                numbers.push_back(record->GetRoot()->Next(nullptr)->GetKey());
        return numbers;
    }
};

} // namespace

TEST_F(HBTreeRecordTest, ANewRecordHasNoValues)
{
    HBTreeRecord* record = NewRecord();
    EXPECT_EQ(record->IsValueListEmpty(), 1);
    EXPECT_EQ(record->GetValueCount(), 0);
    EXPECT_EQ(record->GetValue(1)->GetTag(), HValue::kEmpty);
    EXPECT_EQ(record->RemoveValue(1), 0);
    EXPECT_EQ(record->SetValue(1, IntKey(10)), 1);
    EXPECT_EQ(record->IsValueListEmpty(), 0);
    EXPECT_EQ(InterfaceOf<HRecord>(record), static_cast<HRecord*>(record));
    EXPECT_EQ(record->GetInterface(IFACE_MAP), nullptr);
}

TEST_F(HBTreeRecordTest, AHundredAndFiftyIncreasingNumbersMakeTwoLeaves)
{
    HBTreeRecord* record = NewRecord();
    for (uint32_t number = 1; number <= 150; ++number)
        ASSERT_EQ(record->SetValue(number, IntKey(static_cast<int32_t>(number * 2))), 1);
    EXPECT_EQ(record->GetValueCount(), 150);
    EXPECT_EQ(record->GetProperty("Count")->GetInt(), 150);
    ASSERT_TRUE(record->LoadRoot());
    EXPECT_EQ(record->GetRoot()->GetLevel(), 1);
    EXPECT_EQ(LeafSizes<HRecordValueItem>(record), (std::vector<int>{50, 100}));
    EXPECT_EQ(record->GetValue(77)->GetInt(), 154);
}

TEST_F(HBTreeRecordTest, SettingAValueAgainReplacesIt)
{
    HBTreeRecord* record = NewRecord();
    record->SetValue(3, TextKey("old"));
    record->SetValue(3, TextKey("new"));
    EXPECT_EQ(record->GetValueCount(), 1);
    EXPECT_STREQ(record->GetValue(3)->GetText(), "new");
    // The empty value is an entry like any other.
    record->SetValue(4, HValue::GetNullValue());
    EXPECT_EQ(record->HasValue(4), 1);
    EXPECT_EQ(record->GetValueCount(), 2);
    EXPECT_EQ(record->RemoveValue(4), 1);
    EXPECT_EQ(record->HasValue(4), 0);
    EXPECT_EQ(record->GetValueCount(), 1);
}

TEST_F(HBTreeRecordTest, NumbersOrderAsSignedNumbersAcrossTheWholeRange)
{
    HBTreeRecord* record = NewRecord();
    std::mt19937 random(20240611);
    std::map<int32_t, int32_t> model;
    for (int i = 0; i < 3000; ++i) {
        const uint32_t number = random();
        const int32_t value = static_cast<int32_t>(random() % 1000);
        record->SetValue(number, IntKey(value));
        model[static_cast<int32_t>(number)] = value;
    }
    for (uint32_t number : {0x80000000u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0u}) {
        record->SetValue(number, IntKey(1));
        model[static_cast<int32_t>(number)] = 1;
    }
    Reload();
    record = LoadRecord();
    EXPECT_EQ(record->GetValueCount(), static_cast<int32_t>(model.size()));
    std::vector<int32_t> expected;
    for (const auto& [number, value] : model) {
        expected.push_back(number);
        ASSERT_EQ(record->GetValue(static_cast<uint32_t>(number))->GetInt(), value) << number;
    }
    EXPECT_EQ(AscendingNumbers(record), expected);
    for (const auto& entry : model)
        ASSERT_EQ(record->RemoveValue(static_cast<uint32_t>(entry.first)), 1) << entry.first;
    EXPECT_EQ(record->GetValueCount(), 0);
}

TEST_F(HBTreeRecordTest, TheRecordKeepsItsPropertiesAndChildren)
{
    HBTreeRecord* record = NewRecord();
    record->SetProperty("Title", "reads");
    HTarget* child = New();
    ASSERT_EQ(record->SetObject("Note", child), 1);
    record->SetValue(9, TextKey("nine"));
    const uint32_t childID = child->GetID();
    const uint32_t id = record->GetID();
    const uint32_t root = record->GetRootID();
    Reload();
    EXPECT_EQ(DecodeBTreeRecordInPython(store.GetRecords()[id]),
              "{\"id\":" + std::to_string(id) + ",\"class\":\"LargeRecord\",\"count\":1,\"root\":" +
                  std::to_string(root) +
                  ",\"properties\":[[\"Title\",[\"string\",\"reads\"]]],\"children\":[[\"Note\"," +
                  std::to_string(childID) + "]],\"relations\":[]}");
    EXPECT_EQ(DecodeBTreeRecordInPython(store.GetRecords()[root]),
              "{\"id\":" + std::to_string(root) +
                  ",\"class\":\"LargeRecordNode\",\"items\":[[0,[9,[\"string\",\"nine\"]]]],\"level\":0}");
    record = LoadRecord();
    EXPECT_STREQ(record->GetProperty("title")->GetText(), "reads");
    EXPECT_NE(record->GetObject("Note"), nullptr);
    EXPECT_STREQ(record->GetValue(9)->GetText(), "nine");
}

TEST_F(HBTreeRecordTest, ARecordWithoutItsPropertiesReadsBack)
{
    HBTreeRecord* record = NewRecord();
    record->SetValue(1, IntKey(11));
    const uint32_t id = record->GetID();
    const uint32_t root = record->GetRootID();
    Reload();
    store.GetRecords()[id] = MakeRecord(id, "LargeRecord", [&](HDatabaseBuffer& stream) {
        stream.WriteInt(1);
        stream.WriteDWord(root);
    });
    Reload();
    record = LoadRecord();
    EXPECT_EQ(record->GetValue(1)->GetInt(), 11);
    EXPECT_EQ(record->GetProperties().GetCount(), 0);
}

TEST_F(HBTreeRecordTest, AnObjectValueReadsBackEmptyWithItsNeighbours)
{
    HBTreeRecord* record = NewRecord();
    HValue object;
    object.SetObject(Root());
    record->SetValue(1, IntKey(1));
    record->SetValue(2, object);
    record->SetValue(3, IntKey(3));
    EXPECT_EQ(record->GetValue(2)->GetTag(), HValue::kObject);
    Reload();
    record = LoadRecord();
    EXPECT_EQ(record->HasValue(2), 1);
    EXPECT_TRUE(record->GetValue(2)->IsEmpty());
    EXPECT_EQ(record->GetValue(3)->GetInt(), 3);
}

TEST_F(HBTreeRecordTest, RemovingAllValuesOrTheRecordDeletesTheNodes)
{
    HBTreeRecord* record = NewRecord();
    for (uint32_t number = 1; number <= 230; ++number)
        record->SetValue(number, IntKey(1));
    Reload();
    const size_t withTree = store.GetRecords().size();
    record = LoadRecord();
    record->RemoveAllValues();
    EXPECT_EQ(record->GetValueCount(), 0);
    EXPECT_EQ(record->GetRootID(), 0u);
    Reload();
    // The root and four leaves (50, 50, 50, 80 values) are gone.
    EXPECT_EQ(store.GetRecords().size(), withTree - 5);
    record = LoadRecord();
    record->SetValue(5, IntKey(5));
    Reload();
    Root()->RemoveObject("Large");
    Reload();
    EXPECT_EQ(store.GetRecords().size(), 1u);
}

TEST_F(HBTreeRecordTest, FlagsAndPropertiesThroughTheScriptNames)
{
    HBTreeRecord* record = NewRecord();
    EXPECT_EQ(record->SetProperty("CanIterate", IntKey(1)), 1);
    EXPECT_EQ(record->CanIterate(), 1);
    EXPECT_EQ(record->SetProperty("reverse", IntKey(0)), 1);
    EXPECT_EQ(record->IsReverse(), 0);
    EXPECT_EQ(record->SetProperty("Color", TextKey("red")), 1);
    EXPECT_STREQ(record->GetProperty("Color")->GetText(), "red");
    EXPECT_EQ(record->GetProperty("Reverse")->GetTag(), HValue::kEmpty);
}

TEST_F(HBTreeRecordTest, TheRecordsIteratorNeedsAnIteration)
{
    HBTreeRecord* record = NewRecord();
    record->SetValue(1, IntKey(1));
    record->SetValue(2, IntKey(2));
    ASSERT_EQ(record->Seek(HValue::GetNullValue(), 0), 1);
    EXPECT_EQ(record->HasNext(), 1);
    EXPECT_EQ(record->GetRoot()->Next(nullptr)->GetKey(), 2);
    try {
        record->GetNext();
        ADD_FAILURE() << "no exception";
    } catch (const HToolsException& e) {
        EXPECT_EQ(e.GetCode(), 1);
        EXPECT_EQ(e.GetLine(), 238);
    }
}
