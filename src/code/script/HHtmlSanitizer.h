// HHtmlSanitizer: turns HTML from users and mail into HTML that may be shown
// inside the system's pages. It re-writes what the HTML tokenizer reads:
// elements on the allow list with their attributes filtered and quoted,
// wrapper elements (HTML, BODY, FORM, word-processor prefixes) without their
// tags, every other element with its content removed, and no comments,
// declarations or CDATA. Links keep only allowed URL schemes, outside images
// can be refused, style attributes that could run script or cover the page
// are dropped, and event handlers never pass. Text the tokenizer cannot read
// is refused as a whole. Since every tag is written anew, the output's only
// markup is the sanitizer's own.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/strings/HStringList.h"
#include "script/HHtmlParser.h"

class HHtmlSanitizer : public HHtmlParseEventHandler {
public:
    int StartElement(HHtmlParser* parser, const HBasicString<>& name, HHashMapStringToString& attributes) override;
    int EndElement(HHtmlParser* parser, const HBasicString<>& name) override;
    int Characters(HHtmlParser* parser, const HBasicString<>& text) override;
    void EndDocument(HHtmlParser* parser) override;

    // Whether images from outside the message keep their source; off after
    // construction, kept from one Sanitize to the next.
    void SetAllowExternalContent(bool allow) { m_allowExternalImages = allow; }

    // 1 with the new HTML in GetResult; 0 with an empty result for a null or
    // empty text or one the tokenizer cannot read. Never throws.
    int Sanitize(const char* text);
    const HBasicString<>& GetResult() const { return m_result; }
    // Whether the last text named an image source outside the message,
    // kept or not.
    bool HasExternalContent() const { return m_hasExternalContent; }

private:
    void WriteAttributes(const HBasicString<>& element, HHashMapStringToString& attributes);
    // The value to write for a style attribute, or false to drop it.
    bool FilterStyle(const HBasicString<>& value, HBasicString<>& written) const;
    bool KeepUrl(const HBasicString<>& element, const HBasicString<>& name, const HBasicString<>& value);

    // Gives the character tests and trimming the tokenizer uses.
    HHtmlParser m_parser;
    HStringList m_openElements;  // innermost first
    HBasicString<> m_result;
    int32_t m_skipDepth = 0;
    HBasicString<> m_skippedElement;
    bool m_allowExternalImages = false;
    bool m_hasExternalContent = false;
};
