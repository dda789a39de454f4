// MimeEntity: header lookup and multipart splitting work on the one
// contiguous text with explicit lengths, so bodies may hold any bytes; child
// parts are copies of their ranges, parsed once and kept with the parent.
#include "QVObject/mailformat/MimeEntity.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

#include "QVObject/mailformat/MimeHeaderDecode.h"
#include "TXTools/charset/HCharset.h"
#include "TXTools/strings/NoCaseText.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Index of pattern in text[from, length) ignoring ASCII case, or -1.
int64_t FindNoCase(const char* text, uint32_t length, uint32_t from, const char* pattern)
{
    if (from >= length) {
        return -1;
    }
    int found = FindTextNoCase(text + from, pattern, static_cast<int>(length - from), static_cast<int>(strlen(pattern)));
    return found < 0 ? -1 : static_cast<int64_t>(from) + found;
}

bool StartsWithNoCase(const char* text, uint32_t length, const char* prefix)
{
    size_t n = strlen(prefix);
    return length >= n && FindTextNoCase(text, prefix, static_cast<int>(n), static_cast<int>(n)) == 0;
}

const char* TextOf(const ByteBuffer& buffer) { return buffer.data != nullptr ? reinterpret_cast<const char*>(buffer.data) : ""; }

// The boundary parameter of a Content-Type value: behind the first
// "boundary", blanks, "=", blanks; quoted as every parameter is, within its
// line, unquoted to the first CR, blank or ';'.
HBasicString<0, char> ExtractBoundary(const char* contentType, uint32_t length)
{
    int64_t at = FindNoCase(contentType, length, 0, "boundary");
    if (at < 0) {
        return HBasicString<0, char>();
    }
    const char* p = contentType + at + 8;
    const char* end = contentType + length;
    while (p < end && IsBlank(*p)) {
        ++p;
    }
    if (p >= end || *p != '=') {
        return HBasicString<0, char>();
    }
    ++p;
    while (p < end && IsBlank(*p)) {
        ++p;
    }
    const char* valueEnd = p;
    if (p < end && *p == '"') {
        while (valueEnd < end && *valueEnd != '\r' && *valueEnd != '\n') {
            ++valueEnd;
        }
        HByteBuffer quoted;
        MimeParameters::ReadQuotedString(p, valueEnd, quoted, nullptr);
        return HBasicString<0, char>(TextOf(quoted), static_cast<int>(quoted.length));
    }
    while (valueEnd < end && *valueEnd != '\r' && *valueEnd != '\n' && !IsBlank(*valueEnd) && *valueEnd != ';') {
        ++valueEnd;
    }
    return HBasicString<0, char>(p, static_cast<int>(valueEnd - p));
}

// Behind pos: blanks and tabs, then CR LF or the end. Returns the offset
// behind the line, or -1 when other characters follow.
int64_t LineRestEnd(const char* text, uint32_t length, uint32_t pos)
{
    while (pos < length && IsBlank(text[pos])) {
        ++pos;
    }
    if (pos == length) {
        return pos;
    }
    if (pos + 1 < length && text[pos] == '\r' && text[pos + 1] == '\n') {
        return pos + 2;
    }
    return -1;
}

struct Delimiter {
    uint32_t start;  // the "\r\n" before "--boundary"
    uint32_t end;    // behind the delimiter line
    bool closing;
};

// The next delimiter or closing delimiter line at or after from.
bool FindDelimiter(const char* text, uint32_t length, uint32_t from, const HBasicString<0, char>& marker, Delimiter& found)
{
    uint32_t markerLength = static_cast<uint32_t>(marker.GetLength());
    for (int64_t at = FindNoCase(text, length, from, marker.GetText()); at >= 0;
         at = FindNoCase(text, length, static_cast<uint32_t>(at) + 1, marker.GetText())) {
        uint32_t behind = static_cast<uint32_t>(at) + markerLength;
        int64_t lineEnd = LineRestEnd(text, length, behind);
        if (lineEnd >= 0) {
            found = {static_cast<uint32_t>(at), static_cast<uint32_t>(lineEnd), false};
            return true;
        }
        if (behind + 1 < length && text[behind] == '-' && text[behind + 1] == '-') {
            lineEnd = LineRestEnd(text, length, behind + 2);
            if (lineEnd >= 0) {
                found = {static_cast<uint32_t>(at), static_cast<uint32_t>(lineEnd), true};
                return true;
            }
        }
    }
    return false;
}

