// The message search object as a page script uses it: the search items, the
// search text and "HitTest" on stored messages.
#include "QVObject/message/HMessageSearch.h"

#include <gtest/gtest.h>

#include "ValueMakers.h"
#include "objects/model/HArgs.h"
#include "objects/model/HTarget.h"

namespace {

// Fixture around the search object that the whole process shares. Whatever one test sets would be
// seen by the next, so the constructor resets it before adding the two searched items, Subject and
// Data, and the destructor resets it again.
class HMessageSearchTest : public ::testing::Test {
protected:
    HMessageSearchTest()
    {
        search.ResetSearch();
        auto* items = dynamic_cast<HSearchItems*>(search.GetObject("searchitems"));
        EXPECT_NE(items, nullptr);
        items->Add(TextValue("Subject"));
        items->Add(TextValue("Data"));
        message.SetProperty("Subject", "Quarterly Report");
        message.SetProperty("Data", "売上 の 報告 です");
    }
    ~HMessageSearchTest() override { search.ResetSearch(); }

    const HValue* HitTest(const std::vector<HValue>& arguments, const char* method = "HitTest")
    {
        HArgs args;
        for (const HValue& value : arguments)
            args.Add(value);
        return search.Call(method, args);
    }
    // Goes the way a script does: set the text, then pass the message as an object value to
    // HitTest. A result of 1 is a hit.
    bool Hits(const char* text)
    {
        search.SetProperty("SearchText", TextValue(text));
        HValue object;
        object.SetObject(&message);
        return HitTest({object})->GetInt() == 1;
    }

    HMessageSearch& search = GetMessageSearch();
    HTarget message{nullptr};
};

} // namespace

TEST_F(HMessageSearchTest, WordsMustAllOccur)
{
    // Case is ignored, and a single missing word is enough to fail: 売上 occurs in Data but 請求 does
    // not. An empty text hits nothing.
    const std::pair<const char*, bool> cases[] = {
        {"report", true},
        {"quarterly report", true},
        {"売上\u3000報告", true},       // two words split at an ideographic space
        {"売上\u3000請求", false},
        {"\"Quarterly Report\"", true}, // a quoted phrase is one word
        {"\"Report Quarterly\"", false},
        {"annual", false},
        {"", false},
    };
    for (const auto& [text, hit] : cases)
        EXPECT_EQ(Hits(text), hit) << text;
}

TEST_F(HMessageSearchTest, HitTestWithoutAnObjectIsNull)
{
    search.SetProperty("SearchText", TextValue("report"));
    // The addresses are compared because the shared null value itself is returned, for a missing
    // argument, a non-object and an unknown method alike.
    EXPECT_EQ(HitTest({}), &HValue::GetNullValue());
    EXPECT_EQ(HitTest({IntegerValue(5)}), &HValue::GetNullValue());
    HValue object;
    object.SetObject(&message);
    EXPECT_EQ(HitTest({object}, "hittest")->GetInt(), 1);
    EXPECT_EQ(HitTest({object}, "Other"), &HValue::GetNullValue());
}

TEST_F(HMessageSearchTest, OnlyItsOwnNamesAreAnswered)
{
    EXPECT_EQ(search.GetObject("Other"), nullptr);
    EXPECT_EQ(search.SetProperty("Other", TextValue("x")), 0);
    // Names match in any case, and the text is split into words as soon as it is set.
    EXPECT_EQ(search.SetProperty("searchtext", TextValue("a b")), 1);
    EXPECT_EQ(search.GetWords().GetCount(), 2);
    EXPECT_EQ(&GetMessageSearch(), &search) << "one per process";
}
