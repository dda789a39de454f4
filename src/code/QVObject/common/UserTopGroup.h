// UserTopGroup: the group a user sees first, kept as the user's relation
// "Group": to a system group (reverse "Tops") or to one of his personal
// groups in "MyGroups" (reverse "Top"). The administration of users and
// the user's own personal groups both set it, the same way.
#pragma once

#include <cstdint>

class HObject;

// 0 for none. HServerException 101 when the relation cannot be made, 501
// (from the lookup) for an id that is neither kind of group.
void SetUserTopGroupRelation(HObject* user, uint32_t groupID);
