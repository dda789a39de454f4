// Unique 32-bit containers: no value or key twice, unsigned sorting, the
// walks a page script makes (values in stored order; map entries in the
// order added, read through "Key" and "Value"), and emptying.
#include <gtest/gtest.h>

#include <string>

#include "objects/model/HUniqueDWordArray.h"
#include "objects/model/HUniqueDWordMap.h"

namespace {

// Checks the two containers by flattening a walk into one string, so that a single comparison
// covers content, order and length. The array is walked through its HVector view and yields
// values; the map is walked through its HCollection view and yields an object whose "Key" and
// "Value" follow the walk's position. The walk state belongs to the container, and asking for the
// iterator starts it again. The tests therefore step a walk first and then look at what the
// container answers.
std::string Walk(HUniqueDWordArray& array)
{
    std::string out;
    HVector* vector = InterfaceOf<HVector>(&array);
    for (HVectorIterator* iterator = vector->GetIterator(); iterator->HasNext();)
        out += std::to_string(iterator->GetNext()->GetDWord()) + " ";
    return out;
}

// The entry handed out is the map itself, so both properties must be read before the next GetNext
// moves the position on.
std::string Walk(HUniqueDWordMap& map)
{
    std::string out;
    HCollection* collection = InterfaceOf<HCollection>(&map);
    for (HIterator* iterator = collection->GetIterator(); iterator->HasNext();) {
        HObject* entry = iterator->GetNext();
        std::string key = entry->GetProperty("Key")->GetString();  // copied before the next text form
        out += key + "=" + entry->GetProperty("Value")->GetString() + " ";
    }
    return out;
}

} // namespace

TEST(HUniqueDWordArrayTest, KeepsEachValueOnceInTheOrderAdded)
{
    HUniqueDWordArray array;
    EXPECT_EQ(array.Add(5), 1);
    EXPECT_EQ(array.Add(3), 1);
    // A repeated value is refused with 0 and keeps its first place: 5, 3, 5 walks as "5 3 ".
    EXPECT_EQ(array.Add(5), 0);
    EXPECT_EQ(array.GetCount(), 2);
    EXPECT_TRUE(array.Contains(3));
    EXPECT_FALSE(array.Contains(4));
    EXPECT_EQ(Walk(array), "5 3 ");
    EXPECT_EQ(Walk(array), "5 3 ");  // each walk starts again
}

TEST(HUniqueDWordArrayTest, SortsAsUnsignedNumbers)
{
    HUniqueDWordArray array;
    // The values lie on both sides of the sign bit. A signed comparison would put 0x80000000 and
    // 0xFFFFFFFF before 3, as negative numbers.
    for (uint32_t value : {5u, 0x80000000u, 3u, 0xFFFFFFFFu, 0x7FFFFFFFu})
        array.Add(value);
    array.Sort(false);
    EXPECT_EQ(Walk(array), "3 5 2147483647 2147483648 4294967295 ");
    // The flag true means descending order.
    array.Sort(true);
    EXPECT_EQ(Walk(array), "4294967295 2147483648 2147483647 5 3 ");
}

TEST(HUniqueDWordArrayTest, OnlyTheVectorViewAndItsWalkAreOffered)
{
    HUniqueDWordArray array;
    array.Add(7);
    HVector* vector = InterfaceOf<HVector>(&array);
    ASSERT_NE(vector, nullptr);
    EXPECT_EQ(array.GetInterface(IFACE_COLLECTION), nullptr);
    EXPECT_EQ(array.GetInterface(IFACE_PERSIST), nullptr);
    EXPECT_EQ(vector->Add(HValue().SetInt(8)), 0);  // the vector's Add does nothing
    // Index 0 is occupied, yet GetAt answers the shared null value; the elements are reached
    // through the iterator.
    EXPECT_EQ(vector->GetAt(0), &HValue::GetNullValue());
    EXPECT_EQ(vector->GetCount(), 1);
    EXPECT_FALSE(vector->IsEmpty());
    HVectorIterator* iterator = vector->GetIterator();
    const HValue* value = iterator->GetNext();
    EXPECT_EQ(value->GetTag(), HValue::kInteger);
    EXPECT_FALSE(iterator->HasNext());
    // Stepping past the end throws here, unlike the map's walk, which ends quietly with null
    // properties.
    EXPECT_THROW(iterator->GetNext(), HInvalidArgumentException);
}

