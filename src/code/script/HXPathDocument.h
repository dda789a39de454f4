// HXPathDocument: an XML document from outside (SOAP envelopes, web service
// answers, user lists) parsed once, leniently and without any network or
// external entity, then asked XPath questions: how many nodes an expression
// selects and the text of the one node it selects. Nothing throws: every
// failure is a result of 0.
#pragma once

#include "TXTools/strings/HBasicString.h"

typedef struct _xmlXPathContext xmlXPathContext;
typedef struct _xmlTextReader xmlTextReader;
typedef struct _xmlDoc xmlDoc;

class HXPathDocument {
public:
    HXPathDocument() = default;
    ~HXPathDocument();
    HXPathDocument(const HXPathDocument&) = delete;
    HXPathDocument& operator=(const HXPathDocument&) = delete;

    // The most attributes (namespace declarations included) one start tag
    // may carry; a text with a tag of more gives no document.
    static constexpr int kMostAttributes = 256;

    // 1 when the text (UTF-8; a byte-order mark, CR and other characters XML
    // does not allow are dropped first) gave a document, else 0.
    int Parse(const HBasicString<>& text);
    // Parse of a whole file; 0 when it cannot be read.
    int Load(const char* path);
    // Makes prefix stand for the namespace in later expressions; 1 when done.
    int RegisterNamespace(const char* prefix, const char* namespaceURI);
    // Nodes the expression selects; 0 also when it cannot be evaluated.
    int Count(const char* expression);
    // 1 when the expression selects exactly one node: out gets its own
    // content, else its first child's (an element's text, an attribute's
    // value). Otherwise 0 and out is unchanged.
    int GetText(const char* expression, HBasicString<>& out);
    bool IsLoaded() const { return m_loaded; }
    // True when the document declares a document type (a DTD, and with it
    // any entity); documents from outside that must not have one are
    // refused by it.
    bool HasDocumentType() const;

private:
    void Free();

    xmlXPathContext* m_context = nullptr;
    xmlTextReader* m_reader = nullptr;
    xmlDoc* m_document = nullptr;  // handed to us by the reader once asked for
    bool m_loaded = false;
};
