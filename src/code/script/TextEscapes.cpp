// Text escapes (see TextEscapes.h). Each is one pass over the bytes with a
// rule that names the replacement of the bytes at a position; unreplaced
// runs are copied whole. The HTML text escape, which every embedded value
// of a page goes through, has its own pass by a byte table into a caller's
// buffer instead.
#include "script/TextEscapes.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "TXTools/strings/UTF8Boundary.h"
#include "script/TextEncodings.h"

namespace {

// The replacement of the bytes at text[i], nullptr to copy the byte; *used
// is the number of bytes replaced (preset to 1); flags select optional
// replacements of a rule.
using HEscapeRule = const char* (*)(const char* text, int i, int length, unsigned flags, int* used);

HBasicString<> Escaped(const char* text, int length, HEscapeRule rule, unsigned flags = 0)
{
    HBasicString<> out(length + 1);
    int runStart = 0;
    for (int i = 0; i < length;) {
        int used = 1;
        const char* replacement = rule(text, i, length, flags, &used);
        if (replacement == nullptr) {
            ++i;
            continue;
        }
        out.Append(text + runStart, i - runStart);
        out.Append(replacement);
        i += used;
        runStart = i;
    }
    out.Append(text + runStart, length - runStart);
    return out;
}

bool HasBytesAt(const char* text, int i, int length, const char* bytes, int* used)
{
    const int count = static_cast<int>(std::strlen(bytes));
    if (length - i < count || std::memcmp(text + i, bytes, count) != 0)
        return false;
    *used = count;
    return true;
}

const char* JavaScriptRule(const char* text, int i, int length, unsigned, int* used)
{
    switch (text[i]) {
    case '\\':
        return "\\\\";
    case '\r':
        return "";
    case '\n':
        return "\\n";
    case '"':
        return "\\\"";
    case '\'':
        return "\\'";
    case '<':
        return "\\x3C";
    case '/':
        return "\\u002f";
    case '>':
        return "\\u003e";
    case '&':
        return "\\u0026";
    case '\xE2':
        if (HasBytesAt(text, i, length, "\xE2\x80\xA8", used))
            return "\\u2028";
        if (HasBytesAt(text, i, length, "\xE2\x80\xA9", used))
            return "\\u2029";
        return nullptr;
    default:
        return nullptr;
    }
}

// The references shared by the HTML escapes; nullptr for other bytes.
const char* MarkupReference(char c)
{
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    default:
        return nullptr;
    }
}

const char* HtmlRule(const char* text, int i, int, unsigned, int*)
{
    return text[i] == '\'' ? "&#39;" : MarkupReference(text[i]);
}

// What the HTML text escape does with a byte: copies it, or looks at the
// case (the flags and the next byte decide the ampersand, the apostrophe, a
// CR and the lead byte of U+00A0).
enum HtmlTextByte : uint8_t { kCopy, kAmp, kLess, kGreater, kQuote, kApos, kReturn, kNbspLead };

constexpr std::array<uint8_t, 256> kHtmlTextBytes = [] {
    std::array<uint8_t, 256> bytes{};
    bytes['&'] = kAmp;
    bytes['<'] = kLess;
    bytes['>'] = kGreater;
    bytes['"'] = kQuote;
    bytes['\''] = kApos;
    bytes['\r'] = kReturn;
    bytes[0xC2] = kNbspLead;
    return bytes;
}();

// Each reference padded to 8 bytes, so that one fixed-size copy writes it.
struct HReference {
    char text[8];
    int length;
};
constexpr HReference kAmpReference{"&amp;", 5};
constexpr HReference kLessReference{"&lt;", 4};
constexpr HReference kGreaterReference{"&gt;", 4};
constexpr HReference kQuoteReference{"&quot;", 6};
constexpr HReference kAposReference{"&#39;", 5};
constexpr HReference kNbspReference{"&nbsp;", 6};
constexpr HReference kNoReference{"", 0};

