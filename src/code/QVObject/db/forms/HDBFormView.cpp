// Form views and dividers (see HDBFormView.h).
#include "QVObject/db/forms/HDBFormView.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "QVObject/db/access/DBAccessEdits.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBChildSettings.h"
#include "QVObject/db/catalogue/DBNames.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/editors/DBRecordEditor.h"
#include "QVObject/db/formats/HDBConditionFormats.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HMap.h"
#include "objects/model/HVector.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

constexpr int kNotFound = 501;
constexpr int kWrongClass = 502;
constexpr int kDuplicateName = 13850;

// Indexed by kind minus 1, so the order must match InfoKind; reordering the names would attach
// stored formats to other items.
constexpr const char* kInfoFormatNames[] = {"FormatRNumber", "FormatCTime", "FormatCreator", "FormatMTime",
                                            "FormatModifier"};

// The stored child name of a record-information kind; null for another kind.
const char* InfoFormatName(uint32_t kind)
{
    // Kind 3 (kCreator) reads index 2, "FormatCreator"; 0 and 6 fail the range test and give null.
    return kind >= 1 && kind <= 5 ? kInfoFormatNames[kind - 1] : nullptr;
}

HTarget* ObjectChild(HObject* object, const char* name)
{
    return dynamic_cast<HTarget*>(GetChildObject(object, name, IFACE_TARGET, HTarget::kClassName));
}

// A list child of the class, made when missing; 502 for another class.
template <class List>
List* ListChild(HObject* object, const char* name)
{
    auto* list = dynamic_cast<List*>(GetChildObject(object, name, IFACE_COLLECTION, List::kClassName));
    if (!list)
        HTHROW(HServerException, kWrongClass);
    return list;
}

// Looks the child up without making it, unlike ObjectChild, so asking for a format leaves the form
// view as it is.
HTarget* FoundTarget(HObject* object, const char* name)
{
    auto* target = InterfaceOf<HTarget>(object);
    return target ? dynamic_cast<HTarget*>(target->GetObject(name)) : nullptr;
}

// Only an absent text removes the property; a text that is present but empty would be stored as
// such.
void SetText(HObject* object, const char* name, const HDBFormatParameters::Text& text)
{
    if (text)
        object->SetProperty(name, text->c_str());
    else
        object->RemoveProperty(name);
}

// An off flag is kept as a missing property, not as a stored false.
void SetFlag(HObject* object, const char* name, bool on)
{
    if (on)
        object->SetProperty(name, GetTrueValue());
    else
        object->RemoveProperty(name);
}

// A number of at least 1 as its decimal text; anything else removes it.
void SetDimension(HObject* object, const char* name, int32_t value)
{
    if (value < 1) {
        object->RemoveProperty(name);
        return;
    }
    // Only 1 to 2147483647 gets here, ten digits at most, so the buffer holds the number and its
    // terminator.
    char text[24];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
    object->SetProperty(name, text);
}

void CopyProperty(HObject* target, HObject* source, const char* name)
{
    const HValue* value = source->GetProperty(name);
    // A property the source lacks is removed from the target, so a copy over an existing entry
    // keeps no leftover of the old setting.
    if (!value || value->GetTag() == 0)
        target->RemoveProperty(name);
    else if (value->GetTag() == HValue::kString)
        target->SetProperty(name, value->GetString() ? value->GetString() : "");
    else
        target->SetProperty(name, *value);
}

void CopyProperties(HObject* target, HObject* source, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        CopyProperty(target, source, name);
}

// The one form in which ids go into the item lists and the format map. Adding, looking up and
// removing must all build the key here, or equal ids might not match.
HValue FieldKey(uint32_t fid)
{
    return HValue().SetInt(static_cast<int32_t>(fid));
}

// Takes a copy of the items, empty for a null list, so the list itself may be emptied or changed
// while the caller works through them.
std::vector<HValue> ItemsOf(HVector* list)
{
    std::vector<HValue> items;
    for (int32_t i = 0; list && i < list->GetCount(); ++i)
        items.push_back(*list->GetAt(i));
    return items;
}

void RefillList(HVector* target, const std::vector<HValue>& items)
{
    target->RemoveAll();
    for (const HValue& item : items)
        target->Add(item);
}

HDBConditionFormats* ConditionsOf(HObject* entry)
{
    return FindChildOfClass<HDBConditionFormats>(entry, "Conditions");
}

HDBConditionFormats* GetOrCreateConditions(HObject* entry)
{
    return ListChild<HDBConditionFormats>(entry, "Conditions");
}

