// The distributed message store on real SQLite files: the file numbers and
// DatabaseMax, each DBID resolving to its own file (read back with Python's
// sqlite3 and the independent record reader), creation with receivers, the
// cap on the number of messages, busy files, 16 processes sending at once,
// and who may ask for the first receiver.
#include "QVObject/message/DistributedMessages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ChildProcesses.h"
#include "HeldStores.h"
#include "MessageStoreFixture.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageReceivers.h"
#include "TXTools/process/HException.h"
#include "ThrownCode.h"
#include "objects/model/HCollection.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

std::string Text(HObject* object, const char* name)
{
    return object->GetProperty(name)->GetText();
}

class DistributedMessagesTest : public MessageStoreTest {
protected:
    // A catalogue whose "DatabaseMax" is n, made before the system uses it.
    void SetStoredDatabaseMax(int n)
    {
        system->manager.GetCatalogue().openMode = 2;
        system->manager.GetCatalogueObject()->SetProperty("DatabaseMax", n);
        system->manager.CommitAll();
        NewProcessSystem();
    }

    int32_t CountInFiles(int32_t max)
    {
        int32_t total = 0;
        for (int32_t dbid = 1; dbid <= max; ++dbid) {
            HObject* root = FindMessageDatabase(dbid);
            if (auto* messages = InterfaceOf<HCollection>(root ? root->GetObject("PrivateMessages") : nullptr))
                total += messages->GetCount();
        }
        return total;
    }
};

} // namespace

// The catalogue is first read through a store open for reading; a larger
// DatabaseMax must still reach the file.
TEST_F(DistributedMessagesTest, DatabaseMaxDefaultsToTenAndOnlyGrows)
{
    LogIn("Alice");
    system->admin = true;
    EXPECT_EQ(GetMessageDatabaseMax(), 10);
    EXPECT_EQ(SetMessageDatabaseMax(10), 10) << "the same number is accepted silently";
    for (int refused : {9, 0, -1})
        EXPECT_EQ(ThrownCode<HServerException>([&] { SetMessageDatabaseMax(refused); }), 101) << refused;
    SetMessageDatabaseMax(12);
    CommitOpenMessageDatabases();
    NewProcessSystem();
    EXPECT_EQ(GetMessageDatabaseMax(), 12);
}

// DatabaseMax is the whole system's: a guest or an ordinary user is
// refused, and the catalogue keeps its number.
TEST_F(DistributedMessagesTest, OnlyTheAdministratorSetsDatabaseMax)
{
    const std::pair<const char*, int> cases[] = {{nullptr, 10102}, {"Alice", 10104}};
    for (const auto& [who, code] : cases) {
        SCOPED_TRACE(who ? who : "guest");
        LogIn(who);
        EXPECT_EQ(ThrownCode<HServerException>([] { SetMessageDatabaseMax(20); }), code);
        CommitOpenMessageDatabases();
        NewProcessSystem();
        EXPECT_EQ(GetMessageDatabaseMax(), 10);
    }
}

TEST_F(DistributedMessagesTest, AStoredZeroReadsAsTen)
{
    SetStoredDatabaseMax(0);
    EXPECT_EQ(GetMessageDatabaseMax(), 10);
}

TEST_F(DistributedMessagesTest, LookupsWithoutManagerOrFile)
{
    EXPECT_EQ(FindMessageDatabase(1), nullptr) << "no file made yet";
    EXPECT_EQ(ThrownCode<HServerException>([] { GetMessageDatabaseRoot(1); }), 401);
    EXPECT_EQ(ThrownCode<HServerException>([] { GetMessageDatabaseRoot(11); }), 401) << "above DatabaseMax";
    EXPECT_EQ(FindMessageDatabase(0), nullptr);
    EXPECT_EQ(FindDistributedMessage(1, 5), nullptr);
    system->hasManager = false;
    EXPECT_EQ(ThrownCode<HServerException>([] { GetMessageDatabaseRoot(1); }), 501);
    EXPECT_EQ(FindMessageDatabase(1), nullptr);
    EXPECT_EQ(GetMessageDatabaseMax(), 0);
    SetMessageDatabaseOpenMode(HValue::GetNullValue(), 1);
    CommitOpenMessageDatabases();
    CommitMessageDatabases(0);
}

