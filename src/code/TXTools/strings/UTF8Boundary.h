// Character boundaries of UTF-8 text as the string classes see them: the
// sequence length comes from the first byte alone and continuation bytes are
// 0x80-0xBF, so positions can be moved to boundaries without validating text.
#pragma once

#include <cstdint>

inline bool IsUTF8Continuation(char byte)
{
    const auto b = static_cast<unsigned char>(byte);
    return b >= 0x80 && b <= 0xBF;
}

// Bytes of the sequence that begins with this byte: below 0xC0 one, 0xC0-0xDF
// two, 0xE0-0xEF three, 0xF0 and above four.
inline int GetUTF8SequenceLength(char first)
{
    const auto b = static_cast<unsigned char>(first);
    return b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
}

// The start of the character that contains byte position (position >= 0).
inline int MoveBackToCharStart(const char* text, int position)
{
    while (position > 0 && IsUTF8Continuation(text[position]))
        --position;
    return position;
}

// An end position e > 0 moved to the end of the character containing e - 1.
inline int ExtendToCharEnd(const char* text, int end)
{
    if (end <= 0)
        return end;
    const int start = MoveBackToCharStart(text, end - 1);
    const int charEnd = start + GetUTF8SequenceLength(text[start]);
    return charEnd > end ? charEnd : end;
}

// The UTF-8 bytes of any value up to 0x10FFFF into out, surrogates encoded
// like other values; returns their count, 0 above 0x10FFFF.
inline int EncodeUTF8Bytes(uint32_t codepoint, char out[4])
{
    if (codepoint < 0x80) {
        out[0] = static_cast<char>(codepoint);
        return 1;
    }
    if (codepoint < 0x800) {
        out[0] = static_cast<char>(0xC0 | (codepoint >> 6));
        out[1] = static_cast<char>(0x80 | (codepoint & 0x3F));
        return 2;
    }
    if (codepoint < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (codepoint >> 12));
        out[1] = static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (codepoint & 0x3F));
        return 3;
    }
    if (codepoint > 0x10FFFF)
        return 0;
    out[0] = static_cast<char>(0xF0 | (codepoint >> 18));
    out[1] = static_cast<char>(0x80 | ((codepoint >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (codepoint & 0x3F));
    return 4;
}

// The UTF-8 bytes of a code point into out; returns their count. A surrogate
// or a value above 0x10FFFF has no encoding here and gives 0.
inline int EncodeUTF8Text(uint32_t codepoint, char out[4])
{
    if (codepoint >= 0xD800 && codepoint <= 0xDFFF)
        return 0;
    return EncodeUTF8Bytes(codepoint, out);
}
