// Walking a stored set of messages or threads: a collection (the stores'
// "PrivateMessages" and "PublicMessages") or a map (a box's lists). Stored
// sets hand out objects only while "CanIterate" is on; the walk switches it
// on and, however it ends, off again, and with release it lets the set drop
// the walked nodes from memory, so that a walk over a large store stays
// small.
#pragma once

#include <functional>

class HObject;

// visit answers false to stop. False when the object is neither a
// collection nor a map.
bool WalkMessageSet(HObject* set, bool release, const std::function<bool(HObject*)>& visit);
// The same, oldest entry first ("Reverse" off).
bool WalkMessageSetOldestFirst(HObject* set, const std::function<bool(HObject*)>& visit);
