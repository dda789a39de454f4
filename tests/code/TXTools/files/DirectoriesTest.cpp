// Directories on a scratch tree: creation with parents and its roll-back,
// recursive removal that never follows a link out of the tree, retries, and
// walks in name order with their kinds, patterns and recursion.
#include "TXTools/files/Directories.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "CurrentDirectory.h"
#include "LaterInChild.h"
#include "ScratchDirectory.h"
#include "TXTools/strings/HStringList.h"

namespace fs = std::filesystem;

namespace {

// Collects what a walk reports. The default limit is far above the size of the trees used here, so
// a walk runs to its end unless a test lowers it.
struct Reported {
    std::vector<std::string> entries;
    size_t stopAfter = 1000;
};

// Walk callback: returns 1 to go on and 0 to stop. The entry is stored before the limit is
// checked, so with stopAfter 3 the third entry is still recorded. Directories get a "/" added
// here, not by the walk, so that expected lists show the kind as well as the path.
int Record(const char* path, int kind, void* userData)
{
    auto* reported = static_cast<Reported*>(userData);
    reported->entries.push_back(std::string(path) + (kind == EntryDirectory ? "/" : ""));
    return reported->entries.size() < reported->stopAfter ? 1 : 0;
}

// root: b.txt a.txt sub/ (c.txt, deep/ (d.log))
class DirectoryTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // b.txt is created before a.txt so that creation order differs from the name order the
        // walks must give.
        dir.Write("b.txt", "");
        dir.Write("a.txt", "");
        fs::create_directories(dir / "sub/deep");
        dir.Write("sub/c.txt", "");
        dir.Write("sub/deep/d.log", "");
    }
    // For walks that should run to the end: it expects the return value 1, so tests of stopped or
    // refused walks call WalkDirectory directly.
    std::vector<std::string> Walked(const std::string& path, int kinds, bool recurse)
    {
        Reported reported;
        EXPECT_EQ(WalkDirectory(path.c_str(), kinds, recurse, Record, &reported), 1);
        return reported.entries;
    }

    // Must be declared before root, whose initializer reads it; members are initialized in order
    // of declaration.
    ScratchDirectory dir;
    std::string root = dir.Path();
};

TEST_F(DirectoryTreeTest, FilesOnlyNeverDescend)
{
    const std::vector<std::string> expected{root + "/a.txt", root + "/b.txt"};
    EXPECT_EQ(Walked(root, EntryFile, false), expected);
    EXPECT_EQ(Walked(root, EntryFile, true), expected);
}

// A directory is reported before its own contents, and the trailing slash of the starting path is
// not doubled in the results. Asking for directories alone is enough to descend, as sub/deep/
// shows.
TEST_F(DirectoryTreeTest, RecursionFollowsAllEntriesOfTheParent)
{
    EXPECT_EQ(Walked(root + "/", EntryFile | EntryDirectory, true),
              (std::vector<std::string>{root + "/a.txt", root + "/b.txt", root + "/sub/", root + "/sub/c.txt",
                                        root + "/sub/deep/", root + "/sub/deep/d.log"}));
    EXPECT_EQ(Walked(root, EntryDirectory, true), (std::vector<std::string>{root + "/sub/", root + "/sub/deep/"}));
}

// A pattern in the last part of the path selects names in that directory, for files and
// directories alike.
TEST_F(DirectoryTreeTest, TrailingPatternFiltersNames)
{
    EXPECT_EQ(Walked(root + "/*.txt", EntryFile, false), (std::vector<std::string>{root + "/a.txt", root + "/b.txt"}));
    EXPECT_EQ(Walked(root + "/s*", EntryFile | EntryDirectory, false), (std::vector<std::string>{root + "/sub/"}));
}

// Paths are reported in the form the caller gave: a walk of "sub" gives "sub/c.txt", but ".", a
// bare pattern and null all mean the current directory and give names without a "./" prefix.
TEST_F(DirectoryTreeTest, CurrentDirectoryGivesBareNames)
{
    CurrentDirectory inside(root);
    ASSERT_TRUE(inside.IsOk());
    const std::vector<std::string> expected{"a.txt", "b.txt"};
    EXPECT_EQ(Walked(".", EntryFile, false), expected);
    EXPECT_EQ(Walked("*.txt", EntryFile, false), expected);
    Reported reported;
    EXPECT_EQ(WalkDirectory(nullptr, EntryFile, false, Record, &reported), 1);
    EXPECT_EQ(reported.entries, expected);
    EXPECT_EQ(Walked("sub", EntryFile, false), (std::vector<std::string>{"sub/c.txt"}));
}

