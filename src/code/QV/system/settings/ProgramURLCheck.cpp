// Companion program addresses (see ProgramURLCheck.h).
#include "QV/system/settings/ProgramURLCheck.h"

#include <cstring>

std::string CutAtQuery(const char* url)
{
    const std::string text = url ? url : "";
    // With neither character present, find_first_of gives npos and substr keeps the whole text.
    return text.substr(0, text.find_first_of("?&"));
}

bool IsProgramURL(const std::string& url, std::initializer_list<const char*> programs)
{
    if (url.empty())
        return true;
    if (url.compare(0, 4, "http") != 0)
        return false;
    for (const char* program : programs) {
        const size_t length = std::strlen(program);
        // The length test must come first: the sizes are unsigned, so for a shorter address the
        // difference would wrap round and compare would throw.
        if (url.size() >= length && url.compare(url.size() - length, length, program) == 0)
            return true;
    }
    return false;
}
