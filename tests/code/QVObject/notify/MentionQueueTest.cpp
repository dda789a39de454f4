// Mentions through the real notification queue: the mentioning user's
// request writes the queue files at its flush, and the mentioned user's
// own request drains them into his list; a withdrawal queued the same way
// takes the entry again, and the queue folder ends empty.
#include "MentionTestSupport.h"
#include "QueueTestFolder.h"

#include "QVObject/common/AlertQueue.h"
#include "QVObject/notify/AlertQueueProcessing.h"
#include "QVObject/notify/HAlertManager.h"
#include "QVObject/notify/MentionEvents.h"
#include "QVObject/notify/MentionList.h"
#include "TXTools/files/UserDirectory.h"

namespace {

using namespace HAlertLogic;

class MentionQueueTest : public MentionTest {
protected:
    MentionQueueTest()
    {
        SetUserDirectory((scratch.Path() + "/").c_str());
        GetAlertManager().Flush(true);
        GetAlertQueueHooks().queueAlertEvent = [](int kind, int subtype, const HInternalAlertData& alert,
                                                  const std::vector<uint32_t>& ids) {
            return QueueAlertEvent(kind, subtype, alert, ids) ? static_cast<int>(ids.size()) : 0;
        };
        RegisterMentionHandlers();
    }
    ~MentionQueueTest() override
    {
        GetAlertManager().RestoreClaims();
        GetAlertManager().Flush(true);
        GetAlertQueueHooks() = {};
        SetUserDirectory(nullptr);
    }

    // The end of a request: its stores, then its queue files.
    void EndRequest()
    {
        Commit();
        GetAlertManager().Flush(false);
    }
    void DrainAs(uint32_t user)
    {
        ActAs(user);
        ProcessAlertQueue("Mention", false, 0);
        EndRequest();
    }
    std::vector<std::string> QueuedFor(uint32_t user) { return QueuedFileNames(user); }
    void Mention(const char* subject)
    {
        HInternalAlertData event;
        StampMentionData(event, "r-4-2", 31);
        event.Subject = subject;
        event.Lines = {"ts.1700000000", "10"};
        QueueMentionAdd(event, {second, owner});
    }
};

TEST_F(MentionQueueTest, AMentionReachesTheMentionedUsersListThroughHisQueue)
{
    Mention("first");
    Mention("second");
    EndRequest();
    // The later event of the same item replaced the waiting one.
    EXPECT_EQ(QueuedFor(second).size(), 1U);
    EXPECT_TRUE(QueuedFor(owner).empty());

    DrainAs(second);
    EXPECT_TRUE(QueuedFor(second).empty());
    ASSERT_EQ(GetNotifications()->GetCount(), 1);
    HTarget* entry = ByKey("r-4-2-31");
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->GetProperty("Subject")->GetString(), "second");
    EXPECT_STREQ(entry->GetProperty("Creator")->GetString(), "owner");
    EXPECT_EQ(entry->GetProperty("RID")->GetInt(), 4);
    EXPECT_TRUE(IsMention("Report", 4, 0));

    ActAs(owner);
    QueueMentionDelete("r-4-2", 31, {second});
    EndRequest();
    DrainAs(second);
    EXPECT_TRUE(QueuedFor(second).empty());
    EXPECT_EQ(GetNotifications()->GetCount(), 0);
    EXPECT_EQ(GetOldNotifications()->GetCount(), 1);
}

} // namespace
