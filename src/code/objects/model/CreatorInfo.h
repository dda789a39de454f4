// Who made and who last changed an object, and when: the request time, the
// current user's id and name and an optional group text, stored as
// properties of the object.
#pragma once

class HObject;

// Sets "CTime" (time stamp), "UID", "Creator" and, for a non-empty group,
// "Group". Without a logged-in user "UID" and "Creator" are left as they
// are. Answers the result of the last property set.
int SetCreatorInfo(HObject* object, const char* group);
// The same with "MTime", "MID", "Modifier" and "ModifierGroup".
int SetModifierInfo(HObject* object, const char* group);
