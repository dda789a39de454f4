// The mention hooks as the program binds them, with a queue that hands
// each queued event straight to the recipient's "Mention" handler as his
// own request would: a follow-up's mention reaches the mentioned user's
// list and its withdrawal takes it away again; an event an application
// filled keeps its creator; workflow handling empties the request's
// entries; a guest's hooks touch nothing; a report comment's mention is
// withdrawn when the comment goes, and the count drops it once the report
// is private to others.
#include "QV/program/NotifyHooks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "../../QVObject/notify/MentionTestSupport.h"
#include "../../QVObject/report/ReportTestSupport.h"
#include "ArgumentsHost.h"
#include "QVObject/common/AlertQueue.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/message/MessageFollowHooks.h"
#include "QVObject/notify/AlertStore.h"
#include "QVObject/notify/MentionCount.h"
#include "QVObject/notify/MentionList.h"
#include "QVObject/report/ReportComments.h"
#include "QVObject/schedule/PhoneMemos.h"
#include "QVObject/workflow/HWorkFlowWork.h"
#include "QVObject/workflow/WorkFlowClasses.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "TXTools/files/UserDirectory.h"

namespace {

// The program's notification hooks with a queue that hands each queued
// event, written to a queue file and loaded back, to every recipient's
// handler in a request of his own, and then lets the sender act again.
class LoopbackQueue {
public:
    using ActAs = std::function<void(uint32_t)>;
    using Acting = std::function<uint32_t()>;

    // The delivery override is set after InstallNotifyHooks, so the install cannot replace it.
    // Deliver is static and has no object of its own, so it finds this queue through Current(),
    // which leaves room for one live queue at a time.
    LoopbackQueue(std::string path, ActAs actAs, Acting acting)
        : m_path(std::move(path)), m_actAs(std::move(actAs)), m_acting(std::move(acting))
    {
        Current() = this;
        InstallNotifyHooks();
        GetAlertQueueHooks().queueAlertEvent = &Deliver;
    }
    // The hooks are cleared before Current() becomes null, because Deliver dereferences that
    // pointer unchecked.
    ~LoopbackQueue()
    {
        GetAlertQueueHooks() = {};
        GetMessageFollowHooks() = {};
        SetPhoneMemoHooks({});
        Current() = nullptr;
    }
    LoopbackQueue(const LoopbackQueue&) = delete;
    LoopbackQueue& operator=(const LoopbackQueue&) = delete;

    // User ids in the order they were served, over the queue's whole life; tests read it to see
    // who was left out.
    std::vector<uint32_t> delivered;

private:
    static LoopbackQueue*& Current()
    {
        static LoopbackQueue* current = nullptr;
        return current;
    }
    // Serves every recipient before it returns, so a test can inspect the lists right after
    // calling a hook. The result is the number of recipients, whether or not a handler was found
    // for them.
    static int Deliver(int kind, int, const HInternalAlertData& written, const std::vector<uint32_t>& recipients)
    {
        LoopbackQueue& queue = *Current();
        // Remembered before the loop, since each turn signs in another user; the sender is put
        // back at the end so that the calling hook continues under the right user.
        const uint32_t sender = queue.m_acting();
        // Handlers get the reloaded alert and not the caller's object, so a field that does not
        // survive the queue file is missing here as well.
        const HInternalAlertData alert = LoadThroughQueueFile(written, kind, queue.m_path);
        for (uint32_t id : recipients) {
            queue.m_actAs(id);
            HAlertHandler handler = FindAlertHandler(alert.AppName.c_str(), kind);
            // ASSERT_NE needs a void function, so a missing handler is reported here and then
            // skipped by the test below.
            EXPECT_NE(handler, nullptr);
            if (handler)
                handler(alert);
            queue.delivered.push_back(id);
        }
        queue.m_actAs(sender);
        return static_cast<int>(recipients.size());
    }

    std::string m_path;
    ActAs m_actAs;
    Acting m_acting;
};

class NotifyHooksTest : public MentionTest {
protected:
    HTarget* NewObject(const char* name)
    {
        auto* object = dynamic_cast<HTarget*>(store.CreateObject("Object"));
        EXPECT_EQ(static_cast<HTarget*>(store.GetRoot())->SetObject(name, object), 1);
        return object;
    }
    // Leaves the owner signed in whoever was acting before; a test that goes on as another user
    // has to call ActAs again.
    uint32_t Count(uint32_t user)
    {
        ActAs(user);
        // The list belongs to whoever is signed in, so it has to be read before switching back.
        const int32_t count = HAlertLogic::GetNotifications()->GetCount();
        ActAs(owner);
        return static_cast<uint32_t>(count);
    }

