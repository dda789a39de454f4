// The notice-history entry of a private message over the real message
// stores: the received and sent elements come from the real operations (a
// distributed message's events drained by each user's own request, an
// ordinary message taken in by the folder import), and only the user's own
// element of the message is ever recorded.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "../message/BoundMessageServices.h"
#include "../message/BulletinFixture.h"
#include "../message/MessageStoreFixture.h"
#include "BoundMessageQueue.h"
#include "MentionTestSupport.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/message/DistributedFollows.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/MessageDeletion.h"
#include "QVObject/message/MessageFollows.h"
#include "QVObject/message/MessageImport.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageModify.h"
#include "QVObject/message/MessageReceiverChange.h"
#include "QVObject/message/MessageSentElements.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QVObject/myfolder/MyFolderFilters.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/notify/HNoticeHistory.h"
#include "QVObject/notify/HNoticeHistoryList.h"
#include "QVObject/notify/HNoticeHistoryList.h"
#include "QVObject/notify/HistoryLogic.h"
#include "QVObject/notify/MentionCount.h"
#include "QVObject/notify/MentionEvents.h"
#include "QVObject/notify/MentionList.h"
#include "QVObject/notify/MentionStore.h"
#include "ThrownCode.h"
#include "objects/model/HCollection.h"
#include "objects/model/ObjectLookup.h"

namespace {

std::string Text(HObject* entry, const char* name) { return entry->GetProperty(name)->GetText(); }
uint32_t Id(HObject* entry, const char* name) { return entry->GetProperty(name)->GetDWord(); }

class NoticeHistoryMessageTest : public MessageStoreTest {
protected:
    NoticeHistoryMessageTest() { RegisterNoticeHistoryClasses(); }

    void ActAs(const char* name)
    {
        now += 60;
        LogIn(name);
        system->requestTime = now;
    }
    void EndRequest()
    {
        NextRequest();
        GetAlertManager().Flush(false);
    }
    void DrainAs(const char* name)
    {
        ActAs(name);
        HAlertLogic::ProcessAlertQueue("Message", false, 0);
        EndRequest();
    }
    // Alice's distributed message to the receivers, drained by each of them.
    uint32_t SendFromAlice(const std::vector<const char*>& receivers)
    {
        ActAs("Alice");
        created = now;
        const uint32_t id = Send(receivers, dbid, "plan");
        EndRequest();
        for (const char* name : receivers)
            DrainAs(name);
        return id;
    }
    void FollowAs(const char* name, uint32_t id, const char* data)
    {
        ActAs(name);
        NewFollowText follow;
        follow.data = data;
        follow.group = kGroupName;
        follow.time = now;
        ASSERT_NE(AddDistributedMessageFollow(dbid, id, follow), 0U);
        EndRequest();
    }
    // The entry recorded in the acting request (kind "Message").
    HObject* Record(uint32_t id, uint32_t file, int32_t creation, const char* kind = "Message")
    {
        return HHistoryLogic::AddNoticeHistory(kind, id, file, 0, HValue().SetTimeStamp(creation));
    }
    HTarget* OwnElement(uint32_t id, bool sent)
    {
        return InterfaceOf<HTarget>(
            FindMessageElementInFolder(GetMyFolderElementMap(), dbid, id, HValue().SetTimeStamp(created), sent));
    }

    // The acting user's notification of a mention in the message (fnum 0:
    // in the message itself) as the list hands it over.
    HObject* Notification(uint32_t id, uint32_t fnum, const char* type = "m")
    {
        HObject* entry = CreateObjectByClassName("Object", GetMyFolderObject());
        entry->SetProperty("DBID", HValue().SetInt(dbid));
        entry->SetProperty("EID", HValue().SetInt(static_cast<int32_t>(id)));
        entry->SetProperty("CTime", HValue().SetTimeStamp(created));
        entry->SetProperty("MTime", HValue().SetTimeStamp(created + 5));
        entry->SetProperty("FNUM", HValue().SetInt(static_cast<int32_t>(fnum)));
        entry->SetProperty("Type", type);
        entry->SetProperty("Data", "@Bob please look");
        entry->SetProperty("Creator", "Alice");
        entry->SetProperty("CreatorID", UserID("Alice"));
        entry->SetProperty("Modifier", "Alice");
        entry->SetProperty("ModifierID", UserID("Alice"));
        return entry;
    }
    static void SubscribeInbox(bool on) { SetMyFolderSubscribe(GetMyFolderInbox(), on, false); }

