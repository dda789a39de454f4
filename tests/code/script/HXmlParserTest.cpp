// The XML tokenizer: the events of well-formed documents in order, the error
// code of each kind of malformed one, handlers that stop the scan, and reuse.
#include <string>

#include <gtest/gtest.h>

#include "TXTools/strings/HBasicStringInputIterator.h"
#include "TXTools/process/HException.h"
#include "script/HXmlParser.h"

namespace {

// Records every event as a short line of text.
class EventLog : public HXmlParseEventHandler {
public:
    // The data pointer is the one handed to Parse. Events passes the log itself, so "start|" also
    // proves that the pointer reached the handler unchanged, and "start?|" would show that it did
    // not.
    int StartDocument(HXmlParser*, void* data) override
    {
        m_log += data == this ? "start|" : "start?|";
        return m_stopAt.empty() || m_stopAt != "start";
    }
    int DocType(HXmlParser*, const HBasicString<>& name, const HBasicString<>& systemId,
                const HBasicString<>& publicId) override
    {
        return Add("doctype " + Text(name) + "," + Text(systemId) + "," + Text(publicId));
    }
    int XmlDeclaration(HXmlParser*, const HBasicString<>& version, const HBasicString<>& encoding,
                       const HBasicString<>& standalone) override
    {
        return Add("xml " + Text(version) + "," + Text(encoding) + "," + Text(standalone));
    }
    int StartElement(HXmlParser*, const HBasicString<>& name, HHashMapStringToString& attributes) override
    {
        std::string line = "<" + Text(name);
        // Attributes are logged in the order the map hands them out, so a case with several
        // attributes pins that order too: k, K and x:y must come out as they were written.
        for (auto* node = attributes.GetStartPosition(); node; node = node->pNext)
            line += " " + Text(node->key) + "=" + Text(node->value);
        return Add(line + ">");
    }
    int EndElement(HXmlParser*, const HBasicString<>& name) override { return Add("</" + Text(name) + ">"); }
    int Characters(HXmlParser*, const HBasicString<>& text) override { return Add("'" + Text(text) + "'"); }
    void EndDocument(HXmlParser*) override { m_log += "end"; }

