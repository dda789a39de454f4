// CalendarLogicAccess: who may enter, change, delete, answer and comment
// schedule events. Rights come from stored data only: the "Access" of each
// member's, group's or facility's calendar entry, the event's own "Private",
// "UID" and "Users", and the schedule's "Protected" switch. The throwing
// checks run before an operation changes anything and need a logged-in user;
// a refusal is an HQVException whose code names the operation, and for
// member checks the refused ids go to the request as "ErrorUID".
#pragma once

#include <cstdint>

#include "QVObject/common/IdVectors.h"

class HObject;

// The ids of the event's "Users" or "Facilities" vector (none without it).
HIdList GetEventUserIds(HObject* event);
HIdList GetEventFacilityIds(HObject* event);

// Ids that are no existing user, group or facility are passed over, and so
// is the acting user (user, else the logged-in user; 0 for a guest). Without
// allDenied one refused id refuses; with it, only when every counted id is.
void CheckMembersAccess(const HIdList& ids, bool allDenied, int code, int level, uint32_t user, bool record);
// A private event passes its creator, members and members of member groups;
// with the orphan rule also an administrator when neither the creator nor
// any member exists any more.
void CheckPrivateAccess(HObject* event, bool orphan, int code, uint32_t user);
// With "Protected" on, only the creator or a listed member user passes.
void CheckProtectedAccess(HObject* event, int code);

// Changes of the schedule's system-wide data (holidays, facilities, event
// menus, removals): an administrator only, 10102 for a guest and 10104 for
// another user, and only from a posted form (RequireFormPost).
void CheckScheduleAdministrator();
// Settings of one user (its access rights, its public calendar): that user
// or an administrator (10102, 10104), and only from a posted form.
void CheckScheduleAdministratorOrSelf(uint32_t userId);
// A new event for the members and facilities: 14302.
void CheckEntryAccess(const HIdList& userIds, const HIdList& facilityIds);
// Answering and commenting: 14303.
void CheckEventModifyAccess(HObject* event);
// Modifying and participating: 14303, then 14305 for added and 14306 for
// removed members and facilities.
void CheckMembersChangeAccess(HObject* event, const HIdList& userIds, const HIdList& facilityIds);
// Deleting the event or dates of it: 14304.
void CheckEventDeleteAccess(HObject* event);
// Deleting a comment (only one's own): 14322.
void CheckCommentDeleteAccess(HObject* event, HObject* comment);
// Whether the user (0: the logged-in user) may not read and comment the
// event; nothing is thrown.
bool IsCommentDenied(HObject* event, uint32_t user, bool record);
// Whether the logged-in user may not change the event; nothing is thrown.
bool IsModifyDenied(HObject* event);