    BoundMessageServices bound;
    BoundMessageQueue queue{scratch.Path() + "/"};
    int32_t now = 1700000000;
    int32_t created = 0;
    int32_t dbid = 0;
};

TEST_F(NoticeHistoryMessageTest, AReceivedMessageIsRecordedFromTheReceiversOwnElement)
{
    const uint32_t id = SendFromAlice({"Bob"});
    ActAs("Bob");
    HObject* entry = Record(id, dbid, created);
    ASSERT_NE(entry, nullptr);
    const uint32_t element = OwnElement(id, false)->GetID();
    EXPECT_EQ(entry->GetProperty("HistoryDataType")->GetInt(), NOTICE_MESSAGE);
    EXPECT_EQ(entry->GetProperty("HistoryOperation")->GetInt(), 0) << "unread and not his own";
    EXPECT_EQ(Id(entry, "HistoryOID"), element);
    EXPECT_EQ(Text(entry, "HistorySubject"), "plan");
    EXPECT_EQ(Text(entry, "HistoryData"), "body");
    EXPECT_EQ(Text(entry, "HistoryCreator"), "Alice");
    EXPECT_EQ(Text(entry, "HistoryModifier"), "Alice");
    EXPECT_EQ(Id(entry, "HistoryUID"), UserID("Alice"));
    EXPECT_EQ(Id(entry, "HistoryMID"), UserID("Alice"));
    EXPECT_EQ(entry->GetProperty("HistoryCTime")->GetTimeStamp(), created);
    EXPECT_EQ(entry->GetProperty("HistoryEventTime")->GetTimeStamp(), created);
    EXPECT_EQ(Id(entry, "HistoryAID1"), id);
    EXPECT_EQ(Id(entry, "HistoryAID2"), static_cast<uint32_t>(dbid));
    EXPECT_EQ(Id(entry, "mDID"), id);
    EXPECT_EQ(Id(entry, "mEID"), element);
    EXPECT_EQ(Id(entry, "mDBID"), static_cast<uint32_t>(dbid));

    EXPECT_NE(Record(id, dbid, created, "message"), nullptr) << "the kind name in any case";
    EXPECT_EQ(Record(id, dbid, created + 1), nullptr) << "no element under another creation time";
    EXPECT_EQ(Record(id, dbid + 1, created), nullptr) << "nor in another file";

    ActAs("Carol");
    EXPECT_EQ(Record(id, dbid, created), nullptr) << "she never got it";
    ActAs("Alice");
    HObject* own = Record(id, dbid, created);
    ASSERT_NE(own, nullptr) << "the sender's copy";
    EXPECT_EQ(own->GetProperty("HistoryOperation")->GetInt(), 1);
    EXPECT_EQ(Id(own, "HistoryOID"), OwnElement(id, true)->GetID());
    LogIn(nullptr);
    EXPECT_EQ(ThrownCode<HServerException>([&] { Record(id, dbid, created); }), 10102);
}

TEST_F(NoticeHistoryMessageTest, ALaterChangeNamesWhoMadeIt)
{
    const uint32_t id = SendFromAlice({"Bob"});
    FollowAs("Bob", id, "an answer");
    DrainAs("Alice");
    ActAs("Alice");
    HObject* entry = Record(id, dbid, created);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetProperty("HistoryOperation")->GetInt(), 1);
    EXPECT_EQ(Text(entry, "HistoryData"), "an answer");
    EXPECT_EQ(Text(entry, "HistoryModifier"), "Bob");
    EXPECT_EQ(Id(entry, "HistoryMID"), UserID("Bob"));
    EXPECT_EQ(Text(entry, "HistoryCreator"), "Alice");
    EXPECT_EQ(entry->GetProperty("HistoryEventTime")->GetTimeStamp(), now - 120) << "the time of the follow-up";
    EndRequest();

    // Alice rewrites the message: Bob's unread copy shows it as a change of
    // the contents.
    ActAs("Alice");
    MessageEdit edit;
    edit.time = now;
    edit.subject = "plan B";
    edit.data = "new text";
    edit.group = kGroupName;
    ModifyDistributedMessage(TestArgs(), dbid, id, edit);
    EndRequest();
    DrainAs("Bob");
    ActAs("Bob");
    entry = Record(id, dbid, created);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetProperty("HistoryOperation")->GetInt(), 1) << "a change of the contents";
    EXPECT_EQ(Text(entry, "HistorySubject"), "plan B");
    EndRequest();

    // Once Bob has read it, Alice's follow-up is what his copy shows.
    ActAs("Bob");
    ASSERT_EQ(ReadDistributedMessageElement(dbid, id, HValue().SetTimeStamp(created)), 1);
    EndRequest();
    FollowAs("Alice", id, "see below");
    DrainAs("Bob");
    ActAs("Bob");
    entry = Record(id, dbid, created);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetProperty("HistoryOperation")->GetInt(), 1);
    EXPECT_EQ(Text(entry, "HistoryData"), "see below");
    EXPECT_EQ(Text(entry, "HistoryModifier"), "Alice");
    EXPECT_EQ(entry->GetProperty("HistoryEventTime")->GetTimeStamp(), now - 120);
    HHistoryLogic::AddNoticeHistory("Message", id, dbid, 0, HValue().SetTimeStamp(created));
    EXPECT_EQ(InterfaceOf<HCollection>(HHistoryLogic::GetHistoryList("Notice"))->GetCount(), 1)
        << "one entry for one message, however often it is opened";
}

