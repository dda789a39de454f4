// The HTML tokenizer (see HHtmlParser.h). Every markup reader leaves the
// markup's last character current, so that Parse's step passes it.
#include "script/HHtmlParser.h"

#include <cstring>

#include "TXTools/process/HException.h"
#include "script/MarkupDeclarations.h"

namespace {

enum HtmlError {
    kBadTag = 11104,
    kBadAttribute = 11105,
    kBadProcessingInstruction = 11106,
    kBadDeclaration = 11107,
    kBadComment = 11108,
    kBadSection = 11109,
    kBadDocType = 11110,
    kBadXmlDeclaration = 11111,
    kNoVersion = 11112,
};

// The IsSpace characters below 256, for splitting declarations into words.
constexpr const char* kMarkupSpaces = " \t\r\n\f\v";

[[noreturn]] void Fail(int code)
{
    HTHROW(HServerException, code);
}

bool InSet(uint32_t c, const char* set)
{
    return c != 0 && c < 0x80 && std::strchr(set, static_cast<int>(c)) != nullptr;
}

bool IsAsciiLetter(uint32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsQuote(uint32_t c)
{
    return c == '"' || c == '\'';
}

constexpr const char* kBooleanAttributes[] = {
    "disabled", "checked", "readonly", "ismap", "multiple", "selected", "defer", "declare",
    "nohref", "nowrap", "async", "autofocus", "autoplay", "controls", "default", "formnovalidate",
    "hidden", "loop", "muted", "novalidate", "required", "reversed", "typemustmatch",
};

// Skips to the end of "<![endif]>" and leaves its ">" current; false when it
// never comes. Only the first character of the marker is "<", so a mismatch
// restarts the match at the current character.
bool SkipPastEndIf(HHtmlParser::Input& input)
{
    static constexpr char kMarker[] = "<![endif]>";
    static constexpr int kLength = sizeof kMarker - 1;
    int matched = 0;
    for (; input.IsValid(); ++input) {
        const uint32_t c = *input;
        matched = c == static_cast<unsigned char>(kMarker[matched]) ? matched + 1 : c == '<' ? 1 : 0;
        if (matched == kLength)
            return true;
    }
    return false;
}

} // namespace

int HHtmlParser::Deliver(Event event, const HBasicString<>& text)
{
    HHtmlParseEventHandler* handler = Handler(event);
    if (!handler)
        return 1;
    switch (event) {
    case kCData:
        return handler->CData(this, text);
    case kComment:
        return handler->Comment(this, text);
    case kEndElement:
        return handler->EndElement(this, text);
    default:
        return handler->Characters(this, text);
    }
}

void HHtmlParser::Parse(const HBasicString<>& data, Input& input)
{
    m_checkedFrom = m_checkedTo = -1;
    if (Handler(kStartDocument) && Handler(kStartDocument)->StartDocument(this, data) == 0)
        return;
    HBasicString<> text;
    for (; input.IsValid(); ++input) {
        const uint32_t c = *input;
        if (c != '<') {
            text.AppendChar(c);
            continue;
        }
        if (!text.IsEmpty()) {
            const int goOn = Deliver(kCharacters, text);
            text.Truncate(0);
            if (goOn == 0)
                break;
        }
        ++input;
        if (ParseMarkup(input) == 0)
            break;
    }
    if (!text.IsEmpty())
        Deliver(kCharacters, text);
    if (Handler(kEndDocument))
        Handler(kEndDocument)->EndDocument(this);
}

// --- Character tests

bool HHtmlParser::IsBooleanAttribute(const HBasicString<>& name) const
{
    for (const char* known : kBooleanAttributes)
        if (name.CompareNoCase(known) == 0)
            return true;
    return false;
}

bool HHtmlParser::IsSpace(uint32_t c) const
{
    return c <= 255 ? InSet(c, kMarkupSpaces) : c == 0x200B;
}

bool HHtmlParser::IsNameChar(uint32_t c, bool first) const
{
    if (IsAsciiLetter(c))
        return true;
    return !first && ((c >= '0' && c <= '9') || InSet(c, "-.:_"));
}

int HHtmlParser::TagNameChar(uint32_t c, bool first) const
{
    if (IsSpace(c) || c == '/' || c == '>')
        return 0;
    return IsNameChar(c, first) ? 1 : -1;
}

int HHtmlParser::AttrNameChar(uint32_t c, bool first) const
{
    if (IsSpace(c) || c == '=' || c == '>')
        return 0;
    return IsNameChar(c, first) ? 1 : -1;
}

void HHtmlParser::TrimLeft(HBasicString<>& text) const
{
    Input cursor(text.GetText(), text.GetLength());
    while (cursor.IsValid() && IsSpace(*cursor))
        ++cursor;
    if (cursor.GetPosition() > 0)
        text.Delete(0, static_cast<int>(cursor.GetPosition()));
}

void HHtmlParser::TrimRight(HBasicString<>& text) const
{
    Input cursor(text.GetText(), text.GetLength());
    int64_t keep = 0;
    while (cursor.IsValid()) {
        const bool space = IsSpace(*cursor);
        ++cursor;
        if (!space)
            keep = cursor.GetPosition();
    }
    text.Truncate(static_cast<int>(keep));
}

void HHtmlParser::Trim(HBasicString<>& text) const
{
    TrimRight(text);
    TrimLeft(text);
}

// --- Reading steps

int HHtmlParser::SkipTo(Input& input, const char* set)
{
    while (input.IsValid() && !InSet(*input, set))
        ++input;
    return input.IsValid() ? 1 : 0;
}

int HHtmlParser::SkipSpace(Input& input)
{
    while (input.IsValid() && IsSpace(*input))
        ++input;
    return input.IsValid() ? 1 : 0;
}

int HHtmlParser::ReadUntil(Input& input, const char* set, HBasicString<>& out)
{
    return CollectOutsideQuotes(input, set, out) ? 1 : 0;
}

int HHtmlParser::SkipBracketed(Input& input)
{
    return SkipToClosingBracket(input) ? 1 : 0;
}

int HHtmlParser::ReadName(Input& input, HBasicString<>& out, bool attribute)
{
    out.Truncate(0);
    for (; input.IsValid(); ++input) {
        const uint32_t c = *input;
        const int kind = attribute ? AttrNameChar(c, out.IsEmpty()) : TagNameChar(c, out.IsEmpty());
        if (kind == 0)
            return out.IsEmpty() ? 0 : 1;
        if (kind < 0) {
            if (attribute)
                return 0;
            Fail(kBadTag);
        }
        out.AppendChar(c);
    }
    return 1;
}

int HHtmlParser::ReadTagName(Input& input, HBasicString<>& out)
{
    return ReadName(input, out, false);
}

int HHtmlParser::ReadAttrName(Input& input, HBasicString<>& out)
{
    return ReadName(input, out, true);
}

int HHtmlParser::ReadAttrValue(Input& input, HBasicString<>& out)
{
    out.Truncate(0);
    uint32_t quote = 0;
    if (IsQuote(*input)) {
        quote = *input;
        ++input;
    }
    for (; input.IsValid(); ++input) {
        const uint32_t c = *input;
        if (quote != 0 && c == quote)
            return 1;
        if (quote == 0 && (c == ' ' || c == '>')) {
            --input;
            return 1;
        }
        out.AppendChar(c);
    }
    return quote == 0 ? 1 : 0;
}

bool HHtmlParser::SplitAttribute(const HBasicString<>& word, HBasicString<>& name, HBasicString<>& value)
{
    const int equals = word.FindChar('=');
    if (equals < 0) {
        if (!IsBooleanAttribute(word))
            return false;
        name = value = word;
        return true;
    }
    if (equals == word.GetLength() - 1)
        return false;
    name = word.Left(equals);
    value = word.Mid(equals + 1);
    Trim(name);
    Trim(value);
    const char first = value.IsEmpty() ? 0 : value.GetText()[0];
    if (IsQuote(static_cast<unsigned char>(first))) {
        if (value.GetLength() < 2 || value.GetText()[value.GetLength() - 1] != first)
            Fail(kBadAttribute);
        value = value.Mid(1, value.GetLength() - 2);
    }
    return true;
}

// --- Markup

int HHtmlParser::ParseMarkup(Input& input)
{
    switch (*input) {
    case '!':
        ++input;
        return ParseDeclaration(input);
    case '/':
        ++input;
        return ParseEndTag(input);
    case '?':
        ++input;
        return ParsePI(input);
    default:
        return ParseStartTag(input);
    }
}

int HHtmlParser::ParseDeclaration(Input& input)
{
    if (*input == '-') {
        ++input;
        if (*input != '-')
            Fail(kBadComment);
        ++input;
        return ParseComment(input);
    }
    if (*input == '[') {
        ++input;
        return ParseCData(input);
    }
    HBasicString<> name;
    if (ReadTagName(input, name) == 0)
        Fail(kBadDeclaration);
    if (name.CompareNoCase("DOCTYPE") == 0)
        return ParseDocType(input);
    SkipTo(input, ">");
    return 1;
}

int HHtmlParser::ParseComment(Input& input)
{
    HBasicString<> text;
    int dashes = 0;
    for (; input.IsValid(); ++input) {
        const uint32_t c = *input;
        if (c == '>' && dashes >= 2) {
            text.Truncate(text.GetLength() - 2);
            return Deliver(kComment, text);
        }
        if (c == '-')
            ++dashes;
        else if (c != '>')
            dashes = 0;
        text.AppendChar(c);
    }
    Fail(kBadComment);
}

int HHtmlParser::ParseCData(Input& input)
{
    if (SkipSpace(input) == 0)
        Fail(kBadSection);
    HBasicString<> keyword;
    for (; input.IsValid() && *input != '[' && !IsSpace(*input); ++input)
        keyword.AppendChar(*input);
    if (keyword.Compare("CDATA") == 0) {
        if (SkipTo(input, "[") == 0)
            Fail(kBadSection);
        HBasicString<> text;
        for (++input; input.IsValid(); ++input) {
            const uint32_t c = *input;
            if (c == '>' && text.GetLength() >= 2 && std::memcmp(text.GetText() + text.GetLength() - 2, "]]", 2) == 0) {
                text.Truncate(text.GetLength() - 2);
                return Deliver(kCData, text);
            }
            text.AppendChar(c);
        }
        Fail(kBadSection);
    }
    if (keyword.CompareNoCase("if") == 0 && SkipPastEndIf(input))
        return 1;
    Fail(kBadSection);
}

int HHtmlParser::ParsePI(Input& input)
{
    HBasicString<> name;
    if (ReadTagName(input, name) == 0 || name.Compare("xml") != 0)
        Fail(kBadProcessingInstruction);
    return ParseXmlDeclaration(input);
}

int HHtmlParser::ParseXmlDeclaration(Input& input)
{
    HBasicString<> text;
    if (ReadUntil(input, "?", text) == 0)
        Fail(kBadXmlDeclaration);
    ++input;
    if (*input != '>')
        Fail(kBadXmlDeclaration);
    Trim(text);
    const auto words = SplitMarkupWords(text, kMarkupSpaces);
    HDeclarationItems items;
    const auto split = [this](const HBasicString<>& word, HBasicString<>& name, HBasicString<>& value) {
        return SplitAttribute(word, name, value);
    };
    if (!items.TakeAll(words, split))
        Fail(kBadXmlDeclaration);
    if (words.empty() || items.version.IsEmpty())
        Fail(kNoVersion);
    HHtmlParseEventHandler* handler = Handler(kXmlDeclaration);
    return handler ? handler->XmlDeclaration(this, items.version, items.encoding, items.standalone) : 1;
}

int HHtmlParser::ParseDocType(Input& input)
{
    HBasicString<> text;
    if (ReadUntil(input, "[>", text) == 0)
        Fail(kBadDocType);
    Trim(text);
    const auto words = SplitMarkupWords(text, kMarkupSpaces);
    if (words.empty())
        Fail(kBadDocType);
    if (*input == '[') {
        ++input;
        if (SkipBracketed(input) == 0)
            Fail(kBadDocType);
        ++input;
    }
    if (*input != '>')
        Fail(kBadDocType);
    const HDocTypeParts parts(words);
    HHtmlParseEventHandler* handler = Handler(kDocType);
    return handler ? handler->DocType(this, parts.name, parts.systemId, parts.publicId) : 1;
}

int HHtmlParser::ParseStartTag(Input& input)
{
    HBasicString<> name;
    if (ReadTagName(input, name) == 0 || name.IsEmpty())
        Fail(kBadTag);
    HHashMapStringToString attributes;
    HBasicString<> attributeName, value;
    while (input.IsValid() && *input != '/' && *input != '>') {
        if (SkipSpace(input) == 0)
            Fail(kBadTag);
        if (*input == '/' || *input == '>')
            break;
        if (ReadAttrName(input, attributeName) == 0) {
            SkipRestOfAttributes(input);
            break;
        }
        if (SkipSpace(input) == 0)
            Fail(kBadAttribute);
        if (PassEquals(input)) {
            if (ReadAttrValue(input, value) == 0)
                SkipTo(input, "/>");
        } else {
            value = IsBooleanAttribute(attributeName) ? attributeName : HBasicString<>();
            --input;
        }
        Trim(value);
        attributes[attributeName] = value;
        ++input;
    }
    const bool empty = *input == '/';
    if (empty)
        ++input;
    if (*input != '>')
        Fail(kBadTag);
    if (!Handler(kStartElement))
        return 1;
    if (name.CompareNoCase("NOSCRIPT") == 0)
        CheckNoScriptContent(input);
    if (Handler(kStartElement)->StartElement(this, name, attributes) == 0)
        return 0;
    return empty ? Deliver(kEndElement, name) : 1;
}

bool HHtmlParser::PassEquals(Input& input)
{
    if (*input != '=')
        return false;
    ++input;
    if (SkipSpace(input) == 0)
        Fail(kBadAttribute);
    return true;
}

void HHtmlParser::SkipRestOfAttributes(Input& input)
{
    HBasicString<> value;
    for (;;) {
        if (SkipSpace(input) == 0)
            Fail(kBadTag);
        while (input.IsValid() && AttrNameChar(*input, false) != 0)
            ++input;
        if (input.IsValid() && SkipSpace(input) == 0)
            Fail(kBadAttribute);
        if (PassEquals(input)) {
            // A value only fails at the end of input, where no later start
            // could complete one.
            if (ReadAttrValue(input, value) == 0)
                Fail(kBadTag);
            ++input;
        }
        if (!input.IsValid() || *input == '/' || *input == '>')
            return;
        ++input;
    }
}

int HHtmlParser::ParseEndTag(Input& input)
{
    HBasicString<> name;
    if (SkipSpace(input) == 0 || ReadTagName(input, name) == 0 || name.IsEmpty() || SkipSpace(input) == 0
        || *input != '>')
        Fail(kBadTag);
    return Deliver(kEndElement, name);
}

void HHtmlParser::CheckNoScriptContent(Input& input)
{
    const int64_t start = input.GetPosition();
    if (start >= m_checkedFrom && start < m_checkedTo)
        return;
    const int64_t contentStart = start + 1;
    int64_t contentEnd = -1;
    HBasicString<> name;
    for (++input; input.IsValid();) {
        const int64_t at = input.GetPosition();
        if (*input != '<') {
            ++input;
            continue;
        }
        ++input;
        if (*input != '/') {
            ++input;
            continue;
        }
        // Only the name's first character must be valid; any other ends it.
        name.Truncate(0);
        for (++input; input.IsValid(); ++input) {
            const int kind = TagNameChar(*input, name.IsEmpty());
            if (kind < 0 && name.IsEmpty())
                Fail(kBadTag);
            if (kind != 1)
                break;
            name.AppendChar(*input);
        }
        if (name.CompareNoCase("NOSCRIPT") == 0) {
            contentEnd = at;
            break;
        }
        ++input;
    }
    if (contentEnd < 0)
        contentEnd = input.GetPosition();
    while (input.GetPosition() > start)
        --input;
    const char* text = input.GetText() + contentStart;
    Input content(text, static_cast<int32_t>(contentEnd - contentStart));
    HHtmlParser().Parse(HBasicString<>(), content);
    m_checkedFrom = start;
    m_checkedTo = contentEnd;
}
