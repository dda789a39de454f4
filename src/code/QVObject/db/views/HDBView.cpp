// Views (see HDBView.h).
#include "QVObject/db/views/HDBView.h"

#include <string>
#include <vector>

#include "QVObject/db/access/DBAccessEdits.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBChildSettings.h"
#include "QVObject/db/catalogue/DBNames.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/formats/HDBConditionFormats.h"
#include "QVObject/db/formats/HDBRowConditionFormats.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "QVObject/db/views/DBViewCellFormats.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HMap.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

// The 50x codes go out as HServerException, the 13xxx codes as HQVException; the application flag
// of Refuse has to match the code it is given.
constexpr int kNotFound = 501;
constexpr int kWrongClass = 502;
constexpr int kLayoutDenied = 13852;
constexpr int kNoCategoryField = 13755;
constexpr int kBadCategoryField = 13756;

// The stored name of kind 3 is spelt "Creater", unlike the form views'.
constexpr const char* kInfoNames[] = {"RNumber", "CTime", "Creater", "MTime", "Modifier"};

// Kinds count from 1, so 2 gives "CTime" and 4 "MTime"; 0 and anything above 5 give null, which
// GetInfoFormat answers with null and GetOrCreateInfoFormat with an exception.
const char* InfoName(uint32_t kind)
{
    return kind >= 1 && kind <= 5 ? kInfoNames[kind - 1] : nullptr;
}

// Field ids are stored as signed integers both in the "FIDs" list and as keys of the "Formats"
// map, so every comparison and lookup builds its key here.
HValue FieldKey(uint32_t fid)
{
    return HValue().SetInt(static_cast<int32_t>(fid));
}

const char* TextOr(const HValue* value, const char* fallback = "")
{
    // Never null with the default fallback, which matters to CopyCalendarTo: it builds a
    // std::string straight from GetStartMonth.
    const char* text = value ? value->GetText() : nullptr;
    return text ? text : fallback;
}

bool IsText(const HValue* value)
{
    return value && value->GetTag() == HValue::kString;
}

// An "FVID" that names the all-fields layout.
bool MeansAllFields(const HValue* fvid)
{
    // A null pointer counts as all fields too, so callers may dereference the value once this has
    // answered false.
    return !fvid || fvid->IsEmpty() || (IsText(fvid) && StrICmp(fvid->GetText(), "all") == 0);
}

// A snapshot of the list, empty for a null one. The copy loops add items and create format entries
// while they run, so they walk this rather than a live list.
std::vector<HValue> ItemsOf(HVector* list)
{
    std::vector<HValue> items;
    for (int32_t i = 0; list && i < list->GetCount(); ++i)
        items.push_back(*list->GetAt(i));
    return items;
}

// 1 (denied), or the error when the test is strict.
int Refuse(bool strict, int code, bool application)
{
    // A missing category field, for example, answers 1 when not strict and throws HQVException
    // 13755 when strict; a missing form view or date field throws HServerException 501 instead.
    if (!strict)
        return 1;
    if (application)
        HTHROW(HQVException, code);
    HTHROW(HServerException, code);
}

} // namespace

HObject* HDBView::Inner()
{
    return GetDatabaseInnerOf(this);
}

const HValue* HDBView::GetProperty(const char* name)
{
    // "EnableAccess" and "UseFVID" are worked out on each read, not stored. The getters below call
    // HTarget::GetProperty directly, so they read stored values and do not come back through here.
    if (name && StrICmp(name, "EnableAccess") == 0) {
        // Starts as denied, so a check that ends in an HToolsException reads as false instead of
        // failing the property read.
        int denied = 1;
        try {
            denied = IsDenied(false);
        } catch (const HToolsException&) {
        }
        return denied == 0 ? &GetTrueValue() : &GetFalseValue();
    }
    if (name && StrICmp(name, "UseFVID") == 0) {
        // GetFVID throws for a missing or denied form view, and that exception reaches whoever
        // reads the property; only the all-fields layout, id 0, becomes the null value.
        const uint32_t fvid = GetFVID();
        return fvid != 0 ? GetSharedIntegerValue(static_cast<int32_t>(fvid)) : &HValue::GetNullValue();
    }
    return HTarget::GetProperty(name);
}

