// Views into form views and back on a real database store, compared with
// the mapping of the two format shapes written out here as tables: each
// stored setting of the source's entry and where it must land in the new
// layout's entry. Also the items and their order (the record-information
// names, the required fields), condition formats, the access setting,
// fields that are gone, the refusals, and a conversion that fails after
// its layout was made leaving no layout behind.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../DesignRightTestSupport.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBChildSettings.h"
#include "QVObject/db/formats/HDBConditionFormats.h"
#include "QVObject/db/forms/DBFormViewSettings.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "QVObject/db/views/DBLayoutConversion.h"
#include "QVObject/db/views/DBViewSettings.h"
#include "QVObject/db/views/HDBView.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// One stored setting: the child of the entry it lies in ("" for the entry
// itself), its name and its text.
struct LayoutSetting {
    // Tested through its first character, so it must be "" and never null.
    const char* child;
    const char* name;
    // StoreSetting writes this text. SettingText ignores it, which is why lookups may pass "".
    const char* value;
};

// Writes one row into the entry or into its named child. Rows with the same child name collect in
// one child object, as the three "Style" rows do.
void StoreSetting(HObject* entry, const LayoutSetting& s)
{
    HObject* holder = *s.child ? GetChildObject(entry, s.child, IFACE_TARGET, "Object") : entry;
    InterfaceOf<HTarget>(holder)->SetProperty(s.name, s.value);
}

// Reads back what a conversion stored. A missing child, a missing property and an empty value all
// give "(none)", so a test can also assert that nothing was copied.
std::string SettingText(HObject* entry, const LayoutSetting& s)
{
    HObject* holder = *s.child ? entry->GetObject(s.child) : entry;
    const HValue* value = holder ? holder->GetProperty(s.name) : nullptr;
    return value && !value->IsEmpty() ? value->GetString() : "(none)";
}

// A view's entry and where each setting lands in a form view's entry.
const struct {
    // The view shape nests its settings in Cell, Font, Style and Thumbnail, and the form shape
    // holds them on the entry itself. FieldName stays a child in both, and Type becomes
    // DateTimeType. Settings that share a name have different values where possible, such as Size
    // 3 in FieldName and 4 in Font, so a mix-up would show.
    LayoutSetting view;
    // Gives the child and name to look up. The expected text is taken from the view side of the
    // row.
    LayoutSetting form;
} kViewToForm[] = {
    {{"FieldName", "BgColor", "#101010"}, {"FieldName", "BgColor", "#101010"}},
    {{"FieldName", "Size", "3"}, {"FieldName", "Size", "3"}},
    {{"FieldName", "Color", "navy"}, {"FieldName", "Color", "navy"}},
    {{"FieldName", "NoWrap", "1"}, {"FieldName", "NoWrap", "1"}},
    {{"Cell", "BgColor", "#202020"}, {"", "BgColor", "#202020"}},
    {{"Cell", "Align", "right"}, {"", "Align", "right"}},
    {{"Cell", "VAlign", "top"}, {"", "VAlign", "top"}},
    {{"Cell", "NoWrap", "1"}, {"", "NoWrap", "1"}},
    {{"Font", "Size", "4"}, {"", "Size", "4"}},
    {{"Font", "Color", "red"}, {"", "Color", "red"}},
    {{"Style", "Bold", "1"}, {"", "Bold", "1"}},
    {{"Style", "Italic", "1"}, {"", "Italic", "1"}},
    {{"Style", "Underline", "1"}, {"", "Underline", "1"}},
    {{"Thumbnail", "Thumbnail", "1"}, {"", "Thumbnail", "1"}},
    {{"Thumbnail", "Width", "80"}, {"", "Width", "80"}},
    {{"Thumbnail", "Height", "60"}, {"", "Height", "60"}},
    {{"", "Type", "ymd"}, {"", "DateTimeType", "ymd"}},
};

