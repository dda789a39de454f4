// Attached-file locations: what a copy, a move and a removal queue for each
// form of application, id and sub id, that a target application defaults to
// the source's, and that a location that cannot be built queues nothing.
#include "QVObject/common/AttachedFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordedFileActions.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/shell/HSystemServices.h"

namespace {

// Runs the attached-file functions against a recorder instead of a disk. The fixture installs a
// system whose file directory is fixed at /srv/files, so the paths in the tables are literal. Each
// case clears the recorder, because one fixture serves a whole table, then makes one call and
// compares both its result and the recorded action texts. A refused location has to answer false
// and also leave the recorder empty.
class FileFolderSystem : public HGeneralSystem {
public:
    int IsLoggedIn() override { return 0; }
    HObject* GetLoginUser() override { return nullptr; }
    int32_t GetRequestTime() override { return 0; }
    const char* GetFileDirectory() override { return "/srv/files"; }
    HFileActions& GetFileActions() override { return actions; }
    RecordedFileActions actions;
};

class AttachedFiles : public testing::Test {
protected:
    // The system is installed by address while it is a member, so the destructor must uninstall it
    // before the member goes; otherwise later code would reach a destroyed object.
    AttachedFiles() { SetSystem(&system); }
    ~AttachedFiles() override { SetSystem(nullptr); }

    FileFolderSystem system;
    RecordedFileActions& actions = system.actions;
};

} // namespace

TEST_F(AttachedFiles, CopyAndMoveQueueOnlyLocationsThatCanBeBuilt)
{
    // Sub id 0 leaves out the last path part: Personal 2/9 moved to Address 8 with sub id 0 ends
    // at /srv/files/Address/8. A null or empty target takes the source's application, but a
    // missing source is not filled in from the target. Id 0 on either side is refused, even beside
    // a nonzero sub id.
    struct Case {
        const char* application;
        uint32_t id;
        uint32_t subId;
        const char* target;
        uint32_t targetId;
        uint32_t targetSubId;
        bool move;
        const char* queued;  // empty: nothing queued, false
    } cases[] = {
        {"Address", 7, 0, nullptr, 8, 0, false, "copy /srv/files/Address/7 -> /srv/files/Address/8"},
        {"Cabinet", 12, 0, "Personal", 2, 9, false, "copy /srv/files/Cabinet/12 -> /srv/files/Personal/2/9"},
        {"Personal", 2, 9, "Address", 8, 0, true, "move /srv/files/Personal/2/9 -> /srv/files/Address/8"},
        {"Address", 7, 3, "", 8, 4, true, "move /srv/files/Address/7/3 -> /srv/files/Address/8/4"},
        {"Address", 7, 3, "", 8, 4, false, "copy /srv/files/Address/7/3 -> /srv/files/Address/8/4"},
        {"Address", 0, 3, nullptr, 8, 0, false, ""},
        {"Address", 7, 0, nullptr, 0, 5, false, ""},
        {"Address", 0, 0, nullptr, 8, 0, true, ""},
        {nullptr, 7, 0, "Address", 8, 0, false, ""},
        {"", 7, 0, "Address", 8, 0, true, ""},
        {"../etc", 7, 0, "Address", 8, 0, false, ""},
        {"Address", 7, 0, "Address/../..", 8, 0, false, ""},
        {"Address", 7, 0, "/tmp", 8, 0, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.application ? c.application : "(null)") + " -> " + (c.target ? c.target : "(null)"));
        actions.actions.clear();
        EXPECT_EQ(CopyAttachedFile(actions, c.application, c.id, c.subId, c.target, c.targetId, c.targetSubId, c.move),
                  *c.queued != '\0');
        // The whole list is compared, so a second action queued beside the right one fails too.
        EXPECT_EQ(actions.actions, *c.queued ? std::vector<std::string>{c.queued} : std::vector<std::string>{});
    }
}

TEST_F(AttachedFiles, RemovalNeedsAnApplicationAndAnId)
{
    // Address with id 0 and sub id 9 is refused rather than shortened to a path without the id.
    struct Case {
        const char* application;
        uint32_t id;
        uint32_t subId;
        const char* queued;  // empty: nothing queued, false
    } cases[] = {
        {"Address", 7, 0, "remove /srv/files/Address/7"},
        {"Personal", 2, 9, "remove /srv/files/Personal/2/9"},
        {"Address", 0, 0, ""},
        {"Address", 0, 9, ""},
        {nullptr, 7, 0, ""},
        {"", 7, 0, ""},
        {"../../etc", 7, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.application ? c.application : "(null)");
        actions.actions.clear();
        EXPECT_EQ(RemoveAttachedFile(actions, c.application, c.id, c.subId), *c.queued != '\0');
        EXPECT_EQ(actions.actions, *c.queued ? std::vector<std::string>{c.queued} : std::vector<std::string>{});
    }
}
