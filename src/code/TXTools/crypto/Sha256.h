// SHA-256 digests (FIPS 180-4) and HMAC-SHA-256 (RFC 2104) for keyed
// signatures of cookies and tokens. OpenSSL computes both; these are the
// program's own entry points, with the argument order its callers use.
#pragma once

#include "TXTools/strings/HBasicString.h"
#include "TXTools/crypto/HDigestContext.h"

constexpr int kSha256DigestSize = 32;

using HSha256Context = HDigestContext;

void Sha256Init(HSha256Context& context);
void Sha256Update(const void* data, unsigned int length, HSha256Context& context);
// Writes the 32-byte digest; Sha256Init starts the context again.
void Sha256Final(unsigned char out[kSha256DigestSize], HSha256Context& context);

// Throws HInvalidArgumentException for a negative length.
void Sha256(unsigned char out[kSha256DigestSize], const void* data, int length);

// out becomes the 64 hexadecimal digits of the digest, upper or lower case;
// a negative length takes text as zero-terminated.
void Sha256HexString(HBasicString<>& out, const char* text, int length, bool upper);

// HMAC-SHA-256 of message under key. Throws HInvalidArgumentException for a
// negative length.
void HmacSha256(const void* message, int length, const void* key, int keyLength,
                unsigned char out[kSha256DigestSize]);
