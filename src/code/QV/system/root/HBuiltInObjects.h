// HBuiltInObjects: the built-in script objects that page templates reach by
// root name ("Sanitize") and the regular expression
// objects made by "CreateRegex". The system object makes them on first use,
// so that a request whose page needs none of them pays nothing for them.
#pragma once

#include <memory>
#include <vector>

#include "script/HRegexObject.h"
#include "script/HSanitize.h"

class HBuiltInObjects {
public:
    // The object of that root name; null for any other name.
    HObject* Find(const char* name);
    // A new regular expression object, kept until this object goes.
    HRegexObject& CreateRegex();

private:
    HSanitize m_sanitize;
    std::vector<std::unique_ptr<HRegexObject>> m_regexes;
};
