// Draining a user's queue folder: the groups and their order, the handler
// slots, the limit of 100 files a call, the database key of the "Library"
// group, damaged files and failing handlers moved aside, and claims.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "ChildProcesses.h"
#include "QVObject/common/AlertQueue.h"
#include "QVObject/notify/AlertQueueProcessing.h"
#include "QueueTestFolder.h"
#include "TXTools/files/FileOperations.h"

namespace {

// Queues events for one user, flushes them to disk and drains the folder with recording handlers
// in place of the real ones. Processing claims a file by renaming it, runs the handler for its
// event and leaves the claimed file in the folder; the next flush stands for the commit and
// deletes it. Most tests therefore go through queue, flush, process and flush again, and compare
// the recorded lines in order. The user number also appears as a literal in the paths of
// hand-written files, so both have to change together.
constexpr uint32_t kUser = 11;

// Handlers are plain function pointers without a context argument, so what they saw has to be
// collected in a global.
std::vector<std::string> g_handled;
// When set, the slot handlers still record the event but return 0, which means they did not take
// it.
bool g_declineAll = false;

std::string Describe(int slot, const HInternalAlertData& alert)
{
    return std::to_string(slot) + "|" + alert.AppName + "|" + alert.Event + "|" + alert.OID;
}

// One instance per slot, so the recorded line tells which slot was called. A subject of "throw"
// fails before recording, so such an event leaves no trace in g_handled.
template <int Slot>
int RecordSlot(const HInternalAlertData& alert)
{
    if (alert.Subject == "throw")
        throw std::runtime_error("handler failed");
    g_handled.push_back(Describe(Slot, alert));
    return g_declineAll ? 0 : 1;
}

// Indexed directly by the number from GetAlertHandlerSlot; the null entry at 0 keeps slot 1 at
// index 1.
constexpr HAlertHandler kSlotHandlers[] = {nullptr,        &RecordSlot<1>, &RecordSlot<2>, &RecordSlot<3>, &RecordSlot<4>,
                                           &RecordSlot<5>, &RecordSlot<6>, &RecordSlot<7>, &RecordSlot<8>};

// Stands in for the default step that stores an alert. It ignores g_declineAll and always reports
// the event as taken.
int StoreDefault(const HInternalAlertData& alert)
{
    g_handled.push_back("store|" + alert.AppName + "|" + alert.OID);
    return 1;
}

int RemoveDefault(const HInternalAlertData& alert)
{
    g_handled.push_back("remove|" + alert.AppName + "|" + alert.OID);
    return 1;
}

// Swaps the process-wide handler table and hooks for recording ones and puts the old ones back
// afterwards, so other tests in the same process are not affected.
class AlertQueueProcessingTest : public QueueTestFolder {
protected:
    void SetUp() override
    {
        QueueTestFolder::SetUp();
        for (const char* group : kAlertGroups)
            for (int kind = 0; kind < 19; ++kind) {
                // Saved before being overwritten, in group and then kind order; TearDown relies on
                // that order.
                saved.push_back(FindAlertHandler(group, kind));
                RegisterAlertHandler(group, kind, kSlotHandlers[GetAlertHandlerSlot(kind)]);
            }
        savedHooks = GetAlertProcessingHooks();
        // Empty hooks mean no default step and no closing of stores unless a test sets them.
        GetAlertProcessingHooks() = {};
        g_handled.clear();
        g_declineAll = false;
    }
    void TearDown() override
    {
        // Walks the saved handlers with the same nested loops as SetUp; a different order would
        // restore handlers to the wrong group or kind.
        size_t index = 0;
        for (const char* group : kAlertGroups)
            for (int kind = 0; kind < 19; ++kind)
                RegisterAlertHandler(group, kind, saved[index++]);
        GetAlertProcessingHooks() = savedHooks;
        QueueTestFolder::TearDown();
    }