// A part that is itself a multipart is passed over whole before the outer
// delimiters are searched, so that a nested boundary that repeats the outer
// one cannot split it. Returns where the outer search may go on.
uint32_t SkipNestedMultipart(const char* text, uint32_t length, uint32_t pos)
{
    if (!StartsWithNoCase(text + pos, length - pos, "Content-Type: multipart/")) {
        return pos;
    }
    int64_t headerEnd = FindNoCase(text, length, pos, "\r\n\r\n");
    uint32_t headerStop = headerEnd < 0 ? length : static_cast<uint32_t>(headerEnd);
    HBasicString<0, char> inner = ExtractBoundary(text + pos, headerStop - pos);
    if (inner.IsEmpty()) {
        return pos;
    }
    HBasicString<0, char> closing;
    closing.Format("\n--%s--", inner.GetText());
    int64_t at = FindNoCase(text, length, headerStop, closing.GetText());
    return at < 0 ? pos : static_cast<uint32_t>(at) + 1;
}

// How the lines of a text end, judged from the whole text: at every LF,
// with or without a CR before it, so that one bare LF anywhere (in the
// headers, a body or a part) puts the whole text in CRLF form; only a text
// without any LF ends its lines at its CRs. Elsewhere a lone CR is content.
enum class LineForm { kCrLf, kBareLf, kCrOnly };

LineForm LineFormOf(const char* bytes, uint32_t length)
{
    if (bytes == nullptr) {
        return LineForm::kCrLf;
    }
    const char* end = bytes + length;
    bool anyLf = false;
    for (const char* lf = static_cast<const char*>(memchr(bytes, '\n', length)); lf != nullptr;
         lf = static_cast<const char*>(memchr(lf + 1, '\n', static_cast<size_t>(end - lf - 1)))) {
        if (lf == bytes || lf[-1] != '\r') {
            return LineForm::kBareLf;
        }
        anyLf = true;
    }
    return !anyLf && memchr(bytes, '\r', length) != nullptr ? LineForm::kCrOnly : LineForm::kCrLf;
}

// Whether byte i ends a line without its CR LF pair: a bare LF, or a CR in
// a text of CR-only lines.
bool EndsLineAlone(const char* bytes, uint32_t i, LineForm form)
{
    return form == LineForm::kCrOnly ? bytes[i] == '\r' : bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r');
}

// The text with every line ending as CR LF (length in and out), or null
// without memory or beyond the length range.
char* CopyWithCrLf(const char* bytes, uint32_t& length, LineForm form)
{
    uint64_t alone = 0;
    for (uint32_t i = 0; i < length; ++i) {
        alone += EndsLineAlone(bytes, i, form) ? 1 : 0;
    }
    if (length + alone >= UINT32_MAX) {
        return nullptr;
    }
    char* copy = static_cast<char*>(malloc(length + alone + 1));
    if (copy == nullptr) {
        return nullptr;
    }
    uint32_t out = 0;
    for (uint32_t i = 0; i < length; ++i) {
        const bool completed = EndsLineAlone(bytes, i, form);
        if (completed && bytes[i] == '\n') {
            copy[out++] = '\r';
        }
        copy[out++] = bytes[i];
        if (completed && bytes[i] == '\r') {
            copy[out++] = '\n';
        }
    }
    copy[out] = '\0';
    length = out;
    return copy;
}

