// The store stream: growth, the little-endian primitives and the two string
// forms. Every read checks the remaining bytes first and leaves the cursor
// where it was when they do not suffice, so a lenient reader (strict reading
// off) sees zeros instead of running past the record.
#include "objects/store/HDatabaseBuffer.h"

#include <algorithm>
#include <cstring>

#include "TXTools/process/HException.h"
#include "TXTools/files/HFile.h"
#include "TXTools/collections/SmallBlockAlloc.h"
#include "objects/store/StoredNameCache.h"
#include "objects/store/StoredString.h"

namespace {

bool g_strictReading = true;
int32_t g_maxStringLength = -1;

constexpr int64_t kGrowUnit = 4096;

} // namespace

void SetReadLengthCheck(bool on) { g_strictReading = on; }
bool IsReadLengthCheck() { return g_strictReading; }
void SetMaxReadLength(int32_t n) { g_maxStringLength = n; }
int32_t GetMaxReadLength() { return g_maxStringLength; }

HDatabaseBuffer::~HDatabaseBuffer()
{
    Free();
}

void HDatabaseBuffer::LoadFrom(const void* data, int32_t n)
{
    Allocate(n);
    if (n > 0)
        std::memcpy(m_start, data, static_cast<size_t>(n));
}

int32_t HDatabaseBuffer::ReadFrom(HFile& file, int32_t n)
{
    Allocate(n);
    int32_t done = 0;
    while (done < n) {
        int32_t got = static_cast<int32_t>(file.Read(m_start + done, n - done));
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

void HDatabaseBuffer::AttachMemory(const void* data, int32_t n)
{
    Free();
    m_start = const_cast<char*>(static_cast<const char*>(data));
    m_cursor = m_start;
    m_limit = m_start + (n > 0 ? n : 0);
    m_borrowed = 1;
}

void HDatabaseBuffer::WriteTo(HFile& file)
{
    if (m_cursor > m_start)
        file.Write(m_start, static_cast<int32_t>(m_cursor - m_start));
}

void HDatabaseBuffer::Allocate(int32_t n)
{
    if (n < 0)
        HTHROW(HInvalidArgumentException);
    if (m_borrowed)
        Free();
    char* block = static_cast<char*>(SmallBlockRealloc(m_start, static_cast<size_t>(n)));
    if (n > 0 && !block)
        throw HBadAllocException();
    m_start = block;
    m_cursor = block;
    m_limit = block ? block + n : nullptr;
    if (n > 0)
        std::memset(m_start, 0, static_cast<size_t>(n));
}

void HDatabaseBuffer::Free()
{
    if (!m_borrowed)
        SmallBlockFree(m_start);
    m_start = m_cursor = m_limit = nullptr;
    m_borrowed = 0;
}

void HDatabaseBuffer::Reserve(int64_t n)
{
    if (m_borrowed)
        HTHROW(HToolsException, 1);
    int64_t capacity = m_limit - m_start;
    if (capacity >= n)
        return;
    int64_t offset = m_cursor - m_start;
    char* block = static_cast<char*>(SmallBlockRealloc(m_start, static_cast<size_t>(n)));
    if (!block)
        throw HBadAllocException();
    std::memset(block + capacity, 0, static_cast<size_t>(n - capacity));
    m_start = block;
    m_cursor = block + offset;
    m_limit = block + n;
}

void HDatabaseBuffer::Grow(int64_t n)
{
    if (n > kMaxCapacity)
        HTHROW(HToolsException, 5);
    int64_t capacity = m_limit - m_start;
    if (capacity < kGrowUnit)
        capacity = kGrowUnit;
    while (capacity < n)
        capacity *= 2;
    capacity = (capacity + kGrowUnit - 1) / kGrowUnit * kGrowUnit;
    Reserve(capacity);
}

void HDatabaseBuffer::EnsureRoom(int64_t needed)
{
    if (m_limit - m_cursor < needed)
        Grow((m_cursor - m_start) + needed);
}

void HDatabaseBuffer::PatchLength(uint32_t value)
{
    if (m_limit - m_start < 4)
        Reserve(4);
    for (int i = 0; i < 4; ++i)
        m_start[i] = static_cast<char>(value >> (8 * i));
}

void HDatabaseBuffer::Put(const void* data, int32_t n)
{
    EnsureRoom(n);
    std::memcpy(m_cursor, data, static_cast<size_t>(n));
    m_cursor += n;
}

void HDatabaseBuffer::Take(void* out, int32_t n)
{
    std::memcpy(out, m_cursor, static_cast<size_t>(n));
    m_cursor += n;
}

void HDatabaseBuffer::PutLE(uint64_t value, int bytes)
{
    EnsureRoom(bytes);
    for (int i = 0; i < bytes; ++i)
        m_cursor[i] = static_cast<char>(value >> (8 * i));
    m_cursor += bytes;
}

double HDatabaseBuffer::ReadDouble()
{
    if (!HasRoom(8)) {
        ReadFailed(STREAM_DOUBLE, 8);
        return 0.0;
    }
    uint64_t bits = TakeLE(4);
    bits |= static_cast<uint64_t>(TakeLE(4)) << 32;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void HDatabaseBuffer::ReadBytes(void* out, int32_t n)
{
    if (n <= 0)
        return;
    if (!HasRoom(n)) {
        ReadFailed(STREAM_BYTES, n);
        return;
    }
    Take(out, n);
}

int32_t HDatabaseBuffer::ReadStringHeader(bool& current)
{
    uint32_t first = ReadDWord();
    current = IsCurrentStringForm(first);
    return current ? CurrentStringLength(first, static_cast<uint16_t>(ReadShort())) : static_cast<int32_t>(first);
}

void HDatabaseBuffer::ReadStringBody(HBasicString<>& out, int32_t length, bool current, bool allowed)
{
    if (length > 0 && allowed && HasRoom(length)) {
        const char* bytes = m_cursor;
        m_cursor += length;
        if (current)
            DecodeStoredText(out, bytes, length);
        else
            DecodeLegacyText(out, bytes, length, true);
        return;
    }
    if (length > 0)
        ReadFailed(STREAM_STRING, length);
    out.Empty();
}

void HDatabaseBuffer::ReadString(HBasicString<>& out)
{
    bool current = true;
    int32_t length = ReadStringHeader(current);
    ReadStringBody(out, length, current, g_maxStringLength <= 0 || length <= g_maxStringLength);
}

void HDatabaseBuffer::ReadName(HBasicString<>& out)
{
    if (!m_names) {
        ReadString(out);
        return;
    }
    bool current = true;
    const int32_t length = ReadStringHeader(current);
    const bool allowed = g_maxStringLength <= 0 || length <= g_maxStringLength;
    if (!current || !allowed || length <= 0 || !HasRoom(length)) {
        ReadStringBody(out, length, current, allowed);
        return;
    }
    const char* bytes = m_cursor;
    if (const HBasicString<>* known = m_names->Find(bytes, length)) {
        m_cursor += length;
        out = *known;
        return;
    }
    ReadStringBody(out, length, current, allowed);
    m_names->Keep(out, bytes, length);
}

int HDatabaseBuffer::WriteShort(int16_t value)
{
    PutLE(static_cast<uint16_t>(value), 2);
    return 1;
}

int HDatabaseBuffer::WriteInt(int32_t value)
{
    PutLE(static_cast<uint32_t>(value), 4);
    return 1;
}

int HDatabaseBuffer::WriteDWord(uint32_t value)
{
    PutLE(value, 4);
    return 1;
}

int HDatabaseBuffer::WriteDouble(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    PutLE(bits, 8);
    return 1;
}

int HDatabaseBuffer::WriteString(const char* text, int32_t length)
{
    if (length < 0)
        length = text ? static_cast<int32_t>(std::strlen(text)) : 0;
    if (g_maxStringLength > 0 && length > g_maxStringLength) {
        OnWriteError(STREAM_STRING, text, length);
        return 0;
    }
    EnsureRoom(static_cast<int64_t>(length) + kStringHeaderSize);
    EncodeStringHeader(static_cast<uint32_t>(length), reinterpret_cast<unsigned char*>(m_cursor));
    m_cursor += kStringHeaderSize;
    if (length > 0) {
        std::memcpy(m_cursor, text, static_cast<size_t>(length));
        m_cursor += length;
    }
    return 1;
}

int HDatabaseBuffer::WriteString(const HBasicString<>& text)
{
    return WriteString(text.GetText(), text.GetLength());
}

int HDatabaseBuffer::WriteBytes(const void* data, int32_t n)
{
    if (n > 0)
        Put(data, n);
    return 1;
}

bool HDatabaseBuffer::HasMoreData()
{
    if (m_cursor < m_limit)
        return true;
    ReadFailed(STREAM_BYTES, 1);
    return false;
}

void HDatabaseBuffer::ReadCountedDWords(std::vector<uint32_t>& out)
{
    const int32_t count = ReadInt();
    if (count <= 0)
        return;
    const int32_t whole = std::min(count, GetRemaining() / 4);
    const size_t first = out.size();
    out.resize(first + static_cast<size_t>(whole));
    // Through local pointers, so that the compiler reads each id at once.
    const auto* in = reinterpret_cast<const unsigned char*>(m_cursor);
    uint32_t* ids = out.data() + first;
    for (int32_t i = 0; i < whole; ++i, in += 4)
        ids[i] = uint32_t{in[0]} | uint32_t{in[1]} << 8 | uint32_t{in[2]} << 16 | uint32_t{in[3]} << 24;
    m_cursor += 4 * static_cast<ptrdiff_t>(whole);
    // The count goes past the bytes: the entry cut short fails and ends it.
    if (whole < count && HasMoreData())
        out.push_back(ReadDWord());
}

void HDatabaseBuffer::ReadFailed(int kind, int32_t n)
{
    ++m_readFailures;
    OnReadError(kind, n);
}

void HDatabaseBuffer::OnReadError(int /*kind*/, int32_t /*n*/)
{
    if (g_strictReading)
        HTHROW(HToolsException, 3);
}

void HDatabaseBuffer::OnWriteError(int /*kind*/, const void* /*data*/, int32_t /*n*/)
{
    HTHROW(HToolsException, 5);
}
