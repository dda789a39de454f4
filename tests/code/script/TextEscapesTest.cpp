// The HTML, XML and JavaScript escapes: read back by Python's html.unescape
// and string literals (fixtures/escape_reference.py) they give the text
// again, and they leave nothing that could end the element, attribute or
// script they are written into.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EscapeReference.h"
#include "NodeReference.h"
#include "script/TextEscapes.h"

namespace {

std::string Text(const HBasicString<>& s)
{
    return std::string(s.GetText(), s.GetLength());
}

std::string WithoutCRBeforeLF(std::string text)
{
    for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;)
        text.erase(at, 1);
    return text;
}

TEST(TextEscapesTest, HtmlEscapesReadBackByPython)
{
    std::vector<std::pair<std::string, std::string>> requests;
    std::vector<std::string> html, htmlText;
    for (const auto& text : kEscapeTexts) {
        HBasicString<> out;
        EscapeHtml(HBasicString<>(text.c_str()), out);
        html.push_back(Text(out));
        EscapeHtmlText(HBasicString<>(text.c_str()), out);
        htmlText.push_back(Text(out));
        requests.emplace_back("unescape", html.back());
        requests.emplace_back("unescape", htmlText.back());
    }
    const auto answers = AskPython(requests);
    for (size_t i = 0; i < kEscapeTexts.size(); ++i) {
        EXPECT_EQ(answers[2 * i], kEscapeTexts[i]) << html[i];
        EXPECT_EQ(answers[2 * i + 1], WithoutCRBeforeLF(kEscapeTexts[i])) << htmlText[i];
        EXPECT_EQ(html[i].find_first_of("<>\"'"), std::string::npos) << html[i];
        EXPECT_EQ(htmlText[i].find_first_of("<>\""), std::string::npos) << htmlText[i];
    }
}

// Texts of several escape parts, with references, CR LF pairs, U+00A0 and
// multibyte characters at each offset around a part's end, read back by
// Python as a whole; a long run of stray continuation bytes stays as it is.
TEST(TextEscapesTest, LongHtmlTextsEscapeWholeAcrossParts)
{
    std::vector<std::string> texts;
    for (int shift = 0; shift < 16; ++shift) {
        std::string text(static_cast<size_t>(kHtmlEscapePart - 24 + shift), 'x');
        while (text.size() < 3 * static_cast<size_t>(kHtmlEscapePart))
            text += "\"<&>\r\n\xC2\xA0あ\xF0\x9F\x98\x80'";
        texts.push_back(text);
    }
    std::vector<std::pair<std::string, std::string>> requests;
    for (const auto& text : texts) {
        HBasicString<> out;
        EscapeHtmlText(text.data(), static_cast<int>(text.size()), kEscapeAmp | kEscapeApos, out);
        requests.emplace_back("unescape", Text(out));
        EXPECT_EQ(Text(out).find_first_of("<>\"'"), std::string::npos);
    }
    const auto answers = AskPython(requests);
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(answers[i], WithoutCRBeforeLF(texts[i])) << i;

    const std::string stray(3 * static_cast<size_t>(kHtmlEscapePart), '\x80');
    HBasicString<> out;
    EscapeHtmlText(stray.data(), static_cast<int>(stray.size()), kEscapeAmp, out);
    EXPECT_EQ(Text(out), stray);
}

TEST(TextEscapesTest, JavaScriptStringsReadBackAndStayInTheirScript)
{
    std::vector<std::pair<std::string, std::string>> requests;
    std::vector<std::string> escaped;
    for (const auto& text : kEscapeTexts) {
        HBasicString<> out(text.c_str());
        EscapeJavaScriptString(out);
        escaped.push_back(Text(out));
        requests.emplace_back("jsliteral", escaped.back());
    }
    const auto answers = AskPython(requests);
    for (size_t i = 0; i < kEscapeTexts.size(); ++i) {
        std::string expected = kEscapeTexts[i];
        std::erase(expected, '\r');
        EXPECT_EQ(answers[i], expected) << escaped[i];
        // Nothing may end the string or the line, nor the script block: in a
        // script block every way out of plain script text ("</script",
        // "<!--" and then "<script", which makes the block's own end tag
        // text) starts with "<".
        for (const char* breakout : {"<", ">", "\n", "\r", "\xE2\x80\xA8", "\xE2\x80\xA9", "&"})
            EXPECT_EQ(escaped[i].find(breakout), std::string::npos) << escaped[i];
    }
    HBasicString<> script("</script>");
    EscapeJavaScriptString(script);
    EXPECT_EQ(Text(script), "\\x3C\\u002fscript\\u003e");
}

// In a script block, node reads each escaped literal back as the text (its
// CRs removed), and no escaped text holds a "<" at all.
TEST(TextEscapesTest, JavaScriptStringsOfScriptTagsEvaluateBackInNode)
{
    std::vector<std::string> escaped;
    for (const std::string& text : kScriptBreakouts) {
        HBasicString<> out(text.c_str());
        EscapeJavaScriptString(out);
        escaped.push_back(Text(out));
        EXPECT_EQ(escaped.back().find('<'), std::string::npos) << escaped.back();
    }
    if (NodeProgram().empty())
        GTEST_SKIP() << "node is not installed";
    const auto answers = EvaluateInNode(escaped);
    ASSERT_TRUE(answers.has_value());
    ASSERT_EQ(answers->size(), kScriptBreakouts.size());
    for (size_t i = 0; i < kScriptBreakouts.size(); ++i) {
        std::string expected = kScriptBreakouts[i];
        std::erase(expected, '\r');
        EXPECT_EQ((*answers)[i], expected) << escaped[i];
    }
}

TEST(TextEscapesTest, ExactForms)
{
    struct {
        void (*escape)(HBasicString<>&);
        const char* text;
        const char* expected;
    } cases[] = {
        {[](HBasicString<>& t) { HBasicString<> o; EscapeHtml(t, o); t = o; },
         "a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&#39;f"},
        {[](HBasicString<>& t) { HBasicString<> o; EscapeHtmlText(t, o); t = o; },
         "'a'\r\nb\rc\xC2\xA0" "d", "'a'\nb\rc&nbsp;d"},
        {EscapeXmlAttribute, "a b\tc\nd\re\"&<>'", "a&#x20;b&#x9;c&#xA;d&#xD;e&quot;&amp;&lt;&gt;'"},
        {[](HBasicString<>& t) { HBasicString<> o; TextToHtml(t, o); t = o; },
         "a b\r\nc\n\"d\"&<e>\r", "a&nbsp;b<BR>\nc<BR>\n&quot;d&quot;&amp;&lt;e&gt;\r"},
        {ReplaceBlanksWithUnderscore, " a\tb　c ", "_a_b　c_"},
        {[](HBasicString<>& t) { HBasicString<> o; SanitizeFileName(t, o); t = o; },
         "a\x01" "b\x1F" "c\x7F" "d\tせ.txt", "a_b_c_d_せ.txt"},
        {EscapeJavaScriptString, "a\\b\r\nc\"d'e/f>g&h<i",
         "a\\\\b\\nc\\\"d\\'e\\u002ff\\u003eg\\u0026h\\x3Ci"},
        {EscapeJavaScriptString, "\xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xA7", "\\u2028\\u2029\xE2\x80\xA7"},
        {EscapeJavaScriptString, "\xE2\x80", "\xE2\x80"},
    };
    for (const auto& c : cases) {
        HBasicString<> text(c.text);
        c.escape(text);
        EXPECT_EQ(Text(text), c.expected) << c.text;
    }
}

}  // namespace
