// Cookie texts come from browsers: the attribute reader keeps only named
// pairs, and a login cookie value is either refused or carries the fields
// it was signed with. A cookie made with one key reads back exactly with
// that key and never with another.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "QV/server/Cookies.h"
#include "QV/system/login/LoginCookie.h"

namespace {

void CheckAttributePairs(const std::string& text)
{
    HCookieMap pairs;
    const bool stored = ParseCookies(text.c_str(), pairs);
    FUZZ_CHECK(stored == !pairs.empty());
    for (const auto& [name, value] : pairs)
        FUZZ_CHECK(!name.empty());
}

// Fields hold no ':' (the separator) and no zero byte.
std::string Field(const std::string& text)
{
    std::string field;
    for (char c : text)
        if (c != ':' && c != '\0')
            field += c;
    return field;
}

void CheckSignedRoundTrip(FuzzInput& input)
{
    const std::string account = Field(input.TakePart());
    const std::string context = Field(input.TakePart());
    const std::string key = Field(input.TakePart());
    const int64_t expires = static_cast<int64_t>(input.TakeByte()) << 24 | input.TakeByte() << 16;
    if (key.empty())
        return;
    const HBasicString<> value = MakeLoginCookieValue(account.c_str(), context.c_str(), expires, key.c_str());
    HLoginCookie cookie;
    FUZZ_CHECK(ReadLoginCookieValue(value.GetText(), key.c_str(), cookie));
    FUZZ_CHECK(Text(cookie.account) == account);
    FUZZ_CHECK(Text(cookie.context) == context);
    FUZZ_CHECK(cookie.expires == expires);
    const std::string otherKey = key + "x";
    FUZZ_CHECK(!ReadLoginCookieValue(value.GetText(), otherKey.c_str(), cookie));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const std::string text = input.TakePart();
    CheckAttributePairs(text);
    HLoginCookie cookie;
    ReadLoginCookieValue(text.c_str(), "key", cookie);
    CheckSignedRoundTrip(input);
    return 0;
}
