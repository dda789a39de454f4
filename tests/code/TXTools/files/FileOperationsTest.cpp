// File operations by path: existence, the start of a file, copies that replace their target in
// one step, the copy of an open file, moves, deletions with retries and
// modification times.
#include "TXTools/files/FileOperations.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "LaterInChild.h"
#include "ScratchDirectory.h"
#include "TXTools/files/HFile.h"

namespace fs = std::filesystem;

namespace {

// Runs the path-based file operations on real files in a scratch directory that each test makes
// for itself, and checks both the return value and what is on disk afterwards. Most tests pair a
// refused call with an accepted one, so a call that reports failure must also have left its target
// alone. The SaveFileCopy tests share a fixture with an open source standing away from its start,
// and use the entry count of the directory to notice leftover files. The retry tests let a child
// change the directory while the parent keeps trying.
size_t CountEntries(const ScratchDirectory& dir)
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Path()))
        ++count;
    return count;
}

TEST(FileExistsTest, FilesOnly)
{
    ScratchDirectory dir;
    const std::string file = dir.Write("f", "");
    EXPECT_TRUE(FileExists(file.c_str()));
    EXPECT_FALSE(FileExists(dir.Path().c_str()));
    EXPECT_FALSE(FileExists((dir / "missing").c_str()));
    EXPECT_FALSE(FileExists(nullptr));
}

TEST(ReadFileStartTest, AtMostTheCountFromTheStart)
{
    ScratchDirectory dir;
    // The length is given because the text holds a zero byte; built from the bare literal the
    // string would end after "ab".
    const std::string file = dir.Write("f", std::string("ab\0cd", 5));
    struct Case {
        const char* path;
        size_t count;
        std::string expected;
    } cases[] = {
        {file.c_str(), 3, std::string("ab\0", 3)},
        {file.c_str(), 100, std::string("ab\0cd", 5)},
        {file.c_str(), 0, ""},
        {nullptr, 4, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadFileStart(c.path, c.count), c.expected) << c.count;
    // A missing file gives the same empty string as a count of 0 or a null path, so the result
    // alone does not tell them apart.
    EXPECT_EQ(ReadFileStart((dir / "missing").c_str(), 4), "");
}

TEST(CopyFileTest, ReplaceOrFailIfExists)
{
    ScratchDirectory dir;
    const std::string from = dir.Write("from", "new");
    const std::string to = dir.Write("to", "old");
    // With true as the last argument an existing target makes the copy fail with 0; with false it
    // is replaced.
    EXPECT_EQ(CopyFile(from.c_str(), to.c_str(), true), 0);
    EXPECT_EQ(ScratchDirectory::Read(to), "old");
    EXPECT_NE(CopyFile(from.c_str(), to.c_str(), false), 0);
    EXPECT_EQ(ScratchDirectory::Read(to), "new");
    EXPECT_EQ(CopyFile((dir / "missing").c_str(), to.c_str(), false), 0);
}

class SaveFileCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 10003 bytes with a distinct tail, so a copy that stops early or loses its last block
        // differs from the source.
        contents = std::string(10000, 'z') + "end";
        ASSERT_EQ(source.Open(dir.Write("source", contents).c_str(), 0x8001), 1);
        // A copy made from the current position would miss the first 123 bytes, and one that
        // forgets to seek back would not end at 123.
        source.Seek(123, HFile::begin);
    }

    ScratchDirectory dir;
    std::string contents;
    HFile source;
};

TEST_F(SaveFileCopyTest, CopiesEverythingAndRestoresThePosition)
{
    EXPECT_EQ(SaveFileCopy(source, (dir / "copy").c_str(), false), 1);
    EXPECT_EQ(ScratchDirectory::Read(dir / "copy"), contents);
    EXPECT_EQ(source.GetPosition(), 123);
    // Just the source and the copy: no temporary file remains.
    EXPECT_EQ(CountEntries(dir), 2u);
}

