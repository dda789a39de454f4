// The follows of a message, or the comments of an event's thread: the
// "Follows" tree (newest first) and the follow seek used for paging; their
// numbers are kept by FollowNumbering.h.
#pragma once

#include <cstdint>

class HObject;

// The "Follows" (class "TreeSet") of a message or of an event's comment
// thread, made when missing.
HObject* GetFollowTree(HObject* owner);
// The id of the first follow, in the collection's order, whose id is not
// greater than followID; 0 when none is or the object is no collection.
uint32_t SeekFollow(HObject* follows, uint32_t followID);