// The length of the line end at pos when the line that starts there is
// empty, else 0.
uint32_t EmptyLineAt(const char* bytes, uint32_t length, uint32_t pos, LineForm form)
{
    if (form == LineForm::kCrOnly) {
        return bytes[pos] == '\r' ? 1 : 0;
    }
    if (bytes[pos] == '\n') {
        return 1;
    }
    return bytes[pos] == '\r' && pos + 1 < length && bytes[pos + 1] == '\n' ? 2 : 0;
}

// HeaderBlockLength of a text whose line form is known.
uint32_t HeaderLengthIn(const char* bytes, uint32_t n, LineForm form)
{
    const char lineEnd = form == LineForm::kCrOnly ? '\r' : '\n';
    for (uint32_t lineStart = 0; lineStart < n;) {
        if (const uint32_t blank = EmptyLineAt(bytes, n, lineStart, form)) {
            return lineStart + blank;
        }
        const char* next = static_cast<const char*>(memchr(bytes + lineStart, lineEnd, n - lineStart));
        if (next == nullptr) {
            break;
        }
        lineStart = static_cast<uint32_t>(next - bytes) + 1;
    }
    return 0;
}

// Entity storage comes from malloc: a text adopted from the POP3 client is
// malloc'ed there and freed here.
char* CopyBytes(const char* bytes, uint32_t length)
{
    char* copy = static_cast<char*>(malloc(length + 1));
    if (copy != nullptr) {
        memcpy(copy, bytes, length);
        copy[length] = '\0';
    }
    return copy;
}

}  // namespace

void MimeEntity::Init()
{
    text = nullptr;
    preview = nullptr;
    previewLength = 0;
    buffer = nullptr;
    length = 0;
    headerLength = 0;
    localCode = 257;
    boundary = nullptr;
    parts = nullptr;
    partCount = 0;
    partsParsed = 0;
    error = 0;
    detectedCharset.Empty();
    conversionFailure = 0;
}

void MimeEntity::FreeParts()
{
    free(boundary);
    for (uint32_t i = 0; i < partCount; ++i) {
        parts[i]->Free();
        delete parts[i];
    }
    delete[] parts;
    boundary = nullptr;
    parts = nullptr;
    partCount = 0;
    partsParsed = 0;
}

void MimeEntity::Free()
{
    free(buffer);
    free(preview);
    FreeParts();
    detectedCharset.Empty();
    buffer = nullptr;
    preview = nullptr;
    text = nullptr;
    length = 0;
}

bool MimeEntity::SetText(const char* bytes, uint32_t n, int32_t code)
{
    if (n == 0 && bytes != nullptr) {
        n = static_cast<uint32_t>(strlen(bytes));
    }
    char* copy = CopyBytes(bytes != nullptr ? bytes : "", n);
    if (copy == nullptr) {
        error = 1;
        return false;
    }
    return AdoptText(copy, 0, n, code);
}

bool MimeEntity::AdoptText(char* heapText, uint32_t start, uint32_t n, int32_t code)
{
    HoldText(heapText, start, n, code, false);
    return true;
}

void MimeEntity::HoldText(char* heapText, uint32_t start, uint32_t n, int32_t code, bool inCrLfForm)
{
    FreeParts();  // parts of an earlier text
    free(buffer);
    buffer = heapText;
    text = heapText + start;
    if (n == 0) {
        n = static_cast<uint32_t>(strlen(text));
    }
    buffer[start + n] = '\0';
    // Without memory for the CRLF form the text is kept as it stands.
    const LineForm form = inCrLfForm ? LineForm::kCrLf : LineFormOf(text, n);
    char* crlf = form != LineForm::kCrLf ? CopyWithCrLf(text, n, form) : nullptr;
    if (crlf != nullptr) {
        free(buffer);
        buffer = crlf;
        text = crlf;
    }
    length = n;
    localCode = code;
    error = 0;
    headerLength = HeaderLengthIn(text, n, crlf != nullptr ? LineForm::kCrLf : form);
}

