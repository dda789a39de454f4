// Expressions: no operator precedence (one operator kind per group), values
// of different kinds never equal, and sums of integers only.
#include <gtest/gtest.h>

#include <string>

#include "TXTools/process/HException.h"
#include "script/HEvalItems.h"
#include "script/HScriptTokens.h"
#include "ScriptTestHost.h"

namespace {

// The whole parse runs in the constructor, so a text the parser refuses leaves it as an exception
// and no Expression exists. The position starts at 0 and is not looked at afterwards, so leftover
// words have to be refused by Parse itself, as the row "$a $b" expects. The tokens member stands
// before items, so it is ready when the body parses and is destroyed last.
struct Expression {
    HScriptTokens tokens;
    HEvalItems items;
    explicit Expression(const char* text) : tokens(text, static_cast<int>(std::strlen(text)))
    {
        int32_t position = 0;
        items.Parse(tokens, position);
    }
};

class EvalItemsTest : public ::testing::Test {
protected:
    // SetParameter makes an integer of "5", since "$five == 5" is expected to hold. A text made of
    // digits therefore needs two steps: the parameter is created with "x", then SetString puts "5"
    // into it as text. Without the second kind of value the rows on texts and integers would test
    // nothing.
    void SetUp() override
    {
        host.SetParameter("zero", "0");
        host.SetParameter("zeroText", "x");
        host.m_parameters.Find("zeroText")->GetValue().SetString("0");
        host.SetParameter("five", "5");
        host.SetParameter("fiveText", "x");
        host.m_parameters.Find("fiveText")->GetValue().SetString("5");
        host.SetParameter("a", "1");
        host.SetParameter("b", "2");
        host.SetParameter("c", "3");
        host.SetParameter("word", "apple");
        host.SetParameter("other", "banana");
        host.SetParameter("day", "da.2024.3.5");
        host.SetParameter("later", "da.2024.3.6");
        host.m_system.SetObject("Child", &child);
    }
    ScriptTestHost host;
    FakeObject child;
};

} // namespace

TEST_F(EvalItemsTest, ConditionsFollowTheKindsOfTheirValues)
{
    struct {
        const char* expression;
        // An int, because EXPECT_EQ asks IsTrue for exactly 0 or 1: "$a + 1" sums to 2 and still
        // has to give 1.
        int truth;
    } cases[] = {
        {"$zero", 0},
        {"$zeroText", 1},                   // a non-empty text is true
        {"$five == 5", 1},
        {"$fiveText == 5", 0},              // a text never equals an integer
        {"$fiveText != 5", 1},
        {"$a < $b", 1},
        {"$a < $word", 0},                  // different kinds are not ordered
        {"$word < $other", 1},              // texts in byte order
        {"$other <= $word", 0},
        {"$day < $later", 1},
        {"$later >= $day", 1},
        {"$missing", 0},
        {"! $missing", 1},
        {"! ! $five", 1},
        {"! ! $missing", 0},
        {"($a == 1) or ($b == 1) or ($c == 1)", 1},
        {"($a == 2) or ($b == 1) or ($c == 1)", 0},
        {"($a == 1) and ($b == 2) and ($c == 3)", 1},
        {"($a == 1) and ! ($b == 2)", 0},
        {"$Child", 1},                      // an object variable is true
        {"$a + 1 - $b", 0},                 // a sum is true when it is not 0
        {"$a + 1", 1},
    };
    for (const auto& c : cases) {
        Expression expression(c.expression);
        EXPECT_EQ(expression.items.IsTrue(), c.truth) << c.expression;
    }
}

TEST_F(EvalItemsTest, SumsAddIntegersOnlyAndWrap)
{
    // Groups are worked from left to right, so 10 - 3 - 2 is 5 and not 9. Overflow is reached only
    // by adding, because a literal of ten digits is already a text: four times 999999999 is
    // 3999999996, and less 4294967296 that leaves -294967300.
    struct {
        const char* expression;
        int32_t value;
    } cases[] = {
        {"10 - 3 - 2", 5},
        {"$a + 1 - $b", 0},
        {"$word + 1", 1},                   // a text counts 0
        {"$c - ($a + $b) + 10", 10},
        {"2147483647 + 1", 1},              // ten digits make a text, which counts 0
        {"999999999 + 999999999 + 999999999 + 999999999", -294967300},
    };
    for (const auto& c : cases) {
        Expression expression(c.expression);
        EXPECT_EQ(expression.items.GetValue().GetInt(), c.value) << c.expression;
    }
    // The items' own GetInt has to wrap as GetValue does. The expected value is worked out in 64
    // bits, giving -1294967299, so the expectation itself can't overflow.
    EXPECT_EQ(Expression("999999999 + 999999999 + 999999999").items.GetInt(), 2999999997LL - 4294967296LL);
}

TEST_F(EvalItemsTest, ThereIsNoOperatorPrecedence)
{
    const char* refused[] = {
        "$a == 1 and $b == 2",              // mixed operators in one group need parentheses
        "($a == 1) and ($b == 1) or $c",
        "$a + 1 == 2",
        "$a == 1 + 1",
        "$a < $b < $c",
        "- $a",
        "! $a + 1",
        "! $a == 1",
        "$a ==",
        "",
        "($a == 1",
        "$a == 1)",
        "$a $b",
        "( )",
        "$a + ! $b",
    };
    for (const char* text : refused) {
        // A try block takes the place of EXPECT_THROW because the error code is checked too, and
        // each message names the refused text.
        try {
            Expression expression(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const HServerException& error) {
            EXPECT_EQ(error.GetCode(), 301) << text;
        }
    }
    EXPECT_NO_THROW(Expression("($a == 1) and ($b == 2)"));
    EXPECT_NO_THROW(Expression("! ($a == $b)"));
    EXPECT_NO_THROW(Expression("$a + 1 - $b"));
    EXPECT_THROW(Expression("$a -1"), HServerException);  // "-1" is an operand, not a minus sign
    EXPECT_THROW(Expression("$a AND"), HServerException);  // operator words ignore case
}

// A group of one item hands out that item's own value, while a comparison hands out 1 or 0. The
// object is compared by address, so $Child must lead to the very object the fixture registered.
TEST_F(EvalItemsTest, GroupValuesAreTheirFirstItemOrATruthValue)
{
    EXPECT_EQ(Expression("$word").items.GetValue().Compare(*host.Parameter("word")), 0);
    EXPECT_EQ(Expression("($a == 1)").items.GetValue().GetInt(), 1);
    EXPECT_EQ(Expression("$a == 2").items.GetValue().GetInt(), 0);
    EXPECT_EQ(Expression("$Child").items.GetValue().GetObject(), &child);
}