TEST_F(SaveFileCopyTest, ReplacesAnExistingTargetKeepingItsPermissions)
{
    const std::string target = dir.Write("copy", "old");
    // An unusual mode, readable by others but not by the group, so it is hard to get by chance
    // from the defaults for new files.
    chmod(target.c_str(), 0604);
    EXPECT_EQ(SaveFileCopy(source, target.c_str(), false), 1);
    EXPECT_EQ(ScratchDirectory::Read(target), contents);
    struct stat status {};
    stat(target.c_str(), &status);
    EXPECT_EQ(status.st_mode & 0777, 0604u);
    EXPECT_EQ(CountEntries(dir), 2u);
}

TEST_F(SaveFileCopyTest, RefusalsLeaveEverythingAsItWas)
{
    const std::string target = dir.Write("copy", "old");
    EXPECT_EQ(SaveFileCopy(source, target.c_str(), true), 0);
    EXPECT_EQ(ScratchDirectory::Read(target), "old");
    EXPECT_EQ(SaveFileCopy(source, (dir / "missing/copy").c_str(), false), 0);
    fs::create_directory(dir / "folder");
    EXPECT_EQ(SaveFileCopy(source, (dir / "folder").c_str(), false), 0);
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    // Never opened, so there is nothing to copy and "other" must not appear.
    HFile closed;
    EXPECT_EQ(SaveFileCopy(closed, (dir / "other").c_str(), false), 0);
    // The source, "copy" and "folder"; the four refusals added nothing.
    EXPECT_EQ(CountEntries(dir), 3u);
}

TEST(MoveFileTest, ReplaceOrKeepTheTarget)
{
    ScratchDirectory dir;
    const std::string from = dir.Write("from", "moved");
    const std::string to = dir.Write("to", "target");
    EXPECT_FALSE(MoveFile(from.c_str(), to.c_str(), true));
    EXPECT_EQ(ScratchDirectory::Read(to), "target");
    EXPECT_TRUE(MoveFile(from.c_str(), to.c_str(), false));
    EXPECT_EQ(ScratchDirectory::Read(to), "moved");
    EXPECT_FALSE(fs::exists(from));
    // The flag matters just when the target exists: moving to a free name works with true as well.
    EXPECT_TRUE(MoveFile(to.c_str(), (dir / "free").c_str(), true));
}

TEST(MoveFileTest, RetrySucceedsOnceTheTargetIsGone)
{
    ScratchDirectory dir;
    const std::string from = dir.Write("from", "moved");
    const std::string to = dir.Write("to", "in the way");
    LaterInChild unblock([&] { return unlink(to.c_str()) == 0; });
    // Passing true is what makes the early tries fail; with false the move would replace the
    // target at once and no retry would be tested.
    EXPECT_TRUE(MoveFileRetry(from.c_str(), to.c_str(), true, kPatientTries, kRetryWait));
    EXPECT_TRUE(unblock.Succeeded());
    EXPECT_EQ(ScratchDirectory::Read(to), "moved");
}

TEST(DeleteFileTest, RetryUntilItWorks)
{
    ScratchDirectory dir;
    const std::string path = dir / "appears";
    EXPECT_FALSE(DeleteFile(path.c_str()));
    // Nothing creates the file yet, so the three tries run out and the call gives false.
    EXPECT_FALSE(DeleteFileRetry(path.c_str(), 3, 1));
    // The file appears whole and in one step, and the child never looks at
    // it again: the retrying delete may take it at once.
    LaterInChild appear([&] { return rename(dir.Write("incoming", "x").c_str(), path.c_str()) == 0; });
    EXPECT_TRUE(DeleteFileRetry(path.c_str(), kPatientTries, kRetryWait));
    EXPECT_TRUE(appear.Succeeded());
    EXPECT_FALSE(fs::exists(path));
    // A directory is refused, even though it exists.
    EXPECT_FALSE(DeleteFile(dir.Path().c_str()));
}

TEST(SetFileModifiedTimeTest, GivenTimeOrNow)
{
    ScratchDirectory dir;
    const std::string path = dir.Write("f", "");
    ASSERT_TRUE(SetFileModifiedTime(path.c_str(), 1500000000));
    struct stat status {};
    stat(path.c_str(), &status);
    EXPECT_EQ(status.st_mtime, 1500000000);
    // The one given time is stored as the access time too.
    EXPECT_EQ(status.st_atime, 1500000000);
    EXPECT_FALSE(SetFileModifiedTime((dir / "missing").c_str(), 0));
}

}  // namespace
