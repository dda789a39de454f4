// Auto-login tokens arrive in links that anybody can type: any text is read
// as a token or refused without a crash, and what is read, written again,
// reads the same. The input also serves as a name for a token we write,
// which must read back whole.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "QVObject/admin/AutoLoginToken.h"

namespace {

constexpr char kSecret[] = "0123456789abcdef0123456789abcdef01234567";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    HBasicString<> name, secret;
    int64_t issued = -1;
    if (ReadAutoLoginToken(text.c_str(), name, issued, secret)) {
        FUZZ_CHECK(!name.IsEmpty() && issued >= 0 && secret.GetLength() == 40);
        HBasicString<> written, name2, secret2;
        WriteAutoLoginToken(name.GetText(), issued, secret.GetText(), written);
        int64_t issued2 = -1;
        FUZZ_CHECK(ReadAutoLoginToken(written.GetText(), name2, issued2, secret2));
        FUZZ_CHECK(std::string(name2.GetText()) == name.GetText() && issued2 == issued &&
                   std::string(secret2.GetText()) == secret.GetText());
    }
    const std::string asName = text.substr(0, text.find('\0'));
    if (asName.empty())
        return 0;
    HBasicString<> token, readName, readSecret;
    WriteAutoLoginToken(asName.c_str(), 1700000000, kSecret, token);
    int64_t readIssued = 0;
    FUZZ_CHECK(ReadAutoLoginToken(token.GetText(), readName, readIssued, readSecret));
    FUZZ_CHECK(asName == readName.GetText() && readIssued == 1700000000 && std::string(readSecret.GetText()) == kSecret);
    return 0;
}
