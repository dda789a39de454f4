// HDatabaseBuffer: the byte stream through which every stored object writes
// and reads its record. Numbers are little-endian and unaligned; strings carry
// a 0xFFFE marker that tells the current UTF-8 form from the legacy Shift_JIS
// form. A store keeps one stream and rewinds it for every record, so the
// storage only grows (doubling in 4096-byte units) and is reused. The class
// is final and its number reads inline: a loaded object reads a few numbers
// per property, each otherwise a call through the table of virtuals.
#pragma once

#include <cstdint>
#include <vector>

#include "TXTools/strings/HBasicString.h"

class HFile;
class HStoredNameCache;

// Error kinds passed to OnReadError and OnWriteError.
enum HStreamErrorKind : int {
    STREAM_SHORT = 1,
    STREAM_INT = 2,
    STREAM_DWORD = 3,
    STREAM_DOUBLE = 4,
    STREAM_STRING = 5,
    STREAM_BYTES = 6,
};

class HDatabaseBuffer final {
public:
    // Largest storage a stream may ask for (128 MiB); larger requests throw
    // HToolsException 5.
    static constexpr int64_t kMaxCapacity = 0x8000000;

    HDatabaseBuffer() = default;
    HDatabaseBuffer(const HDatabaseBuffer&) = delete;
    HDatabaseBuffer& operator=(const HDatabaseBuffer&) = delete;
    virtual ~HDatabaseBuffer();

    // Owned copy of n bytes; the cursor stays at the start.
    virtual void LoadFrom(const void* data, int32_t n);
    // Owned storage of n bytes filled from the file's current position;
    // answers the bytes actually read (the rest of the storage stays zero).
    virtual int32_t ReadFrom(HFile& file, int32_t n);
    // Reads over memory the caller owns and keeps alive; never grown or freed.
    virtual void AttachMemory(const void* data, int32_t n);
    virtual char* GetBuffer() const { return m_start; }
    // Writes the bytes from the start up to the cursor.
    virtual void WriteTo(HFile& file);
    // Owned storage of exactly n zero bytes, cursor at the start.
    virtual void Allocate(int32_t n);
    virtual void Free();

    // A read that finds too few bytes calls OnReadError and answers 0
    // (0.0, the empty string, or leaves the output alone) without moving.
    virtual int16_t ReadShort() { return static_cast<int16_t>(ReadLE(2, STREAM_SHORT)); }
    virtual int32_t ReadInt() { return static_cast<int32_t>(ReadLE(4, STREAM_INT)); }
    virtual uint32_t ReadDWord() { return ReadLE(4, STREAM_DWORD); }
    virtual double ReadDouble();
    virtual void ReadString(HBasicString<>& out);
    // ReadString for the names of properties, items and classes: while a
    // name cache is set, a name read before shares the kept text.
    void ReadName(HBasicString<>& out);
    // The cache ReadName uses (null: none); the caller keeps it alive.
    void SetNameCache(HStoredNameCache* names) { m_names = names; }
    virtual void ReadBytes(void* out, int32_t n);

    virtual int WriteShort(int16_t value);
    virtual int WriteInt(int32_t value);
    virtual int WriteDWord(uint32_t value);
    virtual int WriteDouble(double value);
    // length < 0: the text's own length (a null text is empty).
    virtual int WriteString(const char* text, int32_t length);
    virtual int WriteString(const HBasicString<>& text);
    virtual int WriteBytes(const void* data, int32_t n);

    // Throws HToolsException 3 under strict reading, else does nothing.
    virtual void OnReadError(int kind, int32_t n);
    // Throws HToolsException 5: a value the stream cannot hold (a string
    // above the maximum length) must never be stored as something else.
    virtual void OnWriteError(int kind, const void* data, int32_t n);

    // The two halves of ReadString, for readers with their own length rules:
    // the length announced by the next string header (current reports the
    // form), and the text of that length (OnReadError and the empty string
    // when it is not allowed or the bytes are missing).
    int32_t ReadStringHeader(bool& current);
    void ReadStringBody(HBasicString<>& out, int32_t length, bool current, bool allowed);

    // For readers of counted entries: true while bytes remain; at the end
    // OnReadError (so strict reading throws) and false, so that a damaged
    // count cannot make a lenient reader loop over nothing.
    bool HasMoreData();
    // Reads a signed 32-bit count, then calls readEntry once per entry while
    // bytes remain. An entry that consumed nothing or met a failed read ends
    // the reading: every entry then costs at least one byte, so a damaged
    // count under lenient reading is bounded by the record's own bytes.
    template <class ReadEntry>
    void ReadCountedEntries(ReadEntry&& readEntry)
    {
        for (int32_t count = ReadInt(); count > 0 && HasMoreData(); --count) {
            const char* start = m_cursor;
            const uint32_t failures = m_readFailures;
            readEntry();
            if (m_cursor == start || m_readFailures != failures)
                return;
        }
    }

    // ReadCountedEntries with one ReadDWord per entry, appending to out,
    // the whole entries read in one pass (a large id list reads at memory
    // speed).
    void ReadCountedDWords(std::vector<uint32_t>& out);

    void Rewind() { m_cursor = m_start; }
    // Overwrites the first four bytes (the record's length field).
    void PatchLength(uint32_t value);
    void Reserve(int64_t n);
    void Grow(int64_t n);
    void EnsureRoom(int64_t needed);

    // Bytes between the start and the cursor: the length of what was written,
    // or how far reading has come.
    int32_t GetPosition() const { return static_cast<int32_t>(m_cursor - m_start); }
    int32_t GetRemaining() const { return static_cast<int32_t>(m_limit - m_cursor); }
    int32_t GetCapacity() const { return static_cast<int32_t>(m_limit - m_start); }
    bool IsBorrowed() const { return m_borrowed != 0; }

private:
    bool HasRoom(int32_t n) const { return m_limit - m_cursor >= n; }
    void Put(const void* data, int32_t n);
    void Take(void* out, int32_t n);
    uint32_t TakeLE(int bytes)
    {
        uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= static_cast<uint32_t>(static_cast<unsigned char>(m_cursor[i])) << (8 * i);
        m_cursor += bytes;
        return value;
    }
    // The next number of that many bytes, or 0 after ReadFailed when the
    // bytes are missing.
    uint32_t ReadLE(int bytes, int kind)
    {
        if (!HasRoom(bytes)) {
            ReadFailed(kind, bytes);
            return 0;
        }
        return TakeLE(bytes);
    }
    void PutLE(uint64_t value, int bytes);
    // Counts the failure, then lets OnReadError decide whether it throws.
    void ReadFailed(int kind, int32_t n);

    char* m_start = nullptr;
    char* m_cursor = nullptr;
    char* m_limit = nullptr;
    int32_t m_borrowed = 0;
    uint32_t m_readFailures = 0;
    HStoredNameCache* m_names = nullptr;
};

// Process-wide stream settings, set by the database check and conversion jobs
// before any store opens. Strict reading (default on) throws on short data and
// unknown value tags; the maximum string length (default -1, none) refuses
// longer strings when written and when read.
void SetReadLengthCheck(bool on);
bool IsReadLengthCheck();
void SetMaxReadLength(int32_t n);
int32_t GetMaxReadLength();