const HValue* HDBView::GetDateFID()
{
    return HTarget::GetProperty("DateFID");
}

int32_t HDBView::GetDateUnit()
{
    return HTarget::GetProperty("DateUnit")->GetInt();
}

uint32_t HDBView::GetTitleFID()
{
    return HTarget::GetProperty("TitleFID")->GetDWord();
}

uint32_t HDBView::GetTitleFID2()
{
    return HTarget::GetProperty("TitleFID2")->GetDWord();
}

uint32_t HDBView::GetFVID()
{
    const HValue* fvid = HTarget::GetProperty("FVID");
    HObject* inner = Inner();
    // The all-fields layout has its own permission, tested before 0 is answered. Unlike
    // DeniedByFormView, which answers 1, this throws 13852 when the layout is not allowed.
    if (MeansAllFields(fvid)) {
        if (!IsAllFieldLayoutAllowed(inner))
            HTHROW(HQVException, kLayoutDenied);
        return 0;
    }
    HDBFormViews* formViews = FindFormViews(inner);
    HDBFormView* formView = formViews ? formViews->GetFormView(fvid->GetDWord()) : nullptr;
    if (!formView)
        HTHROW(HServerException, kNotFound);
    if (formView->IsDenied())
        HTHROW(HQVException, kLayoutDenied);
    return formView->GetID();
}

const char* HDBView::GetDefaultCalendar()
{
    return TextOr(HTarget::GetProperty("DefaultCalendar"));
}

const char* HDBView::GetStartMonth()
{
    return TextOr(HTarget::GetProperty("StartMonth"));
}

HDate HDBView::GetStartPos()
{
    const HValue* value = HTarget::GetProperty("StartPos");
    // The tag is tested first because GetDate is dereferenced; a value of any other kind counts as
    // no start position.
    return value->GetTag() == HValue::kDate ? *value->GetDate() : HDate::None();
}

const HValue* HDBView::GetCategoryFID()
{
    return HTarget::GetProperty("CategoryFID");
}

void HDBView::SetDateInfo(const char* name)
{
    RequireDesignRightOf(this);
    SetProperty("DateFID", name ? name : "");
    // The time that places records in the calendar is not kept as an ordinary column as well, so
    // its name leaves "RIs".
    GetRIList(this)->RemoveEqual(HValue().SetString(name ? name : ""));
}

void HDBView::SetDateFID(uint32_t fid)
{
    RequireDesignRightOf(this);
    SetProperty("DateFID", static_cast<int>(fid));
    // With "TitleFID" 7, SetDateFID(7) stores 7 as the date field, takes 7 out of "FIDs" and
    // resets the title to 0, so the field does not fill both roles.
    GetFIDList(this)->RemoveEqual(FieldKey(fid));
    if (GetTitleFID() == fid)
        SetTitleFID(0);
}

void HDBView::SetDateUnit(int32_t unit)
{
    RequireDesignRightOf(this);
    SetProperty("DateUnit", static_cast<int>(unit));
}

void HDBView::SetTitleFID(uint32_t fid)
{
    RequireDesignRightOf(this);
    SetProperty("TitleFID", fid);
}

void HDBView::SetTitleFID2(uint32_t fid)
{
    RequireDesignRightOf(this);
    SetProperty("TitleFID2", fid);
}

void HDBView::SetDefaultCalendar(const char* text)
{
    RequireDesignRightOf(this);
    SetProperty("DefaultCalendar", text ? text : "");
}

void HDBView::SetStartMonth(const char* text)
{
    RequireDesignRightOf(this);
    SetProperty("StartMonth", text ? text : "");
    // A stored start position belongs to the previous setting and is dropped. A caller that wants
    // a fixed month must therefore call SetStartPos after this, never before.
    RemoveProperty("StartPos");
}

void HDBView::SetStartPos(int year, int month)
{
    RequireDesignRightOf(this);
    HDate date = HDate::None();
    // Only year and month count, so the day is fixed at 1: 2024 and 5 are stored as 1 May 2024.
    date.Set(year, month, 1);
    SetProperty("StartPos", date);
}

