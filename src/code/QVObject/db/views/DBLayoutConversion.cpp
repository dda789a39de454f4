// Views into form views and back (see DBLayoutConversion.h).
#include "QVObject/db/views/DBLayoutConversion.h"

#include <initializer_list>
#include <string>

#include "QVObject/db/access/DBAccessEdits.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBChildSettings.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/formats/HDBConditionFormats.h"
#include "QVObject/db/forms/DBFormViewSettings.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/views/DBViewCellFormats.h"
#include "QVObject/db/views/DBViewSettings.h"
#include "QVObject/db/views/HDBView.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HObject.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// A record-information item: its kind, its name in a view's "RIs" (and its
// format child "Format" + name there) and its flag in a form view.
struct InfoItem {
    uint32_t kind;
    const char* viewName;
    const char* formName;
};
// Both names are needed because they differ for the creator: a view lists it as "Creater", a form
// view flags it as "Creator". The order matters too: a form view keeps flags without an order, so
// ConvertFormViewToView adds the items to the new view in the order of this table.
constexpr InfoItem kInfoItems[] = {
    {HDBFormView::kRNumber, "RNumber", "RNumber"}, {HDBFormView::kCTime, "CTime", "CTime"},
    {HDBFormView::kCreator, "Creater", "Creator"}, {HDBFormView::kMTime, "MTime", "MTime"},
    {HDBFormView::kModifier, "Modifier", "Modifier"},
};

// A null object or an absent text reads as "", so a missing child or format entry can go straight
// to the setters, which take "" as nothing to store.
const char* TextOf(HObject* object, const char* name)
{
    const char* text = object ? object->GetProperty(name)->GetText() : nullptr;
    return text ? text : "";
}

int32_t IntOf(HObject* object, const char* name)
{
    return object ? object->GetProperty(name)->GetInt() : 0;
}

// The property copied as a value: an absent one removes the target's.
void CopyValue(HObject* target, const char* targetName, HObject* source, const char* sourceName)
{
    // A null source counts as an absent value and also removes the target's property.
    const HValue* value = source ? source->GetProperty(sourceName) : nullptr;
    if (value && !value->IsEmpty())
        InterfaceOf<HTarget>(target)->SetProperty(targetName, *value);
    else
        target->RemoveProperty(targetName);
}

void AppendConditions(HObject* target, HDBConditionFormats* conditions)
{
    // The target's "Conditions" child is made only when the source has a condition list, so a
    // layout without conditions gets no empty one.
    if (conditions)
        conditions->AppendCopiesTo(*GetOrCreateListChild<HDBConditionFormats>(target, "Conditions"));
}

// A view's cell entry into a form view's entry.
void CopyViewFormatToForm(HObject* target, HObject* source)
{
    // Both layouts keep the field name's settings in a "FieldName" child, so these four are copied
    // child to child under the same names, unlike the cell settings further down.
    HObject* sourceName = source->GetObject("FieldName");
    HObject* targetName = target->GetObject("FieldName");
    for (const char* name : {"BgColor", "Size", "Color", "NoWrap"}) {
        const HValue* value = sourceName ? sourceName->GetProperty(name) : nullptr;
        if (value && !value->IsEmpty()) {
            // The child is made at the first value worth storing; a source without such values
            // leaves the target without a "FieldName".
            if (!targetName)
                targetName = GetChildObject(target, "FieldName", IFACE_TARGET, "Object");
            InterfaceOf<HTarget>(targetName)->SetProperty(name, *value);
        } else if (targetName) {
            targetName->RemoveProperty(name);
        }
    }
    CopyValue(target, "DateTimeType", source, "Type");
    struct Child {
        const char* name;
        std::initializer_list<const char*> properties;
    };
    // Flattens the view's children into the form entry's own properties: "Size" 3 in the view's
    // "Font" becomes "Size" 3 on the form entry itself. The "Width" and "Chop" of "Cell" are not
    // listed and so are not carried over.
    const Child children[] = {
        {"Cell", {"BgColor", "Align", "VAlign", "NoWrap"}},
        {"Font", {"Size", "Color"}},
        {"Style", {"Bold", "Italic", "Underline"}},
        {"Thumbnail", {"Thumbnail", "Width", "Height"}},
    };
    for (const Child& child : children) {
        HObject* from = source->GetObject(child.name);
        // A child missing in the source leaves the target's matching properties as they are, while
        // a property missing in a child that exists is removed from the target by CopyValue.
        if (!from)
            continue;
        for (const char* name : child.properties)
            CopyValue(target, name, from, name);
    }
}