TEST(HUniqueDWordArrayTest, RemoveAllLetsARemovedValueBeAddedAgain)
{
    HUniqueDWordArray array;
    array.Add(1);
    array.Add(2);
    // Moves the walk off its start, so that the array is emptied with a walk under way.
    array.GetIterator()->GetNext();
    array.RemoveAll();
    EXPECT_EQ(array.GetCount(), 0);
    EXPECT_TRUE(array.IsEmpty());
    EXPECT_FALSE(array.GetIterator()->HasNext());
    // A result of 1 shows that the duplicate check was emptied too, not just the list of values.
    EXPECT_EQ(array.Add(2), 1);
    EXPECT_EQ(Walk(array), "2 ");
}

TEST(HUniqueDWordMapTest, WalksInTheOrderKeysWereAdded)
{
    HUniqueDWordMap map;
    EXPECT_EQ(map.Add(9, HValue().SetString("nine")), 1);
    EXPECT_EQ(map.Add(2, HValue().SetInt(20)), 1);
    EXPECT_EQ(map.Add(7, HValue().SetString("seven")), 1);
    // A second Add under a known key returns 0 and leaves the stored value alone, so the walk
    // below still shows 2=20, not 2=99.
    EXPECT_EQ(map.Add(2, HValue().SetInt(99)), 0);
    EXPECT_EQ(map.GetCount(), 3);
    EXPECT_TRUE(map.ContainsID(7));
    EXPECT_FALSE(map.ContainsID(8));
    EXPECT_EQ(Walk(map), "9=nine 2=20 7=seven ");
}

TEST(HUniqueDWordMapTest, KeyAndValueInAnyLetterCaseOnlyWithinTheWalk)
{
    HUniqueDWordMap map;
    map.Add(0xFFFFFFFFu, HValue().SetString("last"));
    EXPECT_EQ(map.GetProperty("Value"), &HValue::GetNullValue());  // before the first GetNext
    HIterator* iterator = map.GetIterator();
    // The map acts as its own current entry, which is why the properties are asked of the map
    // afterwards.
    EXPECT_EQ(iterator->GetNext(), &map);
    struct Case {
        const char* name;
        const char* text;  // null: the shared null value
    } cases[] = {{"Key", "-1"}, {"KEY", "-1"}, {"key", "-1"}, {"Value", "last"}, {"VALUE", "last"},
                 {"value", "last"}, {"Other", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HValue* answer = map.GetProperty(c.name);
        if (c.text) {
            // The text form of the key is signed, so 0xFFFFFFFF reads as "-1"; GetDWord below
            // gives the same key back unsigned.
            EXPECT_STREQ(answer->GetString(), c.text);
        } else {
            // Compares addresses: an unknown name must give the shared null object itself, not
            // some other empty value.
            EXPECT_EQ(answer, &HValue::GetNullValue());
        }
    }
    EXPECT_EQ(map.GetProperty("Key")->GetDWord(), 0xFFFFFFFFu);
    EXPECT_FALSE(iterator->HasNext());
    iterator->GetNext();  // past the last entry
    EXPECT_EQ(map.GetProperty("Key"), &HValue::GetNullValue());
}

TEST(HUniqueDWordMapTest, OnlyTheCollectionViewIsOffered)
{
    HUniqueDWordMap map;
    EXPECT_NE(InterfaceOf<HCollection>(&map), nullptr);
    EXPECT_EQ(map.GetInterface(IFACE_VECTOR), nullptr);
    EXPECT_EQ(map.GetInterface(IFACE_MAP), nullptr);
    EXPECT_TRUE(InterfaceOf<HCollection>(&map)->IsEmpty());
}

TEST(HUniqueDWordMapTest, RemoveAllEmptiesTheMapAndTheWalk)
{
    HUniqueDWordMap map;
    map.Add(1, HValue().SetInt(1));
    // Puts the walk on entry 1, so that "Key" would still answer 1 if RemoveAll left the position
    // standing.
    map.GetIterator()->GetNext();
    map.RemoveAll();
    EXPECT_EQ(map.GetCount(), 0);
    EXPECT_FALSE(map.ContainsID(1));
    EXPECT_EQ(map.GetProperty("Key"), &HValue::GetNullValue());
    EXPECT_EQ(map.Add(1, HValue().SetInt(2)), 1);
    EXPECT_EQ(Walk(map), "1=2 ");
}
