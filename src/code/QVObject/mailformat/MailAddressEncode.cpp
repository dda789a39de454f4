// Address scanning keeps positions, not copies: one pass over an entry finds
// its end, the address proper and the display-name part that needs
// encoding; the header form is then spliced from those positions.
#include "QVObject/mailformat/MailAddressEncode.h"

#include <strings.h>

#include <cstring>
#include <memory>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "TXTools/charset/HCharset.h"
#include "TXTools/charset/MailTransferEncoding.h"

namespace {

constexpr uint32_t kMaxWordLength = 75;  // RFC 2047 limit of one encoded word
constexpr int32_t kMaxChunkBytes = 4096;
constexpr const char* kNotifyPrefix = "X-Tarvex-Notify-";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsPrintable(unsigned char c) { return c >= 32 && c <= 126; }

// Bytes of the UTF-8 character that starts with lead (1 for a stray byte).
uint32_t Utf8Length(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    if (lead >= 0xE0) {
        return lead <= 0xEF ? 3 : 1;
    }
    return lead >= 0xC2 && lead <= 0xDF ? 2 : 1;
}

struct EntryScan {
    const char* begin = nullptr;  // first non-blank byte
    const char* end = nullptr;    // behind the last non-blank byte
    const char* next = nullptr;   // the comma behind the entry, or the end
    const char* addressBegin = nullptr;
    const char* addressEnd = nullptr;
    const char* encodeBegin = nullptr;  // display-name part to encode, or null
    const char* encodeEnd = nullptr;
};

// Scans one entry; 0 ok, 3 syntax error, -1 no usable address proper.
int ScanEntry(const char* text, EntryScan& scan)
{
    const char* p = text;
    while (IsBlank(*p)) {
        ++p;
    }
    scan.begin = p;
    bool inQuote = false;
    int commentDepth = 0;
    bool inAngle = false;
    bool sawAt = false;
    const char* lastAt = nullptr;
    const char* angleOpen = nullptr;
    const char* angleClose = nullptr;
    const char* quoteOpen = nullptr;
    const char* quoteClose = nullptr;
    const char* firstWide = nullptr;
    for (; *p != '\0' && !(*p == ',' && !inQuote); ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (!IsPrintable(c) && !IsBlank(*p)) {
            // a line break, even inside quotes, would end the header line
            if (c == '\r' || c == '\n') {
                return kMailAddressSyntax;
            }
            if (c >= 0x80) {
                if (firstWide == nullptr) {
                    firstWide = p;
                }
                // only continuation bytes: a stray lead byte must not hide a line break
                uint32_t n = Utf8Length(c);
                for (uint32_t k = 1; k < n && (static_cast<unsigned char>(p[1]) & 0xC0) == 0x80; ++k) {
                    ++p;
                }
            }
            continue;
        }
        if (*p == '"') {
            inQuote = !inQuote;
            if (inQuote && quoteOpen == nullptr) {
                quoteOpen = p;
            } else if (!inQuote && quoteClose == nullptr) {
                quoteClose = p;
            }
            continue;
        }
        if (inQuote) {
            continue;
        }
        if (*p == '@') {
            sawAt = true;
            lastAt = p;
        } else if (*p == '(' && sawAt) {
            ++commentDepth;
        } else if (*p == ')' && sawAt && commentDepth > 0) {
            --commentDepth;
        } else if (*p == '<' && commentDepth == 0) {
            inAngle = true;
            angleOpen = p;
        } else if (*p == '>' && inAngle) {
            inAngle = false;
            angleClose = p;
        }
    }
    scan.next = p;
    const char* end = p;
    while (end > scan.begin && IsBlank(end[-1])) {
        --end;
    }
    scan.end = end;
    if (end == scan.begin || inQuote || commentDepth > 0 || inAngle) {
        return kMailAddressSyntax;
    }
    if (angleOpen != nullptr && angleClose != nullptr) {
        const char* a = angleOpen + 1;
        while (a < angleClose && IsBlank(*a)) {
            ++a;
        }
        scan.addressBegin = a;
        scan.addressEnd = angleClose;
    } else if (lastAt != nullptr) {
        const char* a = lastAt;
        while (a > scan.begin && !IsBlank(a[-1]) && a[-1] != '<' && a[-1] != ')') {
            --a;
        }
        const char* b = lastAt;
        while (b < end && !IsBlank(*b) && *b != '(' && *b != ',' && *b != '>') {
            ++b;
        }
        scan.addressBegin = a;
        scan.addressEnd = b;
    } else {
        return -1;
    }
    uint32_t addressLength = static_cast<uint32_t>(scan.addressEnd - scan.addressBegin);
    if (addressLength == 0 || addressLength > kMaxAddressLength) {
        return -1;
    }
    // The display-name part to encode: a quoted name with its quotes, or the
    // words of an unquoted name before "<" from the first word holding a
    // non-ASCII character, so the encoded words stand apart from other text.
    if (firstWide != nullptr && angleOpen != nullptr && firstWide < angleOpen) {
        if (quoteOpen != nullptr && quoteClose != nullptr && quoteOpen <= firstWide && firstWide < quoteClose) {
            scan.encodeBegin = quoteOpen;
            scan.encodeEnd = quoteClose + 1;
        } else {
            const char* nameEnd = angleOpen;
            while (nameEnd > scan.begin && IsBlank(nameEnd[-1])) {
                --nameEnd;
            }
            const char* wordStart = firstWide;
            while (wordStart > scan.begin && !IsBlank(wordStart[-1])) {
                --wordStart;
            }
            scan.encodeBegin = wordStart;
            scan.encodeEnd = nameEnd;
        }
    }
    return 0;
}

void SetError(int32_t* error, int32_t code)
{
    if (error != nullptr) {
        *error = code;
    }
}

// Bytes of charset text that one encoded word may hold: whole base64 groups
// within the 75 characters of a word.
int32_t WordByteLimit(const char* charset)
{
    int32_t overhead = static_cast<int32_t>(strlen(charset)) + 7;  // "=?" "?B?" "?="
    int32_t room = static_cast<int32_t>(kMaxWordLength) - overhead;
    return room < 4 ? 3 : room / 4 * 3;
}

// Appends text as encoded words joined by folded line breaks.
bool AppendEncodedWords(ByteBuffer& out, const char* text, uint32_t length, UConverter* converter, const char* charset)
{
    const int32_t limit = WordByteLimit(charset);
    const char* cursor = text;
    uint32_t remaining = length;
    bool first = true;
    while (remaining > 0) {
        HByteBuffer piece;
        if (!ConvertChunk(converter, &piece, limit, &cursor, &remaining) || piece.length == 0) {
            return false;
        }
        bool ok = (first || out.AppendText("\r\n ")) && out.AppendText("=?") && out.AppendText(charset) &&
                  out.AppendText("?B?") && Base64Encode(out, piece.data, piece.length) && out.AppendText("?=");
        if (!ok) {
            return false;
        }
        first = false;
    }
    return true;
}

bool ReplaceWith(ByteBuffer& target, ByteBuffer& source)
{
    int32_t start = target.addressStart;
    int32_t end = target.addressEnd;
    int32_t encoded = target.encoded;
    target.Clear();
    bool ok = source.length == 0 ? target.Append("", 0) : target.Append(source.data, source.length);
    target.addressStart = start;
    target.addressEnd = end;
    target.encoded = encoded;
    return ok && target.Terminate();
}

bool AllPrintable(const char* text, uint32_t length)
{
    for (uint32_t i = 0; i < length; ++i) {
        if (!IsPrintable(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool HasLineBreak(const char* text, uint32_t length)
{
    return text != nullptr && (memchr(text, '\r', length) != nullptr || memchr(text, '\n', length) != nullptr);
}

namespace {

// ICU writes ISO-2022-JP from its Windows table, which differs from JIS X
// 0208 and from the mail readers that follow it at six codes, and fills rows
// JIS X 0208 leaves empty (NEC and IBM extensions). At those six codes: the
// character of JIS X 0208 and the one ICU has there.
constexpr struct {
    UChar standard;
    UChar windows;
} kJisCodeDifferences[] = {{0x301C, 0xFF5E}, {0x2016, 0x2225}, {0x2212, 0xFF0D},
                           {0x00A2, 0xFFE0}, {0x00A3, 0xFFE1}, {0x00AC, 0xFFE2}};

bool IsMailIso2022Jp(UConverter* converter)
{
    UErrorCode status = U_ZERO_ERROR;
    const char* name = ucnv_getName(converter, &status);
    return U_SUCCESS(status) && strcmp(name, kMailIso2022JpConverter) == 0;
}

// Puts for each JIS X 0208 character the one ICU writes at its code; false
// for a character that a reader would read back as another, and for one ICU
// would leave out unasked (the default-ignorable ones: soft hyphen, zero
// width space, variation selectors and the like).
bool ToIcuJisCharacters(icu::UnicodeString& text)
{
    for (int32_t at = 0; at < text.length(); ++at) {
        if (u_hasBinaryProperty(text[at], UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) {
            return false;
        }
        for (const auto& pair : kJisCodeDifferences) {
            if (text[at] == pair.windows) {
                return false;
            }
            if (text[at] == pair.standard) {
                text.setCharAt(at, pair.windows);
                break;
            }
        }
    }
    return true;
}

// Whether ISO-2022-JP bytes are 7-bit and their two-byte codes lie in the
// rows of JIS X 0208 (1 to 8 and 16 to 84).
bool InJisX0208Rows(const char* bytes, int32_t length)
{
    bool twoByte = false;
    for (int32_t at = 0; at < length; ++at) {
        const unsigned char c = static_cast<unsigned char>(bytes[at]);
        if (c >= 0x80) {
            return false;
        }
        if (c == 0x1B) {  // ESC ( B, ESC ( J, ESC $ B: three bytes each
            twoByte = at + 1 < length && bytes[at + 1] == '$';
            at += 2;
        } else if (twoByte) {
            const int row = c - 0x20;
            if (row < 1 || (row >= 9 && row <= 15) || row > 84) {
                return false;
            }
            ++at;
        }
    }
    return true;
}

// Printable ASCII folded before blanks into lines of about 75 characters.
bool AppendFolded(ByteBuffer& out, const char* text, uint32_t length)
{
    const uint32_t kLine = 75;
    uint32_t start = 0;
    while (length - start > kLine) {
        uint32_t split = 0;
        for (uint32_t i = start + kLine; i > start; --i) {
            if (text[i - 1 + 0] == ' ' && i - 1 > start) {
                split = i - 1;
                break;
            }
        }
        if (split == 0) {
            for (uint32_t i = start + kLine; i < length; ++i) {
                if (text[i] == ' ') {
                    split = i;
                    break;
                }
            }
        }
        if (split == 0) {
            break;
        }
        if (!out.Append(text + start, split - start) || !out.AppendText("\r\n")) {
            return false;
        }
        start = split;  // the next line begins with the blank
    }
    return out.Append(text + start, length - start);
}

}  // namespace

bool ConvertChunk(UConverter* converter, ByteBuffer* out, int32_t limit, const char** cursor, uint32_t* remaining)
{
    const char* text = *cursor;
    uint32_t available = *remaining;
    if (limit > kMaxChunkBytes) {
        limit = kMaxChunkBytes;
    }
    // Character boundaries of the text, as far as a chunk can reach.
    auto prefixEnd = [&](uint32_t characters) {
        uint32_t at = 0;
        for (uint32_t i = 0; i < characters && at < available; ++i) {
            at += Utf8Length(static_cast<unsigned char>(text[at]));
        }
        return at > available ? available : at;
    };
    if (converter == nullptr) {
        uint32_t take = available;
        if (limit >= 0 && take > static_cast<uint32_t>(limit)) {
            take = static_cast<uint32_t>(limit);
            while (take > 0 && (static_cast<unsigned char>(text[take]) & 0xC0) == 0x80) {
                --take;
            }
        }
        if (out != nullptr && take > 0 && !out->Append(text, take)) {
            return false;
        }
        *cursor += take;
        *remaining -= take;
        return true;
    }
    // Converts the first n bytes whole (from the initial state, flushed back
    // to it); the converted size, or -1 when a character cannot be written.
    const bool plainJis = IsMailIso2022Jp(converter);
    auto convert = [&](uint32_t n, HBasicString<0, char>* bytes) -> int64_t {
        ucnv_resetFromUnicode(converter);
        UErrorCode status = U_ZERO_ERROR;
        ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        HBasicString<> utf8(text, static_cast<int>(n));
        icu::UnicodeString unicode = utf8.ToUnicode();
        if (plainJis && !ToIcuJisCharacters(unicode)) {
            return -1;
        }
        int32_t capacity = unicode.length() * 8 + 16;
        std::unique_ptr<char[]> target(new char[static_cast<size_t>(capacity)]);
        status = U_ZERO_ERROR;
        int32_t written = ucnv_fromUChars(converter, target.get(), capacity, unicode.getBuffer(), unicode.length(), &status);
        if ((U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) ||
            (plainJis && !InJisX0208Rows(target.get(), written))) {
            return -1;
        }
        if (bytes != nullptr) {
            *bytes = HBasicString<0, char>(target.get(), written);
        }
        return written;
    };
    uint32_t take = available;
    if (limit >= 0) {
        // The longest whole-character prefix whose output fits the limit.
        uint32_t low = 0;
        uint32_t high = static_cast<uint32_t>(limit) + 1;  // at least one byte per character
        while (low < high) {
            uint32_t mid = (low + high + 1) / 2;
            uint32_t n = prefixEnd(mid);
            int64_t size = convert(n, nullptr);
            if (size >= 0 && size <= limit && (mid == 1 || n > prefixEnd(mid - 1))) {
                low = mid;
            } else if (size < 0 && mid == 1) {
                return false;
            } else {
                high = mid - 1;
            }
        }
        take = prefixEnd(low);
        if (take == 0 && available > 0) {
            return false;  // a character that cannot be written, or none fits
        }
    }
    HBasicString<0, char> bytes;
    if (convert(take, &bytes) < 0) {
        return false;
    }
    if (out != nullptr && !bytes.IsEmpty() && !out->Append(bytes.GetText(), static_cast<uint32_t>(bytes.GetLength()))) {
        return false;
    }
    *cursor += take;
    *remaining -= take;
    return true;
}

bool ParseAddress(ByteBuffer& entry, const char** cursor, int32_t* error)
{
    SetError(error, 0);
    EntryScan scan;
    int result = ScanEntry(*cursor, scan);
    if (scan.next != nullptr) {
        *cursor = scan.next;
    }
    if (result == kMailAddressSyntax) {
        SetError(error, kMailAddressSyntax);
        return false;
    }
    if (result != 0) {
        return false;
    }
    entry.Clear();
    if (!entry.Append(scan.begin, static_cast<uint32_t>(scan.end - scan.begin)) || !entry.Terminate()) {
        return false;
    }
    entry.addressStart = static_cast<int32_t>(scan.addressBegin - scan.begin);
    entry.addressEnd = static_cast<int32_t>(scan.addressEnd - scan.begin);
    return true;
}

bool ParseAndEncodeAddress(ByteBuffer& entry, const char** cursor, UConverter* converter, const char* charset,
                           int32_t* error)
{
    SetError(error, 0);
    EntryScan scan;
    int result = ScanEntry(*cursor, scan);
    if (scan.next != nullptr) {
        *cursor = scan.next;
    }
    if (result != 0) {
        SetError(error, result == kMailAddressSyntax ? kMailAddressSyntax : 0);
        return false;
    }
    HByteBuffer form;
    bool ok = true;
    const char* copyFrom = scan.begin;
    int32_t shift = 0;
    if (scan.encodeBegin != nullptr) {
        ok = form.Append(scan.begin, static_cast<uint32_t>(scan.encodeBegin - scan.begin)) &&
             AppendEncodedWords(form, scan.encodeBegin, static_cast<uint32_t>(scan.encodeEnd - scan.encodeBegin),
                                converter, charset);
        if (!ok) {
            SetError(error, kMailEncodeFailed);
            return false;
        }
        copyFrom = scan.encodeEnd;
        shift = static_cast<int32_t>(form.length) - static_cast<int32_t>(scan.encodeEnd - scan.begin);
    }
    ok = form.Append(copyFrom, static_cast<uint32_t>(scan.end - copyFrom));
    entry.addressStart = static_cast<int32_t>(scan.addressBegin - scan.begin) + (scan.addressBegin >= copyFrom ? shift : 0);
    entry.addressEnd = static_cast<int32_t>(scan.addressEnd - scan.begin) + (scan.addressBegin >= copyFrom ? shift : 0);
    return ok && ReplaceWith(entry, form);
}

bool EncodeAddressBuffer(ByteBuffer& entry, UConverter* converter, const char* charset, int32_t* error)
{
    SetError(error, 0);
    if (entry.encoded == 1) {
        return true;
    }
    HBasicString<0, char> text(entry.Text() != nullptr ? entry.Text() : "", static_cast<int>(entry.length));
    const char* cursor = text.GetText();
    if (!ParseAndEncodeAddress(entry, &cursor, converter, charset, error)) {
        return false;
    }
    entry.encoded = 1;
    return true;
}

bool EncodeAddressList(ByteBuffer** list, uint32_t count, UConverter* converter, const char* charset,
                       int32_t* error)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (list[i] != nullptr && !EncodeAddressBuffer(*list[i], converter, charset, error)) {
            return false;
        }
    }
    return true;
}

bool EncodeHeaderText(ByteBuffer* header, UConverter* converter, const char* charset, int32_t* error)
{
    if (header == nullptr) {
        SetError(error, kMailAddressSyntax);
        return false;
    }
    SetError(error, 0);
    if (header->length == 0) {
        return true;
    }
    HByteBuffer form;
    const char* text = header->Text();
    bool ok = AllPrintable(text, header->length) ? AppendFolded(form, text, header->length)
                                                   : AppendEncodedWords(form, text, header->length, converter, charset);
    if (!ok || !ReplaceWith(*header, form)) {
        SetError(error, kMailEncodeFailed);
        return false;
    }
    return true;
}

bool EncodeExtraHeaders(ByteBuffer& headers, UConverter* converter, const char* charset, int32_t* error)
{
    SetError(error, 0);
    HByteBuffer result;
    const char* p = headers.Text();
    const char* end = p + headers.length;
    while (p != nullptr && p < end) {
        const char* entryEnd = static_cast<const char*>(memchr(p, '\0', static_cast<size_t>(end - p)));
        if (entryEnd == nullptr) {
            entryEnd = end;
        }
        // the notify values and every name go out as they are: a line break
        // there would start a header line of the caller's choosing
        if (HasLineBreak(p, static_cast<uint32_t>(entryEnd - p))) {
            SetError(error, kMailAddressSyntax);
            return false;
        }
        const char* blank = static_cast<const char*>(memchr(p, ' ', static_cast<size_t>(entryEnd - p)));
        const char* value = blank != nullptr ? blank + 1 : entryEnd;
        bool ok = result.Append(p, static_cast<uint32_t>(value - p));
        if (ok && value < entryEnd) {
            HByteBuffer encoded;
            ok = encoded.Append(value, static_cast<uint32_t>(entryEnd - value));
            if (ok && strncasecmp(p, kNotifyPrefix, strlen(kNotifyPrefix)) != 0) {
                ok = EncodeHeaderText(&encoded, converter, charset, error);
            }
            ok = ok && result.Append(encoded.data, encoded.length);
        }
        if (!ok || !result.Append("", 1)) {
            SetError(error, kMailEncodeFailed);
            return false;
        }
        p = entryEnd + 1;
    }
    if (result.length > 0) {
        result.Shrink(1);  // no separator behind the last entry
    }
    if (headers.length > 0 && headers.data[headers.length - 1] == '\0') {
        result.Append("", 1);
    }
    return ReplaceWith(headers, result);
}

int32_t ParseAddressList(const char* text, HStringList& list, bool whole, bool unique)
{
    if (text == nullptr) {
        return 0;
    }
    int32_t added = 0;
    const char* cursor = text;
    while (*cursor != '\0') {
        while (IsBlank(*cursor)) {
            ++cursor;
        }
        if (*cursor == '\0') {
            break;
        }
        HByteBuffer entry;
        int32_t error = 0;
        const char* before = cursor;
        bool parsed = ParseAddress(entry, &cursor, &error);
        if (parsed) {
            if (whole) {
                list.AddTail(entry.Text(), static_cast<int32_t>(entry.length));
                ++added;
            } else {
                const char* address = entry.Text() + entry.addressStart;
                int32_t length = entry.addressEnd - entry.addressStart;
                HBasicString<> proper(address, length);
                if (!unique || list.Find(proper) == nullptr) {
                    list.AddTail(address, length);
                    ++added;
                }
            }
        } else if (error == 0 && !whole) {
            return -1;  // an entry without an address proper
        }
        if (cursor == before) {
            ++cursor;
        }
        if (*cursor == ',') {
            ++cursor;
        }
    }
    return added;
}
