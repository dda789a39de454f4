// HTML mail bodies as plain text: line feeds where blocks, rows and breaks
// were, inline markup and other tags gone, entities decoded once.
#include <gtest/gtest.h>

#include "script/HtmlToText.h"

namespace {

TEST(HtmlToTextTest, Table)
{
    struct {
        const char* html;
        const char* text;
    } cases[] = {
        {"<p>Hello <b>world</b></p><ul><li>one</li><li>two&amp;lt;</li></ul>line<br>next",
         "Hello world\none\ntwo&lt;\nline\nnext"},
        {"<P>x</P>y", "x\ny"},
        {"text<div class=\"a\">block</div>", "text\nblock"},
        {"a<div> </div>b", "ab"},
        {"<table><tr><td>a</td><td>b</td></tr><tr><th>c</th></tr></table>", "a b\nc"},
        {"<p>\xE3\x80\x80字 </p>", "\xE3\x80\x80字"},  // an ideographic space is text
        {"a\r\nb <BR >c<hr size=1>d", "ab\nc\nd"},
        {"<a href=\"x?a=1&amp;b=2\">link</a> <abbr title=t>A</abbr>", "link A"},
        {"&NBSP;&lt;tag&gt; &quot;q&quot; &copy;", " <tag> \"q\" &copy;"},
        {"<h1>Title</h1><p>Body</p>", "Title\nBody"},
        {"<blockquote>quoted</blockquote>after", "quoted\nafter"},
        {"<span>unclosed <b", "unclosed<b"},  // white space before any "<" goes
        {"", ""},
    };
    for (const auto& c : cases) {
        HBasicString<> out("old");
        HtmlToText(HBasicString<>(c.html), out);
        EXPECT_STREQ(out.GetText(), c.text) << c.html;
    }
}

}  // namespace