void HDBView::SetCategoryFID(uint32_t fid)
{
    RequireDesignRightOf(this);
    SetProperty("CategoryFID", static_cast<int>(fid));
    // The grouping field leaves the ordinary columns. CopyProperties relies on this being called
    // after the column list has been copied.
    GetFIDList(this)->RemoveEqual(FieldKey(fid));
}

int HDBView::IsDenied(bool strict)
{
    HDBAccess* access = FindAccess(this);
    // A denial by the access entry answers 1 even when strict. Strict only turns broken
    // references, such as a deleted field, into exceptions; a plain lack of rights is an answer,
    // not an error.
    if (access && access->IsDenied(HDBBaseAccess::kAll))
        return 1;
    switch (HTarget::GetProperty("Type")->GetInt()) {
    case kFormViewType:
        return DeniedByFormView(strict);
    case kCalendar:
        return DeniedByDateField(strict);
    case kCategory:
        return DeniedByCategoryField(strict);
    // Other view types refer to no form view, date or category field that could deny them, so the
    // access entry alone decides.
    default:
        return 0;
    }
}

int HDBView::DeniedByFormView(bool strict)
{
    const HValue* fvid = HTarget::GetProperty("FVID");
    if (MeansAllFields(fvid))
        return IsAllFieldLayoutAllowed(Inner()) ? 0 : 1;
    HDBFormViews* formViews = FindFormViews(Inner());
    HDBFormView* formView = formViews ? formViews->GetFormView(fvid->GetDWord()) : nullptr;
    if (!formView)
        return Refuse(strict, kNotFound, false);
    return formView->IsDenied() ? 1 : 0;
}

int HDBView::DeniedByDateField(bool strict)
{
    const HValue* dateFID = GetDateFID();
    // An empty or text value stands for a record time, not a field, so there is no field right to
    // test.
    if (dateFID->IsEmpty() || IsText(dateFID))
        return 0;
    HDBField* field = FindField(Inner(), dateFID->GetDWord());
    if (!field)
        return Refuse(strict, kNotFound, false);
    return field->IsReadable() ? 0 : 1;
}

int HDBView::DeniedByCategoryField(bool strict)
{
    const HValue* categoryFID = GetCategoryFID();
    // Nothing chosen and a field that no longer exists both give 13755; a text or a field of an
    // unsuitable type gives 13756. The type is tested before the read right, so a strict caller
    // hears of a bad setting even when the field is unreadable.
    if (categoryFID->IsEmpty())
        return Refuse(strict, kNoCategoryField, true);
    if (IsText(categoryFID))
        return Refuse(strict, kBadCategoryField, true);
    HDBField* field = FindField(Inner(), categoryFID->GetDWord());
    if (!field)
        return Refuse(strict, kNoCategoryField, true);
    if (!IsCategoryFieldType(field))
        return Refuse(strict, kBadCategoryField, true);
    return field->IsReadable() ? 0 : 1;
}

void HDBView::CopyTo(HDBView& target, HObject* container)
{
    // CopyProperties also copies "Name", so the unique name has to be written after it or the copy
    // would keep the source's name.
    CopyProperties(target);
    HBasicString<> name;
    MakeUniqueName(this, container, name);
    target.SetProperty("Name", name);
}

