// Child, relation and property maps: one entry per name whatever its letter
// case, insertion order, the stored forms, and items loading their objects.
#include "objects/model/HItemMaps.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "BoundedChild.h"
#include "StoreFixture.h"
#include "StreamSettings.h"
#include "objects/model/HItems.h"
#include "objects/model/HPropertyMap.h"
#include "objects/model/HProperty.h"

namespace {

// Takes the bytes from the start up to the current position, so it has to be called after writing
// and before Rewind. The length is passed explicitly because the stored forms contain zero bytes.
std::string Written(const HDatabaseBuffer& stream)
{
    return std::string(stream.GetBuffer(), static_cast<size_t>(stream.GetPosition()));
}

} // namespace

TEST(HItemMapsTest, NewItemFindsANameInAnyLetterCase)
{
    HObjectItemMap map;
    HObjectItem* item = map.NewItem("Inbox");
    item->SetID(9);
    // Asking for a name that is already there returns the existing item, with the id set above
    // untouched, instead of adding a second one.
    EXPECT_EQ(map.NewItem("INBOX"), item);
    EXPECT_EQ(map.Find("inbox")->GetID(), 9u);
    EXPECT_EQ(map.GetCount(), 1);
    HRelationItemMap relations;
    HRelationItem* relation = relations.NewItem("Owner");
    EXPECT_EQ(relation->GetID(), 0u);
    EXPECT_EQ(relation->GetType(), 0);
    EXPECT_TRUE(relation->GetKey().IsEmpty());
    EXPECT_TRUE(relation->GetValue().IsEmpty());
}

TEST(HItemMapsTest, RemoveItemAnswersWhetherThereWasOne)
{
    HRelationItemMap map;
    map.NewItem("A");
    map.NewItem("B");
    EXPECT_EQ(map.RemoveItem(map.FindPosition("a")), 1);
    // The name is gone by now, so FindPosition has nothing to give; RemoveItem accepts that result
    // and answers 0.
    EXPECT_EQ(map.RemoveItem(map.FindPosition("a")), 0);
    EXPECT_EQ(map.GetCount(), 1);
}

TEST(HItemMapsTest, StoredFormsFollowInsertionOrder)
{
    HRelationItemMap map;
    // "Z" goes in before "A" so that a map writing in alphabetical order would fail the
    // comparison.
    HRelationItem* item = map.NewItem("Z");
    item->SetID(3);
    item->SetKey("Back");
    item->SetType(5);
    item->GetValue().SetInt(7);
    map.NewItem("A");
    HDatabaseBuffer stream;
    map.Write(stream);
    // After the count come name, id, key, type and value for each item. The sizes are 4 for the
    // count, 7 + 4 + 10 + 4 + 8 = 33 for "Z" and 7 + 4 + 6 + 4 + 4 = 25 for "A", which makes 62.
    // That length must be given, as the text holds zero bytes. "Back" and "A" stand in literals of
    // their own because their first letters are hex digits and would otherwise be taken into the
    // preceding \x00 escape.
    EXPECT_EQ(Written(stream), std::string("\x02\x00\x00\x00"
                                           "\x01\x00\xFE\xFF\x00\x00Z"
                                           "\x03\x00\x00\x00"
                                           "\x04\x00\xFE\xFF\x00\x00"
                                           "Back"
                                           "\x05\x00\x00\x00"
                                           "\x01\x00\x00\x00\x07\x00\x00\x00"
                                           "\x01\x00\xFE\xFF\x00\x00"
                                           "A"
                                           "\x00\x00\x00\x00"
                                           "\x00\x00\xFE\xFF\x00\x00"
                                           "\x00\x00\x00\x00"
                                           "\x00\x00\x00\x00",
                                           62));
    // Writing left the position at the end; reading has to start again from the count.
    stream.Rewind();
    HRelationItemMap back;
    back.Read(stream);
    HRelationItem* read = back.Find("z");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetID(), 3u);
    EXPECT_STREQ(read->GetKey().GetText(), "Back");
    EXPECT_EQ(read->GetType(), 5);
    EXPECT_EQ(read->GetValue().GetInt(), 7);
    EXPECT_STREQ(HRelationItemMap::ItemAt(back.GetStartPosition())->GetName().GetText(), "Z");
}

