// Reading operations of the strings: search, comparison, extraction and
// character access. None writes this string; results that cover the whole
// string share its buffer, so taking them costs one counter increment.
// Compiled only as part of HBasicString.cpp, which instantiates the class.
#include <cstring>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

int Sign(int value) { return (value > 0) - (value < 0); }

// Index of a pointer found in data, -1 for null.
int IndexOf(const char* data, const char* found) { return found != nullptr ? static_cast<int>(found - data) : -1; }

// Code point of the sequence at text (its length from the first byte alone),
// reading no further than available bytes.
uint32_t DecodeAt(const char* text, int available)
{
    const auto first = static_cast<unsigned char>(text[0]);
    const int length = GetUTF8SequenceLength(text[0]);
    if (length == 1)
        return first;
    static const unsigned char kPayload[] = {0, 0, 0x1F, 0x0F, 0x07};
    uint32_t value = first & kPayload[length];
    for (int i = 1; i < length && i < available; ++i)
        value = (value << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    return value;
}

}  // namespace

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::FindImpl(const char* text, int start, bool noCase) const
{
    if (IsEmptyText(text) || this->m_data == nullptr || start < 0 || start >= GetLength())
        return -1;
    if (text == this->m_data)
        return 0;
    return IndexOf(this->m_data, FindTextEx(this->m_data + start, text, -1, noCase));
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::Find(const char* text, int start) const
{
    return FindImpl(text, start, false);
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::FindNoCase(const char* text, int start) const
{
    return FindImpl(text, start, true);
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::FindCharImpl(Char c, int start, bool noCase) const
{
    if (this->m_data == nullptr || start < 0 || start >= GetLength() || IsIgnoredByte(c))
        return -1;
    start = CharStart(start);
    char bytes[4];
    const int count = CharBytes(c, bytes);
    if (count == 0 || bytes[0] == '\0')
        return -1;
    return IndexOf(this->m_data, FindTextEx(this->m_data + start, bytes, count, noCase));
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::FindChar(Char c, int start) const
{
    return FindCharImpl(c, start, false);
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::FindCharNoCase(Char c, int start) const
{
    return FindCharImpl(c, start, true);
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::FindOneOf(const char* set, int start) const
{
    if (IsEmptyText(set) || this->m_data == nullptr || start < 0 || start >= GetLength())
        return -1;
    const int index = start + static_cast<int>(std::strcspn(this->m_data + start, set));
    return index < GetLength() ? index : -1;
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::ReverseFindImpl(const char* text, int length, int start, bool noCase) const
{
    if (IsEmptyText(text) || IsEmpty())
        return -1;
    if (text == this->m_data)
        return 0;
    if constexpr (Kind == 1)
        return ReverseFindUTF8(this->m_data, start, GetLength(), text, length, noCase);
    return ReverseFindBytes(this->m_data, start, GetLength(), text, length, noCase);
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::ReverseFind(const char* text, int start) const
{
    return ReverseFindImpl(text, -1, start, false);
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::ReverseFindNoCase(const char* text, int start) const
{
    return ReverseFindImpl(text, -1, start, true);
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::ReverseFindCharImpl(Char c, int start, bool noCase) const
{
    if (IsIgnoredByte(c))
        return -1;
    char bytes[4];
    const int count = CharBytes(c, bytes);
    if (count == 0)
        return -1;
    return ReverseFindImpl(bytes, count, start, noCase);
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::ReverseFindChar(Char c, int start) const
{
    return ReverseFindCharImpl(c, start, false);
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::ReverseFindCharNoCase(Char c, int start) const
{
    return ReverseFindCharImpl(c, start, true);
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::CompareImpl(const char* text, int length, bool noCase) const
{
    if (IsEmptyText(text))
        return IsEmpty() ? 0 : 1;
    if (IsEmpty())
        return -1;
    if (text == this->m_data)
        return 0;
    if (noCase)
        return length > 0 ? StrNICmp(this->m_data, text, length) : StrICmp(this->m_data, text);
    return Sign(length > 0 ? std::strncmp(this->m_data, text, length) : std::strcmp(this->m_data, text));
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::Compare(const char* text, int length) const
{
    return CompareImpl(text, length, false);
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::CompareNoCase(const char* text, int length) const
{
    return CompareImpl(text, length, true);
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::CompareChar(Char c) const
{
    char bytes[5] = {};
    CharBytes(c, bytes);
    return CompareImpl(bytes, -1, false);
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::CompareNoCaseChar(Char c) const
{
    char bytes[5] = {};
    CharBytes(c, bytes);
    return CompareImpl(bytes, -1, true);
}

template <int Kind, typename CharType>
HBasicString<Kind, CharType> HBasicString<Kind, CharType>::Left(int count) const
{
    if (count < 0)
        return HBasicString();
    if (this->m_data == nullptr || count >= GetLength())
        return *this;
    return HBasicString(this->m_data, CharEnd(count));
}

template <int Kind, typename CharType>
HBasicString<Kind, CharType> HBasicString<Kind, CharType>::Mid(int start) const
{
    if (start > GetLength())
        return HBasicString();
    if (start <= 0)
        return *this;
    const int from = CharStart(start);
    return HBasicString(this->m_data + from, GetLength() - from);
}

template <int Kind, typename CharType>
HBasicString<Kind, CharType> HBasicString<Kind, CharType>::Mid(int start, int count) const
{
    const int length = GetLength();
    const int from = start < 0 ? 0 : start;
    if (count <= 0 || from > length)
        return HBasicString();
    const int end = from + (count < length - from ? count : length - from);
    if (start <= 0 && end == length)
        return *this;
    const int first = CharStart(from);
    return HBasicString(this->m_data + first, CharEnd(end) - first);
}

template <int Kind, typename CharType>
HBasicString<Kind, CharType> HBasicString<Kind, CharType>::Right(int count) const
{
    if (count < 0)
        return HBasicString();
    if (this->m_data == nullptr || count >= GetLength())
        return *this;
    const int from = CharStart(GetLength() - count);
    return HBasicString(this->m_data + from, GetLength() - from);
}

template <int Kind, typename CharType>
HBasicString<Kind, CharType> HBasicString<Kind, CharType>::SpanIncluding(const char* set) const
{
    if (IsEmptyText(set) || this->m_data == nullptr)
        return HBasicString();
    return Left(static_cast<int>(std::strspn(this->m_data, set)));
}

template <int Kind, typename CharType>
HBasicString<Kind, CharType> HBasicString<Kind, CharType>::SpanExcluding(const char* set) const
{
    if (this->m_data == nullptr)
        return HBasicString();
    if (IsEmptyText(set))
        return *this;
    return Left(static_cast<int>(std::strcspn(this->m_data, set)));
}

template <int Kind, typename CharType>
uint32_t HBasicString<Kind, CharType>::CodePointAt(int position) const
{
    if (this->m_data == nullptr || position < 0 || position >= this->GetCapacity())
        return 0;
    const int start = MoveBackToCharStart(this->m_data, position);
    return DecodeAt(this->m_data + start, this->GetCapacity() - start);
}

template <int Kind, typename CharType>
uint32_t HBasicString<Kind, CharType>::GetCharAt(int position) const
    requires(Kind == 1)
{
    return CodePointAt(position);
}

template <int Kind, typename CharType>
uint32_t HBasicString<Kind, CharType>::GetFirstChar() const
    requires(Kind == 1)
{
    return IsEmpty() ? 0 : CodePointAt(0);
}

template <int Kind, typename CharType>
uint32_t HBasicString<Kind, CharType>::GetLastChar() const
    requires(Kind == 1)
{
    return IsEmpty() ? 0 : CodePointAt(GetLength() - 1);
}

template <int Kind, typename CharType>
char HBasicString<Kind, CharType>::GetFirstByte() const
    requires(Kind == 0)
{
    return IsEmpty() ? 0 : this->m_data[0];
}

template <int Kind, typename CharType>
char HBasicString<Kind, CharType>::GetLastByte() const
    requires(Kind == 0)
{
    return IsEmpty() ? 0 : this->m_data[GetLength() - 1];
}
