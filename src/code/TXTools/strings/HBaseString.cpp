// Buffer management of the strings. A buffer is one pool block: header, then
// capacity data bytes. Capacities are multiples of 8; appends double them so
// that repeated growth costs amortised constant time.
#include "TXTools/strings/HBaseString.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "TXTools/process/HException.h"
#include "TXTools/strings/UTF8Boundary.h"
#include "TXTools/collections/SmallBlockAlloc.h"

namespace {

// The largest capacity whose block size still fits a signed 32-bit count.
constexpr int64_t kMaxCapacity = (INT32_MAX - static_cast<int64_t>(sizeof(HStringHeader))) / 8 * 8;

int32_t RoundUpTo8(int64_t size)
{
    const int64_t rounded = (size + 7) / 8 * 8;
    if (rounded > kMaxCapacity)
        throw HBadAllocException();
    return static_cast<int32_t>(rounded);
}

// A new block with its header filled in and an empty text.
HStringHeader* NewBuffer(int32_t capacity, int32_t length)
{
    auto* header = static_cast<HStringHeader*>(SmallBlockAlloc(sizeof(HStringHeader) + capacity));
    header->capacity = capacity;
    header->length = length;
    header->refCount = 1;
    header->reserved = 0;
    return header;
}

char* DataOf(HStringHeader* header) { return reinterpret_cast<char*>(header + 1); }

}  // namespace

template <int Kind, typename CharType>
char HBaseString<Kind, CharType>::s_emptyText[1] = {'\0'};

template <int Kind, typename CharType>
HStringHeader* HBaseString<Kind, CharType>::ReserveBuffer(int64_t size, bool grow, bool keep)
{
    if (size <= 0)
        size = 1;
    HStringHeader* old = m_data != nullptr ? Header() : nullptr;
    if (old != nullptr && old->capacity >= size && old->refCount == 1)
        return old;

    int32_t capacity;
    if (old != nullptr && grow) {
        int64_t doubled = old->capacity < 1 ? 8 : old->capacity;
        while (doubled < size)
            doubled *= 2;
        capacity = doubled <= kMaxCapacity ? static_cast<int32_t>(doubled) : RoundUpTo8(size);
    } else {
        capacity = RoundUpTo8(size);
    }
    // Without keep the caller writes the whole text itself.
    const int32_t length = old != nullptr && keep ? std::min(old->length, capacity - 1) : 0;
    HStringHeader* header = NewBuffer(capacity, length);
    if (length > 0)
        std::memcpy(DataOf(header), m_data, length);
    DataOf(header)[length] = '\0';
    Release();
    m_data = DataOf(header);
    return header;
}

template <int Kind, typename CharType>
void HBaseString<Kind, CharType>::MakePrivate()
{
    if (m_data != nullptr && Header()->refCount != 1)
        ReserveBuffer(Header()->capacity, false, true);
}

template <int Kind, typename CharType>
void HBaseString<Kind, CharType>::ReleaseHeader(HStringHeader* header)
{
    if (header != nullptr && --header->refCount <= 0)
        SmallBlockFree(header);
}

template <int Kind, typename CharType>
void HBaseString<Kind, CharType>::Release()
{
    if (m_data == nullptr)
        return;
    ReleaseHeader(Header());
    m_data = nullptr;
}

template <int Kind, typename CharType>
bool HBaseString<Kind, CharType>::IsInBuffer(const void* pointer) const
{
    if (m_data == nullptr || pointer == nullptr)
        return false;
    const auto* p = static_cast<const char*>(pointer);
    return p >= m_data && p < m_data + Header()->capacity;
}

template <int Kind, typename CharType>
char HBaseString<Kind, CharType>::GetAt(int position) const
{
    if (m_data == nullptr || position < 0 || position >= Header()->capacity)
        throw HInvalidArgumentException();
    return m_data[position];
}

template <int Kind, typename CharType>
void HBaseString<Kind, CharType>::StoreLength(int length)
{
    Header()->length = length;
    m_data[length] = '\0';
}

template <int Kind, typename CharType>
void HBaseString<Kind, CharType>::SetLength(int length)
{
    if (m_data == nullptr) {
        if (length != 0)
            throw HInvalidArgumentException();
        return;
    }
    if (length < 0 || length >= Header()->capacity)
        throw HInvalidArgumentException();
    MakePrivate();
    if constexpr (kIsUTF8) {
        if (length > 0) {
            const int start = MoveBackToCharStart(m_data, length - 1);
            if (start + GetUTF8SequenceLength(m_data[start]) > length)
                length = start;
        }
    }
    StoreLength(length);
}

template <int Kind, typename CharType>
char* HBaseString<Kind, CharType>::GetBuffer()
{
    if (m_data == nullptr)
        return s_emptyText;
    MakePrivate();
    return m_data;
}

template <int Kind, typename CharType>
char* HBaseString<Kind, CharType>::GetBuffer(int length)
{
    ReserveBuffer(static_cast<int64_t>(length) + 1, true, true);
    return m_data;
}

template <int Kind, typename CharType>
void HBaseString<Kind, CharType>::ReleaseBuffer(int length)
{
    if (length == -1)
        length = m_data != nullptr ? static_cast<int>(strnlen(m_data, Header()->capacity)) : 0;
    SetLength(length);
}

template <int Kind, typename CharType>
void HBaseString<Kind, CharType>::ReplaceWithCopy(const char* text, int length, int64_t size)
{
    HStringHeader* header = NewBuffer(RoundUpTo8(size), length);
    std::memcpy(DataOf(header), text, length);
    DataOf(header)[length] = '\0';
    Release();
    m_data = DataOf(header);
}

template <int Kind, typename CharType>
void HBaseString<Kind, CharType>::AssignBytes(const char* text, int length)
{
    ReserveBuffer(static_cast<int64_t>(length) + 1, true, false);
    std::memcpy(m_data, text, length);
    StoreLength(length);
}

template <int Kind, typename CharType>
void HBaseString<Kind, CharType>::Assign(const char* text, int length)
{
    // Bytes are taken by length: byte data may begin with a zero.
    const bool bytesByLength = !kIsUTF8 && text != nullptr && length > 0;
    if (text == nullptr || (text[0] == '\0' && !bytesByLength)) {
        SetLength(0);
        return;
    }
    if (length < 0)
        length = static_cast<int>(std::strlen(text));
    if (length == 0) {
        SetLength(0);
        return;
    }
    if (text == m_data && length == GetLength())
        return;
    if (IsInBuffer(text))
        ReplaceWithCopy(text, length, static_cast<int64_t>(length) + 1);
    else
        AssignBytes(text, length);
}

template <int Kind, typename CharType>
void HBaseString<Kind, CharType>::Copy(const HBaseString& other)
{
    if (m_data == other.m_data)
        return;
    if (m_data != nullptr) {
        // By length, not by first byte: a byte string may begin with a zero.
        if (other.IsEmpty())
            SetLength(0);
        else
            AssignBytes(other.m_data, other.GetLength());
        return;
    }
    if (other.GetLength() > 0) {
        m_data = other.m_data;
        ++Header()->refCount;
    }
}

template class HBaseString<1, int>;
template class HBaseString<0, char>;
