// Reading a request's argument list the way the message form sends it: one
// value by name, or every value of a name that may repeat ("UID", "File"),
// in the order the form sent them, or a value copied onto an object.
#pragma once

#include <cstdint>
#include <vector>

class HObject;
class HProperties;
class HValue;

// The argument's value; the shared empty value when it is absent.
const HValue& ArgumentValue(const HProperties& args, const char* name);
// Every argument of the name (ASCII case ignored) as an id, in order.
std::vector<uint32_t> ArgumentIDs(const HProperties& args, const char* name);
// The target's property of that name becomes the argument's value; an
// absent or empty argument removes the property.
void CopyArgument(HObject* target, const HProperties& args, const char* name);