// A form view's entry and where each setting lands in a view's entry.
const struct {
    // The same mapping in the other direction: flat settings spread out into the view's children.
    // Here the form side is stored and supplies the expected text.
    LayoutSetting form;
    LayoutSetting view;
} kFormToView[] = {
    {{"FieldName", "BgColor", "#303030"}, {"FieldName", "BgColor", "#303030"}},
    {{"FieldName", "Size", "2"}, {"FieldName", "Size", "2"}},
    {{"FieldName", "Color", "teal"}, {"FieldName", "Color", "teal"}},
    {{"FieldName", "NoWrap", "1"}, {"FieldName", "NoWrap", "1"}},
    {{"", "BgColor", "#404040"}, {"Cell", "BgColor", "#404040"}},
    {{"", "Align", "center"}, {"Cell", "Align", "center"}},
    {{"", "VAlign", "bottom"}, {"Cell", "VAlign", "bottom"}},
    {{"", "NoWrap", "1"}, {"Cell", "NoWrap", "1"}},
    {{"", "Size", "5"}, {"Font", "Size", "5"}},
    {{"", "Color", "green"}, {"Font", "Color", "green"}},
    {{"", "Bold", "1"}, {"Style", "Bold", "1"}},
    {{"", "Italic", "1"}, {"Style", "Italic", "1"}},
    {{"", "Underline", "1"}, {"Style", "Underline", "1"}},
    {{"", "Thumbnail", "1"}, {"Thumbnail", "Thumbnail", "1"}},
    {{"", "Width", "100"}, {"Thumbnail", "Width", "100"}},
    {{"", "Height", "50"}, {"Thumbnail", "Height", "50"}},
    {{"", "DateTimeType", "hm"}, {"", "Type", "hm"}},
};

// Keeps order and duplicates, so comparing the result checks both. A null list gives an empty
// result.
std::vector<uint32_t> IDsOf(HVector* list)
{
    std::vector<uint32_t> ids;
    for (int32_t i = 0; list && i < list->GetCount(); ++i)
        ids.push_back(list->GetAt(i)->GetDWord());
    return ids;
}

// Copies each text into its own string, in list order; a null list gives an empty result here too.
std::vector<std::string> TextsOf(HVector* list)
{
    std::vector<std::string> texts;
    for (int32_t i = 0; list && i < list->GetCount(); ++i)
        texts.emplace_back(list->GetAt(i)->GetString());
    return texts;
}

// Appends one condition format per name, in the order given, and creates the "Conditions" list if
// the entry has none.
void AddConditions(HObject* entry, std::initializer_list<const char*> names)
{
    auto* list = GetOrCreateListChild<HDBConditionFormats>(entry, "Conditions");
    for (const char* name : names)
        list->NewConditionFormat()->SetProperty("Name", name);
}

// Reads the names in list order. A null entry, a missing list or a child of another type gives an
// empty result. Each format must have a Name, as those made by AddConditions do.
std::vector<std::string> ConditionNames(HObject* entry)
{
    std::vector<std::string> names;
    auto* list = entry ? dynamic_cast<HDBConditionFormats*>(entry->GetObject("Conditions")) : nullptr;
    for (HIterator* walk = list ? list->GetIterator() : nullptr; walk && walk->HasNext();)
        names.emplace_back(walk->GetNext()->GetProperty("Name")->GetString());
    return names;
}

// Adds five fields to the base fixture's database. Two of them are required: one that the tests
// leave out of the view's list and one that they put into it.
class DBLayoutConversionTest : public DBDesignRightTest {
protected:
    void SetUp() override
    {
        DBDesignRightTest::SetUp();
        // Left out of the view's field list in the first test, so its place in the form shows how
        // missing required fields are added.
        required = NewField("String");
        required->SetProperty("Necessary", 1);
        a = NewField("String")->GetID();
        // Required as well, but listed in the view. It must therefore not be added a second time.
        b = NewField("Number");
        b->SetProperty("Necessary", 1);
        c = NewField("Date")->GetID();
        // Created as a real field so that its ID is one the database handed out. It is removed
        // later, once the lists refer to it.
        gone = NewField("String")->GetID();
    }
    // Looks the view up again by ID. The list of views must exist by then, so a view has to be
    // made first; the same holds for Form and its list.
    HDBView* View(uint32_t id) { return FindViews(inner)->GetView(id); }
    HDBFormView* Form(uint32_t id) { return FindFormViews(inner)->GetFormView(id); }
    // Counts 0 while the database has no such list yet, so it can be called before the first
    // layout exists.
    int32_t FormCount() { return FindFormViews(inner) ? FindFormViews(inner)->GetCount() : 0; }
    int32_t ViewCount() { return FindViews(inner) ? FindViews(inner)->GetCount() : 0; }
    // Takes the field out of the database's "Fields" list; the tests call it while their layouts
    // still hold its ID.
    void RemoveGoneField() { dynamic_cast<HContainerList*>(inner->GetObject("Fields"))->RemoveByID(gone); }