bool MimeEntity::SetPreview(const char* bytes, uint32_t n)
{
    if (bytes == nullptr) {
        return false;
    }
    if (n > kMaxPreview) {
        n = kMaxPreview;
    }
    char* copy = CopyBytes(bytes, n);
    if (copy == nullptr) {
        error = 1;
        return false;
    }
    free(preview);
    preview = copy;
    previewLength = n;
    return true;
}

const char* MimeEntity::GetBodyStart() const { return text != nullptr ? text + headerLength : nullptr; }

bool MimeEntity::AppendRawText(ByteBuffer& out) const
{
    return text == nullptr || length == 0 || out.Append(text, length);
}

bool MimeEntity::GetRawHeader(const char* name, ByteBuffer& out, uint32_t* position)
{
    if (text == nullptr) {
        error = 2;
        return false;
    }
    error = 0;
    if (name == nullptr || *name == '\0') {
        return false;
    }
    HBasicString<0, char> key(name);
    if (key.GetLastByte() != ':') {
        key.AppendChar(':');
    }
    uint32_t from = position != nullptr ? *position : 0;
    int64_t at = FindNoCase(text, headerLength, from, key.GetText());
    while (at > 0 && text[at - 1] != '\n') {
        at = FindNoCase(text, headerLength, static_cast<uint32_t>(at) + 1, key.GetText());
    }
    if (at < 0) {
        return false;
    }
    uint32_t start = static_cast<uint32_t>(at) + static_cast<uint32_t>(key.GetLength());
    while (start < headerLength && IsBlank(text[start])) {
        ++start;
    }
    uint32_t end = start;
    for (; end < headerLength; ++end) {
        if (text[end] != '\r' && text[end] != '\n') {
            continue;
        }
        uint32_t next = end + (text[end] == '\r' && end + 1 < headerLength && text[end + 1] == '\n' ? 2 : 1);
        if (next >= headerLength || !IsBlank(text[next])) {
            break;
        }
    }
    if (end > start && !out.Append(text + start, end - start)) {
        error = 1;
        return false;
    }
    out.Terminate();
    if (position != nullptr) {
        *position = start;
    }
    return true;
}

bool MimeEntity::GetHeader(const char* name, ByteBuffer& out, uint32_t* position)
{
    HByteBuffer raw;
    bool found = GetRawHeader(name, raw, position);
    if (found && !DecodeHeaderValue(out, name, TextOf(raw), raw.length, &conversionFailure)) {
        error = 1;
        found = false;
    }
    return found;
}

bool MimeEntity::DecodeText(ByteBuffer& out, bool drop, const char* bytes, uint32_t n)
{
    return DecodeHeaderText(out, drop, bytes, n, &conversionFailure);
}

