// HCGIArgs: the request parameter list, name/value items in arrival order
// (query string first, then the body). A name may occur many times; every
// lookup answers the first item whose name matches without regard to ASCII
// case. The process keeps one list for its request (GetRequestArgs).
#pragma once

#include "TXTools/values/HValue.h"
#include "objects/model/HProperties.h"

class HCGIArgs : public HProperties {
public:
    // The first item's value, or the shared empty value.
    const HValue& GetValue(const char* name) const;
    HProperty* FindOrAdd(const char* name);
    // Deletes the first item of that name; 1 when there was one.
    int Remove(const char* name);

    // The walk over every item of one name: SetFindName, then FindNextNamed
    // and GetNextNamed in turn while FindNextNamed answers 1. GetNextNamed
    // past the end throws HInvalidArgumentException.
    void SetFindName(const char* name);
    int FindNextNamed();
    HProperty* GetNextNamed();

private:
    HBasicString<> m_findName;
    bool m_hasFindName = false;
    Position m_findCursor = nullptr;
};

// The process's request parameters; created empty on first use.
HCGIArgs& GetRequestArgs();

// For each item name.Year or name.Hour (ASCII case ignored) in list order,
// the date, time or date-time its group spells is stored under the bare
// name. Parts that fail (24 o'clock with minutes) remove the bare name and
// end the walk there, without an exception.
void ComposeDateTimeArgs(HCGIArgs& args);

// True when the request has a parameter of that name.
inline bool HasRequestParameter(const char* name)
{
    return GetRequestArgs().Find(name) != nullptr;
}

// The text form of the first parameter of that name, copied; false (out
// empty) when there is none.
inline bool GetRequestParameterText(const char* name, HBasicString<>& out)
{
    const HProperty* parameter = GetRequestArgs().Find(name);
    out = parameter ? GetRequestArgs().GetValue(name).GetString() : "";
    return parameter != nullptr;
}
