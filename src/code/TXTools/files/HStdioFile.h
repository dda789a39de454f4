// HStdioFile: an HFile with a buffered stream on its descriptor, for reading
// lines of any length and writing text. Text mode (any mode without
// TypeBinary) behaves like the Windows C library: "\n" is written as "\r\n"
// and "\r\n" reads as "\n", so files are byte for byte what Windows programs
// write. Positions are always byte offsets in the file.
#pragma once

#include <cstdio>

#include "TXTools/files/HFile.h"

class HStdioFile : public HFile {
public:
    HStdioFile() = default;
    // Closes an open stream (errors of that close are swallowed).
    ~HStdioFile() override;

    // Opens path with flags and a stream of GetModeString(flags). 1 on
    // success; 0 with the cause in error as for HFile::Open, and cause none
    // when a stream is already open.
    int Open(const char* path, uint32_t flags, HFileException* error = nullptr) override;
    void Close() override;
    bool IsOpen() const override { return m_stream != nullptr; }
    // Bytes delivered (after line-end translation in text mode); no exception
    // at the end of the file.
    int32_t Read(void* buffer, int32_t count) override;
    // Writes all bytes (line ends translated in text mode); a short write throws.
    void Write(const void* buffer, int32_t count) override;
    // Empties the stream's buffer into the file (no disk commit).
    void Flush() override;
    int64_t Seek(int64_t offset, int from) override;
    void SetLength(int64_t length) override;
    int64_t GetPosition() const override;

    // A stream with GetModeString(flags) on an open descriptor, which the file
    // then owns (its path stays empty). 0 with cause fileNotFound for -1, none
    // when a stream is already open, else the system error's cause.
    int Attach(int fd, uint32_t flags, HFileException* error = nullptr);

    // One line of any length. The line end (LF, or CR LF) is removed, or with
    // keepLineEnd kept as a single LF. False at the end of the file when
    // nothing was read (out is then empty). The text form repairs malformed UTF-8.
    bool ReadString(HBasicString<0, char>& out, bool keepLineEnd = false);
    bool ReadString(HBasicString<>& out, bool keepLineEnd = false);
    // At most size - 1 bytes up to and including the line end into buffer;
    // unless keepLineEnd, a trailing LF or CR LF is removed. Null at the end
    // of the file.
    char* ReadLine(char* buffer, int size, bool keepLineEnd = false);
    // Writes length bytes of text (-1: up to its zero byte); nothing for a
    // null or empty text.
    void WriteString(const HBasicString<>& text) { WriteString(text.GetText(), text.GetLength()); }
    void WriteString(const char* text, int length = -1);
    // The same for text meant for the console's code page, which is UTF-8 here.
    void WriteStringLocal(const HBasicString<>& text) { WriteString(text); }
    void WriteStringLocal(const char* text, int length = -1) { WriteString(text, length); }
    // Whether the first line (after a UTF-8 byte-order mark) begins with prefix
    // and holds text later on, followed by a space or the line's end. The
    // position is at the start afterwards.
    bool HasHeaderComment(const char* prefix, const char* text);
    // The same test on a first line already read (its line end removed).
    static bool IsHeaderCommentLine(const char* line, const char* prefix, const char* text);

    // "a" for OpenAppend, else "w" for OpenCreate or OpenWrite ("+" when
    // OpenRead too), else "r"; then "b" for TypeBinary, else "t" for TypeText.
    static void GetModeString(uint32_t flags, HBasicString<>& mode);

private:
    void CheckStream() const;
    bool IsTextMode() const { return !(m_flags & TypeBinary); }
    // Stream I/O without translation; a short write throws.
    void WriteBytes(const char* bytes, size_t count);
    // The next byte with a CR LF pair read as LF; EOF at the end.
    int GetTextChar();
    // Makes a stream on an open descriptor; false with errno set.
    bool OpenStream(int fd, uint32_t flags);

    FILE* m_stream = nullptr;
};
