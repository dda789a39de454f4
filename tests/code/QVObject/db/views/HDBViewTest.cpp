// Views on a real database store: the stored form read back after a
// reload, the setters' rules for the calendar and category fields, the form
// view a view lays its records out with, the per-user denial test of every
// view kind, the category field types, copying (formats, row formats,
// access, unique names) and the design right of every change.
#include <gtest/gtest.h>

#include <set>

#include "db/DesignRightTestSupport.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/formats/HDBConditionFormats.h"
#include "QVObject/db/formats/HDBRowConditionFormats.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "QVObject/db/search/DBQuery.h"
#include "QVObject/db/views/DBViewCellFormats.h"
#include "QVObject/db/views/HDBView.h"
#include "objects/model/HMap.h"
#include "objects/model/HVector.h"

namespace {

std::string TextOf(HObject* object, const char* name)
{
    const HValue* value = object ? object->GetProperty(name) : nullptr;
    if (!value || value->GetTag() == 0)
        return "<none>";
    return value->GetString() ? value->GetString() : "";
}

// Numbers come out as decimal text, so field ids compare with N(). A null list gives an empty
// vector, the same as a list without items.
std::vector<std::string> ItemsIn(HVector* list)
{
    std::vector<std::string> items;
    for (int32_t i = 0; list && i < list->GetCount(); ++i)
        items.push_back(list->GetAt(i)->GetString());
    return items;
}

// Ids are unsigned, but the value stores a signed integer. GetDWord reads the id back.
HValue ID(uint32_t id)
{
    return HValue().SetInt(static_cast<int32_t>(id));
}

HValue Text(const char* text)
{
    return HValue().SetString(text);
}

std::string N(uint32_t id)
{
    return std::to_string(id);
}

// Each test starts with three fields (a String, a Date and a Text) and one view named "List".
// Tests that need a different kind of view set its Type themselves.
class HDBViewTest : public DBDesignRightTest {
protected:
    void SetUp() override
    {
        DBDesignRightTest::SetUp();
        title = NewField("String")->GetID();
        day = NewField("Date")->GetID();
        memo = NewField("Text")->GetID();
        views = GetOrCreateViews(inner);
        view = views->NewView();
        view->SetProperty("Name", "List");
        // The id outlives the pointer, and Rebind uses it to find the view again.
        m_viewID = view->GetID();
    }
    // Replaces the pointers from before a reload with the newly loaded objects. The base runs
    // first because the lookup here starts from its inner. The view becomes null if the list or
    // the view did not survive.
    void Rebind() override
    {
        DBDesignRightTest::Rebind();
        views = FindViews(inner);
        view = views ? views->GetView(m_viewID) : nullptr;
    }
    // Looks the field up on every call, so no test holds a field pointer across a reload.
    HDBField* Field(uint32_t fid) { return FindField(inner, fid); }
    HDBFormView* NewFormView() { return GetOrCreateFormViews(inner)->NewFormView(); }
    // An "Access" that grants the owner and the member only.
    void DenySecond(HObject* object)
    {
        HDBAccess* access = Grant(object, 0);
        Entry(access, owner, HDBBaseAccess::kAll);
        Entry(access, member, HDBBaseAccess::kAll);
    }
    // Stricter than DenySecond: only the owner gets an entry, so the member cannot read the field
    // either.
    void HideFromSecond(uint32_t fid)
    {
        HDBAccess* access = Grant(Field(fid), 0);
        Entry(access, owner, HDBBaseAccess::kAll);
    }
    // Adds one condition below a format entry, creating the "Conditions" list on first use, and
    // returns the whole list, not the new condition. The colour serves as a label by which tests
    // tell conditions and their order apart.
    HDBConditionFormats* AddCondition(HObject* entry, const char* color)
    {
        auto* conditions = GetOrCreateListChild<HDBConditionFormats>(entry, "Conditions");
        auto* condition = dynamic_cast<HTarget*>(CreateObjectByClassName(HDBConditionFormat::kClassName, conditions));
        EXPECT_NE(condition, nullptr);
        EXPECT_EQ(conditions->AddTail(condition), 1);
        condition->SetProperty("Color", color);
        return conditions;
    }

