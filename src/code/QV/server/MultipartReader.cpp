// Line-by-line reading of multipart/form-data bodies.
#include "QV/server/MultipartReader.h"

#include <algorithm>
#include <cstring>

#include "QV/server/RequestPairs.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

// ReadMultipart pulls the body through a LineReader and classifies each line with BoundaryKind,
// whose answer moves it on: over the preamble, then through a part's headers, a blank line and its
// content, until the closing boundary. Header lines fill an HMultipartHeaders, and content goes to
// the sink piece by piece. A part without a form-data disposition is walked in the same way, but
// the sink hears nothing of it. An empty boundary, which is what GetMultipartBoundary gives when
// it finds none, is refused before a byte is read.
constexpr size_t kLineLimit = 4096;

// Lines of the body, each with its '\n'; a line longer than the limit comes
// in pieces, of which only the first counts as a line start.
class LineReader {
public:
    LineReader(HByteSource& source, int64_t length) : m_source(source), m_remaining(length) {}

    // False at the end of the body.
    bool Next(std::string& line, bool& lineStart)
    {
        lineStart = m_atLineStart;
        line.clear();
        // The limit bounds the memory used, whatever the body holds: a line of 5000 bytes comes as
        // 4096 bytes with lineStart true, then 904 with lineStart false.
        while (line.size() < kLineLimit) {
            if (m_position == m_filled && !Fill())
                break;
            const char c = m_buffer[m_position++];
            line += c;
            if (c == '\n')
                break;
        }
        // A piece cut at the limit does not end in '\n', so the next piece is no line start and
        // text in the middle of a long line cannot pass for a boundary.
        m_atLineStart = !line.empty() && line.back() == '\n';
        return !line.empty();
    }

    // The input ended before the announced length.
    bool EndedEarly() const { return m_endedEarly; }

private:
    bool Fill()
    {
        if (m_remaining <= 0)
            return false;
        // Never asks for more than the body has left, so what follows the announced length stays
        // in the source: a length of 10000 asks for 8192 and, if that read was full, for 1808.
        const size_t want = static_cast<size_t>(std::min<int64_t>(m_remaining, sizeof m_buffer));
        const size_t got = m_source.Read(m_buffer, want);
        // Only a source that runs dry while bytes are still owed sets the flag; a body read to its
        // full length ends without it.
        if (got == 0) {
            m_endedEarly = true;
            return false;
        }
        m_remaining -= static_cast<int64_t>(got);
        m_position = 0;
        m_filled = got;
        return true;
    }

    HByteSource& m_source;
    int64_t m_remaining;
    char m_buffer[8192];
    size_t m_position = 0;
    size_t m_filled = 0;
    bool m_atLineStart = true;
    bool m_endedEarly = false;
};

enum class Boundary { None, Next, Last };

// "--boundary" then "--" for the last, then only blanks and the line break.
Boundary BoundaryKind(const std::string& line, bool lineStart, const std::string& delimiter)
{
    // With the delimiter "--ab", the line "--ab\r\n" is Next, "--ab--\r\n" is Last, and
    // "--abc\r\n" is None because a longer word is content.
    if (!lineStart || line.size() < delimiter.size() || line.compare(0, delimiter.size(), delimiter) != 0)
        return Boundary::None;
    size_t rest = delimiter.size();
    Boundary kind = Boundary::Next;
    if (line.compare(rest, 2, "--") == 0) {
        kind = Boundary::Last;
        rest += 2;
    }
    for (; rest < line.size(); ++rest)
        if (line[rest] != ' ' && line[rest] != '\t' && line[rest] != '\r' && line[rest] != '\n')
            return Boundary::None;
    return kind;
}

std::string_view WithoutLineBreak(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

// The content of a line without its own "\r\n" or "\n".
std::string_view ContentOfLine(std::string_view line)
{
    if (!line.empty() && line.back() == '\n') {
        line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
    }
    return line;
}

bool StartsWithNoCase(std::string_view text, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return text.size() >= length && StrNICmp(text.data(), prefix, length) == 0;
}

void ReadHeader(std::string_view line, HMultipartHeaders& headers)
{
    if (StartsWithNoCase(line, "Content-Disposition:")) {
        GetHeaderParam(line, "name", headers.name);
        // True for filename="" as well, so a file field sent empty still differs from a plain text
        // field.
        headers.hasFileName = GetHeaderParam(line, "filename", headers.fileName);
    } else if (StartsWithNoCase(line, "Content-Type:")) {
        // 13 is the length of "Content-Type:", just as the 20 in IsFormData is that of
        // "Content-Disposition:".
        std::string_view type = line.substr(13);
        while (!type.empty() && (type.front() == ' ' || type.front() == '\t'))
            type.remove_prefix(1);
        headers.contentType = std::string(type);
    }
}

bool IsFormData(std::string_view line)
{
    if (!StartsWithNoCase(line, "Content-Disposition:"))
        return false;
    line.remove_prefix(20);
    while (!line.empty() && line.front() == ' ')
        line.remove_prefix(1);
    return StartsWithNoCase(line, "form-data");
}

} // namespace

