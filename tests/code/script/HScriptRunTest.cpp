// Running pages: the page-end hooks, exit at the top level, escaping of
// embeds, errors of statements, run-time limits, and date and time parts.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "TXTools/process/HException.h"
#include "script/HScript.h"
#include "script/ScriptNames.h"
#include "script/ScriptVariables.h"
#include "ScriptTestHost.h"
#include "ScratchDirectory.h"

namespace {

int ErrorCode(ScriptTestHost& host, const std::string& page)
{
    try {
        host.Run(page);
    } catch (const HServerException& error) {
        return error.GetCode();
    }
    return 0;
}

// Request parameters that count how often a name is looked up in them.
class CountingParameters : public HProperties {
public:
    HProperty* Find(const char* name, Position* out = nullptr) const override
    {
        ++m_finds;
        return HProperties::Find(name, out);
    }
    mutable int m_finds = 0;
};

class CountingHost : public ScriptTestHost {
public:
    HProperties& GetRequestParameters() override { return m_counted; }
    CountingParameters m_counted;
};

} // namespace

// A table of rows embeds the same names in every row: each is looked up in
// the parameters once while they stay as they are, not once a row.
TEST(ScriptRunTest, EmbedsAndTheLoopVariableLookTheirParameterUpOnce)
{
    CountingHost host;
    for (int i = 0; i < 20; ++i)
        host.m_counted.Add(("field" + std::to_string(i)).c_str())->GetValue().SetString(("v" + std::to_string(i)).c_str());
    std::string expected;
    for (int i = 1; i <= 500; ++i)
        expected += std::to_string(i) + " v1 v17\n";
    host.m_counted.m_finds = 0;
    EXPECT_EQ(host.Run("'for $i = 1 to 500\n$i $field1 $FIELD17\n'next\n"), expected);
    EXPECT_LT(host.m_counted.m_finds, 20);
}

// An embed or a loop variable that found its parameter once sees the
// parameters change under it: a name that appears, goes, is hidden by a
// local, or is set again after the body removed it.
TEST(ScriptRunTest, EmbedsInALoopFollowTheParametersAsTheyChange)
{
    const struct {
        const char* page;
        const char* output;
    } cases[] = {
        {"'for $i = 1 to 3\n[$v]\n'$v = $i\n'next\n", "[]\n[1]\n[2]\n"},
        {"'$v = x\n'for $i = 1 to 2\n[$v]\n'$v = \"\"\n'next\n", "[x]\n[]\n"},
        {"'for $i = 1 to 3\n[$i]\n'$i = \"\"\n[$i]\n'next\n", "[1]\n[]\n[2]\n[]\n[3]\n[]\n"},
        {"'$v = global\n'sub s $v\n<$v>\n'endsub\n'for $i = 1 to 2\n'call s $i\n'call s\n'next\n",
         "<1>\n<>\n<2>\n<>\n"},
    };
    for (const auto& c : cases) {
        ScriptTestHost host;
        for (int i = 0; i < 5; ++i)
            host.SetParameter(("p" + std::to_string(i)).c_str(), "x");
        EXPECT_EQ(host.Run(c.page), c.output) << c.page;
    }
}

// Of two parameters of a name the unsorted list answers the first and the
// sorted list the last; a page run again after the sort sees the change.
TEST(ScriptRunTest, AnEmbedSeesTheParametersSortedBetweenRuns)
{
    ScriptTestHost host;
    host.SetParameter("v", "first");
    host.SetParameter("a", "x");
    host.SetParameter("v", "last");
    const std::string page = "[$v]\n";
    GetScript().Load(page.data(), page.size());
    EXPECT_EQ(host.Written([] { GetScript().Output(); }), "[first]\n");
    SortRequestParameters();
    EXPECT_EQ(host.Written([] { GetScript().Output(); }), "[last]\n");
}

// Sorting moves the items, not only what the positions hold: a long list
// searched before the sort and unsorted again after it answers the first of
// a name in the new order, at the position that holds it.
TEST(ScriptRunTest, SortedParametersKeepTheirPositionsAndAnswerInTheirNewOrder)
{
    ScriptTestHost host;
    host.SetParameter("v", "first");
    for (int i = 0; i < 30; ++i)
        host.SetParameter(("p" + std::to_string(i)).c_str(), "x");
    host.SetParameter("V", "second");
    HProperties& parameters = host.m_parameters;
    HProperties::Position before = nullptr;
    HProperty* first = parameters.Find("v", &before);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetValue().GetString(), "first");
    SortRequestParameters();
    EXPECT_EQ(HProperties::ItemAt(before), first);
    parameters.SetSortedMode(false);
    // "p..." sorts before "v": the first "v" is no longer the head item.
    HProperties::Position after = nullptr;
    ASSERT_EQ(parameters.Find("V", &after), first);
    EXPECT_EQ(after, before);
    EXPECT_STREQ(HProperties::ItemAt(parameters.GetHeadPosition())->GetName().GetText(), "p0");
    EXPECT_EQ(parameters.Find("p7")->GetValue().GetString(), std::string("x"));
}

