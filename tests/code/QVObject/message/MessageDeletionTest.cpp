// Deleting messages and bulletin threads (who may, what goes with them, the
// per-user record of deleted ids), the administrator's bulk deletion in
// portions, confirmation and read answers, clearing a user's lists, and the
// maintenance steps over status folders and follows of older releases, on
// real store files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "FollowFixture.h"
#include "QVObject/message/BulletinBoxes.h"
#include "QVObject/message/BulletinThreads.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/MessageConfirmation.h"
#include "QVObject/message/MessageDeletedIds.h"
#include "QVObject/message/MessageDeletion.h"
#include "QVObject/message/MessageFollowHooks.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageMaintenance.h"
#include "QVObject/message/OldMessageDeletion.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "TXTools/values/Clock.h"
#include "TXTools/process/HException.h"
#include "ThrownCode.h"
#include "objects/model/HCollection.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace fs = std::filesystem;

namespace {

// The bulk tests delete what was last changed before this moment. The two times below lie one day
// (86400 seconds) to either side of it.
constexpr int32_t kLimit = 1650000000;
constexpr int32_t kOld = kLimit - 86400;
constexpr int32_t kRecent = kLimit + 86400;

// Read by the hooks at the time of the call, so a test can change the answer in its middle. Both
// outlive a test, which is why the fixture's constructor resets them.
bool g_post = true;
std::set<uint32_t> g_readers;

// Ids are stored as signed integers. Lists, map keys and lookups here all go through this one
// cast, so the values compare equal.
HValue Id(uint32_t id)
{
    return HValue().SetInt(static_cast<int32_t>(id));
}

// Appends to the named list without dropping what is there or filtering duplicates. A message made
// for Bob can thus get a further participant through "UIDs".
void AddIds(HObject* object, const char* name, const std::vector<uint32_t>& ids)
{
    auto* list = InterfaceOf<HVector>(GetIdList(object, name));
    for (uint32_t id : ids)
        list->Add(Id(id));
}

void SetTime(HObject* object, const char* name, int32_t seconds)
{
    object->SetProperty(name, HValue().SetTimeStamp(seconds));
}

// Fixture for all tests below: the hooks write into `calls`, and their order there is the order in
// which the code under test reached them.
class MessageDeletionTest : public FollowTest {
protected:
    MessageDeletionTest()
    {
        g_post = true;
        g_readers.clear();
        system->fileDirectory = scratch / "files";
        MessageHooks& hooks = GetMessageHooks();
        hooks.isPostRequest = [] { return g_post; };
        hooks.resetMessageStatus = [](HObject* message) {
            calls.push_back("reset status " + std::to_string(message->GetID()));
        };
        hooks.flushMessageStatus = [] { calls.push_back("flush status"); };
        // The same recorder also serves recordConfirmation below, so a "confirm" line gives
        // message, user and time but not which of the two hooks ran.
        GetMessageFollowHooks().recordReading = [](HObject* message, uint32_t user, int32_t time) {
            calls.push_back("confirm " + std::to_string(message->GetID()) + " by " + std::to_string(user) + " at " +
                            std::to_string(time));
        };
        GetMessageFollowHooks().recordConfirmation = GetMessageFollowHooks().recordReading;
        // Ignores store, file and message and looks at the user alone: whoever is in g_readers has
        // read everything, at kOld.
        hooks.getStatusReadTime = [](int, int32_t, uint32_t, uint32_t user, HValue& time) {
            if (!g_readers.count(user))
                return false;
            time.SetTimeStamp(kOld);
            return true;
        };
    }

    // A private message of the "Message" store from Alice to Bob and Carol
    // with a cabinet file (11), an older "Files" entry, a follow with an
    // attached-file folder and a cabinet file (12), and read times.
    HObject* MessageWithEverything()
    {
        HObject* message = StoreMessage(true, "Alice", {"Bob", "Carol"});
        AddIds(message, "FileIDs", {11});
        HObject* files = GetChildObject(message, "Files", IFACE_COLLECTION, "List");
        HPersist* entry = CreateObjectByClassName("Object", files);
        InterfaceOf<HCollection>(files)->Add(entry);
        // This id and the follow's are kept as numbers because the objects go with the message,
        // while the folder names are still needed for the comparison afterwards.
        filesEntryID = entry->GetID();
        HObject* follow = RawFollow(message, "Bob", kOld);
        follow->SetProperty("FileName", "old.txt");
        AddIds(follow, "FileIDs", {12});
        followID = follow->GetID();
        // The mere presence of this record marks a message whose reading is tracked. The deletion
        // of such a message is expected to reset its status too.
        GetChildObject(message, "ReadTimes", IFACE_RECORD, "Record");
        return message;
    }

    // Gives null both for a user without a store object and for one whose object has no "DIDs"
    // yet. Tests must therefore rule out null before they read a value.
    HRecord* DeletedIds(const char* user)
    {
        auto* users = InterfaceOf<HMap>(GetStoreUsers(true));
        HObject* object = users->Lookup(Id(UserID(user)));
        return object ? InterfaceOf<HRecord>(object->GetObject("DIDs")) : nullptr;
    }

    std::string FolderRemoval(uint32_t id) { return "remove " + system->fileDirectory + "/Message/" + std::to_string(id); }

