// Files put in place by name in one step: nothing is visible until the
// commit, an uncommitted file leaves nothing behind, and a link at the name
// is replaced rather than written through.
#include "platform/ReplacingFile.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "CurrentDirectory.h"
#include "ScratchDirectory.h"

namespace {

namespace fs = std::filesystem;

// The tests pass the descriptor straight to Create and do not close it themselves.
int OpenDirectory(const std::string& path)
{
    return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Counts every name including hidden ones, so a temporary file is noticed without knowing what it
// is called.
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
    // The new contents are already written, but until the commit the name still leads to the old
    // file.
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
        // The one entry is the temporary file, still waiting for its commit; leaving the block
        // destroys the object, which must remove it.
        EXPECT_EQ(1u, CountEntries(dir.Path()));
    }
    EXPECT_EQ(0u, CountEntries(dir.Path()));
}

TEST(ReplacingFileTest, CommitReplacesALinkWithoutFollowingIt)
{
    ScratchDirectory dir;
    const std::string victim = dir.Write("victim", "kept");
    // Writing through this link would change the victim. The commit has to replace the link
    // itself, leaving a regular file at the name.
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
    // A file cannot be renamed over a directory, so Create succeeds and the failure comes only at
    // the commit.
    fs::create_directory(dir / "taken");
    ReplacingFile file;
    ASSERT_EQ(0, file.Create(OpenDirectory(dir.Path()), "taken"));
    EXPECT_EQ(-1, file.Commit());
    // The object is still alive here, so the commit itself removed the temporary file and did not
    // leave that to the destructor. The entry left is the directory.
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
    // An instant well in the past, so an access time set along with the modification time would be
    // equal to it and fail the last check.
    const time_t stamp = 1600000000;
    // Set before the commit; the time must survive the move to the final name.
    ASSERT_EQ(0, file.SetModifiedTime(stamp));
    ASSERT_EQ(0, file.Commit());
    struct stat status {};
    ASSERT_EQ(0, stat(path.c_str(), &status));
    EXPECT_EQ(stamp, status.st_mtime);
    EXPECT_NE(stamp, status.st_atime);
}

TEST(ReplacingFileTest, CreateByPathUsesTheFolderBeforeTheLastPart)
{
    ScratchDirectory dir;
    std::filesystem::create_directory(dir / "sub");
    // The relative cases are resolved against this directory, and "bare.txt", with no folder part,
    // must land directly in it.
    CurrentDirectory inside(dir.Path());
    ASSERT_TRUE(inside.IsOk());
    const struct {
        std::string path;
        std::string lands;  // below dir
    } cases[] = {
        {dir / "sub/full.txt", "sub/full.txt"},
        {"sub/relative.txt", "sub/relative.txt"},
        {"bare.txt", "bare.txt"},
        {"sub//doubled.txt", "sub/doubled.txt"},
    };
    for (const auto& c : cases) {
        ReplacingFile file;
        ASSERT_EQ(0, file.Create(c.path.c_str())) << c.path;
        // Each file holds the path it was created by, so a file that landed in the place of
        // another would show.
        ASSERT_EQ(0, file.Write(c.path.data(), c.path.size()));
        ASSERT_EQ(0, file.Commit()) << c.path;
        EXPECT_EQ(c.path, ScratchDirectory::Read(dir / c.lands));
    }
    // The full, relative and doubled paths end up here; the bare name does not.
    EXPECT_EQ(3u, CountEntries(dir / "sub"));
}

TEST(ReplacingFileTest, CreateByPathRefusesWhatNamesNoFile)
{
    ScratchDirectory dir;
    const std::string folderOnly = dir.Path() + "/";
    const std::string missingFolder = dir / "missing/name";
    // A path that ends in a separator names a folder and gives EISDIR, and a null path is answered
    // with EFAULT instead of being read. Missing folders are not created, as the empty directory
    // at the end confirms.
    const struct {
        const char* path;
        int error;
    } cases[] = {
        {"", ENOENT},
        {nullptr, EFAULT},
        {folderOnly.c_str(), EISDIR},
        {missingFolder.c_str(), ENOENT},
    };
    for (const auto& c : cases) {
        ReplacingFile file;
        errno = 0;
        // Streaming a null char pointer is not allowed, so the message puts a word in its place.
        EXPECT_EQ(-1, file.Create(c.path)) << (c.path ? c.path : "null");
        EXPECT_EQ(c.error, errno) << (c.path ? c.path : "null");
    }
    EXPECT_EQ(0u, CountEntries(dir.Path()));
}

