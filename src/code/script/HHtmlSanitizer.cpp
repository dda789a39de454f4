// The HTML sanitizer (see HHtmlSanitizer.h). The lists below are the whole
// policy; everything not named on them is refused.
#include "script/HHtmlSanitizer.h"

#include <cstring>

#include "TXTools/strings/HexDigits.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

constexpr const char* kAllowedSchemes[] = {
    "file:", "ftp:", "gopher:", "http:", "https:", "irc:", "mailto:",
    "news:", "nntp:", "telnet:", "webcal:", "xmpp:", "callto:", "wais:",
};
constexpr const char* kBlockedSchemes[] = {
    "about:", "chrome:", "data:", "disk:", "hcp:", "help:", "javascript:", "livescript:",
    "lynxcgi:", "lynxexec:", "ms-help:", "ms-its:", "mhtml:", "mocha:", "opera:", "res:",
    "resource:", "shell:", "vbscript:", "view-source:", "vnd.ms.radio:", "wysiwyg:",
};
constexpr const char* kAllowedElements[] = {
    "A", "ABBR", "ACRONYM", "ADDRESS", "B", "BDO", "BIG", "BLOCKQUOTE", "BR", "CAPTION",
    "CENTER", "CITE", "CODE", "COL", "COLGROUP", "DD", "DEL", "DFN", "DIR", "DIV",
    "DL", "DT", "EM", "FIELDSET", "FONT", "H1", "H2", "H3", "H4", "H5",
    "H6", "HR", "IMG", "I", "INS", "KBD", "LEGEND", "LI", "MENU", "NOBR",
    "NOSCRIPT", "OL", "P", "PRE", "Q", "RB", "RP", "RT", "RUBY", "S",
    "SAMP", "SMALL", "SPAN", "STRIKE", "STRONG", "SUB", "SUP", "TABLE", "TBODY", "TD",
    "TFOOT", "TH", "THEAD", "TR", "TT", "U", "UL", "VAR", "WBR", "ARTICLE",
    "ASIDE", "BDI", "FIGCAPTION", "FIGURE", "FOOTER", "HEADER", "MARK", "METER", "NAV", "PROGRESS",
    "RTC", "SECTION", "TIME",
};
constexpr const char* kVoidElements[] = {
    "AREA", "BASE", "BR", "COL", "COMMAND", "EMBED", "HR", "IMG", "INPUT", "KEYGEN",
    "LINK", "META", "PARAM", "SOURCE", "TRACK", "WBR", "ISINDEX", "BGSOUND", "FRAME",
};
constexpr const char* kOptionalEndElements[] = {
    "COLGROUP", "DD", "DT", "LI", "P", "TBODY", "TD", "TFOOT", "TH", "THEAD", "TR",
};
constexpr const char* kUrlAttributes[] = {
    "background", "href", "usemap", "action", "src", "classid", "codebase", "data", "longdesc",
    "cite", "profile", "dynsrc", "lowsrc", "poster", "formaction", "manifest", "srcset",
};
constexpr const char* kWrapperElements[] = {"HTML", "BODY", "FORM", "BASEFONT", "MAIN"};
constexpr const char* kRefusedAttributes[] = {"dynsrc", "id", "name", "srcdoc"};
// Style words that run script, load resources or take the text out of its box.
constexpr const char* kRefusedStyleWords[] = {
    "absolute", "behavior", "behaviour", "content", "expression", "fixed", "include-source", "moz-binding", "url",
    "@import",
};
// CSS functions besides url() that load an image or a URL given as a string
// (the vendor-prefixed forms end in the same names).
constexpr const char* kUrlFunctions[] = {"image-set", "image", "cross-fade", "element", "src"};

template <size_t N>
bool InListNoCase(const HBasicString<>& name, const char* const (&list)[N])
{
    for (const char* entry : list)
        if (name.CompareNoCase(entry) == 0)
            return true;
    return false;
}

template <size_t N>
bool ContainsAny(const HBasicString<>& text, const char* const (&list)[N])
{
    for (const char* entry : list)
        if (text.Find(entry) >= 0)
            return true;
    return false;
}

bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsWordChar(char c)
{
    return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_';
}

