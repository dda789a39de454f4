// Form views on a real database store: the stored form read back after a
// reload, the cell formats from the edit page's answers, dividers, layouts,
// names, copies (their own dividers, formats and conditions), the use check,
// the record editor's fields through the bound hooks, and the design right
// of every change.
#include <gtest/gtest.h>

#include "../../support/ArgumentsHost.h"
#include "db/DesignRightTestSupport.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/editors/DBRecordEditor.h"
#include "QVObject/db/editors/DBValueEditor.h"
#include "QVObject/db/formats/HDBConditionFormats.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "objects/model/HMap.h"
#include "objects/model/HVector.h"

namespace {

std::string TextOf(HObject* object, const char* name)
{
    const HValue* value = object ? object->GetProperty(name) : nullptr;
    if (!value || value->GetTag() == 0)
        return "<none>";
    const char* text = value->GetText();
    return text ? text : "";
}

// A null list yields an empty vector, because the loop condition tests the pointer before it asks
// for the count.
std::vector<uint32_t> IDsIn(HVector* list)
{
    std::vector<uint32_t> ids;
    for (int32_t i = 0; list && i < list->GetCount(); ++i)
        ids.push_back(list->GetAt(i)->GetDWord());
    return ids;
}

// Ids are unsigned in the tests but go into the lists as signed integers. IDsIn reads them back
// with GetDWord, so both sides compare as uint32_t.
HValue ID(uint32_t id)
{
    return HValue().SetInt(static_cast<int32_t>(id));
}

// Gives each test a database with three fields and one form view named "Input". The ids are plain
// numbers and outlive a reload; views and view are pointers into the loaded store and have to be
// fetched again through Rebind.
class HDBFormViewTest : public DBDesignRightTest {
protected:
    // The base set-up comes first, because the fields and the form views are made inside the
    // database it prepares.
    void SetUp() override
    {
        DBDesignRightTest::SetUp();
        title = NewField("String")->GetID();
        amount = NewField("Number")->GetID();
        memo = NewField("Text")->GetID();
        views = GetOrCreateFormViews(inner);
        view = views->NewFormView();
        view->SetName("Input", views);
        m_viewID = view->GetID();
    }
    // Finds the view again by its id after the base has renewed its own pointers. It uses
    // FindFormViews, not GetOrCreateFormViews, so form views that were not stored are not replaced
    // by new ones here.
    void Rebind() override
    {
        DBDesignRightTest::Rebind();
        views = FindFormViews(inner);
        view = views->GetFormView(viewID());
    }
    uint32_t viewID() const { return m_viewID; }
    HDBField* Field(uint32_t fid) { return FindField(inner, fid); }
    // A set of answers with nearly every setting filled in. Tests apply it as it is, or change one
    // member, so that any difference in the stored entry comes from that member. The three sizes
    // 3, 4 and 2 differ, which shows up a mix-up between name, value and comment.
    HDBFormatParameters Full()
    {
        HDBFormatParameters p;
        p.nameAlign = "left";
        p.nameNoWrap = true;
        p.nameSize = 3;
        p.nameColor = "#112233";
        p.bgColor = "#ffffff";
        p.align = "right";
        p.vAlign = "top";
        p.size = 4;
        p.bold = true;
        p.underline = true;
        p.hasImage = true;
        p.thumbnail = true;
        p.width = 120;
        // Zero stands for "no height": the entry then has no "Height" at all, as the case "height
        // 0 removes" checks.
        p.height = 0;
        p.hasDateTimeType = true;
        p.dateTimeType = "YMD";
        p.commentVAlign = "bottom";
        p.commentSize = 2;
        p.commentColor = "red";
        return p;
    }

