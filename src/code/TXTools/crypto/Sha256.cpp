// SHA-256 and HMAC-SHA-256 through OpenSSL. HMAC's key rules (a key longer
// than the 64-byte block is hashed first, a shorter one zero-padded) are
// OpenSSL's, which follow RFC 2104.
#include "TXTools/crypto/Sha256.h"

#include "TXTools/process/HException.h"

#include <openssl/hmac.h>

void Sha256Init(HSha256Context& context)
{
    context.Init(HDigestAlgorithm::SHA256);
}

void Sha256Update(const void* data, unsigned int length, HSha256Context& context)
{
    context.Update(data, length);
}

void Sha256Final(unsigned char out[kSha256DigestSize], HSha256Context& context)
{
    context.Final(out);
}

void Sha256(unsigned char out[kSha256DigestSize], const void* data, int length)
{
    DigestBuffer(HDigestAlgorithm::SHA256, data, length, out);
}

void Sha256HexString(HBasicString<>& out, const char* text, int length, bool upper)
{
    DigestHex(HDigestAlgorithm::SHA256, out, text, length, upper);
}

void HmacSha256(const void* message, int length, const void* key, int keyLength,
                unsigned char out[kSha256DigestSize])
{
    if (length < 0 || keyLength < 0)
        HTHROW(HInvalidArgumentException);
    // OpenSSL reads a null key as "keep the previous key"; an empty key is
    // passed as a real, empty buffer.
    static const unsigned char noKey = 0;
    if (keyLength == 0)
        key = &noKey;
    const auto* bytes = static_cast<const unsigned char*>(message);
    if (HMAC(GetDigestAlgorithm(HDigestAlgorithm::SHA256), key, keyLength, bytes, length, out, nullptr) == nullptr)
        HTHROW(HBadAllocException);
}
