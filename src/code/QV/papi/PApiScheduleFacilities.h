// The Schedule service's facility actions: facility and facility group ids
// as the client names them, and the versions a client syncs its copy of
// the system's facility lists by.
#pragma once

class HPApiCommand;
class HValue;

// The ids as read, in request order; no object is looked up.
const HValue* ScheduleGetFacilitiesById(HPApiCommand& command);
const HValue* ScheduleGetFacilityGroupsById(HPApiCommand& command);
// The difference between the client's items and the stored "Version"s.
const HValue* ScheduleGetFacilityVersions(HPApiCommand& command);
const HValue* ScheduleGetFacilityGroupsVersions(HPApiCommand& command);
