// The application-init document of the hosted edition: a JSON object whose
// member "AppAvail" switches application modules on and off by name. Only
// JSON booleans switch; every other member and value is left to the
// resource server and ignored here.
#pragma once

#include <string>
#include <utility>
#include <vector>

using AppInitSwitches = std::vector<std::pair<std::string, bool>>;

// The boolean members of "AppAvail" in name order (a name given twice: its
// last value); false when the text
// is not one JSON object or its "AppAvail" is missing or not an object.
bool ReadAppInitSwitches(const char* text, int length, AppInitSwitches& switches);