    // As a member of the derived fixture, the queue is built after the base's store and users and
    // destroyed before them. With nobody signed in the acting id is 0.
    LoopbackQueue queue{scratch / "event.msg", [this](uint32_t id) { ActAs(id); },
                        [this] { return system.loginUser ? system.loginUser->GetID() : 0; }};
};

TEST_F(NotifyHooksTest, AFollowUpsMentionIsListedAndWithdrawnUnderOneKey)
{
    HTarget* message = NewObject("message");
    message->SetProperty("Subject", "Plans");
    HTarget* follow = NewObject("follow");
    follow->SetProperty("Data", "see\r\nthis");
    const uint32_t users[] = {owner, second};
    GetMessageFollowHooks().queueMentions("b-7-3", message, follow, users, 2);
    // The owner is acting and is mentioned too, yet only the other user is served; the input
    // history below still records both.
    EXPECT_EQ(queue.delivered, std::vector<uint32_t>{second});
    EXPECT_EQ(GetVectorIds(HAlertLogic::GetMentionObject()->GetObject("InputHistory")),
              (std::vector<uint32_t>{owner, second}));
    EXPECT_EQ(Count(owner), 0U);

    ActAs(second);
    ASSERT_TRUE(HAlertLogic::IsMention("Forum", 7, 0));
    HTarget* entry = Entry(HAlertLogic::GetMentionNotificationID("Forum", 7, 0));
    // The line break in the follow-up's text becomes a single space in the entry.
    EXPECT_STREQ(entry->GetProperty("Data")->GetString(), "see this");
    EXPECT_STREQ(entry->GetProperty("Subject")->GetString(), "Plans");
    EXPECT_STREQ(entry->GetProperty("Creator")->GetString(), "owner");
    ActAs(owner);
    const uint32_t followID = follow->GetID();
    Commit();

    const uint32_t followers[] = {second};
    // The same key as at queueing, together with the follow-up's id, finds the entry in the
    // mentioned user's list.
    GetMessageFollowHooks().withdrawMentions("b-7-3", followID, followers, 1);
    EXPECT_EQ(Count(second), 0U);
}

TEST_F(NotifyHooksTest, AnApplicationsEventKeepsItsCreatorAndIsWithdrawnByItsObjectId)
{
    HInternalAlertData alert;
    alert.AppName = "Calendar";
    alert.itemId = "s-12-f-2";
    alert.OID = "12";
    alert.CreateorID = second;
    alert.Creator = "second";
    alert.CTime = 500;
    alert.Lines = {"da.2024.5.13", "", "", "0", "0", "0", "ts.600"};
    GetAlertQueueHooks().queueMentionAdd(alert, {second, owner});
    // The acting owner is skipped, while the second user is served although the alert names him as
    // creator.
    EXPECT_EQ(queue.delivered, std::vector<uint32_t>{second});

    ActAs(second);
    // The alert was queued for "Calendar" with the text id "12", but its entry is looked up as
    // "Schedule" with the number 12.
    HTarget* entry = Entry(HAlertLogic::GetMentionNotificationID("Schedule", 12, 0));
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->GetProperty("Creator")->GetString(), "second");
    // The creator comes from the alert, the modifier from the user who was acting when it was
    // queued.
    EXPECT_STREQ(entry->GetProperty("Modifier")->GetString(), "owner");
    EXPECT_STREQ(entry->GetProperty("Type")->GetString(), "event_follow");
    ActAs(owner);

    GetAlertQueueHooks().queueMentionDelete("s-12-f-2", 12, {second});
    EXPECT_EQ(Count(second), 0U);
}

// A message's entry is found under the key its notification was stored
// with: the store number of a distributed message, none for the private
// store; only in the signed-in user's own list.
TEST_F(NotifyHooksTest, AMessagesEntryIsFoundUnderItsStoreAndId)
{
    const auto stored = [](uint32_t message, const HValue& dbid) {
        HInternalAlertData alert;
        alert.AppName = "Message";
        alert.OID = std::to_string(message);
        alert.DBKey = dbid;
        alert.CTime = 500;
        return HAlertLogic::StoreAlert(alert);
    };
    const uint32_t distributed = stored(42, HValue().SetInt(3));
    const uint32_t own = stored(42, HValue());
    ASSERT_NE(distributed, 0U);
    // Message 42 exists once in store 3 and once without a store number, and the two must not
    // share an entry.
    ASSERT_NE(own, distributed);
    const auto find = GetMessageFollowHooks().findAlertEntry;
    ASSERT_NE(find, nullptr);
    const auto idOf = [&](uint32_t message, int32_t dbid) {
        HObject* entry = find("Message", message, dbid);
        return entry ? entry->GetID() : 0U;
    };
    EXPECT_EQ(idOf(42, 3), distributed);
    // Store number 0 asks for the entry that was stored with an empty DBKey.
    EXPECT_EQ(idOf(42, 0), own);
    EXPECT_EQ(idOf(42, 4), 0U);
    EXPECT_EQ(idOf(43, 3), 0U);
    EXPECT_EQ(find("Calendar", 42, 3), nullptr);
    ActAs(second);
    EXPECT_EQ(idOf(42, 3), 0U);
}

