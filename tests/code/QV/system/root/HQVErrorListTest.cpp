// The page error list: an empty collection at first, entries that keep what
// a template sets, and the walk over them.
#include <gtest/gtest.h>

#include <string>

#include "QV/system/root/HQVErrorList.h"
#include "TXTools/process/HException.h"
#include "ValueMakers.h"
#include "objects/model/HCollection.h"

namespace {

TEST(HQVErrorList, StartsEmpty)
{
    HQVErrorList list;
    auto* collection = InterfaceOf<HCollection>(&list);
    ASSERT_NE(collection, nullptr);
    EXPECT_EQ(collection->GetCount(), 0);
    EXPECT_TRUE(collection->IsEmpty());
    EXPECT_FALSE(collection->GetIterator()->HasNext());
    EXPECT_THROW(collection->GetIterator()->GetNext(), HInvalidArgumentException);
    for (int kind : {IFACE_PERSIST, IFACE_VECTOR, IFACE_MAP})
        EXPECT_EQ(list.GetInterface(kind), nullptr) << kind;
}

TEST(HQVErrorList, EntryProperties)
{
    HQVErrorItem item;
    EXPECT_EQ(item.GetProperty("Line")->GetInt(), 0);
    EXPECT_EQ(std::string(item.GetProperty("Label")->GetString()), "");
    EXPECT_EQ(item.GetProperty("Label")->GetTag(), HValue::kString);
    EXPECT_EQ(item.GetProperty("Other")->GetTag(), HValue::kEmpty);
    item.SetProperty("line", TextValue("12"));
    item.SetProperty("CODE", TextValue("x"));
    item.SetProperty("Label", TextValue("日付が不正です"));
    item.SetProperty("Other", TextValue("ignored"));
    EXPECT_EQ(item.GetProperty("Line")->GetTag(), HValue::kInteger);
    EXPECT_EQ(item.GetProperty("Line")->GetInt(), 12);
    EXPECT_EQ(item.GetProperty("Code")->GetInt(), 0);
    EXPECT_EQ(std::string(item.GetProperty("label")->GetString()), "日付が不正です");
    EXPECT_EQ(item.GetProperty("Other")->GetTag(), HValue::kEmpty);
}

TEST(HQVErrorList, WalksItsEntriesInOrderAndEmpties)
{
    HQVErrorList list;
    for (int line : {3, 1, 2}) {
        HValue value;
        value.SetInt(line);
        list.GetItems().AddNew()->SetProperty("Line", value);
    }
    auto* collection = InterfaceOf<HCollection>(&list);
    EXPECT_EQ(collection->GetCount(), 3);
    std::string lines;
    for (HIterator* it = collection->GetIterator(); it->HasNext();)
        lines += std::to_string(it->GetNext()->GetProperty("Line")->GetInt());
    EXPECT_EQ(lines, "312");
    EXPECT_THROW(list.GetNext(), HInvalidArgumentException);
    // A walk left half-way is restarted by the next rewind.
    collection->GetIterator()->GetNext();
    EXPECT_EQ(collection->GetIterator()->GetNext()->GetProperty("Line")->GetInt(), 3);
    collection->RemoveAll();
    EXPECT_TRUE(collection->IsEmpty());
    EXPECT_FALSE(list.HasNext());
}

} // namespace
