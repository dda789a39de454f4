// Inflate with window bits 31 (gzip wrapper only). A piece is inflated until
// zlib can make no further progress with it; the output buffer is emptied
// into the sink after every call, so its size bounds what is held here.
#include "script/GzipDecoder.h"

#include <climits>

#include "TXTools/process/HException.h"

GzipDecoder::GzipDecoder() : m_output(new unsigned char[kOutputSize])
{
    if (inflateInit2(&m_stream, 31) != Z_OK)
        HTHROW(HServerException, 101);
}

GzipDecoder::~GzipDecoder()
{
    inflateEnd(&m_stream);
}

void GzipDecoder::Feed(const char* bytes, size_t length, HttpBodySink& sink)
{
    while (length > 0 && !m_done) {
        const uInt piece = length > UINT_MAX ? UINT_MAX : static_cast<uInt>(length);
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
        m_stream.avail_in = piece;
        do {
            m_stream.next_out = m_output.get();
            m_stream.avail_out = kOutputSize;
            const int result = inflate(&m_stream, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
                HTHROW(HServerException, 101);
            sink.Put(reinterpret_cast<const char*>(m_output.get()), kOutputSize - m_stream.avail_out);
            if (result == Z_STREAM_END)
                m_done = true;
            if (result != Z_OK)
                break;
        } while (m_stream.avail_out == 0 || m_stream.avail_in > 0);
        const size_t used = piece - m_stream.avail_in;
        bytes += used;
        length -= used;
        if (used == 0 || m_stream.avail_in > 0)
            break;  // no further progress possible with this piece (or the stream ended)
    }
}
