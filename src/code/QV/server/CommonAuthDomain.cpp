// The shared login cookie's domain text (see CommonAuthDomain.h).
#include "QV/server/CommonAuthDomain.h"

#include <algorithm>

#include "QV/server/Cookies.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

constexpr char kDomainPrefix[] = "domain=";
// sizeof counts the closing zero, so this is 8 - 1 = 7.
constexpr size_t kDomainPrefixLength = sizeof kDomainPrefix - 1;

bool IsAsciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string TrimmedLeft(const std::string& text)
{
    size_t start = 0;
    while (start < text.size() && IsAsciiSpace(text[start]))
        ++start;
    return text.substr(start);
}

std::string Trimmed(const std::string& text)
{
    std::string out = TrimmedLeft(text);
    while (!out.empty() && IsAsciiSpace(out.back()))
        out.pop_back();
    return out;
}

// The case of the prefix is ignored here, whereas FindDomain compares exactly: "Domain=" counts at
// the start of the text but not further on.
bool HasDomainPrefix(const std::string& text)
{
    return text.size() >= kDomainPrefixLength && StrNICmp(text.c_str(), kDomainPrefix, static_cast<int>(kDomainPrefixLength)) == 0;
}

HCookiePairs Pairs(const std::string& text)
{
    HCookiePairs pairs;
    ParseCookiePairs(text.c_str(), pairs);
    return pairs;
}

HCookiePairs::iterator FindDomain(HCookiePairs& pairs)
{
    return std::find_if(pairs.begin(), pairs.end(), [](const auto& pair) { return pair.first == "domain"; });
}

} // namespace

std::string NormalizeCommonAuthDomain(const std::string& text)
{
    const std::string domain = Trimmed(text);
    if (HasDomainPrefix(domain))
        return domain;
    HCookiePairs pairs = Pairs(domain);
    // A list such as "path=/; domain=example.com" already names its domain and is stored as typed.
    if (FindDomain(pairs) != pairs.end())
        return domain;
    std::string rest = domain;
    while (!rest.empty() && rest.front() == ';')
        rest = TrimmedLeft(rest.substr(1));
    // An empty text, or one of semicolons and blanks, must not turn into a "domain=" without a
    // host.
    if (rest.empty())
        return domain;
    // The first attribute decides. "example.com; path=/" starts with no pair and becomes
    // "domain=example.com; path=/", while "path=/" alone is kept.
    if (!Pairs(rest.substr(0, rest.find(';'))).empty())
        return domain;
    return kDomainPrefix + domain;
}

std::string ResolveCommonAuthDomain(const std::string& stored)
{
    const std::string domain = Trimmed(stored);
    // All that follows the prefix is kept as it stands: "domain=example.com; path=/" gives
    // "example.com; path=/".
    if (HasDomainPrefix(domain))
        return TrimmedLeft(domain.substr(kDomainPrefixLength));
    HCookiePairs pairs = Pairs(domain);
    const auto found = FindDomain(pairs);
    if (found == pairs.end())
        return domain;
    // The value is copied before the erase, which makes the iterator invalid. The loop then
    // appends the rest, so "path=/; domain=example.com" gives "example.com; path=/".
    std::string out = found->second;
    pairs.erase(found);
    for (const auto& [name, value] : pairs) {
        // An empty domain value must not leave a separator at the front.
        if (!out.empty())
            out += "; ";
        out += name + "=" + value;
    }
    return out;
}
