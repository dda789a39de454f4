// The response reader without a network: header completion across cut
// blocks, chunked and gzip decoding, header lookups, and the bounds that stop
// a hostile server. gzip bodies are made with zlib itself.
#include "script/HHttpResponse.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

#include "PythonReference.h"
#include "TXTools/process/HException.h"
#include "script/ChunkDecoder.h"
#include "script/GzipDecoder.h"

namespace {

// Compresses data into one complete gzip member with a single deflate call, so a test can cut the
// result wherever it likes.
std::string Gzip(const std::string& data)
{
    z_stream stream{};
    // Window bits of 31 are 15, the largest window, plus 16, which asks zlib for a gzip header and
    // trailer instead of its own wrapper.
    EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The buffer must hold the whole result, because deflate runs once with Z_FINISH and answers
    // Z_STREAM_END only if nothing is left to write. The size is cut back to total_out afterwards.
    std::string out(deflateBound(&stream, data.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Copies the body by its length, so zero bytes inside it survive. An empty body never reaches
// Text().
std::string Body(const HHttpResponse& response)
{
    const ByteBuffer& body = response.GetBody();
    return body.length ? std::string(body.Text(), body.length) : std::string();
}

std::string Header(const HHttpResponse& response)
{
    return std::string(response.GetHeaderText().GetText(), response.GetHeaderText().GetLength());
}

// Feeds the stream in blocks cut at the given positions.
void Feed(HHttpResponse& response, const std::string& stream, const std::vector<size_t>& cuts)
{
    // BeginRead comes before the first block. Several tests feed the same response again, even
    // after a failed read, and rely on this call for a fresh start.
    response.BeginRead();
    size_t from = 0;
    for (size_t cut : cuts) {
        // The cuts must ascend and stay within the stream, since cut - from is unsigned and would
        // wrap around.
        response.Consume(stream.data() + from, cut - from, false);
        from = cut;
    }
    // The rest after the last cut goes in here. Without cuts this is the whole stream, and for an
    // empty stream it is a block of zero bytes.
    response.Consume(stream.data() + from, stream.size() - from, false);
    response.Finish();
}

// Answers true for an HServerException with code 101 and false for another code or no exception.
// Exceptions of other types pass through to the test framework and fail the test.
bool ThrowsInternalError(const std::function<void()>& action)
{
    try {
        action();
    } catch (const HServerException& failure) {
        return failure.GetCode() == 101;
    }
    return false;
}

// Ends with the line feed of its last header but without the blank line. Tests append "\r\n" to
// complete it, and the header text of the response is expected to equal this string without that
// blank line.
const std::string kHead = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nX-Empty:   \r\n";

TEST(HttpResponse, HeaderAndBodyAreTheSameWhereverTheBlocksAreCut)
{
    const std::string stream = kHead + "\r\nbody bytes";
    // Running from 1 to size - 1 leaves neither block empty and also cuts between the four bytes
    // of "\r\n\r\n", where the end of the header has to be recognised from two blocks.
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        HHttpResponse response;
        Feed(response, stream, {cut});
        EXPECT_EQ(Header(response), kHead) << cut;
        EXPECT_EQ(Body(response), "body bytes") << cut;
    }
    HHttpResponse byteByByte;
    std::vector<size_t> everyByte;
    for (size_t at = 1; at < stream.size(); ++at)
        everyByte.push_back(at);
    Feed(byteByByte, stream, everyByte);
    EXPECT_EQ(Header(byteByByte), kHead);
    EXPECT_EQ(Body(byteByByte), "body bytes");
}

TEST(HttpResponse, StatusAndHeaderLookups)
{
    HHttpResponse response;
    Feed(response, kHead + "\r\n", {});
    EXPECT_EQ(response.GetStatusCode(), 200);
    const struct {
        const char* name;
        bool found;
        const char* value;
    } cases[] = {
        {"content-type", true, "text/plain"},
        {"CONTENT-TYPE", true, "text/plain"},
        {"X-Empty", true, ""},
        {"Content", false, ""},       // a prefix of a name is not the name
        {"HTTP/1.1 200 OK", false, ""},  // the status line is no header
        {"", false, ""},
    };
    for (const auto& c : cases) {
        // The old text shows that a found but blank header such as X-Empty overwrites the value
        // with an empty string. The value is not checked when the name is not found.
        HBasicString<> value("unchanged");
        EXPECT_EQ(response.GetHeader(c.name, value), c.found) << c.name;
        if (c.found) {
            EXPECT_STREQ(value.GetText(), c.value) << c.name;
        }
    }
    // The same data as a script sees it: the status is a number, a header is found in any letter
    // case, and a missing name gives an empty value, not an error.
    EXPECT_EQ(response.GetProperty("Status")->GetInt(), 200);
    EXPECT_STREQ(response.GetProperty("content-type")->GetString(), "text/plain");
    EXPECT_EQ(response.GetProperty("X-Missing")->GetTag(), HValue::kEmpty);
    EXPECT_STREQ(response.GetProperty("Header")->GetString(), kHead.c_str());
}

// A status line without a reason phrase still gives its code. One without a readable number gives
// 0 and does not fail the read.
TEST(HttpResponse, StatusCodeOfOddStatusLines)
{
    const struct {
        const char* line;
        int status;
    } cases[] = {{"HTTP/1.0 404 Not Found\r\n", 404}, {"HTTP/1.1 302\r\n", 302}, {"garbage\r\n", 0}, {"HTTP/1.1 x\r\n", 0}};
    for (const auto& c : cases) {
        HHttpResponse response;
        Feed(response, std::string(c.line) + "\r\n", {});
        EXPECT_EQ(response.GetStatusCode(), c.status) << c.line;
    }
}

TEST(HttpResponse, ChunkedBodyWithExtensionDecodes)
{
    const std::string data(26, 'z');
    // The chunk size 1a is hexadecimal for the 26 bytes of data. Chunked counts as an item of the
    // list in any letter case, and gzip named here, unlike in Content-Encoding, inflates nothing:
    // the plain letters must come out as they are.
    const std::string stream = "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip , Chunked\r\n\r\n"
                               "1a;name=value\r\n" + data + "\r\n0\r\nTrailer: x\r\n\r\n";
    for (size_t cut : {size_t(60), size_t(75), size_t(80), stream.size() - 3}) {
        HHttpResponse response;
        Feed(response, stream, {cut});
        EXPECT_EQ(Body(response), data);
        EXPECT_FALSE(response.IsBodyShort());
        EXPECT_TRUE(response.IsBodyComplete());
    }
}

TEST(HttpResponse, MalformedChunkFramesAreErrors)
{
    const char* const frames[] = {
        "1a \r\n",          // blank before CR
        "g\r\n",            // not a digit
        "\r\n",             // no size
        "1\r\nab\r\n",      // more data than announced
        "1\rX",             // CR without LF
        "11111111111111111\r\n",  // more than 64 bits
    };
    for (const char* frame : frames) {
        HHttpResponse response;
        // The header before the frame is complete and valid, so the failure comes from the chunk
        // framing. A new response per frame keeps the cases apart.
        EXPECT_TRUE(ThrowsInternalError([&] {
            Feed(response, std::string("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n") + frame, {});
        })) << frame;
    }
}

// The missing zero chunk is no error: the decoded bytes stay available and the body is marked
// short, so a caller has to ask IsBodyShort().
TEST(HttpResponse, ChunkedBodyWithoutLastChunkIsShort)
{
    HHttpResponse response;
    Feed(response, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n", {});
    EXPECT_EQ(Body(response), "abc");
    EXPECT_TRUE(response.IsBodyShort());
}

// Short and complete are not opposites. With 5 announced, 2 bytes are short and 5 are complete,
// but without a readable length neither can be told and both answers are false.
TEST(HttpResponse, ContentLengthTellsShortAndCompleteBodies)
{
    const struct {
        const char* stream;
        bool shortBody;
        bool complete;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nab", true, false},
        {"HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nabcde", false, true},
        {"HTTP/1.0 200 OK\r\n\r\nabc", false, false},
        {"HTTP/1.0 200 OK\r\nContent-Length: x\r\n\r\nabc", false, false},
    };
    for (const auto& c : cases) {
        HHttpResponse response;
        Feed(response, c.stream, {});
        EXPECT_EQ(response.IsBodyShort(), c.shortBody) << c.stream;
        EXPECT_EQ(response.IsBodyComplete(), c.complete) << c.stream;
    }
}

TEST(HttpResponse, GzipBodyInflatesAcrossBlocks)
{
    std::string data;
    for (int line = 0; line < 5000; ++line)
        data += "line " + std::to_string(line) + "\n";
    const std::string stream = "HTTP/1.1 200 OK\r\nContent-Encoding: GZIP\r\n\r\n" + Gzip(data);
    HHttpResponse whole;
    Feed(whole, stream, {});
    EXPECT_EQ(Body(whole), data);
    HHttpResponse cut;
    // The gzip data starts at byte 43, so 50 and 51 cut inside its ten-byte header and the last
    // cut inside its trailer. The inflater has to keep its state across all of them.
    Feed(cut, stream, {50, 51, 60, 200, stream.size() - 1});
    EXPECT_EQ(Body(cut), data);
}

// Covers the edge where the inflated data ends exactly as the output buffer fills, after one
// buffer and after three.
TEST(HttpResponse, GzipBodyOfExactMultiplesOfTheOutputBuffer)
{
    for (size_t multiple : {1, 3}) {
        std::string data(GzipDecoder::kOutputSize * multiple, '\0');
        for (size_t at = 0; at < data.size(); ++at)
            data[at] = char((at * 7919) >> 5);
        HHttpResponse response;
        Feed(response, "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + Gzip(data), {});
        EXPECT_EQ(Body(response).size(), data.size());
        // The contents are compared as a bool, so a mismatch does not print several buffers of
        // binary data. The size check above already shows lost or extra bytes.
        EXPECT_TRUE(Body(response) == data);
    }
}

TEST(HttpResponse, ChunkedGzipBody)
{
    const std::string zipped = Gzip("chunked and zipped");
    std::string chunks;
    // Pieces of 7 bytes split the gzip data, whose header and trailer alone take 18, into at least
    // three chunks. The chunk framing must therefore be removed before inflating, with the
    // inflater's state kept from chunk to chunk.
    for (size_t at = 0; at < zipped.size(); at += 7) {
        const std::string piece = zipped.substr(at, 7);
        char size[16];
        snprintf(size, sizeof size, "%zx\r\n", piece.size());
        chunks += size + piece + "\r\n";
    }
    HHttpResponse response;
    Feed(response, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Encoding: gzip\r\n\r\n" + chunks + "0\r\n\r\n", {});
    EXPECT_EQ(Body(response), "chunked and zipped");
}

TEST(HttpResponse, GzipThatDoesNotInflateIsAnError)
{
    HHttpResponse response;
    EXPECT_TRUE(ThrowsInternalError(
        [&] { Feed(response, "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\nnot gzip at all", {}); }));
}

TEST(HttpResponse, IncompleteHeaderAndSecondParseAreErrors)
{
    HHttpResponse response;
    EXPECT_TRUE(ThrowsInternalError([&] { Feed(response, "HTTP/1.1 200 OK\r\nContent-Type: x\r\n", {}); }));
    // An empty stream fails like a header that lacks its blank line. The same response then reads
    // a valid stream, so a failed read does not spoil it for later use.
    EXPECT_TRUE(ThrowsInternalError([&] { Feed(response, "", {}); }));
    Feed(response, "HTTP/1.1 200 OK\r\n\r\n", {});
    // The header is already parsed by the feed above, and parsing it again is refused. Adding body
    // bytes before any header was parsed is refused as well.
    EXPECT_TRUE(ThrowsInternalError([&] { response.ParseHeader(); }));
    HHttpResponse unparsed;
    EXPECT_TRUE(ThrowsInternalError([&] { unparsed.AddBody("x", 1); }));
}

TEST(HttpResponse, ReusedResponseIsRefilled)
{
    HHttpResponse response;
    Feed(response, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\na\r\n0\r\n\r\n", {});
    // The second answer has no Transfer-Encoding. If the chunked state of the first were kept, the
    // "p" of "plain" would be read as a chunk size and refused.
    Feed(response, "HTTP/1.1 404 Not Found\r\n\r\nplain", {});
    EXPECT_EQ(response.GetStatusCode(), 404);
    EXPECT_EQ(Body(response), "plain");
}

// A server that never ends its header, or inflates a small body into a huge
// one, is stopped at the bounds instead of exhausting memory.
TEST(HttpResponse, OversizedHeaderAndBodyAreRefused)
{
    HHttpResponse response;
    // The text is 20 bytes longer than the bound. After the cut at 1000 the second block alone is
    // 980 bytes below it, so the length has to be counted over both blocks.
    const std::string endless = "HTTP/1.1 200 OK\r\nX: " + std::string(HHttpResponse::kMaxHeaderLength, 'a');
    EXPECT_TRUE(ThrowsInternalError([&] { Feed(response, endless, {1000}); }));
    // One byte more than the body bound once inflated, yet under 1 MiB as sent. This shows that
    // the bound applies to the inflated size, not to the bytes received.
    const std::string bomb = Gzip(std::string(HHttpResponse::kMaxBodyLength + 1, '\0'));
    EXPECT_LT(bomb.size(), 1u << 20);
    EXPECT_TRUE(ThrowsInternalError(
        [&] { Feed(response, "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + bomb, {}); }));
}

}  // namespace

namespace {

// Python's http.client as the reference reader of valid responses.
TEST(HttpResponse, DecodesAsPythonHttpClientDoes)
{
    // The streams include a size with leading zeros (00003), a chunk whose two data bytes are
    // themselves CR and LF, and a body with a blank line in it, which must not be taken for the
    // end of the header.
    const char* const streams[] = {
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nA;a=b;c=\"d\"\r\n0123456789\r\n00003\r\nabc\r\n0\r\n\r\n",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1a\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\nExpires: never\r\nX-T: 1\r\n\r\n",
        "HTTP/1.1 201 Created\r\ntransfer-encoding: CHUNKED\r\n\r\n2\r\n\r\n\r\n0\r\n\r\n",
        "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nbody",
        "HTTP/1.0 404 Not Found\r\nServer: x\r\n\r\nuntil the end\r\n\r\nof the stream",
    };
    for (const char* stream : streams) {
        HHttpResponse response;
        Feed(response, stream, {});
        // The reference answers with the status code, a line feed and the body. An empty answer
        // means it did not run, and the test then fails instead of skipping.
        const std::string expected = RunPythonReference("http_client_reference.py", stream);
        ASSERT_FALSE(expected.empty()) << stream;
        EXPECT_EQ(std::to_string(response.GetStatusCode()) + "\n" + Body(response), expected) << stream;
    }
}

}  // namespace
