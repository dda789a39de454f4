// TextBuffer: blocks are always zero-filled behind the text, so every
// operation that moves the end of the text only has to clear the bytes it
// gives up; allocation failure throws HBadAllocException.
#include "QVObject/mailformat/TextBuffer.h"

#include <cstring>
#include <new>

#include "TXTools/process/HException.h"

namespace {

constexpr uint32_t kMinimumGrowth = 1024;
constexpr const char* kDefaultDelimiters = " \t\r\n";

int MeasuredLength(const char* text, int length)
{
    if (text == nullptr) {
        return 0;
    }
    return length < 0 ? static_cast<int>(strlen(text)) : length;
}

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

bool IsDelimiter(char c, const char* delimiters) { return c != '\0' && strchr(delimiters, c) != nullptr; }

// The closing quote of a double-quoted section that starts at text (on the
// quote), or the terminator when the section is not closed.
const char* FindClosingQuote(const char* text)
{
    const char* p = text + 1;
    while (*p != '\0' && *p != '"') {
        if (*p == '\\' && p[1] != '\0') {
            ++p;
        }
        ++p;
    }
    return p;
}

const char* SkipQuoted(const char* text)
{
    const char* close = FindClosingQuote(text);
    return *close == '"' ? close + 1 : close;
}

}  // namespace

void TextBuffer::Init()
{
    capacity = 0;
    length = 0;
    data = nullptr;
    tag1 = 0;
    tag2 = 0;
}

void TextBuffer::Reallocate(uint32_t size)
{
    Replace(size, data, length);
}

void TextBuffer::Replace(uint32_t size, const char* text, int32_t n)
{
    char* block = new (std::nothrow) char[size];
    if (block == nullptr) {
        HTHROW(HBadAllocException);
    }
    memset(block, 0, size);
    if (text != nullptr && n > 0) {
        memcpy(block, text, static_cast<size_t>(n));
    }
    delete[] data;
    data = block;
    capacity = size;
    length = n;
}

void TextBuffer::Set(const char* text, int32_t newTag1, int32_t newTag2, int n)
{
    Init();
    tag1 = newTag1;
    tag2 = newTag2;
    n = MeasuredLength(text, n);
    Replace(static_cast<uint32_t>(n) + 1, text, n);
}

void TextBuffer::Assign(const char* text, int32_t newTag1, int32_t newTag2, int n)
{
    tag1 = newTag1;
    tag2 = newTag2;
    if (text == nullptr) {
        if (data != nullptr) {
            memset(data, 0, capacity);
        }
        length = 0;
        return;
    }
    n = MeasuredLength(text, n);
    if (static_cast<uint32_t>(n) >= capacity) {
        // A new block first: text may lie in the old one.
        Replace(static_cast<uint32_t>(n) + 1, text, n);
        return;
    }
    memmove(data, text, static_cast<size_t>(n));
    memset(data + n, 0, capacity - static_cast<uint32_t>(n));
    length = n;
}

void TextBuffer::Append(const char* text, int n)
{
    if (text == nullptr || (n < 0 && *text == '\0')) {
        return;
    }
    n = MeasuredLength(text, n);
    if (static_cast<uint32_t>(length) + static_cast<uint32_t>(n) >= capacity) {
        uint32_t growth = static_cast<uint32_t>(n) > kMinimumGrowth ? static_cast<uint32_t>(n) : kMinimumGrowth;
        bool ownText = data != nullptr && text >= data && text < data + capacity;
        ptrdiff_t offset = ownText ? text - data : 0;
        Reallocate(capacity + growth + 1);
        if (ownText) {
            text = data + offset;
        }
    }
    memcpy(data + length, text, static_cast<size_t>(n));
    length += n;
}

uint32_t TextBuffer::Reserve(uint32_t n)
{
    if (capacity < n) {
        Reallocate(n);
    }
    return capacity;
}

