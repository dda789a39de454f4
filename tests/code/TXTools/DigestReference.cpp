// Asks fixtures/digest.py for one digest per call.
#include "DigestReference.h"

#include "PythonReference.h"

namespace digesttest {

namespace {

std::string HexField(const std::string& bytes)
{
    return bytes.empty() ? "-" : ToHex(bytes);
}

// Drops the line end so that the digest compares equal to bare hex. Output without a line end is
// returned whole, because substr accepts npos as a length.
std::string FirstLine(const std::string& output)
{
    return output.substr(0, output.find('\n'));
}

} // namespace

std::string ToHex(const unsigned char* bytes, size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < count; ++i) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 15];
    }
    return hex;
}

std::string ReferenceDigest(const std::string& algorithm, const std::string& data)
{
    return FirstLine(RunPythonReference("digest.py", algorithm + " " + HexField(data)));
}

std::string ReferenceHmacSha256(const std::string& key, const std::string& data)
{
    return FirstLine(RunPythonReference("digest.py", "hmac-sha256 " + HexField(key) + " " + HexField(data)));
}

// Yields 7, 138, 18 and so on: for i = 2, 269 % 251 is 18. As 251 is prime, the sequence repeats
// only after 251 bytes.
std::string PatternBytes(size_t length)
{
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>((i * 131 + 7) % 251);
    return bytes;
}

} // namespace digesttest
