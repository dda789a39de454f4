// Template parsing: statement words, embedded names, block structure,
// syntax errors with their template line, and bounds on hostile input.
#include <gtest/gtest.h>

#include <string>

#include "TXTools/process/HException.h"
#include "script/HScriptItem.h"
#include "script/HScriptSubMap.h"
#include "script/HScriptSyntaxException.h"
#include "script/HScriptTokens.h"
#include "ScriptTestHost.h"

namespace {

// Puts a bar between tokens for easy comparison. No tokens and a single empty token both give an
// empty text, so the table cannot tell these apart.
std::string Join(const HScriptTokens& tokens)
{
    std::string out;
    for (int32_t i = 0; i < tokens.GetCount(); ++i)
        out += std::string(i ? "|" : "") + tokens[i].GetText();
    return out;
}

// Parses in the constructor, so a syntax error leaves it as an exception. The host is declared
// before the tree and therefore exists before it and outlives it.
struct Parsed {
    ScriptTestHost host;
    HScriptFlow root;
    explicit Parsed(const std::string& text) { ParseTemplate(root, text.data(), text.size(), true); }
};

// The syntax error of a template, or -1 when it parses.
int SyntaxErrorLine(const std::string& text)
{
    ScriptTestHost host;
    HScriptFlow root;
    try {
        // Only syntax errors are caught here. Another exception passes through and fails the
        // calling test.
        ParseTemplate(root, text.data(), text.size(), true);
    } catch (const HScriptSyntaxException& error) {
        EXPECT_EQ(error.GetCode(), 301);
        return error.GetTemplateLine();
    }
    // Template lines count from 1, so -1 cannot be mistaken for one.
    return -1;
}

} // namespace

TEST(ScriptTokensTest, SplitsWordsQuotesAndParentheses)
{
    // A sign is lone when a blank or tab follows it: $a - 1 gives a separate minus, while $a -1
    // gives the token -1. Quotes around a token are removed, and blanks inside them do not split
    // it.
    struct {
        const char* line;
        const char* tokens;
        bool loneSign;
    } cases[] = {
        {"set $a = $b\n", "set|$a|=|$b", false},
        {"if f(x) and (\"a b\" == $c)", "if|f|(|x|)|and|(|a b|==|$c|)", false},
        {"$x = $a - 1\r\n", "$x|=|$a|-|1", true},
        {"$x = $a -1", "$x|=|$a|-1", false},
        {"$x = $a +\t1", "$x|=|$a|+|1", true},
        {"$x = 1 -", "$x|=|1|-", false},  // a sign at the end is not ended by a blank
        {"a\"b c\" d", "a\"b|c\"|d", false},  // a quote inside a word is an ordinary byte
        {"\"unclosed quote", "unclosed quote", false},
        {"\"\"", "", false},
        {"   ", "", false},
    };
    for (const auto& c : cases) {
        HScriptTokens tokens(c.line, static_cast<int>(std::strlen(c.line)));
        EXPECT_EQ(Join(tokens), c.tokens) << c.line;
        EXPECT_EQ(tokens.HasLoneSign(), c.loneSign) << c.line;
    }
}

TEST(ScriptParseTest, TextLinesSplitIntoTextAndEmbeddedNames)
{
    // A closing $ ends a name and is used up, so $name$s gives name and then s. A dot stays in the
    // text in $b.c but belongs to the name in $row.$column. Two backslashes at the line's end
    // remove themselves and the line break, while a single one is kept.
    struct {
        const char* line;
        const char* items;  // T: text, E: embed
    } cases[] = {
        {"Hello $name.\n", "T:Hello |E:name.|T:\n"},
        {"$name$s\n", "E:name|T:s\n"},
        {"a.$b.c\n", "T:a.|E:b|T:.c\n"},
        {"$row.$column!\n", "E:row.$column|T:!\n"},
        {"cost $5 and $_raw\n", "T:cost $5 and |E:_raw|T:\n"},
        {"end $\n", "T:end $\n"},
        {"joined\\\\\n", "T:joined"},
        {"joined\\\\\r\n", "T:joined"},
        {"\\\\\n", "T:"},
        {"kept\\\n", "T:kept\\\n"},
        {"<!--#include file=\"part.html\" --> trailing\n", "I:part.html"},
        {"<!--#include file=\"unclosed\n", ""},
    };
    for (const auto& c : cases) {
        Parsed parsed(c.line);
        std::string items;
        for (const auto& item : parsed.root.GetItems()) {
            // The embed test comes first, then the include; whatever is left is labelled as text.
            const char* kind = dynamic_cast<HScriptEmbed*>(item.get()) ? "E:" : item->IsKind(HScriptFlow::kInclude) ? "I:" : "T:";
            items += std::string(items.empty() ? "" : "|") + kind + item->GetText().GetText();
        }
        EXPECT_EQ(items, c.items) << c.line;
    }
}