    uint32_t title = 0, day = 0, memo = 0;
    HDBViews* views = nullptr;
    HDBView* view = nullptr;
    uint32_t m_viewID = 0;
};

// Writes one setting of every kind, commits, and then reads everything through the pointers found
// again, so a setting that lives only in memory would fail here.
TEST_F(HDBViewTest, WhatIsWrittenReadsBackAfterAReload)
{
    view->SetProperty("Type", HDBView::kCalendar);
    view->SetProperty("Count", 30);
    GetFIDList(view)->Add(ID(title));
    GetFIDList(view)->Add(ID(memo));
    GetRIList(view)->Add(Text("RNumber"));
    // The date field is not among the two columns added above, so the setter has nothing to remove
    // and both columns are still there to compare after the reload.
    view->SetDateFID(day);
    view->SetDateUnit(3);
    view->SetTitleFID(title);
    view->SetTitleFID2(memo);
    view->SetDefaultCalendar("month");
    view->SetStartMonth("pos");
    view->SetStartPos(2026, 4);
    SetViewFont(view->GetFieldFormat(Field(title)), 3, "red");
    SetCellFormat(view->GetOrCreateInfoFormat(HDBView::kCreator), 80, "#eee", "", "", 1, 0);
    AddCondition(view->GetFieldFormat(Field(title)), "blue");
    GetOrCreateRowConditionFormats(view)->NewRowConditionFormat()->SetProperty("BgColor", "yellow");
    CommitAll();

    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(view->ClassName(), "DBView");
    EXPECT_STREQ(views->ClassName(), "DBViews");
    EXPECT_EQ(TextOf(view, "Name"), "List");
    EXPECT_EQ(view->GetProperty("Count")->GetInt(), 30);
    EXPECT_EQ(ItemsIn(GetFIDList(view)), (std::vector<std::string>{N(title), N(memo)}));
    EXPECT_EQ(ItemsIn(GetRIList(view)), (std::vector<std::string>{"RNumber"}));
    EXPECT_EQ(view->GetDateFID()->GetDWord(), day);
    EXPECT_EQ(view->GetDateUnit(), 3);
    EXPECT_EQ(view->GetTitleFID(), title);
    EXPECT_EQ(view->GetTitleFID2(), memo);
    EXPECT_STREQ(view->GetDefaultCalendar(), "month");
    EXPECT_STREQ(view->GetStartMonth(), "pos");
    // Only a year and a month were given; the date comes back with day 1.
    EXPECT_EQ(view->GetStartPos(), (HDate{2026, 4, 1}));
    HTarget* entry = view->FindFieldFormat(Field(title));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(TextOf(entry->GetObject("Font"), "Color"), "red");
    // FindFieldFormat only looks and returns null for a field without an entry. GetFieldFormat,
    // used above to write, creates the entry, so using it here would hide a missing one.
    EXPECT_EQ(view->FindFieldFormat(Field(memo)), nullptr);
    ASSERT_NE(view->GetFieldFormatConditions(Field(title)), nullptr);
    EXPECT_EQ(view->GetFieldFormatConditions(Field(title))->GetCount(), 1);
    EXPECT_EQ(view->GetFieldFormatConditions(Field(memo)), nullptr);
    ASSERT_NE(view->GetInfoFormat(HDBView::kCreator), nullptr);
    // The qualified call skips any override in the view class and reads the stored child under its
    // real name, which differs from the spelling of the constant.
    EXPECT_NE(view->HTarget::GetObject("FormatCreater"), nullptr) << "the views' stored spelling";
    EXPECT_EQ(TextOf(view->GetInfoFormat(HDBView::kCreator)->GetObject("Cell"), "Width"), "80");
    // A format without conditions answers null, not an empty list, so callers have to test for
    // null before counting.
    EXPECT_EQ(view->GetInfoFormatConditions(HDBView::kCreator), nullptr);
    ASSERT_NE(view->GetRowConditionFormats(), nullptr);
    EXPECT_EQ(TextOf(view->GetRowConditionFormats()->GetHead(), "BgColor"), "yellow");
    EXPECT_EQ(FindViewByDID(did, m_viewID), view);
}

TEST_F(HDBViewTest, LookupsAnswerOnlyTheirOwnClasses)
{
    // A plain HTarget placed in the view list has a valid id there, yet GetView must not hand it
    // out as a view. Matching the id alone is not enough.
    auto* plain = dynamic_cast<HTarget*>(CreateObjectByClassName(HTarget::kClassName, views));
    ASSERT_EQ(views->AddTail(plain), 1);
    EXPECT_EQ(views->GetView(plain->GetID()), nullptr);
    EXPECT_EQ(views->GetView(0), nullptr);
    EXPECT_EQ(views->GetView(999999), nullptr);
    EXPECT_EQ(view->GetInfoFormat(0), nullptr);
    // 0 and 6 name no record-information item. Reading such a format answers null, while creating
    // it throws 502.
    EXPECT_EQ(view->GetInfoFormat(6), nullptr);
    EXPECT_EQ(ThrownCode([&] { view->GetOrCreateInfoFormat(6); }), 502);
    EXPECT_EQ(view->FindFieldFormat(nullptr), nullptr);
    EXPECT_EQ(view->GetRowConditionFormats(), nullptr);

    HDBDatabase* bare = NewDatabase("Bare");
    EXPECT_EQ(FindViewsByDID(bare->GetID()), nullptr);
    auto* wrong = dynamic_cast<HTarget*>(InnerOf(bare));
    // The child has the right name, "Views", but the wrong class, so the lookup has to check the
    // class before it returns a list.
    ASSERT_EQ(wrong->SetObject("Views", CreateObjectByClassName("List", wrong)), 1);
    EXPECT_EQ(FindViews(wrong), nullptr) << "a list of another class is no view list";
    // A database that does not exist throws 501, whereas one that exists without a view list
    // answered null above.
    EXPECT_EQ(ThrownCode([&] { FindViewsByDID(987654); }), 501);
}

TEST_F(HDBViewTest, SettersKeepThePlacingFieldOutOfTheColumns)
{
    // The date field goes in twice, as does "CTime" below, because a setter that removed only the
    // first match would leave a stray column.
    for (uint32_t fid : {title, day, memo, day})
        GetFIDList(view)->Add(ID(fid));
    for (const char* name : {"CTime", "RNumber", "CTime"})
        GetRIList(view)->Add(Text(name));

    view->SetTitleFID(memo);
    view->SetDateFID(day);
    EXPECT_EQ(ItemsIn(GetFIDList(view)), (std::vector<std::string>{N(title), N(memo)})) << "every occurrence goes";
    EXPECT_EQ(view->GetTitleFID(), memo) << "another title field stays";
    // Here the title is the same field as the date, and after the two calls the title reads 0. A
    // title on another field, as memo was above, is left alone.
    view->SetTitleFID(day);
    view->SetDateFID(day);
    EXPECT_EQ(view->GetTitleFID(), 0u);

    // A record-information item is stored as text in the same DateFID property that held a field
    // id, so readers must look at the value's tag to know which one they have. The item leaves the
    // record-information columns just as a field leaves the field columns.
    view->SetDateInfo("CTime");
    EXPECT_EQ(ItemsIn(GetRIList(view)), (std::vector<std::string>{"RNumber"}));
    EXPECT_EQ(view->GetDateFID()->GetTag(), HValue::kString);
    EXPECT_STREQ(view->GetDateFID()->GetText(), "CTime");

    // The category setter follows the same rule: the columns were title and memo, and only memo
    // remains.
    view->SetCategoryFID(title);
    EXPECT_EQ(ItemsIn(GetFIDList(view)), (std::vector<std::string>{N(memo)}));
    EXPECT_EQ(view->GetCategoryFID()->GetDWord(), title);

    view->SetStartPos(2025, 12);
    EXPECT_EQ(view->GetStartPos(), (HDate{2025, 12, 1})) << "always day 1";
    // A start month other than "pos" makes the fixed position meaningless, so the stored StartPos
    // is emptied and December 2025 does not come back later.
    view->SetStartMonth("this");
    EXPECT_TRUE(view->GetProperty("StartPos")->IsEmpty());
    EXPECT_EQ(view->GetStartPos(), HDate::None());
    EXPECT_STREQ(view->GetStartMonth(), "this");
}

// GetFVID turns the stored setting into the form view to use for the current user. 0 stands for
// all fields, and a layout the user may not use throws instead of falling back to another one.
TEST_F(HDBViewTest, FormViewToUse)
{
    HDBFormView* open = NewFormView();
    HDBFormView* closed = NewFormView();
    DenySecond(closed);
    // Unset, empty and "all" in either case mean all fields, and an id may be stored as a number
    // or as text. A refusal gives 13852 for both all fields and a closed form view; a form view
    // that does not exist gives 501.
    const struct {
        const char* what;
        HValue fvid;
        bool layoutDenied;
        int code;
        uint32_t expected;
    } cases[] = {
        {"unset", HValue(), false, 0, 0},
        {"empty", Text(""), false, 0, 0},
        {"all", Text("all"), false, 0, 0},
        {"ALL", Text("ALL"), false, 0, 0},
        {"all, layout denied", Text("all"), true, 13852, 0},
        {"open form view", ID(open->GetID()), false, 0, open->GetID()},
        {"open form view as text", Text(N(open->GetID()).c_str()), false, 0, open->GetID()},
        {"closed form view", ID(closed->GetID()), false, 13852, 0},
        {"missing form view", ID(999999), false, 501, 0},
    };
    HDBAccess* layout = GetOrCreateAllAccess(inner)->GetOrCreateFieldLayoutAccess();
    for (const auto& c : cases) {
        // The settings are changed as the owner and the answer is taken as the second user, so
        // every pass has to switch users twice.
        As(owner);
        // Written for every row, not only the denied one, so the denial does not carry over to the
        // rows after it.
        layout->SetAllBits(c.layoutDenied ? 0u : uint32_t{HDBBaseAccess::kAll});
        view->SetProperty("FVID", c.fvid);
        As(second);
        // Stays 0 when GetFVID throws, which is why the failing rows expect 0 as well.
        uint32_t got = 0;
        EXPECT_EQ(ThrownCode([&] { got = view->GetFVID(); }), c.code) << c.what;
        EXPECT_EQ(got, c.expected) << c.what;
        if (c.code == 0) {
            // "UseFVID" is the same answer read as a property: empty for all fields, otherwise the
            // id.
            const HValue* use = view->GetProperty("UseFVID");
            EXPECT_EQ(use->IsEmpty(), c.expected == 0) << c.what;
            EXPECT_EQ(use->GetDWord(), c.expected) << c.what;
        } else {
            // The property raises the same error as the method, and its name is matched without
            // regard to case.
            EXPECT_EQ(ThrownCode([&] { view->GetProperty("usefvid"); }), c.code) << c.what;
        }
    }
    As(owner);
    layout->SetAllBits(0);
    view->SetProperty("FVID", "all");
    EXPECT_EQ(view->GetFVID(), 0u) << "a database administrator may always use all fields";

    // This view names form view 5 in a database without a form view list. That is reported as a
    // missing form view, 501, and not treated as all fields.
    HDBDatabase* bare = NewDatabase("Bare");
    HDBView* lone = GetOrCreateViews(InnerOf(bare))->NewView();
    lone->SetProperty("FVID", 5);
    EXPECT_EQ(ThrownCode([&] { lone->GetFVID(); }), 501) << "no form view list";
}

// The denial test of each view kind for the second user, strict and not,
// with the answer of "EnableAccess" and IsViewAllowed beside it.
TEST_F(HDBViewTest, DenialByKindAndSetting)
{
    const uint32_t hiddenDay = NewField("Date")->GetID();
    // Only the owner can read this field, so for the second user it exists but is closed. That is
    // a different case from an id without a field.
    HideFromSecond(hiddenDay);
    const uint32_t file = NewField("File")->GetID();
    const uint32_t hiddenTitle = NewField("String")->GetID();
    HideFromSecond(hiddenTitle);
    HDBFormView* open = NewFormView();
    HDBFormView* closed = NewFormView();
    DenySecond(closed);
    struct Case {
        const char* what;
        int32_t type;
        const char* name;
        HValue value;
        // The expected IsDenied(false): 1 means denied. That test reports a missing piece as a
        // denial, where the strict one throws.
        int loose;
        int strictCode;  // 0: the strict test answers loose
    };
    // A setting counts only for its own kind, so a view of type 0 with a missing form view is not
    // denied. An unset date is allowed, but an unset category is denied and gives 13755 when
    // strict; a category that cannot group gives 13756.
    const Case cases[] = {
        {"no type", 0, "FVID", ID(999999), 0, 0},
        {"type 7", 7, "CategoryFID", HValue(), 0, 0},
        {"form view: all fields", 1, "FVID", Text("all"), 0, 0},
        {"form view: open", 1, "FVID", ID(open->GetID()), 0, 0},
        {"form view: closed", 1, "FVID", ID(closed->GetID()), 1, 0},
        {"form view: missing", 1, "FVID", ID(999999), 1, 501},
        {"calendar: unset date", 2, "DateFID", HValue(), 0, 0},
        {"calendar: creation time", 2, "DateFID", Text("CTime"), 0, 0},
        {"calendar: readable field", 2, "DateFID", ID(day), 0, 0},
        {"calendar: unreadable field", 2, "DateFID", ID(hiddenDay), 1, 0},
        {"calendar: missing field", 2, "DateFID", ID(999999), 1, 501},
        {"category: unset", 3, "CategoryFID", HValue(), 1, 13755},
        {"category: text", 3, "CategoryFID", Text("Creater"), 1, 13756},
        {"category: readable string", 3, "CategoryFID", ID(title), 0, 0},
        {"category: unreadable string", 3, "CategoryFID", ID(hiddenTitle), 1, 0},
        {"category: text field", 3, "CategoryFID", ID(memo), 1, 13756},
        {"category: file field", 3, "CategoryFID", ID(file), 1, 13756},
        {"category: missing field", 3, "CategoryFID", ID(999999), 1, 13755},
    };
    for (const Case& c : cases) {
        As(owner);
        // A new view for every row keeps settings of earlier rows out of the test.
        HDBView* subject = views->NewView();
        // Type and setting are written as raw properties, so that missing fields and unsuitable
        // types reach IsDenied without passing through the setters.
        subject->SetProperty("Type", c.type);
        subject->SetProperty(c.name, c.value);
        As(second);
        EXPECT_EQ(subject->IsDenied(false), c.loose) << c.what;
        // "EnableAccess" is the reverse of the loose answer: 1 when the view may be used, 0 when
        // it is denied.
        EXPECT_EQ(subject->GetProperty("EnableAccess")->GetInt(), 1 - c.loose) << c.what;
        EXPECT_EQ(IsViewAllowed(did, subject->GetID(), false), c.loose == 0) << c.what;
        // -1 is neither answer, so a call that returned nothing useful cannot pass for 0 or 1.
        int strict = -1;
        EXPECT_EQ(ThrownCode([&] { strict = subject->IsDenied(true); }), c.strictCode) << c.what;
        // A strict test that throws leaves no answer to compare.
        if (c.strictCode == 0) {
            EXPECT_EQ(strict, c.loose) << c.what;
        }
        EXPECT_EQ(ThrownCode([&] { IsViewAllowed(did, subject->GetID(), true); }), c.strictCode) << c.what;
        As(owner);
        // For the owner, only denials that rest on a missing or unsuitable piece remain. The
        // closed form view has loose 1 and strict code 0, so the owner gets 0; the missing form
        // view has loose 1 and code 501, so the owner still gets 1.
        EXPECT_EQ(subject->IsDenied(false), c.loose && c.strictCode ? 1 : 0)
            << c.what << ": the owner reads every field, but a missing piece stays missing";
    }
}

TEST_F(HDBViewTest, TheViewsOwnAccessDeniesFirst)
{
    view->SetProperty("Type", HDBView::kCalendar);
    // A record-information date needs no right on a field, so any denial below comes from the
    // view's own access settings.
    view->SetDateInfo("MTime");
    DenySecond(view);
    As(second);
    // A denial by access settings is an answer and not an error: even the strict test returns 1
    // here and does not throw.
    EXPECT_EQ(view->IsDenied(true), 1);
    EXPECT_FALSE(IsViewAllowed(did, m_viewID, true));
    As(member);
    EXPECT_EQ(view->IsDenied(true), 0);
    // With no current user, no entry in the access settings applies and the view is denied.
    As(nullptr);
    EXPECT_EQ(view->IsDenied(false), 1);

    // A missing view is simply not allowed in the loose test and throws 501 in the strict one. The
    // same holds below for a database that has no view list at all.
    EXPECT_FALSE(IsViewAllowed(did, 999999, false));
    EXPECT_EQ(ThrownCode([&] { IsViewAllowed(did, 999999, true); }), 501);
    HDBDatabase* bare = NewDatabase("Bare");
    EXPECT_FALSE(IsViewAllowed(bare->GetID(), m_viewID, false));
    EXPECT_EQ(ThrownCode([&] { IsViewAllowed(bare->GetID(), m_viewID, true); }), 501);
}

// The list of grouping types, written from the field-type table.
TEST_F(HDBViewTest, CategoryFieldTypes)
{
    // Field types left out, such as Text, Boolean, File and Relation, cannot group records.
    const std::set<std::string> grouping = {"String",   "Number",    "URL",       "Radio",       "Select",
                                            "User",     "Date",      "Time",      "DateTime",    "Image",
                                            "Calc",     "Numbering", "TimeSpan",  "TimeCalc",    "CountButton",
                                            "CurTimeCalc", "CheckBoxList"};
    // Runs over the whole type table by number, so a type added there is expected not to group
    // until its name is entered in the set above.
    for (int32_t type = 0; type < HDBFieldDefs::kTypeCount; ++type) {
        const char* name = HDBFieldDefs::GetTypeName(type);
        EXPECT_EQ(IsCategoryFieldType(NewField(name)), grouping.count(name) == 1) << name;
    }
    EXPECT_FALSE(IsCategoryFieldType(NewField("NoSuchType")));
    EXPECT_FALSE(IsCategoryFieldType(nullptr));
    // The count is one past the last type number and must be answered with false, not read from
    // the table.
    EXPECT_FALSE(IsCategoryFieldTypeID(HDBFieldDefs::kTypeCount));
}

// The source is put into a state the setters would not leave behind, with the date field also
// serving as title and column. The copy must come out tidied.
TEST_F(HDBViewTest, CalendarCopyReappliesTheSetterRules)
{
    view->SetProperty("Type", HDBView::kCalendar);
    view->SetProperty("ViewIcon", 1);
    view->SetProperty("InlineEdit", 1);
    view->SetProperty("FVID", "all");
    // Written as a raw property: SetDateFID would already have applied the rules that the copy is
    // meant to apply.
    view->SetProperty("DateFID", ID(day));
    view->SetProperty("TitleFID", day);  // as an older page could leave it
    view->SetTitleFID2(title);
    view->SetDateUnit(2);
    view->SetDefaultCalendar("week");
    view->SetStartMonth("pos");
    view->SetStartPos(2027, 2);
    for (uint32_t fid : {title, day})
        GetFIDList(view)->Add(ID(fid));
    GetRIList(view)->Add(Text("MTime"));
    // The date field loses its column in the copy, but its format has to survive, as checked
    // below.
    SetViewStyle(view->GetFieldFormat(Field(day)), 1, 0, 1);
    SetViewFont(GetNamedFormat(view, "MTime"), 2, "green");
    AddCondition(view->GetFieldFormat(Field(title)), "navy");
    HDBRowConditionFormat* row = GetOrCreateRowConditionFormats(view)->NewRowConditionFormat();
    row->SetProperty("Name", "late");
    row->NewQuery()->NewConditionItem(1)->SetProperty("Expr", "EQ");
    DenySecond(view);

    HDBView* copy = views->NewView();
    // Beyond the properties, this gives the copy a name that is unique in the list passed in.
    // "List" is taken, so the copy becomes "List - 1".
    view->CopyTo(*copy, views);
    EXPECT_EQ(TextOf(copy, "Name"), "List - 1");
    EXPECT_EQ(copy->GetProperty("Type")->GetInt(), HDBView::kCalendar);
    EXPECT_EQ(TextOf(copy, "FVID"), "all");
    EXPECT_EQ(copy->GetProperty("InlineEdit")->GetInt(), 1);
    EXPECT_EQ(ItemsIn(GetFIDList(copy)), (std::vector<std::string>{N(title)})) << "the date field is no column";
    EXPECT_EQ(copy->GetDateFID()->GetDWord(), day);
    EXPECT_EQ(copy->GetTitleFID(), 0u) << "a title equal to the date field goes";
    EXPECT_EQ(copy->GetTitleFID2(), title);
    EXPECT_EQ(copy->GetDateUnit(), 2);
    EXPECT_STREQ(copy->GetDefaultCalendar(), "week");
    EXPECT_STREQ(copy->GetStartMonth(), "pos");
    EXPECT_EQ(copy->GetStartPos(), (HDate{2027, 2, 1}));
    EXPECT_EQ(TextOf(copy->FindFieldFormat(Field(day))->GetObject("Style"), "Underline"), "1")
        << "the date field keeps its format";
    EXPECT_EQ(TextOf(FindNamedFormat(copy, "MTime")->GetObject("Font"), "Color"), "green");
    HDBConditionFormats* conditions = copy->GetFieldFormatConditions(Field(title));
    ASSERT_NE(conditions, nullptr);
    ASSERT_EQ(conditions->GetCount(), 1);
    // The copied condition has an id of its own. The copy owns new conditions, so changing one
    // view's conditions does not touch the other's.
    EXPECT_NE(conditions->GetHead()->GetID(), view->GetFieldFormatConditions(Field(title))->GetHead()->GetID());
    HDBRowConditionFormats* rows = copy->GetRowConditionFormats();
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->GetCount(), 1);
    auto* copiedRow = dynamic_cast<HDBRowConditionFormat*>(rows->GetHead());
    ASSERT_NE(copiedRow, nullptr);
    EXPECT_EQ(TextOf(copiedRow, "Name"), "late");
    ASSERT_NE(copiedRow->GetQuery(), nullptr);
    // The row format's query is likewise a separate object and not a pointer shared with the
    // source.
    EXPECT_NE(copiedRow->GetQuery(), row->GetQuery());
    As(second);
    EXPECT_EQ(copy->IsDenied(false), 1) << "the access settings come along";
    As(owner);

