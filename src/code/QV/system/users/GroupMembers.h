// GroupMembers: a group's members as the users and groups logic keeps
// them. Membership is one mutual relation: the group's "Users" lists the
// user and the user's "Groups" lists the group, each made on first use,
// so taking either side away takes the other with it.
#pragma once

#include <cstdint>

class HObject;

bool IsGroupMember(HObject* group, uint32_t userID);
// HServerException 101 when the user cannot be added.
void AddGroupMember(HObject* group, HObject* user);
void RemoveGroupMember(HObject* group, HObject* user);
// The id of the first member of the collection whose "Name" equals the
// text trimmed of ASCII white space, ASCII case ignored; 0 for none or an
// empty text.
uint32_t FindIdByNameIgnoringCase(HObject* collection, const char* name);
