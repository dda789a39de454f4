// The page writers: embedded values in each output mode (JSON read back by
// Python's json), markup pieces, options and the date and time selectors.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EscapeReference.h"
#include "ScriptTestHost.h"
#include "script/HtmlOutput.h"

namespace {

TEST(HtmlOutputTest, EmbeddedValuesInEachMode)
{
    ScriptTestHost host;
    // Holds one of each special case: markup characters, both kinds of quote, a CR LF pair, a lone
    // CR and a no-break space in UTF-8.
    const char* text = "a&b<c>\"d\"'e'\r\nf\rg\xC2\xA0h";
    // The first flag escapes the ampersand and the second the single quote. Either way CR LF
    // becomes LF, while a lone CR stays and the no-break space is written as an entity.
    EXPECT_EQ(host.Written([&] { PutHtmlEscaped(text, true, false); }),
              "a&amp;b&lt;c&gt;&quot;d&quot;'e'\nf\rg&nbsp;h");
    EXPECT_EQ(host.Written([&] { PutHtmlEscaped(text, false, true); }),
              "a&b&lt;c&gt;&quot;d&quot;&#39;e&#39;\nf\rg&nbsp;h");
    // File text keeps markup as it is but loses every CR, also the lone one between f and g.
    EXPECT_EQ(host.Written([&] { PutFileText(text); }), "a&b<c>\"d\"'e'\nfg\xC2\xA0h");
    // A value longer than one escape part is written whole, in order.
    std::string longText;
    std::string longWritten;
    // Each round adds seven bytes, 14000 in all. A part that ended inside the three-byte character
    // or between CR and LF would show up as a difference.
    for (int i = 0; i < 2000; ++i) {
        longText += "<あ>\r\n";
        longWritten += "&lt;あ&gt;\n";
    }
    EXPECT_EQ(host.Written([&] { PutHtmlEscaped(longText.c_str(), true, false); }), longWritten);
    // Quotes are doubled, and a CR LF pair counts as one break, just like a single LF.
    EXPECT_EQ(host.Written([&] { PutCsvText("say \"hi\"\r\nnext\nlast"); }),
              "say \"\"hi\"\"&#010;next&#010;last");
    host.m_rawLineBreaks = true;
    EXPECT_EQ(host.Written([&] { PutCsvText("say \"hi\"\r\nnext\nlast"); }),
              "say \"\"hi\"\"[LF]next[LF]last");
    EXPECT_EQ(host.Written([&] { PutCsvText("\"\""); }), "\"\"\"\"");
}

TEST(HtmlOutputTest, EmbedsFollowTheFirstModeSet)
{
    ScriptTestHost host;
    // CSV wins over file, and file over JSON; with no mode set the value is escaped as HTML. The
    // second case turns on all three and must still come out as CSV.
    struct {
        bool csv, file, json;
        const char* written;
    } cases[] = {
        {false, false, false, "&lt;&quot;/&amp;&quot;&gt;"},
        {true, true, true, "<\"\"/&\"\">"},
        {false, true, true, "<\"/&\">"},
        {false, false, true, "<\\\"\\/&\\\">"},
    };
    host.SetParameter("x", "<\"/&\">");
    for (const auto& c : cases) {
        SetEmbedModes(c.csv, c.file, c.json);
        EXPECT_EQ(host.Run("$x"), c.written) << c.csv << c.file << c.json;
    }
    // The modes are not set on the host, and the last case leaves JSON on. Without this reset a
    // later test in the same process could start in that mode.
    SetEmbedModes(false, false, false);
}

TEST(HtmlOutputTest, JsonTextParsesBackWithPython)
{
    ScriptTestHost host;
    std::vector<std::pair<std::string, std::string>> requests;
    std::vector<std::string> texts = kEscapeTexts;
    // The explicit length keeps the zero byte in the string; without it the text would end after
    // two bytes.
    texts.push_back(std::string("\x08\x0C\x00\x1B", 4));
    for (const auto& text : texts) {
        const std::string json = host.Written([&] { PutJsonText(text.data(), static_cast<int>(text.size())); });
        // PutJsonText writes the inside of a string, so the quotes are added here to make a
        // complete JSON value.
        requests.emplace_back("json", "\"" + json + "\"");
    }
    // All texts go to Python in one batch, and the answers are matched to them by position.
    const auto answers = AskPython(requests);
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(answers[i], texts[i]) << requests[i].second;
    EXPECT_EQ(host.Written([&] { PutJsonText("a/b\\c\"\t"); }), "a\\/b\\\\c\\\"\\t");
}

TEST(HtmlOutputTest, MarkupPieces)
{
    ScriptTestHost host;
    // Attribute values have double quotes, angle brackets and ampersands escaped. The single quote
    // can stay because the value is written between double quotes.
    EXPECT_EQ(host.Written([] { PutTagStart("div"); PutAttribute("title", "a\"<b>&'"); PutTagEnd(); PutEndTag("div"); }),
              "<div title=\"a&quot;&lt;b&gt;&amp;'\"></div>");
    // Zero means no attribute at all, so the first call writes nothing.
    EXPECT_EQ(host.Written([] { PutNumberAttribute("size", 0); PutNumberAttribute("size", 3); PutValueNumber(-2); }),
              " size=\"3\" value=\"-2\"");
    EXPECT_EQ(host.Written([] { PutInputStartNamed(kInputCheckbox, "x"); PutChecked(true); PutChecked(false); }),
              "<input type=checkbox name=\"x\" checked");
    // An unknown type number falls back to text, and number 0 leaves out the name attribute.
    EXPECT_EQ(host.Written([] { PutInputStart(9); PutInputStartNumbered(kInputButton, 0); PutInputStartNumbered(kInputFile, 7); }),
              "<input type=text<input type=button<input type=file name=\"7\"");
    // Without a label the value is shown itself, and no value attribute is needed.
    EXPECT_EQ(host.Written([] { PutOption("3", nullptr, false); }), "<option>3</option>\n");
    EXPECT_EQ(host.Written([] { PutOption("a&b", "<A>", true); }),
              "<option value=\"a&amp;b\" selected>&lt;A&gt;</option>\n");
    // A name and value pair whose value is null is skipped, so title does not appear.
    EXPECT_EQ(host.Written([] { PutOptionWithAttributes("1", "one", false, "class", "c", "title", nullptr); }),
              "<option value=\"1\" class=\"c\">one</option>\n");
    EXPECT_EQ(host.Written([] { PutSelectStart("D", "Year", "go()"); PutSelectStart("D", "Day", ""); }),
              "<select name=\"D.Year\" onChange=\"go()\">\n<select name=\"D.Day\">\n");
}

TEST(HtmlOutputTest, NumberOptions)
{
    ScriptTestHost host;
    // The selected number -1 matches no hour, so the empty option is the one marked. It is placed
    // just before 8 instead of at the top of the list.
    EXPECT_EQ(host.Written([] { PutNumberOptions(6, 9, -1, "時", true, false, 1); }),
              "<option value=6>6時\n<option value=7>7時\n<option value=\"\" selected>--時\n"
              "<option value=8>8時\n<option value=9>9時\n");
    // Here numbers are padded to two digits and advance by the step of 5, with the upper end 20
    // included.
    EXPECT_EQ(host.Written([] { PutNumberOptions(0, 20, 10, "分", false, true, 5); }),
              "<option value=0>00分\n<option value=5>05分\n<option value=10 selected>10分\n"
              "<option value=15>15分\n<option value=20>20分\n");
    // A step of 0 counts as 1.
    EXPECT_EQ(host.Written([] { PutNumberOptions(1, 2, 1, "", false, false, 0); }),
              "<option value=1 selected>1\n<option value=2>2\n");
}

// Counts matches that do not overlap, since the search resumes after the whole match. The part
// must not be empty, or the position would never advance.
int Count(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size())
        ++count;
    return count;
}

