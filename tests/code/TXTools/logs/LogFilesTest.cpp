// The shared log-file table: reference counts, the five-slot limit, the
// standard streams, and folders made on the way to a file.
#include "TXTools/logs/LogFiles.h"

#include "ScratchDirectory.h"
#include "LogTestSupport.h"
#include "TXTools/logs/LogChannels.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace logtest;

namespace {

// TearDown runs before the member folder is destroyed, so the log state is reset while the scratch
// files still exist.
class LogFiles : public ::testing::Test {
protected:
    void SetUp() override { ResetLogState(); }
    void TearDown() override { ResetLogState(); }

    ScratchDirectory folder;
};

} // namespace

TEST_F(LogFiles, SamePathSharesOneSlotUntilTheLastClose)
{
    const std::string path = folder / "debug.log";
    const int slot = OpenLogFile(path.c_str());
    ASSERT_GE(slot, 0);
    EXPECT_EQ(OpenLogFile(path.c_str()), slot);
    EXPECT_EQ(OpenLogFile(path.c_str()), slot);
    EXPECT_EQ(FindLogFile(path.c_str()), slot);
    // Three opens need three closes. The result is 1 while another reference remains and 0 once
    // the last one is gone, after which the path can no longer be found.
    EXPECT_EQ(CloseLogFile(slot), 1);
    EXPECT_EQ(CloseLogFile(slot), 1);
    EXPECT_EQ(CloseLogFile(slot), 0);
    EXPECT_EQ(FindLogFile(path.c_str()), -1);
    EXPECT_EQ(CloseLogFile(slot), 0) << "a slot not in use";
    EXPECT_FALSE(WriteLogFile(slot, "x", 1));
}

TEST_F(LogFiles, PathsCompareByteForByte)
{
    // The two paths differ only in letter case and must still take separate slots.
    const int lower = OpenLogFile((folder / "debug.log").c_str());
    const int upper = OpenLogFile((folder / "DEBUG.log").c_str());
    ASSERT_GE(lower, 0);
    ASSERT_GE(upper, 0);
    EXPECT_NE(lower, upper);
}

TEST_F(LogFiles, SixthDistinctFileIsRefused)
{
    // Distinct paths use up the whole table; none is closed, so the next new path finds no free
    // slot.
    for (int i = 0; i < kLogFileSlots; ++i)
        ASSERT_GE(OpenLogFile((folder / ("file" + std::to_string(i))).c_str()), 0) << i;
    EXPECT_EQ(OpenLogFile((folder / "sixth").c_str()), -1);
    // The refusal has to come before the file is opened for appending, or an empty file would be
    // left behind.
    EXPECT_FALSE(std::filesystem::exists(folder / "sixth"));
    // Sharing an open path needs no new slot, so it works even with a full table.
    EXPECT_GE(OpenLogFile((folder / "file0").c_str()), 0) << "an open path is still shared";

    CloseAllLogFiles();
    EXPECT_GE(OpenLogFile((folder / "sixth").c_str()), 0) << "slots are free again";
}

TEST_F(LogFiles, RefusedArguments)
{
    EXPECT_EQ(OpenLogFile(nullptr), -1);
    EXPECT_EQ(OpenLogFile(""), -1);
    EXPECT_EQ(OpenLogFile(std::string(300, 'a').c_str()), -1);
    // An index outside 0 to kLogFileSlots - 1 gives -1, unlike a valid but unused slot, which
    // gives 0.
    EXPECT_EQ(CloseLogFile(-1), -1);
    EXPECT_EQ(CloseLogFile(kLogFileSlots), -1);
    EXPECT_EQ(FindLogFile(nullptr), -1);
}

TEST_F(LogFiles, MakesTheFoldersOnTheWay)
{
    const std::string path = folder / "a/b/c/trouble.log";
    const int slot = OpenLogFile(path.c_str());
    ASSERT_GE(slot, 0);
    ASSERT_TRUE(WriteLogFile(slot, "line\r\n", 6));
    // Read while the slot is still open, so the line must have reached the file without waiting
    // for a close.
    EXPECT_EQ(ScratchDirectory::Read(path), "line\r\n");
}

TEST_F(LogFiles, FolderThatCannotBeMadeIsReported)
{
    // A regular file stands where the path needs a folder, so creating the folders fails whatever
    // rights the test runs with.
    const std::string blocker = folder.Write("blocker", "a file where a folder should be");
    const std::string path = blocker + "/sub/x.log";
    testing::internal::CaptureStderr();
    EXPECT_EQ(OpenLogFile(path.c_str()), -1);
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("Cannot create path.\n" + path + "\n"), std::string::npos) << report;
    // The failed open must not leave an entry behind, or a later open of the same path would share
    // a slot without a file.
    EXPECT_EQ(FindLogFile(path.c_str()), -1);
}

TEST_F(LogFiles, AppendsToWhatIsThere)
{
    const std::string path = folder.Write("old.log", "earlier\r\n");
    const int slot = OpenLogFile(path.c_str());
    ASSERT_TRUE(WriteLogFile(slot, "later\r\n", 7));
    EXPECT_EQ(ScratchDirectory::Read(path), "earlier\r\nlater\r\n");
}

TEST_F(LogFiles, StandardStreamsAreNeverClosed)
{
    // The names "stderr" and "stdout" select the process's streams instead of files with those
    // names.
    const int slot = OpenLogFile("stderr");
    ASSERT_GE(slot, 0);
    const int out = OpenLogFile("stdout");
    EXPECT_GE(out, 0);
    EXPECT_NE(out, slot) << "each stream has its own slot";
    testing::internal::CaptureStderr();
    ASSERT_TRUE(WriteLogFile(slot, "to stderr\r\n", 11));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr\r\n");
    EXPECT_EQ(CloseLogFile(slot), 0);
    // F_GETFD fails on a closed descriptor, so any result but -1 shows that releasing the slot
    // left stderr open. The same check follows for stdout after CloseAllLogFiles.
    EXPECT_NE(fcntl(STDERR_FILENO, F_GETFD), -1);
    CloseAllLogFiles();
    EXPECT_NE(fcntl(STDOUT_FILENO, F_GETFD), -1);
}
