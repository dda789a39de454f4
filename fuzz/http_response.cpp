// HTTP responses come from any server a request reaches: any bytes, cut into
// blocks anywhere, are either read or refused with the internal-error code,
// and the body never outgrows its bound. A body written in chunks of sizes
// taken from the input (extensions and trailers included) decodes to itself,
// wherever the blocks are cut.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "TXTools/process/HException.h"
#include "script/HHttpResponse.h"

namespace {

// Feeds stream in blocks whose lengths come from the cut bytes (0 ends).
void Feed(HHttpResponse& response, const std::string& stream, const std::string& cuts)
{
    response.BeginRead();
    size_t at = 0;
    for (unsigned char cut : cuts) {
        if (at >= stream.size())
            break;
        const size_t length = std::min<size_t>(size_t(cut) + 1, stream.size() - at);
        response.Consume(stream.data() + at, length, false);
        at += length;
    }
    if (at < stream.size())
        response.Consume(stream.data() + at, stream.size() - at, false);
    response.Finish();
}

void ReadOrRefuse(const std::string& stream, const std::string& cuts)
{
    HHttpResponse response;
    try {
        Feed(response, stream, cuts);
        FUZZ_CHECK(response.IsHeaderParsed());
        FUZZ_CHECK(response.GetBody().length <= HHttpResponse::kMaxBodyLength);
        FUZZ_CHECK(uint32_t(response.GetHeaderText().GetLength()) <= HHttpResponse::kMaxHeaderLength + 2);
        response.GetStatusCode();
        HBasicString<> value;
        response.GetHeader("Location", value);
    } catch (const HServerException& error) {
        FUZZ_CHECK(error.GetCode() == 101);
    }
}

std::string Chunked(const std::string& body, const std::string& sizes)
{
    std::string out;
    size_t at = 0;
    for (size_t index = 0; at < body.size(); ++index) {
        const unsigned char size = index < sizes.size() ? sizes[index] : 0;
        const size_t length = std::min<size_t>(size_t(size % 64) + 1, body.size() - at);
        char line[32];
        snprintf(line, sizeof line, size & 64 ? "%zX" : "%zx", length);
        out += line;
        if (size & 128)
            out += ";ext=\"v\"";
        out += "\r\n" + body.substr(at, length) + "\r\n";
        at += length;
    }
    return out + "0\r\nTrailer: t\r\n\r\n";
}

void CheckChunkedRoundTrip(FuzzInput& input)
{
    const std::string sizes = input.TakePart();
    const std::string cuts = input.TakePart();
    const std::string body = input.TakeRest();
    const std::string stream = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + Chunked(body, sizes);
    HHttpResponse response;
    Feed(response, stream, cuts);
    const ByteBuffer& decoded = response.GetBody();
    FUZZ_CHECK(decoded.length == body.size());
    FUZZ_CHECK(body.empty() || std::string(decoded.Text(), decoded.length) == body);
    FUZZ_CHECK(response.IsBodyComplete());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    if (input.TakeByte() & 1) {
        CheckChunkedRoundTrip(input);
    } else {
        const std::string cuts = input.TakePart();
        ReadOrRefuse(input.TakeRest(), cuts);
    }
    return 0;
}
