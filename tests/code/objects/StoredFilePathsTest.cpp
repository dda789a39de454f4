// Stored-file paths below the system's file folder: the forms built from
// folder and ids, parts from outside that would lead out of the folder, and
// the moves queued for after the commit.
#include "objects/StoredFilePaths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeSystem.h"
#include "MemoryStore.h"
#include "TXTools/HStringArray.h"

namespace {

class StoredFilePathsTest : public ::testing::Test {
protected:
    // The store is declared before the system that receives its address, so it is built first and
    // destroyed last.
    MemoryStore store;
    FakeSystem system{&store};
};

} // namespace

TEST_F(StoredFilePathsTest, MakeFilePathJoinsFolderAndIds)
{
    // A second id of 0 leaves out the last part, while a first id of 0 refuses the path. The row
    // with 4294967295 shows that ids are printed unsigned; as a signed number it would read -1.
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The old text shows that a refusal empties the output: a path left untouched would still
        // read "old".
        HBasicString<> path("old");
        EXPECT_EQ(MakeFilePath(path, c.folder, c.id1, c.id2), *c.path ? 1 : 0);
        EXPECT_STREQ(path.GetText(), c.path);
    }
}

TEST_F(StoredFilePathsTest, MakeFilePathFromPartsRefusesPartsThatLeaveTheFolder)
{
    // Backslashes count as separators just like slashes, and an empty part is refused. Dots inside
    // a name, as in "a..b", are harmless because the part as a whole is not "..".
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
        // For refused parts only the return value is checked; what the output then holds is left
        // open.
        if (c.path) {
            EXPECT_STREQ(out.GetText(), c.path);
        }
    }
}

TEST_F(StoredFilePathsTest, QueueStoredFileMoveQueuesOnlyWhenBothPathsCanBeBuilt)
{
    RecordedFileActions actions;
    // A null target folder means the source folder, so mail 5/1 moves to mail/6. An empty target
    // folder is no such default and is refused below.
    EXPECT_TRUE(QueueStoredFileMove(actions, "mail", 5, 1, nullptr, 6, 0));
    EXPECT_TRUE(QueueStoredFileMove(actions, "mail", 5, 0, "trash", 7, 2));
    EXPECT_FALSE(QueueStoredFileMove(actions, "mail", 0, 1, nullptr, 6, 0));
    EXPECT_FALSE(QueueStoredFileMove(actions, "mail", 5, 1, "", 6, 0));
    // Two lines after four calls show that the refused moves queued nothing.
    EXPECT_EQ(actions.lines, (std::vector<std::string>{"move /srv/files/mail/5/1 -> /srv/files/mail/6",
                                                       "move /srv/files/mail/5 -> /srv/files/trash/7/2"}));
}
