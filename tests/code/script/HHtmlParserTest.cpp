// The HTML tokenizer: events of lenient fragments, attribute forms, sections
// and declarations, NOSCRIPT content, the error code of each kind of broken
// markup, and agreement with Python's html.parser where both should agree.
#include <string>

#include <gtest/gtest.h>

#include "HexText.h"
#include "PythonReference.h"
#include "TXTools/process/HException.h"
#include "script/HHtmlParser.h"

namespace {

// Built from pointer and length, so the copy does not depend on a closing null byte.
std::string Text(const HBasicString<>& text)
{
    return std::string(text.GetText(), text.GetLength());
}

// Records the events as short lines; the second form matches the reference
// script's (lower-case names, hex texts, no declarations).
class EventLog : public HHtmlParseEventHandler {
public:
    // The flag is fixed for the life of the log, because both forms go into the same string and a
    // change halfway would mix them.
    explicit EventLog(bool referenceForm = false) : m_referenceForm(referenceForm) {}

    // Each handler that returns a value passes on what Add returns: 1 lets the parser go on, 0
    // asks it to stop.
    int StartDocument(HHtmlParser*, const HBasicString<>& data) override { return Add("start " + Text(data)); }
    int XmlDeclaration(HHtmlParser*, const HBasicString<>& version, const HBasicString<>& encoding,
                       const HBasicString<>& standalone) override
    {
        return Add("xml " + Text(version) + "," + Text(encoding) + "," + Text(standalone));
    }
    int DocType(HHtmlParser*, const HBasicString<>& name, const HBasicString<>& systemId,
                const HBasicString<>& publicId) override
    {
        return Add("doctype " + Text(name) + "," + Text(systemId) + "," + Text(publicId));
    }
    int CData(HHtmlParser*, const HBasicString<>& text) override { return Add("cdata " + Text(text)); }
    int Comment(HHtmlParser*, const HBasicString<>& text) override
    {
        return Add(m_referenceForm ? "C:" + ToHex(Text(text)) : "comment " + Text(text));
    }
    // The expected lines rely on the map giving attributes in the order their names first
    // appeared. A repeated name keeps its place and takes the later value, so title=1 title=2 id=3
    // logs title=[2] id=[3].
    int StartElement(HHtmlParser*, const HBasicString<>& name, HHashMapStringToString& attributes) override
    {
        std::string line = m_referenceForm ? "S:" + Lower(name) + ":" : "<" + Text(name);
        // Used by the reference form only: empty before the first attribute and a comma from then
        // on, which gives a=..,b=.. with no comma at the end.
        const char* separator = "";
        for (auto* node = attributes.GetStartPosition(); node; node = node->pNext) {
            if (m_referenceForm)
                line += separator + Lower(node->key) + "=" + ToHex(Text(node->value));
            else
                line += " " + Text(node->key) + "=[" + Text(node->value) + "]";
            separator = ",";
        }
        return Add(m_referenceForm ? line : line + ">");
    }
    int EndElement(HHtmlParser*, const HBasicString<>& name) override
    {
        return Add(m_referenceForm ? "E:" + Lower(name) : "</" + Text(name) + ">");
    }
    int Characters(HHtmlParser*, const HBasicString<>& text) override
    {
        return Add(m_referenceForm ? "T:" + ToHex(Text(text)) : "'" + Text(text) + "'");
    }
    // Add leaves a bar after each line. The plain form ends with the word "end" after it, while
    // the reference form takes the last bar off, and the check for an empty log is needed because
    // pop_back on an empty string is undefined.
    void EndDocument(HHtmlParser*) override
    {
        if (!m_referenceForm)
            m_log += "end";
        else if (!m_log.empty())
            m_log.pop_back();
    }

