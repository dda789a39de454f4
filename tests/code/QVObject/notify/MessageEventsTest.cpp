// Message events through the real applications: a message sent, followed,
// changed, given and taken receivers and deleted on the real message stores
// is written to the real queue files at the end of the request, and each
// user's own processing request brings that user's personal-folder elements
// up to date. Carol never receives the message and must never see anything.
#include "QVObject/notify/MessageEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../message/BoundMessageServices.h"
#include "../message/BulletinFixture.h"
#include "../message/MessageStoreFixture.h"
#include "BoundMessageQueue.h"
#include "QueueTestFolder.h"
#include "QVObject/common/AlertQueue.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/message/DistributedFollows.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/MessageDeletion.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageModify.h"
#include "QVObject/message/MessageReceiverChange.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/notify/AlertQueueFiles.h"
#include "QVObject/notify/AlertQueueProcessing.h"
#include "QVObject/notify/AlertStore.h"
#include "QVObject/notify/HAlertManager.h"
#include "QVObject/notify/QueueFolderListing.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/UserDirectory.h"
#include "ThrownCode.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

using namespace HAlertLogic;

// Plays the requests of several users one after another in a single process. An action by one user
// ends with the stores and then the queue files being written, and a recipient's copy is looked at
// after his own request has processed his queue. Login, stores, queue folder and clock are shared,
// so the order of ActAs, the action, EndRequest and DrainAs is part of each scenario. A derived
// fixture stops halfway and reads the queue file itself, to check what the sending side wrote.
std::string Text(HObject* object, const char* name) { return object->GetProperty(name)->GetText(); }

// Elements belong to the logged-in user, and reading them switches the login. Fetch elements and
// messages again after EndRequest instead of keeping their pointers; copy plain values such as a
// subject or a time if they are needed later.
class MessageEventsTest : public MessageStoreTest {
protected:
    // The end of the acting user's request: the stores, then the queue files.
    void EndRequest()
    {
        NextRequest();
        GetAlertManager().Flush(false);
    }
    // The user's own processing request.
    void DrainAs(const char* name)
    {
        ActAs(name);
        ProcessAlertQueue("Message", false, 0);
        // Processing changes the user's own folder, so it has to end like any other request for
        // those changes to be stored.
        EndRequest();
    }
    std::vector<std::string> QueuedFor(const char* name) { return QueuedFileNames(UserID(name)); }
    // The user's message elements, in the order of the element map.
    std::vector<HTarget*> ElementsOf(const char* name)
    {
        // The login stays with this user after the call. Checks that follow rely on it when they
        // ask for the inbox or the unconfirmed relation, and a test must call ActAs before it goes
        // on as someone else.
        LogIn(name);
        std::vector<HTarget*> messages;
        for (HTarget* element : LoginUserElements())
            if (IsMessageElement(element))
                messages.push_back(element);
        return messages;
    }
    HTarget* OnlyElementOf(const char* name)
    {
        const std::vector<HTarget*> elements = ElementsOf(name);
        EXPECT_EQ(elements.size(), 1U) << name;
        // None or several elements give null besides the failed expectation, so a caller that goes
        // on to use the element asserts it first.
        return elements.size() == 1 ? elements[0] : nullptr;
    }
    uint32_t SendFromAlice(const std::vector<const char*>& receivers, bool confirm = false)
    {
        ActAs("Alice");
        std::vector<uint32_t> ids;
        for (const char* name : receivers)
            ids.push_back(UserID(name));
        NewMessageText text;
        text.subject = "plan";
        text.data = "first line\r\nsecond line";
        text.useConfirm = confirm;
        const uint32_t id = CreateMessage(text, system->requestTime, ids.data(), static_cast<int32_t>(ids.size()), dbid);
        EndRequest();
        return id;
    }
    // A new request of the user at the test's clock (a new process starts
    // from the fixture's time).
    void ActAs(const char* name)
    {
        LogIn(name);
        system->requestTime = now;
    }
    // Moves the clock by a minute so that a following event has a time of its own; with equal
    // times, the checks on an element's changed time would prove nothing.
    void Later() { now += 60; }