    uint32_t filesEntryID = 0;
    uint32_t followID = 0;
};

TEST_F(MessageDeletionTest, APrivateMessageGoesWithItsFilesAndEveryParticipantIsTold)
{
    LogIn("Alice");
    HObject* message = MessageWithEverything();
    const uint32_t id = message->GetID();
    // A copy, because the message and its properties are gone by the time the value is compared.
    const HValue created(*message->GetProperty("CTime"));
    // Alice and Bob get a store object, Carol deliberately does not: the deletion is recorded in
    // existing objects and must not create one.
    GetStoreUserObject(UserID("Alice"), true);
    GetStoreUserObject(UserID("Bob"), true);
    // Creating the message and the store objects may have logged something; from here on the log
    // belongs to the deletion.
    calls.clear();

    EXPECT_EQ(DeleteStoreMessage(id, true, false), 1);

    EXPECT_EQ(FindStoreMessage(id, true), nullptr);
    for (const char* user : {"Alice", "Bob"}) {
        ASSERT_NE(DeletedIds(user), nullptr) << user;
        // The record maps the id of the deleted message to its creation time, not to the time of
        // the deletion.
        EXPECT_EQ(DeletedIds(user)->GetValue(id)->GetTimeStamp(), created.GetTimeStamp()) << user;
    }
    EXPECT_EQ(DeletedIds("Carol"), nullptr) << "no store object is made for the deletion";
    // The status is reset first, then the message's own cabinet file goes, then that of its
    // follow. The folders on disk follow the same order: the "Files" entry before the follow.
    EXPECT_EQ(calls, (std::vector<std::string>{"reset status " + std::to_string(id), "remove file 11",
                                               "remove file 12"}));
    EXPECT_EQ(system->fileActions.actions,
              (std::vector<std::string>{FolderRemoval(filesEntryID), FolderRemoval(followID)}));
    // The result must also hold in the next request, for the missing message as well as for the
    // record of its id.
    NextRequest();
    EXPECT_EQ(FindStoreMessage(id, true), nullptr);
    EXPECT_EQ(DeletedIds("Bob")->GetValue(id)->GetTimeStamp(), created.GetTimeStamp());
}

// 4242 is the id of no user. Recording a deletion for such a participant removes the leftover
// store object from the map instead of adding to it.
TEST_F(MessageDeletionTest, AVanishedUserLosesTheStoreObjectInsteadOfARecord)
{
    constexpr uint32_t kGone = 4242;
    LogIn("Alice");
    HObject* message = StoreMessage(true, "Alice", {"Bob"});
    AddIds(message, "UIDs", {kGone});
    GetStoreUserObject(kGone, true);
    auto* users = InterfaceOf<HMap>(GetStoreUsers(true));
    ASSERT_NE(users->Lookup(Id(kGone)), nullptr);

    // Called directly, so the handling of participants is tested apart from the deletion of the
    // message.
    RecordDeletedMessageIds(message);

    EXPECT_EQ(users->Lookup(Id(kGone)), nullptr);
    EXPECT_EQ(users->Lookup(Id(UserID("Bob"))), nullptr) << "Bob had no store object";
}

// One row of the access table, run against all three kinds of store. formPost comes last with a
// default, so rows that don't care about the form key can leave it out.
struct DeletionCase {
    const char* who;  // null: a guest
    bool administrator;
    int expected;  // the code thrown, or 1 - the message went
    bool formPost = true;  // false: another site's request, no form key
};

// Whoever may not delete finds the message, its files and every hook
// untouched.
class DeletionAccessTest : public MessageDeletionTest, public ::testing::WithParamInterface<DeletionCase> {};

TEST_P(DeletionAccessTest, OnlyTheCreatorOrTheAdministratorDeletesForEverybody)
{
    const DeletionCase& c = GetParam();
    // 0 is the private store, 1 the bulletin store and 2 a distributed file. Hence `store != 1`
    // means private in the lookups below.
    for (int store = 0; store < 3; ++store) {
        SCOPED_TRACE(store);
        calls.clear();
        system->fileActions.actions.clear();
        // The previous round ended with the session of the tested user, so the creator has to log
        // in again before the next message is made.
        LogIn("Alice");
        int32_t dbid = 0;
        uint32_t id = 0;
        if (store == 2) {
            id = Send({"Bob"}, dbid);
            AddIds(GetDistributedMessage(dbid, id), "FileIDs", {11});
        } else {
            HObject* message = StoreMessage(store == 0, "Alice", {"Bob"});
            AddIds(message, "FileIDs", {11});
            id = message->GetID();
        }
        // Sending a distributed message may itself write to the log, and the refusal branch
        // demands an empty one.
        calls.clear();
        LogIn(c.who);
        system->admin = c.administrator;
        system->formPost = c.formPost;
        auto remove = [&] {
            // The administrator flag is passed as true for everyone, guests included. What counts
            // is the session, so the flag alone must not open the deletion to Carol.
            return store == 2 ? DeleteDistributedMessage(dbid, id, true) : DeleteStoreMessage(id, store == 0, true);
        };
        if (c.expected == 1) {
            EXPECT_EQ(remove(), 1);
            EXPECT_EQ(FindMessage(dbid, id, store != 1), nullptr);
            // Searched for instead of compared as a whole, because the three stores log different
            // lines around the file removal.
            EXPECT_NE(std::find(calls.begin(), calls.end(),
                                c.administrator ? "remove file 11 as administrator" : "remove file 11"),
                      calls.end());
        } else {
            // The refusal must come before the first hook and the first file action, so that a
            // rejected call leaves no half-deleted message.
            EXPECT_EQ(ThrownCode<HToolsException>(remove), c.expected);
            EXPECT_NE(FindMessage(dbid, id, store != 1), nullptr);
            EXPECT_TRUE(calls.empty());
            EXPECT_TRUE(system->fileActions.actions.empty());
        }
        // The session flags outlive the round. Left as they were, they would also apply while
        // Alice makes the next message.
        system->admin = false;
        system->formPost = true;
    }
}

// The missing form key stops the administrator with 14011 but not the creator, who deletes with or
// without it. An unrelated user and a receiver both get 10103, a guest 10102.
INSTANTIATE_TEST_SUITE_P(Table, DeletionAccessTest,
                         ::testing::Values(DeletionCase{nullptr, false, 10102}, DeletionCase{"Carol", false, 10103},
                                           DeletionCase{"Bob", false, 10103}, DeletionCase{"Alice", false, 1},
                                           DeletionCase{"Carol", true, 1}, DeletionCase{"Carol", true, 14011, false},
                                           DeletionCase{"Alice", false, 1, false}));

// Alice passes the administrator flag but has no administrator session. She succeeds as the
// creator, and the file is removed without the "as administrator" mark.
TEST_F(MessageDeletionTest, TheAdministratorFlagCountsOnlyInAnAdministratorSession)
{
    LogIn("Alice");
    HObject* thread = StoreMessage(false, "Alice", {});
    AddIds(thread, "FileIDs", {11});
    const uint32_t id = thread->GetID();
    calls.clear();
    EXPECT_EQ(DeleteStoreMessage(id, false, true), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"remove file 11"}));
    EXPECT_EQ(DeleteStoreMessage(id, false, true), 0) << "gone already";
}

