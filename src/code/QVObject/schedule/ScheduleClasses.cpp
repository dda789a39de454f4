// Registration of the schedule application's stored classes and of the
// member index its store keeps beside them (see ScheduleClasses.h).
#include "QVObject/schedule/ScheduleClasses.h"

#include "QVObject/schedule/CalendarMemberIndex.h"
#include "QVObject/schedule/HAnniversaryMap.h"
#include "QVObject/schedule/HCalendarEvent.h"
#include "QVObject/schedule/HCalendarNotifyList.h"
#include "QVObject/schedule/HSharedCalendarMap.h"
#include "objects/model/HObjectRegistry.h"

void RegisterScheduleClasses()
{
    static const HObjectRegister<HCalendarEvent> event;
    static const HObjectRegister<HSharedCalendarMap> map;
    static const HObjectRegister<HAnniversaryMap> anniversaries;
    static const HObjectRegister<HCalendarNotifyList> notifyList;
    InstallCalendarMemberIndex();
}