// A form view's entry into a view's cell entry, through the view's setters.
void CopyFormFormatToView(HObject* target, HObject* source)
{
    // The source may be null when the form view has no entry for the item or field. Every read
    // then gives "" or 0, and the setters below run with those defaults.
    HObject* fieldName = source ? source->GetObject("FieldName") : nullptr;
    SetFieldNameFormat(target, TextOf(fieldName, "BgColor"), IntOf(fieldName, "Size"), TextOf(fieldName, "Color"),
                       IntOf(fieldName, "NoWrap"));
    // The first and last numbers are the cell's width and chop, which are not read from the form
    // entry; 0 is their default, so neither is stored.
    SetCellFormat(target, 0, TextOf(source, "BgColor"), TextOf(source, "Align"), TextOf(source, "VAlign"),
                  IntOf(source, "NoWrap"), 0);
    SetViewFont(target, IntOf(source, "Size"), TextOf(source, "Color"));
    SetViewStyle(target, IntOf(source, "Bold"), IntOf(source, "Italic"), IntOf(source, "Underline"));
    // This setter makes its child even for zeros: a form entry without thumbnail settings gives a
    // "Thumbnail" child holding "Thumbnail" 0 and no "Width" or "Height".
    SetThumbnailFormat(target, IntOf(source, "Thumbnail"), IntOf(source, "Width"), IntOf(source, "Height"));
    // The setter needs the flag, but nothing here reads it: "Type" lies on the entry itself, so
    // there is no child to drop.
    bool changed = false;
    SetOrRemoveChildProperty(target, nullptr, nullptr, "Type", TextOf(source, "DateTimeType"), changed);
}

HDBField* ExistingField(HObject* inner, const HValue* id)
{
    // A null value and id 0 both mean no field; otherwise the result is null when the field no
    // longer exists, and the callers skip it.
    const uint32_t fid = id ? id->GetDWord() : 0;
    return fid ? FindField(inner, fid) : nullptr;
}

// Runs fill on the layout just made; on a failure the layout goes again.
template <class Fill>
void FillOrRemove(HContainerList* list, HObject* made, Fill fill)
{
    // Catches every exception, not just the library's own, and throws the same one on, so the
    // caller sees the original error after the new layout is gone.
    try {
        fill();
    } catch (...) {
        list->Remove(made);
        throw;
    }
}

HObject* DesignInner(uint32_t did)
{
    RequireDesignRight(did);
    return GetDatabaseInner(did, 0);
}

} // namespace

