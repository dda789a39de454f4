// The text builders of the mail fuzz targets (see MailFuzzText.h).
#include "MailFuzzText.h"

#include <cstdint>

// Builds mail text without keeping state between calls. The three string builders return new
// strings, empty for empty input, while JapaneseCharacter returns a pointer into a static table
// that callers must not free.
std::string Base64Lines(std::string_view bytes)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t column = 0;
    for (size_t at = 0; at < bytes.size(); at += 3) {
        const size_t n = bytes.size() - at < 3 ? bytes.size() - at : 3;
        uint32_t group = 0;
        for (size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < n ? static_cast<uint8_t>(bytes[at + k]) : 0u);
        // n bytes give n + 1 letters, then padding: "M" makes the group 0x4D0000, indices 19 and
        // 16, so "TQ==".
        for (size_t k = 0; k < 4; ++k)
            out += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
        if ((column += 4) == 76) {
            out += "\r\n";
            column = 0;
        }
    }
    // A full last line is already closed: 57 bytes give 76 characters and one CR LF.
    if (column)
        out += "\r\n";
    return out;
}

std::string CrLfLines(std::string_view text)
{
    std::string out;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\r' || text[at] == '\n') {
            out += "\r\n";
            // Skipping the LF keeps CR LF one line end, while LF CR becomes two.
            if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n')
                ++at;
        } else {
            out += text[at];
        }
    }
    if (!out.empty() && out.back() != '\n')
        out += "\r\n";
    return out;
}

std::string Keep(std::string_view text, std::string_view allowed)
{
    std::string out;
    for (char c : text)
        if (allowed.find(c) != std::string_view::npos)
            out += c;
    return out;
}

const char* JapaneseCharacter(unsigned char byte)
{
    static const char* const kCharacters[] = {"\xE3\x81\x82", "\xE3\x82\xAB", "\xE6\x97\xA5", "\xE6\x9C\xAC",
                                              "\xE8\xAA\x9E", "\xEF\xBC\xA1", "\xE3\x83\xBC", "\xE8\xA1\xA8"};
    return byte < 8 ? kCharacters[byte] : nullptr;
}
