// Access rights between an object's access child and a property list, the
// form in which the pages edit them: "All" for everybody's level and one
// property per user or group id (the id in decimal as its name).
#pragma once

class HObject;
class HProperties;

// Appends the access child's rights (child name null: "Access") to out; an
// object without that child gets the one property "All" = 100.
void CopyAccessToArgs(HObject* object, const char* childName, HProperties& out);
// Replaces the rights of the access child (made when missing) with those of
// in: its "All" and every property named by a non-zero 32-bit decimal id
// whose value is not empty.
void SetAccessFromArgs(HObject* object, const char* childName, const HProperties& in);