    // Alice, the sender, sets the receivers of the message to the users.
    void SetReceiversAsAlice(uint32_t id, const std::vector<const char*>& receivers)
    {
        Later();
        ActAs("Alice");
        std::vector<uint32_t> ids;
        for (const char* name : receivers)
            ids.push_back(UserID(name));
        // The ids are the complete new set, not a difference: passing only Bob takes Carol out,
        // and passing both brings her back. The first argument is the id of Alice's own sent
        // element.
        ModifyMessageReceivers(OnlyElementOf("Alice")->GetID(), dbid, id, ids.data(), static_cast<int32_t>(ids.size()));
        EndRequest();
    }
    // Alice changes the message's contents (the request ends when asked).
    void EditAsAlice(uint32_t id, const char* subject, const char* data, bool end = true)
    {
        Later();
        ActAs("Alice");
        MessageEdit edit;
        edit.time = now;
        edit.subject = subject;
        edit.data = data;
        edit.group = kGroupName;
        ModifyDistributedMessage(TestArgs(), dbid, id, edit);
        // With end false the change stays in the open request, so that a further action of Alice's
        // is flushed together with it.
        if (end)
            EndRequest();
    }

    // Every ActAs copies this into the request time. It starts at 1700000000 and is 1700000060
    // after one Later; the hand-built change event below repeats the start value as the message's
    // creation time.
    int32_t now = 1700000000;

    BoundMessageServices bound;
    BoundMessageQueue queue{scratch.Path() + "/"};
    int32_t dbid = 0;
};

TEST_F(MessageEventsTest, ASentMessageReachesTheReceiversFoldersAndNoOneElse)
{
    const uint32_t id = SendFromAlice({"Bob"});
    EXPECT_EQ(QueuedFor("Bob").size(), 1U);
    EXPECT_TRUE(QueuedFor("Alice").empty()) << "the sender's copy is made by the sending request";
    EXPECT_TRUE(QueuedFor("Carol").empty());

    DrainAs("Bob");
    EXPECT_TRUE(QueuedFor("Bob").empty());
    HTarget* received = OnlyElementOf("Bob");
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(received->GetProperty("EID")->GetDWord(), id);
    EXPECT_EQ(received->GetProperty("DBID")->GetInt(), dbid);
    EXPECT_EQ(Text(received, "DatabaseType"), "Distributed");
    EXPECT_EQ(Text(received, "Subject"), "plan");
    EXPECT_EQ(Text(received, "Creator"), "Alice");
    EXPECT_EQ(received->GetProperty("UID")->GetDWord(), UserID("Alice"));
    // The CR LF between the two lines of the sent text comes out as one blank.
    EXPECT_EQ(Text(received, "AlertData"), "first line second line");
    EXPECT_EQ(received->GetProperty("ReceiversCount")->GetInt(), 1);
    // GetMyFolderInbox means Bob's inbox here, because OnlyElementOf has just logged him in.
    EXPECT_EQ(GetElementFolder(received), GetMyFolderInbox());
    EXPECT_FALSE(IsSentMessageElement(received));
    // Sent without a confirmation request, the copy counts as confirmed from the start.
    EXPECT_TRUE(IsConfirmedMessageElement(received));

    HTarget* sent = OnlyElementOf("Alice");
    ASSERT_NE(sent, nullptr);
    EXPECT_TRUE(IsSentMessageElement(sent));
    EXPECT_TRUE(ElementsOf("Carol").empty());
}