TEST(ScriptRunTest, PageEndHooksRunBeforeTheClosingBodyTagOfTheTopLevel)
{
    struct {
        const char* page;
        bool defaultHeader;
        bool footerHidden;
        const char* output;
    } cases[] = {
        {"<body>\nx\n</body>\n</html>\n", false, false, "<body>\nx\n[footer]</body>\n</html>\n"},
        {"<body>\n</BODY>\n", false, false, "<body>\n[footer]</BODY>\n"},
        {"<body>\n</bOdY>\n", true, false, "<body>\n</bOdY>\n[footer]"},  // only three spellings count
        {"<body>\n</body>\n", false, true, "<body>\n</body>\n"},
        {"<body>\n'if 1\n</body>\n'endif\n", false, false, "<body>\n</body>\n"},
        {"<body>\n'if 1\n</body>\n'endif\n", true, false, "<body>\n</body>\n[footer]"},
        {"a\n'exit\n</body>\n", true, false, "a\n[footer]"},
        {"a\n'exit\n</body>\n", false, false, "a\n"},
    };
    for (const auto& c : cases) {
        ScriptTestHost host;
        host.m_defaultHeader = c.defaultHeader;
        GetScript().EndRequest();
        if (c.footerHidden)
            GetScript().SetFooterDone();
        EXPECT_EQ(host.Run(c.page), c.output) << c.page;
    }
}

TEST(ScriptRunTest, AFooterInAnIncludeMovesTheHooksToTheEnd)
{
    ScratchDirectory folder;
    folder.Write("footer.html", "</body>\n");
    ScriptTestHost host(folder.Path());
    host.m_defaultHeader = true;
    EXPECT_EQ(host.Run("<body>\n<!--#include file=\"footer.html\"-->\n"), "<body>\n</body>\n[footer]");
}

TEST(ScriptRunTest, UnderscoreEmbedsAreRawAndOthersEscaped)
{
    ScriptTestHost host;
    host.SetParameter("v", "<a href=\"x\">O'Neil & co</a>");
    EXPECT_EQ(host.Run("$v|$_v\n"), "&lt;a href=&quot;x&quot;&gt;O'Neil &amp; co&lt;/a&gt;|<a href=\"x\">O'Neil & co</a>\n");
}

TEST(ScriptRunTest, StatementErrorsCarryTheirCodes)
{
    struct {
        const char* page;
        int code;
    } cases[] = {
        {"'call Missing\n", 303},
        {"'call $missing\n", 0},            // a name taken from a variable may name nothing
        {"'var $x = 5\n", 301},             // no subroutine scope at the top level
        {"'var $x\n", 0},                   // declaring at the top level does nothing
        {"'var $a.b = 1\n", 301},
        {"'var set $x = $System\n", 301},
        {"'sub s\n'var set $x.y = $System\n'endsub\n'call s\n", 301},
        {"'sub s\n'call s\n'endsub\n'call s\n", 101},                  // endless recursion
        {"<!--#include file=\"self.html\"-->\n", 101},                 // an include of itself
        {"'$x = 1 + + 2\n", 0},             // a broken sum only leaves no value
    };
    ScratchDirectory folder;
    folder.Write("self.html", "again\n<!--#include file=\"self.html\"-->\n");
    for (const auto& c : cases) {
        ScriptTestHost host(folder.Path());
        EXPECT_EQ(ErrorCode(host, c.page), c.code) << c.page;
        EXPECT_TRUE(GetScriptScope().IsEmpty()) << c.page;
    }
}

TEST(ScriptRunTest, DateAndTimePartsAssembleIntoTheBareName)
{
    ScriptTestHost host;
    host.SetParameter("Start.Year", "2024");
    host.SetParameter("Start.Month", "3");
    host.SetParameter("Start.Day", "5");
    HValue value = LookupValue("Start");
    ASSERT_EQ(value.GetTag(), HValue::kDate);
    EXPECT_EQ(value.GetDate()->day, 5);
    EXPECT_NE(host.Parameter("Start"), nullptr);  // left behind for later lookups

    host.m_parameters.DeleteAll();
    host.SetParameter("Start.Year", "2024");
    host.SetParameter("Start.Hour", "9");
    value = LookupValue("Start");
    ASSERT_EQ(value.GetTag(), HValue::kDateTime);
    EXPECT_EQ(value.GetDateTime()->time.hour, 9);
    EXPECT_EQ(value.GetDateTime()->time.minute, 0);

    host.m_parameters.DeleteAll();
    host.SetParameter("Start.Hour", "24");
    host.SetParameter("Start.Minute", "30");
    try {
        LookupValue("Start");
        ADD_FAILURE() << "24:30 accepted";
    } catch (const HServerException& error) {
        EXPECT_EQ(error.GetCode(), 10404);
    }
    EXPECT_EQ(host.Parameter("Start"), nullptr);
}