    HDBView* again = views->NewView();
    view->CopyTo(*again, views);
    EXPECT_EQ(TextOf(again, "Name"), "List - 2");
    // Copying "List - 1" drops its number before looking for a free one. With 1 and 2 in use the
    // result is "List - 3", not "List - 1 - 1".
    HDBView* ofCopy = views->NewView();
    copy->CopyTo(*ofCopy, views);
    EXPECT_EQ(TextOf(ofCopy, "Name"), "List - 3") << "a copy's number is not stacked";
}

TEST_F(HDBViewTest, CopyOfARecordInformationCalendarAndACategoryView)
{
    view->SetProperty("Type", HDBView::kCalendar);
    for (const char* name : {"RNumber", "CTime"})
        GetRIList(view)->Add(Text(name));
    // Stored directly as text, so "CTime" is still among the record-information columns of the
    // source and only the copy loses it.
    view->SetProperty("DateFID", "CTime");
    SetCellFormat(GetNamedFormat(view, "CTime"), 40, "", "", "", 0, 0);
    view->SetStartMonth("POS");
    view->SetStartPos(2024, 11);
    HDBView* copy = views->NewView();
    // CopyProperties takes no list, unlike CopyTo, and brings over the settings and formats
    // checked below.
    view->CopyProperties(*copy);
    EXPECT_EQ(ItemsIn(GetRIList(copy)), (std::vector<std::string>{"RNumber"}));
    EXPECT_STREQ(copy->GetDateFID()->GetText(), "CTime");
    EXPECT_EQ(TextOf(FindNamedFormat(copy, "CTime")->GetObject("Cell"), "Width"), "40");
    EXPECT_EQ(copy->GetStartPos(), (HDate{2024, 11, 1})) << "\"pos\" compares without case";

    HDBView* category = views->NewView();
    category->SetProperty("Type", HDBView::kCategory);
    for (uint32_t fid : {title, memo})
        GetFIDList(category)->Add(ID(fid));
    // Again a raw write, leaving the category field among the source's columns. The copy keeps it
    // as category, with its format, but not as a column.
    category->SetProperty("CategoryFID", ID(title));
    SetViewFont(category->GetFieldFormat(Field(title)), 5, "");
    HDBView* categoryCopy = views->NewView();
    category->CopyProperties(*categoryCopy);
    EXPECT_EQ(ItemsIn(GetFIDList(categoryCopy)), (std::vector<std::string>{N(memo)}));
    EXPECT_EQ(categoryCopy->GetCategoryFID()->GetDWord(), title);
    EXPECT_EQ(TextOf(categoryCopy->FindFieldFormat(Field(title))->GetObject("Font"), "Size"), "5");
    EXPECT_TRUE(categoryCopy->GetProperty("DateFID")->IsEmpty()) << "no calendar settings for a category view";
}