TEST_F(MessageEventsTest, FollowChangeAndDeletionKeepEveryConcernedUsersElementsCurrent)
{
    const uint32_t id = SendFromAlice({"Bob"});
    DrainAs("Bob");

    // Bob answers: the sender's copy shows the answer, Bob's unread copy
    // keeps its text but takes the new time.
    Later();
    ActAs("Bob");
    NewFollowText follow;
    follow.data = "an answer";
    follow.group = kGroupName;
    follow.time = system->requestTime;
    ASSERT_NE(AddDistributedMessageFollow(dbid, id, follow), 0U);
    EndRequest();
    EXPECT_TRUE(QueuedFor("Carol").empty());
    DrainAs("Bob");
    // Bob's processing touched Alice's data not at all.
    EXPECT_NE(Text(OnlyElementOf("Alice"), "AlertData"), "an answer");
    // The answer waits in one file until Alice's own request drains it; only then does her copy
    // change.
    EXPECT_EQ(QueuedFor("Alice").size(), 1U);
    DrainAs("Alice");
    HTarget* sent = OnlyElementOf("Alice");
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(Text(sent, "AlertData"), "an answer");
    EXPECT_EQ(Text(sent, "Modifier"), "Bob");
    EXPECT_EQ(sent->GetProperty("MID")->GetDWord(), UserID("Bob"));
    // One Later has run since the sending, so both copies must show 1700000060, although only
    // Alice's takes the answer's text.
    EXPECT_EQ(GetElementMTime(sent), now);
    HTarget* received = OnlyElementOf("Bob");
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(Text(received, "AlertData"), "first line second line");
    EXPECT_EQ(GetElementMTime(received), now);

    // Alice changes the contents: both copies show the new subject.
    EditAsAlice(id, "new plan", "changed");
    EXPECT_TRUE(QueuedFor("Carol").empty());
    DrainAs("Bob");
    DrainAs("Alice");
    for (const char* name : {"Bob", "Alice"}) {
        HTarget* element = OnlyElementOf(name);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(Text(element, "Subject"), "new plan") << name;
        EXPECT_EQ(Text(element, "AlertData"), "changed") << name;
        EXPECT_FALSE(element->GetProperty("ContentsMTime")->IsEmpty()) << name;
    }

    // Alice deletes the message: both copies go.
    ActAs("Alice");
    EXPECT_EQ(DeleteDistributedMessage(dbid, id, false), 1);
    EndRequest();
    EXPECT_TRUE(QueuedFor("Carol").empty());
    DrainAs("Bob");
    DrainAs("Alice");
    // Each user removes his own copy while draining, so both drains are needed before the folders
    // are empty.
    EXPECT_TRUE(ElementsOf("Bob").empty());
    EXPECT_TRUE(ElementsOf("Alice").empty());
    EXPECT_TRUE(ElementsOf("Carol").empty());
    EXPECT_TRUE(QueuedFor("Bob").empty());
    EXPECT_TRUE(QueuedFor("Alice").empty());
}

TEST_F(MessageEventsTest, EventsOfAMessageDeletedMeanwhileAreHandledWithoutTrace)
{
    const uint32_t id = SendFromAlice({"Bob", "Carol"});
    // Carol has not processed her queue yet when the message changes and goes.
    DrainAs("Bob");
    // The change and the deletion are flushed by one EndRequest. Carol's queue still holds the
    // event of the sending, so her processing meets events of a message that can no longer be
    // looked up.
    EditAsAlice(id, "gone soon", "text", false);
    EXPECT_EQ(DeleteDistributedMessage(dbid, id, false), 1);
    EndRequest();

    DrainAs("Carol");
    EXPECT_TRUE(QueuedFor("Carol").empty()) << "no record is left behind or moved aside";
    EXPECT_TRUE(ElementsOf("Carol").empty());
    DrainAs("Bob");
    // Bob, unlike Carol, already had a copy, and the deletion must take it away.
    EXPECT_TRUE(ElementsOf("Bob").empty());
}

