// IdVectors: user, group and file ids kept in value vectors ("UIDs",
// "Users", "FileIDs", ...). Every element is read as an unsigned number,
// whatever form it was stored in, so that the checks of who may see a thing
// and the lists of who is told about it always agree. The ids are checked
// against the system's collections of users, groups and facilities.
#pragma once

#include <cstdint>
#include <vector>

#include "TXTools/values/HValue.h"

class HObject;
class HVector;

using HIdList = std::vector<uint32_t>;

// The id as vectors and maps keep it: a signed 32-bit number.
HValue IdValue(uint32_t id);

// Whether the vector holds the id; a null vector, or an object that is no
// vector, holds none.
bool VectorHoldsId(HVector* vector, uint32_t id);
bool VectorHoldsId(HObject* vector, uint32_t id);
// The ids in the vector's order (none for null or no vector).
HIdList GetVectorIds(HVector* vector);
HIdList GetVectorIds(HObject* vector);

// Whether the system collection of that name ("Users", "Groups",
// "Facilities") holds the id.
bool SystemCollectionHolds(const char* name, uint32_t id);
