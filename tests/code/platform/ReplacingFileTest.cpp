// Files put in place by name in one step: nothing is visible until the
// commit, an uncommitted file leaves nothing behind, and a link at the name
// is replaced rather than written through.
#include "platform/ReplacingFile.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ScratchDirectory.h"

namespace {

namespace fs = std::filesystem;

int OpenDirectory(const std::string& path)
{
    return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

size_t CountEntries(const std::string& path)
{
    return static_cast<size_t>(std::distance(fs::directory_iterator(path), fs::directory_iterator()));
}

TEST(ReplacingFileTest, NameAppearsOnlyAtCommit)
{
    ScratchDirectory dir;
    dir.Write("name.txt", "old");
    ReplacingFile file;
    ASSERT_EQ(0, file.Create(OpenDirectory(dir.Path()), "name.txt"));
    ASSERT_EQ(0, file.Write("new contents", 12));
    EXPECT_EQ("old", ScratchDirectory::Read(dir / "name.txt"));
    ASSERT_EQ(0, file.Commit());
    EXPECT_EQ("new contents", ScratchDirectory::Read(dir / "name.txt"));
    EXPECT_EQ(1u, CountEntries(dir.Path()));
}

TEST(ReplacingFileTest, UncommittedFileLeavesNothing)
{
    ScratchDirectory dir;
    {
        ReplacingFile file;
        ASSERT_EQ(0, file.Create(OpenDirectory(dir.Path()), "never.txt"));
        ASSERT_EQ(0, file.Write("abc", 3));
        EXPECT_EQ(1u, CountEntries(dir.Path()));
    }
    EXPECT_EQ(0u, CountEntries(dir.Path()));
}

TEST(ReplacingFileTest, CommitReplacesALinkWithoutFollowingIt)
{
    ScratchDirectory dir;
    const std::string victim = dir.Write("victim", "kept");
    fs::create_symlink(victim, dir / "name");
    ReplacingFile file;
    ASSERT_EQ(0, file.Create(OpenDirectory(dir.Path()), "name"));
    ASSERT_EQ(0, file.Write("new", 3));
    ASSERT_EQ(0, file.Commit());
    EXPECT_EQ("kept", ScratchDirectory::Read(victim));
    EXPECT_FALSE(fs::is_symlink(dir / "name"));
    EXPECT_EQ("new", ScratchDirectory::Read(dir / "name"));
}

TEST(ReplacingFileTest, FailedCommitRemovesTheTemporaryFile)
{
    ScratchDirectory dir;
    fs::create_directory(dir / "taken");
    ReplacingFile file;
    ASSERT_EQ(0, file.Create(OpenDirectory(dir.Path()), "taken"));
    EXPECT_EQ(-1, file.Commit());
    EXPECT_EQ(1u, CountEntries(dir.Path()));
}

TEST(ReplacingFileTest, CreateFailsOnABadDirectory)
{
    ReplacingFile file;
    EXPECT_EQ(-1, file.Create(-1, "x"));
    EXPECT_EQ(EBADF, errno);
}

TEST(ReplacingFileTest, ModifiedTimeLeavesTheAccessTime)
{
    ScratchDirectory dir;
    ReplacingFile file;
    ASSERT_EQ(0, file.Create(OpenDirectory(dir.Path()), "stamped"));
    const std::string path = dir / "stamped";
    const time_t stamp = 1600000000;
    ASSERT_EQ(0, file.SetModifiedTime(stamp));
    ASSERT_EQ(0, file.Commit());
    struct stat status {};
    ASSERT_EQ(0, stat(path.c_str(), &status));
    EXPECT_EQ(stamp, status.st_mtime);
    EXPECT_NE(stamp, status.st_atime);
}

}  // namespace
