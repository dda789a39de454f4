// Message read status on real message stores and a real file folder: the
// status folders of both stores, the name rule, reads from "ReadTimes" and
// from the files, confirmations, merges, the page scripts' reader list and
// its orders, the services as the program binds them (two users in one
// process each see only their own message's readers), and sixteen processes
// marking messages read and unread at once.
#include "QVObject/notify/HMessageStatusFileManager.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "CLibraryLocalTime.h"
#include "ChildProcesses.h"
#include "TXTools/process/HException.h"
#include "ThrownCode.h"
#include "message/MessageStoreFixture.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/MessageFollowHooks.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageMaintenance.h"
#include "QVObject/message/MessageReadState.h"
#include "QVObject/notify/MessageReadStatus.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Ids are unsigned in the tests while HValue holds a signed int, hence the cast. The ids used here
// are small enough to pass through it unchanged.
HValue User(uint32_t id)
{
    HValue value;
    value.SetInt(static_cast<int32_t>(id));
    return value;
}

// Fixture with a real message store and a real status folder, logged in as Alice. The managers and
// the hook tables under test are shared by the whole process, so they are put back to a known
// state around each test; otherwise one test's queued files, loaded readers or bound services
// would reach the next.
class MessageStatusTest : public MessageStoreTest {
protected:
    MessageStatusTest()
    {
        // Puts the status files below the scratch folder. Folder() and Touch() spell out the same
        // "tx5/file" prefix, so the three must change together.
        system->fileDirectory = scratch / "tx5/file";
        LogIn("Alice");
        alice = UserID("Alice");
        bob = UserID("Bob");
        carol = UserID("Carol");
        Reset();
    }
    ~MessageStatusTest() override
    {
        // Some tests call BindMessageStatusServices(), which fills the hook tables. Assigning
        // default-constructed tables unbinds them again.
        Reset();
        GetMessageHooks() = MessageHooks();
        GetMessageFollowHooks() = MessageFollowHooks();
    }

    // Works on both process-wide instances, since either may carry state over. The order
    // properties are reset separately: an empty "Sort" gives back the list's own order, and
    // "Reverse" 0 its direction.
    static void Reset()
    {
        for (HMessageStatusFileManager* manager :
             {&HMessageStatusFileManager::GetInstance(), &HMessageStatusFileManager::GetSnapshotInstance()}) {
            manager->Clear();
            manager->UnloadReaders();
            manager->SetProperty("Sort", HValue());
            manager->SetProperty("Reverse", 0);
        }
    }

    // A message of the "Message" store from the login user that asks for
    // confirmation.
    HObject* Confirmed(const std::vector<uint32_t>& receivers)
    {
        // Created without receivers; the ids are then added to "UIDs" directly. That lets a test
        // use plain numbers such as 40 as receivers beside the three users looked up above.
        HObject* message = NewStoreMessage({});
        auto* uids = InterfaceOf<HVector>(message->GetObject("UIDs"));
        for (uint32_t id : receivers)
            uids->Add(User(id));
        // The record's presence is what makes the message one with a reader list. A message
        // without it is turned down by MergeStatusFiles(), LoadReaders() and SetRead(), as
        // MissingListsAreAnsweredAsTheRulesSay checks.
        GetChildObject(message, "ReadTimes", IFACE_RECORD, "Record");
        return message;
    }
    // Callers use the result unchecked, so pass only messages that have the record: those from
    // Confirmed() or those given it by hand.
    static HRecord* ReadTimes(HObject* message) { return InterfaceOf<HRecord>(message->GetObject("ReadTimes")); }
    // Fits the ordinary store only, where the folder is Message/<id>. Messages of the distributed
    // store lie under Message/Confirmed/<dbid>/<id>, and their test builds that path itself.
    std::string Folder(HObject* message) const
    {
        return scratch / ("tx5/file/Message/" + std::to_string(message->GetID()));
    }
    void Touch(HObject* message, const std::string& name) const
    {
        // A new message has no folder yet. create_directories() accepts one that is already there,
        // so Touch() can be called repeatedly for a message.
        std::filesystem::create_directories(Folder(message));
        // The content stays empty because the name carries the user and, optionally, the time of
        // reading. Without a time in the name, the file's own time counts.
        scratch.Write("tx5/file/Message/" + std::to_string(message->GetID()) + "/" + name, "");
    }
    std::set<std::string> Names(HObject* message) const
    {
        std::set<std::string> names;
        // With the error code, a folder that doesn't exist gives an empty walk instead of an
        // exception. An empty set therefore means "no files" or "no folder"; tests that care about
        // the difference ask std::filesystem::exists().
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(Folder(message), error))
            names.insert(entry.path().filename().string());
        return names;
    }
    // "uid:time" of each entry in iteration order ("-" for no time).
    static std::string Walk(HMessageStatusFileManager& manager)
    {
        std::string text;
        for (HIterator* walk = manager.GetIterator(); walk->HasNext();) {
            HObject* entry = walk->GetNext();
            // Empty for someone in the list who hasn't read the message. Each entry is followed by
            // a space, so expected strings end with one too.
            const HValue* time = entry->GetProperty("timestamp");
            text += std::to_string(entry->GetProperty("UID")->GetInt()) + ":" +
                    (time->IsEmpty() ? std::string("-") : std::to_string(time->GetTimeStamp())) + " ";
        }
        return text;
    }

    // A reference to the process-wide instance, not a manager of the fixture's own. The bound
    // services work on the same object, which is why tests can inspect it after calling them.
    HMessageStatusFileManager& files = HMessageStatusFileManager::GetInstance();
    uint32_t alice = 0;
    uint32_t bob = 0;
    uint32_t carol = 0;
};

