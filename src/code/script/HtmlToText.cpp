// HTML to plain text (see HtmlToText.h). The patterns are compiled once per
// process, on first use: a CGI process that shows no HTML body pays nothing.
// White space is the ASCII set only, so ideographic spaces in Japanese text
// next to a tag survive.
#include "script/HtmlToText.h"

#include <memory>
#include <string>
#include <vector>

#include "TXTools/strings/HRegex.h"

namespace {

// The characters of white space inside a class, and the class itself.
constexpr char kWsSet[] = " \\t\\n\\x0B\\f\\r";
constexpr char kWs[] = "[ \\t\\n\\x0B\\f\\r]";

const char* const kInlineElements[] = {
    "TT",     "I",       "B",      "U",       "S",        "STRIKE", "BIG",      "SMALL",
    "EM",     "STRONG",  "DFN",    "CODE",    "SAMP",     "KBD",    "VAR",      "CITE",
    "ABBR",   "ACRONYM", "A",      "IMG",     "APPLET",   "OBJECT", "FONT",     "BASEFONT",
    "SCRIPT", "MAP",     "Q",      "SUB",     "SUP",      "SPAN",   "BDO",      "IFRAME",
    "INPUT",  "SELECT",  "TEXTAREA", "LABEL", "BUTTON",   "BLINK",  "EMBED",    "LAYER",
    "ILAYER", "NOLAYER", "NOBR",   "WBR",     "RUBY",     "RB",     "RP",       "RT",
    "SPACER", "AUDIO",   "BDI",    "DATA",    "DATALIST", "MARK",   "RTC",      "METER",
    "OUTPUT", "PROGRESS", "TIME",  "CANVAS",  "KEYGEN",   "SOURCE", "TRACK",    "VIDEO"};

const char* const kBlockElements[] = {
    "P",       "H1",       "H2",    "H3",    "H4",       "H5",     "H6",      "OL",  "UL",
    "DIR",     "MENU",     "DL",    "LI",    "DT",       "DD",     "PRE",     "DIV", "NOSCRIPT",
    "BLOCKQUOTE", "TABLE", "FIELDSET", "ADDRESS", "CENTER", "ARTICLE", "ASIDE", "FIGCAPTION",
    "FIGURE",  "FOOTER",   "HEADER", "MAIN", "NAV",      "SECTION", "TEMPLATE"};

std::string StartTag(const std::string& name)
{
    return "<" + name + "(?:" + kWs + "+[^>]*>|" + kWs + "*>)";
}

std::string EndTag(const std::string& name)
{
    return "</" + name + kWs + "*>";
}

// A step that deletes its matches or inserts a line feed after each of them.
struct HStep {
    std::unique_ptr<HRegex> pattern;
    const char* replacement;  // nullptr: insert a line feed after each match
};

void AddStep(std::vector<HStep>& steps, const std::string& pattern, const char* replacement)
{
    steps.push_back({std::make_unique<HRegex>(pattern.c_str()), replacement});
}

std::vector<HStep> BuildSteps()
{
    std::vector<HStep> steps;
    std::string inlineNames;
    for (const char* name : kInlineElements)
        inlineNames += std::string(inlineNames.empty() ? "" : "|") + name;
    AddStep(steps, "</?(?:" + inlineNames + ")(?:>|" + kWs + "[^>]*>)", "");
    AddStep(steps, std::string(kWs) + "+(?=<)", "");
    AddStep(steps, std::string("(?<=>)") + kWs + "+", "");
    for (const char* name : kBlockElements) {
        AddStep(steps, StartTag(name) + kWs + "*" + EndTag(name), "");
        AddStep(steps, std::string("[^<>") + kWsSet + "](?=" + StartTag(name) + ")", nullptr);
        AddStep(steps, EndTag(name) + "(?=[^<" + kWsSet + "])", nullptr);
        AddStep(steps, EndTag(name) + "(?=" + StartTag("[A-Za-z]+") + ")", nullptr);
    }
    AddStep(steps, EndTag("TR") + StartTag("TR"), "\n");
    AddStep(steps, EndTag("T[DH]") + StartTag("T[DH]"), " ");
    AddStep(steps, StartTag("BR"), "\n");
    AddStep(steps, StartTag("HR"), "\n");
    AddStep(steps, "<[^>]*>", "");
    // &amp; last, so that "&amp;lt;" becomes "&lt;" and no further.
    AddStep(steps, "&nbsp;", " ");
    AddStep(steps, "&lt;", "<");
    AddStep(steps, "&gt;", ">");
    AddStep(steps, "&quot;", "\"");
    AddStep(steps, "&amp;", "&");
    return steps;
}

void InsertLineFeedAfterMatches(HRegex& pattern, HBasicString<>& text)
{
    HBasicString<> out;
    const char* copied = text.GetText();
    const char* begin = nullptr;
    const char* end = nullptr;
    for (const char* from = copied; pattern.Search(text.GetText(), from, &begin, &end) && end > begin;
         from = end) {
        out.Append(copied, static_cast<int>(end - copied));
        out.Append("\n", 1);
        copied = end;
    }
    if (copied == text.GetText())
        return;
    out.Append(copied);
    text = out;
}

}  // namespace

void HtmlToText(const HBasicString<>& html, HBasicString<>& out)
{
    static const std::vector<HStep> steps = BuildSteps();
    HBasicString<> text(html);
    text.Remove("\r");
    text.Remove("\n");
    HBasicString<> replaced;
    for (const HStep& step : steps) {
        if (step.replacement == nullptr) {
            InsertLineFeedAfterMatches(*step.pattern, text);
        } else if (step.pattern->ReplaceAll(text.GetText(), step.replacement, replaced) > 0) {
            text = replaced;
        }
    }
    out = text;
}
