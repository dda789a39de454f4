// Stored password digests (see PasswordDigest.h).
#include "TXTools/crypto/PasswordDigest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <cstring>

#include "TXTools/strings/HexDigits.h"
#include "TXTools/crypto/MD5.h"
#include "TXTools/crypto/SecretCompare.h"

namespace {

// Derives a key from a password and a random salt, stores it as text together with its parameters,
// and checks a password by deriving again from the parameters read back. VerifyPasswordDigest
// chooses the path by the shape of the stored text: 32 hexadecimal digits lead to an MD5
// comparison, anything else to VerifySalted, which returns false for text it cannot parse.
constexpr char kScheme[] = "pbkdf2-sha256";
constexpr int kSaltSize = 16;
constexpr int kKeySize = 32;
// Refuses stored digests that would make one login run for minutes.
constexpr long kMaxIterations = 10000000;

bool DeriveKey(const char* password, const unsigned char* salt, int saltSize, long iterations,
               unsigned char (&key)[kKeySize])
{
    return PKCS5_PBKDF2_HMAC(password, static_cast<int>(std::strlen(password)), salt, saltSize,
                             static_cast<int>(iterations), EVP_sha256(), kKeySize, key) == 1;
}

void FormatDigest(HBasicString<>& out, long iterations, const unsigned char* salt, const unsigned char* key)
{
    HBasicString<> saltHex, keyHex;
    AssignHexDigits(saltHex, salt, kSaltSize, false);
    AssignHexDigits(keyHex, key, kKeySize, false);
    out.Format("%s$%ld$%s$%s", kScheme, iterations, saltHex.GetText(), keyHex.GetText());
}

// Reads exactly size bytes of hexadecimal digits ending at end.
bool ReadHex(const char* text, const char* end, unsigned char* bytes, int size)
{
    return ReadHexDigits(text, static_cast<size_t>(end - text), bytes, static_cast<size_t>(size));
}

bool VerifySalted(const char* password, const char* stored)
{
    // sizeof counts the terminating zero, hence the minus 1: 13 characters are compared and the
    // '$' is expected at index 13. The comparison runs first, so index 13 is at worst the
    // terminator.
    const size_t schemeLength = sizeof(kScheme) - 1;
    if (std::strncmp(stored, kScheme, schemeLength) != 0 || stored[schemeLength] != '$')
        return false;
    char* afterIterations = nullptr;
    const long iterations = std::strtol(stored + schemeLength + 1, &afterIterations, 10);
    // strtol gives 0 when there are no digits and LONG_MAX or LONG_MIN on overflow, so the range
    // test catches these too. It also keeps the value small enough for the cast to int in
    // DeriveKey.
    if (iterations < 1 || iterations > kMaxIterations || *afterIterations != '$')
        return false;
    const char* saltText = afterIterations + 1;
    // The salt ends at this '$' and the key runs to the end of the text, so the salt must be 32
    // digits and the key 64, with nothing after it.
    const char* keyText = std::strchr(saltText, '$');
    unsigned char salt[kSaltSize], expected[kKeySize], key[kKeySize];
    if (!keyText || !ReadHex(saltText, keyText, salt, kSaltSize) ||
        !ReadHex(keyText + 1, keyText + 1 + std::strlen(keyText + 1), expected, kKeySize))
        return false;
    return DeriveKey(password, salt, kSaltSize, iterations, key) && CRYPTO_memcmp(key, expected, kKeySize) == 0;
}

} // namespace

bool MakePasswordDigest(HBasicString<>& out, const char* password)
{
    // Cleared before any check, so each failing return leaves out empty.
    out = "";
    unsigned char salt[kSaltSize], key[kKeySize];
    if (!password || !*password || RAND_bytes(salt, kSaltSize) != 1 ||
        !DeriveKey(password, salt, kSaltSize, kPasswordDigestIterations, key))
        return false;
    FormatDigest(out, kPasswordDigestIterations, salt, key);
    return true;
}

bool IsLegacyPasswordDigest(const char* stored)
{
    // 2 * 16 = 32 digits. A salted digest is never taken for this form, because its '$' is no
    // hexadecimal digit.
    if (!stored || std::strlen(stored) != 2 * kMD5DigestSize)
        return false;
    for (const char* p = stored; *p; ++p) {
        if (HexDigitValue(*p) < 0)
            return false;
    }
    return true;
}

bool VerifyPasswordDigest(const char* password, const char* stored)
{
    if (!password || !*password || !stored || !*stored)
        return false;
    if (!IsLegacyPasswordDigest(stored))
        return VerifySalted(password, stored);
    HBasicString<> md5;
    MD5Hex(md5, password, static_cast<int>(std::strlen(password)));
    HBasicString<> lowered = stored;
    // MD5Hex writes lower-case digits and SameSecret compares bytes, so a stored digest in
    // capitals would not match without this.
    lowered.MakeLower();
    return SameSecret(md5.GetText(), lowered.GetText());
}