TEST_F(NoticeHistoryMessageTest, AnElementOutsideTheSubscribedFoldersCountsOnlyWhenMentionedNow)
{
    const uint32_t id = SendFromAlice({"Bob"});
    ActAs("Bob");
    ASSERT_EQ(MoveElementToTrash(OwnElement(id, false)->GetID()), 1);
    EndRequest();
    ActAs("Bob");
    EXPECT_EQ(Record(id, dbid, created), nullptr) << "in the Trash";

    // Reading a mention of the message in this request records it in the
    // mention history; that counts.
    HNoticeHistoryList::Fields fields;
    fields.kind = NOTICE_MESSAGE;
    fields.timeStamp.SetTimeStamp(now);
    HObject* mention = HHistoryLogic::GetMentionHistoryList()->AddHistory(fields);
    mention->SetProperty("mDID", HValue().SetInt(static_cast<int32_t>(id)));
    mention->SetProperty("mDBID", HValue().SetInt(dbid));
    EXPECT_NE(Record(id, dbid, created), nullptr);
    EndRequest();
    ActAs("Bob");
    EXPECT_EQ(Record(id, dbid, created), nullptr) << "a mention of an earlier request does not";
}

TEST_F(NoticeHistoryMessageTest, ADeletedMessageRecordsNothing)
{
    const uint32_t id = SendFromAlice({"Bob"});
    ActAs("Alice");
    ASSERT_EQ(DeleteDistributedMessage(dbid, id, false), 1);
    EndRequest();
    DrainAs("Bob");
    DrainAs("Alice");
    for (const char* name : {"Alice", "Bob"}) {
        ActAs(name);
        EXPECT_EQ(Record(id, dbid, created), nullptr) << name;
    }
}

