// Test support: digests computed by Python's hashlib and hmac modules
// (fixtures/digest.py), and byte/hex conversions for comparing with them.
#pragma once

#include <string>

namespace digesttest {

// Lower-case hexadecimal digits of bytes.
std::string ToHex(const unsigned char* bytes, size_t count);
inline std::string ToHex(const std::string& bytes)
{
    return ToHex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// The reference digest of data ("md5", "sha256", "sha384", "sha512"), in hex.
std::string ReferenceDigest(const std::string& algorithm, const std::string& data);
// The reference HMAC-SHA-256 of data under key, in hex.
std::string ReferenceHmacSha256(const std::string& key, const std::string& data);

// length bytes that are not a repetition of a short pattern.
std::string PatternBytes(size_t length);

} // namespace digesttest
