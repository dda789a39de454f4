// The shared-login cookie arrives from any browser of the site: a value is
// refused or carries fields whose signature matched. A value made with one
// secret reads back with its fields under that secret, never under
// another one, and never with other fields after one of its bytes changed.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "QV/system/login/OpenAuthCookie.h"

namespace {

constexpr char kSecret[] = "site secret";
constexpr char kDomain[] = "example.jp";

// The fuzzer cannot sign with the secret, so no value of its own may read.
void CheckRefusesUnsigned(const std::string& value)
{
    HOpenAuthCookie cookie;
    bool domainMatched = false;
    FUZZ_CHECK(!ParseOpenAuthCookie(value.c_str(), kSecret, kDomain, cookie, domainMatched, true));
}

void CheckRoundTrip(FuzzInput& input)
{
    const std::string account = input.TakePart();
    const std::string secret = input.TakePart();
    const bool login = input.TakeByte() & 1;
    const int64_t time = static_cast<int64_t>(input.TakeByte()) << 24 | input.TakeByte() << 8;
    HBasicString<> value;
    const HBasicString<> domain = GetOpenAuthDomain(kDomain);
    if (!MakeOpenAuthValue(account.c_str(), secret.c_str(), domain.GetText(), login ? "login" : "logout", time, value)) {
        FUZZ_CHECK(account.empty() || secret.empty());
        return;
    }
    HOpenAuthCookie cookie;
    bool domainMatched = false;
    FUZZ_CHECK(ParseOpenAuthCookie(value.GetText(), secret.c_str(), kDomain, cookie, domainMatched));
    FUZZ_CHECK(domainMatched);
    FUZZ_CHECK(Text(cookie.account) == account);
    FUZZ_CHECK(Text(cookie.kind) == (login ? "login" : "logout"));
    FUZZ_CHECK(cookie.expires == time);
    const std::string otherSecret = secret + "x";
    FUZZ_CHECK(!ParseOpenAuthCookie(value.GetText(), otherSecret.c_str(), kDomain, cookie, domainMatched));
    std::string changed = value.GetText();
    changed[input.TakeByte() % changed.size()] ^= 0x01;
    // Base64 leaves some low bits unused: such a change may spell the same
    // signed payload, but never another one.
    if (ParseOpenAuthCookie(changed.c_str(), secret.c_str(), kDomain, cookie, domainMatched))
        FUZZ_CHECK(Text(cookie.account) == account && cookie.expires == time);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    CheckRefusesUnsigned(input.TakePart());
    CheckRoundTrip(input);
    return 0;
}
