// Records: numbered values set, replaced and removed, the modified mark each
// change leaves, and the stored payload read back by our store and by an
// independent reader.
#include "objects/model/HRecord.h"

#include <gtest/gtest.h>

#include <string>

#include "StoreFixture.h"
#include "ValueRecordReader.h"

namespace {

// Every test gets its record through this helper after a commit, so a modified mark seen later
// comes from the test's own steps and not from making or attaching the record.
class HRecordTest : public StoreTest {
protected:
    // A new record attached as a child of the root, committed clean.
    HRecord* StoredRecord()
    {
        HRecord* record = New<HRecord>();
        // Attaching is what gives the record its id, and the commit after it clears the mark that
        // attaching leaves behind. With the root holding id 1, the first record stored this way
        // gets id 2, which the payload test relies on.
        EXPECT_EQ(Root()->SetObject("Row", record), 1);
        store.Commit(0);
        return record;
    }
    HValue Int(int32_t n) { return HValue().SetInt(n); }
    HValue Text(const char* text) { return HValue().SetString(text); }
};

// Renders the list in its stored order, so comparing the text checks numbers, values and order at
// once. Each entry ends in a space, and an empty text still shows its number: 3 set to 30 and 7
// set to "" give "3=30 7= ".
std::string Numbers(HRecord* record)
{
    std::string out;
    for (auto position = record->GetValueList().GetHeadPosition(); position; position = position->pNext) {
        const HValueItem* item = HRecord::ValueList::ItemAt(position);
        out += std::to_string(item->GetNumber()) + "=" + item->GetValue().GetString() + " ";
    }
    return out;
}

} // namespace

TEST_F(HRecordTest, AnswersTheRecordKindBesideTheObjectKinds)
{
    HRecord* record = StoredRecord();
    EXPECT_EQ(record->GetInterface(IFACE_RECORD), static_cast<void*>(record));
    EXPECT_NE(InterfaceOf<HTarget>(record), nullptr);
    EXPECT_NE(InterfaceOf<HPersist>(record), nullptr);
    EXPECT_EQ(record->GetInterface(IFACE_VECTOR), nullptr);
    EXPECT_STREQ(record->ClassName(), "Record");
}