TEST_F(MessageDeletionTest, ADistributedMessageIsAnnouncedAndLeavesItsFile)
{
    LogIn("Alice");
    int32_t dbid = 0;
    const uint32_t id = Send({"Bob"}, dbid);
    GetChildObject(GetDistributedMessage(dbid, id), "ReadTimes", IFACE_RECORD, "Record");
    // Bob needs this object for the check on deleted ids to mean something: without it DeletedIds
    // would give null in any case.
    GetStoreUserObject(UserID("Bob"), true);
    calls.clear();
    EXPECT_EQ(DeleteDistributedMessage(dbid, id, false), 1);
    // The notice to the participants goes out before the status is reset.
    EXPECT_EQ(calls, (std::vector<std::string>{"notice 2.0 of " + std::to_string(id), "reset status " + std::to_string(id)}));
    EXPECT_EQ(FindDistributedMessage(dbid, id), nullptr);
    EXPECT_EQ(DeletedIds("Bob"), nullptr) << "only the ordinary store keeps deleted ids";
    NextRequest();
    EXPECT_EQ(FindDistributedMessage(dbid, id), nullptr);
    // A message that is already gone gives 0 and no exception, even in a later request.
    EXPECT_EQ(DeleteDistributedMessage(dbid, id, false), 0);
}

TEST_F(MessageDeletionTest, TheFileThatHoldsAMessageIsTheOneItLeaves)
{
    LogIn("Alice");
    int32_t first = 0;
    const uint32_t id = Send({"Bob"}, first);
    // The new request makes the second message go into another file. The test depends on that, as
    // the two assertions after it make sure.
    NextRequest();
    int32_t second = 0;
    const uint32_t twin = Send({"Carol"}, second);
    ASSERT_NE(first, second);
    ASSERT_EQ(id, twin) << "ids repeat across the files";
    // A stored number that names the other file must not lead there.
    GetDistributedMessage(first, id)->SetProperty("DBID", HValue().SetInt(second));
    // The file number in the argument decides, not the DBID stored in the message. If the stored
    // one were followed, the twin with the same id in the other file would be deleted.
    EXPECT_EQ(DeleteDistributedMessage(first, id, false), 1);
    EXPECT_EQ(FindDistributedMessage(first, id), nullptr);
    ASSERT_NE(FindDistributedMessage(second, twin), nullptr);
    // Both messages share the id, so the receiver is what tells them apart: Carol means that the
    // right one survived.
    EXPECT_EQ(Receivers(FindDistributedMessage(second, twin)), (std::vector<std::string>{"Carol"}));
}

// --- Bulk deletion.

class BulkDeletionTest : public MessageDeletionTest {
protected:
    // Old private messages: inStore in the "Message" store, distributed in
    // the distributed files; plus recent ones in both.
    void MakeOldMessages(int inStore, int distributed)
    {
        LogIn("Alice");
        for (int i = 0; i < inStore; ++i) {
            HObject* message = StoreMessage(true, "Alice", {"Bob"});
            // The creation times rise by a second from message to message and stay clearly before
            // the limit, while all share the same old time of change.
            SetTime(message, "CTime", kOld - 1000 + i);
            SetTime(message, "MTime", kOld);
        }
        recentStoreID = StoreMessage(true, "Alice", {"Bob"})->GetID();
        // Created before the limit but changed after it. As this message must stay, the bulk
        // deletion has to go by MTime and not by CTime.
        SetTime(FindStoreMessage(recentStoreID, true), "CTime", kOld);
        SetTime(FindStoreMessage(recentStoreID, true), "MTime", kRecent);
        // Two messages sent in two requests open the files (old, but changed
        // recently); the old ones are made in them directly, alternating.
        std::vector<int32_t> files;
        for (int i = 0; i < 2; ++i) {
            int32_t dbid = 0;
            HObject* message = GetDistributedMessage(dbid, Send({"Bob"}, dbid));
            SetTime(message, "CTime", kOld - 2000);
            SetTime(message, "MTime", kRecent);
            files.push_back(dbid);
            // Without a new request both messages could land in the same file, and the old ones
            // would not be spread over two.
            NextRequest();
        }
        for (int i = 0; i < distributed; ++i) {
            // Even numbers go to the first file and odd ones to the second, so 120 messages make
            // 60 in each.
            const int32_t dbid = files[i % 2];
            HObject* tree = GetDistributedPrivateMessages(dbid);
            HPersist* message = CreateObjectByClassName("Message", tree);
            InterfaceOf<HCollection>(tree)->Add(message);
            // Messages made directly in the tree skip the sending, so file number, creator,
            // receivers and times have to be set by hand.
            message->SetProperty("DBID", HValue().SetInt(dbid));
            message->SetProperty("UID", Id(UserID("Alice")));
            AddIds(message, "UIDs", {UserID("Bob")});
            SetTime(message, "CTime", kOld - 1000 + i);
            SetTime(message, "MTime", kOld);
        }
        NextRequest();
        // Set after the new request, as the tests below also do again after each of theirs.
        system->admin = true;
    }

