// File-stream reader and writer of stored strings (see StreamFile.h).
#include "objects/store/StreamFile.h"

#include <cstring>

#include "TXTools/process/HException.h"
#include "TXTools/files/HFile.h"
#include "objects/store/StoredString.h"

namespace {

// Reads and writes stored strings directly on a file, building numbers byte by byte from the
// lowest. ReadStreamString picks the form from the first four bytes, then reads the text through
// ReadStreamBytes.
uint32_t ReadStreamLE(HFile& file, int bytes)
{
    unsigned char raw[4] = {};
    ReadStreamBytes(file, raw, bytes);
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<uint32_t>(raw[i]) << (8 * i);
    return value;
}

} // namespace

void ReadStreamBytes(HFile& file, void* out, int32_t n)
{
    char* to = static_cast<char*>(out);
    int32_t done = 0;
    while (done < n) {
        // One read may return less than asked, so reading goes on until n bytes are there.
        int32_t got = static_cast<int32_t>(file.Read(to + done, n - done));
        if (got <= 0)
            HTHROW(HFileException, HFileException::endOfFile);
        done += got;
    }
}

void ReadStreamString(HFile& file, HBasicString<>& out)
{
    uint32_t first = ReadStreamLE(file, 4);
    bool current = IsCurrentStringForm(first);
    // Bytes 05 00 FE FF give 0xFFFE0005, the current form, and two more bytes 00 00 complete the
    // length 5. Bytes 05 00 00 00 are a legacy length of 5, with the text following at once.
    int32_t length = current ? CurrentStringLength(first, static_cast<uint16_t>(ReadStreamLE(file, 2)))
                             : static_cast<int32_t>(first);
    // Lengths above 2147483647 turn negative here and read as empty, with no text bytes consumed.
    if (length <= 0) {
        out.Empty();
        return;
    }
    HBasicString<0, char> raw;
    char* bytes = raw.GetBuffer(length);
    ReadStreamBytes(file, bytes, length);
    raw.ReleaseBuffer(length);
    if (current)
        DecodeStoredText(out, raw.GetText(), length);
    else
        DecodeLegacyText(out, raw.GetText(), length, false);
}

void WriteStreamString(HFile& file, const char* text, int32_t length)
{
    if (length < 0)
        length = text ? static_cast<int32_t>(std::strlen(text)) : 0;
    unsigned char header[kStringHeaderSize];
    EncodeStringHeader(static_cast<uint32_t>(length), header);
    file.Write(header, kStringHeaderSize);
    if (length > 0)
        file.Write(text, length);
}
