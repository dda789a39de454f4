// The facility actions of the Schedule service (see
// PApiScheduleFacilities.h). The lists are the system's collections
// "Facilities" and "FacilityGroups"; their versions are compared the way
// the Base service compares organizations.
#include "QV/papi/PApiScheduleFacilities.h"

#include "QV/papi/HPApiCommand.h"
#include "QV/papi/HPApiParamsFinder.h"
#include "QV/papi/PApiBaseService.h"
#include "QV/papi/PApiConventions.h"
#include "QV/system/root/HQVSystem.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "script/HXmlRpcValue.h"

namespace {

const HValue* IdsAsRead(HPApiCommand& command, const char* parameter)
{
    HPApiParamsFinder finder(command.GetDocument());
    int32_t count = 0;
    if (!finder.CountItems(count, nullptr) || count <= 0)
        PAPI_PARAMETER_ERROR(parameter, papi::kMissingParameter);
    HXmlRpcValue* result = command.NewResult();
    for (int32_t i = 1; i <= count; ++i) {
        uint32_t id = 0;
        if (!finder.GetItemULong(parameter, i, id))
            PAPI_PARAMETER_ERROR(parameter, papi::kMissingParameter);
        if (!result->AddIntItem(static_cast<int32_t>(id)))
            HTHROW(HBadAllocException);
    }
    return &papi::ReturnValue().SetObject(result);
}

HCollection* SystemList(const char* name)
{
    HObject* list = HSystem::GetInstance().GetObject(name);
    return list ? InterfaceOf<HCollection>(list) : nullptr;
}

}  // namespace

const HValue* ScheduleGetFacilitiesById(HPApiCommand& command)
{
    return IdsAsRead(command, "facility_id");
}

const HValue* ScheduleGetFacilityGroupsById(HPApiCommand& command)
{
    return IdsAsRead(command, "facility_group_id");
}

const HValue* ScheduleGetFacilityVersions(HPApiCommand& command)
{
    return PApiCollectionVersions(command, SystemList("Facilities"), "facility_item");
}

const HValue* ScheduleGetFacilityGroupsVersions(HPApiCommand& command)
{
    return PApiCollectionVersions(command, SystemList("FacilityGroups"), "facility_group_item");
}