    HDBField* required = nullptr;
    HDBField* b = nullptr;
    // Held as IDs, which stay usable for comparison after a field is removed.
    uint32_t a = 0, c = 0, gone = 0;
};

TEST_F(DBLayoutConversionTest, AViewBecomesAFormViewWithItsItemsFormatsAndAccess)
{
    const uint32_t viewID = AddView(did, "List");
    HDBView* view = View(viewID);
    // "Creater" is how a view spells the name that the form calls "Creator". "Nothing" matches no
    // item and must be passed over without an error.
    for (const char* text : {"CTime", "Creater", "Nothing"})
        GetRIList(view)->Add(HValue().SetString(text));
    // Deliberately not the order of creation, so the form's list can match only if the view's
    // order is followed.
    for (uint32_t id : {c, b->GetID(), gone, a})
        GetFIDList(view)->Add(HValue().SetInt(static_cast<int32_t>(id)));
    HDBField* dateField = FindField(inner, c);
    for (const auto& row : kViewToForm)
        StoreSetting(view->GetFieldFormat(dateField), row.view);
    AddConditions(view->GetFieldFormat(dateField), {"late", "early"});
    StoreSetting(view->GetOrCreateInfoFormat(HDBView::kCTime), {"Font", "Color", "blue"});
    AddConditions(view->GetOrCreateInfoFormat(HDBView::kCTime), {"today"});
    // The setting and its one entry must both reach the form, where they are read back below.
    HDBAccess* access = Grant(view, 0);
    Entry(access, second, HDBBaseAccess::kRead);
    // Comes after the field list is filled, so that the conversion meets an ID without a field
    // behind it.
    RemoveGoneField();

    // Set before the conversion, because the database's MTime is expected to take this time at the
    // end.
    system.requestTime = 1800000000;
    const uint32_t id = ConvertViewToFormView(did, viewID, "Form");
    HDBFormView* form = Form(id);
    ASSERT_NE(form, nullptr);
    EXPECT_STREQ(form->GetProperty("Name")->GetText(), "Form");
    const struct {
        const char* item;
        int shown;
    } items[] = {{"RNumber", 0}, {"CTime", 1}, {"Creator", 1}, {"MTime", 0}, {"Modifier", 0}};
    // Compares shown or hidden and not the stored number, so any nonzero value counts as shown.
    for (const auto& item : items)
        EXPECT_EQ(form->GetProperty(item.item)->GetInt() != 0, item.shown != 0) << item.item;
    // The required fields that the view leaves out first, then the view's
    // fields in its order, each once; the gone field is skipped.
    EXPECT_EQ(IDsOf(GetFIDList(form)), (std::vector<uint32_t>{required->GetID(), c, b->GetID(), a}));
    HTarget* entry = form->FindFieldFormat(dateField);
    ASSERT_NE(entry, nullptr);
    for (const auto& row : kViewToForm)
        EXPECT_EQ(SettingText(entry, row.form), row.view.value) << row.view.child << "/" << row.view.name;
    EXPECT_EQ(ConditionNames(entry), (std::vector<std::string>{"late", "early"}));
    HTarget* info = form->GetInfoFormat(HDBFormView::kCTime);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(SettingText(info, {"", "Color", ""}), "blue");
    // The source sets a colour for this item but no size, and the conversion must not invent one.
    EXPECT_EQ(SettingText(info, {"", "Size", ""}), "(none)");
    EXPECT_EQ(ConditionNames(info), (std::vector<std::string>{"today"}));
    // The view has no format for the record number, so the form must not receive an empty one.
    EXPECT_EQ(form->GetInfoFormat(HDBFormView::kRNumber), nullptr);
    HDBAccess* copied = FindAccess(form);
    ASSERT_NE(copied, nullptr);
    // An access setting is read like a record: the value under the user's ID is that user's right.
    EXPECT_EQ(InterfaceOf<HRecord>(copied)->GetValue(second->GetID())->GetInt(), static_cast<int>(HDBBaseAccess::kRead));
    EXPECT_EQ(inner->GetProperty("MTime")->GetTimeStamp(), 1800000000);
}

