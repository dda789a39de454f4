// The count's bulletin pass against real bulletin boxes and threads: three
// entries of one thread count once; once the box's access denies the user
// reading, or the thread no longer takes follow-ups, the next count
// recycles them all.
#include <filesystem>
#include <fstream>

#include "../message/BulletinFixture.h"
#include "MentionTestSupport.h"
#include "QVObject/message/BulletinBoxes.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/notify/MentionCount.h"
#include "QVObject/notify/MentionEvents.h"
#include "QVObject/notify/MentionList.h"
#include "TXTools/files/UserDirectory.h"
#include "objects/access/HAccess.h"

namespace {

using namespace HAlertLogic;

class MentionBulletinCountTest : public BulletinTest {
protected:
    MentionBulletinCountTest()
    {
        RegisterBTreeApplicationClasses();
        SetUserDirectory((scratch.Path() + "/").c_str());
        std::filesystem::create_directories(scratch / "tx5/module");
        std::ofstream(scratch / "tx5/module/Bulletin");
        LogIn("Alice");
    }
    ~MentionBulletinCountTest() override { SetUserDirectory(nullptr); }

    void Listed(uint32_t thread, uint32_t follow)
    {
        HInternalAlertData written;
        StampMentionData(written, "b-" + std::to_string(thread) + "-" + std::to_string(follow), follow);
        OnMentionAdded(LoadThroughQueueFile(written, kMentionAddKind, scratch / "event.msg"));
    }
};

TEST_F(MentionBulletinCountTest, AThreadsEntriesCountOnceUntilItsBoxDeniesReading)
{
    HObject* box = GetBulletinBox(0, AddCategory());
    const uint32_t thread = InterfaceOf<HPersist>(FileBareThread(box, system->requestTime))->GetID();
    const uint32_t other = InterfaceOf<HPersist>(FileBareThread(box, system->requestTime + 1))->GetID();
    for (uint32_t follow : {1, 2, 3})
        Listed(thread, follow);
    Listed(other, 1);
    EXPECT_EQ(CountMentions(1, 0), 2);
    EXPECT_EQ(GetNotifications()->GetCount(), 4);

    FindStoreMessage(other, false)->SetProperty("DisableFollow", HValue().SetInt(1));
    EXPECT_EQ(CountMentions(1, 0), 1);
    EXPECT_EQ(GetNotifications()->GetCount(), 3);

    // An access object without entries denies everyone.
    auto* access = dynamic_cast<HTarget*>(CreateObjectByClassName("Access", box));
    ASSERT_EQ(InterfaceOf<HTarget>(box)->SetObject("Access", access), 1);
    EXPECT_EQ(CountMentions(1, 0), 0);
    EXPECT_EQ(GetNotifications()->GetCount(), 0);
    EXPECT_EQ(GetOldNotifications()->GetCount(), 4);
}

} // namespace
