// Log path copies and the folders made for a log file.
#include "TXTools/logs/LogDirectory.h"

#include "ScratchDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

TEST(LogDirectory, ConvertLogPathFitsOrRefuses)
{
    // The size counts the terminator: 15 characters fill 16 bytes exactly, while 16 characters
    // need 17 and are refused. Null and empty paths are refused too.
    const struct {
        const char* path;
        int size;
        bool fits;
    } cases[] = {
        {nullptr, 16, false}, {"", 16, false}, {"/var/log/a", 16, true},
        {"123456789012345", 16, true},  // 15 bytes and the terminator
        {"1234567890123456", 16, false},
    };
    for (const auto& c : cases) {
        char buffer[16] = {};
        EXPECT_EQ(ConvertLogPath(c.path, buffer, c.size), c.fits) << (c.path ? c.path : "(null)");
        if (c.fits) {
            EXPECT_STREQ(buffer, c.path);
        }
    }
}

TEST(LogDirectory, CreatesEveryMissingFolderButNotTheFile)
{
    ScratchDirectory folder;
    // The doubled slash must not count as a folder with an empty name; the result is the same as
    // for x/y/z.
    const std::string path = folder / "x/y//z/file.log";
    ASSERT_TRUE(CreateLogDirectory(path.c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "x/y/z"));
    EXPECT_FALSE(std::filesystem::exists(folder / "x/y/z/file.log"));
    EXPECT_TRUE(CreateLogDirectory(path.c_str())) << "existing folders are fine";
}

TEST(LogDirectory, PathsThatNeedNoFolders)
{
    EXPECT_TRUE(CreateLogDirectory("debug.log"));
    EXPECT_TRUE(CreateLogDirectory("/debug.log"));
    EXPECT_FALSE(CreateLogDirectory(""));
    EXPECT_FALSE(CreateLogDirectory(nullptr));
    // The name alone has kLogPathSize characters, so with "/tmp/" in front the path is five
    // characters over that size and is refused.
    EXPECT_FALSE(CreateLogDirectory(("/tmp/" + std::string(kLogPathSize, 'a')).c_str()));
}

TEST(LogDirectory, RelativePathGetsItsFirstFolderToo)
{
    ScratchDirectory folder;
    // The working directory belongs to the whole process. Results are kept in locals and checked
    // only after it is restored, so a failed check cannot leave later tests in the scratch folder.
    const std::string saved = std::filesystem::current_path();
    ASSERT_EQ(chdir(folder.Path().c_str()), 0);
    const bool made = CreateLogDirectory("logs/debug.log");
    const bool isFolder = std::filesystem::is_directory("logs");
    ASSERT_EQ(chdir(saved.c_str()), 0);
    EXPECT_TRUE(made);
    EXPECT_TRUE(isFolder);
}

TEST(LogDirectory, FileInTheWayFails)
{
    ScratchDirectory folder;
    folder.Write("plain", "not a folder");
    // Covers the plain file both as a middle part of the path and, below, as the direct parent of
    // the log file.
    EXPECT_FALSE(CreateLogDirectory((folder / "plain/sub/file.log").c_str()));
    EXPECT_FALSE(CreateLogDirectory((folder / "plain/file.log").c_str()));
}