void HDBView::CopyProperties(HDBView& target)
{
    RequireDesignRightOf(&target);
    for (const char* name : {"Name", "Type", "Count", "FVID", "ViewIcon", "InlineEdit"})
        target.SetProperty(name, *HTarget::GetProperty(name));

    HVector* targetRIs = GetRIList(&target);
    for (const HValue& item : ItemsOf(GetRIList(this))) {
        targetRIs->Add(item);
        // An entry is created in the target only where the source has one, so plain columns gain
        // no empty format entries.
        if (HTarget* format = FindNamedFormat(this, item.GetString()))
            CopyCellFormat(GetNamedFormat(&target, item.GetString()), format);
    }
    HVector* targetFIDs = GetFIDList(&target);
    for (const HValue& item : ItemsOf(GetFIDList(this))) {
        targetFIDs->Add(item);
        if (HTarget* format = FindFieldFormatByID(item.GetDWord()))
            CopyCellFormat(target.GetFieldFormatByID(item.GetDWord()), format);
    }
    if (HDBRowConditionFormats* rows = GetRowConditionFormats())
        rows->AppendCopiesTo(*GetOrCreateRowConditionFormats(&target));

    const int32_t type = HTarget::GetProperty("Type")->GetInt();
    if (type == kCalendar)
        CopyCalendarTo(target);
    const HValue* categoryFID = GetCategoryFID();
    // SetCategoryFID keeps the grouping field out of "FIDs", so the loop above does not reach its
    // format and it is copied here. CopyCalendarTo does the same for the date source.
    if (type == kCategory && !categoryFID->IsEmpty() && !IsText(categoryFID)) {
        const uint32_t fid = categoryFID->GetDWord();
        target.SetCategoryFID(fid);
        if (HTarget* format = FindFieldFormatByID(fid))
            CopyCellFormat(target.GetFieldFormatByID(fid), format);
    }
    CopyAccess(&target, this);
}

void HDBView::CopyCalendarTo(HDBView& target)
{
    target.SetDateUnit(GetDateUnit());
    target.SetTitleFID(GetTitleFID());
    target.SetTitleFID2(GetTitleFID2());
    target.SetDefaultCalendar(GetDefaultCalendar());
    const HValue* dateFID = GetDateFID();
    if (IsText(dateFID)) {
        // Held as an own copy, since the pointer belongs to the source's stored value and the name
        // is used across several calls that change the target.
        const std::string name = dateFID->GetText();
        target.SetDateInfo(name.c_str());
        if (HTarget* format = FindNamedFormat(this, name.c_str()))
            CopyCellFormat(GetNamedFormat(&target, name.c_str()), format);
    } else if (!dateFID->IsEmpty()) {
        const uint32_t fid = dateFID->GetDWord();
        target.SetDateFID(fid);
        if (HTarget* format = FindFieldFormatByID(fid))
            CopyCellFormat(target.GetFieldFormatByID(fid), format);
    }
    const std::string startMonth = GetStartMonth();
    // SetStartMonth removes "StartPos", so the position is written afterwards, and only when the
    // start month is "pos".
    target.SetStartMonth(startMonth.c_str());
    if (StrICmp(startMonth.c_str(), "pos") == 0) {
        const HDate start = GetStartPos();
        target.SetStartPos(start.year, start.month);
    }
}

HTarget* HDBView::FindFieldFormatByID(uint32_t fid)
{
    HMap* formats = InterfaceOf<HMap>(HTarget::GetObject("Formats"));
    return formats ? dynamic_cast<HTarget*>(formats->Lookup(FieldKey(fid))) : nullptr;
}

HTarget* HDBView::FindFieldFormat(HDBField* field)
{
    return field ? FindFieldFormatByID(field->GetID()) : nullptr;
}

HTarget* HDBView::GetFieldFormatByID(uint32_t fid)
{
    // An existing entry is handed out without the design right; only creating one asks for it.
    if (HTarget* entry = FindFieldFormatByID(fid))
        return entry;
    RequireDesignRightOf(this);
    HObject* formatsObject = GetChildObject(this, "Formats", IFACE_MAP, "DWordMap");
    HMap* formats = InterfaceOf<HMap>(formatsObject);
    auto* entry = dynamic_cast<HTarget*>(CreateObjectByClassName(HTarget::kClassName, formatsObject));
    if (!entry || !formats || !formats->Add(FieldKey(fid), entry))
        HTHROW(HServerException, kWrongClass);
    return entry;
}

HTarget* HDBView::GetFieldFormat(HDBField* field)
{
    // The field must not be null here, while FindFieldFormat accepts null and answers null.
    return GetFieldFormatByID(field->GetID());
}

HTarget* HDBView::GetInfoFormat(uint32_t kind)
{
    const char* name = InfoName(kind);
    return name ? FindNamedFormat(this, name) : nullptr;
}

