// Owning item lists: insertion at every place, freeing of the items, and the
// stored form (a count, then each item) with damaged counts.
#include "objects/model/HItems.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StreamSettings.h"
#include "ThrownCode.h"
#include "TXTools/values/HValue.h"

namespace {

// Shared by all tests of this file, which compare it with absolute numbers. Each test therefore
// has to leave it at 0, which holds as long as the lists free their items.
int g_liveItems = 0;

// An item that counts its instances and stores one integer.
struct CountedItem {
    // Both constructors count up and the destructor counts down. Items must be passed by pointer:
    // an implicit copy would be subtracted when destroyed without ever having been added.
    CountedItem() { ++g_liveItems; }
    explicit CountedItem(int32_t n) : number(n) { ++g_liveItems; }
    ~CountedItem() { --g_liveItems; }
    void Read(HDatabaseBuffer& stream) { number = stream.ReadInt(); }
    void Write(HDatabaseBuffer& stream) const { stream.WriteInt(number); }
    int32_t number = 0;
};

std::vector<int32_t> Numbers(const HItems<CountedItem>& items)
{
    std::vector<int32_t> numbers;
    // Follows the links from the head until a null position, so an empty list gives an empty
    // vector.
    for (HItems<CountedItem>::Position position = items.GetHeadPosition(); position; position = position->pNext)
        numbers.push_back(HItems<CountedItem>::ItemAt(position)->number);
    return numbers;
}

} // namespace

TEST(HItemsTest, InsertsAtEveryPlace)
{
    HItems<CountedItem> items;
    // The position returned by Add stays usable while other items are inserted around it. The list
    // grows from 2 to 2 4, then 0 2 4, then 0 1 2 4, then 0 1 2 3 4; -1 and 5 follow at the ends.
    auto middle = items.Add(new CountedItem(2));
    items.AddTail(new CountedItem(4));
    items.AddHead(new CountedItem(0));
    items.Insert(middle, new CountedItem(1));
    items.InsertAfter(middle, new CountedItem(3));
    items.InsertBefore(items.GetHeadPosition(), new CountedItem(-1));
    // AddNew appends a default-constructed item and returns the item itself, not its position, so
    // it can be filled in place.
    items.AddNew()->number = 5;
    EXPECT_EQ(Numbers(items), (std::vector<int32_t>{-1, 0, 1, 2, 3, 4, 5}));
}

TEST(HItemsTest, TheListFreesItsItems)
{
    {
        HItems<CountedItem> items;
        items.AddNew();
        items.AddNew();
        auto third = items.Add(new CountedItem(3));
        EXPECT_EQ(g_liveItems, 3);
        // DeleteAt destroys the item as well as unlinking it, so the counter drops at once.
        items.DeleteAt(third);
        EXPECT_EQ(g_liveItems, 2);
        EXPECT_EQ(items.GetCount(), 2);
    }
    // The two items left in the list were freed by its destructor at the end of the block.
    EXPECT_EQ(g_liveItems, 0);
    HItems<CountedItem> items;
    items.AddNew();
    // Here the items must go while the list is still alive, so the check below does not depend on
    // the destructor.
    items.DeleteAll();
    EXPECT_EQ(g_liveItems, 0);
    EXPECT_EQ(items.GetCount(), 0);
}

TEST(HItemsTest, StoredFormIsACountAndTheItems)
{
    HPersistItems<CountedItem> items;
    items.Add(new CountedItem(7));
    items.Add(new CountedItem(-1));
    HDatabaseBuffer stream;
    items.Write(stream);
    // Four bytes of count and four for each number, lowest byte first, make 12; -1 is stored as
    // four FF bytes.
    EXPECT_EQ(std::string(stream.GetBuffer(), static_cast<size_t>(stream.GetPosition())),
              std::string("\x02\x00\x00\x00\x07\x00\x00\x00\xFF\xFF\xFF\xFF", 12));

    stream.Rewind();
    HPersistItems<CountedItem> back;
    // An item already in the list shows that Read does not clear it first.
    back.Add(new CountedItem(99));
    back.Read(stream);
    EXPECT_EQ(Numbers(back), (std::vector<int32_t>{99, 7, -1})) << "reading appends";
}

TEST(HItemsTest, ValuesKeepTheirStoredForm)
{
    // HValue takes the place of the item type here, and both a text and an integer must come back
    // as the kind they were.
    HPersistItems<HValue> values;
    values.AddNew()->SetString("a");
    values.AddNew()->SetInt(3);
    HDatabaseBuffer stream;
    values.Write(stream);
    stream.Rewind();
    HPersistItems<HValue> back;
    back.Read(stream);
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_STREQ(HItems<HValue>::ItemAt(back.GetHeadPosition())->GetText(), "a");
    EXPECT_EQ(HItems<HValue>::ItemAt(back.GetTailPosition())->GetInt(), 3);
}

TEST(HItemsTest, DamagedCountEndsWithTheRecord)
{
    // A count of two billion over a record that holds one item.
    const std::string bytes("\xFF\xFF\xFF\x7F\x05\x00\x00\x00", 8);
    {
        HDatabaseBuffer stream;
        stream.LoadFrom(bytes.data(), static_cast<int32_t>(bytes.size()));
        HPersistItems<CountedItem> items;
        // Under the default settings the first item is read, then the second finds no bytes left
        // and the read throws code 3.
        EXPECT_EQ(ThrownCode<HToolsException>([&] { items.Read(stream); }), 3);
    }
    // With these settings the same record ends the read without an exception. The item read so far
    // is kept, and the failed attempt leaves no extra item behind, so the list is just 5.
    StreamSettings lenient(false, -1);
    HDatabaseBuffer stream;
    stream.LoadFrom(bytes.data(), static_cast<int32_t>(bytes.size()));
    HPersistItems<CountedItem> items;
    items.Read(stream);
    EXPECT_EQ(Numbers(items), (std::vector<int32_t>{5}));
}
