// The companion products' API tokens (see TXApiToken.h).
#include "QV/system/login/TXApiToken.h"

#include <charconv>

#include "TXTools/crypto/SecretCompare.h"
#include "TXTools/crypto/Sha256.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/strings/HexDigits.h"
#include "script/TextEncodings.h"

namespace {

std::string Signature(std::string_view signedText, std::string_view key)
{
    unsigned char mac[kSha256DigestSize];
    HmacSha256(signedText.data(), static_cast<int>(signedText.size()), key.data(), static_cast<int>(key.size()), mac);
    HBasicString<> digest;
    AssignHexDigits(digest, mac, sizeof mac, false);
    return digest.GetText();
}

// A decimal expiry of digits only, as the tokens write it.
bool ReadExpiry(const std::string& text, int64_t& expires)
{
    if (text.empty() || text.size() > 18)
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), expires);
    return error == std::errc() && end == text.data() + text.size() && expires >= 0;
}

bool SameSignature(const std::string& given, const std::string& expected)
{
    return given.size() == expected.size() && SameSecret(given.c_str(), expected.c_str());
}

} // namespace

std::string EncodeTXApiToken(std::string_view plain)
{
    HBasicString<0, char> bytes;
    for (const char c : plain)
        bytes += static_cast<char>(static_cast<unsigned char>(c) << 1);
    Base64EncodeByteString(bytes);
    HBasicString<> text(bytes.GetText(), bytes.GetLength());
    UrlEncode(text);
    return text.GetText();
}

std::string DecodeTXApiToken(std::string_view encoded)
{
    HBasicString<0, char> bytes(encoded.data(), static_cast<int>(encoded.size()));
    UrlDecodeByteString(bytes);
    Base64DecodeByteString(bytes);
    std::string plain;
    plain.reserve(static_cast<size_t>(bytes.GetLength()));
    for (int i = 0; i < bytes.GetLength(); ++i)
        plain += static_cast<char>(static_cast<unsigned char>(bytes.GetText()[i]) >> 1);
    return plain;
}

std::vector<std::string> SplitTXApiToken(std::string_view text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t colon = text.find(':'); colon != std::string_view::npos; colon = text.find(':', start)) {
        parts.emplace_back(text.substr(start, colon - start));
        start = colon + 1;
    }
    if (parts.empty() || start < text.size())
        parts.emplace_back(text.substr(start));
    return parts;
}

std::string MakeTXApiAccessToken(int64_t expires, std::string_view installation, std::string_view key)
{
    if (key.empty() || installation.empty() || expires < 0)
        return {};
    const std::string e = std::to_string(expires);
    return e + ":" + Signature(e + ":" + std::string(installation), key);
}

bool ReadTXApiAccessToken(std::string_view plain, std::string_view installation, std::string_view key,
                          int64_t& expires)
{
    if (key.empty() || installation.empty())
        return false;
    const std::vector<std::string> parts = SplitTXApiToken(plain);
    int64_t e = 0;
    if (parts.size() != 2 || !ReadExpiry(parts[0], e))
        return false;
    if (!SameSignature(parts[1], Signature(parts[0] + ":" + std::string(installation), key)))
        return false;
    expires = e;
    return true;
}

std::string MakeTXApiHandOverToken(int64_t expires, std::string_view payload, std::string_view key)
{
    if (key.empty() || expires < 0 || payload.find(':') != std::string_view::npos)
        return {};
    const std::string e = std::to_string(expires);
    return e + ":" + Signature(e + ":" + std::string(payload), key) + ":" + std::string(payload);
}

bool ReadTXApiHandOverToken(std::string_view plain, std::string_view key, int64_t& expires, std::string& payload)
{
    if (key.empty())
        return false;
    const std::vector<std::string> parts = SplitTXApiToken(plain);
    int64_t e = 0;
    if (parts.size() != 3 || !ReadExpiry(parts[0], e))
        return false;
    if (!SameSignature(parts[1], Signature(parts[0] + ":" + parts[2], key)))
        return false;
    expires = e;
    payload = parts[2];
    return true;
}
