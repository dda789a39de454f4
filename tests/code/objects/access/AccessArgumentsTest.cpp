// Access rights to and from property lists: the copy of "All" and of every
// entry, full access for an object without rights, and the replacement of
// the rights from a list whose names must be plain 32-bit ids.
#include "objects/access/AccessArguments.h"

#include <gtest/gtest.h>

#include <string>

#include "FakeSystem.h"
#include "StoreFixture.h"
#include "ThrownCode.h"
#include "objects/access/HAccess.h"
#include "objects/model/HProperties.h"
#include "objects/model/HValues.h"

namespace {

class AccessArgumentsTest : public StoreTest {
protected:
    // Built with the address of the base fixture's store before SetUp has created that store's
    // contents.
    FakeSystem system{&store};
};

// Writes each entry as name=value and a space, in list order. An entry without a value shows as
// "Existing= ", so the expected texts end in a space.
std::string Listed(const HProperties& list)
{
    std::string out;
    for (auto position = list.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* property = HProperties::ItemAt(position);
        out += std::string(property->GetName().GetText()) + "=" + property->GetValue().GetString() + " ";
    }
    return out;
}

} // namespace

TEST_F(AccessArgumentsTest, AnObjectWithoutRightsGivesFullAccessForAll)
{
    HTarget* folder = NewChild(Root(), "Folder");
    HProperties out;
    CopyAccessToArgs(folder, nullptr, out);
    EXPECT_EQ(Listed(out), "All=100 ");
    // The listing would look the same for the text "100", so the tag is checked separately.
    EXPECT_EQ(out.Find("All")->GetValue().GetTag(), HValue::kInteger);
}

TEST_F(AccessArgumentsTest, CopiesAllAndEveryEntryInOrder)
{
    HTarget* folder = NewChild(Root(), "Folder");
    auto* access = New<HAccess>();
    ASSERT_EQ(folder->SetObject("Rights", access), 1);
    access->SetProperty("All", 10);
    // "Guest" is a property like "All" but is missing from the expected list: of the properties
    // only "All" is copied, next to the entries set by id.
    access->SetProperty("Guest", 10);
    access->SetValue(42, HValue().SetInt(30));
    access->SetValue(4294967295u, HValue().SetInt(100));
    HProperties out;
    // An entry already in the list shows that copying appends and does not clear the list first.
    out.Add("Existing");
    CopyAccessToArgs(folder, "Rights", out);
    EXPECT_EQ(Listed(out), "Existing= All=10 42=30 4294967295=100 ");
    HProperties none;
    CopyAccessToArgs(folder, nullptr, none);  // "Access" is not there
    EXPECT_EQ(Listed(none), "All=100 ");
}

// Full access is the default only when the child itself is missing. Once it exists, a missing
// "All" is left out and not filled in as 100.
TEST_F(AccessArgumentsTest, AnAccessChildWithoutAllGivesOnlyTheEntries)
{
    HTarget* folder = NewChild(Root(), "Folder");
    auto* access = New<HAccess>();
    ASSERT_EQ(folder->SetObject("Access", access), 1);
    access->SetValue(7, HValue().SetInt(20));
    HProperties out;
    CopyAccessToArgs(folder, nullptr, out);
    EXPECT_EQ(Listed(out), "7=20 ");
}

TEST_F(AccessArgumentsTest, SetAccessFromArgsReplacesTheRights)
{
    HTarget* folder = NewChild(Root(), "Folder");
    HProperties in;
    in.Add("All")->GetValue().SetInt(10);
    in.Add("12")->GetValue().SetInt(30);
    in.Add("0")->GetValue().SetInt(30);            // no id 0
    in.Add("013")->GetValue().SetInt(20);          // decimal: 13
    in.Add("14")->GetValue();                      // empty value: skipped
    in.Add("15")->GetValue().SetString("");        // empty text: skipped
    in.Add("4294967297")->GetValue().SetInt(100);  // above 32 bits: not id 1
    in.Add("-3")->GetValue().SetInt(100);
    in.Add("x9")->GetValue().SetInt(100);
    in.Add("4294967295")->GetValue().SetInt(100);
    SetAccessFromArgs(folder, nullptr, in);
    auto* access = dynamic_cast<HAccess*>(folder->GetObject("Access"));
    ASSERT_NE(access, nullptr);
    // A nonzero id shows that the child created for the rights belongs to the store.
    EXPECT_NE(access->GetID(), 0u);
    EXPECT_EQ(access->GetProperty("All")->GetInt(), 10);
    HProperties back;
    CopyAccessToArgs(folder, nullptr, back);
    EXPECT_EQ(Listed(back), "All=10 12=30 13=20 4294967295=100 ");
    // 4294967297 is 2^32 + 1, so cutting it to 32 bits would have given full access to id 1.
    EXPECT_FALSE(access->HasValue(1));

    HProperties without;
    without.Add("5")->GetValue().SetInt(10);
    SetAccessFromArgs(folder, nullptr, without);
    // The same pointer shows that the existing child is kept and its contents replaced, rather
    // than a new child put in its place.
    EXPECT_EQ(folder->GetObject("Access"), access);
    HProperties after;
    CopyAccessToArgs(folder, nullptr, after);
    EXPECT_EQ(Listed(after), "5=10 ");  // "All" removed, old entries gone
}

TEST_F(AccessArgumentsTest, AChildOfAnotherKindUnderTheNameIsAnError)
{
    HTarget* folder = NewChild(Root(), "Folder");
    ASSERT_EQ(folder->SetObject("Access", New<HValues>()), 1);
    // The list stays empty, so the error comes from the kind of the child alone and not from an
    // entry.
    HProperties in;
    EXPECT_EQ(ThrownCode<HServerException>([&] { SetAccessFromArgs(folder, nullptr, in); }), 501);
}
