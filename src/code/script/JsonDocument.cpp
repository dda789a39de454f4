// The JSON document reader (see JsonDocument.h); picojson parses, with its
// nesting limit. picojson throws for a number that overflows a double; that
// is a malformed body like any other, not a failure of the request.
#include "script/JsonDocument.h"

#include <stdexcept>
#include <string>

#include "TXTools/HBasicString.h"

bool ReadJsonDocument(const char* text, int length, picojson::value& out)
{
    HBasicString<> repaired(text, length);
    repaired.RepairUTF8();
    std::string error;
    const char* end = repaired.GetText() + repaired.GetLength();
    const char* rest = nullptr;
    try {
        rest = picojson::parse(out, repaired.GetText(), end, &error);
    } catch (const std::overflow_error&) {
        // A number beyond the range of a double, such as 1e400.
        return false;
    }
    while (rest != end && (*rest == ' ' || *rest == '\t' || *rest == '\r' || *rest == '\n'))
        ++rest;
    return error.empty() && rest == end;
}
