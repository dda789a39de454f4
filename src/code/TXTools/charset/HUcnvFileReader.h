// HUcnvFileReader: reads an open file as Unicode code points through an ICU
// converter, in a named character set or one detected from the first bytes,
// with push-back of characters. Every character in the buffer remembers the
// byte offset it came from, so Close can leave the file positioned right
// after the last character returned.
#pragma once

#include <cstdint>

class HFile;
struct UConverter;

class HUcnvFileReader {
public:
    static constexpr int32_t kUnits = 4095;     // character buffer, UTF-16 units
    static constexpr int32_t kInputSize = 4095;  // bytes converted per fill

    HUcnvFileReader() = default;
    HUcnvFileReader(const HUcnvFileReader&) = delete;
    HUcnvFileReader& operator=(const HUcnvFileReader&) = delete;
    virtual ~HUcnvFileReader();

    // Attaches an open file (not owned) at its current position. With a
    // charset, SetCharset(charset) and its result; without, 1 and the charset
    // is detected from the first bytes read. A null file throws invalidFile.
    int Open(HFile* file, const char* charset = nullptr);
    // Uses the converter for a charset name, or without a name detects the
    // charset of the sample bytes; an unknown charset falls back to UTF-8.
    // 0 only when neither a name nor a sample is given.
    int SetCharset(const char* name, const char* sample = nullptr, int sampleLength = 0);
    // The next code point, -1 at the end of the file. A byte-order mark at the
    // start of the file is skipped. Throws invalidFile when the converter
    // fails (malformed input is not a failure: it reads as U+FFFD).
    int32_t GetChar();
    // Pushes a code point back in front of the read position and returns it;
    // -1 when it is not a code point or there is no room (after Open, a Seek
    // or a refill there is room for two units plus the units read since).
    int32_t UngetChar(int32_t c);
    // The byte position in the file of the next code point GetChar returns
    // (the file's position while nothing is buffered).
    int64_t GetPosition() const;
    // Seeks the file and empties the buffers; the new position.
    int64_t Seek(int64_t offset, int from);
    // Empties the buffers and starts again at the file's position.
    void ResetBuffers();
    // Reads and converts the next chunk of the file.
    void FillBuffer();
    // Leaves the file right after the last character returned, then detaches
    // (the file stays open) and frees the converter and the buffers.
    void Close();

private:
    HFile& File() const;
    // Moves the unread units and the two before them to the front, rebased
    // to newStart.
    void KeepUnread(int64_t newStart);
    // Converts input into the free part of the buffer; returns how many input
    // bytes the converter consumed.
    int32_t Convert(const char* input, int32_t length, bool flush);
    // The converter holds the start of a character from earlier input.
    bool HasPendingInput() const;
    void CloseConverter();

    HFile* m_file = nullptr;
    UConverter* m_converter = nullptr;
    char m_carried[kInputSize] = {};  // input the buffer had no room for
    int32_t m_carriedLength = 0;
    char16_t* m_units = nullptr;
    int32_t* m_offsets = nullptr;     // byte offset from m_start per unit, plus one after the last
    int32_t m_count = 0;
    int32_t m_index = 0;
    int64_t m_start = 0;              // file position of offset 0
};