// Wrappers, and the prefixed elements word processors insert (o:p, v:shape):
// one of o, v, w, x, p, a ":" and a word character anywhere in the name.
bool IsIgnoredElement(const HBasicString<>& name)
{
    if (InListNoCase(name, kWrapperElements))
        return true;
    const char* text = name.GetText();
    for (int i = 1; i + 1 < name.GetLength(); ++i)
        if (text[i] == ':' && std::strchr("ovwxpOVWXP", text[i - 1]) && IsWordChar(text[i + 1]))
            return true;
    return false;
}

// "<" that cannot start markup becomes "&lt;", so that the tokenizer takes it
// as text; a "<" at the very end stays (and fails as a tag without a name).
HBasicString<> EscapeStrayLessThan(const char* text)
{
    HBasicString<> out;
    const char* run = text;
    for (const char* p = text; *p; ++p) {
        const char next = p[1];
        if (*p == '<' && next != 0 && !IsAsciiLetter(next) && !std::strchr("/!?%", next)) {
            out.Append(run, static_cast<int>(p - run));
            out += "&lt;";
            run = p + 1;
        }
    }
    out.Append(run, -1);
    return out;
}

// Appends the character of a numeric reference's body (after "&#") and
// answers how many of its bytes the number used; the rest of the body stays
// text, as in a browser. Hexadecimal with "x" or "X"; 0, surrogates and
// values above U+10FFFF give no character.
int AppendReferenceChar(const char* body, int length, HBasicString<>& out)
{
    const bool hex = body[0] == 'x' || body[0] == 'X';
    int used = hex ? 1 : 0;
    uint32_t value = 0;
    for (; used < length; ++used) {
        const char c = body[used];
        int digit = c >= '0' && c <= '9' ? c - '0' : -1;
        if (hex && digit < 0 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            digit = (c | 0x20) - 'a' + 10;
        if (digit < 0)
            break;
        if (value <= 0x10FFFF)
            value = value * (hex ? 16 : 10) + digit;
    }
    if (value != 0 && value <= 0x10FFFF)
        out.AppendChar(value);
    return used;
}

// Numeric character references ("&#" and an optional x, letters and digits,
// an optional ";") decoded, for checking a URL's scheme as a browser reads it.
HBasicString<> DecodeNumericReferences(const HBasicString<>& text)
{
    HBasicString<> out;
    const char* p = text.GetText();
    const char* end = p + text.GetLength();
    while (p < end) {
        const char* body = p + 2;
        const char* run = body < end && (*body == 'x' || *body == 'X') ? body + 1 : body;
        const char* runEnd = run;
        while (runEnd < end && (IsAsciiLetter(*runEnd) || (*runEnd >= '0' && *runEnd <= '9')))
            ++runEnd;
        if (p[0] != '&' || p + 1 >= end || p[1] != '#' || runEnd == run) {
            out.Append(p, 1);
            ++p;
            continue;
        }
        const int used = AppendReferenceChar(body, static_cast<int>(runEnd - body), out);
        const bool whole = body + used == runEnd;
        out.Append(body + used, static_cast<int>(runEnd - body) - used);
        p = runEnd;
        if (p < end && *p == ';') {
            if (!whole)
                out.Append(";", 1);
            ++p;
        }
    }
    return out;
}

// Letters and digits that only look like ASCII (small capitals, full-width
// forms, superscript n) folded to ASCII, so that style words cannot hide.
uint32_t FoldLookalike(uint32_t c)
{
    switch (c) {
    case 0x0262: return 'G';
    case 0x026A: return 'I';
    case 0x0274: return 'N';
    case 0x0280: return 'R';
    case 0x028F: return 'Y';
    case 0x0299: return 'B';
    case 0x029C: return 'H';
    case 0x029F: return 'L';
    case 0x207F: return 'n';
    default: break;
    }
    if (c >= 0xFF10 && c <= 0xFF19)
        return '0' + (c - 0xFF10);
    if (c >= 0xFF21 && c <= 0xFF3A)
        return 'A' + (c - 0xFF21);
    if (c >= 0xFF41 && c <= 0xFF5A)
        return 'a' + (c - 0xFF41);
    return c;
}

// A style value with its CSS escapes decoded: a backslash and up to six
// hexadecimal digits (and one white space after them) give that character,
// a backslash before anything else gives that character itself.
HBasicString<> DecodeCssEscapes(const HBasicString<>& value)
{
    HBasicString<> out;
    const char* p = value.GetText();
    const char* end = p + value.GetLength();
    while (p < end) {
        const char* run = p;
        while (p < end && *p != '\\')
            ++p;
        out.Append(run, static_cast<int>(p - run));
        if (p == end)
            break;
        ++p;
        uint32_t code = 0;
        int digits = 0;
        for (; p < end && digits < 6 && HexDigitValue(*p) >= 0; ++p, ++digits)
            code = code * 16 + uint32_t(HexDigitValue(*p));
        if (digits == 0)
            continue;
        if (p < end && std::strchr(" \t\n\r\f", *p))
            ++p;
        const bool valid = code != 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        out.AppendChar(valid ? code : 0xFFFD);
    }
    return out;
}

// A style value as checked: look-alikes folded, control characters
// 0x01-0x1F removed, ASCII letters in lower case.
HBasicString<> FoldedStyle(const HBasicString<>& value)
{
    HBasicString<> folded;
    for (HHtmlParser::Input cursor(value.GetText(), value.GetLength()); cursor.IsValid(); ++cursor) {
        const uint32_t c = FoldLookalike(*cursor);
        if (c >= 0x20)
            folded.AppendChar(c);
    }
    folded.MakeLower();
    return folded;
}

HBasicString<> WithoutCssComments(const HBasicString<>& text)
{
    HBasicString<> copy;
    for (int at = 0; at < text.GetLength();) {
        const int open = text.Find("/*", at);
        const int close = open < 0 ? -1 : text.Find("*/", open + 2);
        if (close < 0) {
            copy += text.Mid(at);
            break;
        }
        copy += text.Mid(at, open - at);
        at = close + 2;
    }
    return copy;
}

// Whether the text calls one of the functions: its name, blanks, "(".
template <size_t N>
bool CallsAny(const HBasicString<>& text, const char* const (&names)[N])
{
    for (const char* name : names) {
        const int length = static_cast<int>(std::strlen(name));
        for (int at = text.Find(name); at >= 0; at = text.Find(name, at + 1)) {
            const char* after = text.GetText() + at + length;
            while (*after == ' ')
                ++after;
            if (*after == '(')
                return true;
        }
    }
    return false;
}

// A folded style that runs script, loads a URL or leaves its box.
bool IsRefusedStyle(const HBasicString<>& folded)
{
    return ContainsAny(folded, kRefusedStyleWords) || CallsAny(folded, kUrlFunctions) ||
           (folded.FindChar(':') >= 0 && ContainsAny(folded, kBlockedSchemes));
}

HBasicString<> LowerCase(HBasicString<> text)
{
    text.MakeLower();
    return text;
}

bool IsAllowedAttributeName(const HBasicString<>& name)
{
    if (name.FindChar(':') >= 0)
        return name.CompareNoCase("xml:lang") == 0;
    const HBasicString<> lower = LowerCase(name);
    return lower.Find("on") != 0 && lower.Find("data") != 0 && !InListNoCase(lower, kRefusedAttributes);
}

} // namespace