// The entry into the target's (made when missing) with its conditions; the
// target's goes when there is no source entry.
template <class Make, class Remove>
void CopyEntry(HObject* source, Make makeTarget, Remove removeTarget)
{
    // Without a source entry the target must not keep its own, or the copy would show a format
    // that the source does not have.
    if (!source) {
        removeTarget();
        return;
    }
    HObject* target = makeTarget();
    CopyFormatEntry(target, source);
    // The source's list is only looked for, so copying an entry without conditions does not make
    // an empty list in the target.
    if (HDBConditionFormats* conditions = ConditionsOf(source))
        conditions->CopyTo(*GetOrCreateConditions(target));
}

// Tests the raw item list, in which dividers stand by their object ids, so the id of a shown
// divider is found too.
bool FormViewHasFieldByID(HDBFormView* view, uint32_t fid)
{
    HVector* list = InterfaceOf<HVector>(view->HTarget::GetObject("FIDs"));
    return list && list->Contains(FieldKey(fid));
}

HDBFormView* FindFormView(uint32_t did, uint32_t id)
{
    HDBFormViews* views = FindFormViewsByDID(did);
    return views ? views->GetFormView(id) : nullptr;
}

} // namespace

HObject* HDBFormView::Inner()
{
    return GetDatabaseInnerOf(this);
}

bool HDBFormView::HasField(HDBField* field)
{
    return field && FormViewHasFieldByID(this, field->GetID());
}

HDBDividers* HDBFormView::GetDividers()
{
    return ListChild<HDBDividers>(this, "Dividers");
}

// The divider is only appended to the dividers list. It shows up in the layout once the caller has
// put its id into "FIDs", as CopyTo does.
HTarget* HDBFormView::NewDivider(HDBDividers* dividers)
{
    RequireDesignRightOf(this);
    auto* divider = dynamic_cast<HTarget*>(CreateObjectByClassName(HTarget::kClassName, dividers));
    if (!divider || !dividers->AddTail(divider))
        HTHROW(HServerException, kWrongClass);
    return divider;
}

void HDBFormView::SetDivider(HObject* divider, int32_t type, const char* memo, const char* memoHtml)
{
    RequireDesignRightOf(divider);
    divider->SetProperty("DividerType", type);
    // Type 0 returns before the texts, so a "Memo" and "MemoHtml" stored under another type
    // remain.
    if (type == 0)
        return;
    divider->SetProperty("Memo", memo ? memo : "");
    if (memoHtml)
        divider->SetProperty("MemoHtml", memoHtml);
    else
        divider->RemoveProperty("MemoHtml");
}

HMap* HDBFormView::GetFormats()
{
    return InterfaceOf<HMap>(GetChildObject(this, "Formats", IFACE_MAP, "DWordMap"));
}

HTarget* HDBFormView::FindFieldFormatByID(uint32_t fid)
{
    HMap* formats = InterfaceOf<HMap>(HTarget::GetObject("Formats"));
    return formats ? dynamic_cast<HTarget*>(formats->Lookup(FieldKey(fid))) : nullptr;
}

HTarget* HDBFormView::GetOrCreateFieldFormatByID(uint32_t fid)
{
    if (HTarget* entry = FindFieldFormatByID(fid))
        return entry;
    // GetFormats has to come first: it makes a missing map, which the next line then fetches as
    // the parent of the new entry.
    HMap* formats = GetFormats();
    auto* entry = dynamic_cast<HTarget*>(CreateObjectByClassName(HTarget::kClassName, HTarget::GetObject("Formats")));
    if (!entry || !formats || !formats->Add(FieldKey(fid), entry))
        HTHROW(HServerException, kWrongClass);
    return entry;
}

void HDBFormView::RemoveFieldFormatByID(uint32_t fid)
{
    if (HMap* formats = InterfaceOf<HMap>(HTarget::GetObject("Formats")))
        formats->RemoveKey(FieldKey(fid));
}

HTarget* HDBFormView::FindFieldFormat(HDBField* field)
{
    return field ? FindFieldFormatByID(field->GetID()) : nullptr;
}

// The field must not be null here, whereas FindFieldFormat answers null for a null field.
HTarget* HDBFormView::GetOrCreateFieldFormat(HDBField* field)
{
    return GetOrCreateFieldFormatByID(field->GetID());
}

void HDBFormView::RemoveFieldFormat(HDBField* field)
{
    RequireDesignRightOf(this);
    if (field)
        RemoveFieldFormatByID(field->GetID());
}

HTarget* HDBFormView::GetInfoFormat(uint32_t kind)
{
    const char* name = InfoFormatName(kind);
    return name ? FoundTarget(this, name) : nullptr;
}

