// HHttpResponse: what one outgoing HTTP request got back, as the page scripts
// and the program's callers see it: the header block as received, the body
// with its chunked and gzip codings removed, and the client's error code.
// A response object is reused: every read refills it.
#pragma once

#include <cstdint>
#include <memory>

#include "TXTools/collections/ByteBuffer.h"
#include "TXTools/strings/HBasicString.h"
#include "objects/model/HObject.h"
#include "script/HttpBodySink.h"

class ChunkDecoder;
class GzipDecoder;

class HHttpResponse : public HObject {
public:
    // Bounds a hostile or runaway server: the header block and the decoded
    // body; more throws HServerException 101.
    static constexpr uint32_t kMaxHeaderLength = 65536;
    static constexpr uint32_t kMaxBodyLength = 64u << 20;

    HHttpResponse();
    ~HHttpResponse() override;

    // The status line and header lines as received, without the empty line.
    const HBasicString<0, char>& GetHeaderText() const { return m_header; }
    const ByteBuffer& GetBody() const { return m_body; }
    int32_t GetErrorCode() const { return m_errorCode; }
    void SetErrorCode(int32_t code) { m_errorCode = code; }
    // True when the request was answered and the answer read to its end (a
    // body cut short, a stream that broke off, or no answer are not).
    bool IsComplete() const { return m_complete; }
    void SetComplete(bool complete) { m_complete = complete; }

    // The number after the status line's first blank; 0 when there is none.
    int GetStatusCode() const;
    // The trimmed value of the first header line of that name (ASCII case
    // ignored); false when there is none.
    bool GetHeader(const char* name, HBasicString<>& value) const;
    // "Body", "Header", "Status", else the header of that name (null when absent).
    const HValue* GetProperty(const char* name) override;

    // The reading side, used by HHttpClient.
    // Empties the header text before a new read.
    void BeginRead();
    // Forgets the last request (header, body, error code, completeness), so that one
    // that fails before anything is read answers status 0.
    void Clear();
    // Received bytes, cut anywhere: header bytes until the first empty line,
    // which completes the header (ParseHeader runs), then body bytes
    // (AddBody). With headerOnly, bytes after the header are not taken.
    // Throws 101 when the header outgrows its bound.
    void Consume(const char* bytes, size_t length, bool headerOnly);
    // Chooses the decoders and empties the body; throws 101 when called twice.
    void ParseHeader();
    bool IsHeaderParsed() const { return m_headerParsed; }
    // Received body bytes, decoded as the header asked; throws 101 before the header.
    void AddBody(const char* bytes, size_t length);
    // Frees the decoders; throws 101 when the header never became complete.
    void Finish();
    // True when the header announces a length or chunked coding and less
    // than that arrived: a truncated body.
    bool IsBodyShort() const;
    // True when the header announces a length or chunked coding and all of it arrived.
    bool IsBodyComplete() const;

private:
    // The two stages behind the chunk decoder: gzip (when asked) and the body.
    struct DecodeStage : HttpBodySink {
        HHttpResponse& response;
        explicit DecodeStage(HHttpResponse& owner) : response(owner) {}
        void Put(const char* bytes, size_t length) override { response.Decode(bytes, length); }
    };
    struct BodyStage : HttpBodySink {
        HHttpResponse& response;
        explicit BodyStage(HHttpResponse& owner) : response(owner) {}
        void Put(const char* bytes, size_t length) override { response.AppendToBody(bytes, length); }
    };
    void Decode(const char* bytes, size_t length);
    void AppendToBody(const char* bytes, size_t length);

    HBasicString<0, char> m_header;
    HByteBuffer m_body;
    int32_t m_errorCode = 0;
    bool m_complete = false;
    bool m_headerParsed = false;
    bool m_gzip = false;
    bool m_chunked = false;
    bool m_chunksEnded = false;
    int64_t m_contentLength = -1;  // -1: not announced
    uint64_t m_received = 0;       // body bytes as received, before decoding
    std::unique_ptr<ChunkDecoder> m_chunkDecoder;
    std::unique_ptr<GzipDecoder> m_gzipDecoder;
    HValue m_answer;
    DecodeStage m_decodeStage{*this};
    BodyStage m_bodyStage{*this};
};
