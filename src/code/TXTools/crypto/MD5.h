// MD5 digests (RFC 1321): the running form for data that arrives in pieces,
// the digest of a buffer, and the lower-case hexadecimal token form.
// OpenSSL computes the digest; these are the program's own entry points.
#pragma once

#include "TXTools/strings/HBasicString.h"
#include "TXTools/crypto/HDigestContext.h"

constexpr int kMD5DigestSize = 16;

using HMD5Context = HDigestContext;

void MD5Init(HMD5Context& context);
void MD5Update(HMD5Context& context, const void* data, unsigned int length);
// Writes the 16-byte digest and clears the context (MD5Init starts it again).
void MD5Final(unsigned char out[kMD5DigestSize], HMD5Context& context);

// Throws HInvalidArgumentException for a negative length, HBadAllocException
// when the digest cannot be set up.
void MD5(unsigned char out[kMD5DigestSize], const void* data, int length);

// out becomes the 32 lower-case hexadecimal digits of the digest; a negative
// length takes data as a zero-terminated text.
void MD5Hex(HBasicString<>& out, const void* data, int length);
