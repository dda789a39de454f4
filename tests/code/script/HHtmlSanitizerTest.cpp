// The HTML sanitizer: what it keeps, drops and re-writes, refusal of text the
// tokenizer cannot read, and a table of script-injection vectors whose
// output a browser-like reader (Python's html.parser) must find harmless.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HexText.h"
#include "PythonReference.h"
#include "script/HHtmlSanitizer.h"

namespace {

// Stands for a return value of 0. It is needed beside the empty string because a text can be
// accepted and still leave nothing, as a lone SCRIPT element does.
constexpr const char* kRefused = "(refused)";

// Each call uses a new sanitizer, so rows can't influence one another. The text is passed as a C
// string and would end at its first null byte.
std::string Sanitized(const std::string& html, bool allowExternal = false, bool* external = nullptr)
{
    HHtmlSanitizer sanitizer;
    sanitizer.SetAllowExternalContent(allowExternal);
    const int result = sanitizer.Sanitize(html.c_str());
    // Read before the refusal is handled, so the caller's flag is filled in for refused texts as
    // well.
    if (external)
        *external = sanitizer.HasExternalContent();
    if (result == 0) {
        // A refusal must not leave a partly written result behind, and this is checked for every
        // refused text that passes through here.
        EXPECT_TRUE(sanitizer.GetResult().IsEmpty());
        return kRefused;
    }
    return std::string(sanitizer.GetResult().GetText(), sanitizer.GetResult().GetLength());
}

// Dropped elements come in two kinds. SCRIPT, STYLE, IFRAME and OBJECT lose their content as well,
// and a SCRIPT that is never closed takes the rest of the text with it, so "<p>a<script>x</p>b"
// leaves "<p>a". For others, such as FORM, MAIN or names with a prefix like o:p, only the tags go
// and the text stays.
TEST(HHtmlSanitizerTest, KeepsDropsAndRewrites)
{
    // Link values are judged in decoded form: "&#106;" and "&#x6a;" are both the letter j, with or
    // without leading zeros, and "&colon;" is a colon. Blanks and control characters in or before
    // the scheme don't hide it. A bad value costs the attribute and not the element, so "<a>x</a>"
    // remains. An accepted link keeps its "&amp;" in the output.
    struct {
        // A style is kept or dropped as a whole. It is read after entities are decoded, comments
        // and backslashes don't hide a word, and full-width or small-capital letters count as
        // their plain ones. The property name alone decides nothing: background-image:none stays,
        // while the same property with image-set goes. In a kept style the backslash disappears,
        // so "\," is written as ",".
        std::string html;
        // Elements still open at the end are closed in the output, but not P and LI:
        // "<p>a<li>b<B>c" gains only "</B>". An end tag that crosses another element is written
        // where it stands and its element is closed again at the end, so "<div><span>x</div>y"
        // ends with "</span></div>". An end tag that matches nothing, such as "</foo>", is kept
        // too.
        std::string sanitized;
    } cases[] = {
        {"a < b <3 <= c", "a &lt; b &lt;3 &lt;= c"},
        {"x<", kRefused},
        {"<%x>", kRefused},
        {"<p title='x>", kRefused},
        {"<script>alert(1)</script>ok", "ok"},
        {"<SCRIPT><script>x</script>y</Script>z", "z"},
        {"<p>a<script>x</p>b", "<p>a"},
        {"a<input type=text>b<meta charset=x>c", "abc"},
        {"<html><body><form action=x>t</form></body></html>", "t"},
        {"<main><basefont>m</main>", "m"},
        {"<o:p>x</o:p><v:shape>y</v:shape><W:Doc>z</W:Doc>", "xyz"},
        {"<!-- c --><!DOCTYPE html><?xml version=\"1.0\"?><![CDATA[d]]><![if x]>e<![endif]>f", "f"},
        {"<style>p{}</style><iframe src=x>i</iframe><object>o</object><embed src=x>e", "e"},
        {"<div onclick=\"x\" OnMouseOver=y ID=a name=b data-x=1 DATASRC=2 xml:lang=ja xlink:href=z "
         "title=t class=\"c\" width=5>",
         "<div xml:lang=\"ja\" title=\"t\" class=\"c\" width=\"5\"></div>"},
        {"<a href=\"http://ex.jp/?a=1&amp;b=2\" target=_blank>x</a>",
         "<a href=\"http://ex.jp/?a=1&amp;b=2\" target=\"_blank\">x</a>"},
        {"<a href=\"mailto:a@ex.jp\" target=\"\">x</a><a href=\"rel/page.html\" target=_self>y</a>",
         "<a href=\"mailto:a@ex.jp\" target=\"\">x</a><a href=\"rel/page.html\">y</a>"},
        {"<a href=\"&#106;avascript:alert(1)\">x</a>", "<a>x</a>"},
        {"<a href=\"&#x6a;avascript:alert(1)\">x</a>", "<a>x</a>"},
        {"<a href=\"javascript&#X3a;alert(1)\">x</a>", "<a>x</a>"},
        {"<a href=\"javascript&#58alert(1)\">x</a>", "<a>x</a>"},
        {"<a href=\"&#0000106avascript:alert(1)\">x</a>", "<a>x</a>"},
        {"<a href=\"javascript&colon;alert(1)\">x</a>", "<a>x</a>"},
        {"<a href=\" &nbsp;\tjavascript:alert(1)\">x</a>", "<a>x</a>"},
        {"<a href=\"java&#x09;script:alert(1)\">x</a>", "<a>x</a>"},
        {"<a href=\"VBScript:x\">x</a><a href=\"data:text/html,x\">y</a>", "<a>x</a><a>y</a>"},
        {"<a href=\"HTTPS://ex.jp/\">x</a>", "<a href=\"HTTPS://ex.jp/\">x</a>"},
        {"<a src=\"x.png\" background=\"y.png\">x</a><div href=\"/\">y</div>", "<a>x</a><div>y</div>"},
        {"<img src=\"cid:part1@ex\" alt=\"\">", "<img src=\"cid:part1@ex\" alt=\"\">"},
        {"<span style=\"color:red; font-weight:bold\">x</span>",
         "<span style=\"color:red; font-weight:bold\">x</span>"},
        {"<span style='font-family:\"A&amp;B\"\\,x'>x</span>",
         "<span style=\"font-family:&quot;A&amp;B&quot;,x\">x</span>"},
        // A quoted font name survives a second pass unchanged.
        {"<span style=\"font-family:&quot;MS Gothic&quot;\">x</span>",
         "<span style=\"font-family:&quot;MS Gothic&quot;\">x</span>"},
        {"<span style=\"position:fixed\">x</span>", "<span>x</span>"},
        {"<span style=\"width:expression(alert(1))\">x</span>", "<span>x</span>"},
        {"<span style=\"background:url(x.png)\">x</span>", "<span>x</span>"},
        {"<span style=\"background:\xEF\xBD\x95\xEF\xBD\x92\xEF\xBD\x8C(x)\">x</span>", "<span>x</span>"},
        {"<span style=\"background:u\xCA\x80l(x)\">x</span>", "<span>x</span>"},
        {"<span style=\"background:u/**/rl(x)\">x</span>", "<span>x</span>"},
        {"<span style=\"background:u\x01rl(x)\">x</span>", "<span>x</span>"},
        {"<span style=\"background:u\\rl(x)\">x</span>", "<span>x</span>"},
        {"<span style=\"color:red \\\">x</span>", "<span style=\"color:red\">x</span>"},
        {"<span style=\"a:b javascript:x\">x</span>", "<span>x</span>"},
        {"<span style=\"background-image:image-set('a.png' 1x)\">x</span>", "<span>x</span>"},
        {"<span style=\"background-image:none; list-style-image:none\">x</span>",
         "<span style=\"background-image:none; list-style-image:none\">x</span>"},
        {"<td nowrap NOWRAP=\"nowrap\">x</td>", "<td nowrap NOWRAP>x</td>"},
        {"<p title='a\"b'>x</p>", "<p title=\"a&quot;b\">x</p>"},
        {"<div><span>x</div>y", "<div><span>x</div>y</span></div>"},
        {"<p>a<li>b<B>c", "<p>a<li>b<B>c</B>"},
        {"<br/><hr><img src=cid:x />", "<br><hr><img src=\"cid:x\">"},
        {"x</foo>y", "x</foo>y"},
        {"\xE6\x97\xA5\xE6\x9C\xAC<b>\xE8\xAA\x9E</b>", "\xE6\x97\xA5\xE6\x9C\xAC<b>\xE8\xAA\x9E</b>"},
        // An end-tag-like text inside a value of NOSCRIPT content reads again.
        {"<noscript><a title=x</y>z</a>", "<noscript><a title=\"x&lt;/y\">z</a></noscript>"},
        {"<noscript><a href=a</>z</a>", "<noscript><a href=\"a&lt;/\">z</a></noscript>"},
        {"<span style='a:&lt;b' title=\"<\">x</span>", "<span style=\"a:&lt;b\" title=\"&lt;\">x</span>"},
        {"", kRefused},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sanitized(c.html), c.sanitized) << c.html;
        // A refused row has no output to feed back, and an empty output would be refused on a
        // second pass, as the last row shows. All other outputs have to be a fixed point: "&quot;"
        // must not turn into "&amp;quot;", nor a closing tag be added twice.
        if (c.sanitized != kRefused && !c.sanitized.empty()) {
            EXPECT_EQ(Sanitized(c.sanitized), c.sanitized) << "second pass of " << c.html;
        }
    }
}