// The callback stops at the third entry, sub/, before anything inside it is reported, and the walk
// returns 0. A missing callback also gives 0, so the value alone does not tell a stopped walk from
// a refused one.
TEST_F(DirectoryTreeTest, CallbackStopsTheWalk)
{
    Reported reported;
    reported.stopAfter = 3;
    EXPECT_EQ(WalkDirectory(root.c_str(), EntryFile | EntryDirectory, true, Record, &reported), 0);
    EXPECT_EQ(reported.entries.size(), 3u);
    EXPECT_EQ(WalkDirectory(root.c_str(), EntryFile, false, nullptr, nullptr), 0);
}

// An empty set of kinds or a missing directory returns 0 without calling the callback.
TEST_F(DirectoryTreeTest, NothingToReportOrNoDirectory)
{
    Reported reported;
    EXPECT_EQ(WalkDirectory(root.c_str(), 0, true, Record, &reported), 0);
    EXPECT_EQ(WalkDirectory((dir / "missing").c_str(), EntryFile, false, Record, &reported), 0);
    EXPECT_TRUE(reported.entries.empty());
}

// A star in the name of an existing directory must be taken literally when the walk descends. Read
// as a pattern, "x*y" would match the sibling xAy, and the file inside the directory would be
// lost.
TEST_F(DirectoryTreeTest, DirectoryWithAStarInItsNameIsWalkedWhole)
{
    fs::create_directories(dir / "sub/x*y");
    dir.Write("sub/x*y/inner", "");
    dir.Write("sub/xAy", "");
    const std::vector<std::string> walked = Walked(root + "/sub", EntryFile, false);
    EXPECT_EQ(walked, (std::vector<std::string>{root + "/sub/c.txt", root + "/sub/xAy"}));
    const std::vector<std::string> deep = Walked(root + "/sub", EntryFile | EntryDirectory, true);
    EXPECT_NE(std::find(deep.begin(), deep.end(), root + "/sub/x*y/inner"), deep.end());
}

TEST_F(DirectoryTreeTest, VisitorAndList)
{
    struct Counter : HDirectoryVisitor {
        int files = 0, dirs = 0;
        int Visit(const char*, int kind) override
        {
            (kind == EntryFile ? files : dirs)++;
            return 1;
        }
    } counter;
    EXPECT_EQ(WalkDirectoryEx(root.c_str(), EntryFile | EntryDirectory, true, counter), 1);
    // The files are a.txt, b.txt, sub/c.txt and sub/deep/d.log; the directories are sub and
    // sub/deep.
    EXPECT_EQ(counter.files, 4);
    EXPECT_EQ(counter.dirs, 2);

    HStringList list;
    // The list holds only the top level: a.txt, b.txt and sub, in name order, so sub is the tail.
    // It has no "/" here because Record is not involved.
    EXPECT_EQ(ListDirectory((root + "/*").c_str(), &list, EntryFile | EntryDirectory), 1);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_STREQ(list.GetTail().GetText(), (root + "/sub").c_str());
    EXPECT_EQ(ListDirectory(root.c_str(), nullptr, EntryFile), 0);
}

// The link inside sub points at a separate tree. Removal must delete the link itself; following it
// would delete the file outside.
TEST_F(DirectoryTreeTest, RecursiveRemovalLeavesLinkedTreesAlone)
{
    ScratchDirectory outside;
    const std::string precious = outside.Write("precious", "keep");
    ASSERT_EQ(symlink(outside.Path().c_str(), (dir / "sub/link").c_str()), 0);
    EXPECT_EQ(RemoveDirectory((dir / "sub").c_str(), true), 1);
    EXPECT_FALSE(fs::exists(dir / "sub"));
    EXPECT_EQ(ScratchDirectory::Read(precious), "keep");
}

// Empties the directory but keeps it, and leaves the working directory where it was.
TEST_F(DirectoryTreeTest, ContentsOfARelativePathKeepTheCurrentDirectory)
{
    CurrentDirectory inside(root);
    ASSERT_TRUE(inside.IsOk());
    EXPECT_EQ(DeleteDirectoryContents("sub/"), 1);
    EXPECT_TRUE(fs::is_empty(dir / "sub"));
    char buffer[4096];
    // getcwd returns a path without symbolic links, so root has to be in that form for this
    // comparison to hold.
    EXPECT_EQ(std::string(getcwd(buffer, sizeof buffer)), root);
    // An empty path is refused rather than taken as the current directory, which here would be the
    // whole test tree.
    EXPECT_EQ(DeleteDirectoryContents(""), 0);
    EXPECT_EQ(DeleteDirectoryContents("missing"), 0);
}

// Without recursion a directory with contents is refused and its contents stay in place; with it,
// deep goes together with d.log.
TEST_F(DirectoryTreeTest, RemovalWithoutRecursionNeedsAnEmptyDirectory)
{
    EXPECT_EQ(RemoveDirectory((dir / "sub").c_str(), false), 0);
    EXPECT_TRUE(fs::exists(dir / "sub/c.txt"));
    EXPECT_EQ(RemoveDirectory((dir / "sub/deep").c_str(), true), 1);
    EXPECT_FALSE(fs::exists(dir / "sub/deep"));
}

