// The count's workflow pass against real requests and route steps: a
// request's entry counts while the request waits in the user's Handle box
// and is recycled once he has handled it; with the module off, the entry
// is neither counted nor cleaned.
#include <filesystem>
#include <fstream>

#include "../workflow/RouteTestSupport.h"
#include "MentionTestSupport.h"
#include "QVObject/notify/MentionCount.h"
#include "QVObject/notify/MentionEvents.h"
#include "QVObject/notify/MentionList.h"
#include "TXTools/files/UserDirectory.h"

namespace {

using namespace HAlertLogic;

class MentionWorkflowCountTest : public RouteTest {
protected:
    void SetUp() override
    {
        RouteTest::SetUp();
        RegisterBTreeApplicationClasses();
        SetUserDirectory((scratch.Path() + "/").c_str());
        std::filesystem::create_directories(scratch / "tx5/module");
    }
    void TearDown() override { SetUserDirectory(nullptr); }

    void Listed(HWorkFlowWork* work)
    {
        HInternalAlertData written;
        StampMentionData(written, "w-" + std::to_string(work->GetID()) + "-0", 0);
        written.Lines = {"1"};
        OnMentionAdded(LoadThroughQueueFile(written, kMentionAddKind, scratch / "event.msg"));
    }
};

TEST_F(MentionWorkflowCountTest, ARequestCountsWhileItWaitsForTheUser)
{
    HWorkFlowWork* work = Send("D*G:1,2 | C:3");
    As(people[0]);
    Listed(work);
    EXPECT_EQ(CountMentions(1, 0), 0) << "the module is off";
    std::ofstream(scratch / "tx5/module/WorkFlow");
    EXPECT_EQ(CountMentions(1, 0), 1);

    ASSERT_EQ(Act(work, 1, 'A'), -1);
    As(people[0]);
    EXPECT_EQ(CountMentions(1, 0), 0);
    EXPECT_EQ(GetNotifications()->GetCount(), 0);
    EXPECT_EQ(GetOldNotifications()->GetCount(), 1);
}

} // namespace
