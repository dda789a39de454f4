// Multipart bodies come straight from clients: any body and boundary are
// read or refused as a bad request. The reader makes progress (reads stop
// at the body's length), parts begin and end in pairs, and a body built
// from parts reads back as exactly those parts.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "QV/server/MultipartReader.h"
#include "QV/server/RequestPairs.h"
#include "TXTools/process/HException.h"

namespace {

class StringSource : public HByteSource {
public:
    explicit StringSource(std::string bytes) : m_bytes(std::move(bytes)) {}
    size_t Read(char* buffer, size_t count) override
    {
        // Small, uneven reads, so lines and boundaries straddle them.
        count = std::min({count, m_bytes.size() - m_position, size_t{7} + m_position % 13});
        std::copy_n(m_bytes.data() + m_position, count, buffer);
        m_position += count;
        return count;
    }
    size_t m_position = 0;

private:
    std::string m_bytes;
};

struct Part {
    std::string name;
    std::string data;
};

class CollectingSink : public HMultipartSink {
public:
    void BeginPart(const HMultipartHeaders& headers) override
    {
        FUZZ_CHECK(!m_open);
        m_open = true;
        m_parts.push_back({headers.name, {}});
    }
    void PartData(const char* bytes, size_t count) override
    {
        FUZZ_CHECK(m_open);
        m_parts.back().data.append(bytes, count);
    }
    void EndPart() override
    {
        FUZZ_CHECK(m_open);
        m_open = false;
    }
    std::vector<Part> m_parts;
    bool m_open = false;
};

// Letters and digits only, so the text is a valid name or boundary.
std::string Plain(const std::string& text, size_t limit)
{
    std::string out;
    for (unsigned char c : text)
        if (out.size() < limit && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            out += static_cast<char>(c);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    std::string boundary = input.TakePart();
    std::string body = input.TakeRest();
    {
        StringSource source(body);
        CollectingSink sink;
        try {
            ReadMultipart(source, static_cast<int64_t>(body.size()), boundary, sink);
        } catch (const HServerException& error) {
            FUZZ_CHECK(error.GetCode() == kBadRequestCode);
        }
        FUZZ_CHECK(source.m_position <= body.size());
    }
    // Parts written as a browser writes them: the data is taken from the
    // body bytes, the boundary must not occur in it.
    std::string mark = "b" + Plain(boundary, 60) + "x";
    std::vector<Part> parts;
    FuzzInput fields(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    while (fields.Remaining() > 0 && parts.size() < 8) {
        Part part{"n" + Plain(fields.TakePart(), 20), fields.TakePart()};
        if (part.data.find("--" + mark) != std::string::npos)
            return 0;
        parts.push_back(std::move(part));
    }
    std::string built;
    for (const Part& part : parts)
        built += "--" + mark + "\r\nContent-Disposition: form-data; name=\"" + part.name + "\"\r\n\r\n" + part.data + "\r\n";
    built += "--" + mark + "--\r\n";
    StringSource source(built);
    CollectingSink sink;
    ReadMultipart(source, static_cast<int64_t>(built.size()), mark, sink);
    FUZZ_CHECK(!sink.m_open);
    FUZZ_CHECK(sink.m_parts.size() == parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        FUZZ_CHECK(sink.m_parts[i].name == parts[i].name);
        FUZZ_CHECK(sink.m_parts[i].data == parts[i].data);
    }
    return 0;
}