    uint32_t title = 0, amount = 0, memo = 0;
    HDBFormViews* views = nullptr;
    HDBFormView* view = nullptr;
    uint32_t m_viewID = 0;
};

TEST_F(HDBFormViewTest, WhatIsWrittenReadsBackAfterAReload)
{
    HDBDividers* dividers = view->GetDividers();
    HTarget* divider = view->NewDivider(dividers);
    HDBFormView::SetDivider(divider, 2, "Delivery", "<b>Delivery</b>");
    // Fields and dividers share one list, and its order is the order of the form. The divider's id
    // therefore goes between the two field ids.
    GetFIDList(view)->Add(ID(title));
    GetFIDList(view)->Add(ID(divider->GetID()));
    GetFIDList(view)->Add(ID(amount));
    GetApposeFIDList(view)->Add(ID(amount));
    view->SetFieldFormat(Field(title), Full());
    view->SetInfoFormat(HDBFormView::kCreator, Full());
    HDBConditionFormats* conditions = view->GetOrCreateFieldFormatConditions(Field(title));
    auto* condition = dynamic_cast<HTarget*>(CreateObjectByClassName(HTarget::kClassName, conditions));
    // The new condition must be attached to the list as well as created; AddTail answers 1 when it
    // took the object.
    ASSERT_EQ(conditions->AddTail(condition), 1);
    condition->SetProperty("Expr", "EQ");
    // Taken as a number before the commit, because the divider is looked up again by id afterwards
    // and the old pointer is not used any more.
    const uint32_t dividerID = divider->GetID();

    CommitAll();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(TextOf(view, "Name"), "Input");
    EXPECT_EQ(IDsIn(GetFIDList(view)), (std::vector<uint32_t>{title, dividerID, amount}));
    EXPECT_EQ(IDsIn(GetApposeFIDList(view)), (std::vector<uint32_t>{amount}));
    EXPECT_TRUE(view->HasField(Field(amount)));
    // The memo field exists in the database but was not put in the view's list, so being a field
    // of the database is not enough for HasField.
    EXPECT_FALSE(view->HasField(Field(memo)));
    HObject* stored = view->GetDividers()->GetByID(dividerID);
    EXPECT_EQ(stored->GetProperty("DividerType")->GetInt(), 2);
    EXPECT_EQ(TextOf(stored, "MemoHtml"), "<b>Delivery</b>");
    // FindFieldFormat only looks and may answer null, unlike GetOrCreateFieldFormat, so a non-null
    // entry here must have come from the store.
    HTarget* entry = view->FindFieldFormat(Field(title));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(TextOf(entry, "Width"), "120");
    EXPECT_EQ(TextOf(HDBFormView::GetFieldNameFormat(entry), "Color"), "#112233");
    EXPECT_EQ(TextOf(HDBFormView::GetCommentFormat(entry), "VAlign"), "bottom");
    EXPECT_NE(view->GetInfoFormat(HDBFormView::kCreator), nullptr);
    // The qualified call looks the child up by its stored name, which checks the name that
    // kCreator maps to without going through GetInfoFormat.
    EXPECT_NE(view->HTarget::GetObject("FormatCreator"), nullptr) << "the stored spelling";
    HDBConditionFormats* read = view->GetFieldFormatConditions(Field(title));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetCount(), 1);
    // Asking for the conditions of a field that has none gives null; the reading call does not
    // make an empty list.
    EXPECT_EQ(view->GetFieldFormatConditions(Field(amount)), nullptr);
}

