// Card line reading, written once for vCard and vCalendar; the joining of
// soft line breaks works forward in one pass (lines before a join never
// change, so nothing needs to be looked at twice).
#include "QVObject/mailformat/VObjectLines.h"

#include <strings.h>

#include <cstring>

#include "QVObject/mailformat/MimeEntity.h"
#include "TXTools/charset/MailTransferEncoding.h"

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    return strncasecmp(text.c_str(), prefix, strlen(prefix)) == 0;
}

bool ContainsNoCase(const std::string& text, const char* word) { return strcasestr(text.c_str(), word) != nullptr; }

VObjectEncoding TransferEncodingOf(const char* value)
{
    if (value == nullptr || strcasestr(value, "7bit") != nullptr) {
        return kVObjectPlain;
    }
    if (strcasestr(value, "base64") != nullptr) {
        return kVObjectBase64;
    }
    return strcasestr(value, "quoted-printable") != nullptr ? kVObjectQuotedPrintable : kVObjectPlain;
}

std::vector<std::string> CollectVObjectLines(const char* body, size_t length, const char* beginWord,
                                             bool (*isEnd)(const std::string& line))
{
    std::vector<std::string> lines;
    bool collecting = false;
    size_t start = 0;
    while (start < length) {
        const void* cr = memchr(body + start, '\r', length - start);
        if (cr == nullptr) {
            break;  // bytes behind the last carriage return are no line
        }
        size_t end = static_cast<size_t>(static_cast<const char*>(cr) - body) + 1;
        if (end < length && body[end] == '\n') {
            ++end;
        }
        std::string line(body + start, end - start);
        start = end;
        if (!collecting) {
            if (!StartsWithNoCase(line, "BEGIN:")) {
                continue;
            }
            size_t p = 6;
            while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) {
                ++p;
            }
            if (strncasecmp(line.c_str() + p, beginWord, strlen(beginWord)) != 0) {
                continue;
            }
            collecting = true;
        }
        bool last = lines.size() > 0 && isEnd(line);
        lines.push_back(std::move(line));
        if (last) {
            break;
        }
    }
    return lines;
}

namespace {

bool HasSoftBreak(const std::string& line)
{
    return line.size() > 2 && line[line.size() - 3] == '=' &&
           (line[line.size() - 1] == '\n' || line[line.size() - 1] == '\r');
}

std::string WithoutLineEnd(const std::string& line)
{
    size_t n = line.size();
    if (n > 0 && line[n - 1] == '\n') {
        --n;
    }
    if (n > 0 && line[n - 1] == '\r') {
        --n;
    }
    return line.substr(0, n);
}

}  // namespace

void JoinSoftLineBreaks(std::vector<std::string>& lines, bool partQuotedPrintable)
{
    std::vector<std::string> joined;
    joined.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = std::move(lines[i]);
        auto quotedPrintable = [&]() {
            return (partQuotedPrintable && !ContainsNoCase(line, "7bit") && !ContainsNoCase(line, "BASE64")) ||
                   ContainsNoCase(line, "QUOTED-PRINTABLE");
        };
        while (HasSoftBreak(line) && quotedPrintable()) {
            if (i + 1 >= lines.size()) {
                // A soft break on the last line ends the joining.
                joined.push_back(std::move(line));
                for (size_t k = i + 1; k < lines.size(); ++k) {
                    joined.push_back(std::move(lines[k]));
                }
                lines = std::move(joined);
                return;
            }
            std::string head = WithoutLineEnd(line);
            line = head.substr(0, head.size() - 1) + lines[++i];
        }
        joined.push_back(std::move(line));
    }
    lines = std::move(joined);
}

bool DecodeVObjectValue(const std::string& line, VObjectEncoding encoding, std::string& value)
{
    size_t colon = line.find(':');
    if (colon == std::string::npos) {
        return false;
    }
    size_t p = colon + 1;
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) {
        ++p;
    }
    std::string raw = WithoutLineEnd(line.substr(p));
    if (p >= line.size()) {
        return false;
    }
    HByteBuffer decoded;
    if (encoding == kVObjectPlain) {
        value = raw;
        return true;
    }
    if (!raw.empty()) {
        if (encoding == kVObjectBase64) {
            Base64Decode(decoded, raw.data(), static_cast<uint32_t>(raw.size()));
        } else {
            QuotedPrintableDecode(decoded, raw.data(), static_cast<uint32_t>(raw.size()));
        }
    }
    value.assign(decoded.data != nullptr ? decoded.Text() : "", decoded.length);
    return true;
}

bool ReadVObjectPart(MimeEntity* entity, VObjectPart& part)
{
    if (entity == nullptr) {
        return false;
    }
    HByteBuffer body;
    if (!entity->GetBody(body, false, nullptr) || body.length == 0) {
        return false;
    }
    part.body.assign(body.Text(), body.length);
    HByteBuffer header;
    if (entity->GetRawHeader("Content-Transfer-Encoding", header, nullptr) && header.length > 0) {
        part.transferEncoding.assign(header.Text(), header.length);
    }
    header.Clear();
    if (entity->GetRawHeader("Content-Type", header, nullptr) && header.length > 0) {
        part.contentType.assign(header.Text(), header.length);
    }
    return true;
}