TEST_F(HDBViewTest, CellFormatSettersStoreOnlyWhatDiffers)
{
    HTarget* entry = view->GetFieldFormat(Field(title));
    SetCellFormat(entry, 120, "#fff", "left", "", 1, 0);
    HObject* cell = entry->GetObject("Cell");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(TextOf(cell, "Width"), "120");
    EXPECT_EQ(TextOf(cell, "VAlign"), "<none>");
    EXPECT_EQ(TextOf(cell, "Chop"), "<none>");
    // Clearing every value removes the whole child object, not only its properties.
    SetCellFormat(entry, 0, "", "", "", 0, 0);
    EXPECT_EQ(entry->GetObject("Cell"), nullptr) << "a cell with nothing set goes";
    // The entry has no "Font" child yet, and a call with nothing to store must not create one.
    SetViewFont(entry, 0, "");
    EXPECT_EQ(entry->GetObject("Font"), nullptr) << "nothing set makes nothing";
    SetViewStyle(entry, 0, 1, 0);
    EXPECT_EQ(TextOf(entry->GetObject("Style"), "Italic"), "1");
    EXPECT_EQ(TextOf(entry->GetObject("Style"), "Bold"), "<none>");

    SetThumbnailFormat(entry, 1, 64, 0);
    EXPECT_EQ(TextOf(entry->GetObject("Thumbnail"), "Width"), "64");
    EXPECT_EQ(TextOf(entry->GetObject("Thumbnail"), "Height"), "<none>");
    // Width goes from 64 to 0. Zero means not set, so the old number has to be removed and not
    // overwritten with 0.
    SetThumbnailFormat(entry, 1, 0, 0);
    EXPECT_EQ(TextOf(entry->GetObject("Thumbnail"), "Width"), "<none>");
    SetFieldNameFormat(entry, "", 0, "", 1);
    EXPECT_EQ(TextOf(entry->GetObject("FieldName"), "BgColor"), "") << "stored even empty";
    EXPECT_EQ(TextOf(entry->GetObject("FieldName"), "NoWrap"), "1");
}