// Each case applies the full answers and then the changed ones to the same entry. A value that is
// still there was kept or rewritten by the second call, and one that is gone was removed by it.
TEST_F(HDBFormViewTest, TheEditPageAnswersSetTheCellsAndAbsentOnesRemove)
{
    HTarget* entry = view->GetOrCreateFieldFormat(Field(title));
    HDBFormView::SetFormat(entry, Full());
    struct Case {
        const char* what;
        std::function<void(HDBFormatParameters&)> change;
        // Chooses where the property is looked for: on the entry itself, which holds the value's
        // format, or on its sub-object for the field name.
        HObject* (*cell)(HObject*);
        const char* name;
        const char* expected;
    };
    const auto value = [](HObject* e) { return e; };
    const auto nameCell = [](HObject* e) -> HObject* { return HDBFormView::GetFieldNameFormat(e); };
    // Three rules are covered. A width or height of zero or less removes the property, and 1 is
    // the smallest that stays. With hasImage or hasDateTimeType off the stored settings are not
    // touched: width 0 with hasImage off still leaves 120. An absent optional removes its
    // property, while an empty text is stored as "".
    const Case cases[] = {
        {"width 120", [](HDBFormatParameters&) {}, value, "Width", "120"},
        {"height 0 removes", [](HDBFormatParameters&) {}, value, "Height", "<none>"},
        {"width 0 removes", [](HDBFormatParameters& p) { p.width = 0; }, value, "Width", "<none>"},
        {"width -5 removes", [](HDBFormatParameters& p) { p.width = -5; }, value, "Width", "<none>"},
        {"width 1 stays", [](HDBFormatParameters& p) { p.width = 1; }, value, "Width", "1"},
        {"no image settings keep the width", [](HDBFormatParameters& p) { p.hasImage = false; p.width = 0; },
         value, "Width", "120"},
        {"no date-time type keeps it", [](HDBFormatParameters& p) { p.hasDateTimeType = false; }, value,
         "DateTimeType", "YMD"},
        {"absent align removes", [](HDBFormatParameters& p) { p.align.reset(); }, value, "Align", "<none>"},
        {"empty align is stored", [](HDBFormatParameters& p) { p.align = ""; }, value, "Align", ""},
        {"bold off removes", [](HDBFormatParameters& p) { p.bold = false; }, value, "Bold", "<none>"},
        {"name nowrap off removes", [](HDBFormatParameters& p) { p.nameNoWrap = false; }, nameCell, "NoWrap",
         "<none>"},
        {"absent name color removes", [](HDBFormatParameters& p) { p.nameColor.reset(); }, nameCell, "Color",
         "<none>"},
    };
    for (const Case& c : cases) {
        HDBFormatParameters p = Full();
        // Restores the starting state, since the entry is shared and the case before may have
        // removed properties from it.
        HDBFormView::SetFormat(entry, p);
        c.change(p);
        HDBFormView::SetFormat(entry, p);
        EXPECT_EQ(TextOf(c.cell(entry), c.name), c.expected) << c.what;
    }
    // The last case took the name color away, so the full answers are applied once more before the
    // sizes are read.
    HDBFormView::SetFormat(entry, Full());
    EXPECT_EQ(entry->GetProperty("Size")->GetInt(), 4);
    EXPECT_EQ(HDBFormView::GetCommentFormat(entry)->GetProperty("Size")->GetInt(), 2);
}

// With type 0, SetDivider changes the type and ignores both texts: "New" and the null HTML leave
// "Old" and its HTML in place.
TEST_F(HDBFormViewTest, DividerOfTypeZeroKeepsItsMemo)
{
    HTarget* divider = view->NewDivider(view->GetDividers());
    HDBFormView::SetDivider(divider, 1, "Old", "<i>Old</i>");
    HDBFormView::SetDivider(divider, 0, "New", nullptr);
    EXPECT_EQ(divider->GetProperty("DividerType")->GetInt(), 0);
    EXPECT_EQ(TextOf(divider, "Memo"), "Old");
    EXPECT_EQ(TextOf(divider, "MemoHtml"), "<i>Old</i>");
    // With a type other than 0 the texts count again. The memo becomes "New", and the null HTML
    // now removes "MemoHtml" instead of keeping the old one.
    HDBFormView::SetDivider(divider, 3, "New", nullptr);
    EXPECT_EQ(TextOf(divider, "Memo"), "New");
    EXPECT_EQ(TextOf(divider, "MemoHtml"), "<none>");
}