bool MimeEntity::GetBody(ByteBuffer& out, bool convert, const char* charset)
{
    if (text == nullptr) {
        error = 2;
        return false;
    }
    HBasicString<0, char> declared;
    if (charset != nullptr && *charset != '\0') {
        declared = charset;
    } else {
        HByteBuffer contentType;
        if (GetHeader("Content-Type", contentType, nullptr)) {
            const char* value = TextOf(contentType);
            int64_t at = FindNoCase(value, contentType.length, 0, "charset=");
            if (at >= 0) {
                const char* p = value + at + 8;
                const char* end = p;
                if (*p == '"') {
                    HByteBuffer quoted;
                    MimeParameters::ReadQuotedString(p, value + contentType.length, quoted, nullptr);
                    declared = HBasicString<0, char>(TextOf(quoted), static_cast<int>(quoted.length));
                } else {
                    while (isalnum(static_cast<unsigned char>(*end)) || *end == '-' || *end == '_') {
                        ++end;
                    }
                    declared = HBasicString<0, char>(p, static_cast<int>(end - p));
                }
            }
        }
    }
    enum { kNone, kBase64, kQuotedPrintable } encoding = kNone;
    HByteBuffer transfer;
    if (GetHeader("Content-Transfer-Encoding", transfer, nullptr)) {
        const char* value = TextOf(transfer);
        if (FindNoCase(value, transfer.length, 0, "7bit") >= 0 || FindNoCase(value, transfer.length, 0, "8bit") >= 0) {
            encoding = kNone;
        } else if (FindNoCase(value, transfer.length, 0, "base64") >= 0) {
            encoding = kBase64;
        } else if (FindNoCase(value, transfer.length, 0, "quoted-printable") >= 0) {
            encoding = kQuotedPrintable;
        }
    }

    const char* body = text + headerLength;
    uint32_t bodyLength = length - headerLength;
    if (encoding != kBase64 && bodyLength > 0 && body[bodyLength - 1] == '\n') {
        bodyLength -= bodyLength >= 2 && body[bodyLength - 2] == '\r' ? 2 : 1;
    }
    HByteBuffer decoded;
    bool ok = true;
    if (bodyLength > 0) {
        if (encoding == kBase64) {
            ok = Base64Decode(decoded, body, bodyLength);
        } else if (encoding == kQuotedPrintable) {
            ok = QuotedPrintableDecode(decoded, body, bodyLength);
        } else {
            ok = decoded.Append(body, bodyLength);
        }
        ok = ok && decoded.error != 1;
    }
    const char* bytes = TextOf(decoded);
    if (ok && convert) {
        if (declared.IsEmpty() && decoded.length > 0) {
            HBasicString<> detected;
            DetectCharset(detected, bytes, static_cast<int>(decoded.length));
            if (!detected.IsEmpty()) {
                detectedCharset = HBasicString<0, char>(detected.GetText(), detected.GetLength());
                declared = detectedCharset;
            }
        }
        ok = ConvertToUtf8(out, declared.GetText(), bytes, decoded.length, &conversionFailure);
    } else if (ok && decoded.length > 0) {
        ok = out.Append(bytes, decoded.length);
    }
    if (!ok) {
        error = 1;
        return false;
    }
    out.Terminate();
    return true;
}

// The boundary comes from the raw header: it is never an encoded word, and
// its alphabet holds "=?", which the header decoder would cut away.
bool MimeEntity::ReadBoundary()
{
    HByteBuffer contentType;
    bool multipart = GetRawHeader("Content-Type", contentType, nullptr) &&
                     FindNoCase(TextOf(contentType), contentType.length, 0, "multipart/") >= 0;
    HBasicString<0, char> value = multipart ? ExtractBoundary(TextOf(contentType), contentType.length) : HBasicString<0, char>();
    if (value.IsEmpty()) {
        return false;
    }
    HBasicString<0, char> marker;
    marker.Format("--%s", value.GetText());
    boundary = CopyBytes(marker.GetText(), static_cast<uint32_t>(marker.GetLength()));
    if (boundary == nullptr) {
        error = 1;
    }
    return boundary != nullptr;
}

bool MimeEntity::AddPart(const char* begin, const char* end)
{
    MimeEntity* child = new (std::nothrow) MimeEntity;
    if (child == nullptr) {
        return false;
    }
    child->Init();
    // The part is a range of this text, which is already in CRLF form: a
    // lone CR in a part without LF is content, not a line end.
    const uint32_t n = static_cast<uint32_t>(end - begin);
    char* copy = CopyBytes(begin, n);
    if (copy == nullptr) {
        delete child;
        return false;
    }
    child->HoldText(copy, 0, n, localCode, true);
    MimeEntity** grown = new (std::nothrow) MimeEntity*[partCount + 1];
    if (grown == nullptr) {
        child->Free();
        delete child;
        return false;
    }
    for (uint32_t i = 0; i < partCount; ++i) {
        grown[i] = parts[i];
    }
    grown[partCount] = child;
    delete[] parts;
    parts = grown;
    ++partCount;
    return true;
}

