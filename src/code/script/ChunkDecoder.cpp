// The chunk frame: a hexadecimal size, an optional extension after ";",
// CR LF, the data, CR LF; a size of 0 ends the body. Any other byte where the
// frame wants one is an error, so a malformed or hostile frame stops the read.
#include "script/ChunkDecoder.h"

#include <cstdlib>

#include "TXTools/process/HException.h"

namespace {

bool IsHexDigit(char byte)
{
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'F') || (byte >= 'a' && byte <= 'f');
}

[[noreturn]] void Malformed()
{
    HTHROW(HServerException, 101);
}

}  // namespace

void ChunkDecoder::EndSize(char byte)
{
    if (m_sizeDigits == 0)
        Malformed();
    m_sizeText[m_sizeDigits] = 0;
    m_chunkSize = std::strtoull(m_sizeText, nullptr, 16);
    m_seen = 0;
    if (m_chunkSize == 0)
        m_state = kTrailer;
    else
        m_state = byte == ';' ? kExtension : kSizeLineFeed;
}

void ChunkDecoder::Feed(const char* bytes, size_t length, HttpBodySink& sink)
{
    for (size_t at = 0; at < length;) {
        const char byte = bytes[at];
        switch (m_state) {
        case kSize:
            if (IsHexDigit(byte)) {
                if (m_sizeDigits == 16)
                    Malformed();
                m_sizeText[m_sizeDigits++] = byte;
            } else if (byte == '\r' || byte == ';') {
                EndSize(byte);
            } else {
                Malformed();
            }
            break;
        case kExtension:
            if (byte == '\r')
                m_state = kSizeLineFeed;
            break;
        case kSizeLineFeed:
            if (byte != '\n')
                Malformed();
            m_state = kData;
            break;
        case kData: {
            const uint64_t rest = m_chunkSize - m_seen;
            const size_t piece = rest < length - at ? static_cast<size_t>(rest) : length - at;
            sink.Put(bytes + at, piece);
            m_seen += piece;
            at += piece;
            if (m_seen == m_chunkSize)
                m_state = kDataReturn;
            continue;
        }
        case kDataReturn:
            if (byte != '\r')
                Malformed();
            m_state = kDataLineFeed;
            break;
        case kDataLineFeed:
            if (byte != '\n')
                Malformed();
            m_sizeDigits = 0;
            ++m_chunkCount;
            m_state = kSize;
            break;
        case kTrailer:
            return;
        }
        ++at;
    }
}
