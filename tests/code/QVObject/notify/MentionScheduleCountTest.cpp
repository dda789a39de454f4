// The count's schedule pass against real schedule events: an entry of a
// deleted event stays, one of an event gone or hidden from the user, or
// one the user read afterwards, is recycled; a comment's entry needs its
// comment. Items already counted are passed over before their check.
#include <filesystem>
#include <fstream>

#include "../schedule/EventCommentFixture.h"
#include "MentionTestSupport.h"
#include "QVObject/notify/MentionCount.h"
#include "QVObject/notify/MentionEvents.h"
#include "QVObject/notify/MentionList.h"
#include "QVObject/schedule/EventComments.h"
#include "QVObject/schedule/ScheduleReadTimes.h"
#include "TXTools/files/UserDirectory.h"

namespace {

using namespace HAlertLogic;

class MentionScheduleCountTest : public EventCommentTest {
protected:
    MentionScheduleCountTest()
    {
        SetUserDirectory((scratch.Path() + "/").c_str());
        std::filesystem::create_directories(scratch / "tx5/module");
        std::ofstream(scratch / "tx5/module/Schedule");
    }
    ~MentionScheduleCountTest() override { SetUserDirectory(nullptr); }

    uint32_t Add(const std::string& itemId, uint32_t objectId, int32_t time)
    {
        HInternalAlertData written;
        StampMentionData(written, itemId, objectId);
        written.MTime = time;
        written.Lines = {"", "", "", "", "", "", ""};
        OnMentionAdded(LoadThroughQueueFile(written, kMentionAddKind, scratch / "event.msg"));
        HObject* entry =
            GetKeyMap(GetMentionObject())->Lookup(HValue().SetString((itemId + "-" + std::to_string(objectId)).c_str()));
        return entry ? InterfaceOf<HPersist>(entry)->GetID() : 0;
    }
    std::vector<uint32_t> Listed()
    {
        std::vector<uint32_t> ids;
        for (HIterator* it = GetNotifications()->GetIterator(); it->HasNext();)
            ids.push_back(InterfaceOf<HPersist>(it->GetNext())->GetID());
        return ids;
    }
};

TEST_F(MentionScheduleCountTest, EntriesOfGoneHiddenOrReadEventsAreRecycled)
{
    LogIn("Alice");
    const uint32_t shared = MapEvent({alice, bob}, alice);
    const uint32_t hidden = MapEvent({alice}, alice);
    EventById(hidden)->SetProperty("Private", 1);
    ASSERT_EQ(AddEventFollow(shared, EventDay(), "hello", false, {}, {}), shared);
    const std::string event = std::to_string(shared);
    const int32_t before = system->requestTime - 60;

    LogIn("Bob");
    const uint32_t modify = Add("s-" + event + "-m", shared, before);
    const uint32_t comment = Add("s-" + event + "-f-1", shared, before);
    const uint32_t missingComment = Add("s-" + event + "-f-7", shared, before);
    const uint32_t deleted = Add("s-999-d", 999, before);
    Add("s-998-m", 998, before);
    Add("s-" + std::to_string(hidden) + "-m", hidden, before);
    // The event's other entries are passed over once it counted.
    EXPECT_EQ(CountMentions(1, 0), 2);
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{modify, comment, missingComment, deleted}));

    // Read after the entries changed: only the deleted event's stays.
    SetEventReadTime(EventDay(), shared);
    EXPECT_EQ(CountMentions(1, 0), 1);
    EXPECT_EQ(Listed(), std::vector<uint32_t>{deleted});
}

TEST_F(MentionScheduleCountTest, ACommentsEntryNeedsItsComment)
{
    LogIn("Alice");
    const uint32_t shared = MapEvent({alice, bob}, alice);
    ASSERT_EQ(AddEventFollow(shared, EventDay(), "hello", false, {}, {}), shared);
    const std::string event = std::to_string(shared);
    LogIn("Bob");
    // Listed first, so that its check comes before the event counts.
    Add("s-" + event + "-f-2", shared, system->requestTime);
    const uint32_t kept = Add("s-" + event + "-f-1", shared, system->requestTime + 5);
    EXPECT_EQ(CountMentions(1, 0), 1);
    EXPECT_EQ(Listed(), std::vector<uint32_t>{kept});
}

} // namespace
