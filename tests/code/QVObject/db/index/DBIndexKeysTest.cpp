// The index key order: texts turned round against each other and against
// the empty value, every other pair by value kind and then value, the
// collation kinds, and the collation error that must stay the smallest
// order when turned round.
#include "QVObject/db/index/DBIndexKeys.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <string>

#include "db/DBIndexTestSupport.h"

namespace {

class DBIndexKeys : public DBIndexTest {};

// Reduces an order to -1, 0 or 1, as the tests fix only its direction and not its size.
int Sign(int32_t order)
{
    return (order > 0) - (order < 0);
}

HValue Null()
{
    return HValue();
}

} // namespace

TEST_F(DBIndexKeys, OrderOfKeyPairs)
{
    HValue firstObject;
    // Two separate records. Their order against each other is not fixed, so the table holds only
    // the comparison of an object with itself, and the check after the loop asks merely that the
    // two differ.
    firstObject.SetObject(NewRecord());
    HValue secondObject;
    secondObject.SetObject(NewRecord());
    // An order of -1 means that a stands before b in the index. For \"10\" and \"9\" under kind 2
    // the byte 1 is below 9, which alone would give -1; turned round it is 1. Under kind 4 a2 is
    // below a10 by number, and turning gives 1 again.
    const struct {
        const char* what;
        HValue a;
        HValue b;
        int kind;
        int order;
    } kCases[] = {
        {"two empty texts", TextValue(""), TextValue(""), 2, 0},
        {"empty text and empty value", TextValue(""), Null(), 2, 0},
        {"empty value and empty text", Null(), TextValue(""), 2, 0},
        {"two empty values", Null(), Null(), 2, 0},
        {"a text before the empty value", TextValue("abc"), Null(), 2, -1},
        {"the empty value after a text", Null(), TextValue("abc"), 2, 1},
        {"a text before the empty text", TextValue("abc"), TextValue(""), 2, -1},
        {"texts turned round", TextValue("b"), TextValue("a"), 2, -1},
        {"bytes: upper case first, turned round", TextValue("a"), TextValue("B"), 2, -1},
        {"bytes: 10 after 9 turned round", TextValue("10"), TextValue("9"), 2, 1},
        {"equal texts", TextValue("x"), TextValue("x"), 2, 0},
        {"integer before real by kind", IntegerValue(2), RealValue(1.5), 2, -1},
        {"integers by value", IntegerValue(-3), IntegerValue(2), 2, -1},
        {"reals by value", RealValue(2.5), RealValue(1.5), 2, 1},
        {"empty text as the empty value before an integer", TextValue(""), IntegerValue(-5), 2, -1},
        {"a text before an integer", IntegerValue(99), TextValue("a"), 2, 1},
        {"a text before a date", TextValue("z"), Date(1990, 1, 1), 2, -1},
        {"real before a date by kind", RealValue(1e9), Date(1990, 1, 1), 2, -1},
        {"dates by time", Date(2024, 3, 1), Date(2023, 12, 31), 2, 1},
        {"the same object", firstObject, firstObject, 2, 0},
        {"kind 5: kana kinds are one letter", TextValue("か"), TextValue("カ"), 5, 0},
        {"kind 3: hiragana before katakana, turned round", TextValue("あ"), TextValue("ア"), 3, 1},
        {"kind 4: numbers by value, turned round", TextValue("a2"), TextValue("a10"), 4, 1},
        {"kind 0: bytes", TextValue("b"), TextValue("a"), 0, -1},
        {"kind 9: bytes", TextValue("か"), TextValue("カ"), 9, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Sign(CompareIndexKeys(c.a, c.b, c.kind)), c.order);
    }
    EXPECT_NE(CompareIndexKeys(firstObject, secondObject, 2), 0);
}

// Seeking and inserting need one consistent order over whatever one index
// holds, also after a field's type changed: every pair answers opposite
// signs both ways round, and every triple is transitive.
TEST_F(DBIndexKeys, MixedKindsAreOneTotalOrder)
{
    // The values mix texts, both forms of empty, integers, reals and dates, so that the rule for
    // texts and the rule for value kinds meet within one triple.
    const HValue values[] = {
        TextValue(""),       Null(),          TextValue("abc"),       TextValue("b"),   TextValue("10"),
        TextValue("かな"),   IntegerValue(-5), IntegerValue(0),       IntegerValue(99), RealValue(-1.5),
        RealValue(1e9),      Date(1990, 1, 1), Date(2024, 3, 1),
    };
    for (int kind : {2, 3, 5}) {
        for (const HValue& a : values)
            for (const HValue& b : values) {
                const int ab = Sign(CompareIndexKeys(a, b, kind));
                // Checked before the triples, which rely on it: a pair that answered the same sign
                // both ways would make their result meaningless.
                ASSERT_EQ(ab, -Sign(CompareIndexKeys(b, a, kind))) << a.GetString() << " / " << b.GetString();
                for (const HValue& c : values) {
                    const int bc = Sign(CompareIndexKeys(b, c, kind));
                    // Only triples already in order, a up to b up to c, say anything about a and
                    // c. If either step is strict the bound is -1 and a must stand strictly before
                    // c. If both are 0 the bound is 0, and the mirrored triple c, b, a together
                    // with opposite signs forces exact equality.
                    if (ab <= 0 && bc <= 0) {
                        ASSERT_LE(Sign(CompareIndexKeys(a, c, kind)), std::min(ab + bc, 0) == 0 ? 0 : -1)
                            << a.GetString() << " <= " << b.GetString() << " <= " << c.GetString() << " kind " << kind;
                    }
                }
            }
    }
}

TEST_F(DBIndexKeys, TextOrderReadsNullAsTheEmptyText)
{
    // This order is not turned round: \"a\" against null gives 1, where the key order puts a text
    // before the empty value. Kind 2 goes by bytes, so B (0x42) is below a (0x61) and 0xC3 is
    // above z; kind 3 answers the other way in both cases.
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
        // A std::string must not be built from a null pointer, so the label puts a word in its
        // place.
        SCOPED_TRACE(std::string(c.a ? c.a : "(null)") + " " + (c.b ? c.b : "(null)") + " " + std::to_string(c.kind));
        EXPECT_EQ(CompareIndexTexts(c.a, c.b, c.kind), c.order);
    }
}

TEST_F(DBIndexKeys, TheCollationErrorStaysTheSmallestOrderWhenTurnedRound)
{
    // INT32_MIN has no positive counterpart in 32 bits, and negating it would overflow, so it must
    // come back unchanged. Its neighbour INT32_MIN + 1 does turn into INT32_MAX and back, which
    // shows that only the one error value is treated apart.
    const struct {
        int32_t order;
        int32_t reversed;
    } kCases[] = {
        {INT32_MIN, INT32_MIN}, {-1, 1}, {0, 0}, {1, -1}, {INT32_MIN + 1, INT32_MAX}, {INT32_MAX, INT32_MIN + 1},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(ReverseIndexOrder(c.order), c.reversed) << c.order;
}