// New messages spread over several files; every DBID finds its message in
// its own file, and Python reads each file as a sound store holding exactly
// the messages that carry its number.
TEST_F(DistributedMessagesTest, EachDBIDResolvesToItsOwnFile)
{
    SetStoredDatabaseMax(3);
    LogIn("Alice");
    std::map<std::string, int32_t> fileOf;
    for (int i = 0; i < 6; ++i) {
        int32_t dbid = 0;
        const std::string subject = "m" + std::to_string(i);
        const uint32_t id = Send({"Bob"}, dbid, subject.c_str());
        ASSERT_GE(dbid, 1);
        ASSERT_LE(dbid, 3);
        fileOf[subject] = dbid;
        HObject* message = FindDistributedMessage(dbid, id);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->GetProperty("DBID")->GetInt(), dbid);
        NextRequest();
    }
    std::set<int32_t> used;
    for (const auto& [subject, dbid] : fileOf)
        used.insert(dbid);
    EXPECT_EQ(used.size(), 3u) << "new files are taken before existing ones";
    system->Close();
    for (int32_t dbid = 1; dbid <= 3; ++dbid) {
        std::string integrity;
        std::vector<std::string> subjects = SubjectsInPython(MessageFilePath(dbid), dbid, integrity);
        EXPECT_EQ(integrity, "ok") << dbid;
        std::vector<std::string> expected;
        for (const auto& [subject, file] : fileOf)
            if (file == dbid)
                expected.push_back(subject);
        std::sort(subjects.begin(), subjects.end());
        EXPECT_EQ(subjects, expected) << dbid;
    }
}

TEST_F(DistributedMessagesTest, CreationStoresTheMessageWithItsReceivers)
{
    LogIn("Alice");
    system->requestTime = 1700000123;
    const uint32_t bob = UserID("Bob");
    const uint32_t carol = UserID("Carol");
    std::vector<uint32_t> ids = {carol, 999999, bob};
    NewMessageText text;
    text.subject = "Lunch";
    text.data = "At noon";
    text.htmlData = "<p>At noon</p>";
    text.group = "Sales";
    text.useConfirm = true;
    text.editableByReceivers = true;
    int32_t dbid = 0;
    const uint32_t id = CreateMessage(text, 1700000100, ids.data(), 3, dbid);
    NextRequest();
    HObject* message = GetDistributedMessage(dbid, id);
    EXPECT_EQ(Receivers(message), (std::vector<std::string>{"Carol", "Bob"})) << "given order, vanished user dropped";
    EXPECT_EQ(Text(message, "Receivers"), "Carol");
    EXPECT_EQ(Text(message, "Subject"), "Lunch");
    EXPECT_EQ(Text(message, "HtmlData"), "<p>At noon</p>");
    EXPECT_EQ(Text(message, "Group"), "Sales");
    EXPECT_EQ(Text(message, "Creator"), "Alice");
    EXPECT_EQ(Text(message, "DatabaseType"), "Distributed");
    EXPECT_EQ(message->GetProperty("UID")->GetDWord(), UserID("Alice"));
    EXPECT_EQ(message->GetProperty("CTime")->GetTimeStamp(), 1700000123) << "the request time";
    EXPECT_EQ(message->GetProperty("MTime")->GetTimeStamp(), 1700000100) << "the given time";
    EXPECT_EQ(message->GetProperty("Version")->GetTimeStamp(), 1700000100);
    EXPECT_EQ(message->GetProperty("MaxFollowNum")->GetTag(), HValue::kInteger);
    EXPECT_EQ(message->GetProperty("EditableByReceivers")->GetInt(), 1);
    EXPECT_TRUE(message->GetProperty("URL")->IsEmpty());
    EXPECT_NE(message->GetObject("ReadTimes"), nullptr);
    auto* names = InterfaceOf<HRecord>(message->GetObject("Names"));
    ASSERT_NE(names, nullptr);
    EXPECT_STREQ(names->GetValue(bob)->GetText(), "Bob");
    EXPECT_FALSE(names->HasValue(999999));
    EXPECT_NE(static_cast<HTarget*>(message)->GetRelation("FollowNumbers"), nullptr);
}