uint32_t ConvertViewToFormView(uint32_t did, uint32_t viewID, const char* name)
{
    HObject* inner = DesignInner(did);
    // The view is found before the form view is made, so a wrong id throws with nothing to undo.
    // Id 0 stands for the database's default view, as RequireView resolves it.
    HDBView* view = RequireView(inner, viewID);
    const uint32_t id = CreateFormView(did, name);
    HDBFormView* form = RequireFormView(inner, id);
    FillOrRemove(FindFormViews(inner), form, [&] {
        // All flags are first written as 0, so that just the items found in the view's "RIs" end
        // as 1, whatever the new form view started with.
        for (const InfoItem& item : kInfoItems)
            form->SetProperty(item.formName, 0);
        HVector* shown = GetRIList(view);
        for (int32_t i = 0; i < shown->GetCount(); ++i) {
            const char* text = shown->GetAt(i)->GetText();
            for (const InfoItem& item : kInfoItems) {
                // A listed name that matches no table entry is passed over without an error.
                if (!text || StrICmp(text, item.viewName) != 0)
                    continue;
                form->SetProperty(item.formName, 1);
                // The form's entry is made only if the view has a format or conditions for the
                // item; the second call below finds the entry the first one made.
                if (HTarget* source = view->GetInfoFormat(item.kind))
                    CopyViewFormatToForm(form->GetOrCreateInfoFormat(item.kind), source);
                if (HDBConditionFormats* conditions = view->GetInfoFormatConditions(item.kind))
                    AppendConditions(form->GetOrCreateInfoFormat(item.kind), conditions);
            }
        }
        HVector* fids = GetFIDList(view);
        HVector* formFIDs = GetFIDList(form);
        for (int32_t i = 0; i < fids->GetCount(); ++i) {
            HDBField* field = ExistingField(inner, fids->GetAt(i));
            if (!field)
                continue;
            const HValue key = HValue().SetInt(static_cast<int32_t>(field->GetID()));
            // Removing before adding puts the field at the end, so the fields follow the view's
            // order even if the new form view already lists some of them. In an empty list, view
            // fields 5, 7, 5 end as 7, 5.
            formFIDs->RemoveEqual(key);
            formFIDs->Add(key);
            if (HTarget* source = view->FindFieldFormat(field))
                CopyViewFormatToForm(form->GetOrCreateFieldFormat(field), source);
            if (HDBConditionFormats* conditions = view->GetFieldFormatConditions(field))
                AppendConditions(form->GetOrCreateFieldFormat(field), conditions);
        }
        CopyAccess(form, view);
    });
    // Reached only when the filling succeeded; after a failure the exception leaves before this
    // stamp.
    TouchMTime(inner);
    return id;
}

uint32_t ConvertFormViewToView(uint32_t did, uint32_t formViewID, const char* name)
{
    HObject* inner = DesignInner(did);
    // As in the other direction, the source comes first: a missing form view throws before AddView
    // has made anything.
    HDBFormView* form = RequireFormView(inner, formViewID);
    const uint32_t id = AddView(did, name);
    HDBView* view = RequireView(inner, id);
    FillOrRemove(FindViews(inner), view, [&] {
        HVector* shown = GetRIList(view);
        for (const InfoItem& item : kInfoItems) {
            if (form->GetProperty(item.formName)->GetInt() == 0)
                continue;
            const HValue text = HValue().SetString(item.viewName);
            // Keeps an item from being listed twice if the new view already shows it.
            if (!shown->Contains(text))
                shown->Add(text);
            // The entry is named after the view's spelling, so the creator's format goes to
            // "FormatCreater". It is made even when the form view has no format for the item,
            // because the setters and conditions need a target.
            HTarget* target = GetNamedFormat(view, item.viewName);
            CopyFormFormatToView(target, form->GetInfoFormat(item.kind));
            AppendConditions(target, form->GetInfoFormatConditions(item.kind));
        }
        HVector* fids = GetFIDList(form);
        HVector* viewFIDs = GetFIDList(view);
        for (int32_t i = 0; i < fids->GetCount(); ++i) {
            HDBField* field = ExistingField(inner, fids->GetAt(i));
            if (!field)
                continue;
            viewFIDs->Add(HValue().SetInt(static_cast<int32_t>(field->GetID())));
            HTarget* target = view->GetFieldFormat(field);
            // FindFieldFormat may give null for a field without its own format;
            // CopyFormFormatToView then applies the defaults.
            CopyFormFormatToView(target, form->FindFieldFormat(field));
            AppendConditions(target, form->GetFieldFormatConditions(field));
        }
        CopyAccess(view, form);
    });
    TouchMTime(inner);
    return id;
}
