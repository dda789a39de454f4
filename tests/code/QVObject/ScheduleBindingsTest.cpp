// The schedule's hooks bound to this library's own answers, run on real
// calendar and message stores: a new event is read by its creator, and a
// reaction to an event comment finds the comment in the event's thread.
#include "QVObject/ServiceBindings.h"

#include <gtest/gtest.h>

#include "EventCommentFixture.h"
#include "QVObject/CalendarEventCreate.h"
#include "QVObject/CalendarEventModify.h"
#include "QVObject/EventComments.h"
#include "QVObject/EventSimpleReply.h"
#include "QVObject/IdVectors.h"
#include "QVObject/ScheduleReadTimes.h"
#include "TXTools/Clock.h"
#include "objects/HCollection.h"
#include "objects/HIterator.h"

namespace {

class ScheduleBindingsTest : public EventCommentTest {
protected:
    // The clock is fixed before the services are bound, so times taken from it during a test are
    // the same on each run.
    ScheduleBindingsTest()
    {
        SetNow(1715600000);
        BindScheduleServices();
    }
    // The hooks and the clock are global to the test program. Empty hooks and time 0 keep the
    // bindings from reaching tests that run afterwards.
    ~ScheduleBindingsTest() override
    {
        SetEventCreationHooks({});
        SetEventChangeHooks({});
        SetEventReactionHooks({});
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
    // Read times belong to the acting user: the same call answers for Alice, who created the
    // event, and then for Bob, who takes part in it but has not read it.
    EXPECT_FALSE(GetEventReadTime(id)->IsEmpty());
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
    // An id that names no comment of this thread gives 0 and the real one gives 1, so the result
    // tells whether the comment was found.
    EXPECT_EQ(SetEventSimpleReply(id, commentId + 1000, "good", false), 0);
    EXPECT_EQ(SetEventSimpleReply(id, commentId, "good", false), 1);
    Next();
    // The event and its comment are looked up again by id after Next() instead of being kept from
    // before it.
    HObject* event = EventById(id);
    HObject* comment = InterfaceOf<HCollection>(GetEventFollows(event))->GetByID(commentId);
    EXPECT_EQ(GetVectorIds(comment->GetObject("SimpleReplyUsers")), HIdList{bob});
    // The event has a "SimpleReplyUsers" list of its own, which must stay empty when the reaction
    // is meant for a comment.
    EXPECT_TRUE(GetVectorIds(event->GetObject("SimpleReplyUsers")).empty());
}

}  // namespace
