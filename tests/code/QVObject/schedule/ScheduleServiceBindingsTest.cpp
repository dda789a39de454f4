// The schedule's hooks bound to the schedule's own answers, run on real
// calendar and message stores: a new event is read by its creator, a
// reaction to an event comment finds the comment in the event's thread, and
// a vote on an event's questionnaire needs the right to change the event.
#include "QVObject/schedule/ScheduleServiceBindings.h"

#include <gtest/gtest.h>

#include "EventCommentFixture.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/common/SimpleReplyOptions.h"
#include "QVObject/schedule/CalendarEventCreate.h"
#include "QVObject/schedule/CalendarEventModify.h"
#include "QVObject/schedule/EventComments.h"
#include "QVObject/schedule/EventSimpleReply.h"
#include "QVObject/schedule/ScheduleReadTimes.h"
#include "TXTools/values/Clock.h"
#include "ThrownCode.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HProperties.h"

namespace {

// Binds the schedule's services for one test and takes them off again. Hooks and clock are set
// through free functions and not held by the fixture, so whatever the destructor left in place
// would still act in the next test of the process.
class ScheduleBindingsTest : public EventCommentTest {
protected:
    ScheduleBindingsTest()
    {
        // A fixed time, 11:33:20 UTC on 13 May 2024, the day on which the first test puts its
        // event.
        SetNow(1715600000);
        BindScheduleServices();
    }
    ~ScheduleBindingsTest() override
    {
        SetEventCreationHooks({});
        SetEventChangeHooks({});
        SetEventReactionHooks({});
        SetEnqueteAccessCheck(HCalendarEvent::kClassName, nullptr);
        SetNow(0);
    }
};

TEST_F(ScheduleBindingsTest, TheCreatorHasReadANewEvent)
{
    LogIn("Alice");
    HNewEvent entry;
    entry.detail = "Budget";
    entry.users = {alice, bob};
    const HDate day = Day(2024, 5, 13);
    const uint32_t id = AddEvent(At(day, 9), At(day, 10), entry, false);
    Next();
    EXPECT_FALSE(GetEventReadTime(id)->IsEmpty());
    // Same event, other login: the creator's read time must not count for the second member, who
    // still finds the event unread.
    LogIn("Bob");
    EXPECT_TRUE(GetEventReadTime(id)->IsEmpty());
}

TEST_F(ScheduleBindingsTest, AReactionToACommentMarksThatComment)
{
    LogIn("Alice");
    const uint32_t id = MapEvent({alice, bob}, alice);
    ASSERT_EQ(AddEventFollow(id, EventDay(), "agenda attached", false, {}, {}), id);
    Next();
    HIterator* comments = InterfaceOf<HCollection>(GetEventFollows(EventById(id)))->GetIterator();
    ASSERT_TRUE(comments->HasNext());
    const uint32_t commentId = comments->GetNext()->GetID();

    LogIn("Bob");
    // An id that no comment of the thread has gives 0 and must mark nothing. The vector checked
    // below holds Bob once, from the second call alone.
    EXPECT_EQ(SetEventSimpleReply(id, commentId + 1000, "good", false), 0);
    EXPECT_EQ(SetEventSimpleReply(id, commentId, "good", false), 1);
    Next();
    HObject* event = EventById(id);
    HObject* comment = InterfaceOf<HCollection>(GetEventFollows(event))->GetByID(commentId);
    EXPECT_EQ(GetVectorIds(comment->GetObject("SimpleReplyUsers")), HIdList{bob});
    // Event and comment use the same child name, so this tells a reaction stored on the comment
    // from one that landed on the event.
    EXPECT_TRUE(GetVectorIds(event->GetObject("SimpleReplyUsers")).empty());
}

TEST_F(ScheduleBindingsTest, AVoteOnAnEventNeedsTheRightToChangeIt)
{
    LogIn("Alice");
    HObject* event = EventById(MapEvent({alice}, alice));
    CloseSchedule(alice);
    HProperties parameters;
    parameters.Add("OptionText-0")->GetValue().SetString("Yes");
    SetEnqueteOptions(event, parameters);
    // One option text was passed in, so the head of the list is the option to vote for.
    const uint32_t option =
        InterfaceOf<HCollection>(event->GetObject("Enquete")->GetObject("Options"))->GetHead()->GetID();

    EXPECT_TRUE(ToggleEnqueteVote(event, option, true));
    LogIn("Carol");
    EXPECT_EQ(ThrownCode<HQVException>([&] { ToggleEnqueteVote(event, option, true); }), 14303);
    // Carol is still logged in. With the check bound she got 14303 as an HQVException; with none
    // bound the vote ends in 10103 as an HServerException, so a missing check refuses and does not
    // admit.
    SetEnqueteAccessCheck(HCalendarEvent::kClassName, nullptr);
    EXPECT_EQ(ThrownCode<HServerException>([&] { ToggleEnqueteVote(event, option, true); }), 10103)
        << "without the schedule's check nobody may vote";
}

}  // namespace
