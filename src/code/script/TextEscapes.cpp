// Text escapes (see TextEscapes.h). Each is one pass over the bytes with a
// rule that names the replacement of the bytes at a position; unreplaced
// runs are copied whole.
#include "script/TextEscapes.h"

#include <algorithm>
#include <cstring>

#include "TXTools/UTF8Boundary.h"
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

const char* HtmlTextRule(const char* text, int i, int length, unsigned flags, int* used)
{
    switch (text[i]) {
    case '\r':
        return i + 1 < length && text[i + 1] == '\n' ? "" : nullptr;
    case '\xC2':
        return HasBytesAt(text, i, length, "\xC2\xA0", used) ? "&nbsp;" : nullptr;
    case '&':
        return (flags & kEscapeAmp) != 0 ? "&amp;" : nullptr;
    case '\'':
        return (flags & kEscapeApos) != 0 ? "&#39;" : nullptr;
    default:
        return MarkupReference(text[i]);
    }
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

void EscapeHtmlText(const char* text, int length, unsigned flags, HBasicString<>& out)
{
    out = Escaped(text, length, HtmlTextRule, flags);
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