// "creater" in lower case also counts, but "Creator", the form's spelling, is not recognised in a
// view's list. "Modifier" is a valid item that must not switch the creator on.
TEST_F(DBLayoutConversionTest, OnlyTheViewsOwnSpellingOfTheCreatorShowsIt)
{
    const struct {
        const char* text;
        bool shown;
    } cases[] = {{"Creater", true}, {"creater", true}, {"Creator", false}, {"Modifier", false}};
    int n = 0;
    for (const auto& c : cases) {
        // Every round needs its own names, V1 and F1, then V2 and F2, because a name already in
        // use is refused.
        const uint32_t viewID = AddView(did, ("V" + std::to_string(++n)).c_str());
        GetRIList(View(viewID))->Add(HValue().SetString(c.text));
        const uint32_t id = ConvertViewToFormView(did, viewID, ("F" + std::to_string(n)).c_str());
        EXPECT_EQ(Form(id)->GetProperty("Creator")->GetInt() != 0, c.shown) << c.text;
    }
}

TEST_F(DBLayoutConversionTest, AFormViewBecomesAViewWithItsItemsFormatsAndAccess)
{
    const uint32_t formID = CreateFormView(did, "Form");
    HDBFormView* form = Form(formID);
    // Switches off two of the five items. The other three are expected in the view, so they must
    // already be on in a newly created form.
    for (const char* item : {"CTime", "MTime"})
        form->SetProperty(item, 0);
    // A divider has an ID in the form's field list like a field does. The view's expected list
    // leaves it out.
    HTarget* divider = form->NewDivider(form->GetDividers());
    HVector* fids = GetFIDList(form);
    // Starts the list afresh, so that it holds just the four IDs added next. The required fields
    // are then absent, and the view must not add them as the opposite conversion does.
    fids->RemoveAll();
    for (uint32_t id : {a, divider->GetID(), gone, c})
        fids->Add(HValue().SetInt(static_cast<int32_t>(id)));
    HDBField* textField = FindField(inner, a);
    for (const auto& row : kFormToView)
        StoreSetting(form->GetOrCreateFieldFormat(textField), row.form);
    AddConditions(form->GetOrCreateFieldFormat(textField), {"long"});
    // Record-information items use the same flat shape as fields, so Bold on the entry itself must
    // land in the view's Style child.
    StoreSetting(form->GetOrCreateInfoFormat(HDBFormView::kCreator), {"", "Bold", "1"});
    AddConditions(form->GetOrCreateInfoFormat(HDBFormView::kCreator), {"mine"});
    Entry(Grant(form, 0), member, HDBBaseAccess::kAll);
    // After this the list holds one dead ID and one divider among two real fields, and {a, c} must
    // remain in that order.
    RemoveGoneField();

    const uint32_t id = ConvertFormViewToView(did, formID, "List");
    HDBView* view = View(id);
    ASSERT_NE(view, nullptr);
    // The creator comes out in the view's spelling, and the items follow a fixed order.
    EXPECT_EQ(TextsOf(GetRIList(view)), (std::vector<std::string>{"RNumber", "Creater", "Modifier"}));
    EXPECT_EQ(IDsOf(GetFIDList(view)), (std::vector<uint32_t>{a, c}));
    HTarget* entry = view->FindFieldFormat(textField);
    ASSERT_NE(entry, nullptr);
    for (const auto& row : kFormToView)
        EXPECT_EQ(SettingText(entry, row.view), row.form.value) << row.form.child << "/" << row.form.name;
    EXPECT_EQ(ConditionNames(entry), (std::vector<std::string>{"long"}));
    // The view keeps this item's format in a child object whose name carries the same spelling.
    HObject* creator = view->GetObject("FormatCreater");
    ASSERT_NE(creator, nullptr);
    EXPECT_EQ(SettingText(creator, {"Style", "Bold", ""}), "1");
    EXPECT_EQ(SettingText(creator, {"Font", "Size", ""}), "(none)");
    EXPECT_EQ(ConditionNames(creator), (std::vector<std::string>{"mine"}));
    HDBAccess* copied = FindAccess(view);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(InterfaceOf<HRecord>(copied)->GetValue(member->GetID())->GetInt(), static_cast<int>(HDBBaseAccess::kAll));
}