TEST(HtmlOutputTest, TimeSelect)
{
    ScriptTestHost host;
    HTime time{9, 30, 0, 0};
    const std::string withEmpty = host.Written([&] { PutTimeSelect("T", time, true, true, 15, nullptr, false); });
    // The hour list comes first, so cutting at the first closing tag keeps minute options out of
    // the counts.
    const std::string hours = withEmpty.substr(0, withEmpty.find("</select>"));
    // Of the 29 options three are bare, and two are the empty choices looked up below, before 0
    // and before 8. That leaves 24 for the hours.
    EXPECT_EQ(Count(hours, "<option"), 29);
    EXPECT_EQ(Count(hours, "<option>\n"), 3);
    EXPECT_NE(hours.find("<option value=\"\">--時\n<option value=0>0時\n"), std::string::npos);
    EXPECT_NE(hours.find("<option value=7>7時\n<option value=\"\">--時\n<option value=8>8時"), std::string::npos);
    EXPECT_NE(hours.find("<option value=9 selected>9時"), std::string::npos);
    // With a step of 15 the list ends at 45, and minute 30 is the selected one.
    EXPECT_NE(withEmpty.find("<option value=30 selected>30分\n<option value=45>45分\n</select>"), std::string::npos);
    EXPECT_EQ(withEmpty.find("T.Second"), std::string::npos);

    // No time is given, so nothing may be selected. The minute step of 0 again means 1, which
    // gives 60 minutes; the last argument adds the list of 60 seconds.
    const std::string plain = host.Written([&] { PutTimeSelect("T", HTime::None(), false, false, 0, nullptr, true); });
    const std::string plainHours = plain.substr(0, plain.find("</select>"));
    EXPECT_EQ(Count(plainHours, "<option"), 28);
    EXPECT_EQ(Count(plainHours, "selected"), 0);
    EXPECT_EQ(Count(plain, "<option value="), 25 + 60 + 60);
    EXPECT_NE(plain.find("<select name=\"T.Second\">\n<option value=0>00秒"), std::string::npos);
}