// A kind outside 1 to 5 has no child name to store under, so it throws where GetInfoFormat would
// return null.
HTarget* HDBFormView::GetOrCreateInfoFormat(uint32_t kind)
{
    const char* name = InfoFormatName(kind);
    if (!name)
        HTHROW(HServerException, kWrongClass);
    return ObjectChild(this, name);
}

void HDBFormView::RemoveInfoFormat(uint32_t kind)
{
    RequireDesignRightOf(this);
    if (const char* name = InfoFormatName(kind))
        RemoveObject(name);
}

// The settings of the name cell live in a child of the entry, apart from those of the value cell,
// which sit on the entry itself. The child is made when missing, so callers write to it directly.
HTarget* HDBFormView::GetFieldNameFormat(HObject* entry)
{
    return ObjectChild(entry, "FieldName");
}

HTarget* HDBFormView::GetCommentFormat(HObject* entry)
{
    return ObjectChild(entry, "Comment");
}

HDBConditionFormats* HDBFormView::GetFieldFormatConditions(HDBField* field)
{
    return ConditionsOf(FindFieldFormat(field));
}

HDBConditionFormats* HDBFormView::GetInfoFormatConditions(uint32_t kind)
{
    return ConditionsOf(GetInfoFormat(kind));
}

HDBConditionFormats* HDBFormView::GetOrCreateFieldFormatConditions(HDBField* field)
{
    // Checked before anything is fetched, because the next line may make both the entry and its
    // list.
    RequireDesignRightOf(this);
    return GetOrCreateConditions(GetOrCreateFieldFormat(field));
}

HDBConditionFormats* HDBFormView::GetOrCreateInfoFormatConditions(uint32_t kind)
{
    RequireDesignRightOf(this);
    return GetOrCreateConditions(GetOrCreateInfoFormat(kind));
}

// Writes one format entry in three parts: the name cell, the value cell on the entry itself, and
// the comment cell. Being static, it checks the design right through the entry. A property added
// here must also be added to CopyFormatEntry, or copies of a form view lose it.
void HDBFormView::SetFormat(HObject* entry, const HDBFormatParameters& p)
{
    RequireDesignRightOf(entry);
    HTarget* name = GetFieldNameFormat(entry);
    SetText(name, "Align", p.nameAlign);
    SetText(name, "VAlign", p.nameVAlign);
    SetFlag(name, "NoWrap", p.nameNoWrap);
    name->SetProperty("Size", p.nameSize);
    SetText(name, "Color", p.nameColor);
    SetText(name, "BgColor", p.nameBgColor);

    SetText(entry, "BgColor", p.bgColor);
    SetText(entry, "Align", p.align);
    SetText(entry, "VAlign", p.vAlign);
    SetFlag(entry, "NoWrap", p.noWrap);
    entry->SetProperty("Size", p.size);
    SetText(entry, "Color", p.color);
    SetFlag(entry, "Bold", p.bold);
    SetFlag(entry, "Italic", p.italic);
    SetFlag(entry, "Underline", p.underline);
    // Without image settings in the answers, the stored ones are left alone rather than removed.
    // With them, a width of 0 removes "Width", while the sizes above are stored even when 0.
    if (p.hasImage) {
        SetFlag(entry, "Thumbnail", p.thumbnail);
        SetDimension(entry, "Width", p.width);
        SetDimension(entry, "Height", p.height);
    }
    if (p.hasDateTimeType)
        SetText(entry, "DateTimeType", p.dateTimeType);

    HTarget* comment = GetCommentFormat(entry);
    SetText(comment, "VAlign", p.commentVAlign);
    comment->SetProperty("Size", p.commentSize);
    SetText(comment, "Color", p.commentColor);
}

void HDBFormView::SetFieldFormat(HDBField* field, const HDBFormatParameters& parameters)
{
    // SetFormat checks as well, but only after its argument has been evaluated; without this check
    // a refused call could already have made the entry.
    RequireDesignRightOf(this);
    SetFormat(GetOrCreateFieldFormat(field), parameters);
}

void HDBFormView::SetInfoFormat(uint32_t kind, const HDBFormatParameters& parameters)
{
    RequireDesignRightOf(this);
    SetFormat(GetOrCreateInfoFormat(kind), parameters);
}