// The old layout and the new value together decide the result. A new value of 0 is stored and sets
// no "NoWrap". A new value of 2 is stored over 0 but leaves an old 1 at 1, and in both cases it
// sets "NoWrap" on the field names.
TEST_F(HDBFormViewTest, LayoutChangesFollowTheirFourCases)
{
    struct Case {
        int32_t old;
        int32_t value;
        int32_t stored;
        bool noWrapSet;
    } cases[] = {
        {0, 0, 0, false},
        {0, 2, 2, true},
        {1, 0, 0, false},
        {1, 2, 1, true},
    };
    for (const Case& c : cases) {
        // Each case gets a view of its own, so the entries that one layout change makes cannot be
        // seen by the next.
        HDBFormView* fresh = views->NewFormView();
        // Writes the property directly to fix the old layout; going through SetLayout would
        // already run the rules under test.
        fresh->SetProperty("Layout", c.old);
        fresh->SetLayout(c.value);
        EXPECT_EQ(fresh->GetProperty("Layout")->GetInt(), c.stored) << c.old << " -> " << c.value;
        // All three fields are checked although the test put none of them in the new view's list:
        // the change reaches the fields of the database, not just the listed ones.
        for (uint32_t fid : {title, amount, memo}) {
            HTarget* entry = fresh->FindFieldFormat(Field(fid));
            // A field without a format entry counts as not set. The test of entry comes first, so
            // the name format is never read through a null pointer.
            const bool set = entry && !HDBFormView::GetFieldNameFormat(entry)->GetProperty("NoWrap")->IsEmpty();
            EXPECT_EQ(set, c.noWrapSet) << c.old << " -> " << c.value << " field " << fid;
        }
    }
}

TEST_F(HDBFormViewTest, NamesAreCheckedForUTF8AndTakenNames)
{
    HDBFormView* other = views->NewFormView();
    EXPECT_EQ(ThrownCode([&] { other->SetName("Input", views); }), 13850);
    // The bytes ff and fe cannot occur in UTF-8, so this text is refused for its encoding before
    // anything is stored.
    EXPECT_EQ(ThrownCode([&] { other->SetName("\xff\xfe", views); }), 10204);
    // Both refused calls left the view without a name, so the checks run before the property is
    // written.
    EXPECT_EQ(TextOf(other, "Name"), "<none>");
    EXPECT_EQ(ThrownCode([&] { view->SetName("Input", views); }), 0) << "its own name is no clash";
    EXPECT_EQ(ThrownCode([&] { other->SetName("input", views); }), 0) << "names compare byte for byte";
}

