// HStdioFile over a stdio stream opened on HFile's descriptor. The stream
// itself is always binary, so positions stay byte offsets; text mode is done
// here, byte by byte on reads (a CR followed by LF reads as LF) and segment
// by segment on writes (LF goes out as CR LF).
#include "TXTools/files/HStdioFile.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "TXTools/process/HException.h"
#include "TXTools/process/SystemError.h"

namespace {

// Appends bytes as they are; the string's own Append skips a text that
// begins with a zero byte.
void AppendBytes(HBasicString<0, char>& out, const char* bytes, int count)
{
    // The old length is both the size to grow from and the offset to copy to: with 256 bytes held
    // and 10 more coming, the buffer is asked for 266 and the copy lands at 256.
    const int length = out.GetLength();
    std::memcpy(out.GetBuffer(length + count) + length, bytes, static_cast<size_t>(count));
    out.ReleaseBuffer(length + count);
}

// Drops a trailing LF or CR LF; with keepLineEnd a CR LF becomes LF.
void TrimLineEnd(HBasicString<0, char>& line, bool keepLineEnd)
{
    const int length = line.GetLength();
    if (length == 0 || line.GetText()[length - 1] != '\n')
        return;
    // The length test keeps a line that is only LF from being read before its start. "ab" with CR
    // LF has length 4 and is cut to 2; with keepLineEnd only the CR at index 2 goes.
    const bool crlf = length >= 2 && line.GetText()[length - 2] == '\r';
    if (!keepLineEnd)
        line.Truncate(length - (crlf ? 2 : 1));
    else if (crlf)
        line.Delete(length - 2, 1);
}

}  // namespace

HStdioFile::~HStdioFile()
{
    // Close is not called here because it throws when fclose fails, and an exception leaving a
    // destructor ends the process.
    if (m_stream) {
        fclose(m_stream);
        m_stream = nullptr;
        Detach();
    }
}

int HStdioFile::Open(const char* path, uint32_t flags, HFileException* error)
{
    if (m_stream)
        return FailOpen(error, HFileException::none);
    if (!OpenFile(path, flags, error))
        return 0;
    if (OpenStream(m_fd, flags))
        return 1;
    // The cause has to be taken before close, which may overwrite errno.
    const int cause = GetLastErrorFileCause();
    close(m_fd);
    Detach();
    return FailOpen(error, cause);
}

void HStdioFile::Close()
{
    if (!m_stream)
        return;
    const int result = fclose(m_stream);
    const int error = errno;
    // The object counts as closed before the error is thrown, since fclose gives up the stream
    // even when it fails. A second Close then does nothing. errno is saved above because Detach
    // runs before the throw.
    m_stream = nullptr;
    Detach();
    if (result != 0) {
        errno = error;
        ThrowLastError();
    }
}

int32_t HStdioFile::Read(void* buffer, int32_t count)
{
    CheckStream();
    auto* bytes = static_cast<char*>(buffer);
    int32_t got = 0;
    if (!IsTextMode()) {
        got = count > 0 ? static_cast<int32_t>(fread(bytes, 1, static_cast<size_t>(count), m_stream)) : 0;
    } else {
        // The room left is tested before a byte is fetched, so a full buffer takes nothing more
        // from the stream. A count of 3 on the bytes a, CR, LF, b delivers a, LF, b while the
        // position moves by 4.
        for (int c; got < count && (c = GetTextChar()) != EOF;)
            bytes[got++] = static_cast<char>(c);
    }
    // A short count alone may just be the end of the file; ferror tells a failed read from it.
    if (ferror(m_stream))
        ThrowLastError();
    return got;
}