// Plain settings are replaced and conditions are added. Source and target are given different
// settings so that leftovers in the target would show.
TEST_F(HDBViewTest, CellFormatCopyAppendsConditionsAndRemovesWhatTheSourceLacks)
{
    HTarget* source = view->GetFieldFormat(Field(title));
    SetCellFormat(source, 10, "", "center", "", 0, 1);
    SetThumbnailFormat(source, 1, 32, 48);
    source->SetProperty("Type", "YMD");
    AddCondition(source, "one");
    AddCondition(source, "two");

    // Several settings here have no counterpart in the source: the background, the vertical
    // alignment, rich text and inline. All of them must be gone after the copy.
    HTarget* target = view->GetFieldFormat(Field(memo));
    SetCellFormat(target, 99, "black", "", "top", 1, 0);
    target->SetProperty("EnableRichText", 1);
    target->SetProperty("Inline", 1);
    AddCondition(target, "kept");
    // The target comes first and the source second, the reverse of CopyTo, which is called on the
    // source.
    CopyCellFormat(target, source);

    HObject* cell = target->GetObject("Cell");
    EXPECT_EQ(TextOf(cell, "Width"), "10");
    EXPECT_EQ(TextOf(cell, "BgColor"), "<none>");
    EXPECT_EQ(TextOf(cell, "VAlign"), "<none>");
    EXPECT_EQ(TextOf(cell, "Align"), "center");
    EXPECT_EQ(TextOf(target->GetObject("Thumbnail"), "Height"), "48");
    EXPECT_EQ(TextOf(target, "EnableRichText"), "<none>");
    EXPECT_EQ(TextOf(target, "Inline"), "<none>");
    EXPECT_EQ(TextOf(target, "Type"), "YMD");
    // The target's own condition stays at the head, followed by the source's two in their order:
    // "kept", "one", "two".
    std::vector<std::string> colors;
    EveryCollectionMember(view->GetFieldFormatConditions(Field(memo)),
                          [&](HObject* condition) { colors.push_back(TextOf(condition, "Color")); });
    EXPECT_EQ(colors, (std::vector<std::string>{"kept", "one", "two"}));
}