    // Only puts the event on the waiting list; a flush has to follow before Process can find a
    // file. A failed assertion returns from this helper, not from the calling test.
    static void Queue(int kind, const char* app, const char* key, const char* oid, int subtype = 0,
                      const char* subject = "件名")
    {
        ASSERT_TRUE(HAlertLogic::QueueAlertEvent(kind, subtype, Alert(app, key, oid, subject), {kUser}));
    }
    // Returns only what this call handled, since the record is cleared first. The close flag is
    // always false here, and an exception from a handler passes through to the caller.
    static std::vector<std::string> Process(const char* group = nullptr, uint32_t key = 0)
    {
        g_handled.clear();
        ProcessUserAlertQueue(kUser, group, false, key);
        return g_handled;
    }

    std::vector<HAlertHandler> saved;
    HAlertProcessingHooks savedHooks;
};

TEST_F(AlertQueueProcessingTest, GroupsAreReadInTheirOrderEachKindByItsSlot)
{
    // Queued out of order on purpose. The drain goes Message, Mention, Calendar, Library,
    // SimpleReply, and inside Message it goes create, add, modify, delete, that is kinds 0, 3, 1,
    // 2.
    Queue(15, "SimpleReply", "", "1");
    Queue(14, "SimpleReply", "", "2");
    Queue(9, "Library", "7", "3");
    Queue(12, "Library", "7", "4", 4);
    Queue(18, "Library", "7", "5");
    Queue(6, "Calendar", "", "6");
    Queue(8, "Calendar", "", "7");
    Queue(4, "Calendar", "", "8");
    Queue(17, "Mention", "", "9");
    Queue(16, "Mention", "", "10");
    Queue(2, "Message", "1", "11");
    Queue(1, "Message", "1", "12", 1);
    Queue(3, "Message", "1", "13", 3);
    Queue(0, "Message", "1", "14");
    FlushAlertQueue(true);
    EXPECT_EQ(Process(), (std::vector<std::string>{
                             "1|Message|create|14", "4|Message|out|13", "2|Message|follow|12", "3|Message|delete|11",
                             "1|Mention|add|10", "3|Mention|delete|9", "1|Calendar|event_entry|8",
                             "5|Calendar|event_fix|6", "6|Calendar|event_terminate|7", "1|Library|add|3",
                             "7|Library|modify|4", "8|Library|remind|5", "3|SimpleReply|delete|1",
                             "1|SimpleReply|add|2"}));
    // Handled files wait, claimed, for the flush after the commit.
    EXPECT_EQ(Names(QueueFolder(kUser)).size(), 14U);
    // A second read before the flush must not take files this process has already claimed.
    EXPECT_TRUE(Process().empty());
    FlushAlertQueue(true);
    EXPECT_TRUE(Names(QueueFolder(kUser)).empty());
}

TEST_F(AlertQueueProcessingTest, GroupNameIgnoresCaseAndAnUnknownNameReadsNothing)
{
    Queue(0, "Message", "", "1");
    Queue(4, "Calendar", "", "2");
    FlushAlertQueue(true);
    // An unknown group must leave both files unclaimed, otherwise the next two reads would find
    // nothing.
    EXPECT_TRUE(Process("Nothing").empty());
    EXPECT_EQ(Process("message"), std::vector<std::string>{"1|Message|create|1"});
    EXPECT_EQ(Process("CALENDAR"), std::vector<std::string>{"1|Calendar|event_entry|2"});
}

TEST_F(AlertQueueProcessingTest, HandlerIsChosenByTheEventsApplicationNotByTheFileName)
{
    // Combines the create kind with an application other than Message, giving the file
    // "c-Calendar-5.msg"; it must still be handled as a Calendar event.
    Queue(0, "Calendar", "", "5");
    FlushAlertQueue(true);
    EXPECT_EQ(Process(), std::vector<std::string>{"1|Calendar|create|5"});
}

TEST_F(AlertQueueProcessingTest, OneCallHandlesAtMostOneHundredFiles)
{
    // With the Calendar event there are 151 files: the first call takes 100 messages, and the
    // second takes the other 50 and then the Calendar event.
    for (int oid = 1; oid <= 150; ++oid)
        Queue(0, "Message", "", std::to_string(oid).c_str());
    Queue(4, "Calendar", "", "999");
    FlushAlertQueue(true);
    const std::vector<std::string> first = Process();
    EXPECT_EQ(first.size(), 100U);
    // The limit covers the whole call and not each group, so the later Calendar group gets no
    // turn.
    EXPECT_EQ(std::count(first.begin(), first.end(), "1|Calendar|event_entry|999"), 0);
    FlushAlertQueue(true);
    EXPECT_EQ(Names(QueueFolder(kUser)).size(), 51U);
    const std::vector<std::string> second = Process();
    EXPECT_EQ(second.size(), 51U);
    EXPECT_EQ(second.back(), "1|Calendar|event_entry|999");
    FlushAlertQueue(true);
    EXPECT_TRUE(Names(QueueFolder(kUser)).empty());
}

TEST_F(AlertQueueProcessingTest, DatabaseKeyNarrowsANamedLibraryGroup)
{
    // The file belongs to database 7. A key of 8 skips it when the Library group is named, 0 means
    // no narrowing, and without a group name the key has no effect.
    const struct {
        const char* group;
        uint32_t key;
        bool handled;
    } cases[] = {{"Library", 8, false}, {"Library", 7, true}, {"Library", 0, true}, {nullptr, 8, true}};
    for (const auto& c : cases) {
        Queue(9, "Library", "7", "100");
        FlushAlertQueue(true);
        EXPECT_EQ(Process(c.group, c.key).size(), c.handled ? 1U : 0U) << (c.group ? c.group : "all") << c.key;
        FlushAlertQueue(true);
        // The flush deletes only handled files, so a skipped one must still be there.
        EXPECT_EQ(Names(QueueFolder(kUser)).empty(), c.handled);
        // Each case starts without a folder; queuing makes it again.
        std::filesystem::remove_all(QueueFolder(kUser));
    }
}

TEST_F(AlertQueueProcessingTest, LibraryFilesAreReadOneDatabaseAtATime)
{
    // Database 3 is finished before 9, and adds come before modifies within each. Reading all adds
    // first would give 2, 4, 3, 1 instead of 2, 3, 4, 1.
    Queue(10, "Library", "9", "1");
    Queue(9, "Library", "3", "2");
    Queue(10, "Library", "3", "3");
    Queue(9, "Library", "9", "4");
    FlushAlertQueue(true);
    EXPECT_EQ(Process(), (std::vector<std::string>{"1|Library|add|2", "2|Library|modify|3", "1|Library|add|4",
                                                   "2|Library|modify|1"}));
}

TEST_F(AlertQueueProcessingTest, CloseFlagClosesTheScheduleStoreAndEachDatabaseAfterItsEvents)
{
    GetAlertProcessingHooks().closeScheduleStore = [] { g_handled.push_back("close schedule"); };
    GetAlertProcessingHooks().closeDatabaseStore = [](uint32_t key) {
        g_handled.push_back("close " + std::to_string(key));
    };
    Queue(9, "Library", "9", "1");
    Queue(9, "Library", "3", "2");
    Queue(4, "Calendar", "", "3");
    FlushAlertQueue(true);
    // Calls the drain directly because Process never passes the close flag, so the record has to
    // be cleared here.
    g_handled.clear();
    ProcessUserAlertQueue(kUser, nullptr, true, 0);
    // Each close follows the last event of its store: the schedule store closes before Library
    // starts, and database 3 closes before the first event of database 9.
    EXPECT_EQ(g_handled, (std::vector<std::string>{"1|Calendar|event_entry|3", "close schedule", "1|Library|add|2",
                                                   "close 3", "1|Library|add|1", "close 9"}));
    EXPECT_EQ(Process(), std::vector<std::string>{}) << "without the close flag nothing is closed";
}

TEST_F(AlertQueueProcessingTest, DamagedFilesAreMovedAsideCountedAndNeverHandled)
{
    const std::string folder = QueueFolder(kUser);
    Queue(0, "Message", "", "1");
    FlushAlertQueue(true);
    // Ten lines after the header, short of the 16 fixed fields a record needs.
    std::string tenLines = "# coding: utf-8\r\n";
    for (int line = 0; line < 10; ++line)
        tenLines += "1\r\n";
    // Has all 16 lines, but the eighth, where a normal record holds its creation time, is 0.
    std::string noTime = "# coding: utf-8\r\ncreate\r\nMessage\r\n\r\n\r\n2\r\n3\r\nx\r\n0\r\n";
    for (int line = 8; line < 16; ++line)
        noTime += "1\r\n";
    scratch.Write("tx5/data/notify/11/a-Message-2.msg", tenLines);
    scratch.Write("tx5/data/notify/11/a-Message-3.msg", noTime);
    EXPECT_EQ(Process(), std::vector<std::string>{"1|Message|create|1"});
    FlushAlertQueue(true);
    EXPECT_TRUE(Names(folder).empty());
    const std::vector<std::string> aside = Names(DamagedFolder(kUser));
    ASSERT_EQ(aside.size(), 2U);
    // The old name stays as the prefix and a suffix follows it, so only the start can be compared.
    EXPECT_EQ(aside[0].rfind("a-Message-2.msg.", 0), 0U);
    EXPECT_EQ(aside[1].rfind("a-Message-3.msg.", 0), 0U);
    // The file is moved, not rewritten, so its bytes are unchanged.
    EXPECT_EQ(ScratchDirectory::Read(DamagedFolder(kUser) + aside[0]), tenLines);
}

TEST_F(AlertQueueProcessingTest, DamagedFilesCountTowardsTheLimit)
{
    std::filesystem::create_directories(QueueFolder(kUser));
    // Create files are read before add files, so these 100 use up the whole first call and the
    // good event waits for the second.
    for (int oid = 0; oid < 100; ++oid)
        scratch.Write("tx5/data/notify/11/c-Message-" + std::to_string(oid) + ".msg", "# coding: utf-8\r\nx\r\n");
    Queue(3, "Message", "", "good");
    FlushAlertQueue(true);
    EXPECT_TRUE(Process().empty());
    EXPECT_EQ(Process(), std::vector<std::string>{"4|Message|add|good"});
}

TEST_F(AlertQueueProcessingTest, FailingHandlerMovesItsFileAsideAndTheNextReadGoesOn)
{
    Queue(0, "Message", "", "1");
    Queue(0, "Message", "", "2", 0, "throw");
    Queue(0, "Message", "", "3");
    FlushAlertQueue(true);
    // The exception reaches the caller, but the file that caused it has already been moved aside
    // by then.
    EXPECT_THROW(Process(), std::runtime_error);
    // The failed request never commits: its claims go back at its end.
    GetAlertManager().RestoreClaims();
    GetAlertManager().Flush(true);
    // Event 1 was handled before the failure, yet its file returns because nothing was committed;
    // it is handled a second time below.
    EXPECT_EQ(Names(QueueFolder(kUser)), (std::vector<std::string>{"c-Message-1.msg", "c-Message-3.msg"}));
    ASSERT_EQ(Names(DamagedFolder(kUser)).size(), 1U);
    EXPECT_EQ(Process(), (std::vector<std::string>{"1|Message|create|1", "1|Message|create|3"}));
}

TEST_F(AlertQueueProcessingTest, EventsNoHandlerTakesGoToTheDefaultStepOrStay)
{
    // No recording handler exists for Report or WorkFlow, so these two go straight to the default
    // step, while the Calendar event gets there only after its handler declines.
    Queue(0, "Report", "", "1");
    Queue(2, "WorkFlow", "", "2");
    Queue(6, "Calendar", "", "3");
    FlushAlertQueue(true);
    g_declineAll = true;
    EXPECT_EQ(Process(), std::vector<std::string>{"5|Calendar|event_fix|3"});
    FlushAlertQueue(true);
    // An event nobody took is not deleted by the flush, so it can be offered again.
    EXPECT_EQ(Names(QueueFolder(kUser)).size(), 3U) << "without a default step every file stays";

    GetAlertProcessingHooks().storeAlert = &StoreDefault;
    GetAlertProcessingHooks().removeAlertForEvent = &RemoveDefault;
    // A create goes to the store hook, while a delete and an event_fix go to the remove hook. The
    // declining handler is called before the hook.
    EXPECT_EQ(Process(), (std::vector<std::string>{"store|Report|1", "remove|WorkFlow|2", "5|Calendar|event_fix|3",
                                                   "remove|Calendar|3"}));
    FlushAlertQueue(true);
    EXPECT_TRUE(Names(QueueFolder(kUser)).empty());
}

TEST_F(AlertQueueProcessingTest, ClaimOfAProcessThatEndedIsGivenBackAndHandled)
{
    Queue(0, "Message", "", "1");
    Queue(0, "Message", "", "2");
    FlushAlertQueue(true);
    // The child claims and handles both files in its own memory, so its records never reach the
    // parent's g_handled.
    const pid_t child = StartChildProcess([] {
        ProcessUserAlertQueue(kUser, nullptr, false, 0);
        _exit(0);  // ends before its commit: no flush, no destructor
        return 0;
    });
    // Waiting first makes sure the claiming process has really ended before the parent reads the
    // folder.
    ASSERT_EQ(WaitForChildProcess(child), 0);
    const std::vector<std::string> left = Names(QueueFolder(kUser));
    ASSERT_EQ(left.size(), 2U);
    EXPECT_TRUE(HAlertManager::IsClaimName(left[0]));
    EXPECT_EQ(Process(), (std::vector<std::string>{"1|Message|create|1", "1|Message|create|2"}));
    FlushAlertQueue(true);
    EXPECT_TRUE(Names(QueueFolder(kUser)).empty());
}

TEST_F(AlertQueueProcessingTest, ClaimOfARunningProcessIsLeftAlone)
{
    std::filesystem::create_directories(QueueFolder(kUser));
    Queue(0, "Message", "", "1");
    FlushAlertQueue(true);
    // The parent process outlives this check and is not the test itself, so its number marks a
    // claim held by another running process. Number 4321 would give ".claim-4321-c-Message-1.msg".
    const std::string claim = ".claim-" + std::to_string(getppid()) + "-c-Message-1.msg";
    ASSERT_TRUE(MoveFile((QueueFolder(kUser) + "c-Message-1.msg").c_str(), (QueueFolder(kUser) + claim).c_str(), true));
    EXPECT_TRUE(Process().empty());
    EXPECT_EQ(Names(QueueFolder(kUser)), std::vector<std::string>{claim});
}

TEST_F(AlertQueueProcessingTest, EventHandledInTheRequestThatRaisedItIsNotWrittenAgain)
{
    Queue(0, "Message", "", "1");
    // Keeps the write on the list, as in a request that flushes and then drains its own event.
    FlushAlertQueue(false);
    EXPECT_EQ(Process("Message").size(), 1U);
    // Without dropping the handled event from the waiting list, this flush would write the file
    // again and the event would be handled twice.
    FlushAlertQueue(false);
    EXPECT_TRUE(Names(QueueFolder(kUser)).empty());
    EXPECT_TRUE(Process().empty());
}

TEST_F(AlertQueueProcessingTest, MissingFolderReadsNothing)
{
    EXPECT_TRUE(Process().empty());
    std::vector<std::string> names;
    // The scan reports a missing folder as false, while the drain above treats it as an empty
    // queue.
    EXPECT_FALSE(HAlertLogic::ScanQueueFiles(QueueFolder(kUser), 0, names));
    Queue(0, "Message", "", "1");
    FlushAlertQueue(true);
    EXPECT_TRUE(HAlertLogic::ScanQueueFiles(QueueFolder(kUser), 0, names));
    EXPECT_EQ(names, std::vector<std::string>{"c-Message-1.msg"});
    // The folder exists now, so false comes from kind 19 being out of range.
    EXPECT_FALSE(HAlertLogic::ScanQueueFiles(QueueFolder(kUser), 19, names));
}

} // namespace
