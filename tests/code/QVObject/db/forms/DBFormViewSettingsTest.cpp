// The form-view operations of the design pages on a real database store:
// form views made (with the required fields), copied, renamed and deleted
// (with the default), their field, divider and information-item lists, the
// fields sharing a row, the row arithmetic of a layout, and the design
// right of every change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../DesignRightTestSupport.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/forms/DBFormViewSettings.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "objects/model/HVector.h"

namespace {

// A null list gives an empty vector, just as an empty list does, so a test that expects no ids
// passes in both cases.
std::vector<uint32_t> IDsIn(HVector* list)
{
    std::vector<uint32_t> ids;
    for (int32_t i = 0; list && i < list->GetCount(); ++i)
        ids.push_back(list->GetAt(i)->GetDWord());
    return ids;
}

// Gives each test three fields of different types, a, b and c, none marked required at the start.
// Tests hold ids rather than pointers, and the helpers look the form view up again on each call,
// so an expectation reads the state after the latest change.
class DBFormViewSettingsTest : public DBDesignRightTest {
protected:
    void SetUp() override
    {
        DBDesignRightTest::SetUp();
        a = NewField("String")->GetID();
        b = NewField("Number")->GetID();
        c = NewField("Date")->GetID();
    }
    HDBFormView* FormView(uint32_t id) { return FindFormViews(inner)->GetFormView(id); }
    std::vector<uint32_t> FIDs(uint32_t id) { return IDsIn(GetFIDList(FormView(id))); }
    // Dereferences the form view without a check, so the id must belong to an existing one. Ids
    // come out in the iterator's order, which the divider test compares with the places in the
    // field list.
    std::vector<uint32_t> Dividers(uint32_t id)
    {
        std::vector<uint32_t> ids;
        EveryMember(FormView(id)->GetDividers(), ids);
        return ids;
    }
    static void EveryMember(HContainerList* list, std::vector<uint32_t>& ids)
    {
        for (HIterator* it = list->GetIterator(); it->HasNext();)
            ids.push_back(it->GetNext()->GetID());
    }
    uint32_t a = 0, b = 0, c = 0;
};

TEST_F(DBFormViewSettingsTest, CreateShowsTheRequiredFields)
{
    const uint32_t plain = CreateFormView(did, "Plain");
    EXPECT_TRUE(FIDs(plain).empty());
    for (const char* item : {"RNumber", "CTime", "Creator", "MTime", "Modifier"})
        EXPECT_NE(FormView(plain)->GetProperty(item)->GetInt(), 0) << item;
    // The qualified call picks the GetObject of HTarget itself. The list of row-sharing fields has
    // to exist from creation, even while no field shares a row.
    EXPECT_NE(FormView(plain)->HTarget::GetObject("ApposeFIDs"), nullptr);

    // c is marked before a, yet the new view is expected to list a first, so the order of marking
    // does not count. b is not required and stays out.
    FindField(inner, c)->SetProperty("Necessary", 1);
    FindField(inner, a)->SetProperty("Necessary", 1);
    EXPECT_EQ(FIDs(CreateFormView(did, "Required")), (std::vector<uint32_t>{a, c}));
    EXPECT_EQ(ThrownCode([&] { CreateFormView(did, "Plain"); }), 13850);
    // A lone 0xC3 byte starts a two-byte UTF-8 sequence that never ends, so this name is refused
    // for its encoding and not as a duplicate.
    EXPECT_EQ(ThrownCode([&] { CreateFormView(did, "\xc3"); }), 10204);
}

TEST_F(DBFormViewSettingsTest, RenameCopyDelete)
{
    const uint32_t first = CreateFormView(did, "Input");
    const uint32_t second = CreateFormView(did, "Other");
    // A view may be given the name it already has; the duplicate check counts only other views, as
    // the next line shows.
    EXPECT_EQ(ThrownCode([&] { SetFormViewName(did, first, "Input"); }), 0);
    EXPECT_EQ(ThrownCode([&] { SetFormViewName(did, second, "Input"); }), 13850);
    SetFormViewName(did, second, "Entry");
    EXPECT_STREQ(FormView(second)->GetProperty("Name")->GetText(), "Entry");

    // The field goes in before the copy is made, so that the copy can be seen to take over the
    // field list along with a new, free name.
    AddFormViewField(did, first, {b});
    const uint32_t copy = CopyFormView(did, first);
    EXPECT_STREQ(FormView(copy)->GetProperty("Name")->GetText(), "Input - 1");
    EXPECT_EQ(FIDs(copy), std::vector<uint32_t>{b});
    // Id 0 means no form view and quietly gives 0 back, while a nonzero id that matches nothing
    // throws 501.
    EXPECT_EQ(CopyFormView(did, 0), 0u);
    EXPECT_EQ(ThrownCode([&] { CopyFormView(did, 9999); }), 501);

    // FVID holds the default form view. Deleting another view must leave it alone; deleting the
    // default itself must empty the property, or it would point at a view that is gone.
    inner->SetProperty("FVID", static_cast<int32_t>(first));
    DeleteFormView(did, second);
    EXPECT_EQ(inner->GetProperty("FVID")->GetDWord(), first);
    DeleteFormView(did, first);
    EXPECT_EQ(FormView(first), nullptr);
    EXPECT_EQ(inner->GetProperty("FVID")->GetTag(), HValue::kEmpty);
    EXPECT_EQ(ThrownCode([&] { DeleteFormView(did, first); }), 501);
}

TEST_F(DBFormViewSettingsTest, FieldLists)
{
    const uint32_t id = CreateFormView(did, "Input");
    // The 0 is skipped and the second a is dropped, so five ids leave a, b, c.
    AddFormViewField(did, id, {a, 0, b, a, c});
    EXPECT_EQ(FIDs(id), (std::vector<uint32_t>{a, b, c}));
    MoveFormViewFieldsToBottom(did, id, {a, 0});
    EXPECT_EQ(FIDs(id), (std::vector<uint32_t>{b, c, a}));
    // c is put on b's row first, so that its removal can be seen to clear it from the row-sharing
    // list as well. The unknown 9999 is passed over here without an error.
    SetFormViewApposeFields(did, id, {c});
    RemoveFormViewField(did, id, {c, 9999});
    EXPECT_EQ(FIDs(id), (std::vector<uint32_t>{b, a}));
    EXPECT_TRUE(IDsIn(GetApposeFIDList(FormView(id))).empty());

    FindField(inner, a)->SetProperty("Necessary", 1);
    // b could go, but a is required. As b comes first in the request, the unchanged list shows
    // that the call is refused as a whole.
    EXPECT_EQ(ThrownCode([&] { RemoveFormViewField(did, id, {b, a}); }), 13851);
    EXPECT_EQ(FIDs(id), (std::vector<uint32_t>{b, a}));

    // Under a row layout a new field's name keeps to one line, and an id of
    // no field is refused before anything is added.
    FormView(id)->SetProperty("Layout", 1);
    EXPECT_EQ(ThrownCode([&] { AddFormViewField(did, id, {c, 9999}); }), 501);
    EXPECT_EQ(FIDs(id), (std::vector<uint32_t>{b, a}));
    AddFormViewField(did, id, {c});
    HObject* name = HDBFormView::GetFieldNameFormat(FormView(id)->FindFieldFormatByID(c));
    EXPECT_NE(name->GetProperty("NoWrap")->GetInt(), 0);
    // Adding to view 0 must do nothing harmful: an exception here would fail the test.
    AddFormViewField(did, 0, {a});
}

TEST_F(DBFormViewSettingsTest, ItemsWithDividers)
{
    const uint32_t id = CreateFormView(did, "Input");
    // A string value makes a new divider, while an integer names an existing item by id. The field
    // list therefore mixes field ids and divider ids.
    SetFormViewFields(did, id, {HValue().SetString("d"), HValue().SetInt(static_cast<int32_t>(b)),
                                HValue().SetString("d")});
    std::vector<uint32_t> items = FIDs(id);
    const std::vector<uint32_t> dividers = Dividers(id);
    ASSERT_EQ(items.size(), 3u);
    ASSERT_EQ(dividers.size(), 2u);
    EXPECT_EQ(items, (std::vector<uint32_t>{dividers[0], b, dividers[1]}));

    // The first divider stays, the second one goes with the list.
    SetFormViewFields(did, id, {HValue().SetInt(static_cast<int32_t>(dividers[0])),
                                HValue().SetInt(static_cast<int32_t>(a)), HValue().SetInt(0)});
    // The call replaces the whole list: b is gone and the closing 0 adds nothing.
    EXPECT_EQ(FIDs(id), (std::vector<uint32_t>{dividers[0], a}));
    EXPECT_EQ(Dividers(id), std::vector<uint32_t>{dividers[0]});

    // c is required but absent from the new list, so the replacement is refused. Neither the list
    // nor the set of dividers may change, so no half-made divider is left behind.
    FindField(inner, c)->SetProperty("Necessary", 1);
    EXPECT_EQ(ThrownCode([&] { SetFormViewFields(did, id, {HValue().SetString("d")}); }), 13851);
    EXPECT_EQ(FIDs(id), (std::vector<uint32_t>{dividers[0], a}));
    EXPECT_EQ(Dividers(id), std::vector<uint32_t>{dividers[0]});
}

TEST_F(DBFormViewSettingsTest, RowsOfALayout)
{
    const uint32_t id = CreateFormView(did, "Input");
    AddFormViewField(did, id, {a, b, c});
    // b joins the row of a, giving the rows a b and c. Each field counts two cells, so the widest
    // row has 4, and b and c end their rows.
    SetFormViewApposeFields(did, id, {b});
    EXPECT_EQ(GetFormViewMaxCellSize(did, id), 4);
    const struct {
        uint32_t fid;
        bool rightmost;
    } cases[] = {{a, false}, {b, true}, {c, true}};
    for (const auto& cs : cases)
        EXPECT_EQ(IsRightmostFormViewField(did, cs.fid, id, false), cs.rightmost) << cs.fid;
    EXPECT_EQ(ThrownCode([&] { IsRightmostFormViewField(did, 9999, id, false); }), 501);

    // a is first in the list and has no row before it to join, and 9999 is no field, so both are
    // dropped. One row of three fields makes 6 cells.
    SetFormViewApposeFields(did, id, {b, c, a, 9999});
    EXPECT_EQ(IDsIn(GetApposeFIDList(FormView(id))), (std::vector<uint32_t>{b, c}));
    EXPECT_EQ(GetFormViewMaxCellSize(did, id), 6);

    // An id after a divider opens its own row, and a divider never shares one.
    SetFormViewFields(did, id, {HValue().SetInt(static_cast<int32_t>(a)), HValue().SetString("d"),
                                HValue().SetInt(static_cast<int32_t>(b)), HValue().SetInt(static_cast<int32_t>(c))});
    const uint32_t divider = FIDs(id)[1];
    SetFormViewApposeFields(did, id, {b, c, divider});
    // b follows the divider and is dropped, but c follows b and stays. The rows are a, the
    // divider, and b c, so the widest is back to 4 cells.
    EXPECT_EQ(IDsIn(GetApposeFIDList(FormView(id))), std::vector<uint32_t>{c});
    EXPECT_EQ(GetShownFormViewItems(inner, id, false), (std::vector<uint32_t>{a, divider, b, c}));
    EXPECT_EQ(GetFormViewMaxCellSize(did, id), 4);

    // Without a form view every field is its own row.
    EXPECT_EQ(GetFormViewMaxCellSize(did, 0), 2);
    EXPECT_TRUE(IsRightmostFormViewField(did, a, 0, false));
}

TEST_F(DBFormViewSettingsTest, InformationItems)
{
    const uint32_t id = CreateFormView(did, "Input");
    // Item names match regardless of case, and an unknown name is ignored. Removal empties the
    // property instead of setting it to 0.
    RemoveFormViewInfoFields(did, id, {"rnumber", "MTIME", "Unknown"});
    EXPECT_EQ(FormView(id)->GetProperty("RNumber")->GetTag(), HValue::kEmpty);
    EXPECT_EQ(FormView(id)->GetProperty("MTime")->GetTag(), HValue::kEmpty);
    EXPECT_NE(FormView(id)->GetProperty("CTime")->GetInt(), 0);
    ModifyFormViewInfoFields(did, id, {"RNumber"});
    EXPECT_NE(FormView(id)->GetProperty("RNumber")->GetInt(), 0);
}

TEST_F(DBFormViewSettingsTest, EveryChangeNeedsTheDesignRight)
{
    const uint32_t id = CreateFormView(did, "Input");
    // The delete entry uses up this view, so id stays valid for the other entries.
    const uint32_t spare = CreateFormView(did, "Spare");
    AddFormViewField(did, id, {a, b});
    // No field is required here, so removing c or replacing the list with a lone divider is not
    // refused with 13851.
    ExpectDesignRightTable({
        {"CreateFormView", [&] { CreateFormView(did, "New"); }},
        {"CopyFormView", [&] { CopyFormView(did, id); }},
        {"SetFormViewName", [&] { SetFormViewName(did, id, "Renamed"); }},
        {"AddFormViewField", [&] { AddFormViewField(did, id, {c}); }},
        {"RemoveFormViewField", [&] { RemoveFormViewField(did, id, {c}); }},
        {"MoveFormViewFieldsToBottom", [&] { MoveFormViewFieldsToBottom(did, id, {a}); }},
        {"SetFormViewFields", [&] { SetFormViewFields(did, id, {HValue().SetString("d")}); }},
        {"ModifyFormViewInfoFields", [&] { ModifyFormViewInfoFields(did, id, {"RNumber"}); }},
        {"RemoveFormViewInfoFields", [&] { RemoveFormViewInfoFields(did, id, {"RNumber"}); }},
        {"SetFormViewApposeFields", [&] { SetFormViewApposeFields(did, id, {b}); }},
        {"DeleteFormView", [&] { DeleteFormView(did, spare); }},
    });
}

} // namespace
