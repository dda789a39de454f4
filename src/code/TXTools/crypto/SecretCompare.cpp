// Constant-time comparison of secrets (see SecretCompare.h).
#include "TXTools/crypto/SecretCompare.h"

#include <openssl/crypto.h>

#include <cstring>

// Treats null as matching nothing, not even another null, and compares contents only when the
// lengths are equal.
bool SameSecret(const char* a, const char* b)
{
    if (!a || !b)
        return false;
    const size_t length = std::strlen(a);
    return length == std::strlen(b) && CRYPTO_memcmp(a, b, length) == 0;
}