// Removal is not recursive, so it can succeed only after the blocker has been deleted by the
// lambda. In the second half nothing removes the blocker, and a retry count of 0 ends in failure.
TEST(RemoveDirectoryRetryTest, SucceedsOnceTheObstacleIsGone)
{
    ScratchDirectory dir;
    fs::create_directory(dir / "busy");
    const std::string blocker = dir.Write("busy/blocker", "");
    LaterInChild unblock([&] { return unlink(blocker.c_str()) == 0; });
    EXPECT_EQ(RemoveDirectoryRetry((dir / "busy").c_str(), false, kPatientTries, kRetryWait), 1);
    EXPECT_TRUE(unblock.Succeeded());
    EXPECT_FALSE(fs::exists(dir / "busy"));
    fs::create_directory(dir / "again");
    dir.Write("again/blocker", "");
    EXPECT_EQ(RemoveDirectoryRetry((dir / "again").c_str(), false, 0, 1), 0);
}

// An existing directory counts as success, so the call can be repeated. Doubled and trailing
// slashes do not create or require empty parts.
TEST(CreateDirectoryPathTest, CreatesMissingParents)
{
    ScratchDirectory dir;
    EXPECT_EQ(CreateDirectoryPath((dir / "a/b/c").c_str(), true), 1);
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
    EXPECT_EQ(CreateDirectoryPath((dir / "a/b/c").c_str(), true), 1);
    EXPECT_EQ(CreateDirectoryPath((dir / "x//y/z/").c_str(), true), 1);
    EXPECT_TRUE(fs::is_directory(dir / "x/y/z"));
}

// With parents disallowed, a/b fails while a is missing, but a alone can be made. Empty and null
// paths fail even with parents allowed.
TEST(CreateDirectoryPathTest, WithoutParentsOnlyTheLastPart)
{
    ScratchDirectory dir;
    EXPECT_EQ(CreateDirectoryPath((dir / "a/b").c_str(), false), 0);
    EXPECT_EQ(CreateDirectoryPath((dir / "a").c_str(), false), 1);
    EXPECT_EQ(CreateDirectoryPath("", true), 0);
    EXPECT_EQ(CreateDirectoryPath(nullptr, true), 0);
}

// The 300-character name is over the usual limit of 255 bytes, so creation fails only at the last
// part, after a and b have been made. Those two must be removed again, while t, which existed
// before the call, must stay.
TEST(CreateDirectoryPathTest, FailureRemovesTheParentsItCreated)
{
    ScratchDirectory dir;
    fs::create_directory(dir / "t");
    const std::string tooLong(300, 'n');
    EXPECT_EQ(CreateDirectoryPath((dir / ("t/a/b/" + tooLong)).c_str(), true), 0);
    EXPECT_TRUE(fs::exists(dir / "t"));
    EXPECT_FALSE(fs::exists(dir / "t/a"));
}

// An existing path counts as success only if it is a directory. CreateDirectoryUTF8 reports
// failure as -1, not as 0 like CreateDirectoryPath.
TEST(CreateDirectoryPathTest, AFileInTheWayFails)
{
    ScratchDirectory dir;
    dir.Write("file", "");
    EXPECT_EQ(CreateDirectoryPath((dir / "file").c_str(), true), 0);
    EXPECT_EQ(CreateDirectoryPath((dir / "file/sub").c_str(), true), 0);
    EXPECT_EQ(CreateDirectoryUTF8((dir / "file").c_str()), -1);
}

// IsDirectory follows links, so a link to a directory counts as one. StatFile and RemoveFile
// return 0 for success and -1 for failure, the opposite sense of the directory functions that
// return 1 for success.
TEST(DirectoryStatusTest, KindsOfPaths)
{
    ScratchDirectory dir;
    const std::string file = dir.Write("f", "12345");
    ASSERT_EQ(symlink(dir.Path().c_str(), (dir / "link").c_str()), 0);
    EXPECT_TRUE(IsDirectory(dir.Path().c_str()));
    EXPECT_TRUE(IsDirectory((dir / "link").c_str()));
    EXPECT_FALSE(IsDirectory(file.c_str()));
    EXPECT_FALSE(IsDirectory((dir / "missing").c_str()));
    EXPECT_FALSE(IsDirectory(nullptr));

    struct stat status {};
    EXPECT_EQ(StatFile(file.c_str(), status), 0);
    EXPECT_EQ(status.st_size, 5);
    EXPECT_EQ(RemoveFile(file.c_str()), 0);
    EXPECT_EQ(RemoveFile(file.c_str()), -1);
    EXPECT_EQ(StatFile(file.c_str(), status), -1);
}

}  // namespace
