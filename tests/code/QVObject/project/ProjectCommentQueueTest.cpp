// Mentions and reactions of project comments through the real notification
// queue: the writer's request queues the files, the mentioned user's (or
// the author's) own processing files them in his lists, and the project's
// marked documents show the mentioned one; deleting the comment withdraws
// the mention the same way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProjectDocumentTestSupport.h"
#include "QVObject/common/AlertQueue.h"
#include "QVObject/notify/AlertQueueFiles.h"
#include "QVObject/notify/AlertQueueProcessing.h"
#include "QVObject/notify/AlertStore.h"
#include "QVObject/notify/HAlertManager.h"
#include "QVObject/notify/MentionEvents.h"
#include "QVObject/notify/MentionList.h"
#include "QVObject/notify/MentionStore.h"
#include "QVObject/notify/QueueFolderListing.h"
#include "QVObject/notify/SimpleReplies.h"
#include "QVObject/project/ProjectComments.h"
#include "QVObject/project/ProjectMarks.h"
#include "TXTools/files/UserDirectory.h"

namespace {

using namespace HProjectLogic;

// Carries mentions and reactions from the writer's request to the receiver's lists through queue
// files in a scratch directory. SetUp binds the queue hooks to the real functions and registers
// the handlers, and TearDown takes both back. A test acts as the writer, ends his request to send
// the files out, then processes the queue as the receiver. Skipping either step leaves the
// receiver's list as it was. The acting user stays switched after processing, so a test must
// switch back before the writer's next call.
class ProjectCommentQueueTest : public ProjectDocumentTest {
protected:
    void SetUp() override
    {
        ProjectDocumentTest::SetUp();
        // The queue folders lie below this directory, so it has to be set before anything is
        // queued.
        SetUserDirectory((scratch.Path() + "/").c_str());
        GetAlertManager().Flush(true);
        // As the program binds them at start.
        HAlertQueueHooks& queue = GetAlertQueueHooks();
        // The hook reports a number of users while QueueAlertEvent reports only success, so
        // success is turned into the count of ids and failure into 0.
        queue.queueAlertEvent = [](int kind, int subtype, const HInternalAlertData& alert,
                                   const std::vector<uint32_t>& ids) {
            return HAlertLogic::QueueAlertEvent(kind, subtype, alert, ids) ? static_cast<int>(ids.size()) : 0;
        };
        queue.queueMentionAdd = [](const HInternalAlertData& alert, const std::vector<uint32_t>& ids) {
            // The alert comes in as const and the stamp changes it, so a copy is stamped and
            // queued.
            HInternalAlertData event = alert;
            HAlertLogic::StampProducedMention(event);
            HAlertLogic::QueueMentionAdd(event, ids);
        };
        queue.queueMentionDelete = [](const char* key, uint32_t objectId, const std::vector<uint32_t>& ids) {
            HAlertLogic::QueueMentionDelete(key, objectId, ids);
        };
        queue.updateMentionHistory = [](const std::vector<uint32_t>& ids) { HAlertLogic::UpdateMentionHistory(ids); };
        queue.getNotificationMap = [](const char* name) -> HObject* { return HAlertLogic::GetNotificationMap(name); };
        queue.queueSimpleReplyAdd = [](const char* key, uint32_t commentId, const std::vector<uint32_t>& users,
                                       const char* subject, const char* text, const char* url, uint32_t notifyUser,
                                       const char* label) {
            HAlertLogic::QueueSimpleReplyAdd(key, commentId, users, subject, text, url, notifyUser, label);
        };
        queue.queueSimpleReplyDelete = &HAlertLogic::QueueSimpleReplyDelete;
        GetAlertProcessingHooks().storeAlert = [](const HInternalAlertData& alert) {
            return HAlertLogic::StoreAlert(alert) != 0 ? 1 : 0;
        };
        // Processing hands the queued events to registered handlers, so these must be in place
        // before the first ProcessAs.
        HAlertLogic::RegisterMentionHandlers();
        RegisterSimpleReplyGroup();
        doc = NewDocument(plan, plan, creator, "Minutes");
    }
    void TearDown() override
    {
        // Handlers, hooks and the user directory are shared by the whole process. Left bound, they
        // would carry over into the next test.
        for (int kind : {14, 15, 16, 17}) {
            RegisterAlertHandler("SimpleReply", kind, nullptr);
            RegisterAlertHandler("Mention", kind, nullptr);
        }
        RegisterAlertGroupEnd("SimpleReply", nullptr);
        RegisterAlertGroupEnd("Mention", nullptr);
        GetAlertQueueHooks() = {};
        GetAlertProcessingHooks() = {};
        GetAlertManager().RestoreClaims();
        GetAlertManager().Flush(true);
        SetUserDirectory(nullptr);
    }
    // The end of the acting user's request: its stores, then its queue files.
    void EndRequest()
    {
        // ASSERT_TRUE returns from this helper only: after a failed commit the Flush below is
        // skipped, while the calling test goes on.
        ASSERT_TRUE(store.Commit(0));
        ASSERT_TRUE(main.Commit(0));
        GetAlertManager().Flush(false);
    }
    void ProcessAs(HObject* user, const char* group)
    {
        As(user);
        HAlertLogic::ProcessAlertQueue(group, false, 0);
        // Processing is a request of its own, so its changes to the lists are committed as well.
        EndRequest();
    }
    std::vector<std::string> QueuedFor(HObject* user)
    {
        std::string folder;
        std::vector<std::string> names;
        // A user without a queue folder counts as one with no files.
        if (GetUserQueueFolder(user->GetID(), folder))
            ListQueueFolder(folder, names);
        return names;
    }
    // For project 12 and document 34 this gives p-12-34, followed by the tail.
    std::string Key(const char* tail) { return "p-" + std::to_string(Pid(plan)) + "-" + std::to_string(Id(doc)) + tail; }
    static std::string Text(HObject* object, const char* name)
    {
        // A std::string must not be built from a null pointer, so an unset property reads as empty
        // text.
        const char* text = object->GetProperty(name)->GetString();
        return text ? text : "";
    }

