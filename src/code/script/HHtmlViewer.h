// HHtmlViewer: writes an already sanitized HTML fragment into the page being
// generated. Tags are written again as read; text outside links goes through
// the linking text writer (addresses become links, line breaks "<br>");
// "mailto:" links can lead to the system's own mail-writing page; and DIV and
// TABLE end tags beyond those the fragment opened are dropped, so that the
// fragment cannot close the page's own layout. It checks nothing else: its
// input must have passed HHtmlSanitizer.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"
#include "script/HHtmlParser.h"

class HHtmlViewer : public HHtmlParseEventHandler {
public:
    int StartElement(HHtmlParser* parser, const HBasicString<>& name, HHashMapStringToString& attributes) override;
    int EndElement(HHtmlParser* parser, const HBasicString<>& name) override;
    int Characters(HHtmlParser* parser, const HBasicString<>& text) override;

    // A link target with one "%s" for what follows "mailto:" (URL-encoded),
    // e.g. "qv.cgi?page=MailSend&text=%s"; empty leaves mail links alone.
    void SetMailLinkTemplate(const HBasicString<>& mailLinkTemplate) { m_mailLinkTemplate = mailLinkTemplate; }

    // Writes the fragment to the page output as it is read; linkContext is
    // the reply prefix handed to the linking text writer (null: none).
    // 1 when the fragment was read to its end; 0 when the tokenizer failed,
    // what was written before the error staying in the page.
    int Parse(const HBasicString<>& html, const char* linkContext);

private:
    HBasicString<> MailLink(const HBasicString<>& href) const;

    HBasicString<> m_mailLinkTemplate;
    int32_t m_linkDepth = 0;
    int32_t m_divDepth = 0;
    int32_t m_tableDepth = 0;
    const char* m_linkContext = nullptr;
};