// From layout 0, value 2 is stored; from layout 1, value 2 leaves 1 in place but still runs the
// no-wrap step. Value 0 stores 0 and returns, and the name cells keep the "NoWrap" they were
// given.
void HDBFormView::SetLayout(int32_t value)
{
    RequireDesignRightOf(this);
    const int32_t old = static_cast<int32_t>(HTarget::GetProperty("Layout")->GetInt());
    if (value == 0) {
        if (old != 0)
            SetProperty("Layout", 0);
        return;
    }
    if (old == 0)
        SetProperty("Layout", value);
    // Walks all fields of the database, not just those in "FIDs", and makes a format entry for
    // each field that has none.
    EveryCollectionMember(InterfaceOf<HTarget>(Inner()) ? Inner()->GetObject("Fields") : nullptr,
                          [&](HObject* field) {
                              GetFieldNameFormat(GetOrCreateFieldFormatByID(field->GetID()))
                                  ->SetProperty("NoWrap", GetTrueValue());
                          });
}

// The whole list is compared before the name is written, so a refused name leaves the old one. The
// comparison is exact: "Main" and "main" can stand side by side. A null name counts as "" and
// clashes with another member whose name is empty.
void HDBFormView::SetName(const char* name, HObject* list)
{
    RequireDesignRightOf(this);
    CheckUTF8Input(name ? name : "");
    EveryCollectionMember(list, [&](HObject* member) {
        // The form view is itself a member of the list; without this skip, saving it under its
        // present name would be refused.
        if (member->GetID() == GetID())
            return;
        const char* other = member->GetProperty("Name")->GetText();
        if (std::strcmp(other ? other : "", name ? name : "") == 0)
            HTHROW(HQVException, kDuplicateName);
    });
    SetProperty("Name", name ? name : "");
}

// The order matters. The lists are filled first, still naming the source's dividers, and each
// divider copy then replaces its old id. Formats come last, because SetLayout may have set
// "NoWrap" on every field's name cell, and the source's own settings must win for the fields it
// shows.
void HDBFormView::CopyTo(HDBFormView& target)
{
    RequireDesignRightOf(&target);
    CopyProperties(&target, this, {"Name", "RNumber", "CTime", "Creator", "MTime", "Modifier"});
    target.SetLayout(static_cast<int32_t>(HTarget::GetProperty("Layout")->GetInt()));
    // The items are copied out before the target list is emptied.
    RefillList(GetFIDList(&target), ItemsOf(GetFIDList(this)));
    RefillList(GetApposeFIDList(&target), ItemsOf(GetApposeFIDList(this)));

    HVector* targetFIDs = GetFIDList(&target);
    HDBDividers* targetDividers = target.GetDividers();
    EveryCollectionMember(HTarget::GetObject("Dividers"), [&](HObject* divider) {
        HTarget* copy = target.NewDivider(targetDividers);
        const char* memo = divider->GetProperty("Memo")->GetText();
        const HValue* html = divider->GetProperty("MemoHtml");
        // A missing "MemoHtml" is passed as null, which removes it from the copy; one that is
        // present without text is passed as "", so it stays present.
        SetDivider(copy, static_cast<int32_t>(divider->GetProperty("DividerType")->GetInt()), memo,
                   html->GetTag() == 0 ? nullptr : (html->GetText() ? html->GetText() : ""));
        // With "FIDs" 6, 40, 7 and divider 40 copied as 52, position 1 is overwritten and the
        // target lists 6, 52, 7. A divider that is not in the list is copied but stays out of it.
        const int32_t at = targetFIDs->IndexOf(FieldKey(divider->GetID()));
        if (at >= 0)
            targetFIDs->SetAt(at, FieldKey(copy->GetID()));
    });
    CopyAccess(&target, this);
    CopyFormatsTo(target);
}

void HDBFormView::CopyWithUniqueName(HDBFormView& target, HObject* list)
{
    // Has to run before the naming, since it writes the source's plain name into the target.
    CopyTo(target);
    HBasicString<> name;
    MakeUniqueName(this, list, name);
    target.SetProperty("Name", name);
}

void HDBFormView::CopyFormatsTo(HDBFormView& target)
{
    for (uint32_t kind = 1; kind <= 5; ++kind)
        CopyInfoFormatTo(target, kind);
    HObject* inner = Inner();
    for (const HValue& item : ItemsOf(GetFIDList(this))) {
        if (item.GetTag() != HValue::kInteger && item.GetTag() != HValue::kReal)
            continue;
        // A divider's id finds no field and is passed over, as is the id of a field that no longer
        // exists.
        if (FindField(inner, item.GetDWord()))
            CopyFieldFormatTo(target, item.GetDWord());
    }
}

// The kind must be 1 to 5, as CopyFormatsTo passes it, since the removing step uses the child name
// unchecked. The target entry is made inside the callback, so none appears when the source has
// none.
void HDBFormView::CopyInfoFormatTo(HDBFormView& target, uint32_t kind)
{
    CopyEntry(
        GetInfoFormat(kind), [&] { return target.GetOrCreateInfoFormat(kind); },
        [&] { target.RemoveObject(InfoFormatName(kind)); });
}

