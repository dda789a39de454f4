// The report root's date relation (see HReportDateRelation.h).
#include "QVObject/report/HReportDateRelation.h"

#include "QVObject/report/ReportStore.h"
#include "TXTools/HException.h"
#include "objects/HTarget.h"
#include "objects/ObjectLookup.h"

HReportDateRelation* GetReportCalendar()
{
    auto* calendar = dynamic_cast<HReportDateRelation*>(
        GetRelationObject(GetReportRoot(), "Calendar", RELATION_MAP, "Calendar", HReportDateRelation::kClassName));
    if (!calendar)
        HTHROW(HServerException, 501);
    return calendar;
}
