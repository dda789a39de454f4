// The index key order: texts turned round against each other and against
// the empty value, every other pair by value kind and then value, the
// collation kinds, and the collation error that must stay the smallest
// order when turned round.
#include "QVObject/db/DBIndexKeys.h"

#include <gtest/gtest.h>
#include <climits>
#include <string>

#include "DBIndexTestSupport.h"

namespace {

// The base fixture sets ICU's default locale to Japanese before the suite's first test, which the
// rows with collation kinds depend on, and gives the store that NewRecord needs.
class DBIndexKeys : public DBIndexTest {};

// Reduces an order to -1, 0 or 1, so that the key table fixes only the direction and not the size
// of a result.
int Sign(int32_t order)
{
    // Two comparisons instead of a negation or division, so even INT32_MIN gives -1 without
    // overflow.
    return (order > 0) - (order < 0);
}

HValue Null()
{
    return HValue();
}

} // namespace

TEST_F(DBIndexKeys, OrderOfKeyPairs)
{
    // Two stored records give distinct objects: the table compares one with itself, and the check
    // after the loop compares the two.
    HValue firstObject;
    firstObject.SetObject(NewRecord());
    HValue secondObject;
    secondObject.SetObject(NewRecord());
    // The order column is the sign after any turning round. For "10" and "9" under kind 2, '1'
    // sorts below '9' as bytes, giving -1, which turned round is 1. Integer 2 against real 1.5
    // gives -1 because the value kind decides before the numbers are looked at.
    const struct {
        const char* what;
        HValue a;
        HValue b;
        int kind;
        int order;
    } kCases[] = {
        {"two empty texts", IndexText(""), IndexText(""), 2, 0},
        {"empty text and empty value", IndexText(""), Null(), 2, 0},
        {"empty value and empty text", Null(), IndexText(""), 2, 0},
        {"two empty values", Null(), Null(), 2, 0},
        {"a text before the empty value", IndexText("abc"), Null(), 2, -1},
        {"the empty value after a text", Null(), IndexText("abc"), 2, 1},
        {"a text before the empty text", IndexText("abc"), IndexText(""), 2, -1},
        {"texts turned round", IndexText("b"), IndexText("a"), 2, -1},
        {"bytes: upper case first, turned round", IndexText("a"), IndexText("B"), 2, -1},
        {"bytes: 10 after 9 turned round", IndexText("10"), IndexText("9"), 2, 1},
        {"equal texts", IndexText("x"), IndexText("x"), 2, 0},
        {"integer before real by kind", IndexInteger(2), IndexReal(1.5), 2, -1},
        {"integers by value", IndexInteger(-3), IndexInteger(2), 2, -1},
        {"reals by value", IndexReal(2.5), IndexReal(1.5), 2, 1},
        {"empty text as the empty value before an integer", IndexText(""), IndexInteger(-5), 2, -1},
        {"integer before a text by kind", IndexInteger(99), IndexText("a"), 2, -1},
        {"real before a date by kind", IndexReal(1e9), IndexDate(1990, 1, 1), 2, -1},
        {"dates by time", IndexDate(2024, 3, 1), IndexDate(2023, 12, 31), 2, 1},
        {"the same object", firstObject, firstObject, 2, 0},
        {"kind 5: kana kinds are one letter", IndexText("か"), IndexText("カ"), 5, 0},
        {"kind 3: hiragana before katakana, turned round", IndexText("あ"), IndexText("ア"), 3, 1},
        {"kind 4: numbers by value, turned round", IndexText("a2"), IndexText("a10"), 4, 1},
        {"kind 0: bytes", IndexText("b"), IndexText("a"), 0, -1},
        {"kind 9: bytes", IndexText("か"), IndexText("カ"), 9, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Sign(CompareIndexKeys(c.a, c.b, c.kind)), c.order);
    }
    // Only inequality is required, as the test does not fix which of two different objects comes
    // first.
    EXPECT_NE(CompareIndexKeys(firstObject, secondObject, 2), 0);
}

TEST_F(DBIndexKeys, TextOrderReadsNullAsTheEmptyText)
{
    // These orders are not turned round. "B" (0x42) is below "a" (0x61) as bytes, but after it
    // under kind 3. The first byte of "\xC3\xA9" must count as unsigned to come after "z".
    const struct {
        const char* a;
        const char* b;
        int kind;
        int32_t order;
    } kCases[] = {
        {nullptr, "", 2, 0},   {nullptr, nullptr, 3, 0}, {nullptr, "a", 2, -1},
        {"a", nullptr, 2, 1},  {"\xC3\xA9", "z", 2, 1},  {"\xC3\xA9", "z", 3, -1},
        {"B", "a", 2, -1},     {"B", "a", 3, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.a ? c.a : "(null)") + " " + (c.b ? c.b : "(null)") + " " + std::to_string(c.kind));
        // Compared without Sign, so the result must be exactly -1, 0 or 1.
        EXPECT_EQ(CompareIndexTexts(c.a, c.b, c.kind), c.order);
    }
}

TEST_F(DBIndexKeys, TheCollationErrorStaysTheSmallestOrderWhenTurnedRound)
{
    // INT32_MIN has no positive counterpart in 32 bits, so it must map to itself. Its neighbour
    // INT32_MIN + 1 still turns into INT32_MAX and back.
    const struct {
        int32_t order;
        int32_t reversed;
    } kCases[] = {
        {INT32_MIN, INT32_MIN}, {-1, 1}, {0, 0}, {1, -1}, {INT32_MIN + 1, INT32_MAX}, {INT32_MAX, INT32_MIN + 1},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(ReverseIndexOrder(c.order), c.reversed) << c.order;
}
