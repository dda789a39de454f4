// The system's one string class, in two instances: HBasicString<1,int> (the
// default, HBasicString<>) holds UTF-8 text and never splits a character at
// the positions it moves; HBasicString<0,char> holds bytes and works at exact
// byte positions. Copies are cheap: they share the buffer until one of them
// is written (see HBaseString).
#pragma once

#include <unicode/uversion.h>

#include <cstdarg>
#include <cstdint>
#include <type_traits>

#include "TXTools/strings/HBaseString.h"
#include "TXTools/strings/UTF8Boundary.h"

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
    using Base::GetLength;
    using Base::GetText;
    using Base::IsEmpty;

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

    // --- Reading. Positions are byte indexes; the UTF-8 instance moves them
    // to character boundaries, the byte instance never does. Searches give
    // -1 and extractions an empty string for out-of-range arguments. In the
    // byte instance, single-byte searches never match a byte 0x80-0xFF.

    // The first occurrence of text at or after start (start is not moved).
    int Find(const char* text, int start = 0) const;
    int FindNoCase(const char* text, int start = 0) const;
    // A code point below 0x80 is one byte, any other its UTF-8 text.
    int FindChar(Char c, int start = 0) const;
    int FindCharNoCase(Char c, int start = 0) const;
    // The first index at or after start whose byte is in set.
    int FindOneOf(const char* set, int start = 0) const;
    // The last occurrence that begins at a character boundary before start
    // (start -1: the length); it may run past start.
    int ReverseFind(const char* text, int start = -1) const;
    int ReverseFindNoCase(const char* text, int start = -1) const;
    int ReverseFindChar(Char c, int start = -1) const;
    int ReverseFindCharNoCase(Char c, int start = -1) const;

    // Negative, 0 or positive. An empty argument is below a non-empty
    // string; length > 0 compares at most that many bytes.
    int Compare(const char* text, int length = -1) const;
    int Compare(const HBasicString& other) const { return Compare(other.GetText(), -1); }
    int CompareChar(Char c) const;
    // ASCII letters fold; the result is the difference of the first
    // differing folded bytes.
    int CompareNoCase(const char* text, int length = -1) const;
    int CompareNoCaseChar(Char c) const;
    // Strings convert to const char*, so == and < would compare addresses:
    // compare texts with Compare.
    bool operator==(const HBasicString&) const = delete;
    bool operator==(const char*) const = delete;
    auto operator<=>(const HBasicString&) const = delete;
    auto operator<=>(const char*) const = delete;

    // Results that cover the whole string share its buffer.
    HBasicString Left(int count) const;
    HBasicString Mid(int start) const;
    HBasicString Mid(int start, int count) const;
    HBasicString Right(int count) const;
    // Left of the leading run of bytes in (not in) set.
    HBasicString SpanIncluding(const char* set) const;
    HBasicString SpanExcluding(const char* set) const;

    // The code point of the character containing byte position; 0 for no
    // buffer or a position outside the capacity.
    uint32_t GetCharAt(int position) const
        requires(Kind == 1);
    uint32_t GetFirstChar() const
        requires(Kind == 1);
    uint32_t GetLastChar() const
        requires(Kind == 1);
    char GetFirstByte() const
        requires(Kind == 0);
    char GetLastByte() const
        requires(Kind == 0);

    // --- Editing. Every operation first makes the buffer private and
    // returns the new length unless noted; out-of-range positions change
    // nothing. In the byte instance, Remove, ReplaceChar and the Trim...Char
    // operations never match a byte 0x80-0xFF.

    // length < 0: up to the zero byte. A text inside this string's own
    // buffer may be appended (length < 0 then means up to this string's end).
    int Append(const char* text, int length = -1);
    int Append(const HBasicString& other);
    int AppendChar(Char c);
    HBasicString& operator+=(const char* text)
    {
        Append(text, -1);
        return *this;
    }
    HBasicString& operator+=(const HBasicString& other)
    {
        Append(other);
        return *this;
    }
    HBasicString& operator+=(Char c)
    {
        AppendChar(c);
        return *this;
    }
    // Inserts before position (0..length); an empty string is assigned.
    int Insert(int position, const char* text, int length = -1);
    int Insert(int position, const HBasicString& other);
    int InsertChar(int position, Char c);
    // Removes count bytes from position, widened to whole characters.
    int Delete(int position, int count);
    // Keeps the first count bytes (0 empties; count < 0 or >= length: nothing).
    int Truncate(int count);
    int DeleteLastChar() { return Truncate(GetLength() - 1); }
    // Removes one trailing "\r\n", or else one trailing "\n".
    int TrimLineEnd();
    // Remove and Replace return the number of occurrences changed.
    int Remove(Char c);
    int Remove(const char* text, int length = -1);
    HBasicString& operator-=(const HBasicString& other)
    {
        Remove(other.GetText(), other.GetLength());
        return *this;
    }
    HBasicString& operator-=(Char c)
    {
        Remove(c);
        return *this;
    }
    HBasicString& operator-=(const char* text)
    {
        Remove(text, -1);
        return *this;
    }
    // Replacements never overlap and inserted text is never searched again.
    int Replace(const char* from, int fromLength, const char* to, int toLength);
    int Replace(const char* from, const char* to);
    int Replace(const HBasicString& from, const HBasicString& to);
    int ReplaceChar(Char from, Char to);
    // ASCII letters only, up to the first zero byte.
    void MakeLower();
    void MakeUpper();
    // White space is the bytes 9-13 and 32.
    int TrimLeft();
    int TrimRight();
    int Trim();
    int TrimLeftChar(Char c);
    int TrimRightChar(Char c);
    int TrimChar(Char c);
    // Whole repetitions of text at the start, the end or both.
    int TrimLeft(const char* text);
    int TrimRight(const char* text);
    int Trim(const char* text);
    // printf-style; arguments may point into this string's own text. An
    // unusable format throws HInvalidArgumentException and changes nothing.
    int Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int FormatV(const char* format, va_list args);
    // Replaces the whole character containing position by c (0 cuts the text
    // there); a position at or past the end is reached by padding with spaces.
    int SetAt(int position, Char c);

