// Names in the database catalogue and in a database's settings lists: the
// uniqueness checks that refuse a taken name with the caller's error code
// (thrown as a bare integer, which the request reports as that code), and
// the " - n" names given to copies.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"

class HObject;

// Throws errorCode when an element of the container other than the one of
// excludeID (0: none) has the "Name" name, compared byte for byte.
void CheckUniqueChildName(HObject* container, const char* name, int errorCode, uint32_t excludeID);
// Whether a sub-folder or a database not in the recycle state directly
// below the folder has the name (excludeID as above): 1, or errorCode
// thrown when it is not 0; 0 when the name is free or folder is no object
// with properties.
int IsNameUsed(HObject* folder, const char* name, int errorCode, uint32_t excludeID);
// The object's "Name" (or the property), a " - digits" ending cut off, then
// " - 1", " - 2" ... until no element of the container has that text.
void MakeUniqueName(HObject* object, HObject* container, HBasicString<>& out);
void MakeUniqueNameByProperty(HObject* object, HObject* container, HBasicString<>& out, const char* property);