// The reference for the byte at text[i] of kind (not kCopy); null copies the
// byte; *used is the number of bytes replaced.
const HReference* HtmlTextReference(uint8_t kind, const char* text, int i, int length, unsigned flags, int* used)
{
    switch (kind) {
    case kAmp:
        return (flags & kEscapeAmp) != 0 ? &kAmpReference : nullptr;
    case kLess:
        return &kLessReference;
    case kGreater:
        return &kGreaterReference;
    case kQuote:
        return &kQuoteReference;
    case kApos:
        return (flags & kEscapeApos) != 0 ? &kAposReference : nullptr;
    case kReturn:
        return i + 1 < length && text[i + 1] == '\n' ? &kNoReference : nullptr;
    default:
        if (i + 1 < length && text[i + 1] == '\xA0') {
            *used = 2;
            return &kNbspReference;
        }
        return nullptr;
    }
}

bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

const char* XmlAttributeRule(const char* text, int i, int, unsigned, int*)
{
    switch (text[i]) {
    case '\t':
        return "&#x9;";
    case '\n':
        return "&#xA;";
    case '\r':
        return "&#xD;";
    case ' ':
        return "&#x20;";
    default:
        return MarkupReference(text[i]);
    }
}

const char* TextToHtmlRule(const char* text, int i, int length, unsigned, int* used)
{
    if (text[i] == ' ')
        return "&nbsp;";
    if (text[i] == '\n' || HasBytesAt(text, i, length, "\r\n", used))
        return "<BR>\n";
    return MarkupReference(text[i]);
}

const char* JsonRule(const char* text, int i, int, unsigned, int*)
{
    static const char kControls[32][7] = {
        "\\u0000", "\\u0001", "\\u0002", "\\u0003", "\\u0004", "\\u0005", "\\u0006", "\\u0007",
        "\\b",     "\\t",     "\\n",     "\\u000b", "\\f",     "\\r",     "\\u000e", "\\u000f",
        "\\u0010", "\\u0011", "\\u0012", "\\u0013", "\\u0014", "\\u0015", "\\u0016", "\\u0017",
        "\\u0018", "\\u0019", "\\u001a", "\\u001b", "\\u001c", "\\u001d", "\\u001e", "\\u001f"};
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x20)
        return kControls[b];
    switch (b) {
    case '\\':
        return "\\\\";
    case '"':
        return "\\\"";
    case '/':
        return "\\/";
    default:
        return nullptr;
    }
}

const char* BlankRule(const char* text, int i, int, unsigned, int*)
{
    return text[i] == ' ' || text[i] == '\t' ? "_" : nullptr;
}

const char* ControlRule(const char* text, int i, int, unsigned, int*)
{
    const auto b = static_cast<unsigned char>(text[i]);
    return b < 0x20 || b == 0x7F ? "_" : nullptr;
}

HBasicString<> Escaped(const HBasicString<>& text, HEscapeRule rule)
{
    return Escaped(text.GetText(), text.GetLength(), rule);
}

}  // namespace

void EscapeJavaScriptString(HBasicString<>& text)
{
    text = Escaped(text, JavaScriptRule);
}

void EscapeHtml(const HBasicString<>& text, HBasicString<>& out)
{
    out = Escaped(text, HtmlRule);
}

void EscapeHtmlText(const HBasicString<>& text, HBasicString<>& out)
{
    EscapeHtmlText(text.GetText(), text.GetLength(), kEscapeAmp, out);
}

