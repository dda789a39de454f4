// The HTML viewer: tags written again, text through the linking writer,
// layout end tags the fragment did not open dropped, mail links redirected to
// the mail-writing page with the whole rest of the link as one parameter.
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "ScriptTestHost.h"
#include "script/HHtmlViewer.h"
#include "script/TextWithLinks.h"

namespace {

// The viewer writes to the host's output and does not return text, so it runs inside host.Written,
// which collects what was written. The value returned by Parse leaves through the optional
// pointer: 1 for a fragment read to its end, 0 for a broken one.
std::string Viewed(ScriptTestHost& host, const std::string& html, const char* mailLink = "",
                   const char* replyPrefix = nullptr, int* result = nullptr)
{
    return host.Written([&] {
        HHtmlViewer viewer;
        viewer.SetMailLinkTemplate(mailLink);
        const int read = viewer.Parse(HBasicString<>(html.data(), static_cast<int>(html.size())), replyPrefix);
        if (result)
            *result = read;
    });
}

TEST(HHtmlViewerTest, WritesFragments)
{
    ScriptTestHost host;
    struct {
        // Only surplus end tags are dropped; missing ones are not supplied, so "<div>x" stays
        // open. Matching ignores case. An address that already stands inside a link is not linked
        // again, and a line break becomes "<br>" while double blanks stay as they are.
        std::string html;
        std::string written;
    } cases[] = {
        {"<div>a</div></div>b", "<div>a</div>b"},
        {"<div>x", "<div>x"},
        {"</table><TABLE><tr><td>1</td></tr></TABLE></table></Div>", "<TABLE><tr><td>1</td></tr></TABLE>"},
        {"<td nowrap title='a\"b'>x</td>", "<td nowrap=\"nowrap\" title=\"a&quot;b\">x</td>"},
        {"<!-- c --><![CDATA[d]]><!DOCTYPE html>y", "y"},
        {"see http://ex.jp/a now", "see <a href=\"http://ex.jp/a\">http://ex.jp/a</a> now"},
        {"<a href=\"http://ex.jp/\">http://ex.jp/ x</a>", "<a href=\"http://ex.jp/\">http://ex.jp/ x</a>"},
        {"one\ntwo  three", "one<br>two  three"},
        {"a &amp; b &gt; c", "a &amp; b &gt; c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Viewed(host, c.html), c.written) << c.html;
    // Blank preservation is back on for later writers.
    EXPECT_EQ(host.Written([] { PutTextWithLinks(" a", nullptr, true, true, false, false); }), "&nbsp;a");
}

TEST(HHtmlViewerTest, MailLinks)
{
    ScriptTestHost host;
    const char* kTemplate = "qv.cgi?page=MailSend&text=%s";
    struct {
        std::string html;
        // An empty template leaves mail links as they are. The scheme is matched in any case, but
        // the attribute only as lower-case href, so the HREF row stays unchanged.
        const char* mailLink;
        std::string written;
    } cases[] = {
        {"<a href=\"MAILTO:a@ex.jp\">m</a>", kTemplate, "<a href=\"qv.cgi?page=MailSend&text=a%40ex%2Ejp\">m</a>"},
        // The header fields after the address stay inside the one parameter.
        {"<a href=\"mailto:a@ex.jp?subject=Hi&amp;body=x y\">m</a>", kTemplate,
         "<a href=\"qv.cgi?page=MailSend&text=a%40ex%2Ejp%3Fsubject%3DHi%26body%3Dx+y\">m</a>"},
        {"<a href=\"mailto:a@ex.jp\">m</a>", "", "<a href=\"mailto:a@ex.jp\">m</a>"},
        {"<a HREF=\"mailto:a@ex.jp\">m</a>", kTemplate, "<a HREF=\"mailto:a@ex.jp\">m</a>"},
        {"<a href=\"http://ex.jp/\">m</a>", kTemplate, "<a href=\"http://ex.jp/\">m</a>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Viewed(host, c.html, c.mailLink), c.written) << c.html;
}

TEST(HHtmlViewerTest, ReplyReferencesSeeTheDecodedSign)
{
    ScriptTestHost host;
    // The sign arrives as entities, is recognized as ">>12" and is written as entities again. The
    // test fixes only the shape of the id, the prefix, the number and 16 hex digits, and leaves
    // other attributes open.
    const std::string written = Viewed(host, "see &gt;&gt;12 here", "", "bbs");
    EXPECT_TRUE(std::regex_search(written, std::regex("<a id=\"bbs-12:[0-9a-f]{16}\"[^>]*>&gt;&gt;12</a> here")))
        << written;
}

TEST(HHtmlViewerTest, BrokenFragmentKeepsWhatWasWritten)
{
    ScriptTestHost host;
    // Starts at -1, a value neither outcome gives, so the 0 below must come from the call.
    int result = -1;
    // Output is not taken back when the fragment breaks: everything before "<p a=" stays. The same
    // host then takes the next fragment without any trace of this one.
    EXPECT_EQ(Viewed(host, "ok<b>x</b><p a=", "", nullptr, &result), "ok<b>x</b>");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Viewed(host, "fine", "", nullptr, &result), "fine");
    EXPECT_EQ(result, 1);
}

} // namespace
