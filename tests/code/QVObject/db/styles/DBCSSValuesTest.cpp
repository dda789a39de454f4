// The checks of stored style texts: colours and CSS keywords, against the
// colour forms CSS defines (hexadecimal with three or six digits, the named
// colours) and nothing else.
#include <gtest/gtest.h>

#include "QVObject/db/styles/DBCSSValues.h"

namespace {

TEST(DBCSSValues, ColorsAreHexadecimalOrNamed)
{
    // The whole text has to match: a blank before or after a valid name is refused. Names match in
    // any case, "transparent" counts as a colour, and four digits are refused like two or seven.
    const struct {
        const char* text;
        bool color;
    } cases[] = {
        {"#ffffff", true}, {"#FfF", true}, {"#c0c0c0", true}, {"red", true}, {"Green", true},
        {"LIGHTGOLDENRODYELLOW", true}, {"transparent", true}, {"rebeccapurpleish", false}, {"", false},
        {nullptr, false}, {"#", false}, {"#ff", false}, {"#ffff", false}, {"#fffffff", false},
        {"#gggggg", false}, {"rgb(0,0,0)", false}, {"red;", false}, {"red ", false}, {" red", false},
        {"notacolour", false}, {"javascript", false}, {"#fff;}", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsCSSColor(c.text), c.color) << (c.text ? c.text : "(null)");
}

TEST(DBCSSValues, KeywordsAndClassNames)
{
    // The keyword check looks at the shape, not at a list of known words, so "rv" passes. Here
    // each keyword is also a class name, but not the reverse: "list_1" has a digit and an
    // underscore, which only class names may hold. The line break in "top\n" guards against a
    // check that stops at the end of the line.
    const struct {
        const char* text;
        bool keyword;
        bool className;
    } cases[] = {
        {"left", true, true},        {"text-top", true, true},      {"center", true, true},
        {"-webkit-center", false, false}, {"", false, false},       {nullptr, false, false},
        {"left;", false, false},     {"left }", false, false},      {"rv", true, true},
        {"list_1", false, true},     {"1list", false, false},       {"a.b", false, false},
        {"top\n", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsCSSKeyword(c.text), c.keyword) << (c.text ? c.text : "(null)");
        EXPECT_EQ(IsCSSClassName(c.text), c.className) << (c.text ? c.text : "(null)");
    }
}

} // namespace
