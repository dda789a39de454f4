// The XML tokenizer (see HXmlParser.h). Bytes become characters of the same
// value, so a byte from 0x80 up reaches the handlers as two UTF-8 bytes.
#include "script/HXmlParser.h"

#include "TXTools/process/HException.h"
#include "script/MarkupDeclarations.h"

namespace {

enum XmlError {
    kBadDocType = 11003,
    kNoDeclaration = 11004,
    kBadDeclaration = 11005,
    kBadNesting = 11006,
    kNoVersion = 11007,
    kBadTag = 11009,
    kBadAttributeName = 11010,
    kBadComment = 11011,
    kUnknownDeclaration = 11012,
    kDuplicateAttribute = 11013,
    kBadAttributeValue = 11014,
};

using Input = HBasicInputIterator<unsigned char>;

[[noreturn]] void Fail(int code)
{
    HTHROW(HServerException, code);
}

constexpr const char* kXmlSpaces = " \t\r\n";

bool IsXmlSpace(uint32_t b)
{
    return b == ' ' || b == '\t' || b == '\r' || b == '\n';
}

bool IsLetter(uint32_t b)
{
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// isprint of the C locale: control characters and bytes from 0x80 up are
// not printable, and so count as name characters.
bool IsPrintable(uint32_t b)
{
    return b >= 0x20 && b < 0x7F;
}

bool IsNameChar(uint32_t b, bool first)
{
    if (IsLetter(b) || !IsPrintable(b) || b == '_' || b == ':')
        return true;
    return !first && ((b >= '0' && b <= '9') || b == '.' || b == '-');
}

// The byte as the character of the same value, in UTF-8.
void AppendByte(HBasicString<>& text, uint32_t b)
{
    text.AppendChar(b);
}

// Reads a name up to its terminator, which stays current: white space, "/"
// or ">" for tag names, only "=" for attribute names. An invalid character
// throws (11009 or 11010); the end of input answers false.
bool ReadName(Input& input, HBasicString<>& name, bool attribute)
{
    name.Truncate(0);
    for (; input.IsValid(); ++input) {
        const uint32_t b = *input;
        const bool ends = attribute ? b == '=' : IsXmlSpace(b) || b == '/' || b == '>';
        if (ends)
            return true;
        if (!IsNameChar(b, name.IsEmpty()))
            Fail(attribute ? kBadAttributeName : kBadTag);
        AppendByte(name, b);
    }
    return false;
}

// An item name="value" or name='value' of the XML declaration.
bool SplitDeclarationItem(const HBasicString<>& word, HBasicString<>& name, HBasicString<>& value)
{
    const int equals = word.FindChar('=');
    const int length = word.GetLength();
    if (equals <= 0 || length - equals - 1 < 2)
        return false;
    const char quote = word.GetText()[equals + 1];
    if ((quote != '"' && quote != '\'') || word.GetText()[length - 1] != quote)
        return false;
    name = word.Left(equals);
    value = word.Mid(equals + 2, length - equals - 3);
    return true;
}

} // namespace

void HXmlParser::Parse(void* data, Input& input)
{
    m_elements.RemoveAll();
    m_mode = kBeforeDeclaration;
    if (Handler(kStartDocument) && Handler(kStartDocument)->StartDocument(this, data) == 0)
        return;
    while (input.IsValid() && *input != '<')
        ++input;
    if (!input.IsValid())
        Fail(kNoDeclaration);
    HBasicString<> text;
    for (; input.IsValid(); ++input) {
        const uint32_t b = *input;
        if (b != '<') {
            if (m_mode == kInContent)
                AppendByte(text, b);
            continue;
        }
        if (m_mode != kBeforeDeclaration && !text.IsEmpty() && m_elements.GetCount() > 0 && Handler(kCharacters)
            && Handler(kCharacters)->Characters(this, text) == 0)
            break;
        text.Truncate(0);
        ++input;
        if (ReadMarkup(input) == 0)
            break;
    }
    if (m_mode != kOutsideContent || m_elements.GetCount() > 0)
        Fail(kBadNesting);
    if (Handler(kEndDocument))
        Handler(kEndDocument)->EndDocument(this);
}

int HXmlParser::ReadMarkup(Input& input)
{
    const uint32_t b = *input;
    if (b == '!' || b == '?')
        return ReadDeclarationMarkup(input);
    if (m_mode == kBeforeDeclaration)
        Fail(kNoDeclaration);
    if (b != '/')
        return ReadStartTag(input);
    if (m_elements.GetCount() == 0)
        Fail(kBadNesting);
    ++input;
    return ReadEndTag(input);
}

int HXmlParser::ReadDeclarationMarkup(Input& input)
{
    ++input;
    if (*input == '-') {
        if (input.PeekNext() != '-')
            Fail(kBadComment);
        ++input;
        ++input;
        SkipComment(input);
        return 1;
    }
    HBasicString<> name;
    if (!ReadName(input, name, false))
        Fail(kUnknownDeclaration);
    if (name.Compare("DOCTYPE") == 0)
        return ReadDocType(input);
    if (name.Compare("xml") == 0)
        return ReadXmlDeclaration(input);
    Fail(kUnknownDeclaration);
}

void HXmlParser::SkipComment(Input& input)
{
    int dashes = 0;
    for (; input.IsValid(); ++input) {
        const uint32_t b = *input;
        if (b == '-')
            ++dashes;
        else if (b == '>' && dashes >= 2)
            return;
        else if (b != '>')
            dashes = 0;
    }
    Fail(kBadComment);
}

int HXmlParser::ReadStartTag(Input& input)
{
    HBasicString<> name;
    if (!ReadName(input, name, false) || name.IsEmpty())
        Fail(kBadTag);
    HHashMapStringToString attributes;
    HBasicString<> attributeName;
    while (*input != '/' && *input != '>') {
        while (input.IsValid() && IsXmlSpace(*input))
            ++input;
        if (!input.IsValid())
            Fail(kBadTag);
        if (*input == '/' || *input == '>')
            break;
        if (!ReadName(input, attributeName, true) || attributeName.IsEmpty())
            Fail(kBadAttributeName);
        if (attributes.FindNode(attributeName))
            Fail(kDuplicateAttribute);
        ++input;
        const uint32_t quote = *input;
        if (quote != '"' && quote != '\'')
            Fail(kBadAttributeValue);
        HBasicString<> value;
        for (++input; input.IsValid() && *input != quote; ++input)
            AppendByte(value, *input);
        if (!input.IsValid())
            Fail(kBadAttributeValue);
        attributes[attributeName] = value;
        ++input;
    }
    const bool empty = *input == '/';
    if (empty)
        ++input;
    if (*input != '>')
        Fail(kBadTag);
    int result = Handler(kStartElement) ? Handler(kStartElement)->StartElement(this, name, attributes) : 1;
    if (empty) {
        if (result != 0 && Handler(kEndElement))
            result = Handler(kEndElement)->EndElement(this, name);
        return result;
    }
    m_elements.AddHead(name);
    m_mode = kInContent;
    return result;
}

int HXmlParser::ReadEndTag(Input& input)
{
    HBasicString<> name;
    if (!ReadName(input, name, false) || name.IsEmpty() || *input != '>')
        Fail(kBadTag);
    if (m_elements.GetCount() == 0 || m_elements.GetHead().Compare(name) != 0)
        Fail(kBadNesting);
    m_elements.RemoveAt(m_elements.GetHeadPosition());
    m_mode = kOutsideContent;
    return Handler(kEndElement) ? Handler(kEndElement)->EndElement(this, name) : 1;
}

int HXmlParser::ReadDocType(Input& input)
{
    HBasicString<> text;
    if (!CollectOutsideQuotes(input, "[>", text))
        Fail(kBadDocType);
    text.Trim();
    const auto words = SplitMarkupWords(text, kXmlSpaces);
    if (words.empty())
        Fail(kBadDocType);
    if (*input == '[') {
        ++input;
        if (!SkipToClosingBracket(input))
            Fail(kBadDocType);
        ++input;
    }
    if (*input != '>')
        Fail(kBadDocType);
    const HDocTypeParts parts(words);
    return Handler(kDocType) ? Handler(kDocType)->DocType(this, parts.name, parts.systemId, parts.publicId) : 1;
}

int HXmlParser::ReadXmlDeclaration(Input& input)
{
    HBasicString<> text;
    if (!CollectOutsideQuotes(input, "?", text))
        Fail(kBadDeclaration);
    ++input;
    if (*input != '>')
        Fail(kBadDeclaration);
    text.Trim();
    const auto words = SplitMarkupWords(text, kXmlSpaces);
    HDeclarationItems items;
    if (!items.TakeAll(words, SplitDeclarationItem))
        Fail(kBadDeclaration);
    if (words.empty() || items.version.IsEmpty())
        Fail(kNoVersion);
    const int result = Handler(kXmlDeclaration)
                           ? Handler(kXmlDeclaration)->XmlDeclaration(this, items.version, items.encoding,
                                                                       items.standalone)
                           : 1;
    if (result != 0)
        m_mode = kOutsideContent;
    return result;
}