// The target is filled with a field, a field format and an information format of its own first.
// After the copy none of these may be left: the copy replaces the target's contents and does not
// merge with them.
TEST_F(HDBFormViewTest, CopyGivesItsOwnDividersAndDropsFormatsTheSourceLacks)
{
    HTarget* divider = view->NewDivider(view->GetDividers());
    HDBFormView::SetDivider(divider, 1, "Between", "<hr>");
    for (uint32_t id : {title, divider->GetID(), amount})
        GetFIDList(view)->Add(ID(id));
    view->SetProperty("RNumber", 1);
    view->SetFieldFormat(Field(title), Full());
    auto* condition = dynamic_cast<HTarget*>(
        CreateObjectByClassName(HTarget::kClassName, view->GetOrCreateFieldFormatConditions(Field(title))));
    ASSERT_EQ(view->GetFieldFormatConditions(Field(title))->AddTail(condition), 1);
    condition->SetProperty("Color", "blue");
    // An access entry for one user is added to the source, so that the copy can be seen to carry
    // rights as well.
    Entry(Grant(view, HDBBaseAccess::kRead), second, HDBBaseAccess::kAll);

    HDBFormView* target = views->NewFormView();
    GetFIDList(target)->Add(ID(memo));
    HDBFormatParameters stale = Full();
    stale.align = "center";
    target->SetFieldFormat(Field(amount), stale);
    target->SetInfoFormat(HDBFormView::kMTime, stale);
    // Source and target are in the same collection and "Input" is taken by the source, so the copy
    // becomes "Input - 1".
    view->CopyWithUniqueName(*target, views);

    EXPECT_EQ(TextOf(target, "Name"), "Input - 1");
    EXPECT_EQ(target->GetProperty("RNumber")->GetInt(), 1);
    const std::vector<uint32_t> fids = IDsIn(GetFIDList(target));
    // Three entries and not four: the memo field the target listed before is gone.
    ASSERT_EQ(fids.size(), 3u);
    EXPECT_EQ(fids[0], title);
    EXPECT_EQ(fids[2], amount);
    // The middle id is looked up among the target's own dividers. Had the source's id been copied
    // as it was, nothing would be found here, and the copy would depend on an object of another
    // view.
    HObject* copied = target->GetDividers()->GetByID(fids[1]);
    ASSERT_NE(copied, nullptr) << "the copy lists its own divider where the source's stood";
    EXPECT_NE(fids[1], divider->GetID());
    EXPECT_EQ(TextOf(copied, "Memo"), "Between");
    EXPECT_EQ(TextOf(target->FindFieldFormat(Field(title)), "Width"), "120");
    EXPECT_EQ(target->FindFieldFormat(Field(amount)), nullptr) << "the source has no entry for it";
    EXPECT_EQ(target->GetInfoFormat(HDBFormView::kMTime), nullptr);
    HDBConditionFormats* conditions = target->GetFieldFormatConditions(Field(title));
    ASSERT_NE(conditions, nullptr);
    ASSERT_EQ(conditions->GetCount(), 1);
    EXPECT_EQ(TextOf(conditions->GetHead(), "Color"), "blue");
    // The condition is a new object with the same properties. Sharing it would let a change in one
    // view alter the other.
    EXPECT_NE(conditions->GetHead()->GetID(), condition->GetID());
    HDBAccess* access = FindAccess(target);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->GetValue(second->GetID())->GetInt(), 15);
}

// Kinds run from 1 to 5. Outside that range reading gives null and removing does nothing, but
// creating throws, since there is no name to store the format under.
TEST_F(HDBFormViewTest, RecordInformationKindsOutsideOneToFive)
{
    EXPECT_EQ(view->GetInfoFormat(0), nullptr);
    EXPECT_EQ(view->GetInfoFormat(6), nullptr);
    EXPECT_EQ(ThrownCode([&] { view->GetOrCreateInfoFormat(6); }), 502);
    EXPECT_EQ(ThrownCode([&] { view->RemoveInfoFormat(6); }), 0);
    EXPECT_NE(view->GetOrCreateInfoFormat(5), nullptr);
    EXPECT_NE(view->HTarget::GetObject("FormatModifier"), nullptr);
}

// The third argument decides what a missing form view does: false gives the answer false, true
// throws 501. It has no effect on a missing right, which answers false even when true is passed.
TEST_F(HDBFormViewTest, UseIsAllowedByTheFormViewsAccess)
{
    // Nothing has been granted on the view yet, and without an access list its use is allowed.
    EXPECT_TRUE(IsFormViewAllowed(did, view->GetID(), true));
    EXPECT_FALSE(IsFormViewAllowed(did, 999999, false));
    EXPECT_EQ(ThrownCode([&] { IsFormViewAllowed(did, 999999, true); }), 501);
    // From here the view has an access list with an entry for member alone, so the second user is
    // turned away.
    Entry(Grant(view, 0), member, HDBBaseAccess::kAll);
    As(second);
    EXPECT_FALSE(IsFormViewAllowed(did, view->GetID(), true));
    As(member);
    EXPECT_TRUE(IsFormViewAllowed(did, view->GetID(), true));

    // A database in which no form view was ever made behaves like one that lacks the id asked for.
    HDBDatabase* bare = NewDatabase("Bare");
    EXPECT_FALSE(IsFormViewAllowed(bare->GetID(), view->GetID(), false));
    EXPECT_EQ(ThrownCode([&] { IsFormViewAllowed(bare->GetID(), view->GetID(), true); }), 501);
}

