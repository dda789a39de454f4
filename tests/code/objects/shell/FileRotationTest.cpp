// Rotating a growing log file: when it happens, the copy named by the local
// time, which earlier copies are deleted (and which files are not copies),
// and what is refused without touching the file.
#include "objects/shell/FileRotation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "ScratchDirectory.h"
#include "TXTools/values/Clock.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/files/HFile.h"

namespace {

// Drives RotateFile on real files in a scratch directory and judges it by the names and contents
// found there afterwards. A test writes the log and any earlier copies, opens the log through
// HFile and calls RotateFile; Names then lists the directory, and CopyName works out the name that
// a new copy must have. Tests that depend on the time set it with SetNow, which acts outside the
// fixture.
constexpr uint32_t kReadWrite = HFile::OpenRead | HFile::OpenWrite | HFile::OpenCreate | HFile::NoTruncate;

class FileRotationTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT as well, so a time set in one test body is not carried into the
    // next.
    void TearDown() override { SetNow(0); }

    // The file names in the scratch directory.
    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            names.insert(entry.path().filename().string());
        return names;
    }
    // The copy name of the base for a time stamp, as local time.
    static std::string CopyName(const std::string& base, int32_t stamp, const std::string& extension)
    {
        // The expected name goes through local time, so it follows the time zone of the machine
        // that runs the test.
        HDateTime local{};
        local.SetTimeT(stamp);
        char digits[32];
        // Fourteen digits with leading zeros: one second past midnight on 1 January 2020 gives
        // 20200101000001, so names of one base sort by time.
        std::snprintf(digits, sizeof digits, "%04d%02d%02d%02d%02d%02d", local.date.year, local.date.month,
                      local.date.day, local.time.hour, local.time.minute, local.time.second);
        return base + "_" + digits + extension;
    }

    ScratchDirectory dir;
};

} // namespace

TEST_F(FileRotationTest, RotatesOnlyAFileThatReachedTheLimit)
{
    // The file holds ten bytes, so a limit of 10 is reached and 11 is not. Zero and negative
    // limits mean no rotation, which still counts as success.
    struct Case {
        int64_t limit;
        bool rotated;
    } cases[] = {{0, false}, {-5, false}, {11, false}, {10, true}, {1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        // A copy left by the case before could already have the name needed now, and it would
        // spoil the count of files.
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directory(dir.Path());
        std::string path = dir.Write("app.log", "0123456789");
        HFile file;
        ASSERT_TRUE(file.Open(path.c_str(), kReadWrite));
        SetNow(1700000000);
        EXPECT_TRUE(RotateFile(file, c.limit, 3));
        EXPECT_EQ(file.GetLength(), c.rotated ? 0 : 10);
        file.Close();
        EXPECT_EQ(Names().size(), c.rotated ? 2u : 1u);
        if (c.rotated) {
            std::string copy;
            for (const std::string& name : Names())
                if (name != "app.log")
                    copy = name;
            EXPECT_EQ(ScratchDirectory::Read(dir / copy), "0123456789");
            // Two names are accepted, since the clock may move on by a second before the copy is
            // named.
            EXPECT_TRUE(copy == CopyName("app", 1700000000, ".log") || copy == CopyName("app", 1700000001, ".log"))
                << copy;
        }
    }
}

TEST_F(FileRotationTest, KeepsTheNewestCopiesAndLeavesOtherFilesAlone)
{
    for (int i = 0; i < 10; ++i)
        dir.Write("errorlog_2020010100000" + std::to_string(i) + ".txt", "old");
    // Near misses of a copy name: letters, four digits, another extension, another base, fifteen
    // digits. None may be deleted or use up a place among the copies kept.
    for (const char* other : {"errorlog_abc.txt", "errorlog_2020.txt", "errorlog_20200101000000.log",
                              "other_20200101000000.txt", "errorlog_202001010000001.txt"})
        dir.Write(other, "other");
    std::string path = dir.Write("errorlog.txt", std::string(100, 'x'));
    HFile file;
    ASSERT_TRUE(file.Open(path.c_str(), kReadWrite));
    SetNow(1700000000);
    // The 10 counts the log itself. With the new copy there are eleven copies, nine may stay, and
    // the two oldest, ending in 00 and 01, go.
    EXPECT_TRUE(RotateFile(file, 100, 10));
    std::set<std::string> names = Names();
    EXPECT_EQ(names.count("errorlog_20200101000000.txt"), 0u);
    EXPECT_EQ(names.count("errorlog_20200101000001.txt"), 0u);
    for (int i = 2; i < 10; ++i)
        EXPECT_EQ(names.count("errorlog_2020010100000" + std::to_string(i) + ".txt"), 1u) << i;
    EXPECT_TRUE(names.count(CopyName("errorlog", 1700000000, ".txt")) ||
                names.count(CopyName("errorlog", 1700000001, ".txt")));
    EXPECT_EQ(names.size(), 1u + 9u + 5u);  // the file, nine copies, the five others
}

TEST_F(FileRotationTest, FewerThanTwoCopiesKeepsNone)
{
    dir.Write("a_20200101000000.txt", "old");
    std::string path = dir.Write("a.txt", "full");
    HFile file;
    ASSERT_TRUE(file.Open(path.c_str(), kReadWrite));
    // A count of 1 leaves room for the log alone, so the old copy goes and the content "full" is
    // not kept either.
    EXPECT_TRUE(RotateFile(file, 4, 1));
    EXPECT_EQ(Names(), (std::set<std::string>{"a.txt"}));
}

TEST_F(FileRotationTest, RefusalsLeaveTheFileAsItWas)
{
    HFile closed;
    EXPECT_FALSE(RotateFile(closed, 1, 3));

    std::filesystem::create_directory(dir / "logs.d");
    // The second name has its only point in the folder part, which must not be taken for the start
    // of an extension.
    for (const char* name : {"noextension", "logs.d/noextension"}) {
        SCOPED_TRACE(name);
        std::string path = dir.Write(name, "data");
        HFile file;
        ASSERT_TRUE(file.Open(path.c_str(), kReadWrite));
        EXPECT_FALSE(RotateFile(file, 1, 3));
        EXPECT_EQ(file.GetLength(), 4);
    }
}

TEST_F(FileRotationTest, ACopyOfTheSameSecondIsNeverOverwritten)
{
    SetNow(1700000000);
    // Takes both names that the new copy could get, so the refusal does not depend on whether the
    // clock moves on.
    for (int32_t stamp : {1700000000, 1700000001})
        dir.Write(CopyName("app", stamp, ".log"), "first rotation");
    std::string path = dir.Write("app.log", "second rotation");
    HFile file;
    ASSERT_TRUE(file.Open(path.c_str(), kReadWrite));
    EXPECT_FALSE(RotateFile(file, 1, 3));
    EXPECT_EQ(file.GetLength(), 15);
    EXPECT_EQ(ScratchDirectory::Read(dir / CopyName("app", 1700000000, ".log")), "first rotation");
}
