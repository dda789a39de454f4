// Header blocks: the file is read whole once, and only the header block is
// copied into the entity.
#include "QVObject/mailformat/MailHeaderBlock.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "TXTools/NoCaseText.h"

namespace {

// Mode in which a stored mail's header block is handed to its entity.
constexpr int32_t kHeaderBlockMode = 3;

}  // namespace

bool TakeMailHeaderBlock(const char* bytes, uint32_t length, MimeEntity& entity, int wantBodyExcerpt)
{
    // A file with LF-only lines has its blank line as two LFs; the entity
    // reads the block in its CRLF form.
    const char* blankLine = HasLfOnlyLines(bytes, length) ? "\n\n" : "\r\n\r\n";
    const uint32_t blankLength = static_cast<uint32_t>(strlen(blankLine));
    const uint32_t lineEnd = blankLength / 2;
    int found = length >= blankLength ? FindTextNoCase(bytes, blankLine, static_cast<int>(length), static_cast<int>(blankLength)) : -1;
    uint32_t headerLength = found < 0 ? 0 : static_cast<uint32_t>(found) + blankLength;
    if (length >= lineEnd && memcmp(bytes, blankLine, lineEnd) == 0) {
        found = 0;
        headerLength = lineEnd;  // no header lines, as MimeEntity reads it
    }
    char* block = static_cast<char*>(malloc(headerLength + 1));
    if (block == nullptr) {
        return false;
    }
    memcpy(block, bytes, headerLength);
    block[headerLength] = '\0';
    entity.AdoptText(block, 0, headerLength, kHeaderBlockMode);
    if (wantBodyExcerpt && found >= 0 && headerLength < length) {
        const char* body = bytes + headerLength;
        const void* zero = memchr(body, '\0', length - headerLength);
        uint32_t bodyLength = zero != nullptr ? static_cast<uint32_t>(static_cast<const char*>(zero) - body)
                                              : length - headerLength;
        entity.SetPreview(body, bodyLength < MimeEntity::kMaxPreview ? bodyLength : MimeEntity::kMaxPreview);
    }
    return true;
}

bool ReadMailHeaderBlock(HFile& file, MimeEntity& entity, int wantBodyExcerpt)
{
    int64_t size = file.GetLength();
    if (size < 0 || size > INT32_MAX) {
        return false;
    }
    std::unique_ptr<char[]> bytes(new (std::nothrow) char[static_cast<size_t>(size) + 1]);
    if (!bytes) {
        return false;
    }
    file.Seek(0, HFile::begin);
    int32_t got = 0;
    while (got < size) {
        int32_t n = file.Read(bytes.get() + got, static_cast<int32_t>(size) - got);
        if (n <= 0) {
            break;
        }
        got += n;
    }
    return TakeMailHeaderBlock(bytes.get(), static_cast<uint32_t>(got), entity, wantBodyExcerpt);
}
