// HXmlParser: the system's own small XML tokenizer, for the XML-RPC reader.
// It reads bytes through a byte cursor, takes every byte as the character of
// the same value (the document is read as ISO-8859-1) and hands names,
// attribute values and texts to its handlers as UTF-8. It checks the tag
// structure but decodes no entities and reads no DTD, so no input can make it
// expand text; the open elements live on the heap, not on the call stack.
// Errors are HServerException 11003-11014, thrown at the first one.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicInputIterator.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/collections/HHashMapStringToString.h"
#include "TXTools/strings/HStringList.h"
#include "script/MarkupDeclarations.h"

class HXmlParser;

// Receives what a document holds, in document order. Every operation but
// EndDocument answers 0 to stop the scan, anything else to go on; the
// defaults do nothing and go on.
class HXmlParseEventHandler {
public:
    virtual ~HXmlParseEventHandler() = default;
    virtual int StartDocument(HXmlParser* /*parser*/, void* /*data*/) { return 1; }
    virtual int DocType(HXmlParser* /*parser*/, const HBasicString<>& /*name*/, const HBasicString<>& /*systemId*/,
                        const HBasicString<>& /*publicId*/) { return 1; }
    virtual int XmlDeclaration(HXmlParser* /*parser*/, const HBasicString<>& /*version*/, const HBasicString<>& /*encoding*/,
                               const HBasicString<>& /*standalone*/) { return 1; }
    // Attribute names are case-sensitive and kept in document order.
    virtual int StartElement(HXmlParser* /*parser*/, const HBasicString<>& /*name*/, HHashMapStringToString& /*attributes*/) { return 1; }
    virtual int EndElement(HXmlParser* /*parser*/, const HBasicString<>& /*name*/) { return 1; }
    // Text between a start tag and the next markup; text after an end tag
    // and before the next start tag is never reported.
    virtual int Characters(HXmlParser* /*parser*/, const HBasicString<>& /*text*/) { return 1; }
    virtual void EndDocument(HXmlParser*) {}
};

class HXmlParser {
public:
    enum Event {
        kStartDocument,
        kDocType,
        kXmlDeclaration,
        kStartElement,
        kEndElement,
        kCharacters,
        kEndDocument,
        kEventCount
    };
    // Any handler may be null; they are not owned. An event index past the
    // last is ignored.
    void SetHandler(int event, HXmlParseEventHandler* handler) { m_handlers.Set(event, handler); }
    void SetAllHandlers(HXmlParseEventHandler* handler) { m_handlers.SetAll(handler); }

    // Reads from the cursor's position to its end. data only goes to
    // StartDocument. A document is accepted when it has an XML declaration
    // before its first element and ends with every element closed; a handler
    // that stops the scan early still gets these checks, then EndDocument.
    void Parse(void* data, HBasicInputIterator<unsigned char>& input);

private:
    using Input = HBasicInputIterator<unsigned char>;
    // Mode: before the XML declaration, outside element content, inside it.
    enum Mode { kBeforeDeclaration = 0, kOutsideContent = 1, kInContent = 2 };

    // Each reader starts after "<" and ends with its closing ">" current;
    // each answers the handler's result (0 stops).
    int ReadMarkup(Input& input);
    int ReadDeclarationMarkup(Input& input);
    int ReadStartTag(Input& input);
    int ReadEndTag(Input& input);
    int ReadDocType(Input& input);
    int ReadXmlDeclaration(Input& input);
    void SkipComment(Input& input);

    HXmlParseEventHandler* Handler(Event event) const { return m_handlers[event]; }

    HStringList m_elements;  // innermost first
    int32_t m_mode = kBeforeDeclaration;
    HEventHandlers<HXmlParseEventHandler, kEventCount> m_handlers;
};