    std::string m_log;
    // Compared with the line as logged but without its bar, for example "<b>" or "'a'". No logged
    // line is empty, so the empty default never stops a scan.
    std::string m_stopAt;

private:
    // Folds A to Z only, so the bytes of UTF-8 characters pass unchanged whatever the locale is.
    static std::string Lower(const HBasicString<>& text)
    {
        std::string lower = Text(text);
        for (char& c : lower)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        return lower;
    }
    int Add(const std::string& line)
    {
        // A prefix test: rfind with position 0 can match only at the start. Reference lines for
        // tags, text and comments begin with a capital letter and a colon, so this catches just
        // the start of the document, which is left out of the log.
        if (m_referenceForm && line.rfind("start", 0) == 0)
            return 1;
        m_log += line + "|";
        // The line is already in the log when it is compared, so the event that stops the scan is
        // still seen in the expected text.
        return line != m_stopAt;
    }
    bool m_referenceForm;
};

// Gives either the complete log or "error" with the code. Events logged before an exception are
// thrown away, so a row that expects an error says nothing about what was reported first.
std::string Events(const std::string& html, const std::string& stopAt = "", bool referenceForm = false)
{
    EventLog log(referenceForm);
    log.m_stopAt = stopAt;
    HHtmlParser parser;
    parser.SetAllHandlers(&log);
    HHtmlParser::Input input(html.data(), static_cast<int32_t>(html.size()));
    try {
        // The "d" is the data handed to StartDocument, which is why the expected logs open with
        // "start d".
        parser.Parse("d", input);
    } catch (const HServerException& e) {
        return "error " + std::to_string(e.GetCode());
    }
    return log.m_log;
}

TEST(HHtmlParserTest, Fragments)
{
    // Rows that surprise: "<br/>" gives a start and an end event but "<BR >" only a start. A tab
    // does not end an unquoted value, so href=x, a tab and title=y are one value. An attribute
    // whose name can't be read drops itself and those after it, so x=1 $y=2 z=3 keeps x alone, and
    // the text after the tag is still read.
    struct {
        // One literal is split after \x8B because a hex escape takes in every hex digit that
        // follows, and the c of class is one. New rows with escapes need the same care.
        std::string html;
        // Names keep their case and differ by it, so X and x are two attributes. Values lose their
        // outer blanks, and a bare name repeats itself as its value, except title, which becomes
        // empty. Entities stay undecoded. An end tag for NOSCRIPT inside a quoted value gives
        // 11104, the code of a tag that never ends, while "</x$" in the same place is plain text.
        std::string events;
    } cases[] = {
        {"a<b>c</b>d</i>e", "start d|'a'|<b>|'c'|</b>|'d'|</i>|'e'|end"},
        {"", "start d|end"},
        {"<br/><BR >", "start d|<br>|</br>|<BR>|end"},
        {"<x checked CHECKED title>", "start d|<x checked=[checked] CHECKED=[CHECKED] title=[]>|end"},
        {"<a href=x\ttitle=y>", "start d|<a href=[x\ttitle=y]>|end"},
        {"<a href=x/>", "start d|<a href=[x/]>|end"},
        {"<a title=\"  \" alt=' a b ' X = \"1\" x=2>", "start d|<a title=[] alt=[a b] X=[1] x=[2]>|end"},
        {"<a title=1 title=2 id=3>", "start d|<a title=[2] id=[3]>|end"},
        {"<a x=1 $y=2 z=3>t", "start d|<a x=[1]>|'t'|end"},
        {"<a x=1 =2 z=3>t", "start d|<a x=[1]>|'t'|end"},
        {"<a x=1 $y='>' z=3>t", "start d|<a x=[1]>|'t'|end"},
        {"<p\xE2\x80\x8B" "class=c>", "start d|<p class=[c]>|end"},
        {"<!ENTITY x \"y\">t", "start d|'t'|end"},
        {"<!doctype html>", "start d|doctype html,,|end"},
        {"<!DOCTYPE html PUBLIC \"-//W3C\" \"x.dtd\" [<!ENTITY a \"]\">]>",
         "start d|doctype html,\"x.dtd\",\"-//W3C\"|end"},
        {"<![if !IE]><p>x</p><![endif]>y", "start d|'y'|end"},
        {"<![IF x]><<![endif]>z", "start d|'z'|end"},
        {"<![CDATA[a<b]]>", "start d|cdata a<b|end"},
        {"<![CDATA[x]]]>", "start d|cdata x]|end"},
        {"<!-- a -- b -->", "start d|comment  a -- b |end"},
        {"<!-->-->", "start d|comment >|end"},
        {"<!---->", "start d|comment |end"},
        {"<?xml version=\"1.0\" encoding='UTF-8' standalone=yes?>",
         "start d|xml 1.0,UTF-8,yes|end"},
        {"</ b >", "start d|</b>|end"},
        {"x &amp; &lt;y&gt;", "start d|'x &amp; &lt;y&gt;'|end"},
        {"<noscript><b>x</b></NOSCRIPT>", "start d|<noscript>|<b>|'x'|</b>|</NOSCRIPT>|end"},
        {"<noscript><p title=\"</noscript>\">", "error 11104"},
        {"<noscript><p title=\"</x$\">y</p></noscript>",
         "start d|<noscript>|<p title=[</x$]>|'y'|</p>|</noscript>|end"},
        {"<noscript>a</$x></noscript>", "error 11104"},
        {"<noscript><noscript>x</noscript></noscript>",
         "start d|<noscript>|<noscript>|'x'|</noscript>|</noscript>|end"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Events(c.html), c.events) << c.html;
}

TEST(HHtmlParserTest, BrokenMarkup)
{
    struct {
        std::string html;
        // The code follows the construct being read when the text failed, and small differences
        // matter: "<p" and "<p a='1'" give 11104, but "<p a" and "<p a=", which stop within an
        // attribute, give 11105. An XML declaration without a version has a code of its own, and
        // "<?XML" in capitals counts as an unknown instruction, like "<?php".
        int code;
    } cases[] = {
        {"x<", 11104},
        {"<p", 11104},
        {"<p a='1'", 11104},
        {"<p a='1", 11104},
        {"<1>", 11104},
        {"<p$>", 11104},
        {"</b x>", 11104},
        {"</>", 11104},
        {"</", 11104},
        {"<p/ >", 11104},
        {"<a x=1 $y=2", 11104},
        {"<a x=1 $y='2", 11104},
        {"<p a=", 11105},
        {"<p a", 11105},
        {"<?xml version=\"1 0\"?>", 11105},
        {"<?php ?>", 11106},
        {"<?XML version=\"1.0\"?>", 11106},
        {"<!>", 11107},
        {"<!-x", 11108},
        {"<!-- x", 11108},
        {"<![CDATA[x", 11109},
        {"<![ ]", 11109},
        {"<![foo[x]]>", 11109},
        {"<![if x]>", 11109},
        {"<!DOCTYPE", 11110},
        {"<!DOCTYPE >", 11110},
        {"<!DOCTYPE x [ ", 11110},
        {"<!DOCTYPE x [] y>", 11110},
        {"<?xml version=\"1.0\"", 11111},
        {"<?xml version=\"1.0\"?x", 11111},
        {"<?xml foo?>", 11111},
        {"<?xml version=?>", 11111},
        {"<?xml encoding=\"x\"?>", 11112},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Events(c.html), "error " + std::to_string(c.code)) << c.html;
}

// After a stop at an element or a text, EndDocument is still called, so the log closes with "end".
// A stop at "<b>" for "<b/>" also holds back the end event that would follow. Only a stop at the
// start of the document leaves EndDocument out.
TEST(HHtmlParserTest, HandlersStopTheScan)
{
    EXPECT_EQ(Events("a<b>c</b>d", "<b>"), "start d|'a'|<b>|end");
    EXPECT_EQ(Events("a<b>c</b>d", "'a'"), "start d|'a'|end");
    EXPECT_EQ(Events("a<b/>c", "<b>"), "start d|'a'|<b>|end");
    EXPECT_EQ(Events("a<b>c", "start d"), "start d|");
}

// Many NOSCRIPT elements that never end are each checked without reading the
// rest of the text again.
TEST(HHtmlParserTest, ManyOpenNoScriptElementsStayLinear)
{
    // Makes 20000 times 11 bytes, 220000 in all. Reading to the end of the text for each tag would
    // touch about 2.2 billion bytes, so a loss of linear reading shows as a very long run; the
    // check itself is only that nothing is thrown.
    std::string html;
    for (int i = 0; i < 20000; ++i)
        html += "<noscript>x";
    HHtmlParser parser;
    // The base class serves as the handler here, so nothing is logged and the run is spent on
    // scanning.
    HHtmlParseEventHandler counter;
    parser.SetAllHandlers(&counter);
    HHtmlParser::Input input(html.data(), static_cast<int32_t>(html.size()));
    EXPECT_NO_THROW(parser.Parse("", input));
}

// Reference: Python's html.parser, on fragments where a browser-like reader
// and this tokenizer read the same tags, attributes, text and comments.
TEST(HHtmlParserTest, AgreesWithPythonHtmlParser)
{
    const std::string corpus[] = {
        "<p>Hello <b>world</b></p>",
        "<div class=\"a b\" title='x y'>t</div>",
        "<a href=http://ex.jp/x?a=1>link</a> after",
        "<img src=\"a.png\" alt=\"\">",
        "text before<br>after<br/>end",
        "<!-- a comment -->x<!---->",
        "<table><tr><td>1</td><td>2</td></tr></table>",
        "</b>stray end",
        "x &amp; y &lt; z &#60; &#x3c;",
        "<p id=\"a\"   class=\"b\"\n style=\"c\">x</p>",
        "<span title=\"\xE6\x97\xA5\xE6\x9C\xAC\">\xE6\x9C\xAC\xE6\x96\x87</span>",
        "<P Class=\"u\">Upper</P>",
        "a > b\n\tc",
        "<ul>\n<li>one\n<li>two\n</ul>",
        "<font color=red size=+1>x</font>",
        "<a href='x\"y'>q</a>",
    };
    // Both strings hold one line per fragment, in the same order. The fragments travel as hex
    // because some contain line breaks, which would otherwise split a line.
    std::string input, ours;
    for (const auto& html : corpus) {
        input += ToHex(html) + "\n";
        // For "<p>Hello <b>world</b></p>" this line is S:p:, T: with hex, S:b:, T: with hex, E:b
        // and E:p, joined by bars.
        ours += Events(html, "", true) + "\n";
    }
    const std::string reference = RunPythonReference("html_events.py", input);
    // Stops here when the script gave no output, so that this failure is told apart from a real
    // difference between the two readers.
    ASSERT_FALSE(reference.empty());
    EXPECT_EQ(ours, reference);
}

} // namespace