TEST(ScriptParseTest, StatementsAreClassifiedOrRefused)
{
    // Statement words are recognised in either case, and 'set takes only a $ name or NULL on its
    // right. Words that close a block, such as 'next, are errors when no block is open.
    struct {
        const char* line;
        int type;  // -1: syntax error
    } cases[] = {
        {"'$x = 1", HScriptLine::kAssign},
        {"'set $a = $b", HScriptLine::kSet},
        {"'set $a = NULL", HScriptLine::kSet},
        {"'set $a = b", -1},
        {"'set $a $b", -1},
        {"'var $a = 1", HScriptLine::kVar},
        {"'VAR SET $a = $b", HScriptLine::kVarSet},
        {"'var set $a = b", -1},
        {"'var a", -1},
        {"'init $a = 1", HScriptLine::kInit},
        {"'init $a = ", -1},
        {"'inc $a", HScriptLine::kInc},
        {"'inc a", -1},
        {"'toggle $a x y", HScriptLine::kToggle},
        {"'toggle $a", -1},
        {"'options $a", HScriptLine::kOptions},
        {"'view", -1},
        {"'call Sub", HScriptLine::kCall},
        {"'Exit", HScriptLine::kExit},
        {"'continue", HScriptLine::kContinue},
        {"'abort", HScriptLine::kAbort},
        {"'sortarguments", HScriptLine::kSortArguments},
        {"'\"\" anything", HScriptLine::kNothing},
        {"'print $a", -1},
        {"'next", -1},
        {"'endif", -1},
    };
    for (const auto& c : cases) {
        std::string text = std::string(c.line) + "\n";
        if (c.type < 0) {
            EXPECT_EQ(SyntaxErrorLine(text), 1) << c.line;
            continue;
        }
        Parsed parsed(text);
        // Must stop the test on failure, because the first item is taken without a further check.
        ASSERT_EQ(parsed.root.GetItems().size(), 1u) << c.line;
        auto* line = dynamic_cast<HScriptLine*>(parsed.root.GetItems()[0].get());
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->GetType(), c.type) << c.line;
    }
}

TEST(ScriptParseTest, CommentsAndEmptyStatementsAddNothing)
{
    // The 'if inside the comment must not open a block. A lone quote mark adds nothing either,
    // unlike the closed pair of quotes above, which makes a kNothing line.
    Parsed parsed("'' a comment with 'if\n'\n'   \n''\n'\"\n");
    EXPECT_TRUE(parsed.root.GetItems().empty());
}

TEST(ScriptParseTest, BlocksNestWithTheirParts)
{
    // The whole chain is one item of the root. An 'elif is another kIf flow reached through
    // GetNext, and the 'else comes last in that chain.
    Parsed ifChain("'if $a == 1\nA\n'elif $a == 2\nB\n'else\nC\n'endif\n");
    ASSERT_EQ(ifChain.root.GetItems().size(), 1u);
    auto* first = dynamic_cast<HScriptFlow*>(ifChain.root.GetItems()[0].get());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsKind(HScriptFlow::kIf));
    ASSERT_NE(first->GetNext(), nullptr);
    EXPECT_TRUE(first->GetNext()->IsKind(HScriptFlow::kIf));
    ASSERT_NE(first->GetNext()->GetNext(), nullptr);
    EXPECT_TRUE(first->GetNext()->GetNext()->IsKind(HScriptFlow::kElse));

    Parsed select("'select $v\n'default\n'$x = 1\n'endselect\nafter\n");
    ASSERT_EQ(select.root.GetItems().size(), 2u);
    auto* flow = dynamic_cast<HScriptFlow*>(select.root.GetItems()[0].get());
    ASSERT_NE(flow, nullptr);
    // The default part is not counted among the cases: it hangs on GetNext, even when it is the
    // only part.
    EXPECT_TRUE(flow->GetCases().empty());
    ASSERT_NE(flow->GetNext(), nullptr);
    EXPECT_TRUE(flow->GetNext()->IsKind(HScriptFlow::kDefault));
    EXPECT_EQ(flow->GetNext()->GetItems().size(), 1u);

    Parsed cases("'select $v\n'case 1\na\n'case 2\nb\n'default\nc\n'endselect\n");
    // The pointer is reused for the third template and leads into the tree that cases holds, so it
    // is usable only while that object lives.
    flow = dynamic_cast<HScriptFlow*>(cases.root.GetItems()[0].get());
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->GetCases().size(), 2u);
    ASSERT_NE(flow->GetNext(), nullptr);
    EXPECT_TRUE(flow->GetNext()->IsKind(HScriptFlow::kDefault));
}

