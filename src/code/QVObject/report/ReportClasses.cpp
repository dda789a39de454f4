// Registration of the reports' stored classes (see ReportClasses.h).
#include "QVObject/report/ReportClasses.h"

#include "QVObject/report/HReport.h"
#include "QVObject/report/HReportDateRelation.h"
#include "QVObject/report/HReportRelationList.h"
#include "objects/model/HObjectRegistry.h"

// Registers the stored report classes through function-local statics, which are constructed on the
// first call only, so that later calls find them already made.
void RegisterReportClasses()
{
    static const HObjectRegister<HReport> report;
    static const HObjectRegister<HReportDateRelation> calendar;
    static const HObjectRegister<HReportRelationList> received;
}