    std::string m_log;
    std::string m_stopAt;

private:
    // The text is copied by length, so a zero byte inside it would not cut the logged line short.
    static std::string Text(const HBasicString<>& text) { return std::string(text.GetText(), text.GetLength()); }
    // Returns 0, which asks the parser to stop, when the line equals m_stopAt, and 1 otherwise.
    // The comparison leaves out the trailing bar, so the value to stop at is "<b>" and not "<b>|".
    int Add(const std::string& line)
    {
        m_log += line + "|";
        return line != m_stopAt;
    }
};

// The event log, or "error N".
std::string Events(const std::string& document, const std::string& stopAt = "")
{
    // Log and parser are new on each call, so no case can see what an earlier document left
    // behind.
    EventLog log;
    log.m_stopAt = stopAt;
    HXmlParser parser;
    parser.SetAllHandlers(&log);
    HBasicStringInputIterator<0, unsigned char> input(document.data(), static_cast<int32_t>(document.size()));
    try {
        parser.Parse(&log, input);
    } catch (const HServerException& e) {
        // The code replaces the log: events recorded before the failure are dropped, so an error
        // case does not show how far the scan got.
        return "error " + std::to_string(e.GetCode());
    }
    return log.m_log;
}

// Goes in front of documents that test something else, because a start tag with no declaration
// ahead of it is refused: "<r/>" alone gives 11004.
constexpr const char* kDecl = "<?xml version=\"1.0\"?>";

TEST(HXmlParserTest, WellFormedDocuments)
{
    struct {
        std::string document;
        std::string events;
    } cases[] = {
        {"<?xml version=\"1.0\"?><r/>", "start|xml 1.0,,|<r>|</r>|end"},
        {"  \n<?xml version='1.0' encoding=\"UTF-8\" standalone='yes' other='x'?>\n<r>\n</r>\n ",
         "start|xml 1.0,UTF-8,yes|<r>|'\n'|</r>|end"},
        {std::string(kDecl) + "<a k=\"v 1\" K='&amp;' x:y=\"\"><b>t</b>after</a>",
         "start|xml 1.0,,|<a k=v 1 K=&amp; x:y=>|<b>|'t'|</b>|</a>|end"},
        {std::string(kDecl) + "<a>&lt;x</a>", "start|xml 1.0,,|<a>|'&lt;x'|</a>|end"},
        // Every byte is the character of the same value.
        {std::string(kDecl) + "<a>\xC3\xA9</a>", "start|xml 1.0,,|<a>|'\xC3\x83\xC2\xA9'|</a>|end"},
        {std::string(kDecl) + "<\xE9l\xE9ment/>", "start|xml 1.0,,|<\xC3\xA9l\xC3\xA9ment>|</\xC3\xA9l\xC3\xA9ment>|end"},
        {std::string(kDecl) + "<a/><b></b>", "start|xml 1.0,,|<a>|</a>|<b>|</b>|end"},
        {std::string(kDecl) + "<!-- c -- > --><a><!----></a>", "start|xml 1.0,,|<a>|</a>|end"},
        {"<!DOCTYPE r PUBLIC \"-//x\" \"r.dtd\" [ <!ENTITY e \"]>\"> [x] ]><?xml version=\"1.0\"?><r/>",
         "start|doctype r,\"r.dtd\",\"-//x\"|xml 1.0,,|<r>|</r>|end"},
        {std::string(kDecl) + "<?DOCTYPE r SYSTEM 'a b.dtd'><r/>", "start|xml 1.0,,|doctype r,'a,|<r>|</r>|end"},
        {std::string(kDecl) + "<r/>" + kDecl, "start|xml 1.0,,|<r>|</r>|xml 1.0,,|end"},
        {std::string(kDecl) + "<r\tA='1'\r\na='2'\n/>", "start|xml 1.0,,|<r A=1 a=2>|</r>|end"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Events(c.document), c.events) << c.document;
}

// Several cases are near misses of forms accepted above. A second attribute a gives 11013, while A
// and a are two different names and pass. A space in "</r >" gives 11009, while a line break
// before "/>" is fine.
TEST(HXmlParserTest, MalformedDocuments)
{
    const std::string d = kDecl;
    struct {
        std::string document;
        int code;
    } cases[] = {
        {"", 11004},
        {"no markup", 11004},
        {"<r/>", 11004},
        {"</r>", 11004},
        {d + "<r>", 11006},
        {d + "<a></b>", 11006},
        {d + "</a>", 11006},
        {d + "<r><r/>", 11006},
        {"<?xml version = \"1.0\"?><r/>", 11005},
        {"<?xml version=1.0?><r/>", 11005},
        {"<?xml version=\"1.0'?><r/>", 11005},
        {"<?xml version=\"1.0\"", 11005},
        {"<?xml version=\"1.0\"?x<r/>", 11005},
        {"<?xml encoding=\"UTF-8\"?><r/>", 11007},
        {"<?xml ?><r/>", 11007},
        {d + "<![CDATA[x]]><r/>", 11009},
        {d + "<1/>", 11009},
        {d + "< r/>", 11009},
        {d + "<r", 11009},
        {d + "<r a='1'", 11009},
        {d + "<r/ >", 11009},
        {d + "<r></r >", 11009},
        {d + "<r a ='1'/>", 11010},
        {d + "<r ='1'/>", 11010},
        {d + "<r a", 11010},
        {d + "<r a='1' a=\"2\"/>", 11013},
        {d + "<r a=1/>", 11014},
        {d + "<r a='1/>", 11014},
        {d + "<!- x --><r/>", 11011},
        {d + "<!-- x <r/>", 11011},
        {d + "<?php x?><r/>", 11012},
        {d + "<!ELEMENT r ANY><r/>", 11012},
        {"<!DOCTYPE r", 11003},
        {"<!DOCTYPE >", 11003},
        {"<!DOCTYPE r [ <x> ", 11003},
        {"<!DOCTYPE r [] x>", 11003},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Events(c.document), "error " + std::to_string(c.code)) << c.document;
}

// Text counts when it directly follows a start tag. "one" and "two" do; "three" follows "</b>" and
// is dropped without an error.
TEST(HXmlParserTest, TextIsOnlyReportedAfterStartTags)
{
    EXPECT_EQ(Events(std::string(kDecl) + "<a>one<b>two</b>three</a>"),
              "start|xml 1.0,,|<a>|'one'|<b>|'two'|</b>|</a>|end");
}

TEST(HXmlParserTest, HandlersStopTheScan)
{
    const std::string document = std::string(kDecl) + "<a><b>t</b></a>";
    // No element is open yet, so Parse returns normally, but the log lacks "end": EndDocument is
    // not called after a stop this early.
    EXPECT_EQ(Events(document, "start"), "start|");
    // Stopping inside an element leaves it open: the document is refused.
    EXPECT_EQ(Events(document, "<b>"), "error 11006");
    // When "</a>" is reported the last element is already closed, so stopping there is no error
    // and EndDocument still runs.
    EXPECT_EQ(Events(document, "</a>"), "start|xml 1.0,,|<a>|<b>|'t'|</b>|</a>|end");
    // A declaration that stops the scan is not accepted.
    EXPECT_EQ(Events(document, "xml 1.0,,"), "error 11006");
}

TEST(HXmlParserTest, ParserIsReusableAndHandlersOptional)
{
    HXmlParser parser;
    EventLog log;
    // With one handler set, the remaining events have no receiver, and the parser has to pass over
    // them.
    parser.SetHandler(HXmlParser::kStartElement, &log);
    // An event number without a slot must be ignored: the log checked at the end holds start tags
    // and nothing else.
    parser.SetHandler(99, &log);
    const std::string bad = std::string(kDecl) + "<a>";
    HBasicStringInputIterator<0, unsigned char> first(bad.data(), static_cast<int32_t>(bad.size()));
    // This document fails with <a> still open. If that open element survived the exception, the
    // second document would be refused as unbalanced.
    EXPECT_THROW(parser.Parse(nullptr, first), HServerException);
    const std::string good = std::string(kDecl) + "<b>x</b>";
    HBasicStringInputIterator<0, unsigned char> second(good.data(), static_cast<int32_t>(good.size()));
    parser.Parse(nullptr, second);
    // The log was never cleared, so it holds the start tags of both runs, the failed one first.
    EXPECT_EQ(log.m_log, "<a>|<b>|");
}

TEST(HXmlParserTest, DeepNestingUsesNoCallStack)
{
    // A parser that called itself once per element would exhaust the stack at 200000 open
    // elements. The document is balanced, so it must be accepted, here with no handlers and null
    // data.
    std::string document = kDecl;
    for (int i = 0; i < 200000; ++i)
        document += "<a>";
    for (int i = 0; i < 200000; ++i)
        document += "</a>";
    HXmlParser parser;
    HBasicStringInputIterator<0, unsigned char> input(document.data(), static_cast<int32_t>(document.size()));
    EXPECT_NO_THROW(parser.Parse(nullptr, input));
}

} // namespace