TEST_F(NoticeHistoryMessageTest, AMessagesMentionStaysVisibleWhileTheUserStillHasTheMessage)
{
    const uint32_t id = SendFromAlice({"Bob", "Carol"});
    struct Case {
        const char* what;
        const char* who;
        bool subscribed;
        uint32_t fnum;
        bool visible;
    } cases[] = {
        {"received in a subscribed folder", "Bob", true, 0, true},
        {"received in an unsubscribed folder", "Bob", false, 0, false},
        {"a follow-up's mention in an unsubscribed folder", "Bob", false, 2, true},
        {"the sender's own copy", "Alice", true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ActAs(c.who);
        SubscribeInbox(c.subscribed);
        EXPECT_EQ(HAlertLogic::IsMessageItemVisible(Notification(id, c.fnum)), c.visible);
        EndRequest();
    }

    // Carol is taken off the receivers: she has left the message, though
    // her copy stays in her folder.
    ActAs("Alice");
    const uint32_t bob = UserID("Bob");
    ASSERT_EQ(ModifyMessageReceivers(OwnElement(id, true)->GetID(), dbid, id, &bob, 1), 1);
    EndRequest();
    DrainAs("Carol");
    ActAs("Carol");
    SubscribeInbox(true);
    EXPECT_FALSE(HAlertLogic::IsMessageItemVisible(Notification(id, 2))) << "she left it";
    EndRequest();

    ActAs("Bob");
    SubscribeInbox(true);
    ASSERT_EQ(MoveElementToTrash(OwnElement(id, false)->GetID()), 1);
    EXPECT_FALSE(HAlertLogic::IsMessageItemVisible(Notification(id, 2))) << "in the Trash";
}

TEST_F(NoticeHistoryMessageTest, AReadMessageNotificationRecordsTheUsersOwnElement)
{
    const uint32_t id = SendFromAlice({"Bob"});
    ActAs("Bob");
    SubscribeInbox(true);
    const uint32_t element = OwnElement(id, false)->GetID();
    struct Case {
        const char* type;
        uint32_t fnum;
        int32_t operation;
    } cases[] = {{"m", 0, 1}, {"M", 3, 4}, {"A", 0, 0}, {"x", 0, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.fnum));
        HObject* entry = HHistoryLogic::AddReadHistory('m', Notification(id, c.fnum, c.type));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetProperty("HistoryDataType")->GetInt(), NOTICE_MESSAGE);
        EXPECT_EQ(entry->GetProperty("HistoryOperation")->GetInt(), c.operation);
        EXPECT_EQ(Id(entry, "HistoryOID"), element);
        EXPECT_EQ(Text(entry, "HistorySubject"), "plan") << "the element's subject";
        EXPECT_EQ(Text(entry, "HistoryData"), "@Bob please look") << "the notification's text";
        EXPECT_EQ(Text(entry, "HistoryCreator"), "Alice");
        EXPECT_EQ(Id(entry, "HistoryUID"), UserID("Alice"));
        EXPECT_EQ(entry->GetProperty("HistoryCTime")->GetTimeStamp(), created);
        EXPECT_EQ(entry->GetProperty("HistoryEventTime")->GetTimeStamp(), created + 5);
        EXPECT_EQ(entry->GetProperty("HistoryTimeStamp")->GetTimeStamp(), now);
        EXPECT_EQ(Id(entry, "HistoryAID1"), id);
        EXPECT_EQ(Id(entry, "HistoryAID2"), static_cast<uint32_t>(dbid));
        EXPECT_EQ(Id(entry, "mDID"), id);
        EXPECT_EQ(Id(entry, "mEID"), element);
        EXPECT_EQ(Id(entry, "mDBID"), static_cast<uint32_t>(dbid));
        EXPECT_EQ(Id(entry, "FNUM"), c.fnum);
    }
    EXPECT_EQ(InterfaceOf<HCollection>(HHistoryLogic::GetMentionHistoryList())->GetCount(), 4)
        << "every read adds an entry";

    SubscribeInbox(false);
    EXPECT_EQ(HHistoryLogic::AddReadHistory('m', Notification(id, 0)), nullptr) << "unsubscribed folder";
    EXPECT_NE(HHistoryLogic::AddReadHistory('m', Notification(id, 3)), nullptr) << "a follow-up's mention";
    EndRequest();
    ActAs("Carol");
    EXPECT_EQ(HHistoryLogic::AddReadHistory('m', Notification(id, 3)), nullptr) << "not hers to read";
}

TEST_F(NoticeHistoryMessageTest, TheCheckedCountFollowsRandomMentionsTrashAndLeaving)
{
    RegisterBTreeApplicationClasses();  // the notification list's key map
    struct Sent {
        uint32_t id;
        int32_t file;
        int32_t created;
        bool gone;  // trashed by Bob, or Bob was taken off its receivers
    };
    std::vector<Sent> messages;
    for (int i = 0; i < 3; ++i) {
        const uint32_t id = SendFromAlice({"Bob", "Carol"});
        messages.push_back({id, dbid, created, false});
    }
    // The model: Bob's live entries by message index and follow-up number.
    std::set<std::pair<int, uint32_t>> live;
    bool subscribed = true;
    ActAs("Bob");
    SubscribeInbox(true);
    EndRequest();
    std::mt19937 random(20261222);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int step = 0; step < 60; ++step) {
        const int m = pick(3);
        const uint32_t fnum = static_cast<uint32_t>(pick(2));
        const int action = pick(10);
        Sent& message = messages[m];
        // The lookups below go by the message's own file and time.
        dbid = message.file;
        created = message.created;
        if (action < 6) {
            ActAs("Bob");
            HInternalAlertData written;
            HAlertLogic::StampMentionData(
                written, "m-" + std::to_string(dbid) + "-" + std::to_string(message.id) + "-" + std::to_string(fnum),
                fnum + 1);
            written.CTime = message.created;
            EXPECT_EQ(HAlertLogic::OnMentionAdded(LoadThroughQueueFile(written, HAlertLogic::kMentionAddKind,
                                                                       scratch.Path() + "/event.msg")),
                      1);
            live.insert({m, fnum});
            EndRequest();
        } else if (action < 8) {
            ActAs("Bob");
            subscribed = !subscribed;
            SubscribeInbox(subscribed);
            EndRequest();
        } else if (!message.gone && action == 8) {
            ActAs("Bob");
            ASSERT_EQ(MoveElementToTrash(OwnElement(message.id, false)->GetID()), 1);
            message.gone = true;
            EndRequest();
        } else if (!message.gone) {
            ActAs("Alice");
            const uint32_t carol = UserID("Carol");
            ASSERT_EQ(ModifyMessageReceivers(OwnElement(message.id, true)->GetID(), dbid, message.id, &carol, 1), 1);
            message.gone = true;
            EndRequest();
            DrainAs("Bob");
        }
        std::set<int> shown;
        for (auto it = live.begin(); it != live.end();)
            if (messages[it->first].gone || (it->second == 0 && !subscribed)) {
                it = live.erase(it);
            } else {
                shown.insert(it->first);
                ++it;
            }
        ActAs("Bob");
        HContainerList* notifications = HAlertLogic::GetNotifications();
        ASSERT_EQ(HAlertLogic::CountMessageMentions(notifications, true, false, 0), static_cast<int>(shown.size()))
            << "step " << step;
        ASSERT_EQ(notifications->GetCount(), static_cast<int32_t>(live.size())) << "step " << step;
        EndRequest();
    }
}