TEST(ScriptParseTest, ForLoopsCheckTheirForm)
{
    // The four forms check in turn a missing end value, keywords in capitals, a wrong word in
    // place of in, and a loop variable without its $.
    EXPECT_EQ(SyntaxErrorLine("'for $i = 1 to\n'next\n"), 1);
    EXPECT_EQ(SyntaxErrorLine("'FOR EACH $x IN $list\n'next\n"), -1);
    EXPECT_EQ(SyntaxErrorLine("'for each $x of $list\n'next\n"), 1);
    EXPECT_EQ(SyntaxErrorLine("'for i = 1 to 3\n'next\n"), 1);
}

TEST(ScriptParseTest, SyntaxErrorsCarryTheTemplateLine)
{
    std::string page;
    for (int i = 1; i < 12; ++i)
        page += "line " + std::to_string(i) + "\n";
    page += "'if $a == 1 and $b == 2\n'endif\n";
    EXPECT_EQ(SyntaxErrorLine(page), 12);

    ScriptTestHost host;
    // Load both throws and reports the line to the host, so the two ways of learning about the
    // error must agree.
    EXPECT_THROW(GetScript().Load(page.data(), page.size()), HScriptSyntaxException);
    EXPECT_EQ(host.m_errorLine, 12);
}

TEST(ScriptParseTest, AnUnclosedBlockIsAccepted)
{
    // The end of the template closes the block, and the 'if still becomes an item of the root.
    Parsed parsed("'if $a\ninside\n");
    ASSERT_EQ(parsed.root.GetItems().size(), 1u);
}

TEST(ScriptParseTest, TheFirstDefinitionOfASubroutineIsTheOneFound)
{
    Parsed parsed("'sub Twice\nfirst\n'endsub\n'sub twice\nsecond\n'endsub\n");
    // Subroutine names ignore case, so both definitions compete for this one name. If the later
    // one replaced the earlier, the text below would be second.
    HScriptSub* sub = GetScriptSubMap().Find("TWICE");
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->GetItems().size(), 1u);
    EXPECT_STREQ(sub->GetItems()[0]->GetText().GetText(), "first\n");
}

TEST(ScriptParseTest, HostileNestingIsRefusedWithoutExhaustingTheStack)
{
    struct {
        std::string open;
        std::string close;
    } kinds[] = {
        {"'if $a\n", "'endif\n"},
        {"'for $i = 1 to 2\n", "'next\n"},
        {"'sub s\n", "'endsub\n"},
        {"'select $a\n'case 1\n", "'endselect\n"},
    };
    for (const auto& kind : kinds) {
        std::string deep;
        // The blocks are left open on purpose. As an unclosed block is no error, the refusal has
        // to come from the depth.
        for (int i = 0; i < 100000; ++i)
            deep += kind.open;
        EXPECT_GT(SyntaxErrorLine(deep), 0) << kind.open;
        std::string allowed;
        // A hundred properly closed levels must still parse, so the limit may not be set below
        // that.
        for (int i = 0; i < 100; ++i)
            allowed += kind.open;
        for (int i = 0; i < 100; ++i)
            allowed += kind.close;
        EXPECT_EQ(SyntaxErrorLine(allowed), -1) << kind.open;
    }
    // These parts are not nested in the text, but each follows the last through GetNext, so the
    // chain grows as long as their number and is limited as well.
    std::string elifs = "'if $a\n";
    for (int i = 0; i < 100000; ++i)
        elifs += "'elif $a\n";
    EXPECT_GT(SyntaxErrorLine(elifs), 0);
    std::string parentheses = "'if ";
    for (int i = 0; i < 100000; ++i)
        parentheses += "( ";
    EXPECT_EQ(SyntaxErrorLine(parentheses + "\n"), 1);
}

TEST(ScriptParseTest, LongLinesArriveAsSeveralLinesAndBinaryBytesAreHarmless)
{
    std::string page(100000, 'x');
    page += "\n";
    // The length 8 is given because the text holds a zero byte, at which a plain C string would
    // end.
    page += std::string("a\0b\xff\xfe$\x01\n", 8);
    Parsed parsed(page);
    size_t total = 0;
    for (const auto& item : parsed.root.GetItems())
        total += static_cast<size_t>(item->GetText().GetLength());
    // The long line is 100,000 characters and its line feed, none of which may be lost where it is
    // split. The bound is a minimum because the binary line may add more.
    EXPECT_GE(total, 100001u);
}