void MimeEntity::ParseParts()
{
    HBasicString<0, char> marker;
    marker.Format("\r\n%s", boundary);
    uint32_t scan = headerLength >= 2 ? headerLength - 2 : 0;
    Delimiter delimiter;
    if (!FindDelimiter(text, length, scan, marker, delimiter)) {
        return;
    }
    while (!delimiter.closing && partCount < kMaxParts) {
        uint32_t partStart = delimiter.end;
        uint32_t searchFrom = SkipNestedMultipart(text, length, partStart);
        // From the line break that ends the delimiter line, so that a
        // delimiter right behind it (an empty part) is found.
        if (searchFrom == partStart) {
            searchFrom = partStart - 2;
        }
        Delimiter next;
        if (!FindDelimiter(text, length, searchFrom, marker, next)) {
            // A message cut off before its closing delimiter keeps its last part.
            if (partStart < length) {
                AddPart(text + partStart, text + length);
            }
            return;
        }
        // The part keeps the line break before "--".
        uint32_t partEnd = next.start + 2;
        // Two delimiter lines in a row hold no part; the parts behind them count.
        if (partEnd > partStart) {
            AddPart(text + partStart, text + partEnd);
        }
        delimiter = next;
    }
}

uint32_t MimeEntity::GetParts()
{
    if (text == nullptr) {
        error = 2;
        return 0;
    }
    if (partsParsed) {
        return partCount;
    }
    partsParsed = 1;
    if (ReadBoundary()) {
        ParseParts();
    }
    return partCount;
}

bool MimeEntity::GetPart(uint32_t index, MimeEntity** out)
{
    if (index >= GetParts()) {
        return false;
    }
    *out = parts[index];
    return true;
}

bool MimeEntity::GetHeaderParameter(const char* header, const char* name, ByteBuffer& out, uint32_t* position)
{
    HByteBuffer raw;
    bool found = GetRawHeader(header, raw, position) &&
                 MimeParameters::DecodeParameter(header, TextOf(raw), name, out, &conversionFailure);
    return found;
}

bool MimeEntity::GetParameterRaw(const char* header, const char* name, ByteBuffer& out, uint32_t* position)
{
    HByteBuffer raw;
    bool found = GetRawHeader(header, raw, position) && MimeParameters::GetParameterValue(TextOf(raw), name, out);
    return found;
}

namespace {

void ReadEntity(MimeEntity& entity, int depth)
{
    static const char* const kHeaders[] = {"Subject", "From", "To", "Cc", "Date", "Content-Type", "Content-Disposition"};
    HByteBuffer scratch;
    for (const char* header : kHeaders) {
        uint32_t position = 0;
        while (entity.GetHeader(header, scratch, &position)) {
            scratch.Clear();
        }
    }
    entity.GetHeaderParameter("Content-Disposition", "filename", scratch, nullptr);
    scratch.Clear();
    entity.GetHeaderParameter("Content-Type", "name", scratch, nullptr);
    scratch.Clear();
    entity.GetBody(scratch, true, nullptr);
    if (depth >= MimeEntity::kMaxNesting) {
        return;
    }
    for (uint32_t i = 0; i < entity.GetParts(); ++i) {
        MimeEntity* child = nullptr;
        if (entity.GetPart(i, &child)) {
            ReadEntity(*child, depth + 1);
        }
    }
}

}  // namespace

uint32_t HeaderBlockLength(const char* bytes, uint32_t n)
{
    return bytes != nullptr ? HeaderLengthIn(bytes, n, LineFormOf(bytes, n)) : 0;
}

void ReadWholeMessage(const char* bytes, uint32_t n)
{
    // SetText reads a length of 0 as "up to the zero byte", which an empty
    // message held in memory does not have.
    if (n == 0) {
        return;
    }
    MimeEntity entity;
    entity.Init();
    if (entity.SetText(bytes, n, 257)) {
        ReadEntity(entity, 0);
    }
    entity.Free();
}