void HDBFormView::CopyFieldFormatTo(HDBFormView& target, uint32_t fid)
{
    CopyEntry(
        FindFieldFormatByID(fid), [&] { return target.GetOrCreateFieldFormatByID(fid); },
        [&] { target.RemoveFieldFormatByID(fid); });
}

// Without an access setting nobody is denied.
int HDBFormView::IsDenied()
{
    HDBAccess* access = FindAccess(this);
    return access && access->IsDenied(HDBBaseAccess::kAll) ? 1 : 0;
}

HDBFormView* HDBFormViews::GetFormView(uint32_t id)
{
    HObject* member = id != 0 ? GetByID(id) : nullptr;
    auto* stored = InterfaceOf<HPersist>(member);
    // The stored class name decides, ignoring case, so a member of another class is refused even
    // if its id matches. Id 0 is never looked up.
    if (!stored || StrICmp(stored->ClassName(), HDBFormView::kClassName) != 0)
        return nullptr;
    return dynamic_cast<HDBFormView*>(member);
}

// The new form view is in the list on return but has no name yet; the caller sets it.
HDBFormView* HDBFormViews::NewFormView()
{
    RequireDesignRightOf(this);
    auto* view = dynamic_cast<HDBFormView*>(CreateObjectByClassName(HDBFormView::kClassName, this));
    if (!view || !AddTail(view))
        HTHROW(HServerException, kWrongClass);
    return view;
}

HDBFormViews* GetOrCreateFormViews(HObject* inner)
{
    return ListChild<HDBFormViews>(inner, "FormViews");
}

HDBFormViews* GetOrCreateFormViewsByDID(uint32_t did)
{
    return GetOrCreateFormViews(GetDatabaseInner(did, 0));
}

// Never makes the list, so lookups by FindFormView and IsFormViewAllowed do not add one to a
// database without form views.
HDBFormViews* FindFormViews(HObject* inner)
{
    return FindChildOfClass<HDBFormViews>(inner, "FormViews");
}

HDBFormViews* FindFormViewsByDID(uint32_t did)
{
    return FindFormViews(GetDatabaseInner(did, 1));
}

// Makes a missing list, so it suits callers about to fill it; FormViewHasFieldByID reads "FIDs"
// through GetObject instead.
HVector* GetFIDList(HObject* object)
{
    return InterfaceOf<HVector>(GetChildObject(object, "FIDs", IFACE_VECTOR, "Items"));
}

HVector* GetApposeFIDList(HObject* object)
{
    return InterfaceOf<HVector>(GetChildObject(object, "ApposeFIDs", IFACE_VECTOR, "Items"));
}

void CopyFormatEntry(HObject* target, HObject* source)
{
    // These three lists mirror what SetFormat writes to the value, name and comment cells. The
    // conditions are not among them; CopyEntry copies those separately.
    CopyProperties(target, source,
                   {"BgColor", "Align", "VAlign", "NoWrap", "Size", "Color", "Bold", "Italic", "Underline", "Thumbnail",
                    "Width", "Height", "DateTimeType"});
    CopyProperties(HDBFormView::GetFieldNameFormat(target), HDBFormView::GetFieldNameFormat(source),
                   {"Align", "VAlign", "NoWrap", "Size", "Color", "BgColor"});
    CopyProperties(HDBFormView::GetCommentFormat(target), HDBFormView::GetCommentFormat(source),
                   {"VAlign", "Size", "Color"});
}

bool IsFormViewAllowed(uint32_t did, uint32_t formViewID, bool mustExist)
{
    HDBFormView* view = FindFormView(did, formViewID);
    // mustExist affects only a missing form view; one that denies the user gives false either way.
    if (!view) {
        if (mustExist)
            HTHROW(HServerException, kNotFound);
        return false;
    }
    return view->IsDenied() == 0;
}

// Each hook looks the form view up anew by its ids, so the record editor holds no pointer to one
// that may since have been deleted. The hooks tell only whether it exists and what it lists;
// access is the business of IsFormViewAllowed.
void BindFormViewHooks()
{
    HDBRecordEditorHooks& hooks = GetDBRecordEditorHooks();
    hooks.hasFormView = [](uint32_t did, uint32_t id) { return FindFormView(did, id) != nullptr; };
    hooks.formViewHasField = [](uint32_t did, uint32_t id, uint32_t fid) {
        HDBFormView* view = FindFormView(did, id);
        return view && FormViewHasFieldByID(view, fid);
    };
}
