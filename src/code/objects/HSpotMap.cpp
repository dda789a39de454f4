// The one-off event index of a calendar map (see HSpotMap.h).
#include "objects/HSpotMap.h"

#include "objects/HCalendarMap.h"

int HSpotMap::OnRemove(HObject* object)
{
    if (!m_owner.CanDeleteEvent(object))
        return 0;
    return HCalendarMember::OnRemove(object);
}

void HSpotMap::CollectDay(HPtrList& list, const HDate& date)
{
    if (CalendarNode* root = GetCalendarRoot())
        root->VisitDay(date, [&list](HSpotItem* item) { list.AddHead(item); });
}
