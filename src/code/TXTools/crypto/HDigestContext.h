// A running message digest (MD5, SHA-256, SHA-384, SHA-512) computed by
// OpenSSL's EVP interface. The context owns its EVP_MD_CTX, so a digest that
// is never finished still releases it; the algorithms are fetched from the
// provider once per process, on first use.
#pragma once

#include "TXTools/strings/HBasicString.h"

#include <cstddef>
#include <openssl/types.h>

enum class HDigestAlgorithm { MD5, SHA256, SHA384, SHA512 };

class HDigestContext {
public:
    HDigestContext() = default;
    ~HDigestContext();
    HDigestContext(const HDigestContext&) = delete;
    HDigestContext& operator=(const HDigestContext&) = delete;

    // Starts a new digest, dropping any running one. Throws
    // HBadAllocException when OpenSSL cannot set the context up.
    void Init(HDigestAlgorithm algorithm);
    // Throws HInvalidArgumentException when no digest is running.
    void Update(const void* data, size_t length);
    // Writes GetSize() bytes and ends the digest: the context must be
    // initialised again before further use. Throws HInvalidArgumentException
    // when no digest is running.
    void Final(unsigned char* out);

    bool IsRunning() const;
    // Digest length in bytes of the running algorithm; 0 when none runs.
    int GetSize() const;

private:
    void CheckRunning() const;

    EVP_MD_CTX* m_context = nullptr;
};

// The provider's implementation of an algorithm, fetched on first use.
// Throws HBadAllocException when OpenSSL cannot provide it.
const EVP_MD* GetDigestAlgorithm(HDigestAlgorithm algorithm);

// The digest of one buffer in a single call. Throws HInvalidArgumentException
// for a negative length, HBadAllocException when OpenSSL fails.
void DigestBuffer(HDigestAlgorithm algorithm, const void* data, int length, unsigned char* out);

// out becomes the digest's hexadecimal digits; a negative length takes data
// as a zero-terminated text (null: the empty text).
void DigestHex(HDigestAlgorithm algorithm, HBasicString<>& out, const void* data, int length, bool upper);
