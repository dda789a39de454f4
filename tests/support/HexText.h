// Bytes as lower-case hex, the form in which tests hand arbitrary bytes to
// the Python reference scripts (bytes.fromhex reads it back).
#pragma once

#include <string>

inline std::string ToHex(const char* bytes, size_t length)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * length);
    for (size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

inline std::string ToHex(const std::string& bytes)
{
    return ToHex(bytes.data(), bytes.size());
}
