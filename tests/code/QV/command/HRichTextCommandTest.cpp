// The command object "RichText" as a page calls it: cleaning with and
// without outside images and the two facts it remembers, plain text, and
// the view, which never lets script through whatever it is given.
#include "QV/command/HRichTextCommand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "CommandDispatchCheck.h"
#include "QV/program/HGeneralServerLayer.h"
#include "QV/system/root/HQVScriptHost.h"
#include "QV/system/root/HQVSystem.h"
#include "ScratchDirectory.h"
#include "ValueMakers.h"

namespace {

class RichText : public testing::Test {
protected:
    // The page text is written through the program's script host.
    RichText() { SetScriptHost(&host); }
    ~RichText() override { SetScriptHost(nullptr); }

    // The answer's text form; "(null)" for the shared null value.
    std::string Call(const char* method, const std::vector<HValue>& arguments = {})
    {
        HArgs args;
        for (const HValue& value : arguments)
            args.Add(value);
        const HValue* answer = system.GetObject("Command")->GetObject("RichText")->Call(method, args);
        return answer == &HValue::GetNullValue() ? "(null)" : answer->GetString();
    }

    ScratchDirectory scratch;
    HGeneralServerLayer server;
    HQVSystem system;
    HQVScriptHost host;
};

constexpr const char* kOutsideImage = "<p>hi<img src=\"https://other.example/x.png\"></p>";

TEST_F(RichText, EveryNameInAnyCaseUnknownNamesAndMissingArguments)
{
    {
        HRichTextCommand probe;
        ExpectEveryRowFoundInAnyCase(probe);
    }
    const struct {
        const char* method;
        std::vector<HValue> arguments;
        const char* answer;
    } cases[] = {
        {"Sanitize", {TextValue("<b>x</b>")}, "<b>x</b>"},
        {"SANITIZE", {TextValue("<b>x</b>")}, "<b>x</b>"},
        {"sanitizesucceeded", {}, "1"},
        {"gettext", {TextValue("a<br>b")}, "a\nb"},
        {"HASEXTERNALCONTENT", {}, "0"},
        {"Sanitize", {}, "(null)"},
        {"GetText", {}, "(null)"},
        {"View", {}, "(null)"},
        {"Sanitise", {TextValue("<b>x</b>")}, "(null)"},
        {"", {}, "(null)"},
    };
    CapturedOutput output;
    for (const auto& c : cases)
        EXPECT_EQ(Call(c.method, c.arguments), c.answer) << c.method;
    EXPECT_EQ(output.Text(), "") << "a view without its text wrote";
}

TEST_F(RichText, CleaningRemembersSuccessAndOutsideContent)
{
    EXPECT_EQ(Call("SanitizeSucceeded"), "0") << "before any cleaning";
    const std::string cleaned = Call("Sanitize", {TextValue(kOutsideImage)});
    EXPECT_EQ(cleaned.find("other.example"), std::string::npos) << cleaned;
    EXPECT_EQ(Call("SanitizeSucceeded"), "1");
    EXPECT_EQ(Call("HasExternalContent"), "1");
    const std::string kept = Call("Sanitize", {TextValue(kOutsideImage), IntegerValue(1)});
    EXPECT_NE(kept.find("https://other.example/x.png"), std::string::npos) << kept;
    EXPECT_EQ(Call("HasExternalContent"), "1");
    EXPECT_EQ(Call("Sanitize", {TextValue("<p>plain</p>")}), "<p>plain</p>");
    EXPECT_EQ(Call("HasExternalContent"), "0");
    // A failed cleaning clears both facts.
    Call("Sanitize", {TextValue(kOutsideImage)});
    EXPECT_EQ(Call("Sanitize", {TextValue("")}), "(null)");
    EXPECT_EQ(Call("SanitizeSucceeded"), "0");
    EXPECT_EQ(Call("HasExternalContent"), "0");
    // Asked about a text, the finding is that text's.
    EXPECT_EQ(Call("HasExternalContent", {TextValue(kOutsideImage)}), "1");
    EXPECT_EQ(Call("HasExternalContent", {TextValue("<img src=\"cid:part1\">")}), "0");
    EXPECT_EQ(Call("HasExternalContent"), "0");
}

TEST_F(RichText, PlainTextKeepsLineBreaksAndDecodesEntities)
{
    EXPECT_EQ(Call("GetText", {TextValue("<p>a<br>b<hr>c &amp; d</p>")}), "a\nb\nc & d");
}

TEST_F(RichText, TheViewWritesCleanedHtmlOnly)
{
    const struct {
        const char* html;
        const char* answer;
        const char* written;     // must be in the output
        const char* notWritten;  // must not
    } cases[] = {
        {"", "(null)", "<br>\n", "<p"},
        {"<p>hello</p>", "1", "hello", "<script"},
        {"<p onclick=\"steal()\">x</p><script>steal()</script>", "1", "x", "steal"},
        {"<a href=\"javascript:steal()\">y</a>", "1", "y", "javascript:"},
        // Text the cleaning cannot read is neither shown nor reported shown.
        {"<p a=", "0", "", "<p"},
    };
    for (const auto& c : cases) {
        CapturedOutput output;
        EXPECT_EQ(Call("View", {TextValue(c.html)}), c.answer) << c.html;
        EXPECT_NE(output.Text().find(c.written), std::string::npos) << c.html << " wrote " << output.Text();
        EXPECT_EQ(output.Text().find(c.notWritten), std::string::npos) << c.html << " wrote " << output.Text();
    }
}

} // namespace
