// Content-Disposition file names (see DispositionFileName.h).
#include "QV/server/DispositionFileName.h"

#include <string>

#include "TXTools/strings/UTF8Boundary.h"
#include "script/TextEncodings.h"

namespace {

// Both limits count UTF-16 units, not bytes: 200 characters of three UTF-8 bytes each fill the
// limit of 200 with 600 bytes.
constexpr int kNameLimit = 200;
constexpr int kAndroidChromeLimit = 60;

// Bytes of the longest prefix of text that fits in units UTF-16 units;
// a four-byte sequence takes two units.
size_t PrefixWithinUnits(const std::string& text, int units)
{
    size_t at = 0;
    while (at < text.size()) {
        const int length = GetUTF8SequenceLength(text[at]);
        const int cost = length == 4 ? 2 : 1;
        if (units < cost)
            break;
        units -= cost;
        // A last sequence whose first byte promises more bytes than remain would step past the
        // end; the clamp keeps the result within text.size().
        at = std::min(text.size(), at + length);
    }
    return at;
}

int CountUnits(const std::string& text)
{
    int units = 0;
    for (size_t at = 0; at < text.size(); at += GetUTF8SequenceLength(text[at]))
        units += GetUTF8SequenceLength(text[at]) == 4 ? 2 : 1;
    return units;
}

} // namespace

HBasicString<> ShortenFileName(const char* name, int limit)
{
    std::string text = name ? name : "";
    if (CountUnits(text) <= limit)
        return text.c_str();
    const size_t dot = text.rfind('.');
    // A name that ends in a dot, such as "notes.", has no extension to keep and is cut like a name
    // without dots.
    if (dot == std::string::npos || dot + 1 == text.size())
        return text.substr(0, PrefixWithinUnits(text, limit)).c_str();
    const std::string extension = text.substr(dot + 1);
    const int extensionUnits = CountUnits(extension);
    // The test leaves at least one unit for the stem. With limit 60 and "pdf", 56 units of the
    // name are kept and ".pdf" fills the rest. The text is over the limit here, so the prefix ends
    // before the last dot and cannot repeat part of the extension.
    if (extensionUnits + 1 < limit)
        return (text.substr(0, PrefixWithinUnits(text, limit - extensionUnits - 1)) + "." + extension).c_str();
    std::string withoutDots;
    for (char c : text) {
        if (c != '.')
            withoutDots += c;
    }
    return withoutDots.substr(0, PrefixWithinUnits(withoutDots, limit)).c_str();
}

HBasicString<> EncodeDispositionFileName(const char* name, bool androidChrome)
{
    std::string text = name ? name : "";
    bool nonAscii = false;
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            c = '_';
        nonAscii = nonAscii || byte > 0x7F;
    }
    const HBasicString<> shortened =
        ShortenFileName(text.c_str(), androidChrome && nonAscii ? kAndroidChromeLimit : kNameLimit);
    HBasicString<> encoded;
    // Encoding comes after the cut, so the limit applies to characters and not to their %XX forms,
    // and no escape is split.
    UrlEncodeAttrChars(shortened.GetText(), shortened.GetLength(), encoded);
    return encoded;
}
