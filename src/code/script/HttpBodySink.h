// HttpBodySink: where the HTTP body decoders hand their output. The chunk
// decoder passes the data of each chunk on, the gzip decoder the inflated
// bytes; the response's body buffer is the last sink of the chain.
#pragma once

#include <cstddef>

class HttpBodySink {
public:
    virtual void Put(const char* bytes, size_t length) = 0;

protected:
    ~HttpBodySink() = default;
};