    // Counts the private store and all distributed files. Numbers run from 1 to the maximum, but a
    // number may have no file and a file no set of private messages, so both are skipped when
    // null.
    int32_t CountPrivate()
    {
        int32_t count = InterfaceOf<HCollection>(GetMessageTree(true))->GetCount();
        for (int32_t dbid = 1; dbid <= GetMessageDatabaseMax(); ++dbid)
            if (HObject* root = FindMessageDatabase(dbid))
                if (auto* set = InterfaceOf<HCollection>(root->GetObject("PrivateMessages")))
                    count += set->GetCount();
        return count;
    }

    uint32_t recentStoreID = 0;
};

TEST_F(BulkDeletionTest, PortionsOfAHundredUntilOnlyRecentMessagesAreLeft)
{
    MakeOldMessages(130, 120);
    const int32_t before = CountPrivate();
    // 130 old and 1 recent message in the store, 120 old and 2 recent ones in the files: 253.
    ASSERT_EQ(before, 253);
    bool more = false;
    // With the second argument false nothing is deleted, and the result only answers whether there
    // is an old message.
    EXPECT_EQ(DeleteOldPrivateMessages(kLimit, false, more), 1) << "there is one at least, not how many";
    EXPECT_EQ(CountPrivate(), before);

    std::vector<int32_t> portions;
    std::vector<bool> mores;
    // Three rounds are expected. The bound of five keeps the test from running on if `more` never
    // became false.
    for (int round = 0; round < 5; ++round) {
        portions.push_back(DeleteOldPrivateMessages(kLimit, true, more));
        mores.push_back(more);
        NextRequest();
        system->admin = true;
        if (!more)
            break;
    }
    // The 250 old messages go as 100, 100 and 50. The limit applies to store and files together,
    // so one portion may take from both. `more` turns false with the portion that finishes the
    // work.
    EXPECT_EQ(portions, (std::vector<int32_t>{100, 100, 50}));
    EXPECT_EQ(mores, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(CountPrivate(), 3) << "the recent messages stay";
    EXPECT_NE(FindStoreMessage(recentStoreID, true), nullptr);
    EXPECT_EQ(DeleteOldPrivateMessages(kLimit, false, more), 0);
}

TEST_F(BulkDeletionTest, OnlyTheAdministratorInAPostRequestDeletesInBulk)
{
    MakeOldMessages(3, 2);
    const int32_t before = CountPrivate();
    // Starts as true so that the check after the refused request shows that the call itself wrote
    // false.
    bool more = true;
    system->admin = false;
    LogIn("Bob");
    EXPECT_EQ(ThrownCode<HToolsException>([&] { DeleteOldPrivateMessages(kLimit, true, more); }), 10104);
    // A logged-in user who is no administrator gets 10104, while a guest gets 10102 already, even
    // for mere counting.
    EXPECT_EQ(ThrownCode<HToolsException>([&] { DeleteOldBulletinThreads(0, 0, 0, kLimit, true); }), 10104);
    LogIn(nullptr);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { DeleteOldPrivateMessages(kLimit, true, more); }), 10102);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { DeleteOldBulletinThreads(0, 0, 0, kLimit, false); }), 10102);
    LogIn("Alice");
    system->admin = true;
    g_post = false;
    // Outside a POST request the administrator gets no exception: the call deletes nothing,
    // returns 0 and reports that nothing more is to be done.
    EXPECT_EQ(DeleteOldPrivateMessages(kLimit, true, more), 0);
    EXPECT_FALSE(more);
    EXPECT_EQ(CountPrivate(), before);
    g_post = true;
    // A POST that another site made the administrator's browser send: it
    // lacks the form key, so it deletes nothing; counting stays open.
    system->formPost = false;
    EXPECT_EQ(ThrownCode<HToolsException>([&] { DeleteOldPrivateMessages(kLimit, true, more); }), 14011);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { DeleteOldBulletinThreads(0, 0, 0, kLimit, true); }), 14011);
    EXPECT_EQ(CountPrivate(), before);
    EXPECT_GT(DeleteOldPrivateMessages(kLimit, false, more), 0);
    system->formPost = true;
    // With POST, session and form key in place, the 3 messages of the store and the 2 of the files
    // go in one portion.
    EXPECT_EQ(DeleteOldPrivateMessages(kLimit, true, more), 5);
    EXPECT_EQ(CountPrivate(), before - 5);
}

class BulkThreadDeletionTest : public MessageDeletionTest {
protected:
    // A thread of the group box last changed at the time.
    uint32_t GroupThread(int32_t changed)
    {
        HObject* box = GetBulletinBox(GroupID(), 0);
        HObject* thread = StoreMessage(false, "Alice", {});
        // The time of change is set in the thread and used again as its key in the box's map. The
        // two must agree, because the box is walked in key order and the walk ends at the first
        // recent entry.
        SetTime(thread, "MTime", changed);
        auto* messages =
            InterfaceOf<HMap>(GetRelationObject(box, "Messages", RELATION_MAP, "BoxMessages", "TimeStampRelation"));
        messages->Add(HValue().SetTimeStamp(changed), thread);
        UpdateThreadWhatsNew(thread, changed, true);
        return thread->GetID();
    }

