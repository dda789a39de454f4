// ChunkDecoder: the HTTP/1.1 chunked transfer coding, decoded byte by byte so
// that a body may arrive cut anywhere. Chunk data is handed on in pieces as
// long as the rest of the chunk or of the input, whichever is shorter; what
// follows the last chunk (trailers) is ignored.
#pragma once

#include <cstddef>
#include <cstdint>

#include "script/HttpBodySink.h"

class ChunkDecoder {
public:
    // Throws HServerException 101 for a malformed chunk frame.
    void Feed(const char* bytes, size_t length, HttpBodySink& sink);
    // True once the last (empty) chunk has been seen.
    bool IsFinished() const { return m_state == kTrailer; }
    uint32_t ChunkCount() const { return m_chunkCount; }

private:
    enum State { kSize, kExtension, kSizeLineFeed, kData, kDataReturn, kDataLineFeed, kTrailer };
    void EndSize(char byte);

    State m_state = kSize;
    char m_sizeText[17] = {};  // at most 16 hexadecimal digits: a 64-bit size
    int m_sizeDigits = 0;
    uint64_t m_chunkSize = 0;
    uint64_t m_seen = 0;
    uint32_t m_chunkCount = 0;
};
