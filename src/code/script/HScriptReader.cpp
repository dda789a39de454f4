// Template lines from memory (see HScriptReader.h). The coding is decided
// once, from the first line, before anything is decoded.
#include "script/HScriptReader.h"

#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlankOrLineEnd(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

bool HasHeaderComment(const char* line, size_t length, const char* prefix, const char* text)
{
    std::string_view view(line, length);
    view = view.substr(0, view.find('\n'));
    if (view.starts_with(kByteOrderMark))
        view.remove_prefix(kByteOrderMark.size());
    if (!view.starts_with(prefix))
        return false;
    size_t textLength = std::strlen(text);
    for (size_t found = view.find(text); found != std::string_view::npos; found = view.find(text, found + 1)) {
        size_t end = found + textLength;
        if (end == view.size() || IsBlankOrLineEnd(view[end]))
            return true;
    }
    return false;
}

HScriptReader::HScriptReader(const char* bytes, size_t length) : m_bytes(bytes), m_length(bytes ? length : 0)
{
    m_utf8 = HasHeaderComment(m_bytes, m_length, "''", "coding: utf-8");
}

bool HScriptReader::ReadLine(HBasicString<>& line)
{
    if (m_position >= m_length)
        return false;
    const char* start = m_bytes + m_position;
    size_t available = m_length - m_position;
    size_t limit = available < static_cast<size_t>(kMaxLineBytes) ? available : static_cast<size_t>(kMaxLineBytes);
    const void* lineFeed = std::memchr(start, '\n', limit);
    size_t size = lineFeed ? static_cast<size_t>(static_cast<const char*>(lineFeed) - start) + 1 : limit;
    m_position += size;
    ++m_lineNumber;
    std::string_view bytes(start, size);
    if (m_utf8) {
        if (m_lineNumber == 1 && bytes.starts_with(kByteOrderMark))
            bytes.remove_prefix(kByteOrderMark.size());
        line.Assign(bytes.data(), static_cast<int>(bytes.size()));
        line.RepairUTF8();
    } else {
        HBasicString<0, char> raw(bytes.data(), static_cast<int>(bytes.size()));
        line.DecodeShiftJIS(raw);
    }
    return true;
}
