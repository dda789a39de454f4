// SecretBox: secrets at rest (passwords and tokens that must be given back
// to a peer, so cannot be hashed) sealed with AES-256-GCM through OpenSSL's
// EVP interface. A sealed text reads "enc1:" followed by the base64 of the
// 12-byte nonce, the ciphertext and the 16-byte tag. The associated data
// names where the value belongs, so a sealed value copied to another place
// does not open there.
#pragma once

#include <cstddef>

#include "TXTools/strings/HBasicString.h"

constexpr size_t kSecretKeyBytes = 32;
constexpr size_t kSecretNonceBytes = 12;
constexpr size_t kSecretTagBytes = 16;
// What every sealed text begins with.
constexpr const char kSealedSecretPrefix[] = "enc1:";

// key = the 32 bytes of exactly 64 hexadecimal digits (either case); false
// for anything else, key then unspecified.
bool ParseSecretKey(const char* hex, unsigned char key[kSecretKeyBytes]);

// AES-256-GCM of length bytes into out (length bytes) and tag; false only
// when OpenSSL fails.
bool SealBytes(const unsigned char key[kSecretKeyBytes], const unsigned char nonce[kSecretNonceBytes],
               const void* plain, size_t length, const void* aad, size_t aadLength, unsigned char* out,
               unsigned char tag[kSecretTagBytes]);
// The inverse; false when the tag does not match (another key, nonce or
// associated data, or a changed byte), out then holds nothing usable.
bool OpenBytes(const unsigned char key[kSecretKeyBytes], const unsigned char nonce[kSecretNonceBytes],
               const void* cipher, size_t length, const void* aad, size_t aadLength,
               const unsigned char tag[kSecretTagBytes], unsigned char* out);

// True when text begins with "enc1:".
bool IsSealedSecret(const char* text);
// out = the sealed form of plain under a fresh nonce from the system's
// random source; false when no nonce can be had or OpenSSL fails.
bool SealSecret(const unsigned char key[kSecretKeyBytes], const HBasicString<>& plain, const HBasicString<>& aad,
                HBasicString<>& out);
// out = what sealed holds; false (out empty) when it is no sealed text or
// does not open with this key and associated data.
bool OpenSecret(const unsigned char key[kSecretKeyBytes], const char* sealed, const HBasicString<>& aad,
                HBasicString<>& out);
