// The read rule of the schedule's store (see CalendarReadRule.h).
#include "QVObject/schedule/CalendarReadRule.h"

#include "QVObject/common/LoginUserID.h"
#include "QVObject/schedule/CalendarLogicAccess.h"
#include "QVObject/schedule/HCalendarEvent.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/ObjectLookup.h"

// Without a login the answer is no before any other test; an object that casts to HCalendarEvent
// is settled by IsCommentDenied, everything else, null included, by IsAdmin.
bool MayReadCalendarObject(HObject* object, uint32_t)
{
    if (LoginUserID() == 0)
        return false;
    if (dynamic_cast<HCalendarEvent*>(object))
        return !IsCommentDenied(object, 0, false);
    return GetGeneralSystem()->IsAdmin();
}
