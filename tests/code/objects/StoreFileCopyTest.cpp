// Copies of store files: a store this process holds for writing copied
// through its own connection (which another connection could not read),
// read back by Python's sqlite3 module.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SQLiteTestSupport.h"
#include "objects/store/StoreFileCopy.h"

namespace {

using StoreFileCopyTest = SQLiteStoreTest;

TEST_F(StoreFileCopyTest, AStoreHeldForWritingIsCopiedWithItsOpenTransaction)
{
    const std::string path = StorePath();
    const std::string copy = StorePath("copy");
    CreateFilledStore(path, 3);
    HSQLiteDatabase writer;
    ASSERT_TRUE(writer.Open(path.c_str(), 2, nullptr, 0, nullptr));
    SetValue(writer, 2, 20);
    const uint32_t added = AddObject(writer, 99);
    ASSERT_TRUE(writer.Commit(0)) << "into the open transaction only";
    // Another connection waits for the writer's lock in vain.
    EXPECT_FALSE(CopyStoreFile(path.c_str(), copy.c_str(), 0));
    EXPECT_FALSE(std::filesystem::exists(copy));
    ASSERT_TRUE(CopyOpenStore(writer, copy.c_str()));
    writer.Close(nullptr);

    const StoreReading read = ReadStoreInPython(copy);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.integrity, "ok");
    EXPECT_EQ(read.ids, (std::vector<uint32_t>{1, 2, 3, 4, added}));
    EXPECT_EQ(read.sequence, static_cast<int64_t>(added));
    HSQLiteDatabase reader;
    ASSERT_TRUE(reader.Open(copy.c_str(), 1, nullptr, 0, nullptr));
    EXPECT_EQ(ValueOf(LoadTarget(reader, 2)), 20);
    EXPECT_EQ(ValueOf(LoadTarget(reader, added)), 99);
    reader.Close(nullptr);
    EXPECT_FALSE(std::filesystem::exists(copy + ".part"));

    // A closed store copies nothing.
    EXPECT_FALSE(CopyOpenStore(writer, StorePath("none").c_str()));
    EXPECT_FALSE(std::filesystem::exists(StorePath("none")));
}

} // namespace