    uint32_t GroupID()
    {
        // The id of the first group, or 0 if there is none. GroupThread and the deletion calls
        // both use it, so they speak of the same box.
        auto* groups = InterfaceOf<HCollection>(system->GetObject("Groups"));
        HIterator* walk = groups->GetIterator();
        return walk->HasNext() ? walk->GetNext()->GetID() : 0;
    }
};

TEST_F(BulkThreadDeletionTest, ABoxLosesItsThreadsUpToTheFirstRecentOne)
{
    LogIn("Alice");
    system->admin = true;
    const uint32_t old1 = GroupThread(kOld);
    // Ten seconds later than the first, which gives the two old threads different keys in the box.
    const uint32_t old2 = GroupThread(kOld + 10);
    const uint32_t recent = GroupThread(kRecent);
    // Outside any box and old: only the walk over every thread finds it.
    HObject* loose = StoreMessage(false, "Alice", {});
    SetTime(loose, "MTime", kOld);
    const uint32_t looseID = loose->GetID();

    // Kind 1 looks into the box of the group and counts its two old threads. Kind 0 goes over all
    // threads and finds the loose one as well, hence 3.
    EXPECT_EQ(DeleteOldBulletinThreads(1, GroupID(), 0, kLimit, false), 2);
    EXPECT_EQ(DeleteOldBulletinThreads(0, 0, 0, kLimit, false), 3);
    EXPECT_EQ(DeleteOldBulletinThreads(3, GroupID(), 0, kLimit, true), 0) << "unknown kind";
    EXPECT_EQ(DeleteOldBulletinThreads(2, 0, 987654, kLimit, true), 0) << "no such box";

    // Deleting by box takes the same two threads that were counted. The loose one is just as old
    // but stays, since it is in no box.
    EXPECT_EQ(DeleteOldBulletinThreads(1, GroupID(), 0, kLimit, true), 2);
    EXPECT_EQ(FindStoreMessage(old1, false), nullptr);
    EXPECT_EQ(FindStoreMessage(old2, false), nullptr);
    EXPECT_NE(FindStoreMessage(recent, false), nullptr);
    EXPECT_NE(FindStoreMessage(looseID, false), nullptr);
    EXPECT_EQ(DeleteOldBulletinThreads(1, GroupID(), 0, kLimit, false), 0);

    // After the box was cleared, the loose thread is the last old one, so the walk over everything
    // deletes exactly 1.
    EXPECT_EQ(DeleteOldBulletinThreads(0, 0, 0, kLimit, true), 1);
    EXPECT_EQ(FindStoreMessage(looseID, false), nullptr);
    NextRequest();
    EXPECT_NE(FindStoreMessage(recent, false), nullptr);
    // The recent thread is what is left in the tree.
    EXPECT_EQ(InterfaceOf<HCollection>(GetMessageTree(false))->GetCount(), 1);
}

TEST_F(BulkThreadDeletionTest, OneCallLooksAtTenThousandThreadsAndTheNextGoesOn)
{
    LogIn("Alice");
    system->admin = true;
    auto* threads = InterfaceOf<HCollection>(GetMessageTree(false));
    // Threads are made directly in the tree with nothing but their time of change, since that is
    // what the walk compares; building 10050 complete threads would be needless work.
    for (int i = 0; i < 10050; ++i) {
        HPersist* thread = CreateObjectByClassName("Message", GetMessageTree(false));
        threads->Add(thread);
        SetTime(thread, "MTime", kOld);
    }
    NextRequest();
    system->admin = true;
    EXPECT_EQ(DeleteOldBulletinThreads(0, 0, 0, kLimit, false), 10050) << "counting looks at every thread";
    // A deleting call stops after 10000 threads, and the remaining 50 are left to the call in the
    // next request. Counting has no such bound.
    EXPECT_EQ(DeleteOldBulletinThreads(0, 0, 0, kLimit, true), 10000);
    NextRequest();
    system->admin = true;
    EXPECT_EQ(DeleteOldBulletinThreads(0, 0, 0, kLimit, true), 50);
    EXPECT_EQ(InterfaceOf<HCollection>(GetMessageTree(false))->GetCount(), 0);
}

// --- Confirmation and read answers.

class ConfirmationTest : public MessageDeletionTest {
protected:
    // The element classes have to be known before BobsElement can create one of them.
    ConfirmationTest() { RegisterMyFolderClasses(); }

    // Bob's received element of the message, unconfirmed.
    uint32_t BobsElement(HObject* message)
    {
        // The element map is taken without naming a user, so Bob has to be the login user. He
        // stays logged in afterwards, and the tests rely on that when they call ConfirmMessage
        // straight away.
        LogIn("Bob");
        const int32_t created = message->GetProperty("CTime")->GetTimeStamp();
        HTarget* element = CreateMyFolderElement(GetMyFolderElementMap(), "Message", created, created);
        element->SetProperty("EID", Id(message->GetID()));
        element->SetProperty("Unconfirmed", HValue().SetInt(1));
        return element->GetID();
    }

    // A confirmed element has the property emptied, not set to 0, so the test is for emptiness.
    // The element is looked up by its id alone, which requires Bob's session.
    bool IsUnconfirmed(uint32_t elementID)
    {
        return !FindMyFolderElement(elementID)->GetProperty("Unconfirmed")->IsEmpty();
    }
};

