// Paths walked beneath an opened directory: both separators split, ".."
// parts and links in the way are refused with their errno, and nothing is
// ever made outside the directory.
#include "platform/ConfinedDirectory.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>

#include "ScratchDirectory.h"
#include "platform/ReplacingFile.h"

namespace {

namespace fs = std::filesystem;

class ConfinedDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both folders must exist before the tests run, and root before it is opened. As siblings
        // they let a ".." part or a link in root point at something real that must stay untouched.
        fs::create_directory(root);
        fs::create_directory(outside);
        ASSERT_EQ(0, directory.Open(root.c_str()));
    }

    // The order of these members matters: both paths are built from scratch, and scratch is
    // destroyed last, after the opened directory.
    ScratchDirectory scratch;
    const std::string root = scratch / "root";
    const std::string outside = scratch / "outside";
    ConfinedDirectory directory;
};

TEST_F(ConfinedDirectoryTest, CreatesFilesBelowEitherSeparatorAndSkipsDotParts)
{
    // All three must land in the same folder a/b. Backslash is an ordinary character in a Linux
    // file name, so without splitting, the second would become one file with backslashes in its
    // name. The first path makes the folders and the others find them there.
    const char* const paths[] = {"a/b/c.txt", "a\\b\\d.txt", "./a//b/./e.txt"};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        ReplacingFile file;
        ASSERT_EQ(0, directory.CreateFile(path, true, file));
        ASSERT_EQ(0, file.Write("x", 1));
        EXPECT_EQ(0, file.Commit());
    }
    EXPECT_TRUE(fs::exists(root + "/a/b/c.txt"));
    EXPECT_TRUE(fs::exists(root + "/a/b/d.txt"));
    EXPECT_TRUE(fs::exists(root + "/a/b/e.txt"));
}

TEST_F(ConfinedDirectoryTest, RefusesWhatWouldLeaveTheDirectory)
{
    fs::create_directory_symlink(outside, root + "/link");
    scratch.Write("root/plain", "");
    // An empty path names the directory itself, hence EISDIR. With createParents false a missing
    // folder stays missing, which is checked at the end.
    const struct {
        const char* path;
        bool createParents;
        int error;
    } cases[] = {
        {"../x", true, EINVAL},       {"a/../../x", true, EINVAL}, {"a\\..", true, EINVAL},
        {"link/x", true, ELOOP},      {"link/deeper/x", true, ELOOP},
        {"plain/x", true, ENOTDIR},   {"missing/x", false, ENOENT}, {"", true, EISDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ReplacingFile file;
        // Cleared so that an error left by the previous case cannot pass for this one.
        errno = 0;
        EXPECT_EQ(-1, directory.CreateFile(c.path, c.createParents, file));
        // A link met where a folder is needed may be reported as a link or as something that is
        // not a directory; both count as a refusal.
        if (c.error == ELOOP)
            EXPECT_TRUE(errno == ELOOP || errno == ENOTDIR) << errno;
        else
            EXPECT_EQ(c.error, errno);
    }
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_FALSE(fs::exists(root + "/missing"));
}

TEST_F(ConfinedDirectoryTest, MakeDirectoryMakesOneLevel)
{
    fs::create_directory_symlink(outside, root + "/link");
    scratch.Write("root/plain", "");
    // A separator at the end is ignored, and a directory that already exists is a success.
    EXPECT_EQ(0, directory.MakeDirectory("made/"));
    EXPECT_EQ(0, directory.MakeDirectory("made"));  // already there
    EXPECT_EQ(0, directory.MakeDirectory("made\\inner"));
    EXPECT_TRUE(fs::is_directory(root + "/made/inner"));
    // Only a real directory at the name counts as already made: a plain file or a link gives
    // EEXIST, even though this link leads to a directory.
    const struct {
        const char* path;
        int error;
    } cases[] = {
        {"missing/child", ENOENT}, {"plain", EEXIST}, {"link", EEXIST}, {"link/child", ELOOP}, {"..", EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        errno = 0;
        EXPECT_EQ(-1, directory.MakeDirectory(c.path));
        if (c.error == ELOOP)
            EXPECT_TRUE(errno == ELOOP || errno == ENOTDIR) << errno;
        else
            EXPECT_EQ(c.error, errno);
    }
    EXPECT_TRUE(fs::is_empty(outside));
}

}  // namespace
