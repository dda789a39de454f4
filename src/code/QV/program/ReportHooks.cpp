// The reports' bindings (see ReportHooks.h).
#include "QV/program/ReportHooks.h"

#include "QV/system/HQVDataSystemLayer.h"
#include "QV/system/StoredReadRules.h"
#include "QVObject/report/HReport.h"
#include "QVObject/report/ReportNotify.h"
#include "QVObject/report/ReportSchedule.h"
#include "QVObject/report/ReportStore.h"
#include "QVObject/schedule/CalendarEventModify.h"
#include "objects/HCollection.h"
#include "objects/HGeneralSystem.h"
#include "objects/ObjectLookup.h"

namespace {

// The form, its item list, one of its items, or one of its fixed items.
bool IsFormObject(HObject* object)
{
    HObject* form = GetReportRoot()->GetObject("Form");
    if (!form || !object)
        return false;
    HObject* items = form->GetObject("Items");
    auto* list = InterfaceOf<HCollection>(items);
    return object == form || object == items || (list && list->GetByID(object->GetID()) == object) ||
           form->GetObject("Partner") == object || form->GetObject("Time") == object;
}

}  // namespace

bool OpenReportStoreForWriting()
{
    auto* system = dynamic_cast<HQVDataSystemLayer*>(GetGeneralSystem());
    return system && system->SetStoreMode("Report", HQVDataSystemLayer::kWriteMode) == 1;
}

bool MayReadReportObject(HObject* object, uint32_t)
{
    if (auto* report = dynamic_cast<HReport*>(object))
        return !report->GetProperty("Readable")->IsEmpty();
    return IsFormObject(object) || GetGeneralSystem()->IsAdmin();
}

void InstallReportHooks()
{
    SetStoredObjectReadRule("Report", &MayReadReportObject);
    HEventChangeHooks hooks = GetEventChangeHooks();
    hooks.reportLosesEvent = &SetNoEvent;
    SetEventChangeHooks(hooks);
    SetReportStoreOpener(&OpenReportStoreForWriting);
}
