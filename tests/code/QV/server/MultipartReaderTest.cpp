// The multipart reader on bodies held in memory: line ends, boundaries,
// header parameters and bodies that end early.
#include <gtest/gtest.h>

#include "QV/server/MultipartReader.h"
#include "QV/server/RequestPairs.h"
#include "TXTools/process/HException.h"

using namespace std::string_literals;

namespace {

class MemorySource : public HByteSource {
public:
    explicit MemorySource(std::string bytes, size_t step = 3) : m_bytes(std::move(bytes)), m_step(step) {}
    // Hands out few bytes at a time, as a pipe may.
    size_t Read(char* buffer, size_t count) override
    {
        const size_t take = std::min({count, m_step, m_bytes.size() - m_position});
        m_bytes.copy(buffer, take, m_position);
        m_position += take;
        return take;
    }

private:
    std::string m_bytes;
    size_t m_step;
    size_t m_position = 0;
};

class Collect : public HMultipartSink {
public:
    void BeginPart(const HMultipartHeaders& headers) override
    {
        m_text += "{" + headers.name + (headers.hasFileName ? "|" + headers.fileName : "") +
                  (headers.contentType.empty() ? "" : "|" + headers.contentType) + ":";
    }
    void PartData(const char* bytes, size_t count) override { m_text.append(bytes, count); }
    void EndPart() override { m_text += "}"; }
    std::string m_text;
};

std::string Read(const std::string& body, const std::string& boundary = "XyZ")
{
    MemorySource source(body);
    Collect sink;
    ReadMultipart(source, static_cast<int64_t>(body.size()), boundary, sink);
    return sink.m_text;
}

} // namespace

TEST(MultipartReader, PartsAndLineEnds)
{
    const struct {
        std::string body;
        std::string expected;
    } cases[] = {
        {"--XyZ\r\nContent-Disposition: form-data; name=\"t\"\r\n\r\nabc\r\n--XyZ--\r\n", "{t:abc}"},
        // LF-only line ends keep the whole value.
        {"--XyZ\nContent-Disposition: form-data; name=\"t\"\n\nabc\n--XyZ--\n", "{t:abc}"},
        {"preamble\r\n--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nline1\r\nline2\r\n\r\n--XyZ\r\n"
         "Content-Disposition: form-data; name=\"f\"; filename=\"C:\\dir\\my file.txt\"\r\n"
         "Content-Type:  text/plain \r\n\r\n\r\n--XyZ--",
         "{a:line1\r\nline2\r\n}{f|C:\\dir\\my file.txt|text/plain :}"},
        // Text that merely begins like the boundary is content.
        {"--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n--XyZabc\r\n--XyZ --\r\n--XyZ--\r\n",
         "{a:--XyZabc\r\n--XyZ --}"},
        // "name" is not found inside "filename".
        {"--XyZ\r\nContent-Disposition: form-data; filename=\"x.txt\"; name=\"up\"\r\n\r\nd\r\n--XyZ--\r\n",
         "{up|x.txt:d}"},
        // A part that is no form data is skipped; an empty file part counts.
        {"--XyZ\r\nContent-Disposition: attachment; name=\"z\"\r\n\r\nz\r\n--XyZ\r\n"
         "Content-Disposition: form-data; name=\"e\"; filename=\"e.bin\"\r\n\r\n--XyZ--\r\n",
         "{e|e.bin:}"},
        {"--XyZ\r\nContent-Disposition: form-data; name=\"bin\"\r\n\r\n\r\r\n\x00\xFF\n\r\n--XyZ--\r\n"s,
         "{bin:\r\r\n\x00\xFF\n}"s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.body), c.expected) << c.body;
}

TEST(MultipartReader, BoundaryFromContentType)
{
    const struct {
        const char* contentType;
        const char* expected;
    } cases[] = {
        {"multipart/form-data; boundary=abc", "abc"},
        {"multipart/form-data; boundary=\"a b;c\"", "a b;c"},
        {"multipart/form-data; boundary=abc; charset=utf-8", "abc"},
        {"multipart/form-data; boundary=abc,def", "abc"},
        {"multipart/form-data", ""},
        {"multipart/form-data; boundary=\"open", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetMultipartBoundary(c.contentType), c.expected) << c.contentType;
}

// Only a body cut off before its end is refused; one whose lines never
// begin with the header's boundary is read whole and has no parts.
TEST(MultipartReader, BodiesThatEndEarlyAreRefused)
{
    const std::string part = "--XyZ\r\nContent-Disposition: form-data; name=\"t\"\r\n\r\nabc\r\n";
    const struct {
        std::string body;
        int64_t length;  // -1: the body's own
        int code;
        std::string parts;
    } cases[] = {
        {"", -1, 0, ""},
        {"no boundary at all\r\n", -1, 0, ""},
        {"--Other\r\nContent-Disposition: form-data; name=\"t\"\r\n\r\nabc\r\n--Other--\r\n", -1, 0, ""},
        {"--XyZ--\r\n", -1, 0, ""},
        {part + "--XyZ--\r\n", -1, 0, "{t:abc}"},
        {part, -1, kBadRequestCode, ""},
        {"--XyZ\r\nContent-Disposition: form-data; name=\"t\"\r\n", -1, kBadRequestCode, ""},
        // The input ends before the announced length, boundary or not.
        {"no boundary at all\r\n", 100, kBadRequestCode, ""},
    };
    for (const auto& c : cases) {
        MemorySource source(c.body);
        Collect sink;
        int code = 0;
        try {
            ReadMultipart(source, c.length < 0 ? static_cast<int64_t>(c.body.size()) : c.length, "XyZ", sink);
        } catch (const HServerException& error) {
            code = error.GetCode();
        }
        EXPECT_EQ(code, c.code) << c.body;
        if (c.code == 0) {
            EXPECT_EQ(sink.m_text, c.parts) << c.body;
        }
    }
}

TEST(MultipartReader, LongBoundariesAreRead)
{
    const std::string boundary(300, 'b');
    EXPECT_EQ(Read("--" + boundary + "\r\nContent-Disposition: form-data; name=\"t\"\r\n\r\nabc\r\n--" + boundary +
                       "--\r\n",
                   boundary),
              "{t:abc}");
    EXPECT_THROW(Read("--x--\r\n", ""), HServerException);
}
