// Argument lists: values copied in call order, positions outside the list,
// the vector view reaching the list's own values, walking and restarting,
// and text values sharing their buffer with the caller's value.
#include "objects/model/HArgs.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

namespace {

// Exercises HArgs directly and through its HVector and HVectorIterator sides. The list is its own
// iterator, so it carries a single walk position, which GetIterator sets back to the first value.
// Int and Text build the values that are added, and Walk runs one complete pass and leaves the
// position at the end.
HValue Int(int32_t n)
{
    return HValue().SetInt(n);
}

HValue Text(const char* text)
{
    return HValue().SetString(text);
}

// The text forms of what a walk from the start yields.
std::string Walk(HVector& vector)
{
    // A space follows each value, the last one too, so the values 1, two, 3 give "1 two 3 ".
    std::string out;
    HVectorIterator* iterator = vector.GetIterator();
    while (iterator->HasNext())
        out += std::string(iterator->GetNext()->GetString()) + " ";
    return out;
}

} // namespace

TEST(HArgsTest, ValuesAreCopiedInCallOrder)
{
    HArgs args;
    HValue text = Text("first");
    EXPECT_EQ(args.Add(text), 1);
    EXPECT_EQ(args.Add(Int(2)), 1);
    // The caller's value changes after it was added; the list must still answer "first".
    text.SetString("changed");
    EXPECT_EQ(args.GetCount(), 2);
    EXPECT_STREQ(args.GetAt(0)->GetText(), "first");
    EXPECT_EQ(args.GetAt(1)->GetInt(), 2);
}

TEST(HArgsTest, PositionsOutsideTheListAnswerTheSharedNullValue)
{
    HArgs empty;
    HArgs two;
    two.Add(Int(1));
    two.Add(Int(2));
    // For the list of two the valid positions are 0 and 1, so -1 and 2 are the nearest misses. The
    // extreme integers cover range checks that do arithmetic on the position.
    const struct {
        HArgs* args;
        int32_t position;
    } cases[] = {
        {&empty, 0}, {&empty, -1}, {&two, -1}, {&two, 2}, {&two, 100}, {&two, INT32_MIN}, {&two, INT32_MAX},
    };
    for (const auto& c : cases) {
        // The same position is asked through the base reference too, so both views must hand out
        // the one shared null value, compared by address.
        HVector& vector = *c.args;
        EXPECT_EQ(c.args->GetAt(c.position), &HValue::GetNullValue()) << c.position;
        EXPECT_EQ(vector.GetAt(c.position), &HValue::GetNullValue()) << c.position;
        EXPECT_EQ(vector.GetItem(c.position), &HValue::GetNullValue()) << c.position;
    }
}

TEST(HArgsTest, TheVectorViewReachesTheListsOwnValues)
{
    HArgs args;
    HVector& vector = args;
    EXPECT_EQ(vector.GetCount(), 0);
    EXPECT_NE(vector.IsEmpty(), 0);
    EXPECT_EQ(vector.Add(Int(7)), 1);
    EXPECT_EQ(vector.Add(Text("eight")), 1);
    EXPECT_EQ(vector.GetCount(), 2);
    EXPECT_EQ(vector.IsEmpty(), 0) << "a list holding values is not empty";
    EXPECT_EQ(vector.GetAt(1), args.GetAt(1));
    EXPECT_EQ(vector.GetItem(0), args.GetAt(0));
    EXPECT_EQ(vector.GetAt(0)->GetInt(), 7);
    EXPECT_STREQ(vector.GetItem(1)->GetText(), "eight");
}

TEST(HArgsTest, TheWalkYieldsEveryValueInOrderAndRestarts)
{
    HArgs args;
    HVector& vector = args;
    EXPECT_EQ(vector.GetIterator(), static_cast<HVectorIterator*>(&args));
    EXPECT_EQ(args.HasNext(), 0) << "an empty list has nothing to walk";

    args.Add(Int(1));
    args.Add(Text("two"));
    args.Add(Int(3));
    EXPECT_EQ(Walk(args), "1 two 3 ");
    // Walk moved the position held in args itself, so args now reports the end.
    EXPECT_EQ(args.HasNext(), 0);
    EXPECT_EQ(args.GetNext(), &HValue::GetNullValue()) << "past the last value";

    HVectorIterator* iterator = vector.GetIterator();
    ASSERT_NE(iterator->HasNext(), 0);
    EXPECT_EQ(iterator->GetNext(), args.GetAt(0)) << "the walk hands out the list's own values";
    // The iterator above had already taken one value; without the reset in GetIterator this walk
    // would begin at "two".
    EXPECT_EQ(Walk(args), "1 two 3 ") << "a new walk starts again at the first value";
}

TEST(HArgsTest, ATextValueSharesItsBufferWithTheCallersValue)
{
    HValue text = Text("shared text");
    const char* buffer = text.GetText();
    {
        // The list lives only in this block, so it is destroyed while text still holds the buffer.
        auto args = std::make_unique<HArgs>();
        args->Add(text);
        args->Add(text);
        EXPECT_EQ(args->GetAt(0)->GetText(), buffer);
        EXPECT_EQ(args->GetAt(1)->GetText(), buffer);
    }
    // Destroying the list released only its own holds on the buffer.
    EXPECT_EQ(text.GetText(), buffer);
    // The address alone could match a released buffer, so the content is compared as well.
    EXPECT_STREQ(text.GetText(), "shared text");
}
