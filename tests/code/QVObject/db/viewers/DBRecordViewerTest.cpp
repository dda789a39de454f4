// The record viewers: the value a column writes for each mode, the cell's
// class, id and wrapping answers, and the column lists of views and
// category views with their refusals.
#include <gtest/gtest.h>

#include <string>

#include "DBListColumnTestSupport.h"
#include "QVObject/db/viewers/HDBRecordViewer.h"
#include "db/DBValueTestSupport.h"
#include "objects/model/SharedValues.h"

namespace {

// Checks the record viewers, which write a column's value without the cell and answer separately
// for the cell's class, id, nowrap and tt. Each test lists columns in the view, builds the view or
// category view collection, and calls script methods on its columns with the numbered record. The
// category test also covers refused builds, which must leave neither columns nor a category viewer
// behind. All builds work on global collections, so a new Build replaces the columns of the one
// before.
class DBRecordViewerTest : public DBListColumnTest {};

TEST_F(DBRecordViewerTest, ViewModesAndCellAnswers)
{
    // A Boolean, because its full and text forms differ; the ASSERT_NE below makes sure of it.
    // With equal forms the mode cases would prove nothing.
    HDBField* flag = NewField("Boolean");
    HDBField* amount = NewField("Number");
    numbered->SetValue(flag->GetID(), Int(1));
    numbered->SetValue(amount->GetID(), Int(7));
    HDBConditionFormat* seven = WhenEqual(amount, "7");
    ShowColumns({Id(flag), Id(amount), Str("Modifier")});
    HDBViewRecordViewers& viewers = GetDBViewRecordViewers();
    viewers.SetBrowser({true, false, true});
    viewers.Build(view, true, 0);
    // The info column comes first although it was listed last, so the indexes are modifier 0, flag
    // 1 and amount 2.
    ASSERT_EQ(Columns(viewers), "record-value-modifier " + Cls(flag) + " " + Cls(amount));
    HDBRecordViewer* checked = viewers.GetAt(1);
    const std::string full = Show(checked->GetValueViewer(), numbered);
    const std::string text = ShowText(checked->GetValueViewer(), numbered);
    ASSERT_NE(full, text);
    const struct {
        const char* what;
        std::initializer_list<HValue> arguments;
        std::string expected;
    } modes[] = {
        {"no mode", {Object(numbered)}, full},
        {"empty mode", {Object(numbered), Str("")}, full},
        {"mode 0 is the text form", {Object(numbered), Int(0)}, text},
        {"mode 1", {Object(numbered), Int(1)}, text},
        {"no record", {Str("x"), Str("")}, ""},
    };
    // Only a missing or empty mode gives the full form. The number 0 counts as a mode and gives
    // the text form, just like 1.
    for (const auto& c : modes)
        EXPECT_EQ(Call(checked, "view", c.arguments), c.expected) << c.what;

    auto* number = dynamic_cast<HDBViewRecordViewer*>(viewers.GetAt(2));
    EXPECT_EQ(Call(number, "ViewCSSID", {Object(numbered)}), Cls(amount) + n);
    // With the value 7 the class ends with the condition's ID. After the change to 8 it is the
    // plain field class again, while the id stays the same throughout.
    EXPECT_EQ(Call(number, "ViewCSSClass", {Object(numbered)}), Cls(amount) + "-" + std::to_string(seven->GetID()));
    numbered->SetValue(amount->GetID(), Int(8));
    EXPECT_EQ(Call(number, "ViewCSSClass", {Object(numbered)}), Cls(amount));
    EXPECT_EQ(Call(number, "ViewCSSID", {Object(numbered)}), Cls(amount) + n);
    EXPECT_EQ(Call(number, "ViewCSSID", {Str("x")}), "");

    const struct {
        size_t column;
        const char* method;
        // Compared by address: the methods return the shared true, false and null values and not
        // new ones.
        const HValue* expected;
    } answers[] = {
        {2, "IsNoWrap", &GetTrueValue()},  {2, "IsTeleType", &GetFalseValue()},
        {0, "isnowrap", &GetFalseValue()}, {0, "IsTeleType", &GetTrueValue()},
        {1, "Unknown", &HValue::GetNullValue()},
    };
    for (const auto& c : answers) {
        const HValue* got = nullptr;
        Call(viewers.GetAt(c.column), c.method, {}, &got);
        EXPECT_EQ(got, c.expected) << c.column << " " << c.method;
    }
}

TEST_F(DBRecordViewerTest, FieldsTheUserMayNotReadShowNoValue)
{
    HDBField* hidden = NewField("String");
    HDBField* open = NewField("String");
    Grant(hidden, 0);
    numbered->SetValue(hidden->GetID(), Str("secret"));
    numbered->SetValue(open->GetID(), Str("shown"));
    ShowColumns({Id(hidden), Id(open)});
    HDBViewRecordViewers& viewers = GetDBViewRecordViewers();
    viewers.Build(view, true, 0);
    EXPECT_EQ(Columns(viewers), Cls(open));
    // Without the check of rights the hidden field gets a column, but its value is still held back
    // on writing and only a line break appears.
    viewers.Build(view, false, 0);
    ASSERT_EQ(Columns(viewers), Cls(hidden) + " " + Cls(open));
    EXPECT_EQ(Call(viewers.GetAt(0), "View", {Object(numbered)}), "<br>");
    EXPECT_EQ(Call(viewers.GetAt(1), "View", {Object(numbered)}), "shown");
}

TEST_F(DBRecordViewerTest, CategoryViews)
{
    HDBField* group = NewField("Select");
    HDBField* title = NewField("String");
    HDBField* gone = NewField("Select");
    HDBField* hidden = NewField("Select");
    Grant(hidden, 0);
    HDBCategoryViewRecordViewers& viewers = GetDBCategoryViewRecordViewers();

    // Read before the field is removed, since the refusal case below needs the ID afterwards.
    const uint32_t goneID = gone->GetID();
    ASSERT_EQ(fields->Remove(gone), 1);
    const struct {
        const char* what;
        HValue key;
        int code;
    } refusals[] = {
        {"no category field", HValue(), 13755},
        {"a text", Str("CTime"), 13756},
        {"a deleted field", HValue().SetInt(static_cast<int32_t>(goneID)), 13755},
        {"a field the user may not read", Id(hidden), 13751},
    };
    for (const auto& c : refusals) {
        // Every round starts with a build that succeeds, so a category viewer exists. The null
        // check after the refusal then shows that it was dropped.
        view->SetProperty("CategoryFID", Id(title));
        ShowColumns({Id(title)});
        viewers.Build(view, true, 0);
        // The title is both the category and the only listed field, which leaves no column.
        ASSERT_EQ(viewers.GetCount(), 0) << "the category field is not a column";
        view->SetProperty("CategoryFID", c.key);
        // An ID whose field is gone is refused with the same code as no category at all. A text
        // and an unreadable field each have a code of their own.
        EXPECT_EQ(ServerCode([&] { viewers.Build(view, true, 0); }), c.code) << c.what;
        EXPECT_EQ(viewers.GetCount(), 0) << c.what;
        EXPECT_EQ(viewers.GetObject("CategoryViewer"), nullptr) << c.what;
        // ShowColumns only adds, so without this the title would be listed once more in each
        // round.
        GetFIDList(view)->RemoveAll();
    }

    view->SetCategoryFID(group->GetID());
    ShowColumns({Str("RNumber"), Id(title), Id(group)});
    viewers.Build(view, true, 0);
    // The group field is listed too but gets no column, since the category viewer shows it.
    EXPECT_EQ(Columns(viewers), "record-value-number " + Cls(title));
    HObject* category = viewers.GetObject("categoryviewer");
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(category, viewers.GetCategoryViewer());
    EXPECT_EQ(viewers.GetCategoryViewer()->GetField(), group);
    EXPECT_EQ(viewers.GetObject("Other"), nullptr);
}

} // namespace