// The arguments of ConfirmMessage are the kind of store, the file number, the message with its
// creation time, the element and the user. All of them have to fit the element and the session
// before anything is written.
TEST_F(ConfirmationTest, AReceiverConfirmsThroughTheirOwnElement)
{
    HObject* message = StoreMessage(true, "Alice", {"Bob"});
    GetChildObject(message, "ReadTimes", IFACE_RECORD, "Record");
    const int32_t created = message->GetProperty("CTime")->GetTimeStamp();
    const uint32_t id = message->GetID();
    const uint32_t element = BobsElement(message);
    const uint32_t bob = UserID("Bob");
    calls.clear();

    // Refused quietly: someone else's id, another message, no time, a guest.
    ConfirmMessage(0, 0, id, created, element, UserID("Alice"));
    ConfirmMessage(0, 0, id + 1, created, element, bob);
    ConfirmMessage(0, 0, id, 0, element, bob);
    // Names a distributed file, while Bob's element belongs to a message of the ordinary store.
    ConfirmMessage(1, 7, id, created, element, bob);
    LogIn(nullptr);
    ConfirmMessage(0, 0, id, created, element, bob);
    // The guest session of the last refusal has to end first, because the check below looks the
    // element up again.
    LogIn("Bob");
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(IsUnconfirmed(element));
    EXPECT_TRUE(FindStoreMessage(id, true)->GetProperty("Version")->IsEmpty());

    // A valid confirmation does three things: it empties the mark in the element, records user and
    // request time through the hook, and sets the message's Version to that same time.
    ConfirmMessage(0, 0, id, created, element, bob);
    EXPECT_FALSE(IsUnconfirmed(element));
    EXPECT_EQ(calls, (std::vector<std::string>{"confirm " + std::to_string(id) + " by " + std::to_string(bob) +
                                               " at " + std::to_string(system->requestTime)}));
    EXPECT_EQ(FindStoreMessage(id, true)->GetProperty("Version")->GetTimeStamp(), system->requestTime);
}

TEST_F(ConfirmationTest, AUserWhoLeftConfirmsNothing)
{
    HObject* message = StoreMessage(true, "Alice", {"Bob"});
    GetChildObject(message, "ReadTimes", IFACE_RECORD, "Record");
    const uint32_t element = BobsElement(message);
    // With a time in OutTime the user counts as having left the message, so the otherwise correct
    // call changes nothing.
    SetTime(FindMyFolderElement(element), "OutTime", kOld);
    calls.clear();
    ConfirmMessage(0, 0, message->GetID(), message->GetProperty("CTime")->GetTimeStamp(), element, UserID("Bob"));
    EXPECT_TRUE(IsUnconfirmed(element));
    EXPECT_TRUE(calls.empty());
}

TEST_F(ConfirmationTest, ADistributedMessageIsNamedByItsFileToo)
{
    LogIn("Alice");
    int32_t dbid = 0;
    const uint32_t id = Send({"Bob"}, dbid);
    HObject* message = GetDistributedMessage(dbid, id);
    GetChildObject(message, "ReadTimes", IFACE_RECORD, "Record");
    const int32_t created = message->GetProperty("CTime")->GetTimeStamp();
    const uint32_t element = BobsElement(message);
    // An element made by BobsElement refers to the ordinary store. These two properties turn it
    // into one of the distributed file, and the arguments are compared with them.
    FindMyFolderElement(element)->SetProperty("DatabaseType", "Distributed");
    FindMyFolderElement(element)->SetProperty("DBID", HValue().SetInt(dbid));
    calls.clear();
    // First the right id with the wrong kind of store, then the right kind with the number of
    // another file. Both are ignored, as ids are unique only within one file.
    ConfirmMessage(0, 0, id, created, element, UserID("Bob"));
    ConfirmMessage(1, dbid + 1, id, created, element, UserID("Bob"));
    EXPECT_TRUE(IsUnconfirmed(element));
    EXPECT_TRUE(calls.empty());
    ConfirmMessage(1, dbid, id, created, element, UserID("Bob"));
    EXPECT_FALSE(IsUnconfirmed(element));
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(GetDistributedMessage(dbid, id)->GetProperty("Version")->GetTimeStamp(), system->requestTime);
}

TEST_F(ConfirmationTest, WhetherSomebodyReadAMessageIsToldOnlyToItsParticipants)
{
    HObject* message = StoreMessage(true, "Alice", {"Bob"});
    const uint32_t bob = UserID("Bob");
    // From here on the hook reports Bob as a reader, so a false answer below comes from the checks
    // ahead of the hook.
    g_readers = {bob};
    LogIn("Alice");
    EXPECT_FALSE(IsMessageAlreadyRead(message, bob)) << "a message without read times";
    GetChildObject(message, "ReadTimes", IFACE_RECORD, "Record");
    struct Case {
        const char* who;
        bool administrator;
        bool told;
    };
    // The creator, the receiver and an administrator are told. Carol without the administrator
    // flag and a guest get false, the same answer as for a message nobody has read.
    for (const Case& c : {Case{"Alice", false, true}, Case{"Bob", false, true}, Case{"Carol", false, false},
                          Case{nullptr, false, false}, Case{"Carol", true, true}}) {
        LogIn(c.who);
        system->admin = c.administrator;
        EXPECT_EQ(IsMessageAlreadyRead(message, bob), c.told) << (c.who ? c.who : "guest");
        // Carol is not among the readers, so the answer is false even for those who may ask.
        EXPECT_FALSE(IsMessageAlreadyRead(message, UserID("Carol")));
    }
}