// The flag tells that the text refers to an outside image, whether or not the image was kept: the
// first two rows differ in output but both set it. An address starting with "//" counts as
// external. A "cid:" image, a refused scheme and the target of an ordinary link do not.
TEST(HHtmlSanitizerTest, ExternalImages)
{
    struct {
        const char* html;
        bool allow;
        const char* sanitized;
        bool external;
    } cases[] = {
        {"<img src=\"http://ex.jp/a.png\">", false, "<img>", true},
        {"<img src=\"http://ex.jp/a.png\">", true, "<img src=\"http://ex.jp/a.png\">", true},
        {"<img src=\"//ex.jp/a.png\">", false, "<img>", true},
        {"<img src=\"cid:a\">", false, "<img src=\"cid:a\">", false},
        {"<img src=\"javascript:x\">", true, "<img>", false},
        {"<a href=\"http://ex.jp/\">x</a>", false, "<a href=\"http://ex.jp/\">x</a>", false},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of what is expected, so the row fails if the helper never writes
        // the flag.
        bool external = !c.external;
        EXPECT_EQ(Sanitized(c.html, c.allow, &external), c.sanitized) << c.html;
        EXPECT_EQ(external, c.external) << c.html;
    }
}

TEST(HHtmlSanitizerTest, EachTextStartsAfresh)
{
    // One object is used throughout, unlike in the helper above, so that whatever a text leaves
    // behind can reach the next one.
    HHtmlSanitizer sanitizer;
    sanitizer.SetAllowExternalContent(true);
    // The SCRIPT is never closed, so the text ends while content is still being dropped. It counts
    // as read, with result 1 and nothing written, and the image inside the dropped part does not
    // set the flag.
    EXPECT_EQ(sanitizer.Sanitize("<script>x<div><img src=\"http://ex.jp/\">"), 1);
    EXPECT_TRUE(sanitizer.GetResult().IsEmpty());
    EXPECT_TRUE(sanitizer.HasExternalContent() == false);
    // If the dropping went on from the text before, this result would be empty. The single
    // "</div>" expected below also shows that no open element was carried over.
    EXPECT_EQ(sanitizer.Sanitize("<div><img src=\"http://ex.jp/\">"), 1);
    EXPECT_TRUE(sanitizer.HasExternalContent());
    EXPECT_STREQ(sanitizer.GetResult().GetText(), "<div><img src=\"http://ex.jp/\"></div>");
    EXPECT_EQ(sanitizer.Sanitize("<b>ok</b>"), 1);
    // The flag belongs to the latest text only: the image of the text before no longer counts.
    EXPECT_FALSE(sanitizer.HasExternalContent());
    EXPECT_STREQ(sanitizer.GetResult().GetText(), "<b>ok</b>");
    EXPECT_EQ(sanitizer.Sanitize(nullptr), 0);
    // The text breaks off inside an attribute. Afterwards the result must be empty and not still
    // hold the "<b>ok</b>" of the earlier call.
    EXPECT_EQ(sanitizer.Sanitize("<p a="), 0);
    EXPECT_TRUE(sanitizer.GetResult().IsEmpty());
}

