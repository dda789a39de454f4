// Header blocks: the file is read whole once, and only the header block is
// copied into the entity.
#include "QVObject/mailformat/MailHeaderBlock.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Mode in which a stored mail's header block is handed to its entity.
constexpr int32_t kHeaderBlockMode = 3;

}  // namespace

bool TakeMailHeaderBlock(const char* bytes, uint32_t length, MimeEntity& entity, int wantBodyExcerpt)
{
    // The block is copied in the file's own line ends; the entity reads it
    // in its CRLF form, which has the same lines.
    const uint32_t headerLength = HeaderBlockLength(bytes, length);
    char* block = static_cast<char*>(malloc(headerLength + 1));
    if (block == nullptr) {
        return false;
    }
    memcpy(block, bytes, headerLength);
    block[headerLength] = '\0';
    entity.AdoptText(block, 0, headerLength, kHeaderBlockMode);
    if (wantBodyExcerpt && headerLength > 0 && headerLength < length) {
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