TEST(ReplacingFileTest, KeepingAnExistingNameRefusesIt)
{
    ScratchDirectory dir;
    dir.Write("taken", "old");
    ReplacingFile file;
    ASSERT_EQ(0, file.Create((dir / "taken").c_str()));
    ASSERT_EQ(0, file.Write("new", 3));
    errno = 0;
    // With true the commit refuses a name that is taken. Create does not object to it, so the
    // check belongs to the moment of the commit.
    EXPECT_EQ(-1, file.Commit(true));
    EXPECT_EQ(EEXIST, errno);
    EXPECT_EQ("old", ScratchDirectory::Read(dir / "taken"));
    // Only the old file remains although the object still exists: the refused commit has removed
    // its temporary file.
    EXPECT_EQ(1u, CountEntries(dir.Path()));

    ReplacingFile fresh;
    ASSERT_EQ(0, fresh.Create((dir / "free").c_str()));
    ASSERT_EQ(0, fresh.Write("new", 3));
    EXPECT_EQ(0, fresh.Commit(true));
    EXPECT_EQ("new", ScratchDirectory::Read(dir / "free"));
}

// Keeps the set-user, set-group and sticky bits along with the permissions. stat follows links, so
// whether a name is itself a link has to be checked separately.
mode_t ModeOf(const std::string& path)
{
    struct stat status {};
    stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

// The replacement looks like the file it replaces, or like a file newly
// created in its place, never like a private temporary file.
TEST(ReplacingFileTest, PermissionBits)
{
    ScratchDirectory dir;
    const std::string kept = dir.Write("kept", "old");
    // chmod sets the mode exactly, whatever umask the tests were started with.
    chmod(kept.c_str(), 0600);
    const std::string linked = dir.Write("linked", "old");
    chmod(linked.c_str(), 0604);
    fs::create_symlink(linked, dir / "link");
    // Gives new files a predictable mode: 0666 without the bits of 027 is 0640. The umask belongs
    // to the whole process, so the old one is kept to be put back after the loop.
    const mode_t savedMask = umask(027);
    // The order counts for "kept": the case that keeps 0600 must run first, because the next one
    // replaces the file with a fresh one of mode 0640.
    const struct {
        std::string name;
        bool keepTarget;
        mode_t expected;
    } cases[] = {
        {"new", false, 0640},       // 0666 less the umask
        {"new-kept", true, 0640},   // nothing there to keep
        {"kept", true, 0600},
        {"kept", false, 0640},      // fresh again: 0666 less the umask
        {"link", true, 0604},       // the mode of the file the link names
    };
    for (const auto& c : cases) {
        ReplacingFile file;
        ASSERT_EQ(0, file.Create((dir / c.name).c_str()));
        if (c.keepTarget) {
            // Succeeds even when there is no target to take a mode from; the file then gets the
            // mode of a new one.
            EXPECT_EQ(0, file.KeepTargetMode()) << c.name;
        }
        ASSERT_EQ(0, file.Commit()) << c.name;
        EXPECT_EQ(c.expected, ModeOf(dir / c.name)) << c.name;
    }
    umask(savedMask);
    // The link has become a file of its own with mode 0604, and the file it used to name still has
    // its contents.
    EXPECT_FALSE(fs::is_symlink(dir / "link"));
    EXPECT_EQ("old", ScratchDirectory::Read(linked));

    ReplacingFile file;
    ASSERT_EQ(0, file.Create((dir / "set").c_str()));
    // The file type bits are accepted and have no effect on the result, so an st_mode value can be
    // passed as it is. The mode 0751 is applied in full, without the umask taken off.
    ASSERT_EQ(0, file.SetMode(S_IFREG | 0751));
    ASSERT_EQ(0, file.Commit());
    EXPECT_EQ(0751u, ModeOf(dir / "set"));
}

}  // namespace
