// The class names of a store's records, read from their envelopes without
// loading an object; a damaged record fails the listing.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "SQLiteTestSupport.h"
#include "objects/store/StoredClassNames.h"

namespace {

using StoredClassNamesTest = SQLiteStoreTest;

TEST_F(StoredClassNamesTest, TheClassNamesOfAStoresRecords)
{
    const std::string path = StorePath();
    CreateFilledStore(path, 2);
    {
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Open(path.c_str(), 1, nullptr, 0, nullptr));
        std::set<std::string> names;
        EXPECT_TRUE(ListStoredClassNames(store, names));
        EXPECT_EQ(names, std::set<std::string>{HTarget::kClassName});
        store.Close(nullptr);
    }
    // A record too short for its envelope, and one that names another id.
    for (const char* damage : {"UPDATE tx_main SET object_data = X'0102' WHERE oid = 2;",
                               "UPDATE tx_main SET oid = 9 WHERE oid = 3;"}) {
        RunSqlite3(path, damage);
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Open(path.c_str(), 1, nullptr, 0, nullptr));
        std::set<std::string> names;
        EXPECT_FALSE(ListStoredClassNames(store, names)) << damage;
        store.Close(nullptr);
    }
}

} // namespace