TEST(ScriptRunTest, LocalsHideParametersOnlyInsideTheirSubroutine)
{
    ScratchDirectory folder;
    folder.Write("show.html", "in-include a=$a\n");
    ScriptTestHost host(folder.Path());
    host.SetParameter("a", "global");
    host.SetParameter("b", "global-b");
    std::string page =
        "'sub s $a $b\n"
        "a=$a b=[$b]\n"
        "'$x = assigned\n"
        "'var $mine = 1\n"
        "<!--#include file=\"show.html\"-->\n"
        "'endsub\n"
        "'call s local\n"
        "'call s\n"
        "after a=$a x=$x mine=[$mine]\n";
    EXPECT_EQ(host.Run(page),
              "a=local b=[]\nin-include a=global\na= b=[]\nin-include a=global\nafter a=global x=assigned mine=[]\n");
}

TEST(ScriptRunTest, ForLoopsStopAtTheLastIntegerWithoutOverflow)
{
    ScriptTestHost host;
    EXPECT_EQ(host.Run("'for $i = 999999998 to 999999999\n$i \n'next\n"), "999999998 \n999999999 \n");
    host.SetParameter("max", "x");
    host.m_parameters.Find("max")->GetValue().SetInt(INT32_MAX);
    host.SetParameter("from", "x");
    host.m_parameters.Find("from")->GetValue().SetInt(INT32_MAX - 1);
    EXPECT_EQ(host.Run("'for $i = $from to $max\n.\n'next\n"), ".\n.\n");
}

TEST(ScriptRunTest, NumbersGroupTheirDigits)
{
    struct {
        int32_t number;
        const char* text;
    } cases[] = {
        {1000000000, "1,000,000,000"}, {1000, "1,000"}, {999, "999"}, {0, "0"}, {-5, "-5"},
        {-1234567, "-1,234,567"}, {INT32_MIN, "-2,147,483,648"},
    };
    ScriptTestHost host;
    for (const auto& c : cases) {
        HValue value;
        EXPECT_STREQ(GetValueText(ApplyModifier(value.SetInt(c.number), "number")), c.text);
    }
    EXPECT_STREQ(GetValueText(ApplyModifier(HValue(), "number")), "0");
}

TEST(ScriptRunTest, IncludeNamesTakeTheValueOfTheirFirstName)
{
    ScratchDirectory outside;
    outside.Write("secret.html", "secret\n");
    ScratchDirectory folder;
    std::filesystem::create_directory(folder / "pages");
    folder.Write("pages/part_a.html", "part a\n");
    folder.Write("pages/part_b.html", "part b\n");
    struct {
        const char* which;
        const char* output;
    } cases[] = {
        {"a", "part a\n"},
        {"B", "part b\n"},
        {"../../" , ""},
        {"missing", ""},
    };
    for (const auto& c : cases) {
        ScriptTestHost host(folder / "pages");
        host.SetParameter("which", c.which);
        // The long form of a name takes dots, so "$" ends the name before ".html".
        EXPECT_EQ(host.Run("<!--#include file=\"part_$which$.html\"-->\n"), c.output) << c.which;
    }
    ScriptTestHost host(folder / "pages");
    std::string escape = std::filesystem::relative(outside / "secret.html", folder / "pages").string();
    host.SetParameter("which", escape.c_str());
    EXPECT_EQ(host.Run("<!--#include file=\"$which\"-->\nend\n"), "end\n");
}

TEST(ScriptRunTest, AFolderIncludeOfThePageIncludesEachTemplateInOrder)
{
    ScratchDirectory folder;
    std::filesystem::create_directory(folder / "parts");
    folder.Write("parts/b.html", "b=$x\n");
    folder.Write("parts/a.html", "a\n");
    ScriptTestHost host(folder.Path());
    host.SetParameter("x", "1");
    EXPECT_EQ(host.Run("<!--#include files=\"parts/*\"--> ignored\nend\n"), "a\nb=1\nend\n");

    // An included template cannot use the folder form: the line is text there.
    folder.Write("outer.html", "<!--#include files=\"parts/*\"-->\n");
    EXPECT_EQ(host.Run("<!--#include file=\"outer.html\"-->\n"), "<!--#include files=\"parts/*\"-->\n");
}