TEST_F(MessageDeletionTest, ClearingTheListsEmptiesOnlyTheLoginUsersOwn)
{
    RegisterMyFolderClasses();
    EXPECT_EQ(ThrownCode<HToolsException>([] { ClearUserMessageLists(); }), 10102);
    // Both users get the same contents, so that Bob's untouched lists show that Alice's call
    // stayed within her own.
    for (const char* user : {"Alice", "Bob"}) {
        LogIn(user);
        HObject* object = GetStoreUserObject(UserID(user), true);
        for (const char* name : {"RIDs", "WIDs", "SIDs", "AIDs", "OIDs"})
            AddIds(object, name, {5, 6});
        for (const char* name : {"DIDs", "AIDTimes", "OIDTimes"})
            InterfaceOf<HRecord>(GetChildObject(object, name, IFACE_RECORD, "Record"))->SetValue(5, Id(1));
        // My folder holds lists of its own with the same names as those in the store's user
        // object; the clearing has to reach both places.
        AddIds(GetMyFolderObject(), "RIDs", {5});
        InterfaceOf<HRecord>(GetChildObject(GetMyFolderObject(), "AIDTimes", IFACE_RECORD, "Record"))
            ->SetValue(5, Id(1));
    }
    LogIn("Alice");
    ClearUserMessageLists();
    // Ten numbers in fixed order: five lists and three records of the store's user object, then a
    // list and a record of my folder. It logs the user in, because my folder belongs to the
    // session.
    auto sizes = [&](const char* user) {
        HObject* object = GetStoreUserObject(UserID(user), true);
        std::vector<int32_t> counts;
        for (const char* name : {"RIDs", "WIDs", "SIDs", "AIDs", "OIDs"})
            counts.push_back(InterfaceOf<HVector>(object->GetObject(name))->GetCount());
        for (const char* name : {"DIDs", "AIDTimes", "OIDTimes"})
            counts.push_back(InterfaceOf<HRecord>(object->GetObject(name))->GetValueCount());
        LogIn(user);
        counts.push_back(InterfaceOf<HVector>(GetMyFolderObject()->GetObject("RIDs"))->GetCount());
        counts.push_back(InterfaceOf<HRecord>(GetMyFolderObject()->GetObject("AIDTimes"))->GetValueCount());
        return counts;
    };
    // The parentheses matter: they give ten zeros, whereas braces would give the two values 10 and
    // 0.
    EXPECT_EQ(sizes("Alice"), (std::vector<int32_t>(10, 0)));
    // Two ids in each of the five lists, one value in each record, and one id and one value in my
    // folder.
    EXPECT_EQ(sizes("Bob"), (std::vector<int32_t>{2, 2, 2, 2, 2, 1, 1, 1, 1, 1}));
}

// --- Maintenance.

class StatusFolderTest : public MessageDeletionTest {
protected:
    // The cleaning measures its deadline by the clock, so the clock is set to a known time. The
    // setting outlives the fixture, and the destructor therefore sets it back to 0 for the tests
    // that follow.
    StatusFolderTest() { SetNow(kLimit); }
    ~StatusFolderTest() override { SetNow(0); }

    // Creates the folder with its parents and puts a file into it, so that a removal has to cope
    // with a folder that is not empty.
    std::string Folder(const std::string& relative)
    {
        const std::string path = system->fileDirectory + "/Message/" + relative;
        fs::create_directories(path);
        std::ofstream(path + "/20240101000000_1");
        return path;
    }

    // Static, because the conversion hook captures nothing and must reach the list without the
    // fixture object. For the same reason it has to be cleared at the start of a test.
    static inline std::vector<std::string> converted;
};

TEST_F(StatusFolderTest, FoldersOfGoneMessagesGoAndOthersAreConvertedOrLeftAlone)
{
    LogIn("Alice");
    HObject* message = MessageWithEverything();
    const uint32_t kept = message->GetID();
    int32_t dbid = 0;
    const uint32_t distributed = Send({"Bob"}, dbid);
    const std::string d = std::to_string(dbid);
    const std::string keptFolder = Folder(std::to_string(kept));
    const std::string goneFolder = Folder("999999");
    // This number is the id of a "Files" entry, not of a message. Its folder must stay as long as
    // the message that owns the entry exists, and it is not converted.
    const std::string filesFolder = Folder(std::to_string(filesEntryID));
    const std::string namedFolder = Folder("notes");
    const std::string keptConfirmed = Folder("Confirmed/" + d + "/" + std::to_string(distributed));
    const std::string goneConfirmed = Folder("Confirmed/" + d + "/999999");
    // Here the whole file 77 is missing, not just a message in it.
    const std::string goneFile = Folder("Confirmed/77/1");
    const std::string namedConfirmed = Folder("Confirmed/" + d + "/x1");
    // Not named as the system names a folder, or below no numbered store.
    const std::string zeroFolder = Folder("0999999");
    const std::string zeroConfirmed = Folder("Confirmed/" + d + "/0999999");
    const std::string zeroStore = Folder("Confirmed/0/999999");
    const std::string zeroNamedStore = Folder("Confirmed/077/1");
    converted.clear();
    GetMessageHooks().convertStatusFolder = [](int32_t file, uint32_t id) {
        converted.push_back(std::to_string(file) + "/" + std::to_string(id));
    };

    // Six matches the folders with a well-formed number: the kept, gone and "Files" ones of the
    // ordinary store, and the kept one, the gone one and the one of file 77 below Confirmed. Names
    // such as "notes" or "x1" are passed over.
    EXPECT_EQ(CleanMessageStatusFolders(300), 6);

    // The distributed folders come first, then those of the ordinary store, which is given as file
    // 0.
    EXPECT_EQ(converted, (std::vector<std::string>{d + "/" + std::to_string(distributed), "0/" + std::to_string(kept)}));
    // A leading zero counts as a different name: 0999999 would read as the number of a missing
    // message, yet its folder has to stay.
    for (const std::string& path : {keptFolder, filesFolder, namedFolder, keptConfirmed, namedConfirmed, zeroFolder,
                                    zeroConfirmed, zeroStore, zeroNamedStore})
        EXPECT_TRUE(fs::exists(path)) << path;
    for (const std::string& path : {goneFolder, goneConfirmed, goneFile})
        EXPECT_FALSE(fs::exists(path)) << path;
}