TEST_F(HDBViewTest, EveryChangeNeedsTheDatabasesDesignRight)
{
    view->SetProperty("Type", HDBView::kCalendar);
    // Creates the entry that the CopyCellFormat row later reads as its source; FindFieldFormat
    // would return null without it.
    view->GetFieldFormat(Field(title));
    HDBRowConditionFormat* row = GetOrCreateRowConditionFormats(view)->NewRowConditionFormat();
    // Row formats and views are kept by id and looked up again inside each call, so no entry of
    // the table relies on a pointer obtained earlier.
    const uint32_t rowID = row->GetID();
    const uint32_t target = views->NewView()->GetID();
    // This database has no view list yet, so GetOrCreateViews really has something to create. The
    // owner needs an entry in this database's own "EditAccess" for that, as it is not the one the
    // other calls change.
    HDBDatabase* bare = NewDatabase("Bare");
    Entry(Grant(bare, 0, "EditAccess"), owner, HDBBaseAccess::kAll);
    const uint32_t bareID = bare->GetID();
    // A view without row formats, so that GetOrCreateRowConditionFormats has to create the list.
    // The main view already has one.
    const uint32_t plain = views->NewView()->GetID();
    auto Row = [&] { return view->GetRowConditionFormats()->GetRowConditionFormat(rowID); };
    auto Target = [&] { return views->GetView(target); };
    const uint32_t entryField = title;
    // Each entry pairs a name for the failure message with one changing call. The list includes
    // the getters that create what is missing: GetFieldFormat is called for memo, which has no
    // entry yet, because finding an existing entry would change nothing.
    ExpectDesignRightTable({
        {"GetOrCreateViews", [&] { GetOrCreateViews(InnerOf(FindDatabase(bareID))); }},
        {"NewView", [&] { views->NewView(); }},
        {"SetDateInfo", [&] { view->SetDateInfo("CTime"); }},
        {"SetDateFID", [&] { view->SetDateFID(day); }},
        {"SetDateUnit", [&] { view->SetDateUnit(1); }},
        {"SetTitleFID", [&] { view->SetTitleFID(title); }},
        {"SetTitleFID2", [&] { view->SetTitleFID2(title); }},
        {"SetDefaultCalendar", [&] { view->SetDefaultCalendar("month"); }},
        {"SetStartMonth", [&] { view->SetStartMonth("this"); }},
        {"SetStartPos", [&] { view->SetStartPos(2026, 1); }},
        {"SetCategoryFID", [&] { view->SetCategoryFID(title); }},
        {"GetFieldFormat", [&] { view->GetFieldFormat(Field(memo)); }},
        {"GetOrCreateInfoFormat", [&] { view->GetOrCreateInfoFormat(HDBView::kMTime); }},
        {"CopyCellFormat",
         [&] { CopyCellFormat(Target()->GetFieldFormat(Field(entryField)), view->FindFieldFormat(Field(entryField))); }},
        {"CopyProperties", [&] { view->CopyProperties(*Target()); }},
        {"CopyTo", [&] { view->CopyTo(*Target(), views); }},
        {"GetOrCreateRowConditionFormats", [&] { GetOrCreateRowConditionFormats(views->GetView(plain)); }},
        {"NewRowConditionFormat", [&] { view->GetRowConditionFormats()->NewRowConditionFormat(); }},
        {"NewQuery", [&] { Row()->NewQuery(); }},
        {"row CopyTo", [&] { Row()->CopyTo(*Row()); }},
    });
}

} // namespace
