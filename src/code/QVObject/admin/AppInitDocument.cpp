// Reading the hosted edition's application-init document (see
// AppInitDocument.h).
#include "QVObject/admin/AppInitDocument.h"

#include "script/JsonDocument.h"

// Parses the text and collects the boolean members of "AppAvail", emptying the result first so
// that a failed call leaves no older switches behind.
bool ReadAppInitSwitches(const char* text, int length, AppInitSwitches& switches)
{
    switches.clear();
    picojson::value document;
    if (!ReadJsonDocument(text, length, document) || !document.is<picojson::object>())
        return false;
    const picojson::object& members = document.get<picojson::object>();
    const auto available = members.find("AppAvail");
    if (available == members.end() || !available->second.is<picojson::object>())
        return false;
    for (const auto& [name, value] : available->second.get<picojson::object>()) {
        // From {"a": true, "b": 1} only a is kept; b does not fail the call.
        if (value.is<bool>())
            switches.emplace_back(name, value.get<bool>());
    }
    return true;
}
