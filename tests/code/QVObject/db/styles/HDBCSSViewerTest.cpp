// The declaration writers of the database style sheets, each written text
// compared with the one its rule gives.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../../../../support/CapturedOutput.h"
#include "QVObject/db/styles/HDBCSSViewer.h"

namespace {

// Brings in the constructors and overrides nothing, so each call runs the code of HDBCSSViewer
// itself.
class Writer : public HDBCSSViewer {
public:
    using HDBCSSViewer::HDBCSSViewer;
};

// Each call gets a new writer, so no setting passes from one case to the next. The capture is
// opened before the writer exists and read while it is still open, so it holds all that the
// callback wrote.
std::string Written(HDBCSSBrowser browser, const std::function<void(Writer&)>& put)
{
    CapturedOutput output;
    Writer writer(browser);
    put(writer);
    return output.Text();
}

TEST(HDBCSSViewer, Declarations)
{
    // The old browser differs from the modern one in the small font sizes, where -1 gives 80%
    // instead of 90% and -2 gives 60% instead of 80%, and in the monospace font. For the mac the
    // monospace call writes a single blank and no declaration.
    const HDBCSSBrowser modern{true, false}, old{false, false}, mac{true, true};
    // Font sizes run from -2 to 3; values outside, such as 5 or -3, fall back to 100% like 0. A
    // flag counts as set when it is not zero, hence the 7 for italic. The selector prefix ends in
    // a blank, so the selector written after it becomes a descendant of that class.
    const struct {
        HDBCSSBrowser browser;
        std::function<void(Writer&)> put;
        const char* expected;
    } cases[] = {
        {modern, [](Writer& w) { w.PutBgColor("#ccffcc"); }, "background-color:#ccffcc;"},
        {modern, [](Writer& w) { w.PutAlign("right"); }, "text-align:right;"},
        {modern, [](Writer& w) { w.PutVAlign("middle"); }, "vertical-align:middle;"},
        {modern, [](Writer& w) { w.PutNoWrap(); }, "white-space:nowrap;"},
        {modern, [](Writer& w) { w.PutFontSize(1); }, "font-size:120%;"},
        {modern, [](Writer& w) { w.PutFontSize(2); }, "font-size:150%;"},
        {modern, [](Writer& w) { w.PutFontSize(3); }, "font-size:200%;"},
        {modern, [](Writer& w) { w.PutFontSize(-1); }, "font-size:90%;"},
        {old, [](Writer& w) { w.PutFontSize(-1); }, "font-size:80%;"},
        {modern, [](Writer& w) { w.PutFontSize(-2); }, "font-size:80%;"},
        {old, [](Writer& w) { w.PutFontSize(-2); }, "font-size:60%;"},
        {modern, [](Writer& w) { w.PutFontSize(0); }, "font-size:100%;"},
        {modern, [](Writer& w) { w.PutFontSize(5); }, "font-size:100%;"},
        {modern, [](Writer& w) { w.PutFontSize(-3); }, "font-size:100%;"},
        {modern, [](Writer& w) { w.PutFontSizePt(10); }, "font-size:10pt;"},
        {modern, [](Writer& w) { w.PutColor("navy"); }, "color:navy;"},
        {modern, [](Writer& w) { w.PutBold(1); }, "font-weight:bold;"},
        {modern, [](Writer& w) { w.PutBold(0); }, "font-weight:normal;"},
        {modern, [](Writer& w) { w.PutItalic(7); }, "font-style:italic;"},
        {modern, [](Writer& w) { w.PutItalic(0); }, "font-style:normal;"},
        {modern, [](Writer& w) { w.PutUnderline(1); }, "text-decoration:underline;"},
        {modern, [](Writer& w) { w.PutUnderline(0); }, "text-decoration:none;"},
        {modern, [](Writer& w) { w.PutMonospaceFont(); }, "font-family:'MS Gothic',monospace;"},
        {mac, [](Writer& w) { w.PutMonospaceFont(); }, " "},
        {old, [](Writer& w) { w.PutMonospaceFont(); },
         "font-family:'MS Gothic', monospace, serif;_font-family:'MS Gothic', 'courier new', monospace;"
         "line-height:1.2;"},
        {modern, [](Writer& w) { w.PutSelectorPrefix("rv"); }, ".rv "},
        {modern, [](Writer& w) { w.PutSelectorPrefix(""); }, ""},
        {modern, [](Writer& w) { w.PutSelectorPrefix(nullptr); }, ""},
        // What no check lets through is not written at all.
        {modern, [](Writer& w) { w.PutBgColor("red;}body{x:y"); }, ""},
        {modern, [](Writer& w) { w.PutColor("rgb(1,2,3)"); }, ""},
        {modern, [](Writer& w) { w.PutColor(nullptr); }, ""},
        {modern, [](Writer& w) { w.PutAlign("left}"); }, ""},
        {modern, [](Writer& w) { w.PutVAlign(""); }, ""},
        {modern, [](Writer& w) { w.PutSelectorPrefix("a{}b"); }, ""},
    };
    // The texts are compared whole, so a missing semicolon or an extra declaration fails as well.
    for (const auto& c : cases)
        EXPECT_EQ(Written(c.browser, c.put), c.expected);
}

TEST(HDBCSSViewer, PrintPaletteIgnoresCase)
{
    // The stored colour is matched in any case, and the printed one comes out in lower case:
    // "#F0F0F0" gives "#c0c0c0". Colours without a replacement, named ones included, come back
    // unchanged.
    const struct {
        const char* stored;
        const char* printed;
    } cases[] = {
        {"#ffffff", "#ffffff"}, {"#F0F0F0", "#c0c0c0"}, {"#cccccc", "#969696"}, {"#ccccff", "#ccccff"},
        {"#ccffcc", "#ccffcc"}, {"#FFcccc", "#ff99cc"}, {"#ccffff", "#ccffff"}, {"#ffccff", "#cc99ff"},
        {"#ffffcc", "#ffffcc"}, {"#123456", "#123456"}, {"red", "red"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(GetPrintPaletteColor(c.stored), c.printed) << c.stored;
}

} // namespace