TEST_F(MessageStatusTest, EachStoreKeepsItsStatusFolder)
{
    // The ordinary store ignores the second number: 0 and 7 both lead to Message/345. The
    // distributed store makes it a folder level, and an empty value leaves that level out. Message
    // id 0 has no folder at all, written here as "".
    const struct {
        HMessageStatusKey key;
        const char* folder;
    } cases[] = {
        {HMessageStatusKey::Of(0, 0, 345), "Message/345"},
        {HMessageStatusKey::Of(0, 7, 345), "Message/345"},
        {HMessageStatusKey::Of(1, 7, 345), "Message/Confirmed/7/345"},
        {HMessageStatusKey{true, HValue(), 345}, "Message/Confirmed/345"},
        {HMessageStatusKey::Of(1, 7, 0), ""},
    };
    for (const auto& c : cases) {
        std::string path;
        const HServerFileItem folder = c.key.MakeFolder();
        if (!*c.folder) {
            EXPECT_TRUE(folder.IsEmpty());
            continue;
        }
        ASSERT_TRUE(folder.MakeFolderPath("files", path, false));
        EXPECT_EQ(path, std::string("files/") + c.folder);
    }
    int32_t dbid = 0;
    // A key taken from a live distributed message must lead to the same folder as one built from
    // its numbers.
    const uint32_t id = Send({"Bob"}, dbid);
    std::string path;
    ASSERT_TRUE(HMessageStatusKey::Of(GetDistributedMessage(dbid, id)).MakeFolder().MakeFolderPath("f", path, false));
    EXPECT_EQ(path, "f/Message/Confirmed/" + std::to_string(dbid) + "/" + std::to_string(id));
}

TEST_F(MessageStatusTest, TheNameRuleReadsAUserIdAndALocalTime)
{
    // A name is a user id, alone or followed by a dot and a full 14-digit time; text after the
    // time is ignored, as in ".tmp". A dot with a missing or short time fails the whole name
    // instead of counting as "no time". An id too large for 32 bits and a month 13 fail as well,
    // while user 0 parses and is left for the merge to refuse.
    const struct {
        const char* name;
        bool parses;
        int32_t user = 0;
        bool hasTime = false;
    } cases[] = {
        {"12", true, 12, false},          {"12.20230226123456", true, 12, true},
        {"0012.20230226123456", true, 12, true}, {"12.20230226123456.tmp", true, 12, true},
        {"0.20230226123456", true, 0, true},     {"12.abc", false},
        {"12.2023", false},               {"12.", false},
        {".20230226123456", false},       {"abc", false},
        {"99999999999", false},           {"12.20231326123456", false},
    };
    for (const auto& c : cases) {
        HStatusFileName name;
        ASSERT_EQ(name.Parse(c.name), c.parses) << c.name;
        if (!c.parses)
            continue;
        EXPECT_EQ(name.userID, c.user) << c.name;
        EXPECT_EQ(name.hasTime, c.hasTime) << c.name;
        if (c.hasTime) {
            EXPECT_EQ(name.time, CLibraryLocalStamp(2023, 2, 26, 12, 34, 56)) << c.name;
        }
    }
    // The opposite direction: the name written for a user and time is one that Parse() reads back
    // to the same values.
    EXPECT_EQ(HMessageStatusFileManager::MakeTimeName(12, CLibraryLocalStamp(2023, 2, 26, 12, 34, 56)), "12.20230226123456");
}

