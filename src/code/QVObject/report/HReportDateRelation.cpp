// The report root's date relation (see HReportDateRelation.h).
#include "QVObject/report/HReportDateRelation.h"

#include "QVObject/report/ReportStore.h"
#include "TXTools/process/HException.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

// Looks up the calendar below the report root. The cast yields null both for a missing relation
// and for one of another class, so one test covers both.
HReportDateRelation* GetReportCalendar()
{
    auto* calendar = dynamic_cast<HReportDateRelation*>(
        GetRelationObject(GetReportRoot(), "Calendar", RELATION_MAP, "Calendar", HReportDateRelation::kClassName));
    if (!calendar)
        HTHROW(HServerException, 501);
    return calendar;
}
