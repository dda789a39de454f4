// Stored password digests. New digests are salted PBKDF2-HMAC-SHA-256 in the
// self-describing form "pbkdf2-sha256$<iterations>$<salt hex>$<key hex>", so
// that the work factor can rise later without breaking stored digests. A
// digest of 32 hexadecimal digits is the older unsalted MD5 form: it is still
// verified, and callers replace it by the salted form when they can write.
#pragma once

#include "TXTools/strings/HBasicString.h"

constexpr int kPasswordDigestIterations = 100000;

// out becomes a fresh salted digest of the password; false (out empty) for
// an empty password or when no random salt can be had.
bool MakePasswordDigest(HBasicString<>& out, const char* password);
// True when the password gives the stored digest (either form); false for
// an empty password, an empty or malformed digest. Compared in constant time.
bool VerifyPasswordDigest(const char* password, const char* stored);
// True for the older unsalted MD5 form.
bool IsLegacyPasswordDigest(const char* stored);
