// Editing operations of the strings. Each makes the buffer private first and
// works in place, moving the tail once per change; a text argument that lies
// in this string's own buffer is copied aside before the buffer can move.
// Compiled only as part of HBasicString.cpp, which instantiates the class.
#include <cstdio>
#include <cstring>
#include <utility>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

bool IsWhiteSpace(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// The first occurrence of length bytes of pattern in [from, end), or null.
char* FindBytes(char* from, const char* end, const char* pattern, int length)
{
    return static_cast<char*>(memmem(from, end - from, pattern, length));
}

}  // namespace

template <int Kind, typename CharType>
void HBasicString<Kind, CharType>::Splice(int start, int end, const char* text, int length)
{
    const int oldLength = GetLength();
    const int64_t newLength = static_cast<int64_t>(oldLength) - (end - start) + length;
    this->ReserveBuffer(newLength + 1, true, true);
    char* data = this->m_data;
    std::memmove(data + start + length, data + end, oldLength - end);
    std::memcpy(data + start, text, length);
    this->StoreLength(static_cast<int>(newLength));
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::Append(const char* text, int length)
{
    // Bytes by length: the byte instance may append data that begins with a zero.
    const bool bytesByLength = Kind == 0 && text != nullptr && length > 0;
    if (!bytesByLength && IsEmptyText(text))
        return GetLength();
    if (this->IsInBuffer(text)) {
        if (length < 0)
            length = static_cast<int>(this->m_data + GetLength() - text);
        if (length < 1)
            return GetLength();
        const int oldLength = GetLength();
        HBasicString joined;
        joined.ReserveBuffer(static_cast<int64_t>(oldLength) + length + 1, false, false);
        std::memcpy(joined.m_data, this->m_data, oldLength);
        std::memcpy(joined.m_data + oldLength, text, length);
        joined.StoreLength(oldLength + length);
        this->Release();
        std::swap(this->m_data, joined.m_data);
        return GetLength();
    }
    if (length < 0)
        length = static_cast<int>(std::strlen(text));
    if (length > 0)
        Splice(GetLength(), GetLength(), text, length);
    return GetLength();
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::Append(const HBasicString& other)
{
    return Append(other.GetText(), other.GetLength());
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::AppendChar(Char c)
{
    char bytes[4];
    const int count = CharBytes(c, bytes);
    return count > 0 ? Append(bytes, count) : GetLength();
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::Insert(int position, const char* text, int length)
{
    if (text == nullptr || position < 0 || position > GetLength())
        return GetLength();
    if (IsEmpty()) {
        this->Assign(text, length);
        return GetLength();
    }
    if (length < 0)
        length = static_cast<int>(std::strlen(text));
    if (length == 0)
        return GetLength();
    if (this->IsInBuffer(text)) {
        const HBasicString copy(text, length);
        return Insert(position, copy.GetText(), copy.GetLength());
    }
    position = CharStart(position);
    Splice(position, position, text, length);
    return GetLength();
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::Insert(int position, const HBasicString& other)
{
    return Insert(position, other.GetText(), other.GetLength());
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::InsertChar(int position, Char c)
{
    if (position < 0 || position > GetLength())
        return GetLength();
    if (IsEmpty()) {
        AssignChar(c);
        return GetLength();
    }
    char bytes[4];
    const int count = CharBytes(c, bytes);
    return Insert(position, bytes, count);
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::Delete(int position, int count)
{
    const int length = GetLength();
    if (length == 0)
        return 0;
    if (position == 0 && count == length) {
        this->SetLength(0);
        return 0;
    }
    if (position < 0 || position >= length || count <= 0)
        return length;
    const int start = CharStart(position);
    const int64_t wanted = static_cast<int64_t>(position) + count;
    const int end = wanted >= length ? length : CharEnd(static_cast<int>(wanted));
    Splice(start, end, "", 0);
    return GetLength();
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::Truncate(int count)
{
    const int length = GetLength();
    if (length == 0)
        return 0;
    if (count == 0) {
        this->SetLength(0);
        return 0;
    }
    if (count < 0 || count >= length)
        return length;
    this->MakePrivate();
    this->StoreLength(CharStart(count));
    return GetLength();
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::TrimLineEnd()
{
    this->MakePrivate();
    const int length = GetLength();
    const char* data = GetText();
    if (length >= 2 && data[length - 2] == '\r' && data[length - 1] == '\n')
        return Truncate(length - 2);
    if (length >= 1 && data[length - 1] == '\n')
        return Truncate(length - 1);
    return length;
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::RemoveBytes(const char* text, int length)
{
    this->MakePrivate();
    char* data = this->m_data;
    char* end = data + GetLength();
    int removed = 0;
    for (char* at = data; end - at >= length;) {
        at = FindBytes(at, end, text, length);
        if (at == nullptr)
            break;
        std::memmove(at, at + length, end - at - length);
        end -= length;
        ++removed;
    }
    this->StoreLength(static_cast<int>(end - data));
    return removed;
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::Remove(const char* text, int length)
{
    if (IsEmptyText(text))
        return 0;
    if (this->IsInBuffer(text)) {
        if (length < 0)
            length = static_cast<int>(this->m_data + GetLength() - text);
        if (length <= 0 || length > GetLength())
            return 0;
        if (length == GetLength()) {
            this->SetLength(0);
            return 1;
        }
        const HBasicString copy(text, length);
        return RemoveBytes(copy.GetText(), length);
    }
    if (length < 0)
        length = static_cast<int>(std::strlen(text));
    if (length == 0 || length > GetLength())
        return 0;
    return RemoveBytes(text, length);
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::Remove(Char c)
{
    if (c == 0 || IsIgnoredByte(c) || IsEmpty())
        return 0;
    char bytes[4];
    const int count = CharBytes(c, bytes);
    return count > 0 ? RemoveBytes(bytes, count) : 0;
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::Replace(const char* from, int fromLength, const char* to, int toLength)
{
    if (from == nullptr || to == nullptr || IsEmpty())
        return 0;
    if (fromLength < 0)
        fromLength = static_cast<int>(std::strlen(from));
    if (fromLength == 0 || fromLength > GetLength())
        return 0;
    if (toLength < 0)
        toLength = static_cast<int>(std::strlen(to));
    if (toLength == 0)
        return Remove(from, fromLength);
    // Texts from this buffer are set aside: the buffer moves as it grows.
    HBasicString<0, char> fromCopy;
    HBasicString<0, char> toCopy;
    if (this->IsInBuffer(from)) {
        fromCopy.Assign(from, fromLength);
        from = fromCopy.GetText();
    }
    if (this->IsInBuffer(to)) {
        toCopy.Assign(to, toLength);
        to = toCopy.GetText();
    }
    this->MakePrivate();
    int replaced = 0;
    for (int at = 0; GetLength() - at >= fromLength;) {
        char* found = FindBytes(this->m_data + at, this->m_data + GetLength(), from, fromLength);
        if (found == nullptr)
            break;
        const int start = static_cast<int>(found - this->m_data);
        Splice(start, start + fromLength, to, toLength);
        at = start + toLength;
        ++replaced;
    }
    return replaced;
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::Replace(const char* from, const char* to)
{
    return Replace(from, -1, to, -1);
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::Replace(const HBasicString& from, const HBasicString& to)
{
    return Replace(from.GetText(), from.GetLength(), to.GetText(), to.GetLength());
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::ReplaceChar(Char from, Char to)
{
    if (from == to || IsEmpty() || IsIgnoredByte(from))
        return 0;
    char fromBytes[4];
    char toBytes[4];
    const int fromCount = CharBytes(from, fromBytes);
    const int toCount = CharBytes(to, toBytes);
    if (fromCount == 1 && toCount == 1 && static_cast<unsigned char>(toBytes[0]) < 0x80) {
        this->MakePrivate();
        int replaced = 0;
        for (int i = 0; i < GetLength(); ++i) {
            if (this->m_data[i] == fromBytes[0]) {
                this->m_data[i] = toBytes[0];
                ++replaced;
            }
        }
        return replaced;
    }
    if (fromCount == 0)
        return 0;
    return Replace(fromBytes, fromCount, toBytes, toCount);
}

template <int Kind, typename CharType>
void HBasicString<Kind, CharType>::MakeLower()
{
    if (IsEmpty())
        return;
    for (char* p = this->GetBuffer(); *p != '\0'; ++p)
        *p = static_cast<char>(FoldAsciiCase(static_cast<unsigned char>(*p)));
}

template <int Kind, typename CharType>
void HBasicString<Kind, CharType>::MakeUpper()
{
    if (IsEmpty())
        return;
    for (char* p = this->GetBuffer(); *p != '\0'; ++p)
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - ('a' - 'A'));
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::TrimRun(int start, int end)
{
    this->MakePrivate();
    if (start == 0 && end == GetLength())
        return end;
    std::memmove(this->m_data, this->m_data + start, end - start);
    this->StoreLength(end - start);
    return GetLength();
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::TrimLeadingRepeats(const char* unit, int count)
{
    int start = 0;
    while (GetLength() - start >= count && std::memcmp(this->m_data + start, unit, count) == 0)
        start += count;
    return TrimRun(start, GetLength());
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::TrimLeft()
{
    int start = 0;
    while (start < GetLength() && IsWhiteSpace(this->m_data[start]))
        ++start;
    return TrimRun(start, GetLength());
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::TrimRight()
{
    int end = GetLength();
    while (end > 0 && IsWhiteSpace(this->m_data[end - 1]))
        --end;
    return TrimRun(0, end);
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::Trim()
{
    TrimRight();
    return TrimLeft();
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::TrimLeftChar(Char c)
{
    char bytes[4];
    const int count = CharBytes(c, bytes);
    if (count == 0 || IsIgnoredByte(c) || IsEmpty())
        return GetLength();
    // A lead byte fixes the sequence length, so equal bytes are an equal character.
    return TrimLeadingRepeats(bytes, count);
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::TrimRightChar(Char c)
{
    char bytes[4];
    const int count = CharBytes(c, bytes);
    if (count == 0 || IsIgnoredByte(c) || IsEmpty())
        return GetLength();
    int end = GetLength();
    while (end > 0) {
        const int start = CharStart(end - 1);
        if (end - start != count || std::memcmp(this->m_data + start, bytes, count) != 0)
            break;
        end = start;
    }
    return TrimRun(0, end);
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::TrimChar(Char c)
{
    TrimRightChar(c);
    return TrimLeftChar(c);
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::TrimLeft(const char* text)
{
    if (IsEmptyText(text) || IsEmpty())
        return GetLength();
    return TrimLeadingRepeats(text, static_cast<int>(std::strlen(text)));
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::TrimRight(const char* text)
{
    if (IsEmptyText(text) || IsEmpty())
        return GetLength();
    const int count = static_cast<int>(std::strlen(text));
    if (count == 1)
        return TrimRightChar(static_cast<Char>(static_cast<unsigned char>(text[0])));
    int end = GetLength();
    while (end >= count && std::memcmp(this->m_data + end - count, text, count) == 0)
        end -= count;
    return TrimRun(0, end);
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::Trim(const char* text)
{
    TrimRight(text);
    return TrimLeft(text);
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int length = FormatV(format, args);
    va_end(args);
    return length;
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::FormatV(const char* format, va_list args)
{
    if (IsEmptyText(format)) {
        this->SetLength(0);
        return 0;
    }
    const int length = FormatLengthV(format, args);
    // Arguments may point into the current buffer: a held reference keeps it
    // alive, and so forces a new buffer, until the text is written.
    struct Hold {
        HStringHeader* header;
        ~Hold() { Base::ReleaseHeader(header); }
    } hold{this->m_data != nullptr ? this->Header() : nullptr};
    if (hold.header != nullptr)
        ++hold.header->refCount;
    HStringHeader* header = this->ReserveBuffer(static_cast<int64_t>(length) + 1, false, false);
    std::vsnprintf(this->m_data, header->capacity, format, args);
    this->StoreLength(static_cast<int>(std::strlen(this->m_data)));
    return GetLength();
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::SetAt(int position, Char c)
{
    if (position < 0 || this->m_data == nullptr)
        return GetLength();
    const int length = GetLength();
    if (c == 0)
        return position < length ? Truncate(CharStart(position)) : length;
    char bytes[4];
    const int count = CharBytes(c, bytes);
    if (position >= length) {
        this->ReserveBuffer(static_cast<int64_t>(position) + count + 1, true, true);
        std::memset(this->m_data + length, ' ', position - length);
        std::memcpy(this->m_data + position, bytes, count);
        this->StoreLength(position + count);
        return GetLength();
    }
    const int start = CharStart(position);
    Splice(start, CharEnd(start + 1), bytes, count);
    return GetLength();
}
