// HScriptReader: the lines of one template, read from its bytes in memory.
// A template is UTF-8 when its first line is a "''" comment holding
// "coding: utf-8", else Shift_JIS decoded line by line; either way the
// parser sees UTF-8. A physical line longer than the line limit arrives as
// several lines, so no single line can grow without bound.
#pragma once

#include <cstddef>
#include <cstdint>

#include "TXTools/strings/HBasicString.h"

class HScriptReader {
public:
    // Bytes up to and including the line feed that one read delivers.
    static constexpr int kMaxLineBytes = 16382;

    // The bytes are not copied and must outlive the reader.
    HScriptReader(const char* bytes, size_t length);

    // The next line with its line break; false at the end of the bytes.
    bool ReadLine(HBasicString<>& line);
    // 1-based number of the line last read (0 before the first read).
    int32_t GetLineNumber() const { return m_lineNumber; }
    bool IsUTF8() const { return m_utf8; }

private:
    const char* m_bytes;
    size_t m_length;
    size_t m_position = 0;
    int32_t m_lineNumber = 0;
    bool m_utf8 = false;
};

// Whether a first line (a UTF-8 byte-order mark skipped) begins with prefix
// and holds text followed by a blank or the line's end.
bool HasHeaderComment(const char* line, size_t length, const char* prefix, const char* text);