TEST_F(MessageStatusTest, AReaderIsFoundInReadTimesOrByAFile)
{
    HObject* message = Confirmed({bob, carol, 40, 41});
    const HMessageStatusKey key = HMessageStatusKey::Of(message);
    Touch(message, std::to_string(bob));                          // read when the file was made
    Touch(message, std::to_string(carol) + ".20230226123456");   // read at the named time
    // This name and the next start with a receiver's id but don't parse, so neither 40 nor 41
    // counts as having read.
    Touch(message, "40.abc");
    Touch(message, "41.2023");
    // Alice has no file, so her answer can come only from the record. User 42 below has neither a
    // file nor an entry.
    ReadTimes(message)->SetValue(alice, HValue().SetTimeStamp(1000));

    const struct {
        uint32_t user;
        bool read;
        int32_t time;  // -1: about now
    } cases[] = {
        {alice, true, 1000}, {bob, true, -1}, {carol, true, CLibraryLocalStamp(2023, 2, 26, 12, 34, 56)},
        {40, false, 0},      {41, false, 0},  {42, false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(files.IsRead(ReadTimes(message), key, c.user), c.read) << c.user;
        // A fresh value for each user, so that a time left from the previous case can't hide a
        // missing answer.
        HValue time;
        files.GetReadTime(time, ReadTimes(message), key, User(c.user));
        if (!c.read) {
            EXPECT_TRUE(time.IsEmpty()) << c.user;
        } else if (c.time < 0) {
            // Bob's file has no time in its name, so its own file time is returned. The five
            // seconds allow for the delay between making the file and this check.
            EXPECT_NEAR(time.GetTimeStamp(), ::time(nullptr), 5) << c.user;
        } else {
            EXPECT_EQ(time.GetTimeStamp(), c.time) << c.user;
        }
    }
    // With no record passed, only files count: Alice, who was read a moment ago through
    // "ReadTimes", is now unread.
    EXPECT_FALSE(files.IsRead(nullptr, key, alice));
    EXPECT_FALSE(files.IsRead(nullptr, HMessageStatusKey::Of(0, 0, message->GetID() + 1), bob));
}

TEST_F(MessageStatusTest, AConfirmationIsAFileAtTheFlushAndIsNotMadeTwice)
{
    HObject* message = Confirmed({bob});
    const HMessageStatusKey key = HMessageStatusKey::Of(message);
    const int32_t at = CLibraryLocalStamp(2023, 2, 26, 12, 34, 56);
    // Marking only queues the file. Until Flush() the folder is unchanged, and IsRead() answers
    // from the folder.
    files.MarkReadByFile(key, bob, at);
    EXPECT_TRUE(files.HasPending());
    EXPECT_FALSE(files.IsRead(nullptr, key, bob));  // nothing before the flush
    files.Flush();
    EXPECT_EQ(Names(message), std::set<std::string>{std::to_string(bob) + ".20230226123456"});
    // Bob's file already exists, so a confirmation a minute later queues nothing and the first
    // time stands.
    files.MarkReadByFile(key, bob, at + 60);
    EXPECT_FALSE(files.HasPending());
    // A confirmation lives in its file alone; the message's record and "ReaderCount" change only
    // when the files are merged.
    EXPECT_EQ(ReadTimes(message)->GetValueCount(), 0);
    EXPECT_EQ(message->GetProperty("ReaderCount")->GetInt(), 0);

    // Takes the time the file was named with, and like marking it has its effect at the flush.
    files.RemoveStatusFile(message, bob, at);
    files.Flush();
    EXPECT_TRUE(Names(message).empty());
    EXPECT_FALSE(files.IsRead(nullptr, key, bob));
}

TEST_F(MessageStatusTest, AMergeFoldsTheReadersFilesAndLeavesTheOthers)
{
    HObject* message = Confirmed({bob, carol});
    Touch(message, std::to_string(bob) + ".20230226123456");
    Touch(message, std::to_string(bob) + ".20230227080000");  // a second request of Bob's
    Touch(message, "0" + std::to_string(carol));              // leading zero: still Carol
    Touch(message, "0.20230226123456");
    Touch(message, "-5.20230226123456");
    Touch(message, "junk");
    // Of Bob's two files, the earlier time is kept, and he counts as one reader. Carol's file has
    // no time in its name, so its file time is used.
    ASSERT_TRUE(files.MergeStatusFiles(message));
    EXPECT_EQ(ReadTimes(message)->GetValue(bob)->GetTimeStamp(), CLibraryLocalStamp(2023, 2, 26, 12, 34, 56));
    EXPECT_NEAR(ReadTimes(message)->GetValue(carol)->GetTimeStamp(), time(nullptr), 5);
    EXPECT_EQ(ReadTimes(message)->GetValueCount(), 2);
    EXPECT_EQ(message->GetProperty("ReaderCount")->GetInt(), 2);
    // The merge has already changed the message, but the merged files go only now. Names that
    // yield no valid reader stay: user 0, a negative id and plain text.
    files.Flush();
    EXPECT_EQ(Names(message), (std::set<std::string>{"0.20230226123456", "-5.20230226123456", "junk"}));

    // A folder of unreadable names alone: nothing merged, nothing removed.
    files.Flush();
    // Bob's and Carol's files are gone by now. The second merge must keep the count of 2 from the
    // record and not recount from the files that remain.
    ASSERT_TRUE(files.MergeStatusFiles(message));
    files.Flush();
    EXPECT_EQ(Names(message).size(), 3u);
    EXPECT_EQ(message->GetProperty("ReaderCount")->GetInt(), 2);
}

// One manager merges message after message: each merge reads its own folder.
TEST_F(MessageStatusTest, EachMergeReadsTheFolderOfItsMessage)
{
    HObject* first = Confirmed({bob, carol});
    HObject* second = Confirmed({bob, carol});
    Touch(first, std::to_string(bob));
    Touch(second, std::to_string(carol));
    // No flush between the two merges, so the first one's work is still queued. If its listing
    // were reused, Bob would appear in the second message and its count would be 2.
    ASSERT_TRUE(files.MergeStatusFiles(first));
    ASSERT_TRUE(files.MergeStatusFiles(second));
    EXPECT_TRUE(ReadTimes(second)->GetValue(bob)->IsEmpty());
    EXPECT_FALSE(ReadTimes(second)->GetValue(carol)->IsEmpty());
    EXPECT_EQ(second->GetProperty("ReaderCount")->GetInt(), 1);
    files.Flush();
    EXPECT_TRUE(Names(first).empty());
    EXPECT_TRUE(Names(second).empty());
}

TEST_F(MessageStatusTest, AMergeOfAnEmptyFolderRemovesIt)
{
    HObject* message = Confirmed({bob});
    std::filesystem::create_directories(Folder(message));
    ASSERT_TRUE(files.MergeStatusFiles(message));
    files.Flush();
    // Names() would be empty whether or not the folder was removed, so its existence is checked
    // directly.
    EXPECT_FALSE(std::filesystem::exists(Folder(message)));
}

TEST_F(MessageStatusTest, MissingListsAreAnsweredAsTheRulesSay)
{
    // Made without "ReadTimes": each call answers with false or 0 and doesn't throw.
    HObject* plain = NewStoreMessage({bob});
    EXPECT_FALSE(files.MergeStatusFiles(plain));
    EXPECT_FALSE(files.LoadReaders(plain));
    EXPECT_EQ(files.SetRead(plain, User(bob), HValue().SetTimeStamp(5)), 0);
    EXPECT_EQ(files.CountReaders(plain), 0);
    HObject* noReceivers = Confirmed({bob});
    // The opposite gap: the record is there but the receivers are missing. Merging and loading
    // then throw code 101, while counting still answers 0.
    noReceivers->RemoveObject("UIDs");
    EXPECT_EQ(ThrownCode<HServerException>([&] { files.MergeStatusFiles(noReceivers); }), 101);
    EXPECT_EQ(ThrownCode<HServerException>([&] { files.LoadReaders(noReceivers); }), 101);
    EXPECT_EQ(files.CountReaders(noReceivers), 0);
}

TEST_F(MessageStatusTest, SetReadCountsAReaderOnce)
{
    HObject* message = Confirmed({bob, carol});
    EXPECT_EQ(files.SetRead(message, User(bob), HValue().SetTimeStamp(100)), 1);
    EXPECT_EQ(files.SetRead(message, User(carol), HValue().SetTimeStamp(200)), 2);
    // A repeated mark changes nothing: Bob keeps time 100. The result is 1 here although two
    // readers are recorded, so don't take the return value for the reader count.
    EXPECT_EQ(files.SetRead(message, User(bob), HValue().SetTimeStamp(300)), 1);
    EXPECT_EQ(ReadTimes(message)->GetValue(bob)->GetTimeStamp(), 100);
    Touch(message, "40");
    // User 40 counts as read through the file, so nothing is added to the record and "ReaderCount"
    // stays at 2.
    EXPECT_EQ(files.SetRead(message, User(40), HValue().SetTimeStamp(400)), 1);  // read by file
    EXPECT_EQ(message->GetProperty("ReaderCount")->GetInt(), 2);
}

TEST_F(MessageStatusTest, TheReaderListPutsTheWriterFirstAndSortsNewestFirst)
{
    HObject* message = Confirmed({bob, carol, 40, 41});  // Alice writes, and is no receiver
    ReadTimes(message)->SetValue(alice, HValue().SetTimeStamp(50));
    ReadTimes(message)->SetValue(bob, HValue().SetTimeStamp(100));
    Touch(message, "41.20230226123456");
    const int32_t late = CLibraryLocalStamp(2023, 2, 26, 12, 34, 56);

    // Three before loading: Alice and Bob from the record, 41 from the file. Once the list is
    // loaded, the same call counts that list, where the writer's entry carries no time, which
    // leaves two.
    EXPECT_EQ(files.CountReaders(message), 3);  // the writer counts here
    ASSERT_TRUE(files.LoadReaders(message));
    EXPECT_EQ(files.CountReaders(message), 2);  // and not in the loaded list
    // The writer plus four receivers, whether or not they have read.
    EXPECT_EQ(files.GetProperty("Size")->GetInt(), 5);
    const std::string a = std::to_string(alice), b = std::to_string(bob), c = std::to_string(carol);
    const std::string stamp = std::to_string(late);
    // Unsorted, the writer comes first and the receivers follow in "UIDs" order. Alice shows "-"
    // despite her entry of 50 in the record.
    EXPECT_EQ(Walk(files), a + ":- " + b + ":100 " + c + ":- 40:- 41:" + stamp + " ");
    files.SetProperty("Reverse", 1);
    EXPECT_EQ(Walk(files), "41:" + stamp + " 40:- " + c + ":- " + b + ":100 " + a + ":- ");
    files.SetProperty("Reverse", 0);
    files.SetProperty("Sort", HValue().SetString("timestamp"));
    // Newest first: the 2023 stamp, then 100. Entries without a time come last and keep their list
    // order among themselves.
    EXPECT_EQ(Walk(files), "41:" + stamp + " " + b + ":100 " + a + ":- " + c + ":- 40:- ");
    // Reversing turns the whole sorted list around, so the entries without a time now lead.
    files.SetProperty("Reverse", HValue().SetInt(1));
    EXPECT_EQ(Walk(files), "40:- " + c + ":- " + a + ":- " + b + ":100 41:" + stamp + " ");

    HObject* first = files.GetIterator()->GetNext();
    // "Index" is the position in the unsorted list, counted from zero, not the place in the
    // current walk. User 40 now comes first but keeps 3, after Alice 0, Bob 1 and Carol 2.
    EXPECT_EQ(first->GetProperty("Index")->GetInt(), 3);
    EXPECT_TRUE(first->GetProperty("Other")->IsEmpty());
    EXPECT_EQ(files.GetInterface(IFACE_COLLECTION), static_cast<HCollection*>(&files));
    EXPECT_EQ(files.GetInterface(IFACE_TARGET), nullptr);
}

// The process-wide list is loaded per message: the second user in the same
// process gets the readers of the message asked for, never those of the
// message the first user loaded, and nothing of a message not theirs.
TEST_F(MessageStatusTest, TwoUsersInOneProcessSeeOnlyTheirOwnMessagesReaders)
{
    BindMessageStatusServices();
    HObject* first = Confirmed({bob});  // Alice to Bob
    ReadTimes(first)->SetValue(bob, HValue().SetTimeStamp(100));
    // The ids are kept because everything after the next logins asks by id; the message pointers
    // aren't used again.
    const uint32_t firstID = first->GetID();
    LogIn("Carol");
    HObject* second = Confirmed({alice});  // Carol to Alice
    const uint32_t secondID = second->GetID();

    LogIn("Alice");
    HObject* status = GetReadStatus(0, firstID);
    // The service returns the shared manager itself, so walking it shows which message was loaded
    // last.
    ASSERT_EQ(status, &files);
    EXPECT_EQ(Walk(files), std::to_string(alice) + ":- " + std::to_string(bob) + ":100 ");

    LogIn("Carol");
    // Carol is neither writer nor receiver of Alice's message, so she gets no list for it.
    EXPECT_EQ(GetReadStatus(0, firstID), nullptr);
    ASSERT_EQ(GetReadStatus(0, secondID), &files);
    // Had Alice's list stayed loaded, Bob's time of 100 would show up here.
    EXPECT_EQ(Walk(files), std::to_string(carol) + ":- " + std::to_string(alice) + ":- ");
    // The count belongs to the message asked: 1 for the first message, although the second one's
    // list is the one loaded.
    EXPECT_EQ(GetStoreMessage(firstID, true)->GetProperty("GetReaderCount")->GetInt(), 1);
    EXPECT_EQ(GetStoreMessage(secondID, true)->GetProperty("GetReaderCount")->GetInt(), 0);
}

// The services as bound: a confirmation becomes a file and counts as read
// everywhere; a follow's writer is merged with the files into "ReadTimes";
// a deleted message's folder goes; the migration folds and drops a folder.
TEST_F(MessageStatusTest, TheBoundServicesKeepTheFilesAndTheMessageInStep)
{
    BindMessageStatusServices();
    HObject* message = Confirmed({bob, carol});
    const int32_t at = CLibraryLocalStamp(2023, 2, 26, 12, 34, 56);
    // The hook only queues the file; the flush hook after it writes the file, and the checks below
    // depend on that.
    GetMessageFollowHooks().recordConfirmation(message, bob, at);
    GetMessageHooks().flushMessageStatus();
    EXPECT_EQ(Names(message), std::set<std::string>{std::to_string(bob) + ".20230226123456"});
    EXPECT_EQ(GetMessageReadTime(message, bob).GetTimeStamp(), at);
    EXPECT_EQ(message->GetProperty("GetReaderCount")->GetInt(), 1);

    GetMessageFollowHooks().recordReading(message, carol, at + 10);
    // Merges both sources: Bob's time comes from his file and Carol's from the reading just
    // recorded. Bob's file disappears with the flush.
    GetMessageFollowHooks().updateMessageStatus(message);
    GetMessageHooks().flushMessageStatus();
    EXPECT_TRUE(Names(message).empty());
    EXPECT_EQ(ReadTimes(message)->GetValue(bob)->GetTimeStamp(), at);
    EXPECT_EQ(ReadTimes(message)->GetValue(carol)->GetTimeStamp(), at + 10);
    EXPECT_EQ(message->GetProperty("ReaderCount")->GetInt(), 2);

    HObject* other = Confirmed({bob});
    Touch(other, std::to_string(bob));
    // 0 selects the ordinary store. Bob's file is folded into the record, and the folder itself
    // goes at the flush.
    GetMessageHooks().convertStatusFolder(0, other->GetID());
    GetMessageHooks().flushMessageStatus();
    EXPECT_FALSE(std::filesystem::exists(Folder(other)));
    EXPECT_FALSE(ReadTimes(other)->GetValue(bob)->IsEmpty());

    Touch(message, std::to_string(carol));
    GetMessageHooks().resetMessageStatus(message);
    GetMessageFollowHooks().recordConfirmation(other, carol, at);
    // Drops what is queued, here the folder's removal and Carol's confirmation, so the flush after
    // it leaves the folder in place. The second reset, not discarded, does remove it.
    GetMessageHooks().discardMessageStatus();
    GetMessageHooks().flushMessageStatus();
    EXPECT_TRUE(std::filesystem::exists(Folder(message)));
    GetMessageHooks().resetMessageStatus(message);
    GetMessageHooks().flushMessageStatus();
    EXPECT_FALSE(std::filesystem::exists(Folder(message)));
}

// The migration over every status folder folds the files of both stores
// into their messages and drops the folders once they are flushed.
TEST_F(MessageStatusTest, TheMigrationFoldsEveryStatusFolderIntoItsMessage)
{
    BindMessageStatusServices();
    HObject* ordinary = Confirmed({bob, carol});
    Touch(ordinary, std::to_string(bob) + ".20230226123456");
    int32_t dbid = 0;
    const uint32_t id = Send({"Bob"}, dbid);
    HObject* distributed = GetDistributedMessage(dbid, id);
    // The distributed message gets its record by hand, since Confirmed() creates messages in the
    // ordinary store only.
    GetChildObject(distributed, "ReadTimes", IFACE_RECORD, "Record");
    const std::string confirmed =
        scratch / ("tx5/file/Message/Confirmed/" + std::to_string(dbid) + "/" + std::to_string(id));
    std::filesystem::create_directories(confirmed);
    scratch.Write("tx5/file/Message/Confirmed/" + std::to_string(dbid) + "/" + std::to_string(id) + "/" +
                      std::to_string(bob),
                  "");

    // One folder from each store, hence 2.
    EXPECT_EQ(CleanMessageStatusFolders(300), 2);
    EXPECT_TRUE(std::filesystem::exists(confirmed));  // until the flush
    GetMessageHooks().flushMessageStatus();
    EXPECT_FALSE(std::filesystem::exists(confirmed));
    EXPECT_FALSE(std::filesystem::exists(Folder(ordinary)));
    EXPECT_EQ(ReadTimes(ordinary)->GetValue(bob)->GetTimeStamp(), CLibraryLocalStamp(2023, 2, 26, 12, 34, 56));
    // The file's name had no time, so the check asks only that some time was stored. The message
    // is fetched again to see what its store now holds.
    EXPECT_FALSE(ReadTimes(GetDistributedMessage(dbid, id))->GetValue(bob)->IsEmpty());
    EXPECT_EQ(GetDistributedMessage(dbid, id)->GetProperty("ReaderCount")->GetInt(), 1);
}

// Sixteen request processes at once, each a receiver of the same messages,
// mark them read and unread round after round and flush as a request does;
// at the end each process's last mark must be there, and only it.
TEST_F(MessageStatusTest, SixteenProcessesMarkingReadAndUnreadAtOnceLoseNoMark)
{
    constexpr int kProcesses = 16;
    constexpr int kRounds = 20;
    // Each process marks as its own user, 100 to 115, so all of them work in the same three
    // folders but never on the same file name.
    constexpr uint32_t kFirstUser = 100;
    std::vector<uint32_t> receivers;
    for (int i = 0; i < kProcesses; ++i)
        receivers.push_back(kFirstUser + static_cast<uint32_t>(i));
    // The children reach the messages only in memory, never through the
    // store connection they share with the parent.
    std::vector<HObject*> messages;
    for (int m = 0; m < 3; ++m)
        messages.push_back(Confirmed(receivers));
    const int32_t base = CLibraryLocalStamp(2023, 2, 26, 12, 0, 0);

    // Each child reports through its return value; a false from any check or exception is meant to
    // fail the assertion in the parent.
    ASSERT_TRUE(RunChildProcessesTogether(kProcesses, [&](int index) {
        const uint32_t user = kFirstUser + static_cast<uint32_t>(index);
        HMessageStatusFileManager& manager = HMessageStatusFileManager::GetInstance();
        try {
            for (int round = 0; round < kRounds; ++round) {
                for (HObject* message : messages) {
                    const HMessageStatusKey key = HMessageStatusKey::Of(message);
                    // One second later each round, so a file name tells which round wrote it.
                    const int32_t time = base + round;
                    manager.MarkReadByFile(key, user, time);
                    manager.Flush();
                    if (!manager.IsRead(nullptr, key, user))
                        return false;
                    // Unread again in every round but the last, for the
                    // middle message also in the last.
                    if (round + 1 < kRounds || message == messages[1]) {
                        // The file must be gone before the next round: a user who already has one
                        // gets no second file, and the old time would remain.
                        manager.RemoveStatusFile(message, user, time);
                        manager.Flush();
                        if (manager.IsRead(nullptr, key, user))
                            return false;
                    }
                }
            }
        } catch (const HException&) {
            return false;
        }
        return true;
    }));
    // The last round is number 19, so its files carry 12:00:19. Any other time in a folder is a
    // mark that should have been removed.
    const std::string last = ".20230226120019";
    for (HObject* message : messages) {
        std::set<std::string> expected;
        // The middle message was also unread in the last round, so its expected set stays empty.
        if (message != messages[1])
            for (uint32_t user : receivers)
                expected.insert(std::to_string(user) + last);
        EXPECT_EQ(Names(message), expected) << message->GetID();
    }
}

} // namespace