private:
    // The bytes of c as this instance writes it; returns their count.
    static int CharBytes(Char c, char out[4])
    {
        if constexpr (Kind == 1)
            return EncodeUTF8Text(c, out);
        out[0] = c;
        return 1;
    }
    // The byte instance's single-byte operations ignore bytes 0x80-0xFF.
    static bool IsIgnoredByte(Char c)
    {
        if constexpr (Kind == 1)
            return false;
        return static_cast<unsigned char>(c) >= 0x80;
    }
    // Start of the character containing position (UTF-8), else position.
    int CharStart(int position) const
    {
        if constexpr (Kind == 1)
            return MoveBackToCharStart(this->m_data, position);
        return position;
    }
    // End of the character containing end - 1 (UTF-8), else end; never
    // past the length.
    int CharEnd(int end) const
    {
        if constexpr (Kind == 1) {
            end = ExtendToCharEnd(this->m_data, end);
            return end < GetLength() ? end : GetLength();
        }
        return end;
    }
    // GetCharAt without the constraint: clang 14 compiles every member of an
    // explicit instantiation, constrained or not, and rejects a call from one
    // constrained member to another there.
    uint32_t CodePointAt(int position) const;
    int FindImpl(const char* text, int start, bool noCase) const;
    int FindCharImpl(Char c, int start, bool noCase) const;
    int ReverseFindImpl(const char* text, int length, int start, bool noCase) const;
    int ReverseFindCharImpl(Char c, int start, bool noCase) const;
    int CompareImpl(const char* text, int length, bool noCase) const;
    // Replaces the bytes [start, end) by length bytes of text (not in this buffer).
    void Splice(int start, int end, const char* text, int length);
    int RemoveBytes(const char* text, int length);
    int TrimRun(int start, int end);
    // TrimRun after the whole leading repetitions of count bytes of unit.
    int TrimLeadingRepeats(const char* unit, int count);
};

extern template class HBasicString<1, int>;
extern template class HBasicString<0, char>;
