// The response side of the HTTP client. Header lookups work on the raw header
// block (CR LF, name, ":" without regard to ASCII case); the body passes the
// chunk decoder, then the gzip decoder, into a byte buffer whose size is bounded.
#include "script/HHttpResponse.h"

#include <cstdlib>
#include <cstring>

#include "TXTools/process/HException.h"
#include "TXTools/strings/NoCaseText.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/SharedValues.h"
#include "script/ChunkDecoder.h"
#include "script/GzipDecoder.h"

namespace {

[[noreturn]] void Unreadable()
{
    HTHROW(HServerException, 101);
}

bool IsBlank(char byte)
{
    return byte == ' ' || (byte >= 9 && byte <= 13);
}

// A trimmed piece of a comma list equals word, without regard to ASCII case.
bool ListHasWord(const char* list, const char* word)
{
    const size_t wordLength = std::strlen(word);
    for (const char* piece = list; *piece;) {
        const char* end = std::strchr(piece, ',');
        if (!end)
            end = piece + std::strlen(piece);
        const char* first = piece;
        const char* last = end;
        while (first < last && IsBlank(*first))
            ++first;
        while (last > first && IsBlank(last[-1]))
            --last;
        if (size_t(last - first) == wordLength && StrNICmp(first, word, int(wordLength)) == 0)
            return true;
        piece = *end ? end + 1 : end;
    }
    return false;
}

}  // namespace

HHttpResponse::HHttpResponse()
{
    m_body.SetGrowthStep(65536);
}

HHttpResponse::~HHttpResponse() = default;

int HHttpResponse::GetStatusCode() const
{
    const char* text = m_header.GetText();
    const char* blank = std::strchr(text, ' ');
    if (!blank)
        return 0;
    int status = 0;
    for (const char* digit = blank + 1; *digit >= '0' && *digit <= '9' && status < 100000; ++digit)
        status = status * 10 + (*digit - '0');
    return status;
}

bool HHttpResponse::GetHeader(const char* name, HBasicString<>& value) const
{
    const int nameLength = name ? int(std::strlen(name)) : 0;
    if (nameLength == 0)
        return false;
    const char* text = m_header.GetText();
    const int length = m_header.GetLength();
    for (int at = 0; at + 2 + nameLength < length; ++at) {
        if (text[at] != '\r' || text[at + 1] != '\n' || text[at + 2 + nameLength] != ':' ||
            StrNICmp(text + at + 2, name, nameLength) != 0)
            continue;
        const char* start = text + at + 3 + nameLength;
        const char* end = std::strstr(start, "\r\n");
        value.Assign(start, end ? int(end - start) : int(std::strlen(start)));
        value.Trim();
        return true;
    }
    return false;
}

const HValue* HHttpResponse::GetProperty(const char* name)
{
    if (!name)
        return &HValue::GetNullValue();
    if (StrICmp(name, "Body") == 0)
        return &m_answer.SetString(m_body.Text(), int(m_body.length));
    if (StrICmp(name, "Header") == 0)
        return &m_answer.SetString(m_header.GetText(), m_header.GetLength());
    if (StrICmp(name, "Status") == 0)
        return GetSharedIntegerValue(GetStatusCode());
    HBasicString<> value;
    if (!GetHeader(name, value))
        return &HValue::GetNullValue();
    return &m_answer.SetString(value);
}

void HHttpResponse::BeginRead()
{
    m_header.Empty();
    m_headerParsed = false;
    m_chunkDecoder.reset();
    m_gzipDecoder.reset();
}

void HHttpResponse::Clear()
{
    BeginRead();
    m_body.length = 0;
    m_errorCode = 0;
    m_complete = false;
}

void HHttpResponse::Consume(const char* bytes, size_t length, bool headerOnly)
{
    if (m_headerParsed) {
        if (!headerOnly)
            AddBody(bytes, length);
        return;
    }
    // The empty line may straddle two blocks: search from three bytes back.
    const size_t searchFrom = m_header.GetLength() > 3 ? size_t(m_header.GetLength()) - 3 : 0;
    const size_t taken = length < kMaxHeaderLength + 4 ? length : kMaxHeaderLength + 4;
    m_header.Append(bytes, int(taken));
    const char* text = m_header.GetText();
    const size_t total = size_t(m_header.GetLength());
    const void* found = total > searchFrom ? memmem(text + searchFrom, total - searchFrom, "\r\n\r\n", 4) : nullptr;
    const int end = found ? int(static_cast<const char*>(found) - text) : -1;
    if (end < 0) {
        if (m_header.GetLength() > int(kMaxHeaderLength))
            Unreadable();
        return;
    }
    if (end > int(kMaxHeaderLength))
        Unreadable();
    const size_t bodyStart = size_t(end + 4) - (size_t(m_header.GetLength()) - taken);
    m_header.SetLength(end + 2);
    ParseHeader();
    if (!headerOnly && bodyStart < length)
        AddBody(bytes + bodyStart, length - bodyStart);
}

void HHttpResponse::ParseHeader()
{
    if (m_headerParsed)
        Unreadable();
    HBasicString<> value;
    m_gzip = GetHeader("content-encoding", value) && (value.MakeLower(), value.Compare("gzip", -1) == 0);
    if (m_gzip)
        m_gzipDecoder = std::make_unique<GzipDecoder>();
    m_chunked = GetHeader("transfer-encoding", value) && ListHasWord(value.GetText(), "chunked");
    if (m_chunked)
        m_chunkDecoder = std::make_unique<ChunkDecoder>();
    m_contentLength = -1;
    if (!m_chunked && GetHeader("content-length", value) && value.GetLength() > 0 &&
        std::strspn(value.GetText(), "0123456789") == size_t(value.GetLength()) && value.GetLength() <= 18)
        m_contentLength = std::strtoll(value.GetText(), nullptr, 10);
    m_chunksEnded = false;
    m_received = 0;
    m_body.length = 0;
    m_headerParsed = true;
}

void HHttpResponse::AddBody(const char* bytes, size_t length)
{
    if (!m_headerParsed)
        Unreadable();
    m_received += length;
    if (m_chunkDecoder) {
        m_chunkDecoder->Feed(bytes, length, m_decodeStage);
        m_chunksEnded = m_chunkDecoder->IsFinished();
    } else {
        Decode(bytes, length);
    }
}

void HHttpResponse::Decode(const char* bytes, size_t length)
{
    if (m_gzip && !m_gzipDecoder)
        Unreadable();
    if (m_gzipDecoder) {
        m_gzipDecoder->Feed(bytes, length, m_bodyStage);
        return;
    }
    AppendToBody(bytes, length);
}

void HHttpResponse::AppendToBody(const char* bytes, size_t length)
{
    if (length == 0)
        return;
    if (m_body.length + uint64_t(length) > kMaxBodyLength || !m_body.Append(bytes, uint32_t(length)))
        Unreadable();
}

void HHttpResponse::Finish()
{
    m_chunkDecoder.reset();
    m_gzipDecoder.reset();
    if (!m_headerParsed)
        Unreadable();
}

bool HHttpResponse::IsBodyShort() const
{
    if (m_chunked)
        return !m_chunksEnded;
    return m_contentLength >= 0 && m_received < uint64_t(m_contentLength);
}

bool HHttpResponse::IsBodyComplete() const
{
    return (m_chunked || m_contentLength >= 0) && !IsBodyShort();
}