    HProjectDoc* doc = nullptr;
};

TEST_F(ProjectCommentQueueTest, AMentionReachesTheMentionedUsersListAndLeavesItWithTheComment)
{
    const uint32_t id = AddComment(Pid(plan), Id(doc), "Please\r\nreview", "", 0, {Id(member), Id(creator)}, {});
    EndRequest();
    // The writer mentioned himself: only the member gets a file.
    EXPECT_EQ(QueuedFor(member).size(), 1U);
    EXPECT_TRUE(QueuedFor(creator).empty());

    // The list below is that of the acting user, which is why it is read after member's turn.
    // Processing also uses the file up.
    ProcessAs(member, "Mention");
    EXPECT_TRUE(QueuedFor(member).empty());
    ASSERT_EQ(HAlertLogic::GetNotifications()->GetCount(), 1);
    HObject* entry = HAlertLogic::GetNotifications()->GetHead();
    // For a mention the subject is the project's name and the document has a field of its own; for
    // a reaction the subject is the document's title. The line break in the comment arrives as a
    // single space.
    EXPECT_EQ(Text(entry, "Subject"), "Plan");
    EXPECT_EQ(Text(entry, "DocTitle"), "Minutes");
    EXPECT_EQ(Text(entry, "Data"), "Please review");
    EXPECT_EQ(entry->GetProperty("PID")->GetDWord(), Pid(plan));
    EXPECT_EQ(entry->GetProperty("DID")->GetDWord(), Id(doc));
    // The project's mentioned documents are read from that list.
    EXPECT_EQ(Ids(plan->GetObject("DocMentionNotified")), std::vector<uint32_t>{Id(doc)});

    // Member is still acting after his processing, so the comment's writer has to be set again.
    As(creator);
    DeleteComment(Pid(plan), Id(doc), id);
    EndRequest();
    // The deletion only queues the withdrawal. The entry leaves member's list when he processes
    // his queue.
    ProcessAs(member, "Mention");
    EXPECT_EQ(HAlertLogic::GetNotifications()->GetCount(), 0);
    EXPECT_TRUE(QueuedFor(member).empty());
}

TEST_F(ProjectCommentQueueTest, AReactionReachesTheAuthorsReactionList)
{
    doc->SetProperty("SimpleReplyName", "Nice");
    As(member);
    // Comment id 0 means the document itself, so the reaction goes to the document's author.
    SimpleReply(Pid(plan), Id(doc), 0, "good", false);
    EndRequest();
    EXPECT_TRUE(QueuedFor(member).empty());

    ProcessAs(creator, "SimpleReply");
    auto* notifications = InterfaceOf<HCollection>(HAlertLogic::GetSimpleReply()->GetObject("Notifications"));
    ASSERT_NE(notifications, nullptr);
    ASSERT_EQ(notifications->GetCount(), 1);
    HObject* entry = notifications->GetHead();
    EXPECT_EQ(Text(entry, "Application"), "Project");
    EXPECT_EQ(Text(entry, "Subject"), "Minutes");
    // The key has no comment number at its end, because the reaction is to the document.
    EXPECT_EQ(Text(entry, "Key"), Key(""));
    EXPECT_EQ(Text(entry, "SimpleReplyName"), "Nice");
    EXPECT_EQ(Text(entry, "UID1"), std::to_string(Id(member)));

    As(member);
    // The last argument takes the reaction back, and this too reaches the author only through his
    // queue.
    SimpleReply(Pid(plan), Id(doc), 0, "", true);
    EndRequest();
    ProcessAs(creator, "SimpleReply");
    notifications = InterfaceOf<HCollection>(HAlertLogic::GetSimpleReply()->GetObject("Notifications"));
    EXPECT_EQ(notifications->GetCount(), 0);
}

} // namespace