// A message of the "Message" store as such messages are sent: the message
// with Bob in its receivers and "RIDs", Alice's sent copy, and Bob's copy
// made by his folder import.
class NoticeHistoryStoreMessageTest : public NoticeHistoryMessageTest {
protected:
    uint32_t SendStoreMessage()
    {
        ActAs("Alice");
        created = now;
        HObject* message = NewStoreMessage({UserID("Bob")});
        message->SetProperty("Subject", "old plan");
        message->SetProperty("Data", "the text");
        message->SetProperty("Creator", "Alice");
        message->SetProperty("MTime", HValue().SetTimeStamp(now));
        PushIdToUserList(UserID("Bob"), message->GetID(), "RIDs");
        AddSentMessageElement(message, false);
        const uint32_t id = message->GetID();
        EndRequest();
        ActAs("Bob");
        ImportNewMessagesToMyFolder();
        EndRequest();
        dbid = 0;
        return id;
    }
    void StoreFollowAs(const char* name, uint32_t id, const char* data)
    {
        ActAs(name);
        TestArgs args{{"Data", TextValue(data)}};
        FollowRequest request;
        request.args = &args;
        ASSERT_NE(AddMessageFollow(id, request, true), 0U);
        EndRequest();
    }
};

TEST_F(NoticeHistoryStoreMessageTest, TheMessageGivesTheTextAndItsLastFollowUpAfterReading)
{
    const uint32_t id = SendStoreMessage();
    ActAs("Bob");
    HObject* entry = Record(id, 0, created);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetProperty("HistoryOperation")->GetInt(), 0);
    EXPECT_EQ(Text(entry, "HistorySubject"), "old plan");
    EXPECT_EQ(Text(entry, "HistoryData"), "the text");
    EXPECT_EQ(Text(entry, "HistoryModifier"), "Alice");
    EXPECT_EQ(Id(entry, "HistoryAID2"), 0U);
    EXPECT_TRUE(entry->GetProperty("mDBID")->IsEmpty()) << "no file number for the ordinary store";
    EXPECT_NE(Record(id, 0, 0), nullptr) << "the message's own creation time finds the element";
    ActAs("Carol");
    EXPECT_EQ(Record(id, 0, created), nullptr);

    struct Case {
        const char* what;
        const char* by;
        bool recorded;
    } cases[] = {
        {"Alice's follow-up after Bob read it", "Alice", true},
        {"Bob's own follow-up", "Bob", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ActAs("Bob");
        ASSERT_TRUE(ReadMessageElement(id));
        EndRequest();
        StoreFollowAs(c.by, id, "follow text");
        ActAs("Bob");
        entry = Record(id, 0, created);
        ASSERT_EQ(entry != nullptr, c.recorded);
        if (!entry)
            continue;
        EXPECT_EQ(entry->GetProperty("HistoryOperation")->GetInt(), 1);
        EXPECT_EQ(Text(entry, "HistoryData"), "follow text");
        EXPECT_EQ(Text(entry, "HistoryModifier"), c.by);
        EXPECT_EQ(Text(entry, "HistorySubject"), "old plan");
        EndRequest();
    }
}

TEST_F(NoticeHistoryStoreMessageTest, AMessageGoneFromTheStoreRecordsNothingThoughTheCopyIsLeft)
{
    const uint32_t id = SendStoreMessage();
    ActAs("Alice");
    ASSERT_EQ(RemoveStoreMessage(GetStoreMessage(id, true), true, false), 1);
    EndRequest();
    ActAs("Bob");
    ASSERT_NE(FindMessageElementInFolder(GetMyFolderElementMap(), 0, id, HValue().SetTimeStamp(created), false), nullptr);
    EXPECT_EQ(Record(id, 0, created), nullptr);
}

} // namespace