TEST_F(MessageEventsTest, AReceiverWhoLeavesKeepsTheCopyAndMissesLaterChanges)
{
    const uint32_t id = SendFromAlice({"Bob", "Carol"});
    DrainAs("Bob");
    DrainAs("Carol");

    SetReceiversAsAlice(id, {"Bob"});
    DrainAs("Carol");
    HTarget* left = OnlyElementOf("Carol");
    ASSERT_NE(left, nullptr);
    // Leaving does not remove the copy: it is marked as out and stamped with the time of leaving.
    EXPECT_TRUE(IsOutMessageElement(left));
    EXPECT_FALSE(left->GetProperty("OutTime")->IsEmpty());
    // Kept as a string of its own, since the element is fetched again after further requests
    // before the two subjects are compared.
    const std::string shownSubject = Text(left, "Subject");

    EditAsAlice(id, "after Carol left", "text");
    EXPECT_TRUE(QueuedFor("Carol").empty()) << "a leaver is no receiver any more";
    DrainAs("Bob");
    EXPECT_EQ(Text(OnlyElementOf("Bob"), "Subject"), "after Carol left");
    EXPECT_EQ(Text(OnlyElementOf("Carol"), "Subject"), shownSubject);

    // Taken back in: the old copy is found again and no longer out.
    SetReceiversAsAlice(id, {"Bob", "Carol"});
    DrainAs("Carol");
    // OnlyElementOf also proves that coming back reuses the old copy and does not add a second
    // one.
    HTarget* back = OnlyElementOf("Carol");
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(IsOutMessageElement(back));
}

TEST_F(MessageEventsTest, OnlyExistingUsersAreQueuedAndAStrangeMessageIsRefused)
{
    const uint32_t id = SendFromAlice({"Bob"});
    ActAs("Alice");
    HObject* message = GetDistributedMessage(dbid, id);
    // 987654 is the id of no user. Next to Carol it is passed over and the call still succeeds;
    // alone it leaves nobody to queue for, and the call returns false.
    const uint32_t someone[] = {UserID("Carol"), 987654};
    EXPECT_TRUE(QueueMessageEvent(1, 0, message, someone, 2));
    const uint32_t nobody[] = {987654};
    EXPECT_FALSE(QueueMessageEvent(1, 0, message, nobody, 1));
    // The message itself is intact here; kinds 4 and -1 are refused by returning false, not by an
    // exception.
    EXPECT_FALSE(QueueMessageEvent(4, 0, message, nullptr, 0));
    EXPECT_FALSE(QueueMessageEvent(-1, 0, message, nullptr, 0));
    EndRequest();
    EXPECT_EQ(QueuedFor("Carol").size(), 1U);
    std::string folder;
    std::vector<std::string> names;
    // Any of three outcomes will do: no folder, a folder that cannot be listed, or an empty one.
    // The order matters, as the first call fills in the path that the second one lists.
    EXPECT_TRUE(!GetUserQueueFolder(987654, folder) || !ListQueueFolder(folder, names) || names.empty());

    ActAs("Alice");
    message = GetDistributedMessage(dbid, id);
    // The stored list has to go before a plain text can take its name. With no ids passed, the
    // receivers are read from UIDs, and a text there raises 101.
    message->RemoveObject("UIDs");
    message->SetProperty("UIDs", "not a list");
    EXPECT_EQ(ThrownCode<HServerException>([&] { QueueMessageEvent(1, 0, message, nullptr, 0); }), 101);
}

} // namespace

