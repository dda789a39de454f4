// Registration of the schedule application's stored classes and of the
// member index its store keeps beside them (see ScheduleClasses.h).
#include "QVObject/ScheduleClasses.h"

#include "QVObject/CalendarMemberIndex.h"
#include "QVObject/HAnniversaryMap.h"
#include "QVObject/HCalendarEvent.h"
#include "QVObject/HCalendarNotifyList.h"
#include "QVObject/HSharedCalendarMap.h"
#include "objects/HObjectRegistry.h"

void RegisterScheduleClasses()
{
    static const HObjectRegister<HCalendarEvent> event;
    static const HObjectRegister<HSharedCalendarMap> map;
    static const HObjectRegister<HAnniversaryMap> anniversaries;
    static const HObjectRegister<HCalendarNotifyList> notifyList;
    InstallCalendarMemberIndex();
}
