// The schedule hooks that the schedule answers itself (see
// ScheduleServiceBindings.h). Each adapter only reshapes arguments; the work
// stays in the owning code.
#include "QVObject/schedule/ScheduleServiceBindings.h"

#include "QVObject/common/SimpleReplyOptions.h"
#include "QVObject/message/FollowNumbering.h"
#include "QVObject/schedule/CalendarEventCreate.h"
#include "QVObject/schedule/CalendarEventModify.h"
#include "QVObject/schedule/CalendarLogicAccess.h"
#include "QVObject/schedule/EventFollowThreads.h"
#include "QVObject/schedule/EventSimpleReply.h"
#include "QVObject/schedule/HCalendarEvent.h"
#include "QVObject/schedule/ScheduleNotifyMail.h"
#include "QVObject/schedule/ScheduleReadTimes.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/ObjectLookup.h"

namespace {

// The comment of that id in the event's thread; the thread and its
// numbering are made first, as a reaction to a comment expects them.
HObject* FindEventComment(HObject* event, uint32_t commentId)
{
    HObject* thread = GetOrCreateEventFollowThread(event, 0);
    EnsureFollowNumbers(thread, false);
    auto* comments = InterfaceOf<HCollection>(GetEventThreadFollows(thread));
    return comments ? comments->GetByID(commentId) : nullptr;
}
} // namespace

void BindScheduleServices()
{
    HEventCreationHooks creation = GetEventCreationHooks();
    creation.markRead = [](HObject* event, uint32_t eventId) { SetEventReadTime(*event->GetProperty("Date"), eventId); };
    creation.mailTemporaryEntry = [](const HIdList& members, HObject* event, bool eachFacility) {
        NotifyScheduleByMail(members, event, kScheduleMailEntry, true, eachFacility);
    };
    SetEventCreationHooks(creation);

    HEventChangeHooks change = GetEventChangeHooks();
    change.mailTemporaryChange = [](const HIdList& members, HObject* event, bool noFacility) {
        NotifyScheduleByMail(members, event, kScheduleMailModify, true, noFacility);
    };
    SetEventChangeHooks(change);

    HEventReactionHooks reaction = GetEventReactionHooks();
    reaction.findComment = &FindEventComment;
    SetEventReactionHooks(reaction);

    SetEnqueteAccessCheck(HCalendarEvent::kClassName, &CheckEventModifyAccess);
}