// The record editor asks the bound hooks which fields the form view shows:
// a field the view leaves out keeps the source's value in a copy.
TEST_F(HDBFormViewTest, RecordEditorTakesOnlyTheFieldsTheFormViewShows)
{
    BindFormViewHooks();
    // The view shows the title field and not the amount, which is the difference the copy below
    // depends on.
    GetFIDList(view)->Add(ID(title));
    ArgumentsHost host;
    // The editor finds a field's input under the field's id written in decimal.
    host.parameters.Add(std::to_string(title).c_str())->GetValue().SetString("first");
    host.parameters.Add(std::to_string(amount).c_str())->GetValue().SetString("10");
    // No "FVID2" is given yet, so both values are taken and the source holds "first" and 10.
    const int32_t source = HDBVantoRecordEditor(did, host.parameters).AddRecord("");

    host.parameters.Find(std::to_string(title).c_str())->GetValue().SetString("second");
    host.parameters.Find(std::to_string(amount).c_str())->GetValue().SetString("99");
    // Names the form view for the copy. From here the amount is outside the form, although a value
    // for it is still sent.
    host.parameters.Add("FVID2")->GetValue().SetString(std::to_string(view->GetID()).c_str());
    const int32_t copy = HDBVantoRecordEditor(did, host.parameters).AddRecordCopy(source, "");
    auto* record = InterfaceOf<HRecord>(FindRecordByNumber(inner, copy));
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->GetValue(title)->GetText(), "second");
    // The 99 that was sent is ignored, and the copy keeps the source's 10.
    EXPECT_EQ(record->GetValue(amount)->GetInt(), 10);

    // An unknown form view makes the copy fail; the editor does not fall back to taking all
    // fields.
    host.parameters.Find("FVID2")->GetValue().SetString("999999");
    EXPECT_EQ(ThrownCode([&] { HDBVantoRecordEditor(did, host.parameters).AddRecordCopy(source, ""); }), 501);
    // The hooks are shared by the whole process, so the defaults are put back for the tests that
    // follow.
    GetDBRecordEditorHooks() = HDBRecordEditorHooks();
}

TEST_F(HDBFormViewTest, EveryChangeNeedsTheDatabasesDesignRight)
{
    // The divider and the title's format are made before the table runs, because some of its
    // actions need them to exist.
    HTarget* divider = view->NewDivider(view->GetDividers());
    view->SetFieldFormat(Field(title), Full());
    const uint32_t dividerID = divider->GetID();
    const uint32_t other = views->NewFormView()->GetID();
    // The actions keep ids and look their objects up at the time of the call. The table covers the
    // static calls too, which get an entry or divider and no view, so the right must be found from
    // the object itself.
    ExpectDesignRightTable({
        {"NewFormView", [&] { views->NewFormView(); }},
        {"SetName", [&] { view->SetName("Renamed", views); }},
        {"SetLayout", [&] { view->SetLayout(1); }},
        {"SetFieldFormat", [&] { view->SetFieldFormat(Field(amount), Full()); }},
        {"SetInfoFormat", [&] { view->SetInfoFormat(HDBFormView::kCTime, Full()); }},
        {"SetFormat", [&] { HDBFormView::SetFormat(view->FindFieldFormat(Field(title)), Full()); }},
        {"RemoveFieldFormat", [&] { view->RemoveFieldFormat(Field(title)); }},
        {"RemoveInfoFormat", [&] { view->RemoveInfoFormat(HDBFormView::kCTime); }},
        {"NewDivider", [&] { view->NewDivider(dynamic_cast<HDBDividers*>(view->HTarget::GetObject("Dividers"))); }},
        {"SetDivider", [&] { HDBFormView::SetDivider(view->GetDividers()->GetByID(dividerID), 1, "x", nullptr); }},
        {"Conditions", [&] { view->GetOrCreateFieldFormatConditions(Field(memo)); }},
        {"CopyTo", [&] { view->CopyTo(*views->GetFormView(other)); }},
    });
}

} // namespace