TEST_F(DBLayoutConversionTest, RefusalsAndFailuresLeaveNoLayoutBehind)
{
    const uint32_t viewID = AddView(did, "List");
    const uint32_t formID = CreateFormView(did, "Form");
    // Counted after both sources exist, so any difference later is a layout that a refused call
    // left behind.
    const int32_t views = ViewCount();
    const int32_t forms = FormCount();
    const struct {
        const char* what;
        // Wrapped in a function so that the call runs inside ThrownCode and not while the table is
        // being built.
        std::function<void()> run;
        // A missing source gives 501 in both directions. A name in use has a code for each kind of
        // target, 13850 for form views and 13750 for views. The bytes FF FE can't occur in UTF-8
        // and give 10204.
        int code;
    } cases[] = {
        {"no such view", [&] { ConvertViewToFormView(did, 999999, "New"); }, 501},
        {"no such form view", [&] { ConvertFormViewToView(did, 999999, "New"); }, 501},
        {"a form view's name in use", [&] { ConvertViewToFormView(did, viewID, "Form"); }, 13850},
        {"a view's name in use", [&] { ConvertFormViewToView(did, formID, "List"); }, 13750},
        {"a name that is not UTF-8", [&] { ConvertViewToFormView(did, viewID, "\xff\xfe"); }, 10204},
    };
    for (const auto& c : cases) {
        // The counts are checked after every row, so a left-over layout is reported with the row
        // that caused it.
        EXPECT_EQ(ThrownCode(c.run), c.code) << c.what;
        EXPECT_EQ(ViewCount(), views) << c.what;
        EXPECT_EQ(FormCount(), forms) << c.what;
    }
    // The design right, before anything is made.
    ExpectDesignRightTable({{"RtoF", [&] { ConvertViewToFormView(did, viewID, "T1"); }},
                            {"FtoR", [&] { ConvertFormViewToView(did, formID, "T2"); }}});
    // Broken lists in the sources: the conversion fails after its layout
    // was made, and the layout goes again.
    const int32_t formsNow = FormCount();
    // Both counts are taken again, since the calls in the design right table may have added
    // layouts.
    const int32_t viewsNow = ViewCount();
    // Puts a plain object where the view's list of record information belongs. The source is still
    // found, so the failure comes from reading the list.
    InterfaceOf<HTarget>(View(viewID))->SetObject("RIs", stores.at(did)->CreateObject("Object"));
    EXPECT_EQ(ThrownCode([&] { ConvertViewToFormView(did, viewID, "Half"); }), 501);
    EXPECT_EQ(FormCount(), formsNow);
    // The same with the form's field list, for the other direction. The name "Half" is free here
    // as well, so the 501 does not stem from a name check.
    InterfaceOf<HTarget>(Form(formID))->SetObject("FIDs", stores.at(did)->CreateObject("Object"));
    EXPECT_EQ(ThrownCode([&] { ConvertFormViewToView(did, formID, "Half"); }), 501);
    EXPECT_EQ(ViewCount(), viewsNow);
}

} // namespace