namespace {

// Looks at a record between its writing and its processing, so a wrong value can be told apart
// from one spoilt while being applied to the folder.
class MessageEventRecordTest : public MessageEventsTest {
protected:
    // The one queued record of the user, read back as the processing reads it.
    HInternalAlertData OnlyRecordOf(const char* name)
    {
        std::string folder;
        std::vector<std::string> names;
        EXPECT_TRUE(GetUserQueueFolder(UserID(name), folder));
        EXPECT_TRUE(ListQueueFolder(folder, names));
        HInternalAlertData record;
        EXPECT_EQ(names.size(), 1U);
        // The expectation above does not stop the function, and names[0] must not be touched when
        // the folder is empty. An ASSERT cannot be used, since it needs a function returning void.
        if (names.size() == 1) {
            EXPECT_TRUE(record.Load((folder + names[0]).c_str()));
        }
        return record;
    }
};

TEST_F(MessageEventRecordTest, TheRecordCarriesTheMessageAndItsExtraLines)
{
    const uint32_t id = SendFromAlice({"Bob"}, true);
    const HInternalAlertData record = OnlyRecordOf("Bob");
    EXPECT_EQ(record.Event, "create");
    EXPECT_EQ(record.AppName, "Message");
    EXPECT_EQ(record.DBType.GetText(), std::string("Distributed"));
    EXPECT_EQ(record.DBKey.GetInt(), dbid);
    EXPECT_EQ(record.OID, std::to_string(id));
    EXPECT_EQ(record.CreateorID, UserID("Alice"));
    // Nothing has changed since the sending, so the modifier is the creator and both times are the
    // same.
    EXPECT_EQ(record.ModifierID, UserID("Alice"));
    EXPECT_EQ(record.CTime, now);
    EXPECT_EQ(record.MTime, now);
    EXPECT_EQ(record.Subject, "plan");
    EXPECT_EQ(record.Data, "first line second line");
    EXPECT_EQ(record.GetLine(16), "Bob");
    EXPECT_EQ(record.GetLine(17), "1");
    EXPECT_EQ(record.GetLine(18), "1");
    EXPECT_EQ(record.GetLine(19), "");
}

TEST_F(MessageEventRecordTest, AFollowEventCarriesTheFollowsTextAndAuthorCutTo128Characters)
{
    const uint32_t id = SendFromAlice({"Bob"});
    DrainAs("Bob");
    Later();
    ActAs("Bob");
    // The text has 150 + 2 + 50 = 202 characters. The cut after 128 falls within the first run, so
    // neither the line break nor a single b may appear.
    const std::string longText = std::string(150, 'a') + "\r\n" + std::string(50, 'b');
    NewFollowText follow;
    follow.data = longText.c_str();
    follow.group = kGroupName;
    follow.time = now;
    ASSERT_NE(AddDistributedMessageFollow(dbid, id, follow), 0U);
    EndRequest();
    // Sending queued nothing for Alice herself, so the answer's record is the only one in her
    // folder.
    const HInternalAlertData record = OnlyRecordOf("Alice");
    EXPECT_EQ(record.Event, "follow");
    EXPECT_EQ(record.Data, std::string(128, 'a'));
    EXPECT_EQ(record.Modifier, "Bob");
    EXPECT_EQ(record.ModifierID, UserID("Bob"));
    EXPECT_EQ(record.MTime, now);
    // The answer changes the modifier only; the creator is still the message's sender.
    EXPECT_EQ(record.CreateorID, UserID("Alice"));
}

TEST_F(MessageEventsTest, AConfirmationRequestMarksTheReceivedCopyUnconfirmed)
{
    SendFromAlice({"Bob"}, true);
    DrainAs("Bob");
    HTarget* received = OnlyElementOf("Bob");
    ASSERT_NE(received, nullptr);
    EXPECT_FALSE(IsConfirmedMessageElement(received));
    // The relation is keyed by time, and now still equals the time of sending because Later was
    // not called.
    EXPECT_TRUE(GetUnconfirmedRelation()->Contains(MyFolderStamp(now)));
}

TEST_F(MessageEventsTest, ADeletionAlsoReachesAReceiverWhoLeft)
{
    const uint32_t id = SendFromAlice({"Bob", "Carol"});
    DrainAs("Bob");
    DrainAs("Carol");
    SetReceiversAsAlice(id, {"Bob"});
    DrainAs("Carol");
    ASSERT_EQ(ElementsOf("Carol").size(), 1U);

    ActAs("Alice");
    EXPECT_EQ(DeleteDistributedMessage(dbid, id, false), 1);
    EndRequest();
    // A change is no longer queued for someone who left, but a deletion is; otherwise the copy
    // Carol kept would outlive the message.
    EXPECT_EQ(QueuedFor("Carol").size(), 1U);
    DrainAs("Carol");
    EXPECT_TRUE(ElementsOf("Carol").empty());
}

// The leaver's side of a change, by the time the change was made.
TEST_F(MessageEventsTest, AChangeReachesALeaverOnlyWhenMadeBeforeTheLeaving)
{
    const uint32_t id = SendFromAlice({"Bob", "Carol"});
    DrainAs("Carol");
    SetReceiversAsAlice(id, {"Bob"});
    DrainAs("Carol");
    const int32_t leftAt = OnlyElementOf("Carol")->GetProperty("OutTime")->GetTimeStamp();
    ASSERT_NE(leftAt, 0);

    struct Case {
        int32_t changedAt;
        bool shown;
    } cases[] = {{leftAt - 30, true}, {leftAt + 30, false}};
    // Since no change is queued for Carol once she is out, the event is built by hand and applied
    // directly. The two cases lie 30 seconds on either side of her leaving.
    for (const Case& c : cases) {
        ActAs("Carol");
        HInternalAlertData event;
        event.Event = "modify";
        event.AppName = "Message";
        event.DBType.SetString("Distributed");
        event.DBKey.SetInt(dbid);
        event.OID = std::to_string(id);
        event.CreateorID = UserID("Alice");
        event.CTime = 1700000000;
        event.MTime = c.changedAt;
        event.Lines = {"Bob", "0", "1", ""};
        // Read anew in each pass, because the first case moves the time. In the second pass it is
        // leftAt - 30, and it must stay there instead of becoming leftAt + 30.
        const int32_t before = GetElementMTime(OnlyElementOf("Carol"));
        // True is expected in both cases: an event that is too late for the leaver still counts as
        // handled.
        EXPECT_TRUE(ApplyMessageChange(event));
        EXPECT_EQ(GetElementMTime(OnlyElementOf("Carol")), c.shown ? c.changedAt : before) << c.changedAt;
        EndRequest();
    }
}

TEST_F(MessageEventsTest, AReceiverTakenBackFindsTheCopyOutOfTheTrashAndUnread)
{
    const uint32_t id = SendFromAlice({"Bob", "Carol"});
    DrainAs("Carol");
    ActAs("Carol");
    HTarget* element = OnlyElementOf("Carol");
    // Read and trashed are the two states that coming back has to undo, so both are set and stored
    // first.
    MarkMyFolderElementRead(element);
    MoveElementToTrash(element->GetID());
    EndRequest();
    ASSERT_TRUE(IsMyFolderElementInTrash(OnlyElementOf("Carol")));

    SetReceiversAsAlice(id, {"Bob"});
    // Carol processes nothing between the two changes, so one request of hers has to deal with
    // both leaving and returning.
    SetReceiversAsAlice(id, {"Bob", "Carol"});
    DrainAs("Carol");

    HTarget* back = OnlyElementOf("Carol");
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(IsOutMessageElement(back));
    EXPECT_FALSE(IsMyFolderElementInTrash(back));
    EXPECT_EQ(GetElementFolder(back), GetMyFolderInbox());
    EXPECT_FALSE(IsMyFolderElementRead(back));
    EXPECT_TRUE(back->GetProperty("ATime")->IsEmpty());
    // The inbox's counter must agree with the element's unread state; it is Carol's inbox because
    // she was logged in last.
    EXPECT_EQ(GetMyFolderInbox()->GetProperty("UnreadCount")->GetInt(), 1);
}

} // namespace