uint32_t TextBuffer::SetCapacity(uint32_t n)
{
    if (n >= capacity) {
        return capacity;
    }
    uint32_t size = n == 0 ? 1 : n;
    int32_t kept = static_cast<uint32_t>(length) >= size ? static_cast<int32_t>(size) - 1 : length;
    Replace(size, data, kept);
    capacity = n;
    return capacity;
}

void TextBuffer::Free()
{
    delete[] data;
    data = nullptr;
    capacity = 0;
    length = 0;
}

void TextBuffer::RemoveSuffix(const char* suffix)
{
    if (suffix == nullptr) {
        suffix = "\n";
    }
    int n = static_cast<int>(strlen(suffix));
    if (length == 0 || n > length || memcmp(data + length - n, suffix, static_cast<size_t>(n)) != 0) {
        return;
    }
    length -= n;
    memset(data + length, 0, static_cast<size_t>(n));
}

void TextBuffer::ReplaceAll(const char* find, const char* replacement)
{
    if (find == nullptr || *find == '\0' || replacement == nullptr) {
        return;
    }
    int findLength = static_cast<int>(strlen(find));
    TextBuffer result;
    result.Init();
    int position = 0;
    try {
        while (position < length) {
            if (length - position < findLength) {
                result.Append(data + position, length - position);
                break;
            }
            if (memcmp(data + position, find, static_cast<size_t>(findLength)) == 0) {
                result.Append(replacement, -1);
                position += findLength;
            } else {
                result.Append(data + position, 1);
                ++position;
            }
        }
        Assign(result.data != nullptr ? result.data : "", tag1, tag2, result.length);
    } catch (...) {
        result.Free();
        throw;
    }
    result.Free();
}

void TextBuffer::ToLower()
{
    for (int32_t i = 0; i < length; ++i) {
        if (data[i] >= 'A' && data[i] <= 'Z') {
            data[i] = static_cast<char>(data[i] + ('a' - 'A'));
        }
    }
}

void TextBuffer::ToUpper()
{
    for (int32_t i = 0; i < length; ++i) {
        if (data[i] >= 'a' && data[i] <= 'z') {
            data[i] = static_cast<char>(data[i] - ('a' - 'A'));
        }
    }
}

void TextBuffer::TrimLeft()
{
    int32_t skip = 0;
    while (skip < length && IsBlankOrTab(data[skip])) {
        ++skip;
    }
    if (skip == 0) {
        return;
    }
    memmove(data, data + skip, static_cast<size_t>(length - skip));
    memset(data + length - skip, 0, static_cast<size_t>(skip));
    length -= skip;
}

void TextBuffer::TrimRight()
{
    while (length > 0 && IsBlankOrTab(data[length - 1])) {
        data[--length] = '\0';
    }
}

const char* TextBuffer::NextToken(const char** cursor, const char* delimiters)
{
    if (cursor == nullptr || *cursor == nullptr || **cursor == '\0') {
        return nullptr;
    }
    if (delimiters == nullptr) {
        delimiters = kDefaultDelimiters;
    }
    Assign(nullptr, tag1, tag2, 0);
    const char* p = *cursor;
    while (IsDelimiter(*p, delimiters)) {
        ++p;
    }
    const char* tokenStart = p;
    const char* tokenEnd;
    if (*p == '"') {
        const char* close = FindClosingQuote(p);
        if (*close == '"') {
            tokenStart = p + 1;
            tokenEnd = close;
            p = close + 1;
        } else {
            tokenEnd = close;
            p = close;
        }
    } else {
        while (*p != '\0' && !IsDelimiter(*p, delimiters)) {
            p = *p == '"' ? SkipQuoted(p) : p + 1;
        }
        tokenEnd = p;
    }
    Assign(tokenStart, tag1, tag2, static_cast<int>(tokenEnd - tokenStart));
    while (IsDelimiter(*p, delimiters)) {
        ++p;
    }
    *cursor = p;
    return p;
}