TEST(ScriptRunTest, ObjectPathsThatLeadInCirclesAreWalkedWithoutRecursion)
{
    ScriptTestHost host;
    FakeObject loop;
    loop.SetObject("self", &loop);
    HValue name;
    loop.SetProperty("Name", name.SetString("round"));
    host.m_system.SetObject("Loop", &loop);
    std::string path = "$Loop";  // as long as one line may be
    for (int i = 0; i < 3000; ++i)
        path += ".self";
    EXPECT_EQ(host.Run(path + ".Name\n"), "round\n");
}

TEST(ScriptRunTest, SmallStatementsDoWhatTheySay)
{
    struct {
        const char* page;
        const char* output;
    } cases[] = {
        {"'$s = \"7x\"\n'inc $s 5\n$s\n", "12\n"},     // a text counts by its leading digits
        {"'$n = 1\n'inc $n -3\n$n\n", "-2\n"},
        {"'$a = 1\n'$n = $a == 1\n[$n]\n", "[]\n"},  // neither a sum nor a call: no value
        {"'$n = 999999999 + 999999999 + 999999999\n$n\n", "-1294967299\n"},
        {"'$x = $Profile.Add\n'$Profile.Add\n$x\n", "Add\n"},
        {"'\"\"\n'sortcheck\n'sortsearchtest\nok\n", "ok\n"},
        {"'if $missing.Year\nyes\n'else\nno\n'endif\n", "no\n"},
        {"'$t = \"a<b\"\n'view $t 1\n|\n", "<tt>a&lt;b</tt>|\n"},
        {"'view $t 1 \"\" 0 1\n|\n", "<br>\n|\n"},
    };
    for (const auto& c : cases) {
        ScriptTestHost host;
        FakeObject profile;
        host.m_system.SetObject("Profile", &profile);
        EXPECT_EQ(host.Run(c.page), c.output) << c.page;
    }
}

TEST(ScriptRunTest, ViewWritesPlainTextAsHtml)
{
    struct {
        const char* text;
        const char* statement;
        bool msie;
        const char* output;
    } cases[] = {
        {"one\ntwo\n", "view $t 1", false, "<tt>one<br>two<br></tt>"},
        {"one&#010;two", "view $t 1 \"\" 0 1", false, "one<br>two"},
        {"", "view $t", false, "<tt><br>\n</tt>"},
        {" a\tb", "view $t 1", false, "<tt>&nbsp;a&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;b</tt>"},
        {"big", "view $t 0", true, "<tt><font size=+1>big</font></tt>"},
        {"big", "view $t 1", true, "<tt>big</tt>"},
        {"see https://ex.jp/?a=1&b=2 or db.cgi?page=X", "view $t 1", false,
         "<tt>see <a href=\"https://ex.jp/?a=1&amp;b=2\">https://ex.jp/?a=1&amp;b=2</a> or "
         "<a href=\"qv.exe?page=X\">db.cgi?page=X</a></tt>"},
        {"to me@ex.jp", "view $t 1", false, "<tt>to <a href=\"mailto:me@ex.jp\">me@ex.jp</a></tt>"},
        // Only http, https, program and mail links are made; nothing leaves its attribute.
        {"javascript:alert(1) http://a/\"onclick=x<b>", "view $t 1", false,
         "<tt>javascript:alert(1) <a href=\"http://a/\">http://a/</a>&quot;onclick=x&lt;b&gt;</tt>"},
        {"re >>12", "view $t 1", false, "<tt>re &gt;&gt;12</tt>"},
    };
    for (const auto& c : cases) {
        ScriptTestHost host;
        host.m_msie = c.msie;
        HValue text;
        host.m_parameters.Add("t")->GetValue() = text.SetString(c.text);
        EXPECT_EQ(host.Run(std::string("'") + c.statement + "\n"), c.output) << c.text;
    }

    ScriptTestHost host;
    HValue text;
    host.m_parameters.Add("t")->GetValue() = text.SetString("re >>12");
    const std::string anchored = host.Run("'view $t 1 bbs\n");
    EXPECT_TRUE(std::regex_match(anchored, std::regex("<tt>re <a id=\"bbs-12:[0-9a-f]{16}\" "
                                                      "href=\"javascript:void\\(0\\)\" onclick=\"javascript:TX7"
                                                      "\\.follow\\.showReplied\\(this, 'bbs', 12\\)\">"
                                                      "&gt;&gt;12</a></tt>")))
        << anchored;
}