std::string GetMultipartBoundary(std::string_view contentType)
{
    const size_t at = contentType.find("boundary=");
    if (at == std::string_view::npos)
        return {};
    std::string_view value = contentType.substr(at + 9);
    if (!value.empty() && value.front() == '"') {
        const size_t close = value.find('"', 1);
        return close == std::string_view::npos ? std::string() : std::string(value.substr(1, close - 1));
    }
    return std::string(value.substr(0, value.find_first_of(",; \t")));
}

bool GetHeaderParam(std::string_view line, std::string_view key, std::string& out)
{
    out.clear();
    // In the text '; name="ab"' the key is found at 2, so open is 6 and close is 10, and the value
    // is the 2 characters from 8. A hit that is only the tail of a longer name, or lacks '="',
    // moves the search one character on.
    for (size_t at = line.find(key); at != std::string_view::npos; at = line.find(key, at + 1)) {
        const bool wholeName = at > 0 && (line[at - 1] == ';' || line[at - 1] == ' ' || line[at - 1] == '\t');
        const size_t open = at + key.size();
        if (!wholeName || line.compare(open, 2, "=\"") != 0)
            continue;
        const size_t close = line.find('"', open + 2);
        if (close == std::string_view::npos)
            return false;
        out = std::string(line.substr(open + 2, close - open - 2));
        return true;
    }
    return false;
}

void ReadMultipart(HByteSource& source, int64_t length, const std::string& boundary, HMultipartSink& sink)
{
    if (boundary.empty())
        HTHROW(HServerException, kBadRequestCode);
    const std::string delimiter = "--" + boundary;
    LineReader reader(source, length);
    std::string line;
    bool lineStart = true;
    // The preamble before the first boundary is ignored; a whole body
    // without that boundary has no parts.
    Boundary kind = Boundary::None;
    while (kind == Boundary::None) {
        if (!reader.Next(line, lineStart)) {
            if (reader.EndedEarly())
                HTHROW(HServerException, kBadRequestCode);
            return;
        }
        kind = BoundaryKind(line, lineStart, delimiter);
    }
    while (kind == Boundary::Next) {
        HMultipartHeaders headers;
        bool formData = false;
        kind = Boundary::None;
        while (true) {
            if (!reader.Next(line, lineStart))
                HTHROW(HServerException, kBadRequestCode);
            kind = BoundaryKind(line, lineStart, delimiter);
            // A boundary may follow the headers without a blank line; the content loop is then
            // skipped and the part counts as empty.
            if (kind != Boundary::None || WithoutLineBreak(line).empty())
                break;
            formData = formData || IsFormData(line);
            ReadHeader(WithoutLineBreak(line), headers);
        }
        // The headers may come in either order, so the sink is told only after the last of them.
        if (formData)
            sink.BeginPart(headers);
        // The content: each line break is held back until the next line
        // shows that no boundary follows it.
        std::string pendingBreak;
        while (kind == Boundary::None) {
            // The sink has had BeginPart by now but gets no EndPart after this throw, so a part
            // without EndPart is an incomplete one.
            if (!reader.Next(line, lineStart))
                HTHROW(HServerException, kBadRequestCode);
            kind = BoundaryKind(line, lineStart, delimiter);
            if (kind != Boundary::None)
                break;
            // The lines "a\r\n" and "b\r\n" before a boundary reach the sink as "a", "\r\n", "b";
            // the last break is dropped with the boundary line.
            if (formData && !pendingBreak.empty())
                sink.PartData(pendingBreak.data(), pendingBreak.size());
            const std::string_view content = ContentOfLine(line);
            pendingBreak = line.substr(content.size());
            if (formData)
                sink.PartData(content.data(), content.size());
        }
        if (formData)
            sink.EndPart();
    }
}