TEST_F(StatusFolderTest, TheCleaningStopsAtItsDeadlineAndTheNextRunGoesOn)
{
    LogIn("Alice");
    for (int i = 0; i < 5; ++i)
        Folder(std::to_string(StoreMessage(true, "Alice", {"Bob"})->GetID()));
    converted.clear();
    // The conversion of the second folder takes the clock past the deadline.
    GetMessageHooks().convertStatusFolder = [](int32_t file, uint32_t id) {
        converted.push_back(std::to_string(file) + "/" + std::to_string(id));
        // Fires once, at the second conversion over both runs: 60 seconds take the clock past the
        // 30 that the run was given. In the next run the list is already longer, so the clock
        // stands still.
        if (converted.size() == 2)
            SetNow(GetNow() + 60);
    };
    // The first run ends after two folders. The hook leaves the folders where they are, so the
    // second run meets all five again, which makes 2 + 5 = 7 conversions.
    EXPECT_EQ(CleanMessageStatusFolders(30), 2);
    EXPECT_EQ(CleanMessageStatusFolders(30), 5);
    EXPECT_EQ(converted.size(), 7u);
}

TEST_F(MessageDeletionTest, FollowsOfOlderReleasesMoveTheirFileIntoTheList)
{
    LogIn("Alice");
    GetMessageHooks().getHiddenFolder = [](const char* application, uint32_t key, HObject*) {
        calls.push_back(std::string("hidden ") + application + " " + std::to_string(key));
        return 1u;
    };
    // Holds the follows by pointer across the conversion, which therefore has to change them in
    // place.
    struct Made {
        HObject* message;
        std::vector<HObject*> follows;
    };
    auto make = [&](HObject* message) {
        Made made{message, {}};
        // Three stored values, namely nothing chosen (0), a real id (5) and a negative one (-1). A
        // fourth follow without any FileID is added after the loop and must come out unchanged.
        for (int32_t fileID : {0, 5, -1}) {
            HObject* follow = RawFollow(message, "Alice", kOld);
            follow->SetProperty("FileID", HValue().SetInt(fileID));
            made.follows.push_back(follow);
        }
        made.follows.push_back(RawFollow(message, "Alice", kOld));
        return made;
    };
    const Made thread = make(StoreMessage(false, "Alice", {}));
    const Made privateMessage = make(StoreMessage(true, "Alice", {"Bob"}));
    int32_t dbid = 0;
    const Made distributed = make(GetDistributedMessage(dbid, Send({"Bob"}, dbid)));
    // Writes a follow as "FileID:list", for example "5:" before the conversion and ":5," after it.
    // A follow without a list gives nothing after the colon.
    auto lists = [](const Made& made) {
        std::vector<std::string> texts;
        for (HObject* follow : made.follows) {
            std::string text = PropertyText(follow, "FileID") + ":";
            auto* ids = InterfaceOf<HVector>(follow->GetObject("FileIDs"));
            for (int32_t i = 0; ids && i < ids->GetCount(); ++i)
                text += std::to_string(ids->GetAt(i)->GetInt()) + ",";
            texts.push_back(text);
        }
        return texts;
    };
    calls.clear();
    ConvertStoreFollowFiles();
    // All threads' follows lose the old property, but only the 5 moves into the list. In private
    // messages 0 and -1 move as well.
    EXPECT_EQ(lists(thread), (std::vector<std::string>{":", ":5,", ":", ":"}));
    EXPECT_EQ(lists(privateMessage), (std::vector<std::string>{":0,", ":5,", ":-1,", ":"}));
    EXPECT_EQ(lists(distributed), (std::vector<std::string>{"0:", "5:", "-1:", ":"})) << "not yet";
    EXPECT_EQ(calls, (std::vector<std::string>{"hidden Message 0"})) << "a thread without box has no folder";
    // Distributed files have a conversion of their own, with the same result as for the private
    // store.
    ConvertDistributedFollowFiles();
    EXPECT_EQ(lists(distributed), (std::vector<std::string>{":0,", ":5,", ":-1,", ":"}));
}

TEST_F(MessageDeletionTest, CommittedAndClosedStoresKeepTheirChanges)
{
    LogIn("Alice");
    HObject* message = StoreMessage(true, "Alice", {"Bob"});
    const uint32_t id = message->GetID();
    message->SetProperty("Subject", "kept");
    CommitMessageStore(true);
    CloseMessageStore(true);
    // Closing a store that is already closed has to be harmless, so the call is made twice.
    CloseMessageStore(true);
    // Ends the system and starts a new one, so the subject can only come from the store file. The
    // message pointer is invalid from here on, which is why the id was taken before.
    system->Close();
    NewProcessSystem();
    LogIn("Alice");
    ASSERT_NE(FindStoreMessage(id, true), nullptr);
    EXPECT_EQ(PropertyText(FindStoreMessage(id, true), "Subject"), "kept");
}

} // namespace
