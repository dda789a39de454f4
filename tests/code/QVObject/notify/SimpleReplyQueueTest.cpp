// Reactions and unhandled events through real queue files: one user's
// reaction is written to the author's queue folder, and the author's own
// processing files it in the reaction list (withdrawals first), stores an
// event of an application without handler in the personal alert store and
// takes it out again for its deletion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AlertStoreFixture.h"
#include "QVObject/common/AlertQueue.h"
#include "QVObject/notify/AlertQueueFiles.h"
#include "QVObject/notify/AlertQueueProcessing.h"
#include "QVObject/notify/AlertStore.h"
#include "QVObject/notify/HAlertManager.h"
#include "QVObject/notify/SimpleReplies.h"
#include "TXTools/files/UserDirectory.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HMap.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Connects the queue reader to HAlertLogic through the process-wide hooks and runs it on a scratch
// user directory. Each test queues as one user, flushes, and then calls ProcessAs for the
// recipient.
class SimpleReplyQueueTest : public AlertStoreFixture {
protected:
    SimpleReplyQueueTest()
    {
        // The directory is set before the first Flush, so that whatever the queue manager still
        // holds is dealt with in the scratch folder.
        SetUserDirectory((scratch.Path() + "/").c_str());
        GetAlertManager().Flush(true);
        // The hook reports the number of recipients, or 0 when the event could not be queued.
        GetAlertQueueHooks().queueAlertEvent = [](int kind, int subtype, const HInternalAlertData& alert,
                                                  const std::vector<uint32_t>& ids) {
            return HAlertLogic::QueueAlertEvent(kind, subtype, alert, ids) ? static_cast<int>(ids.size()) : 0;
        };
        GetAlertProcessingHooks().storeAlert = [](const HInternalAlertData& alert) {
            return HAlertLogic::StoreAlert(alert) != 0 ? 1 : 0;
        };
        GetAlertProcessingHooks().removeAlertForEvent = [](const HInternalAlertData& alert) {
            return HAlertLogic::RemoveAlertForEvent(alert, false) ? 1 : 0;
        };
        RegisterSimpleReplyGroup();
    }
    // Handlers, hooks and the user directory belong to the process and would reach into the next
    // test. The directory is unset last, so that restoring the claims and the final flush still
    // run with the scratch folder in place.
    ~SimpleReplyQueueTest() override
    {
        for (int kind : {14, 15})
            RegisterAlertHandler("SimpleReply", kind, nullptr);
        RegisterAlertGroupEnd("SimpleReply", nullptr);
        GetAlertQueueHooks() = {};
        GetAlertProcessingHooks() = {};
        GetAlertManager().RestoreClaims();
        GetAlertManager().Flush(true);
        SetUserDirectory(nullptr);
    }
    // The acting user's processing, committed as the end of the request.
    void ProcessAs(uint32_t user)
    {
        // The user stays the acting one afterwards, so a following ReactionList() reads the list
        // just processed.
        ActAs(user);
        HAlertLogic::ProcessAlertQueue(nullptr, false, 0);
        Commit();
        FlushAlertQueue(true);
    }
    HTarget* ReactionList() { return HAlertLogic::GetSimpleReply(); }
};

TEST_F(SimpleReplyQueueTest, AReactionReachesTheAuthorsListThroughTheQueueFiles)
{
    ActAs(second);
    HAlertLogic::QueueSimpleReplyAdd("m-3-120", 0, {administrator, second}, "件名", "一行目\r\n二行目", "https://x/",
                                     owner, "いいね！");
    // Ends the reacting user's part: the event has to be in the author's queue folder before the
    // author's processing looks there.
    FlushAlertQueue(true);
    ProcessAs(owner);

    auto* notifications = dynamic_cast<HContainerList*>(ReactionList()->GetObject("Notifications"));
    ASSERT_NE(notifications, nullptr);
    ASSERT_EQ(notifications->GetCount(), 1);
    HObject* entry = notifications->GetHead();
    EXPECT_EQ(Text(entry, "Application"), "Message");
    EXPECT_EQ(Text(entry, "DID"), "120");
    EXPECT_EQ(Text(entry, "Subject"), "件名");
    EXPECT_EQ(Text(entry, "Data"), "一行目 二行目");
    EXPECT_EQ(Text(entry, "Creator"), "second");
    EXPECT_EQ(Text(entry, "Count"), "2");
    // The ids were passed as administrator, second; the latest one comes first in the entry.
    EXPECT_EQ(Text(entry, "UID1"), std::to_string(second));
    EXPECT_EQ(Text(entry, "UID2"), std::to_string(administrator));
    EXPECT_EQ(Text(entry, "UID3"), "0");
    EXPECT_EQ(Text(entry, "SimpleReplyName"), "いいね！");
    EXPECT_EQ(ReactionList()->GetProperty("NumOfNew")->GetInt(), 1);

    // A withdrawal queued after a new reaction is still handled first.
    ActAs(second);
    // The new reaction concerns another item than the withdrawal. Taking out m-3-120 lowers
    // NumOfNew from 1 to 0 and filing b-9 raises it to 1 again, leaving b-9 as the single entry.
    HAlertLogic::QueueSimpleReplyAdd("b-9", 0, {second}, "s", "", "", owner, "Like");
    HAlertLogic::QueueSimpleReplyDelete("m-3-120", 0, owner);
    FlushAlertQueue(true);
    ProcessAs(owner);
    // Looked up again after the processing and its commit instead of using the earlier pointer.
    notifications = dynamic_cast<HContainerList*>(ReactionList()->GetObject("Notifications"));
    ASSERT_EQ(notifications->GetCount(), 1);
    EXPECT_EQ(Text(notifications->GetHead(), "Key"), "b-9");
    EXPECT_EQ(ReactionList()->GetProperty("NumOfNew")->GetInt(), 1);

    // Nothing of it reached the reacting user.
    ActAs(second);
    // The reacting user has a list object too, but one in which no Notifications were ever made.
    EXPECT_EQ(HAlertLogic::GetSimpleReply()->GetObject("Notifications"), nullptr);
}

TEST_F(SimpleReplyQueueTest, AnEventWithoutHandlerIsKeptInTheAlertStoreUntilItsDeletion)
{
    // No handler is registered for "Other", so the event goes to the storeAlert hook, and the one
    // of kind 2 further down to removeAlertForEvent.
    HInternalAlertData alert = Event("Other", "4", "12", 1700000000);
    ASSERT_TRUE(HAlertLogic::QueueAlertEvent(0, 0, alert, {owner}));
    FlushAlertQueue(true);
    ProcessAs(owner);
    HTarget* application = HAlertLogic::FindAlertApplication("Other");
    ASSERT_NE(application, nullptr);
    HValue key;
    // The store's key joins DBKey "4" and OID "12" with a hyphen.
    key.SetString("4-12");
    HObject* entry = InterfaceOf<HMap>(HAlertLogic::GetAppAlerts(application))->Lookup(key);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Text(entry, "Subject"), "subject");

    // The deletion is dated 100 seconds after the stored event and keeps DBKey and OID, by which
    // the entry is found.
    alert.CTime = 1700000100;
    ASSERT_TRUE(HAlertLogic::QueueAlertEvent(2, 0, alert, {owner}));
    FlushAlertQueue(true);
    ProcessAs(owner);
    EXPECT_EQ(InterfaceOf<HMap>(HAlertLogic::GetAppAlerts(HAlertLogic::FindAlertApplication("Other")))->Lookup(key),
              nullptr);
}

} // namespace