int EscapeHtmlTextPart(const char* text, int length, int& position, unsigned flags, char* out)
{
    // Room for a reference's fixed-size copy, and for the rest of a
    // character (at most three bytes), so that a part ends between characters.
    constexpr int kRestOfCharacter = 3;
    constexpr int kSlack = sizeof(HReference::text) + kRestOfCharacter;
    static_assert(kHtmlEscapePart > 2 * kSlack);
    char* const start = out;
    char* const full = out + kHtmlEscapePart - kSlack;
    int i = position;
    while (i < length && out < full) {
        // The bytes up to the next one to look at go in one copy.
        const int end = std::min(length, i + static_cast<int>(full - out));
        int run = i;
        while (run < end && kHtmlTextBytes[static_cast<unsigned char>(text[run])] == kCopy)
            ++run;
        std::memcpy(out, text + i, static_cast<size_t>(run - i));
        out += run - i;
        i = run;
        if (i == end)
            continue;
        int used = 1;
        const uint8_t kind = kHtmlTextBytes[static_cast<unsigned char>(text[i])];
        const HReference* reference = HtmlTextReference(kind, text, i, length, flags, &used);
        if (reference == nullptr) {
            *out++ = text[i++];
            continue;
        }
        std::memcpy(out, reference->text, sizeof reference->text);
        out += reference->length;
        i += used;
    }
    while (i < length && IsContinuationByte(text[i]) && out < full + kRestOfCharacter)
        *out++ = text[i++];
    position = i;
    return static_cast<int>(out - start);
}

void EscapeHtmlText(const char* text, int length, unsigned flags, HBasicString<>& out)
{
    HBasicString<> escaped(length + 1);
    char part[kHtmlEscapePart];
    for (int position = 0; position < length;)
        escaped.Append(part, EscapeHtmlTextPart(text, length, position, flags, part));
    out = escaped;
}

void EscapeXmlAttribute(HBasicString<>& text)
{
    text = Escaped(text, XmlAttributeRule);
}

void TextToHtml(const HBasicString<>& text, HBasicString<>& out)
{
    out = Escaped(text, TextToHtmlRule);
}

void EscapeJsonText(const char* text, int length, HBasicString<>& out)
{
    out = Escaped(text, length, JsonRule);
}

void ReplaceBlanksWithUnderscore(HBasicString<>& text)
{
    text = Escaped(text, BlankRule);
}

void SanitizeFileName(const HBasicString<>& text, HBasicString<>& out)
{
    out = Escaped(text, ControlRule);
}

namespace {

// The byte length of the first units UTF-16 units of text (whole characters).
int BytesOfUnits(const char* text, int length, int units)
{
    int position = 0;
    while (position < length) {
        int size = GetUTF8SequenceLength(text[position]);
        int needed = size == 4 ? 2 : 1;
        if (units < needed)
            break;
        units -= needed;
        position = std::min(length, position + size);
    }
    return position;
}

int CountUnits(const char* text, int length)
{
    int units = 0;
    for (int position = 0; position < length;) {
        int size = GetUTF8SequenceLength(text[position]);
        units += size == 4 ? 2 : 1;
        position += size;
    }
    return units;
}

} // namespace

void ShortenFileName(HBasicString<>& name, int limit)
{
    const char* text = name.GetText();
    const int length = name.GetLength();
    if (CountUnits(text, length) <= limit)
        return;
    const int dot = name.ReverseFindChar('.');
    if (dot < 0 || dot == length - 1) {
        name.Truncate(BytesOfUnits(text, length, limit));
        return;
    }
    const int extensionUnits = CountUnits(text + dot + 1, length - dot - 1);
    if (extensionUnits + 1 < limit) {
        HBasicString<> shortened(text, BytesOfUnits(text, dot, limit - extensionUnits - 1));
        shortened.Append(text + dot, length - dot);
        name = shortened;
        return;
    }
    name.Remove('.');
    name.Truncate(BytesOfUnits(name.GetText(), name.GetLength(), limit));
}

void CleanFileName(HBasicString<>& text, bool encode, int limit)
{
    HBasicString<> clean;
    SanitizeFileName(text, clean);
    clean.ReplaceChar('/', '_');
    clean.ReplaceChar('\\', '_');
    ShortenFileName(clean, limit);
    if (encode) {
        UrlEncodeBytes(clean.GetText(), clean.GetLength(), text);
        int dot = text.ReverseFind("%2E");
        if (dot >= 0) {
            text.Delete(dot, 3);
            text.InsertChar(dot, '.');
        }
        return;
    }
    clean.Replace("%", "%25");
    clean.Replace("#", "%23");
    clean.ReplaceChar('?', '_');
    clean.ReplaceChar('"', '_');
    text = clean;
}