TEST(HtmlOutputTest, DateSelect)
{
    ScriptTestHost host;  // today is 2024-03-05
    HDate date{1999, 2, 28};
    const std::string outside = host.Written([&] { PutDateSelect("D", date, false, 2020, 2030, nullptr, false); });
    // Cutting before 2020 leaves just what precedes the regular range, so the comparison covers
    // that part completely.
    EXPECT_EQ(outside.substr(0, outside.find("<option value=2020")),
              "<select name=\"D.Year\">\n<option value=1999>1999年\n<option value=1999>----年\n");
    EXPECT_NE(outside.find("<option value=2 selected>2月"), std::string::npos);
    EXPECT_NE(outside.find("<select name=\"D.Day\">\n<option value=1>1日"), std::string::npos);
    EXPECT_NE(outside.find("<option value=28 selected>28日"), std::string::npos);

    // The current year lies outside 2010 to 2020, so it is put ahead of the range and selected,
    // after the empty choice.
    HDate thisYear{2024, 1, 1};
    const std::string added = host.Written([&] { PutDateSelect("D", thisYear, true, 2010, 2020, nullptr, true); });
    EXPECT_EQ(added.substr(0, added.find("<option value=2010")),
              "<select name=\"D.Year\">\n<option value=\"\">----年\n<option value=2024 selected>2024年\n");
    EXPECT_NE(added.find("<select name=\"D.Month\">\n<option value=\"\">--月\n"), std::string::npos);

    // The range runs backwards and there is no date to add a year from, so the year list is left
    // out altogether.
    const std::string none = host.Written([&] { PutDateSelect("D", HDate::None(), true, 2030, 2020, nullptr, false); });
    EXPECT_EQ(none.find("D.Year"), std::string::npos);
    EXPECT_EQ(Count(none, "selected"), 0);
}

TEST(HtmlOutputTest, LoadLightbox)
{
    ScriptTestHost host;
    // A missing parameter reads as 0; otherwise the parameter's text is returned as a number.
    EXPECT_EQ(GetLoadLightbox(), 0);
    host.SetParameter("LoadLightbox", "2");
    EXPECT_EQ(GetLoadLightbox(), 2);
}

}  // namespace