void HStdioFile::Write(const void* buffer, int32_t count)
{
    CheckStream();
    const auto* bytes = static_cast<const char*>(buffer);
    if (count <= 0)
        return;
    if (!IsTextMode()) {
        WriteBytes(bytes, static_cast<size_t>(count));
        return;
    }
    const char* end = bytes + count;
    // Each round writes the bytes up to the next LF, then the pair in its place. A CR already in
    // front of an LF is not looked at, so CR LF goes out as CR CR LF.
    for (const char* start = bytes; start < end;) {
        const char* lf = static_cast<const char*>(std::memchr(start, '\n', static_cast<size_t>(end - start)));
        const char* stop = lf ? lf : end;
        WriteBytes(start, static_cast<size_t>(stop - start));
        if (lf)
            WriteBytes("\r\n", 2);
        start = stop + (lf ? 1 : 0);
    }
}

void HStdioFile::Flush()
{
    if (m_stream && fflush(m_stream) != 0)
        ThrowLastError();
}

int64_t HStdioFile::Seek(int64_t offset, int from)
{
    CheckStream();
    // fseeko also writes out buffered bytes and drops a byte pushed back by GetTextChar or
    // ReadLine.
    if (fseeko(m_stream, offset, ToWhence(from)) != 0)
        ThrowSeekError();
    return GetPosition();
}

void HStdioFile::SetLength(int64_t length)
{
    CheckStream();
    // Buffered bytes must reach the file before the cut; flushed later, they could make it longer
    // again.
    if (fflush(m_stream) != 0 || ftruncate(m_fd, length) != 0)
        ThrowLastError();
}

int64_t HStdioFile::GetPosition() const
{
    CheckStream();
    const off_t position = ftello(m_stream);
    if (position < 0)
        ThrowLastError();
    return position;
}

int HStdioFile::Attach(int fd, uint32_t flags, HFileException* error)
{
    if (m_stream)
        return FailOpen(error, HFileException::none);
    if (fd == -1)
        return FailOpen(error, HFileException::fileNotFound);
    // Adopt comes only after the stream exists, so on failure the descriptor still belongs to the
    // caller.
    if (!OpenStream(fd, flags))
        return FailOpen(error, GetLastErrorFileCause());
    Adopt(fd, flags, HBasicString<>());
    return 1;
}

bool HStdioFile::ReadString(HBasicString<0, char>& out, bool keepLineEnd)
{
    CheckStream();
    out.Empty();
    char chunk[256];
    int used = 0;
    bool any = false;
    // getc_unlocked takes no lock, so one stream must not be used by several threads at once. A
    // line of 600 bytes is appended as 256, 256 and 88.
    for (int c; (c = getc_unlocked(m_stream)) != EOF;) {
        any = true;
        chunk[used++] = static_cast<char>(c);
        if (used == static_cast<int>(sizeof chunk) || c == '\n') {
            AppendBytes(out, chunk, used);
            used = 0;
        }
        if (c == '\n')
            break;
    }
    if (used > 0)
        AppendBytes(out, chunk, used);
    if (ferror(m_stream))
        ThrowLastError();
    // Trimming waits for the whole line because CR can be the last byte of one chunk and LF the
    // first of the next. The result is any, not the length, so a blank line still returns true.
    TrimLineEnd(out, keepLineEnd);
    return any;
}

bool HStdioFile::ReadString(HBasicString<>& out, bool keepLineEnd)
{
    // The whole line is gathered as bytes first, so a character split between two chunks is not
    // taken for malformed UTF-8.
    HBasicString<0, char> bytes;
    const bool any = ReadString(bytes, keepLineEnd);
    out.Assign(bytes.GetText(), bytes.GetLength());
    out.RepairUTF8();
    return any;
}