HTarget* HDBView::GetOrCreateInfoFormat(uint32_t kind)
{
    const char* name = InfoName(kind);
    if (!name)
        HTHROW(HServerException, kWrongClass);
    if (HTarget* entry = FindNamedFormat(this, name))
        return entry;
    RequireDesignRightOf(this);
    return GetNamedFormat(this, name);
}

HDBConditionFormats* HDBView::GetFieldFormatConditions(HDBField* field)
{
    return FindChildOfClass<HDBConditionFormats>(FindFieldFormat(field), "Conditions");
}

HDBConditionFormats* HDBView::GetInfoFormatConditions(uint32_t kind)
{
    return FindChildOfClass<HDBConditionFormats>(GetInfoFormat(kind), "Conditions");
}

HDBRowConditionFormats* HDBView::GetRowConditionFormats()
{
    return FindChildOfClass<HDBRowConditionFormats>(this, "RowConditionFormats");
}

HDBView* HDBViews::GetView(uint32_t id)
{
    HObject* member = id != 0 ? GetByID(id) : nullptr;
    auto* stored = InterfaceOf<HPersist>(member);
    // The stored class name has to match as well as the C++ type, so a member saved under another
    // class name is not taken for a view.
    if (!stored || StrICmp(stored->ClassName(), HDBView::kClassName) != 0)
        return nullptr;
    return dynamic_cast<HDBView*>(member);
}

HDBView* HDBViews::NewView()
{
    RequireDesignRightOf(this);
    auto* view = dynamic_cast<HDBView*>(CreateObjectByClassName(HDBView::kClassName, this));
    if (!view || !AddTail(view))
        HTHROW(HServerException, kWrongClass);
    return view;
}

HDBViews* FindViews(HObject* inner)
{
    return FindChildOfClass<HDBViews>(inner, "Views");
}

HDBViews* FindViewsByDID(uint32_t did)
{
    return FindViews(GetDatabaseInner(did, 1));
}

HDBViews* GetOrCreateViews(HObject* inner)
{
    // Looked up first, so a user without the design right still gets a list that exists; the right
    // is needed only to make one.
    if (HDBViews* views = FindViews(inner))
        return views;
    RequireDesignRightOf(inner);
    return GetOrCreateListChild<HDBViews>(inner, "Views");
}

HDBView* FindViewByDID(uint32_t did, uint32_t viewID)
{
    HDBViews* views = FindViewsByDID(did);
    return views ? views->GetView(viewID) : nullptr;
}

bool IsViewAllowed(uint32_t did, uint32_t viewID, bool strict)
{
    HDBView* view = FindViewByDID(did, viewID);
    if (!view) {
        // Strict reports a missing view as 501 and passes strictness on to IsDenied. A category
        // view without a category field then throws 13755, where a non-strict call answers false.
        if (strict)
            HTHROW(HServerException, kNotFound);
        return false;
    }
    return view->IsDenied(strict) == 0;
}

bool IsCategoryFieldTypeID(int32_t type)
{
    // An allow-list: a type not named here cannot group a view. Calculated fields are accepted by
    // their own type, without looking at the type of their result.
    switch (type) {
    case HDBFieldDefs::kString:
    case HDBFieldDefs::kNumber:
    case HDBFieldDefs::kURL:
    case HDBFieldDefs::kRadio:
    case HDBFieldDefs::kSelect:
    case HDBFieldDefs::kUser:
    case HDBFieldDefs::kDate:
    case HDBFieldDefs::kTime:
    case HDBFieldDefs::kDateTime:
    case HDBFieldDefs::kImage:
    case HDBFieldDefs::kCalc:
    case HDBFieldDefs::kNumbering:
    case HDBFieldDefs::kTimeSpan:
    case HDBFieldDefs::kTimeCalc:
    case HDBFieldDefs::kCountButton:
    case HDBFieldDefs::kCurTimeCalc:
    case HDBFieldDefs::kCheckBoxList:
        return true;
    default:
        return false;
    }
}

bool IsCategoryFieldType(HDBField* field)
{
    return field && IsCategoryFieldTypeID(field->GetType());
}

HVector* GetRIList(HObject* view)
{
    return InterfaceOf<HVector>(GetChildObject(view, "RIs", IFACE_VECTOR, "Items"));
}