TEST_F(HRecordTest, SetValueFollowsTheTagOfTheValueAndWhetherTheNumberExists)
{
    // An object value is refused whether or not number 7 exists, and the refusal must neither drop
    // the old 70 nor mark the record.
    HValue object;
    object.SetObject(Root());
    struct Case {
        const char* what;
        bool present;       // number 7 set to 70 first
        HValue value;
        int answer;
        bool modified;
        const char* after;  // the numbered values afterwards
    } cases[] = {
        {"new number appended", false, Int(5), 1, true, "3=30 7=5 "},
        {"tag 0 for a missing number", false, HValue(), 0, false, "3=30 "},
        {"empty text for a missing number", false, Text(""), 1, true, "3=30 7= "},
        {"object value refused", false, object, 0, false, "3=30 "},
        {"existing number replaced", true, Int(5), 1, true, "3=30 7=5 "},
        {"text replaces an integer", true, Text("x"), 1, true, "3=30 7=x "},
        {"empty text is stored", true, Text(""), 1, true, "3=30 7= "},
        {"tag 0 removes", true, HValue(), 1, true, "3=30 "},
        {"object value refused when present", true, object, 0, false, "3=30 7=70 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the record of the previous case so that each case starts from a new one. On the
        // first pass there is no such child and the call changes nothing.
        Root()->RemoveObject("Row");
        HRecord* record = StoredRecord();
        // Number 3 is a bystander. It appears in every expected text to show that setting or
        // removing 7 leaves its neighbour alone.
        record->SetValue(3, Int(30));
        if (c.present)
            record->SetValue(7, Int(70));
        // Clears the marks left by setting up 3 and 7. Without this commit the modified column
        // would be true for every case.
        store.Commit(0);
        ASSERT_FALSE(record->IsModified());
        EXPECT_EQ(record->SetValue(7, c.value), c.answer);
        EXPECT_EQ(record->IsModified(), c.modified);
        EXPECT_EQ(Numbers(record), c.after);
    }
}

TEST_F(HRecordTest, NumbersKeepTheOrderInWhichTheyWereFirstSet)
{
    HRecord* record = StoredRecord();
    // Numbers use the full unsigned 32-bit range and are not sorted. The largest one, 4294967295,
    // gets the value 95 through the remainder by 100.
    for (uint32_t number : {9u, 2u, 0xFFFFFFFFu, 5u})
        record->SetValue(number, Int(static_cast<int32_t>(number % 100)));
    // Setting an existing number replaces its value in place, so 2 stays second and the count
    // stays at four.
    record->SetValue(2, Int(22));
    EXPECT_EQ(Numbers(record), "9=9 2=22 4294967295=95 5=5 ");
    EXPECT_EQ(record->GetValueCount(), 4);
    EXPECT_EQ(record->GetValue(0xFFFFFFFFu)->GetInt(), 95);
}

TEST_F(HRecordTest, LookupsOfAMissingNumberAnswerTheSharedNullValue)
{
    HRecord* record = StoredRecord();
    EXPECT_TRUE(record->IsValueListEmpty());
    // The comparison is by address: a miss answers the one shared null value, never a null
    // pointer, so callers may use the result without a check.
    EXPECT_EQ(record->GetValue(1), &HValue::GetNullValue());
    EXPECT_FALSE(record->HasValue(1));
    // A stored integer 0 counts as present. HasValue therefore tells a missing number from a zero,
    // which GetInt alone may not show.
    record->SetValue(1, Int(0));
    EXPECT_TRUE(record->HasValue(1));
    EXPECT_FALSE(record->IsValueListEmpty());
    EXPECT_EQ(record->GetValue(1)->GetTag(), HValue::kInteger);
}

TEST_F(HRecordTest, RemoveValueAnswersWhetherTheNumberWasThere)
{
    HRecord* record = StoredRecord();
    record->SetValue(4, Int(1));
    store.Commit(0);
    // A miss has to leave the record unmarked, which is why the commit comes before it and the
    // check comes before the real removal.
    EXPECT_EQ(record->RemoveValue(5), 0);
    EXPECT_FALSE(record->IsModified());
    EXPECT_EQ(record->RemoveValue(4), 1);
    EXPECT_TRUE(record->IsModified());
    EXPECT_FALSE(record->HasValue(4));
}

TEST_F(HRecordTest, RemoveAllValuesMarksModifiedEvenWhenThereWereNone)
{
    HRecord* record = StoredRecord();
    // Unlike RemoveValue with a missing number, clearing an empty list still marks the record.
    record->RemoveAllValues();
    EXPECT_TRUE(record->IsModified());
    record->SetValue(1, Int(1));
    record->SetValue(2, Int(2));
    record->RemoveAllValues();
    EXPECT_EQ(record->GetValueCount(), 0);
}

TEST_F(HRecordTest, NumberedValuesAndPropertiesSurviveAReload)
{
    HRecord* record = StoredRecord();
    record->SetProperty("Title", "見積");
    record->SetValue(12, Text("一"));
    record->SetValue(3, HValue().SetReal(2.5));
    record->SetValue(40, Text(""));
    // Nothing is committed by the test itself, so the reload has to write the pending changes. The
    // record is then looked up again to examine the copy that was read back.
    Reload();
    auto* loaded = dynamic_cast<HRecord*>(Root()->GetObject("Row"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->GetProperty("Title")->GetString(), "見積");
    // The order of first setting, 12 then 3 then 40, is stored too. The real 2.5 prints with six
    // decimals, and the empty text of 40 comes back as a text value rather than vanishing.
    EXPECT_EQ(Numbers(loaded), "12=一 3=2.500000 40= ");
    EXPECT_EQ(loaded->GetValue(40)->GetTag(), HValue::kString);
}

TEST_F(HRecordTest, StoredPayloadIsTheObjectSectionsThenTheNumberedValues)
{
    HRecord* record = StoredRecord();
    record->SetProperty("A", 1);
    // The top bit is set to show that numbers are stored unsigned: the reader must give
    // 2147483649, where a signed reading would give -2147483647. The value -1 beside it must stay
    // signed.
    record->SetValue(0x80000001u, Int(-1));
    record->SetValue(2, Text("b"));
    store.Commit(0);
    EXPECT_EQ(DecodeValueRecordInPython(store.GetRecords().at(record->GetID())),
              "{\"id\":2,\"class\":\"Record\",\"properties\":[[\"A\",[\"int\",1]]],\"children\":[],"
              "\"relations\":[],\"values\":[[2147483649,[\"int\",-1]],[2,[\"string\",\"b\"]]]}");
}
