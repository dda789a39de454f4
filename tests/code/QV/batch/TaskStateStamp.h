// The timed tasks' state files as the tests write and read them: a 32-bit
// time, little-endian, at offset 0; a file shorter than that reads as 0.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

inline std::string Stamp(time_t time)
{
    const uint32_t value = static_cast<uint32_t>(time);
    return std::string{static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                       static_cast<char>(value >> 24)};
}

inline time_t StampTime(const std::string& bytes)
{
    if (bytes.size() < 4)
        return 0;
    const auto byte = [&](int at) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])); };
    return static_cast<time_t>(static_cast<int32_t>(byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24));
}

// How often part occurs in a log text.
inline size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}
