// The follows of a message of the ordinary stores: the "Follows" tree (newest
// first), the follow-number relation, numbering the follows of a message
// made before numbering existed, and the follow seek used for paging.
#pragma once

#include <cstdint>

class HObject;

// The message's "Follows" (class "TreeSet"), made when missing.
HObject* GetFollowTree(HObject* message);
// The message's relation "FollowNumbers" (type 4, key "Messages", class
// "DWordRelation"), made when missing.
HObject* GetFollowNumbers(HObject* message);
// The id of the first follow, in the collection's order, whose id is not
// greater than followID; 0 when none is or the object is no collection.
uint32_t SeekFollow(HObject* follows, uint32_t followID);