char* HStdioFile::ReadLine(char* buffer, int size, bool keepLineEnd)
{
    CheckStream();
    if (!fgets(buffer, size, m_stream))
        return nullptr;
    size_t length = std::strlen(buffer);
    // The buffer can fill up between CR and LF: with size 4, "ab" and CR fit and LF is left over.
    // It is fetched here, or the next call would return it as an empty line.
    if (IsTextMode() && length > 0 && buffer[length - 1] == '\r') {
        const int next = getc_unlocked(m_stream);
        if (next == '\n')
            buffer[length - 1] = '\n';
        else if (next != EOF)
            ungetc(next, m_stream);
    } else if (IsTextMode() && length >= 2 && buffer[length - 2] == '\r' && buffer[length - 1] == '\n') {
        buffer[length - 2] = '\n';
        buffer[--length] = '\0';
    }
    // In binary mode a CR LF arrives here untranslated, so the CR is removed along with the LF.
    if (!keepLineEnd && length > 0 && buffer[length - 1] == '\n') {
        buffer[--length] = '\0';
        if (length > 0 && buffer[length - 1] == '\r')
            buffer[--length] = '\0';
    }
    return buffer;
}

void HStdioFile::WriteString(const char* text, int length)
{
    if (!text || !*text)
        return;
    Write(text, length < 0 ? static_cast<int32_t>(std::strlen(text)) : length);
}

bool HStdioFile::HasHeaderComment(const char* prefix, const char* text)
{
    if (!text || !*text)
        return false;
    SeekToBegin();
    HBasicString<0, char> line;
    ReadString(line, false);
    SeekToBegin();
    return IsHeaderCommentLine(line.GetText(), prefix, text);
}

bool HStdioFile::IsHeaderCommentLine(const char* line, const char* prefix, const char* text)
{
    if (!line || !text || !*text)
        return false;
    const char* start = line;
    if (std::strncmp(start, "\xEF\xBB\xBF", 3) == 0)
        start += 3;
    const size_t prefixLength = prefix ? std::strlen(prefix) : 0;
    if (std::strncmp(start, prefix ? prefix : "", prefixLength) != 0)
        return false;
    const size_t textLength = std::strlen(text);
    // Moving on by one byte also finds overlapping matches: "aa" in "aaa " fails at the first
    // place and matches at the second. What stands before a match is not tested.
    for (const char* found = start + prefixLength; (found = std::strstr(found, text)) != nullptr; ++found) {
        if (found[textLength] == ' ' || found[textLength] == '\0')
            return true;
    }
    return false;
}

void HStdioFile::GetModeString(uint32_t flags, HBasicString<>& mode)
{
    if (flags & OpenAppend)
        mode = "a";
    else if (flags & (OpenCreate | OpenWrite))
        mode = "w";
    else
        mode = "r";
    // OpenCreate with OpenRead and TypeBinary gives "w+b".
    if (mode.GetText()[0] != 'r' && (flags & OpenRead))
        mode += "+";
    // The letter does not steer translation: IsTextMode looks only for TypeBinary, so flags with
    // neither type get no letter and are still text.
    if (flags & TypeBinary)
        mode += "b";
    else if (flags & TypeText)
        mode += "t";
}

void HStdioFile::CheckStream() const
{
    if (!m_stream)
        HTHROW(HFileException, HFileException::invalidFile);
}

void HStdioFile::WriteBytes(const char* bytes, size_t count)
{
    // fwrite may only fill the buffer, so a full disk can first show up in Flush or Close.
    if (count > 0 && fwrite(bytes, 1, count, m_stream) != count)
        ThrowLastError();
}

int HStdioFile::GetTextChar()
{
    const int c = getc_unlocked(m_stream);
    if (c != '\r')
        return c;
    const int next = getc_unlocked(m_stream);
    if (next == '\n')
        return '\n';
    // The byte after a lone CR goes back to be read as the start of a possible pair: CR CR LF
    // reads as CR, then LF.
    if (next != EOF)
        ungetc(next, m_stream);
    return c;
}

bool HStdioFile::OpenStream(int fd, uint32_t flags)
{
    HBasicString<> mode;
    GetModeString(flags, mode);
    // Unlike fopen, fdopen does not truncate for "w"; that depends on how the descriptor was
    // opened.
    m_stream = fdopen(fd, mode);
    return m_stream != nullptr;
}
