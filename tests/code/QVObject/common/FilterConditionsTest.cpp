// Tests of the shared filter condition list.
#include "QVObject/common/FilterConditions.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "myfolder/MyFolderFixture.h"

namespace {

// Each row gives a value, the text asked for and the operator code. CO and BE respect case
// ("Report" is not found in "Weekly report"), while SA ignores it. NSA and NCO are the negations.
// An empty text does not match everything: under CO, BE and SA it holds only for an empty value.
TEST(FilterConditions, TextOperators)
{
    // The code itself is read without regard to case ("co" works as "CO"). An empty or unknown
    // code matches nothing, and a null in any of the three places gives false, even under the
    // negated NCO.
    const struct {
        const char* value;
        const char* text;
        const char* op;
        bool match;
    } cases[] = {
        {"Weekly report", "report", "CO", true},
        {"Weekly report", "Report", "CO", false},
        {"Weekly report", "", "CO", false},
        {"", "", "CO", true},
        {"", "x", "CO", false},
        {"Weekly report", "weekly REPORT", "SA", true},
        {"Weekly report", "Weekly", "SA", false},
        {"", "", "SA", true},
        {"", "x", "SA", false},
        {"Weekly report", "Week", "BE", true},
        {"Weekly report", "week", "BE", false},
        {"Weekly report", "", "BE", false},
        {"", "", "BE", true},
        {"Weekly report", "weekly report", "NSA", false},
        {"Weekly report", "other", "NSA", true},
        {"Weekly report", "", "NSA", true},
        {"", "x", "NSA", true},
        {"", "", "NSA", false},
        {"Weekly report", "report", "NCO", false},
        {"Weekly report", "memo", "NCO", true},
        {"Weekly report", "", "NCO", true},
        {"", "x", "NCO", true},
        {"", "", "NCO", false},
        {"週報です", "週報", "BE", true},
        {"週報です", "です", "CO", true},
        {"Weekly report", "report", "co", true},
        {"Weekly report", "report", "", false},
        {"Weekly report", "report", "XX", false},
        {nullptr, "report", "CO", false},
        {"Weekly report", nullptr, "NCO", false},
        {"Weekly report", "report", nullptr, false},
    };
    // Null strings are replaced before streaming, since passing a null char pointer to an output
    // stream is undefined.
    for (const auto& c : cases) {
        EXPECT_EQ(MatchFilterText(c.value, c.text, c.op), c.match)
            << (c.value ? c.value : "(null)") << " " << (c.op ? c.op : "(null)") << " "
            << (c.text ? c.text : "(null)");
    }
}

// A stored filter as far as the condition list reads it.
class Filter : public FakeRequest {
public:
    // Writes the numbered triple that the list reads and sets the count to i + 1. Conditions must
    // therefore be added in ascending order from 0: ending on a lower index would hide the higher
    // ones.
    Filter& Condition(int i, const char* type, const char* text, const char* op)
    {
        Set("Type" + std::to_string(i), type).Set("Text" + std::to_string(i), text).Set("Expr" + std::to_string(i), op);
        Set("ConditionCount", i + 1);
        return *this;
    }
};

// The callback decides a single condition; how the answers combine is left to the list function.
// The type is compared exactly here.
bool Subjects(Filter& filter, const char* subject)
{
    return MatchFilterConditionList(&filter, [&](const char* type, const char* text, HFilterOperator op) {
        return std::string(type) == "Subject" && MatchFilterText(subject, text, op);
    });
}

TEST(FilterConditions, UnusableConditionsFailAllModeAndAreSkippedInAnyMode)
{
    // Only condition 0 is usable: 1 has an empty type and 2 an unknown operator. In all mode these
    // two fail the list although "report" satisfies condition 0; with OR set, condition 0 alone
    // decides.
    Filter filter;
    filter.Condition(0, "Subject", "report", "CO").Condition(1, "", "x", "CO").Condition(2, "Subject", "x", "??");
    EXPECT_FALSE(Subjects(filter, "report"));
    filter.values["OR"].SetInt(1);
    EXPECT_TRUE(Subjects(filter, "report"));
    EXPECT_FALSE(Subjects(filter, "memo"));
}

TEST(FilterConditions, AllModeNeedsEveryConditionAnyModeOne)
{
    // "Weekly draft" begins with "Week" but contains "draft", so one condition holds and the other
    // fails, which tells the two modes apart. "Monthly draft" fails both.
    Filter filter;
    filter.Condition(0, "Subject", "Week", "BE").Condition(1, "Subject", "draft", "NCO");
    EXPECT_TRUE(Subjects(filter, "Weekly report"));
    EXPECT_FALSE(Subjects(filter, "Weekly draft"));
    filter.values["OR"].SetInt(1);
    EXPECT_TRUE(Subjects(filter, "Weekly draft"));
    EXPECT_FALSE(Subjects(filter, "Monthly draft"));
    Filter empty;
    EXPECT_TRUE(Subjects(empty, "x")) << "an all-mode list without conditions holds";
}

TEST(FilterConditions, TheBlankFormCondition)
{
    // A single condition with an empty text counts as blank, also with lower-case type and
    // operator. The same condition is no longer blank when the second argument is 2.
    Filter blank;
    blank.Condition(0, "subject", "", "co");
    EXPECT_TRUE(IsBlankFilterCondition(&blank, 1));
    EXPECT_FALSE(IsBlankFilterCondition(&blank, 2));
    Filter real;
    real.Condition(0, "Subject", "x", "CO");
    EXPECT_FALSE(IsBlankFilterCondition(&real, 1));
}

}  // namespace
