// Masking secret query parameters. The name is percent-decoded before it is
// judged, since "pass%77ord" reaches the application as "password".
#include "TXTools/crypto/SecretParameters.h"

#include <cstring>

#include "TXTools/strings/HexDigits.h"

namespace {

constexpr const char* kSecretNameParts[] = {"pass", "pwd", "token", "secret", "key", "sessid"};
constexpr char kMask[] = "***";

// The form-encoded name as the application reads it: "+" is a space and
// "%XY" the byte XY; a "%" without two hex digits stays as it is.
HBasicString<> DecodeParameterName(const char* name, int length)
{
    HBasicString<0, char> bytes;
    for (int i = 0; i < length; ++i) {
        char c = name[i];
        if (c == '+') {
            c = ' ';
        } else if (c == '%' && i + 2 < length) {
            const int high = HexDigitValue(name[i + 1]);
            const int low = HexDigitValue(name[i + 2]);
            if (high >= 0 && low >= 0) {
                c = static_cast<char>(high * 16 + low);
                i += 2;
            }
        }
        bytes.Append(&c, 1);
    }
    return HBasicString<>(bytes.GetText(), bytes.GetLength());
}

}  // namespace

bool IsSecretParameterName(const HBasicString<>& name)
{
    for (const char* part : kSecretNameParts) {
        if (name.FindNoCase(part) >= 0)
            return true;
    }
    return false;
}

void MaskSecretParameters(const char* query, HBasicString<>& out)
{
    out = "";
    if (!query)
        return;
    for (const char* parameter = query;;) {
        const char* end = parameter + std::strcspn(parameter, "&");
        const char* equals = static_cast<const char*>(std::memchr(parameter, '=', end - parameter));
        if (equals && equals + 1 < end &&
            IsSecretParameterName(DecodeParameterName(parameter, static_cast<int>(equals - parameter)))) {
            out.Append(parameter, static_cast<int>(equals + 1 - parameter));
            out.Append(kMask, sizeof kMask - 1);
        } else {
            out.Append(parameter, static_cast<int>(end - parameter));
        }
        if (!*end)
            break;
        out.Append("&", 1);
        parameter = end + 1;
    }
}
