// The catalogue's small helpers: names of copies and the uniqueness checks,
// value-list order, user and time stamps, and the settings pages' texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DBTestSupport.h"
#include "DBValueTestSupport.h"
#include "QVObject/db/catalogue/DBNames.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/catalogue/DBTexts.h"
#include "QVObject/db/values/DBValueLists.h"
#include "objects/model/HValues.h"

namespace {

// Reads the list in its stored order, so a comparison with the result checks positions as well as
// content.
std::vector<int> Numbers(HValues* list)
{
    std::vector<int> numbers;
    for (int32_t index = 0; index < list->GetCount(); ++index)
        numbers.push_back(list->GetAt(index)->GetInt());
    return numbers;
}

} // namespace

// A trailing " - number" is cut off before counting starts at 1, so "A - 3" gives "A - 1" when
// nothing is taken. The cut needs the exact separator, digits after it and a non-empty name before
// it; otherwise the whole text is the base, as with "A-3", "A - x" and " - 3".
TEST_F(DBTest, CopiesAreNamedWithTheFirstFreeNumber)
{
    struct Case {
        const char* name;
        std::vector<const char*> taken;
        const char* expected;
    } cases[] = {
        {"A", {}, "A - 1"},
        {"A - 3", {}, "A - 1"},
        {"A - 3", {"A - 1", "A - 2"}, "A - 3"},
        {"A - x", {}, "A - x - 1"},
        {"A-3", {}, "A-3 - 1"},
        {"A - ", {}, "A -  - 1"},
        {" - 3", {}, " - 3 - 1"},
        {"Ab - 12", {"Ab - 1"}, "Ab - 2"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh list under the same name, so names taken in one case do not count
        // in the next.
        auto* list = dynamic_cast<HContainerList*>(main.CreateObject("List"));
        ASSERT_EQ(db->SetObject("Copies", list), 1);
        for (const char* name : c.taken) {
            auto* element = dynamic_cast<HTarget*>(main.CreateObject("Object"));
            ASSERT_EQ(list->Add(element), 1);
            element->SetProperty("Name", name);
        }
        // The original is not part of the list, so its own name is not taken: with 1 and 2 in use,
        // "A - 3" is given out again.
        HTarget original(&main);
        original.SetProperty("Name", c.name);
        HBasicString<> out;
        MakeUniqueName(&original, list, out);
        EXPECT_STREQ(out.GetText(), c.expected) << c.name;
    }
}

TEST_F(DBTest, ATakenNameIsRefusedWithTheCallersCode)
{
    HDBFolder* folder = NewFolder("Sales");
    HDBFolder* inside = NewFolder("Plans", folder);
    HDBDatabase* orders = NewDatabase("Orders", folder);
    // An error code of 0 makes the check answer with 1; any other code given here is thrown as a
    // plain int when the name is taken. The last argument is the id of an object to leave out,
    // needed when something is saved under its own name.
    EXPECT_EQ(IsNameUsed(folder, "Plans", 0, 0), 1);
    EXPECT_EQ(IsNameUsed(folder, "Plans", 0, inside->GetID()), 0) << "the renamed folder itself";
    EXPECT_EQ(IsNameUsed(folder, "orders", 0, 0), 0) << "byte for byte";
    EXPECT_EQ(IsNameUsed(folder, "Free", 13701, 0), 0);
    try {
        IsNameUsed(folder, "Orders", 13701, 0);
        ADD_FAILURE() << "not refused";
    } catch (int code) {
        EXPECT_EQ(code, 13701);
    }
    // The presence of this child object is what marks the database as deleted for the name check.
    GetChildObject(orders, "DeleteInfo", IFACE_TARGET, "Object");
    EXPECT_EQ(IsNameUsed(folder, "Orders", 13701, 0), 0) << "a deleted database's name is free";
    EXPECT_EQ(IsNameUsed(nullptr, "Orders", 13701, 0), 0);

    CheckUniqueChildName(folders, "Sales", 13000, folder->GetID());
    try {
        // Without the excluded id, the folder collides with its own name; the call above passes
        // for that reason alone.
        CheckUniqueChildName(folders, "Sales", 13000, 0);
        ADD_FAILURE() << "not refused";
    } catch (int code) {
        EXPECT_EQ(code, 13000);
    }
}

// An item is found by its value, not its position. Moves past either end, and moves of a value not
// in the list such as 9, leave the order unchanged.
TEST_F(DBTest, ListItemsMoveWithinTheList)
{
    struct Case {
        void (*move)(HObject*, const HValue&);
        int value;
        std::vector<int> expected;
    } cases[] = {
        {&MoveListItemToTop, 3, {3, 1, 2, 4}}, {&MoveListItemToTop, 1, {1, 2, 3, 4}},
        {&MoveListItemUp, 3, {1, 3, 2, 4}},    {&MoveListItemUp, 1, {1, 2, 3, 4}},
        {&MoveListItemDown, 2, {1, 3, 2, 4}},  {&MoveListItemDown, 4, {1, 2, 3, 4}},
        {&MoveListItemDown, 3, {1, 2, 4, 3}},  {&MoveListItemToBottom, 1, {2, 3, 4, 1}},
        {&MoveListItemToBottom, 4, {1, 2, 3, 4}}, {&MoveListItemUp, 9, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        HValues list(&main);
        for (int number : {1, 2, 3, 4})
            list.Add(HValue().SetInt(number));
        c.move(&list, HValue().SetInt(c.value));
        EXPECT_EQ(Numbers(&list), c.expected) << c.value;
    }
    ValueList objects;
    objects.values.push_back(HValue().SetInt(5));
    objects.values.push_back(HValue().SetObject(root));
    // Null covers both an item that is not an object, here the number 5, and an index past the
    // end.
    EXPECT_EQ(GetObjectItemAt(&objects, 0), nullptr);
    EXPECT_EQ(GetObjectItemAt(&objects, 1), root);
    EXPECT_EQ(GetObjectItemAt(&objects, 2), nullptr);
}

TEST_F(DBTest, UserStampsNameTheGivenUserTheTextOrTheLogin)
{
    HTarget record(&main);
    SetUserIDAndName(&record, "UID", "Creater", second, nullptr);
    EXPECT_EQ(record.GetProperty("UID")->GetDWord(), second->GetID());
    EXPECT_STREQ(record.GetProperty("Creater")->GetString(), "second");
    // A text without a user must also empty the id, or the name would stand beside the id of
    // second from the call before.
    SetUserIDAndName(&record, "UID", "Creater", nullptr, "mail sender");
    EXPECT_TRUE(record.GetProperty("UID")->IsEmpty());
    EXPECT_STREQ(record.GetProperty("Creater")->GetString(), "mail sender");
    As(nullptr);
    SetUserIDAndName(&record, "UID", "Creater", nullptr, nullptr);
    EXPECT_TRUE(record.GetProperty("Creater")->IsEmpty());
    As(owner);
    // With neither user nor text given, the login user is taken; with nobody logged in, both
    // properties end up empty.
    SetUserIDAndName(&record, "MID", "Modifier", nullptr, nullptr);
    EXPECT_EQ(record.GetProperty("MID")->GetDWord(), owner->GetID());

    // The stamps take the time of the request, not the clock, so both properties get the same
    // value. The property defaults to "MTime".
    system.requestTime = 1234567;
    TouchMTime(&record);
    TouchMTime(&record, "CTime");
    EXPECT_EQ(record.GetProperty("MTime")->GetTag(), HValue::kTimeStamp);
    EXPECT_EQ(record.GetProperty("MTime")->GetTimeStamp(), 1234567);
    EXPECT_EQ(record.GetProperty("CTime")->GetTimeStamp(), 1234567);
}

// The same 15 asterisks come back for null, empty, short and longer passwords, so neither the
// length nor the presence of one can be read from a page.
TEST(DBTexts, PlaceholdersShowNothingOfThePassword)
{
    struct Case {
        const char* password;
        const char* expected;
    } cases[] = {
        {nullptr, "***************"}, {"", "***************"}, {"b", "***************"}, {"a", "***************"},
        {"secret", "***************"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(GetPasswordPlaceholder(c.password), c.expected) << (c.password ? c.password : "null");
    // Each "%" and each capital "F" goes, wherever it stands, not just in a field reference:
    // "Fields" becomes "ields".
    EXPECT_STREQ(StripFieldRefMarks("%F12% and Fields%").GetText(), "12 and ields");
}
