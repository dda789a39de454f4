// The view operations of the design pages on a real database store: views
// made, copied, renamed and deleted (with the default view), their column
// lists, the all-fields setting, the category-field questions, the format
// owner of a column, and the design right of every change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../DesignRightTestSupport.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "QVObject/db/views/DBViewSettings.h"
#include "QVObject/db/views/HDBView.h"
#include "objects/model/HVector.h"

namespace {

// Runs the view operations against a real database and checks the stored result after each one,
// not just the return value. Views are found again by id through View, and ItemTexts flattens a
// column list into strings, giving an empty vector for a null list, so that whole lists can be
// compared with their order. Refusals are told apart by the code ThrownCode gives. Within a test
// the steps build on each other: later checks use the names, columns and default view left by
// earlier ones.
std::vector<std::string> ItemTexts(HVector* list)
{
    std::vector<std::string> items;
    for (int32_t i = 0; list && i < list->GetCount(); ++i)
        items.push_back(list->GetAt(i)->GetString());
    return items;
}

// Field columns travel as integer values; built-in columns travel as text, and the two end up in
// separate lists.
HValue Number(uint32_t id)
{
    return HValue().SetInt(static_cast<int32_t>(id));
}

class DBViewSettingsTest : public DBDesignRightTest {
protected:
    // Looks the view up anew each time, so after a delete it gives null and not an old pointer.
    HDBView* View(uint32_t id) { return FindViews(inner)->GetView(id); }
    // The view must exist, as it is used unchecked; a name without text reads as "".
    std::string NameOf(uint32_t id)
    {
        const char* name = View(id)->GetProperty("Name")->GetText();
        return name ? name : "";
    }
};

TEST_F(DBViewSettingsTest, AddRenameCopyDelete)
{
    const uint32_t list = AddView(did, "List");
    EXPECT_EQ(NameOf(list), "List");
    EXPECT_EQ(View(list)->GetProperty("ViewIcon")->GetInt(), 1);
    // A name already taken gives 13750. The bytes of the next call can never occur in valid UTF-8
    // and give 10204.
    EXPECT_EQ(ThrownCode([&] { AddView(did, "List"); }), 13750);
    EXPECT_EQ(ThrownCode([&] { AddView(did, "\xff\xfe"); }), 10204);

    const uint32_t other = AddView(did, "Other");
    EXPECT_EQ(ThrownCode([&] { SetViewName(did, other, "List"); }), 13750);
    // A view may be given the name it already has: the search for duplicates must not count the
    // view itself.
    EXPECT_EQ(ThrownCode([&] { SetViewName(did, list, "List"); }), 0);
    SetViewName(did, other, "Second");
    EXPECT_EQ(NameOf(other), "Second");

    AddViewField(did, list, Number(7));
    const uint32_t copy = CopyView(did, list);
    // The copy takes the first name with a number added, since "List" is taken, and brings the
    // column 7 along.
    EXPECT_EQ(NameOf(copy), "List - 1");
    EXPECT_EQ(ItemTexts(GetFIDList(View(copy))), std::vector<std::string>{"7"});
    // Id 0 is answered with 0 and no exception, while an unknown id throws 501.
    EXPECT_EQ(CopyView(did, 0), 0u);
    EXPECT_EQ(ThrownCode([&] { CopyView(did, 9999); }), 501);

    // VID holds the default view, which RequireView falls back on for id 0. Deleting that view
    // must also empty VID, or the fallback would point at a view that is gone; with it empty, the
    // same call throws 501.
    inner->SetProperty("VID", static_cast<int32_t>(list));
    EXPECT_EQ(RequireView(inner, 0)->GetID(), list);
    DeleteView(did, list);
    EXPECT_EQ(View(list), nullptr);
    EXPECT_EQ(inner->GetProperty("VID")->GetTag(), HValue::kEmpty);
    EXPECT_EQ(ThrownCode([&] { RequireView(inner, 0); }), 501);
    // Deleting another view leaves the default alone.
    inner->SetProperty("VID", static_cast<int32_t>(copy));
    DeleteView(did, other);
    EXPECT_EQ(inner->GetProperty("VID")->GetDWord(), copy);
    EXPECT_EQ(ThrownCode([&] { DeleteView(did, other); }), 501);
}

TEST_F(DBViewSettingsTest, Columns)
{
    const uint32_t view = AddView(did, "List");
    // Seven additions leave three columns: 3 and 5 in the field list and RNumber in the other. The
    // repeated 3 and RNumber are dropped, and the empty text and the empty value add nothing.
    for (const HValue& column : {Number(3), Number(5), HValue().SetString("RNumber"), Number(3),
                                 HValue().SetString("RNumber"), HValue().SetString(""), HValue()})
        AddViewField(did, view, column);
    EXPECT_EQ(ItemTexts(GetFIDList(View(view))), (std::vector<std::string>{"3", "5"}));
    EXPECT_EQ(ItemTexts(GetRIList(View(view))), std::vector<std::string>{"RNumber"});
    // Moving 3 turns {3, 5} into {5, 3}; the other list is not touched.
    MoveViewFieldToBottom(did, view, 3);
    EXPECT_EQ(ItemTexts(GetFIDList(View(view))), (std::vector<std::string>{"5", "3"}));
    RemoveViewField(did, view, Number(5));
    RemoveViewField(did, view, HValue().SetString("RNumber"));
    EXPECT_EQ(ItemTexts(GetFIDList(View(view))), std::vector<std::string>{"3"});
    EXPECT_TRUE(ItemTexts(GetRIList(View(view))).empty());
}

TEST_F(DBViewSettingsTest, AllViewAndCategoryFields)
{
    EXPECT_FALSE(ExistEnableCategoryField(did));
    HDBField* text = NewField("Text");
    // A Text field does not qualify, so the answer stays false until the Date field is made.
    EXPECT_FALSE(ExistEnableCategoryField(did));
    HDBField* date = NewField("Date");
    EXPECT_TRUE(ExistEnableCategoryField(did));
    EXPECT_TRUE(IsEnableCategoryField(did, date->GetID()));
    EXPECT_FALSE(IsEnableCategoryField(did, text->GetID()));
    EXPECT_FALSE(IsEnableCategoryField(did, 9999));

    SetAllView(did, 1);
    // The all-fields view hangs on the database object itself, not among the numbered views. The
    // cast below also fails on null, so it covers a missing object too.
    HObject* allView = inner->GetObject("AllView");
    ASSERT_NE(dynamic_cast<HDBView*>(allView), nullptr);
    EXPECT_EQ(allView->GetProperty("InlineEdit")->GetInt(), 1);
}

TEST_F(DBViewSettingsTest, FormatOwner)
{
    HDBView* view = View(AddView(did, "List"));
    HTarget* field = GetFormatOwner(view, Number(12));
    // The lookup runs after GetFormatOwner and must give the very same object, so a format set on
    // the owner is the one the view finds.
    EXPECT_EQ(field, view->FindFieldFormatByID(12));
    HTarget* creator = GetFormatOwner(view, HValue().SetString("Creater"));
    // For a built-in column the owner is stored under "Format" and the column text, spelled
    // exactly as given.
    EXPECT_EQ(creator, view->HTarget::GetObject("FormatCreater"));
    EXPECT_EQ(ThrownCode([&] { GetFormatOwner(view, HValue()); }), 101);
}

TEST_F(DBViewSettingsTest, EveryChangeNeedsTheDesignRight)
{
    const uint32_t view = AddView(did, "List");
    // A view of its own is deleted in the last row, so the other rows keep the view they work on.
    const uint32_t spare = AddView(did, "Spare");
    // Columns 4 and 5 are there beforehand so that removing 5 and moving 4 above it have something
    // to change.
    AddViewField(did, view, Number(4));
    AddViewField(did, view, Number(5));
    ExpectDesignRightTable({
        {"AddView", [&] { AddView(did, "New"); }},
        {"CopyView", [&] { CopyView(did, view); }},
        {"SetViewName", [&] { SetViewName(did, view, "Renamed"); }},
        {"AddViewField", [&] { AddViewField(did, view, Number(6)); }},
        {"RemoveViewField", [&] { RemoveViewField(did, view, Number(5)); }},
        {"MoveViewFieldToBottom", [&] { MoveViewFieldToBottom(did, view, 4); }},
        {"SetAllView", [&] { SetAllView(did, 1); }},
        {"DeleteView", [&] { DeleteView(did, spare); }},
    });
}

} // namespace
