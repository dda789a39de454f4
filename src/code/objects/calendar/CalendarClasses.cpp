// Registration of the calendar index classes (see CalendarClasses.h).
#include "objects/calendar/CalendarClasses.h"

#include "objects/calendar/HBannerMap.h"
#include "objects/calendar/HBannerNode.h"
#include "objects/calendar/HCalendarMap.h"
#include "objects/model/HObjectRegistry.h"
#include "objects/calendar/HRegularNode.h"
#include "objects/calendar/HSpotNode.h"

// Each static registrar is constructed when control first passes its line and then lives until the
// program ends, so the first call registers the classes and later calls find the registrars
// already built.
void RegisterCalendarClasses()
{
    static const HObjectRegister<HCalendarMap> calendarMap;
    static const HObjectRegister<HSpotNode> spotNode;
    static const HObjectRegister<HRegularNode> regularNode;
    static const HObjectRegister<HBannerMap> bannerMap;
    static const HObjectRegister<HBannerNode> bannerNode;
}
