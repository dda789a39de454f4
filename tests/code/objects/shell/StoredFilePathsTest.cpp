// Stored-file paths below the system's file folder: the forms built from
// folder and ids, parts from outside that would lead out of the folder, and
// the moves queued for after the commit.
#include "objects/shell/StoredFilePaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FakeSystem.h"
#include "MemoryStore.h"
#include "TXTools/strings/HStringArray.h"
#include "RecordedFileActions.h"
#include "ScratchDirectory.h"

namespace {

// Checks how stored-file paths are put together below the file folder and which input is refused.
// The path functions take no system argument, yet their results begin with the folder that the
// FakeSystem supplies, so the fixture has to stand before a call is made. Table tests compare the
// return value with the text produced, the queue test reads the recorded actions, and the size
// test points the system to real files in a scratch directory. Refusals show in the return value
// as 0, false or -1.
class StoredFilePathsTest : public ::testing::Test {
protected:
    MemoryStore store;
    // Declared after store because it is given its address: members are destroyed in reverse
    // order, so the store outlives the system.
    FakeSystem system{&store};
};

} // namespace

TEST_F(StoredFilePathsTest, MakeFilePathJoinsFolderAndIds)
{
    // The first id is required and the second is optional: 12 and 0 give mail/12, while 0 and 3
    // are refused. The largest id must come out as 4294967295, not as -1. A folder may have more
    // than one level, but it may not climb or start at the root.
    struct Case {
        const char* folder;
        uint32_t id1;
        uint32_t id2;
        const char* path;  // empty: refused
    } cases[] = {
        {"mail", 12, 0, "/srv/files/mail/12"},
        {"mail", 12, 3, "/srv/files/mail/12/3"},
        {"mail", 4294967295u, 1, "/srv/files/mail/4294967295/1"},
        {"mail", 0, 3, ""},
        {"", 12, 3, ""},
        {nullptr, 12, 3, ""},
        {"../etc", 12, 3, ""},
        {"/etc", 12, 3, ""},
        {"Quaden/User", 12, 0, "/srv/files/Quaden/User/12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Starts with text to show that a refused call empties the path, so that a caller cannot
        // go on with an older one by mistake.
        HBasicString<> path("old");
        EXPECT_EQ(MakeFilePath(path, c.folder, c.id1, c.id2), *c.path ? 1 : 0);
        EXPECT_STREQ(path.GetText(), c.path);
    }
}

TEST_F(StoredFilePathsTest, MakeFilePathFromPartsRefusesPartsThatLeaveTheFolder)
{
    // Only a whole step of ".." climbs, so "a..b" is an ordinary name. Backslashes separate steps
    // as well, and an empty part is refused, not skipped.
    struct Case {
        std::vector<const char*> parts;
        bool safe;
        const char* path;
    } cases[] = {
        {{"cabinet", "12", "3"}, true, "/srv/files/cabinet/12/3"},
        {{"a.jpg"}, true, "/srv/files/a.jpg"},
        {{"..", "etc"}, false, nullptr},
        {{"cabinet", "../../etc/passwd"}, false, nullptr},
        {{"cabinet", "..\\..\\x"}, false, nullptr},
        {{"cabinet", ".."}, false, nullptr},  // a last ".." climbs as well
        {{"/etc", "passwd"}, false, nullptr},
        {{"cabinet", "", "3"}, false, nullptr},
        {{"a..b", "c"}, true, "/srv/files/a..b/c"},
    };
    for (const Case& c : cases) {
        HStringArray parts;
        std::string trace;
        for (const char* part : c.parts) {
            parts.Append(part, -1);
            trace += std::string(part) + "|";
        }
        SCOPED_TRACE(trace);
        HBasicString<> out;
        EXPECT_EQ(MakeFilePathFromParts(out, parts), c.safe);
        // For refused parts only the answer is checked; nothing is expected of the text in out.
        if (c.path) {
            EXPECT_STREQ(out.GetText(), c.path);
        }
    }
}

TEST_F(StoredFilePathsTest, QueueStoredFileMoveQueuesOnlyWhenBothPathsCanBeBuilt)
{
    RecordedFileActions actions;
    // A null target folder stands for the source folder, so mail/5/1 moves to mail/6.
    EXPECT_TRUE(QueueStoredFileMove(actions, "mail", 5, 1, nullptr, 6, 0));
    EXPECT_TRUE(QueueStoredFileMove(actions, "mail", 5, 0, "trash", 7, 2));
    EXPECT_FALSE(QueueStoredFileMove(actions, "mail", 0, 1, nullptr, 6, 0));
    // An empty target folder is not the same as null and is refused.
    EXPECT_FALSE(QueueStoredFileMove(actions, "mail", 5, 1, "", 6, 0));
    // The two refused calls must leave no entry at all, and the accepted ones stay in the order of
    // the calls.
    EXPECT_EQ(actions.actions, (std::vector<std::string>{"move /srv/files/mail/5/1 -> /srv/files/mail/6",
                                                         "move /srv/files/mail/5 -> /srv/files/trash/7/2"}));
}

TEST_F(StoredFilePathsTest, TheOtherFormsJoinOnlyWhatStaysInTheFolder)
{
    // The forms treat missing values differently. With a sub-folder, an empty or null one is left
    // out, and a first id of 0 ends the path even if the second is 3. With a name, both the name
    // and the id are required.
    struct Case {
        const char* form;
        const char* folder;
        const char* second;  // sub-folder or name
        uint32_t id1;
        uint32_t id2;
        const char* path;  // empty: refused
    } cases[] = {
        {"sub", "Cabinet", "Files", 12, 3, "/srv/files/Cabinet/Files/12/3"},
        {"sub", "Cabinet", "", 12, 3, "/srv/files/Cabinet/12/3"},
        {"sub", "Cabinet", nullptr, 0, 3, "/srv/files/Cabinet"},
        {"sub", "Cabinet", "Files", 0, 0, "/srv/files/Cabinet/Files"},
        {"sub", "", "Files", 12, 3, ""},
        {"sub", "Cabinet", "../..", 12, 3, ""},
        {"sub", "..\\x", "Files", 12, 3, ""},
        {"name", "Import", "list.csv", 7, 0, "/srv/files/Import/7/list.csv"},
        {"name", "Import", "社員.csv", 7, 0, "/srv/files/Import/7/社員.csv"},
        {"name", "Import", "", 7, 0, ""},
        {"name", "Import", "list.csv", 0, 0, ""},
        {"name", "", "list.csv", 7, 0, ""},
        {"name", "Import", "../../../etc/passwd", 7, 0, ""},
        {"name", "Import", "/etc/passwd", 7, 0, ""},
        {"name", "Import", "a/..", 7, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " " + (c.folder ? c.folder : "(null)") + " " +
                     (c.second ? c.second : "(null)"));
        HBasicString<> path("old");
        // The overload follows from the argument order: a sub-folder comes before the two ids, a
        // name after the single id, and id2 is then unused.
        const int made = std::string(c.form) == "sub" ? MakeFilePath(path, c.folder, c.second, c.id1, c.id2)
                                                      : MakeFilePath(path, c.folder, c.id1, c.second);
        EXPECT_EQ(made, *c.path ? 1 : 0);
        EXPECT_STREQ(path.GetText(), c.path);
    }
}

TEST_F(StoredFilePathsTest, AppendingNamesAndIds)
{
    // An empty path gets the file folder put in front by the first append. A path that already has
    // text, such as "/elsewhere" below, is only extended.
    HBasicString<> path;
    EXPECT_TRUE(AppendFilePathName(path, "Personal"));
    EXPECT_TRUE(AppendFilePathId(path, 4294967295u));
    // This and the next four calls are refused and must leave the path as it is, so that icon.png
    // lands right behind the id.
    EXPECT_FALSE(AppendFilePathId(path, 0));
    EXPECT_FALSE(AppendFilePathName(path, ""));
    EXPECT_FALSE(AppendFilePathName(path, nullptr));
    EXPECT_FALSE(AppendFilePathName(path, ".."));
    EXPECT_FALSE(AppendFilePathName(path, "x/../../.."));
    EXPECT_TRUE(AppendFilePathName(path, "icon.png"));
    EXPECT_STREQ(path.GetText(), "/srv/files/Personal/4294967295/icon.png");
    HBasicString<> other("/elsewhere");
    EXPECT_TRUE(AppendFilePathId(other, 9));
    EXPECT_STREQ(other.GetText(), "/elsewhere/9");
}

TEST_F(StoredFilePathsTest, SizesOfStoredFiles)
{
    ScratchDirectory files;
    system.fileDirectory = files.Path();
    std::filesystem::create_directories(files / "Mail/12/3");
    std::filesystem::create_directories(files / "Mail/13");
    std::ofstream(files / "Mail/12/7", std::ios::binary) << "seven!!";
    // An empty file has the size 0, which must stay distinct from the -1 for no file.
    std::ofstream(files / "Mail/13/0", std::ios::binary) << "";
    // Lies inside the file folder, yet "Mail", "..", "outside" is refused: a step upwards is not
    // allowed even where the path would end inside. Asked for directly at the end, the file gives
    // its 6 bytes.
    std::ofstream(files / "outside", std::ios::binary) << "secret";
    struct Case {
        std::vector<const char*> parts;
        int64_t size;
    } byParts[] = {
        {{"Mail", "12", "7"}, 7},
        {{"Mail", "13", "0"}, 0},
        {{"Mail", "12", "3"}, -1},  // a folder
        {{"Mail", "12", "8"}, -1},
        {{"Mail", "..", "outside"}, -1},
        {{"Mail/../outside"}, -1},
    };
    for (const auto& c : byParts) {
        HStringArray parts;
        for (const char* part : c.parts)
            parts.Append(part, -1);
        EXPECT_EQ(GetFileSizeByParts(parts), c.size) << c.parts.size() << " " << c.parts.back();
    }
    EXPECT_EQ(GetStoredFileSize("Mail", 12, 7), 7);
    // Without a second id the path is Mail/12, which is a folder and has no size.
    EXPECT_EQ(GetStoredFileSize("Mail", 12, 0), -1);
    EXPECT_EQ(GetStoredFileSize("Mail", 0, 7), -1);
    EXPECT_EQ(GetStoredFileSize("..", 0, 0), -1);
    // With both ids 0 the name alone is the path.
    EXPECT_EQ(GetStoredFileSize("outside", 0, 0), 6);
}
