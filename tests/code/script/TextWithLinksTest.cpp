// Plain text as HTML: line breaks, visible blanks and tabs, links to URLs,
// program pages and mail addresses, and reply anchors that cannot be used to
// break out of their script.
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "ScriptTestHost.h"
#include "script/TextWithLinks.h"

namespace {

// Runs the text through PutTextWithLinks and returns what the host saw written. Without a
// replyPrefix no reply anchors are made.
std::string Linked(ScriptTestHost& host, const char* text, const char* replyPrefix = nullptr)
{
    return host.Written([&] { PutTextWithLinks(text, replyPrefix, false, true, false, true); });
}

TEST(TextWithLinksTest, LinesAndBlanks)
{
    ScriptTestHost host;
    // A tab fills up to the next multiple of eight columns: after "abc" that is 8 - 3 = 5 blanks.
    // Columns count characters, not bytes, so the no-break space and あ take two and leave six. In
    // a run of blanks only the last stays a plain one.
    struct {
        const char* text;
        const char* html;
    } cases[] = {
        {"", "<br>\n"},
        {"one\ntwo", "one<br>\ntwo"},
        {"one\ntwo\n", "one<br>\ntwo<br>\n"},
        {"one&#010;two", "one<br>\ntwo"},
        {"abc\tx", "abc&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;x"},
        {"\tx", "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;x"},
        {" a  b c", "&nbsp;a&nbsp; b c"},
        {"<b>\"&'\r\n", "&lt;b&gt;&quot;&amp;'<br>\n"},
        {"\xC2\xA0あ\tz", "&nbsp;あ&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Linked(host, c.text), c.html) << c.text;
    host.m_ns3 = true;
    EXPECT_EQ(Linked(host, " a  b\tc"), " a  b\tc");
    host.m_ns3 = false;
    // Blanks now stay plain, but the tab still expands: " a  b" takes five columns, so three
    // follow.
    SetBlankPreservation(false);
    EXPECT_EQ(Linked(host, " a  b\tc"), " a  b&nbsp;&nbsp;&nbsp;c");
    // This is set by a free function, not through the host, so it is put back for later tests.
    SetBlankPreservation(true);
}

TEST(TextWithLinksTest, Links)
{
    ScriptTestHost host;
    EXPECT_EQ(Linked(host, "mail me@example.jp or see https://ex.jp/a?b=1&c=2 now"),
              "mail <a href=\"mailto:me@example.jp\">me@example.jp</a> or see "
              "<a href=\"https://ex.jp/a?b=1&amp;c=2\">https://ex.jp/a?b=1&amp;c=2</a> now");
    // The link goes to qv.exe while the shown text keeps db.cgi, and the closing dot belongs to
    // both.
    EXPECT_EQ(Linked(host, "go db.cgi?page=X."), "go <a href=\"qv.exe?page=X.\">db.cgi?page=X.</a>");
    EXPECT_EQ(Linked(host, "qv.exe and QV.EXE?x"), "qv.exe and QV.EXE?x");
    EXPECT_EQ(Linked(host, "http://a/\"><script>"),
              "<a href=\"http://a/\">http://a/</a>&quot;&gt;&lt;script&gt;");
    // The @ inside a web address must not start a mail link.
    EXPECT_EQ(Linked(host, "http://user@host/"), "<a href=\"http://user@host/\">http://user@host/</a>");
    host.m_mailInUse = true;
    EXPECT_EQ(Linked(host, "to a.b@c.jp"), "to [mail a.b@c.jp]");
}

TEST(TextWithLinksTest, ReplyAnchors)
{
    ScriptTestHost host;
    const std::string html = Linked(host, "see >>12 and > 3", "bbs");
    // The 16 hex digits in the id are not predictable here, hence a pattern.
    const std::regex anchor(
        "see <a id=\"bbs-12:[0-9a-f]{16}\" href=\"javascript:void\\(0\\)\" "
        "onclick=\"javascript:TX7\\.follow\\.showReplied\\(this, 'bbs', 12\\)\">&gt;&gt;12</a> and "
        "<a id=\"bbs-3:[0-9a-f]{16}\" .*showReplied\\(this, 'bbs', 3\\)\">&gt; 3</a>");
    EXPECT_TRUE(std::regex_match(html, anchor)) << html;
    EXPECT_EQ(Linked(host, "see >>12"), "see &gt;&gt;12");

    // A prefix cannot end the script string once the browser decodes the attribute.
    const std::string hostile = Linked(host, ">1", "x');alert(1);//");
    // The browser turns \&#39; into \', which the script reads as a quote inside the string.
    EXPECT_NE(hostile.find("showReplied(this, 'x\\&#39;);alert(1);\\u002f\\u002f', 1)"), std::string::npos)
        << hostile;
}

}  // namespace
