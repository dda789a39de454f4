// The system's one string class, in two instances: HBasicString<1,int> (the
// default, HBasicString<>) holds UTF-8 text and never splits a character at
// the positions it moves; HBasicString<0,char> holds bytes and works at exact
// byte positions. Copies are cheap: they share the buffer until one of them
// is written (see HBaseString).
#pragma once

#include <unicode/uversion.h>

#include <cstdint>
#include <type_traits>

#include "TXTools/HBaseString.h"

U_NAMESPACE_BEGIN
class UnicodeString;
U_NAMESPACE_END
struct UConverter;

template <int Kind = 1, typename CharType = int>
class HBasicString : public HBaseString<Kind, CharType> {
    using Base = HBaseString<Kind, CharType>;

public:
    // A character argument: a code point in the UTF-8 instance, a byte in the other.
    using Char = std::conditional_t<Kind == 1, uint32_t, char>;

    HBasicString() = default;
    HBasicString(const char* text, int length = -1) { Base::Assign(text, length); }
    // An empty string with room for capacity - 1 bytes of text.
    explicit HBasicString(int capacity) { Base::ReserveBuffer(capacity, true, true); }
    explicit HBasicString(const icu::UnicodeString& text) { AssignUnicode(text); }
    HBasicString(const HBasicString&) = default;
    HBasicString& operator=(const HBasicString&) = default;
    ~HBasicString() override = default;

    HBasicString& operator=(const char* text)
    {
        Base::Assign(text, -1);
        return *this;
    }
    HBasicString& operator=(Char c)
    {
        AssignChar(c);
        return *this;
    }

    // UTF-8 instance: the character's UTF-8 text (empty for a surrogate or a
    // value above 0x10FFFF). Byte instance: the one byte (a zero byte too).
    void AssignChar(Char c);
    // The UTF-8 form of UTF-16 text, in both instances; unpaired surrogates
    // become U+FFFD.
    void AssignUnicode(const icu::UnicodeString& text);
    // The text as UTF-16 (UTF-8 instance).
    icu::UnicodeString ToUnicode() const
        requires(Kind == 1);
    // Charset conversions of the UTF-8 instance (HCharsetConvert.cpp). Decode
    // converts bytes of the converter's charset (length < 0: up to the zero
    // byte) into this string; 1 unless the input held an illegal sequence
    // (unmappable ones are substituted, not errors); 0 and no buffer when the
    // conversion fails; a null converter gives 0 and changes nothing.
    int Decode(UConverter* converter, const char* bytes, int length)
        requires(Kind == 1);
    int Decode(UConverter* converter, const HBasicString<0, char>& bytes)
        requires(Kind == 1);
    int DecodeShiftJIS(const HBasicString<0, char>& bytes)
        requires(Kind == 1);
    // Converts this text into out; 1 unless it held malformed UTF-8 (out then
    // still holds the converted rest). Characters the charset lacks become
    // "&#%d;" with characterReferences, else its substitution bytes, and set
    // *substituted (optional) to 1. A null converter gives 0.
    int Encode(UConverter* converter, HBasicString<0, char>& out, bool characterReferences,
               int* substituted) const
        requires(Kind == 1);
    int EncodeShiftJIS(HBasicString<0, char>& out, bool characterReferences, int* substituted) const
        requires(Kind == 1);
    // Replaces each malformed, over-long or surrogate sequence by U+FFFD;
    // well-formed text is left untouched.
    void RepairUTF8()
        requires(Kind == 1);
    // Display columns of the text (GetDisplayWidth in HCharset.h).
    int GetDisplayWidth() const
        requires(Kind == 1);
    // The byte at position, 0 where GetAt would throw (byte instance).
    char GetAtSafe(int position) const
        requires(Kind == 0);
};

extern template class HBasicString<1, int>;
extern template class HBasicString<0, char>;
