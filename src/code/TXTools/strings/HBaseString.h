// Storage of the system's strings: a pointer to the data of one pooled buffer
// whose 16-byte header {capacity, length, reference count, reserved} sits just
// before the data. Copies share a buffer only when the target has none yet;
// every write first makes the buffer private. Kind 1 holds UTF-8 and never
// cuts a character when shortened; kind 0 holds bytes.
#pragma once

#include <cstdint>

struct HStringHeader {
    int32_t capacity;  // data bytes, terminator included; a multiple of 8
    int32_t length;    // 0 <= length < capacity; data[length] is 0
    int32_t refCount;
    int32_t reserved;  // always 0
};

template <int Kind, typename CharType>
class HBaseString {
public:
    static constexpr bool kIsUTF8 = Kind == 1;

    HBaseString() = default;
    HBaseString(const HBaseString& other) { Copy(other); }
    HBaseString& operator=(const HBaseString& other)
    {
        Copy(other);
        return *this;
    }
    virtual ~HBaseString() { Release(); }

    // Shares other's buffer when this string has none and other is not
    // empty; otherwise copies other's bytes into this string's buffer.
    void Copy(const HBaseString& other);
    // Replaces the contents by length bytes of text (length < 0: up to its
    // zero byte). A null text or one whose first byte is 0 empties the string,
    // except in the byte instance when a length is given.
    void Assign(const char* text, int length = -1);

    // A private buffer of at least size bytes with the contents kept; growth
    // doubles the capacity. Throws HBadAllocException, leaving this unchanged.
    void Reserve(int size) { ReserveBuffer(size, true, true); }
    // The data, made private, for writing within the length; for a string
    // without buffer the shared empty text, which must not be written.
    char* GetBuffer();
    // Room for length bytes and a terminator; end with ReleaseBuffer.
    char* GetBuffer(int length);
    // SetLength(length); -1 takes the position of the first zero byte.
    void ReleaseBuffer(int length = -1);
    // Sets the length within the capacity (kind 1 moves it back to the start
    // of a character it would cut). Throws HInvalidArgumentException when the
    // length is negative or not below the capacity.
    void SetLength(int length);
    // Length 0; the buffer stays.
    void Empty() { SetLength(0); }
    // Drops this string's reference to its buffer: a string without buffer.
    void Release();
    void FreeBuffer() { Release(); }

    int GetLength() const { return m_data != nullptr ? Header()->length : 0; }
    int GetByteLength() const { return GetLength(); }
    int GetCapacity() const { return m_data != nullptr ? Header()->capacity : 0; }
    const HStringHeader* GetHeader() const { return m_data != nullptr ? Header() : nullptr; }
    bool IsEmpty() const { return GetLength() == 0; }
    bool IsInBuffer(const void* pointer) const;
    // Never null: a string without buffer reads as the empty text.
    const char* GetText() const { return m_data != nullptr ? m_data : s_emptyText; }
    operator const char*() const { return GetText(); }
    // The byte at a position in 0..capacity-1 (the terminator included);
    // throws HInvalidArgumentException for any other position or no buffer.
    char GetAt(int position) const;

protected:
    HStringHeader* Header() const { return reinterpret_cast<HStringHeader*>(m_data) - 1; }
    // Drops one reference to a buffer, returning it to the pool at the last.
    static void ReleaseHeader(HStringHeader* header);
    // Makes the buffer private and at least size bytes (size <= 0 counts as
    // 1). grow doubles from the old capacity instead of rounding size up to
    // 8; keep copies the old text.
    HStringHeader* ReserveBuffer(int64_t size, bool grow, bool keep);
    // Copies a shared buffer at the same capacity; no-op without buffer.
    void MakePrivate();
    // Sets the length without the UTF-8 adjustment; the caller checked it.
    void StoreLength(int length);
    // Replaces the contents by exactly length bytes of a text that does not
    // lie in this string's buffer.
    void AssignBytes(const char* text, int length);
    // Installs a new buffer of size bytes (rounded up to 8) holding length
    // bytes of text, for texts that lie in this string's own buffer.
    void ReplaceWithCopy(const char* text, int length, int64_t size);

    char* m_data = nullptr;
    static char s_emptyText[1];
};

extern template class HBaseString<1, int>;
extern template class HBaseString<0, char>;
