// The HTML viewer (see HHtmlViewer.h).
#include "script/HHtmlViewer.h"

#include "script/ScriptOutput.h"
#include "script/TextEncodings.h"
#include "script/TextWithLinks.h"

namespace {

void WriteText(const HBasicString<>& text)
{
    WriteOutput(text.GetText(), text.GetLength());
}

} // namespace

int HHtmlViewer::Parse(const HBasicString<>& html, const char* linkContext)
{
    m_linkDepth = m_divDepth = m_tableDepth = 0;
    m_linkContext = linkContext;
    try {
        HHtmlParser parser;
        parser.SetAllHandlers(this);
        HHtmlParser::Input input(html.GetText(), html.GetLength());
        parser.Parse(HBasicString<>(), input);
        return 1;
    } catch (...) {
        SetBlankPreservation(true);
        return 0;
    }
}

HBasicString<> HHtmlViewer::MailLink(const HBasicString<>& href) const
{
    // The address and any header fields after it travel as one parameter,
    // so they are encoded rather than read as more parameters of the page;
    // "&amp;" between header fields is the "&" a browser would follow.
    HBasicString<> rest = href.Mid(7);
    rest.Replace("&amp;", "&");
    UrlEncode(rest);
    HBasicString<> link = m_mailLinkTemplate;
    const int at = link.Find("%s");
    if (at >= 0) {
        link.Delete(at, 2);
        link.Insert(at, rest);
    }
    return link;
}

int HHtmlViewer::StartElement(HHtmlParser*, const HBasicString<>& name, HHashMapStringToString& attributes)
{
    const bool isLink = name.CompareNoCase("A") == 0;
    WriteOutput("<");
    WriteText(name);
    HBasicString<> value;
    for (auto* node = attributes.GetStartPosition(); node; node = node->pNext) {
        value = node->value;
        if (isLink && !m_mailLinkTemplate.IsEmpty() && node->key.Compare("href") == 0
            && value.Left(7).CompareNoCase("mailto:") == 0)
            value = MailLink(value);
        value.Replace("\"", "&quot;");
        WriteOutput(" ");
        WriteText(node->key);
        WriteOutput("=\"");
        WriteText(value);
        WriteOutput("\"");
    }
    WriteOutput(">");
    if (isLink)
        ++m_linkDepth;
    else if (name.CompareNoCase("DIV") == 0)
        ++m_divDepth;
    else if (name.CompareNoCase("TABLE") == 0)
        ++m_tableDepth;
    return 1;
}

int HHtmlViewer::EndElement(HHtmlParser*, const HBasicString<>& name)
{
    int32_t* depth = name.CompareNoCase("DIV") == 0 ? &m_divDepth : name.CompareNoCase("TABLE") == 0 ? &m_tableDepth : nullptr;
    if (depth) {
        if (*depth == 0)
            return 1;
        --*depth;
    }
    WriteOutput("</");
    WriteText(name);
    WriteOutput(">");
    if (name.CompareNoCase("A") == 0)
        --m_linkDepth;
    return 1;
}

int HHtmlViewer::Characters(HHtmlParser*, const HBasicString<>& text)
{
    if (m_linkDepth > 0) {
        WriteText(text);
        return 1;
    }
    HBasicString<> plain = text;
    plain.Replace("&gt;", ">");
    SetBlankPreservation(false);
    PutTextWithLinks(plain.GetText(), m_linkContext, false, false, false, false);
    SetBlankPreservation(true);
    return 1;
}