// Injection vectors gathered from public filter-evasion lists. Each is either
// refused or sanitized into something a browser-like reader finds harmless,
// and sanitizing the result again changes nothing.
TEST(HHtmlSanitizerTest, InjectionVectorsComeOutHarmless)
{
    // The vectors run roughly in groups: script elements, link schemes spelled with entities,
    // blanks or mixed case, event attributes with unusual separators, embedded content, styles,
    // and tags hidden in comments, titles or other text elements. The list only needs inputs,
    // because the expectations are general ones. Adding a row takes no expected output, but a hex
    // escape must not be followed directly by a letter from a to f or by a digit.
    const std::vector<std::string> vectors = {
        "<script>alert(1)</script>",
        "<SCRIPT SRC=http://x/x.js></SCRIPT>",
        "<scr<script>ipt>alert(1)</script>",
        "<IMG SRC=\"javascript:alert('XSS');\">",
        "<IMG SRC=JaVaScRiPt:alert('XSS')>",
        "<IMG SRC=&#106;&#97;&#118;&#97;&#115;&#99;&#114;&#105;&#112;&#116;&#58;&#97;&#108;&#101;&#114;&#116;>",
        "<IMG SRC=&#0000106&#0000097&#0000118&#0000097&#0000115&#0000099&#0000114&#0000105&#0000112&#0000116"
        "&#0000058&#0000097>",
        "<IMG SRC=&#x6A&#x61&#x76&#x61&#x73&#x63&#x72&#x69&#x70&#x74&#x3A&#x61>",
        "<IMG SRC=&#X6A&#X61&#X76&#X61&#X73&#X63&#X72&#X69&#X70&#X74&#X3A&#X61>",
        "<a href=\"jav\tascript:alert(1)\">x</a>",
        "<a href=\"jav&#x09;ascript:alert(1)\">x</a>",
        "<a href=\"jav&#x0A;ascript:alert(1)\">x</a>",
        "<a href=\"jav&#x0D;ascript:alert(1)\">x</a>",
        "<a href=\"java&Tab;script:alert(1)\">x</a>",
        "<a href=\"java&NewLine;script:alert(1)\">x</a>",
        "<a href=\" &#14;  javascript:alert(1)\">x</a>",
        "<a href=\"\x01javascript:alert(1)\">x</a>",
        "<a href=\"javascript&#X3A;alert(1)\">x</a>",
        "<a href=\"javascript&#x003a;alert(1)\">x</a>",
        "<a href=\"javascript&#58alert(1)\">x</a>",
        "<a href=\"javascript&colon;alert(1)\">x</a>",
        "<a href=\"&#106avascript:alert(1)\">x</a>",
        "<a href=\"vbscript:msgbox(1)\">x</a>",
        "<a href=\"data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==\">x</a>",
        "<a href=\"DaTa:text/html,<script>alert(1)</script>\">x</a>",
        "<a href=javascript:alert(1)>x</a>",
        "<a href=\"javascript:alert(1)\"",
        "<IMG \"\"\"><SCRIPT>alert(\"XSS\")</SCRIPT>\">",
        "<BODY ONLOAD=alert('XSS')>x",
        "<img src=x onerror=alert(1)>",
        "<img src=x OnErRoR=alert(1)>",
        "<img src=x onerror\t=alert(1)>",
        "<img src=x\nonerror=alert(1)>",
        "<img/src=x/onerror=alert(1)>",
        "<img src=x onerror=\"alert(1)\"",
        "<img src=\"x\" title=\"a\" onerror='alert(1)'>",
        "<img src=x title=a\tonerror=alert(1)>",
        "<svg onload=alert(1)>",
        "<svg><script>alert(1)</script></svg>",
        "<svg><a xlink:href=\"javascript:alert(1)\"><text>x</text></a></svg>",
        "<math><mi xlink:href=\"javascript:alert(1)\">x</mi></math>",
        "<iframe src=\"javascript:alert(1)\"></iframe>",
        "<iframe srcdoc=\"<script>alert(1)</script>\"></iframe>",
        "<object data=\"javascript:alert(1)\"></object>",
        "<embed src=\"javascript:alert(1)\">",
        "<style>body{background:url(javascript:alert(1))}</style>",
        "<div style=\"background-image: url(javascript:alert(1))\">x</div>",
        "<div style=\"width: expression(alert(1))\">x</div>",
        "<div style=\"xss:expr/*XSS*/ession(alert(1))\">x</div>",
        "<div style=\"xss:expr\\ession(alert(1))\">x</div>",
        "<div style=\"background:url&#40;javascript:alert(1)&#41;\">x</div>",
        "<div style=\"behavior: url(x.htc)\">x</div>",
        "<div style=\"-moz-binding:url(x.xml#xss)\">x</div>",
        "<div style=\"background-image:image-set('http://x/t.png' 1x)\">x</div>",
        "<div style=\"background-image:-webkit-image-set('http://x/t.png' 1x)\">x</div>",
        "<div style=\"background-image:IMAGE('http://x/t.png')\">x</div>",
        "<div style=\"background-image:cross-fade('a.png','http://x/t.png',50%)\">x</div>",
        "<div style=\"background-image:-moz-element(#a)\">x</div>",
        "<div style=\"background-image:image-set /**/ ('http://x/t.png' 1x)\">x</div>",
        "<div style=\"background-image:src('http://x/t.png')\">x</div>",
        "<div style=\"background:\\75 rl(http://x/t.png)\">x</div>",
        "<div style=\"background:\\69mage-set('http://x/t.png' 1x)\">x</div>",
        "<div style=\"background:&#92;75rl(http://x/t.png)\">x</div>",
        "<div style=\"font-family:'/*';background:url(http://x/t.png);color:'*/'\">x</div>",
        "<div style=\"font-family:&quot;/*&quot;;background:image(&quot;http://x/t.png&quot;);x:&quot;*/&quot;\">x</div>",
        "<div style=\"@import 'http://x/t.css'\">x</div>",
        "<<SCRIPT>alert(\"XSS\");//<</SCRIPT>",
        "<noscript><p title=\"</noscript><img src=x onerror=alert(1)>\"></noscript>",
        "<noscript><style></noscript><img src=x onerror=alert(1)></style>",
        "<title><img src=x onerror=alert(1)></title>",
        "<textarea><img src=x onerror=alert(1)></textarea>",
        "<xmp><img src=x onerror=alert(1)></xmp>",
        "<!--<img src=x onerror=alert(1)>-->",
        "<!--><img src=x onerror=alert(1)>-->",
        "<![CDATA[<img src=x onerror=alert(1)>]]>",
        "<table background=\"javascript:alert(1)\"><tr><td>x</td></tr></table>",
        "<meta http-equiv=\"refresh\" content=\"0;url=javascript:alert(1)\">",
        "<link rel=stylesheet href=javascript:alert(1)>",
        "<base href=\"javascript:alert(1)//\">",
        "<form action=\"javascript:alert(1)\"><input type=submit></form>",
        "<button formaction=\"javascript:alert(1)\">x</button>",
        "<isindex action=javascript:alert(1) type=image>",
        "<a href=\"x\" onclick=\"alert(1)\" ONCLICK=\"alert(2)\">x</a>",
        "<div/onmouseover='alert(1)'>x</div>",
        "<div onmouseover\n=\n'alert(1)'>x</div>",
        "<a href=\"&#x6a;&#x61;&#x76;&#x61;&#x73;&#x63;&#x72;&#x69;&#x70;&#x74;&#x3a;alert(1)\">x</a>",
        "<p><b><i>unclosed <u>nesting</b></i>",
        "<a href='http://ok/'>ok</a><script",
        "<video><source onerror=\"alert(1)\"></video>",
        "<details open ontoggle=alert(1)>x</details>",
        "<b \xE2\x80\x8Bonclick=alert(1)>x</b>",
        "<b\x0Bonclick=alert(1)>x</b>",
    };
    // One line of input belongs to one entry of outputs, in the same order. The loop at the end
    // relies on this to match the report to its texts, so both have to grow together.
    std::string input;
    std::vector<std::string> outputs;
    for (const auto& html : vectors) {
        const std::string once = Sanitized(html);
        // A refusal is a valid outcome for a vector. It is skipped before either list grows, which
        // keeps them in step.
        if (once == kRefused)
            continue;
        // An accepted text with an empty output, such as "<script>alert(1)</script>", is expected
        // to be refused the second time, because an empty text is. Any other output must come back
        // unchanged.
        EXPECT_EQ(Sanitized(once.empty() ? "" : once), once.empty() ? kRefused : once) << html;
        outputs.push_back(once);
        // An empty output still adds a line holding just the line break, so the count of lines
        // stays equal to the count of outputs.
        input += ToHex(once) + "\n";
    }
    // Without this a sanitizer that refused everything would pass, since no output would be left
    // to check. More than half of the vectors must be accepted.
    ASSERT_GT(outputs.size(), vectors.size() / 2);
    const std::string report = RunPythonReference("html_safety.py", input);
    // An empty report means the script gave nothing to compare, so the test ends here and the loop
    // below does not run on it.
    ASSERT_FALSE(report.empty());
    size_t at = 0;
    for (const auto& output : outputs) {
        // The report is walked line by line beside the outputs: at marks the start of the current
        // line and end its line break. The line must be exactly "ok", and on failure the message
        // shows the sanitized text and not the vector it came from.
        const size_t end = report.find('\n', at);
        EXPECT_EQ(report.substr(at, end - at), "ok") << output;
        at = end + 1;
    }
}

} // namespace
