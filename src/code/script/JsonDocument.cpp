// The JSON document reader (see JsonDocument.h); picojson parses, with its
// nesting limit.
#include "script/JsonDocument.h"

#include <string>

#include "TXTools/HBasicString.h"

bool ReadJsonDocument(const char* text, int length, picojson::value& out)
{
    HBasicString<> repaired(text, length);
    repaired.RepairUTF8();
    std::string error;
    const char* end = repaired.GetText() + repaired.GetLength();
    const char* rest = picojson::parse(out, repaired.GetText(), end, &error);
    while (rest != end && (*rest == ' ' || *rest == '\t' || *rest == '\r' || *rest == '\n'))
        ++rest;
    return error.empty() && rest == end;
}
