// Digit texts without their leading zeros.
#include "QVObject/common/DigitTexts.h"

#include <gtest/gtest.h>

// Checks that leading zeros go, that zeros alone give an empty text, and that a letter, sign,
// space or non-ASCII byte empties the result.
TEST(DigitTexts, WithoutLeadingZeros)
{
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"00042", "42"}, {"42", "42"},   {"1000", "1000"}, {"0", ""},     {"000", ""},       {"", ""},
        {"0042a", ""},   {"-042", ""},   {" 42", ""},      {"4 2", ""},   {"\xEF\xBC\x94\xEF\xBC\x92", ""},
        {"0000000001", "1"}, {"00100", "100"},
    };
    for (const auto& c : cases) {
        // Starts out filled, so an output left untouched would fail the empty cases.
        HBasicString<> out("stale");
        DigitsWithoutLeadingZeros(c.text, out);
        EXPECT_STREQ(out.GetText(), c.expected) << c.text;
    }
    HBasicString<> out("stale");
    DigitsWithoutLeadingZeros(nullptr, out);
    EXPECT_TRUE(out.IsEmpty());
}
