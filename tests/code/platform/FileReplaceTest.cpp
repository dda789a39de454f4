// Copies put in place in one step: contents and permission bits arrive, an
// existing target is replaced or (when asked) left alone, and no temporary
// file is left behind on success or failure.
#include "platform/FileReplace.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ScratchDirectory.h"

namespace {

// The iterator skips "." and ".." but returns hidden names, so a leftover temporary file shows up
// in the count whatever it is called.
size_t CountEntries(const ScratchDirectory& dir)
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        ++count;
    return count;
}

TEST(CopyFileReplacingTest, CopiesContentsAndPermissions)
{
    ScratchDirectory dir;
    // The different ending makes a copy that lost its last part easy to tell from a whole one.
    const std::string from = dir.Write("from", std::string(200000, 'q') + "end");
    chmod(from.c_str(), 0640);
    ASSERT_EQ(CopyFileReplacing(from.c_str(), (dir / "to").c_str(), true), 0);
    EXPECT_EQ(ScratchDirectory::Read(dir / "to"), ScratchDirectory::Read(from));
    struct stat status {};
    stat((dir / "to").c_str(), &status);
    // The mask removes the file type bits, leaving the permissions to compare.
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(CountEntries(dir), 2u);
}

TEST(CopyFileReplacingTest, ReplacesOrKeepsAnExistingTarget)
{
    ScratchDirectory dir;
    const std::string from = dir.Write("from", "new");
    const std::string to = dir.Write("to", "old");
    errno = 0;
    // With true as the last argument an existing target is refused and keeps its contents; with
    // false it is replaced.
    EXPECT_EQ(CopyFileReplacing(from.c_str(), to.c_str(), true), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ScratchDirectory::Read(to), "old");
    EXPECT_EQ(CopyFileReplacing(from.c_str(), to.c_str(), false), 0);
    EXPECT_EQ(ScratchDirectory::Read(to), "new");
    EXPECT_EQ(CountEntries(dir), 2u);
}

TEST(CopyFileReplacingTest, FailuresLeaveNoTemporaryFile)
{
    ScratchDirectory dir;
    errno = 0;
    EXPECT_EQ(CopyFileReplacing((dir / "missing").c_str(), (dir / "to").c_str(), false), -1);
    EXPECT_EQ(errno, ENOENT);
    // A directory cannot be copied as a file. The one entry counted afterwards is this directory,
    // so neither a target nor a temporary file was left.
    std::filesystem::create_directory(dir / "sub");
    EXPECT_EQ(CopyFileReplacing((dir / "sub").c_str(), (dir / "to").c_str(), false), -1);
    EXPECT_EQ(CountEntries(dir), 1u);
}

TEST(RenameNoReplaceTest, RefusesAnExistingTarget)
{
    ScratchDirectory dir;
    const std::string from = dir.Write("from", "a");
    const std::string to = dir.Write("to", "b");
    EXPECT_EQ(RenameNoReplace(from.c_str(), to.c_str()), -1);
    EXPECT_EQ(errno, EEXIST);
    // The refused rename must have left the source in place, since this one moves it.
    EXPECT_EQ(RenameNoReplace(from.c_str(), (dir / "free").c_str()), 0);
    EXPECT_EQ(ScratchDirectory::Read(dir / "free"), "a");
}

}  // namespace