int HHtmlSanitizer::Sanitize(const char* text)
{
    m_openElements.RemoveAll();
    m_result.Truncate(0);
    m_skipDepth = 0;
    m_skippedElement.Truncate(0);
    m_hasExternalContent = false;
    if (!text || !*text)
        return 0;
    try {
        const HBasicString<> escaped = EscapeStrayLessThan(text);
        HHtmlParser parser;
        parser.SetAllHandlers(this);
        HHtmlParser::Input input(escaped.GetText(), escaped.GetLength());
        parser.Parse(HBasicString<>(), input);
        return 1;
    } catch (...) {
        m_result.Truncate(0);
        m_openElements.RemoveAll();
        return 0;
    }
}

int HHtmlSanitizer::StartElement(HHtmlParser*, const HBasicString<>& name, HHashMapStringToString& attributes)
{
    if (IsIgnoredElement(name))
        return 1;
    if (m_skipDepth > 0) {
        if (name.CompareNoCase(m_skippedElement) == 0)
            ++m_skipDepth;
        return 1;
    }
    const bool isVoid = InListNoCase(name, kVoidElements);
    if (!InListNoCase(name, kAllowedElements)) {
        if (!isVoid) {
            m_skippedElement = name;
            m_skipDepth = 1;
        }
        return 1;
    }
    m_result += "<";
    m_result += name;
    WriteAttributes(name, attributes);
    m_result += ">";
    if (!isVoid && !InListNoCase(name, kOptionalEndElements))
        m_openElements.AddHead(name);
    return 1;
}

