// The shared login cookie's domain text comes from the administrator's form
// and goes into every shared cookie: the stored form is the typed text
// trimmed, at most with "domain=" put in front, and storing it again
// changes nothing; the attributes read from it have no blanks at either
// end, and a bare host name comes back as it was typed.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "QV/server/CommonAuthDomain.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string Trimmed(const std::string& text)
{
    size_t start = 0, end = text.size();
    while (start < end && IsBlank(text[start]))
        ++start;
    while (end > start && IsBlank(text[end - 1]))
        --end;
    return text.substr(start, end - start);
}

bool IsHostName(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    // A request text ends at its first zero byte.
    const std::string typed = input.TakePart();
    const std::string stored = NormalizeCommonAuthDomain(typed);
    const std::string trimmed = Trimmed(typed);
    FUZZ_CHECK(stored == trimmed || stored == "domain=" + trimmed);
    FUZZ_CHECK(NormalizeCommonAuthDomain(stored) == stored);
    const std::string attributes = ResolveCommonAuthDomain(stored);
    FUZZ_CHECK(attributes == Trimmed(attributes));
    if (IsHostName(trimmed))
        FUZZ_CHECK(attributes == trimmed);
    ResolveCommonAuthDomain(typed);
    return 0;
}
