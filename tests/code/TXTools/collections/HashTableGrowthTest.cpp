// Growth of a string-keyed map by its owner: the buckets keep up with the
// entries, every entry stays reachable and in its order, and a map that
// holds few entries keeps the size its owner chose.
#include "TXTools/collections/HashTableGrowth.h"

#include <gtest/gtest.h>

#include <string>

#include "TXTools/collections/HHashMapStringToPtr.h"

namespace {

TEST(HashTableGrowth, BucketsKeepUpWithTheEntries)
{
    HHashMapStringToPtr map;
    map.InitHashTable(7);
    for (int i = 0; i < 7; ++i) {
        map[std::to_string(i).c_str()] = nullptr;
        GrowHashTable(map);
    }
    EXPECT_EQ(map.GetHashTableSize(), 11u);  // 7 asked for gives the table's 11

    for (int i = 7; i < 5000; ++i) {
        map[std::to_string(i).c_str()] = reinterpret_cast<void*>(intptr_t(i));
        GrowHashTable(map);
        ASSERT_LE(uint32_t(map.GetCount()), map.GetHashTableSize()) << i;
    }
    EXPECT_LE(map.GetHashTableSize(), 4u * 5000);
    int expected = 0;
    for (auto* position = map.GetStartPosition(); position; position = position->pNext, ++expected) {
        ASSERT_EQ(std::string(position->key.GetText()), std::to_string(expected));
        void* value = nullptr;
        ASSERT_TRUE(map.Lookup(position->key.GetText(), value));
        EXPECT_EQ(value, position->value);
    }
    EXPECT_EQ(expected, 5000);
}

}  // namespace