// A user named twice is one receiver: "UIDs" must not list anybody twice.
TEST_F(DistributedMessagesTest, AReceiverNamedTwiceIsListedOnce)
{
    LogIn("Alice");
    int32_t dbid = 0;
    const uint32_t id = Send({"Bob", "Carol", "Bob"}, dbid);
    EXPECT_EQ(Receivers(GetDistributedMessage(dbid, id)), (std::vector<std::string>{"Bob", "Carol"}));
}

TEST_F(DistributedMessagesTest, RefusedCreationLeavesNothingBehind)
{
    struct Case {
        const char* label;
        const char* sender;
        std::vector<uint32_t> ids;
        int code;
        // Draft files to attach.
        std::vector<uint32_t> drafts = {};
    };
    const Case cases[] = {
        {"only vanished users", "Alice", {999998, 999999}, 14801},
        {"no receiver at all", "Alice", {}, 14801},
        {"a guest", nullptr, {UserID("Bob")}, 10102},
        {"a draft file that is not the sender's", "Alice", {UserID("Bob")}, 501, {424242}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogIn(c.sender);
        int32_t dbid = 0;
        NewMessageText text;
        text.draftFileIDs = c.drafts;
        EXPECT_EQ(ThrownCode<HServerException>(
                      [&] { CreateMessage(text, 1, c.ids.data(), static_cast<int32_t>(c.ids.size()), dbid); }),
                  c.code);
        system->Close();  // without commit, as a failed request ends
        EXPECT_EQ(CountInFiles(10), 0);
        system->Close();
    }
}

// File access goes to the users actually taken in as receivers: never to a
// vanished id from the request, a receiver already in, or the sender.
TEST_F(DistributedMessagesTest, FileAccessGoesOnlyToReceiversTakenIn)
{
    static std::vector<uint32_t> granted;
    granted.clear();
    GetMessageHooks().grantFileAccess = [](HObject*, const uint32_t* ids, int32_t count) {
        granted.insert(granted.end(), ids, ids + count);
    };
    LogIn("Alice");
    const std::vector<uint32_t> ids = {UserID("Alice"), 999999, UserID("Bob")};
    int32_t dbid = 0;
    NewMessageText text;
    const uint32_t id = CreateMessage(text, 1, ids.data(), 3, dbid);
    EXPECT_EQ(granted, (std::vector<uint32_t>{UserID("Bob")}));
    granted.clear();
    const std::vector<uint32_t> again = {UserID("Bob"), UserID("Carol"), 999999};
    SetDistributedMessageReceivers(GetDistributedMessage(dbid, id), again.data(), 3, true);
    GetMessageHooks().grantFileAccess = nullptr;
    EXPECT_EQ(granted, (std::vector<uint32_t>{UserID("Carol")}));
}

TEST_F(DistributedMessagesTest, SendingToOneselfShowsTheSendersName)
{
    static bool senderIsReceiver = false;
    static int sentElements = 0;
    GetMessageHooks().addSentMessageElement = [](HObject*, bool receives) {
        senderIsReceiver = receives;
        ++sentElements;
    };
    LogIn("Alice");
    int32_t dbid = 0;
    const uint32_t id = Send({"Alice"}, dbid);
    GetMessageHooks().addSentMessageElement = nullptr;
    HObject* message = GetDistributedMessage(dbid, id);
    EXPECT_EQ(Receivers(message), (std::vector<std::string>{"Alice"}));
    EXPECT_EQ(Text(message, "Receivers"), "Alice");
    EXPECT_EQ(sentElements, 1);
    EXPECT_TRUE(senderIsReceiver);
}

TEST_F(DistributedMessagesTest, ReceiversTextSkipsTheCreatorUnlessLast)
{
    LogIn("Alice");
    int32_t dbid = 0;
    const uint32_t id = Send({"Alice", "Carol"}, dbid);
    EXPECT_EQ(Text(GetDistributedMessage(dbid, id), "Receivers"), "Carol");
    HObject* bare = GetDistributedMessage(dbid, id);
    bare->RemoveObject("Names");
    EXPECT_EQ(ThrownCode<HServerException>([&] { SetReceiversText(bare); }), 101);
}

// The cap counts the files once per process, at the first check; a message
// made in the same process does not raise the count. Each case runs in a
// process of its own, as a request does.
TEST_F(DistributedMessagesTest, TheMessageCapCountsTheFilesOncePerProcess)
{
    LogIn("Alice");
    for (int i = 0; i < 3; ++i) {
        int32_t dbid = 0;
        Send({"Bob"}, dbid);
        NextRequest();
    }
    system->Close();
    auto sendInChild = [&](int32_t limit, int sends) {
        return WaitForChildProcess(StartChildProcess([&] {
            NewProcessSystem();
            system->messageLimit = limit;
            for (int i = 0; i < sends; ++i) {
                LogIn("Alice");
                int32_t dbid = 0;
                const int code = ThrownCode<HServerException>([&] {
                    Send({"Bob"}, dbid);
                    system->Commit();
                });
                if (code != -1)
                    return code == 14834 ? 100 + i : 1;
                system->Close();
            }
            return 0;
        }));
    };
    EXPECT_EQ(sendInChild(3, 1), 100) << "a total of exactly the cap refuses";
    EXPECT_EQ(sendInChild(4, 3), 0) << "counted once: the process's own messages do not count";
    EXPECT_EQ(sendInChild(4, 1), 100) << "a new process counts the 3 + 3 stored by now";
}

// Every file held by another process: the sender waits, then gets 102, and
// nothing of the message is written anywhere.
TEST_F(DistributedMessagesTest, EveryFileBusyAnswers102WithoutHalfWrittenState)
{
    SetStoredDatabaseMax(2);
    LogIn("Alice");
    for (int i = 0; i < 2; ++i) {
        int32_t dbid = 0;
        Send({"Bob"}, dbid);
        NextRequest();
    }
    system->Close();
    HeldStores held({MessageFilePath(1), MessageFilePath(2)});
    ASSERT_TRUE(held.Holding());
    NewProcessSystem();
    LogIn("Alice");
    int32_t dbid = 0;
    EXPECT_EQ(ThrownCode<HServerException>([&] { Send({"Bob"}, dbid); }), 102);
    system->Close();
    EXPECT_EQ(held.Release(), 0);
    for (int32_t file = 1; file <= 2; ++file) {
        std::string integrity;
        EXPECT_EQ(SubjectsInPython(MessageFilePath(file), file, integrity).size(), 1u) << file;
        EXPECT_EQ(integrity, "ok");
    }
}

// 16 processes send at the same moment, each message in a request of its
// own, and then delete their second message again in a request that waits
// for its file: every message left is in exactly one file, exactly once,
// and the deleted ones are gone.
TEST_F(DistributedMessagesTest, SixteenProcessesSendingAndDeletingAtOnceLoseNothing)
{
    system->Close();
    constexpr int kProcesses = 16;
    constexpr int kEach = 4;
    auto subject = [](int process, int message) {
        return "p" + std::to_string(process) + "-" + std::to_string(message);
    };
    const bool allDone = RunChildProcessesTogether(kProcesses, [&](int index) {
        int32_t deleteDB = 0;
        uint32_t deleteID = 0;
        try {
            for (int i = 0; i < kEach; ++i) {
                NewProcessSystem();
                LogIn(index % 2 ? "Alice" : "Bob");
                int32_t dbid = 0;
                const uint32_t id = Send({"Carol"}, dbid, subject(index, i).c_str());
                if (i == 1) {
                    deleteDB = dbid;
                    deleteID = id;
                }
                system->Commit();
                system->Close();
            }
            NewProcessSystem();
            auto* messages = InterfaceOf<HCollection>(GetDistributedPrivateMessages(deleteDB));
            if (messages->RemoveByID(deleteID) != 1)
                return false;
            system->Commit();
            system->Close();
        } catch (const HException&) {
            return false;
        }
        return true;
    });
    EXPECT_TRUE(allDone);
    const std::multiset<std::string> found = SubjectsInMessageFiles();
    std::multiset<std::string> expected;
    for (int index = 0; index < kProcesses; ++index)
        for (int i = 0; i < kEach; ++i)
            if (i != 1)
                expected.insert(subject(index, i));
    EXPECT_EQ(found, expected);
}

// Who receives a message is told only to its creator, its receivers and the
// administrator; anybody else is answered as if the message did not exist.
TEST_F(DistributedMessagesTest, FirstReceiverAnswersOnlyParticipantsAndTheAdministrator)
{
    LogIn("Alice");
    int32_t dbid = 0;
    const uint32_t id = Send({"Bob", "Carol"}, dbid);
    NextRequest();
    struct Case {
        const char* who;
        bool admin;
        bool answered;
        const char* name;
        const char* userName;
    };
    const Case cases[] = {
        {nullptr, false, false, "", nullptr},      // a guest
        {"Carol", false, true, "Bob", "Bob"},      // a receiver: the first other one
        {"Bob", false, true, "Carol", "Carol"},    // a receiver: the first other one
        {"Alice", false, true, "Bob", "Bob"},      // the creator
        {"Alice", true, true, "Bob", "Bob"},       // the administrator
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who ? c.who : "guest");
        LogIn(c.who);
        system->admin = c.admin;
        HBasicString<> name;
        uint32_t userID = 0;
        EXPECT_EQ(GetDistributedFirstReceiver(dbid, id, name), c.answered);
        EXPECT_EQ(GetDistributedFirstReceiverID(dbid, id, userID), c.answered);
        EXPECT_EQ(std::string(name.GetText()), c.name);
        EXPECT_EQ(userID, c.userName ? UserID(c.userName) : 0);
    }
    // A second message that Carol takes no part in.
    LogIn("Alice");
    system->admin = false;
    const uint32_t other = Send({"Bob"}, dbid);
    NextRequest();
    LogIn("Carol");
    HBasicString<> name;
    uint32_t userID = 0;
    EXPECT_FALSE(GetDistributedFirstReceiver(dbid, other, name));
    EXPECT_FALSE(GetDistributedFirstReceiverID(dbid, other, userID));
    EXPECT_EQ(userID, 0u);
    system->admin = true;
    EXPECT_TRUE(GetDistributedFirstReceiverID(dbid, other, userID));
    EXPECT_EQ(userID, UserID("Bob"));
}

