// Registration of the calendar index classes (see CalendarClasses.h).
#include "objects/CalendarClasses.h"

#include "objects/HBannerMap.h"
#include "objects/HBannerNode.h"
#include "objects/HCalendarMap.h"
#include "objects/HObjectRegistry.h"
#include "objects/HRegularNode.h"
#include "objects/HSpotNode.h"

// The registrars are function-local statics: the first call builds them in the order written, a
// repeated call finds them already built, and they last until the program ends.
void RegisterCalendarClasses()
{
    static const HObjectRegister<HCalendarMap> calendarMap;
    static const HObjectRegister<HSpotNode> spotNode;
    static const HObjectRegister<HRegularNode> regularNode;
    static const HObjectRegister<HBannerMap> bannerMap;
    static const HObjectRegister<HBannerNode> bannerNode;
}