int HHtmlSanitizer::EndElement(HHtmlParser*, const HBasicString<>& name)
{
    if (IsIgnoredElement(name))
        return 1;
    if (m_skipDepth > 0) {
        if (name.CompareNoCase(m_skippedElement) == 0)
            --m_skipDepth;
        return 1;
    }
    if (InListNoCase(name, kVoidElements))
        return 1;
    if (m_openElements.GetCount() > 0 && name.CompareNoCase(m_openElements.GetHead()) == 0)
        m_openElements.RemoveAt(m_openElements.GetHeadPosition());
    m_result += "</";
    m_result += name;
    m_result += ">";
    return 1;
}

int HHtmlSanitizer::Characters(HHtmlParser*, const HBasicString<>& text)
{
    if (m_skipDepth == 0)
        m_result += text;
    return 1;
}

void HHtmlSanitizer::EndDocument(HHtmlParser*)
{
    while (m_openElements.GetCount() > 0) {
        m_result += "</";
        m_result += m_openElements.GetHead();
        m_result += ">";
        m_openElements.RemoveAt(m_openElements.GetHeadPosition());
    }
}

void HHtmlSanitizer::WriteAttributes(const HBasicString<>& element, HHashMapStringToString& attributes)
{
    HBasicString<> value;
    for (auto* node = attributes.GetStartPosition(); node; node = node->pNext) {
        const HBasicString<>& name = node->key;
        value = node->value;
        if (!IsAllowedAttributeName(name))
            continue;
        if (name.CompareNoCase("style") == 0) {
            if (!FilterStyle(node->value, value))
                continue;
        } else if (InListNoCase(name, kUrlAttributes)) {
            if (!KeepUrl(element, name, value))
                continue;
        } else if (name.CompareNoCase("target") == 0) {
            if (!value.IsEmpty() && value.CompareNoCase("_blank") != 0)
                continue;
        }
        m_result += " ";
        m_result += name;
        if (m_parser.IsBooleanAttribute(name) && value.CompareNoCase(name) == 0)
            continue;
        // No "<" either: inside NOSCRIPT a browser reads attributes as raw
        // text, where "</" must not be found again.
        value.Replace("\"", "&quot;");
        value.Replace("<", "&lt;");
        m_result += "=\"";
        m_result += value;
        m_result += "\"";
    }
}

bool HHtmlSanitizer::FilterStyle(const HBasicString<>& value, HBasicString<>& written) const
{
    // Written without backslashes (no CSS escapes) and with every "&" as
    // "&amp;" (no references), so the browser reads what was checked. A
    // quote or "<" arrives as a reference from an earlier pass and goes out
    // so again.
    written = value;
    written.Remove('\\');
    written.Replace("&quot;", "\"");
    written.Replace("&lt;", "<");
    written.Replace("&amp;", "&");
    written.Replace("&", "&amp;");
    // A removed backslash can leave white space at an end, which the
    // tokenizer would trim on the next pass.
    m_parser.Trim(written);
    // Checked as written and as the escapes meant it, each with and without
    // the comments: "/*" inside a CSS string starts no comment, so cutting
    // comments alone could hide what stands between two such strings.
    for (const HBasicString<>& form : {written, DecodeCssEscapes(value)}) {
        const HBasicString<> folded = FoldedStyle(form);
        if (IsRefusedStyle(folded) || IsRefusedStyle(WithoutCssComments(folded)))
            return false;
    }
    return true;
}

bool HHtmlSanitizer::KeepUrl(const HBasicString<>& element, const HBasicString<>& name, const HBasicString<>& value)
{
    const bool isSource = name.CompareNoCase("src") == 0 && element.CompareNoCase("img") == 0;
    const bool isLink = name.CompareNoCase("href") == 0 && element.CompareNoCase("a") == 0;
    if (!isSource && !isLink)
        return false;
    HBasicString<> copy = DecodeNumericReferences(value);
    copy.Replace("&nbsp;", " ");
    copy.Replace("&colon;", ":");
    m_parser.TrimLeft(copy);
    if (copy.Left(4).CompareNoCase("cid:") == 0)
        return true;
    const int colon = copy.FindChar(':');
    if (colon >= 0 && !InListNoCase(LowerCase(copy.Left(colon + 1)), kAllowedSchemes))
        return false;
    if (!isSource)
        return true;
    m_hasExternalContent = true;
    return m_allowExternalImages;
}
