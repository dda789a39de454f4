// HHtmlParser: the system's own lenient tokenizer for HTML fragments (message
// and mail bodies), the reader under the HTML sanitizer and viewer. It reads
// UTF-8 through a code-point cursor and reports tags, text, comments, CDATA
// sections, DOCTYPEs and XML declarations; it keeps no element stack, decodes
// no entities, and accepts boolean and unquoted attributes. Every character
// test and reading step is virtual so that a derived tokenizer can change
// one. Errors are HServerException 11104-11112.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/strings/HBasicStringInputIterator.h"
#include "TXTools/collections/HHashMapStringToString.h"
#include "script/MarkupDeclarations.h"

class HHtmlParser;

// Receives what a fragment holds, in order. Every operation but
// EndDocument answers 0 to stop the scan; the defaults do nothing and go on.
// Names arrive as written (letter case kept).
class HHtmlParseEventHandler {
public:
    virtual ~HHtmlParseEventHandler() = default;
    virtual int StartDocument(HHtmlParser* /*parser*/, const HBasicString<>& /*data*/) { return 1; }
    virtual int XmlDeclaration(HHtmlParser* /*parser*/, const HBasicString<>& /*version*/, const HBasicString<>& /*encoding*/,
                               const HBasicString<>& /*standalone*/) { return 1; }
    virtual int DocType(HHtmlParser* /*parser*/, const HBasicString<>& /*name*/, const HBasicString<>& /*systemId*/,
                        const HBasicString<>& /*publicId*/) { return 1; }
    virtual int CData(HHtmlParser* /*parser*/, const HBasicString<>& /*text*/) { return 1; }
    virtual int Comment(HHtmlParser* /*parser*/, const HBasicString<>& /*text*/) { return 1; }
    // Attribute names are case-sensitive and kept in document order; a name
    // written twice keeps its place and its last value.
    virtual int StartElement(HHtmlParser* /*parser*/, const HBasicString<>& /*name*/, HHashMapStringToString& /*attributes*/) { return 1; }
    virtual int EndElement(HHtmlParser* /*parser*/, const HBasicString<>& /*name*/) { return 1; }
    virtual int Characters(HHtmlParser* /*parser*/, const HBasicString<>& /*text*/) { return 1; }
    virtual void EndDocument(HHtmlParser*) {}
};

class HHtmlParser {
public:
    using Input = HBasicStringInputIterator<1, int>;
    enum Event {
        kStartDocument,
        kXmlDeclaration,
        kDocType,
        kCData,
        kComment,
        kStartElement,
        kEndElement,
        kCharacters,
        kEndDocument,
        kEventCount
    };

    virtual ~HHtmlParser() = default;
    // Handlers are not owned; any may be null; an index past the last is ignored.
    void SetHandler(int event, HHtmlParseEventHandler* handler) { m_handlers.Set(event, handler); }
    void SetAllHandlers(HHtmlParseEventHandler* handler) { m_handlers.SetAll(handler); }

    // Reads from the cursor's position to its end. A handler answering 0
    // ends the scan: text still collected is delivered, then EndDocument.
    void Parse(const HBasicString<>& data, Input& input);

    // Character tests; c is a code point.
    virtual bool IsBooleanAttribute(const HBasicString<>& name) const;
    virtual bool IsSpace(uint32_t c) const;
    virtual bool IsNameChar(uint32_t c, bool first) const;
    // 1: belongs to the name, 0: ends it, -1: invalid.
    virtual int TagNameChar(uint32_t c, bool first) const;
    virtual int AttrNameChar(uint32_t c, bool first) const;
    // Remove whole IsSpace characters.
    virtual void TrimLeft(HBasicString<>& text) const;
    virtual void TrimRight(HBasicString<>& text) const;
    virtual void Trim(HBasicString<>& text) const;

protected:
    // The markup readers start after "<" (or after "<!", "<?", "</", "<!["),
    // end with the markup's last character current, throw on errors and
    // answer the handler's result (0 stops the scan).
    virtual int ParseMarkup(Input& input);
    virtual int ParsePI(Input& input);
    virtual int ParseDeclaration(Input& input);
    virtual int ParseXmlDeclaration(Input& input);
    virtual int ParseCData(Input& input);
    virtual int ParseComment(Input& input);
    virtual int ParseDocType(Input& input);
    virtual int ParseStartTag(Input& input);
    virtual int ParseEndTag(Input& input);
    // An item name=value of the XML declaration; a bare boolean attribute
    // name is its own value. false when refused; a quoted value without its
    // closing quote throws 11105.
    virtual bool SplitAttribute(const HBasicString<>& word, HBasicString<>& name, HBasicString<>& value);

    // Reading steps; set holds ASCII characters. Each answers 1 when a
    // character is current afterwards, 0 at the end of input.
    virtual int SkipTo(Input& input, const char* set);
    virtual int SkipSpace(Input& input);
    // Collects up to the first character of set, keeping quoted strings
    // whole; 0 at the end or for an unclosed quote.
    virtual int ReadUntil(Input& input, const char* set, HBasicString<>& out);
    // From after "[" to its "]"; 0 when there is none.
    virtual int SkipBracketed(Input& input);
    virtual int ReadTagName(Input& input, HBasicString<>& out);
    virtual int ReadAttrName(Input& input, HBasicString<>& out);
    virtual int ReadAttrValue(Input& input, HBasicString<>& out);

private:
    int ReadName(Input& input, HBasicString<>& out, bool attribute);
    // At "=": passes it and the white space after it (none left: 11105).
    bool PassEquals(Input& input);
    // After a bad attribute name: passes the rest of the tag's attributes.
    void SkipRestOfAttributes(Input& input);
    // Parses the content of a NOSCRIPT element, up to its first end tag, on
    // its own, so that content a browser would read as raw text cannot hide
    // markup; the cursor is left where it was.
    void CheckNoScriptContent(Input& input);
    int Deliver(Event event, const HBasicString<>& text);
    HHtmlParseEventHandler* Handler(Event event) const { return m_handlers[event]; }

    HEventHandlers<HHtmlParseEventHandler, kEventCount> m_handlers;
    // The content the last NOSCRIPT check read, by byte positions: a NOSCRIPT
    // start tag inside it needs no second check, as that content's reading
    // is a tail of the one that passed.
    int64_t m_checkedFrom = -1;
    int64_t m_checkedTo = -1;
};
