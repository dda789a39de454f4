// GzipDecoder: inflates a gzip-wrapped HTTP body as it arrives, through one
// 128 KiB output buffer, so that no more than that is held outside the body.
// Input after the end of the gzip stream is ignored.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <memory>

#include "script/HttpBodySink.h"

class GzipDecoder {
public:
    static constexpr size_t kOutputSize = 131072;

    // Throws HServerException 101 when zlib cannot be set up.
    GzipDecoder();
    ~GzipDecoder();
    GzipDecoder(const GzipDecoder&) = delete;
    GzipDecoder& operator=(const GzipDecoder&) = delete;

    // Throws HServerException 101 for data that does not inflate.
    void Feed(const char* bytes, size_t length, HttpBodySink& sink);
    bool IsDone() const { return m_done; }

private:
    z_stream m_stream{};
    std::unique_ptr<unsigned char[]> m_output;
    bool m_done = false;
};
