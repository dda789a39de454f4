// Who may read an object of the "Calendar" store by its id: an event is
// for those who may read it by the schedule's rights (a private event only
// for its creator, members and members of member groups; otherwise unless
// every member's and facility's access denies reading); any other object of
// the store is the administrator's. The acting user is the login's.
#pragma once

#include <cstdint>

class HObject;

bool MayReadCalendarObject(HObject* object, uint32_t storeId);