TEST(HItemMapsTest, PropertiesReadLaterValuesOverEarlierOnes)
{
    HDatabaseBuffer stream;
    // The record is written by hand because a map holds one entry per name and so could not
    // produce both "Name" and "NAME".
    stream.WriteInt(2);
    stream.WriteString("Name", -1);
    HValue().SetString("old").Write(stream);
    stream.WriteString("NAME", -1);
    HValue().SetInt(5).Write(stream);
    stream.Rewind();
    HPropertyMap map;
    map.Read(stream);
    ASSERT_EQ(map.GetCount(), 1);
    // The later entry replaces the kind of the value as well as its content: the text "old"
    // becomes the integer 5.
    EXPECT_EQ(map.Find("name")->GetInt(), 5);
}

using HCollectionItemTest = StoreTest;

TEST(HItemMapsTest, LenientReadingOfAHugeCountEndsWithTheRecordsBytes)
{
    // A count of two billion followed by two bytes, too few for any entry:
    // each read fails without consuming them, so only the failed read can
    // end the loop. The same with the bytes of one whole entry and then two.
    HDatabaseBuffer entry;
    entry.WriteString("x", -1);
    entry.WriteDWord(7);
    const std::string head("\xFF\xFF\xFF\x7F", 4);
    // The first record fails at its first entry; the second lets the child map read an entry
    // before it runs out, so stopping is tested after a success too.
    const std::string records[] = {head + "ab", head + Written(entry) + "ab"};
    struct Reader {
        const char* what;
        std::function<void(HDatabaseBuffer&)> read;
    } readers[] = {
        {"child map", [](HDatabaseBuffer& s) { HObjectItemMap().Read(s); }},
        {"relation map", [](HDatabaseBuffer& s) { HRelationItemMap().Read(s); }},
        {"property map", [](HDatabaseBuffer& s) { HPropertyMap().Read(s); }},
        {"item list", [](HDatabaseBuffer& s) { HPersistItems<HProperty>().Read(s); }},
    };
    for (const std::string& record : records) {
        for (const Reader& reader : readers) {
            SCOPED_TRACE(reader.what);
            const int result = RunBoundedChild(64 << 20, 20, [&] {
                // This has to exist before the read starts, since the test is about reads that
                // fail without throwing; there the loop itself must notice the failure.
                StreamSettings lenient(false, -1);
                HDatabaseBuffer stream;
                stream.LoadFrom(record.data(), static_cast<int32_t>(record.size()));
                reader.read(stream);
                // Reached only once the read has returned, so a result of 0 shows that the loop
                // came to an end.
                return 0;
            });
            EXPECT_EQ(result, 0);
        }
    }
}

TEST_F(HCollectionItemTest, ItemHoldsOneReferenceToItsObject)
{
    HTarget* child = NewChild(Root(), "Child");
    // The id is taken before Reload, and from there on the test reaches the child only through its
    // id, never through the old pointer.
    uint32_t id = child->GetID();
    Reload();
    HCollectionItem first(id);
    HPersist* loaded = first.GetObject(&store);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetRefCount(), 1) << "read now: the store's reference is the item's";
    HCollectionItem second(id);
    EXPECT_EQ(second.GetObject(&store), loaded);
    EXPECT_EQ(loaded->GetRefCount(), 2) << "from the cache: the item adds its own";
    // A repeated call hands back the object the item already holds. If each call added a
    // reference, the count would be 3 here.
    EXPECT_EQ(second.GetObject(&store), loaded);
    EXPECT_EQ(loaded->GetRefCount(), 2) << "an item loads once";
    // An id with no object behind it yields null.
    HCollectionItem missing(999);
    EXPECT_EQ(missing.GetObject(&store), nullptr);
}