// Unlike a follow-up's mention, the notice is not held back when recipient and acting user are the
// same.
TEST_F(NotifyHooksTest, APhoneMemosNoticeReachesItsRecipientEvenWhenHeWroteIt)
{
    GetPhoneMemoHooks().queueNotice(owner, 42, "Call from Sato", "Please\r\ncall back");
    EXPECT_EQ(queue.delivered, std::vector<uint32_t>{owner});
    HTarget* entry = Entry(HAlertLogic::GetMentionNotificationID("PhoneMemo", 42, 0));
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->GetProperty("Key")->GetString(), "t-42-a");
    EXPECT_STREQ(entry->GetProperty("FID")->GetString(), "0");
    EXPECT_STREQ(entry->GetProperty("Subject")->GetString(), "Call from Sato");
    EXPECT_STREQ(entry->GetProperty("Data")->GetString(), "Please call back");
}

TEST_F(NotifyHooksTest, HandlingARequestEmptiesItsEntriesOfTheHandler)
{
    // Reading an entry of a request looks the request up.
    RegisterWorkFlowClasses();
    AddRootChild(store, "WorkFlow");
    HPersist* work = store.CreateObject(HWorkFlowWork::kClassName);
    ASSERT_EQ(InterfaceOf<HCollection>(GetCollection())->Add(work), 1);
    const uint32_t wid = work->GetID();
    ArgumentsHost host;
    HInternalAlertData alert;
    alert.itemId = "w-" + std::to_string(wid) + "-100";
    alert.OID = std::to_string(wid);
    alert.Lines = {"1"};
    GetAlertQueueHooks().queueMentionAdd(alert, {owner});
    // Only the last part of the key changes, so one request now has two entries, for 100 and 200.
    alert.itemId = "w-" + std::to_string(wid) + "-200";
    GetAlertQueueHooks().queueMentionAdd(alert, {owner});
    EXPECT_EQ(Count(owner), 2U);

    // Removes the entry ending in 100 and keeps the one ending in 200; the call after it names no
    // handler and clears the rest of the request.
    GetAlertQueueHooks().removeItemNotifications("Workflow", wid, 100);
    EXPECT_EQ(Count(owner), 1U);
    GetAlertQueueHooks().removeWorkFlowNotifications(wid);
    EXPECT_EQ(Count(owner), 0U);
    EXPECT_NE(GetAlertQueueHooks().getNotificationMap("WorkFlow"), nullptr);
}

TEST_F(NotifyHooksTest, AGuestsHooksTouchNoList)
{
    ActAs(0);
    EXPECT_EQ(GetAlertQueueHooks().getNotificationMap("Schedule"), nullptr);
    GetAlertQueueHooks().removeItemNotifications("Workflow", 9, 0);
    GetAlertQueueHooks().removeWorkFlowNotifications(9);
    GetAlertQueueHooks().updateMentionHistory({second});
    ActAs(owner);
    // Had the guest's call written to the previously signed-in user, the owner would now have an
    // input history.
    EXPECT_EQ(HAlertLogic::GetMentionObject()->GetObject("InputHistory"), nullptr);
}

class ReportMentionsTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        SetUserDirectory((scratch.Path() + "/").c_str());
        std::filesystem::create_directories(scratch / "tx5/module");
        // The temporary stream closes at once and leaves an empty file; its presence switches the
        // report module on.
        std::ofstream(scratch / "tx5/module/Report");
    }
    void TearDown() override { SetUserDirectory(nullptr); }

    // The queue is built with the fixture, before SetUp runs; its callbacks look up the users only
    // when an event is delivered.
    LoopbackQueue queue{scratch / "event.msg",
                        [this](uint32_t id) { system.loginUser = id ? users->GetByID(id) : nullptr; },
                        [this] { return system.loginUser ? system.loginUser->GetID() : 0; }};
};

TEST_F(ReportMentionsTest, ACommentsMentionGoesWithTheCommentOrWhenTheReportTurnsPrivate)
{
    HReport* on = NewReport(writer);
    const uint32_t reportID = on->GetID();
    const uint32_t deleted = AddComment(reportID, "see", "", 0, {second->GetID()}, {});
    AddComment(reportID, "and this", "", 0, {second->GetID()}, {});
    As(second);
    ASSERT_EQ(HAlertLogic::GetNotifications()->GetCount(), 2);
    // The list holds two entries, but both belong to one report and count as one. Deleting one
    // comment therefore shortens the list to 1 while the count stays 1.
    EXPECT_EQ(HAlertLogic::CountMentions(1, 0), 1);

    As(writer);
    DeleteComment(reportID, deleted);
    As(second);
    EXPECT_EQ(HAlertLogic::GetNotifications()->GetCount(), 1);
    EXPECT_EQ(HAlertLogic::CountMentions(1, 0), 1);

    on->SetProperty("Private", 1);
    // Counting also drops entries the user may no longer read, so it has to run before the list is
    // checked: the count gives 0 and the remaining entry is gone afterwards.
    EXPECT_EQ(HAlertLogic::CountMentions(1, 0), 0);
    EXPECT_EQ(HAlertLogic::GetNotifications()->GetCount(), 0);
    EXPECT_FALSE(HAlertLogic::IsMention("Report", reportID, 0));
}

} // namespace