TEST_F(DistributedMessagesTest, FirstReceiverOfAMessageToOneselfIsOneself)
{
    LogIn("Bob");
    int32_t dbid = 0;
    const uint32_t id = Send({"Bob"}, dbid);
    HBasicString<> name;
    uint32_t userID = 0;
    EXPECT_TRUE(GetDistributedFirstReceiver(dbid, id, name));
    EXPECT_STREQ(name.GetText(), "Bob");
    EXPECT_TRUE(GetDistributedFirstReceiverID(dbid, id, userID));
    EXPECT_EQ(userID, UserID("Bob"));
}

TEST_F(DistributedMessagesTest, OpenModeAndCloseOfSingleFiles)
{
    LogIn("Alice");
    int32_t dbid = 0;
    const uint32_t id = Send({"Bob"}, dbid);
    NextRequest();
    HValue key;
    key.SetInt(dbid);
    SetMessageDatabaseOpenMode(key, 1);
    ASSERT_NE(GetDistributedMessage(dbid, id), nullptr);
    EXPECT_EQ(system->manager.FindFile(key)->GetOpenMode(), HDatabase::kReadOnly);
    CommitMessageDatabases(dbid);
    EXPECT_FALSE(system->manager.FindFile(key)->IsOpen());
}

// Bob and Carol were removed together at time T; Dave never was a receiver.
// Taking Bob back in keeps the snapshot for Carol; taking Carol back in too
// drops it. Revived users get the re-added notice, new users the creation
// notice.
TEST_F(DistributedMessagesTest, ReceiversTakenBackInLeaveTheRemovalRecords)
{
    static std::vector<std::string> notices;
    notices.clear();
    GetMessageHooks().queueMessageEvent = [](int kind, int subType, HObject*, const uint32_t* ids, int32_t count) {
        notices.push_back(std::to_string(kind) + "/" + std::to_string(subType) + " x" + std::to_string(count) + " " +
                          std::to_string(ids ? ids[0] : 0));
    };
    LogIn("Alice");
    int32_t dbid = 0;
    const uint32_t id = Send({"Alice"}, dbid);
    HObject* message = GetDistributedMessage(dbid, id);
    const uint32_t bob = UserID("Bob");
    const uint32_t carol = UserID("Carol");
    const HValue removedAt = HValue().SetTimeStamp(1700000050);
    for (uint32_t user : {bob, carol}) {
        InterfaceOf<HVector>(GetIdList(message, "OutUIDs"))->Add(HValue().SetInt(static_cast<int32_t>(user)));
        InterfaceOf<HRecord>(GetChildObject(message, "OutTimes", IFACE_RECORD, "Record"))->SetValue(user, removedAt);
    }
    InterfaceOf<HVector>(GetIdList(message, "RemoveUIDs"))->Add(HValue().SetInt(static_cast<int32_t>(bob)));
    HObject* snapshots = GetChildObject(message, "DeleteMessages", IFACE_MAP, "UniqueTimeStampMap");
    HPersist* snapshot = CreateObjectByClassName("Message", snapshots);
    ASSERT_EQ(InterfaceOf<HMap>(snapshots)->Add(removedAt, snapshot), 1);
    for (uint32_t user : {bob, carol})
        InterfaceOf<HVector>(GetIdList(snapshot, "OutTargetUIDs"))->Add(HValue().SetInt(static_cast<int32_t>(user)));
    notices.clear();

    EXPECT_EQ(SetDistributedMessageReceivers(message, &bob, 1, true), 1);
    EXPECT_EQ(Receivers(message), (std::vector<std::string>{"Bob"})) << "the given list in its order";
    auto* left = InterfaceOf<HVector>(message->GetObject("OutUIDs"));
    EXPECT_EQ(left->GetCount(), 1);
    EXPECT_EQ(left->GetAt(0)->GetDWord(), carol);
    EXPECT_FALSE(InterfaceOf<HRecord>(message->GetObject("OutTimes"))->HasValue(bob));
    EXPECT_EQ(InterfaceOf<HVector>(message->GetObject("RemoveUIDs"))->GetCount(), 0);
    ASSERT_NE(InterfaceOf<HMap>(snapshots)->Lookup(removedAt), nullptr) << "Carol is still left out";
    const uint32_t both[] = {bob, carol};
    EXPECT_EQ(SetDistributedMessageReceivers(message, both, 2, true), 1) << "Bob is a receiver already";
    EXPECT_EQ(InterfaceOf<HMap>(snapshots)->Lookup(removedAt), nullptr) << "nobody left out";
    GetMessageHooks().queueMessageEvent = nullptr;
    const std::string bobText = std::to_string(bob);
    const std::string carolText = std::to_string(carol);
    EXPECT_EQ(notices, (std::vector<std::string>{"3/2 x1 " + bobText, "1/1 x1 " + bobText, "3/2 x1 " + carolText,
                                                 "1/1 x1 " + carolText}));
    notices.clear();
}
