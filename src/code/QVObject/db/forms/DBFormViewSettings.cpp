// The form-view operations of the design pages (see DBFormViewSettings.h).
// Each one works out what it will write and refuses before writing.
#include "QVObject/db/forms/DBFormViewSettings.h"

#include <algorithm>
#include <cstring>

#include <strings.h>

#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBNames.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "QVObject/db/values/DBValueLists.h"
#include "TXTools/process/HException.h"
#include "objects/model/HVector.h"
#include "objects/model/InputParsing.h"
#include "objects/model/SharedValues.h"

namespace {

constexpr int kNotFound = 501;
constexpr int kDuplicateName = 13850;
constexpr int kRequiredField = 13851;
// The spelling under which the items are stored. A new form view gets all of them, and InfoName
// maps names from outside onto them.
constexpr const char* kInfoNames[] = {"RNumber", "CTime", "Creator", "MTime", "Modifier"};

// The right is tested before the database is opened, and the design operations below start here,
// so a user without it is refused before anything is written.
HObject* DesignInner(uint32_t did)
{
    RequireDesignRight(did);
    HObject* inner = GetDatabaseInner(did, 0);
    return inner;
}

// Ids enter the lists and are looked up in them in this one form, so that Contains and RemoveEqual
// compare values of the same kind.
HValue Key(uint32_t id)
{
    return HValue().SetInt(static_cast<int32_t>(id));
}

std::vector<uint32_t> IDsOf(HVector* list)
{
    std::vector<uint32_t> ids;
    for (int32_t i = 0; list && i < list->GetCount(); ++i)
        ids.push_back(list->GetAt(i)->GetDWord());
    return ids;
}

bool Holds(const std::vector<uint32_t>& ids, uint32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

template <class Visit>
void EveryField(HObject* inner, Visit visit)
{
    EveryCollectionMember(inner->GetObject("Fields"), [&](HObject* member) {
        if (auto* field = dynamic_cast<HDBField*>(member))
            visit(field);
    });
}

// HQVException 13851 when a required field of the database is not listed.
void RequireNecessaryFields(HObject* inner, const std::vector<uint32_t>& fids)
{
    EveryField(inner, [&](HDBField* field) {
        if (field->IsNecessary() && !Holds(fids, field->GetID()))
            HTHROW(HQVException, kRequiredField);
    });
}

// Hands back the stored spelling, so "rnumber" leads to the property "RNumber". Null or an unknown
// name gives null, which the callers skip without an error.
const char* InfoName(const char* name)
{
    for (const char* known : kInfoNames)
        if (name && strcasecmp(known, name) == 0)
            return known;
    return nullptr;
}

HDBFormView* DesignFormView(uint32_t did, uint32_t formViewID, HObject** innerOut)
{
    HObject* inner = DesignInner(did);
    *innerOut = inner;
    return RequireFormView(inner, formViewID);
}

bool IsDivider(HObject* formView, uint32_t id)
{
    HObject* dividers = formView ? formView->GetObject("Dividers") : nullptr;
    HCollection* collection = InterfaceOf<HCollection>(dividers);
    return collection && collection->GetByID(id);
}

} // namespace

HDBFormView* RequireFormView(HObject* inner, uint32_t formViewID)
{
    HDBFormViews* formViews = FindFormViews(inner);
    HDBFormView* formView = formViews ? formViews->GetFormView(formViewID) : nullptr;
    if (!formView)
        HTHROW(HServerException, kNotFound);
    return formView;
}

uint32_t CreateFormView(uint32_t did, const char* name)
{
    HObject* inner = DesignInner(did);
    // The name is checked before the form view is made, so a malformed or duplicate name leaves no
    // unnamed form view behind.
    CheckUTF8Input(name ? name : "");
    HDBFormViews* formViews = GetOrCreateFormViews(inner);
    CheckUniqueChildName(formViews, name ? name : "", kDuplicateName, 0);
    HDBFormView* formView = formViews->NewFormView();
    formView->SetProperty("Name", name ? name : "");
    for (const char* item : kInfoNames)
        formView->SetProperty(item, GetTrueValue());
    // Required fields are listed from the start, because the operations that change the list
    // refuse to leave them out.
    HVector* fids = GetFIDList(formView);
    EveryField(inner, [&](HDBField* field) {
        if (field->IsNecessary())
            fids->Add(Key(field->GetID()));
    });
    GetApposeFIDList(formView);
    TouchMTime(inner);
    return formView->GetID();
}

uint32_t CopyFormView(uint32_t did, uint32_t formViewID)
{
    if (formViewID == 0)
        return 0;
    HObject* inner = nullptr;
    HDBFormView* source = DesignFormView(did, formViewID, &inner);
    // Cannot be null here: DesignFormView has just found the source in this same list, or has
    // thrown.
    HDBFormViews* formViews = FindFormViews(inner);
    HDBFormView* copy = formViews->NewFormView();
    source->CopyWithUniqueName(*copy, formViews);
    TouchMTime(inner);
    return copy->GetID();
}

void DeleteFormView(uint32_t did, uint32_t formViewID)
{
    HObject* inner = nullptr;
    HDBFormView* formView = DesignFormView(did, formViewID, &inner);
    // Read before Remove, after which the form view may no longer be used.
    const uint32_t id = formView->GetID();
    FindFormViews(inner)->Remove(formView);
    // FVID names the form view used when a caller passes 0. Left pointing at the removed one, it
    // would make each such call end in 501.
    if (inner->GetProperty("FVID")->GetDWord() == id)
        inner->RemoveProperty("FVID");
    TouchMTime(inner);
}

void SetFormViewName(uint32_t did, uint32_t formViewID, const char* name)
{
    if (formViewID == 0)
        return;
    HObject* inner = nullptr;
    HDBFormView* formView = DesignFormView(did, formViewID, &inner);
    CheckUTF8Input(name ? name : "");
    const char* old = formView->GetProperty("Name")->GetText();
    // An unchanged name skips SetName; null and an empty text count as the same name. The
    // modification time is touched in either case.
    if (std::strcmp(old ? old : "", name ? name : "") != 0)
        formView->SetName(name, FindFormViews(inner));
    TouchMTime(inner);
}

void AddFormViewField(uint32_t did, uint32_t formViewID, const std::vector<uint32_t>& fids)
{
    if (formViewID == 0)
        return;
    HObject* inner = nullptr;
    HDBFormView* formView = DesignFormView(did, formViewID, &inner);
    const bool rowLayout = formView->GetProperty("Layout")->GetInt() != 0;
    // In a row layout the whole batch is tested before the first write: with {7, 99} and no field
    // 99, neither is added. A 0 is no error, it is skipped below.
    if (rowLayout)
        for (uint32_t fid : fids)
            if (fid != 0 && !FindField(inner, fid))
                HTHROW(HServerException, kNotFound);
    HVector* list = GetFIDList(formView);
    for (uint32_t fid : fids) {
        // The list is asked again for each id, so a repeat within the batch is caught too: {5, 5}
        // adds 5 once. A field already listed also keeps its name format untouched.
        if (fid == 0 || list->Contains(Key(fid)))
            continue;
        list->Add(Key(fid));
        if (rowLayout)
            HDBFormView::GetFieldNameFormat(formView->GetOrCreateFieldFormatByID(fid))
                ->SetProperty("NoWrap", GetTrueValue());
    }
    TouchMTime(inner);
}

void RemoveFormViewField(uint32_t did, uint32_t formViewID, const std::vector<uint32_t>& fids)
{
    HObject* inner = nullptr;
    HDBFormView* formView = DesignFormView(did, formViewID, &inner);
    // One required field refuses the whole batch, and this pass runs first so that nothing has
    // been removed by then.
    for (uint32_t fid : fids)
        if (HDBField* field = FindField(inner, fid); field && field->IsNecessary())
            HTHROW(HQVException, kRequiredField);
    for (uint32_t fid : fids) {
        // Ids that are no field, such as those of dividers, are passed over and stay in the list.
        if (!FindField(inner, fid))
            continue;
        GetFIDList(formView)->RemoveEqual(Key(fid));
        // The field leaves the appose list as well, since that list refers to positions among the
        // shown items.
        GetApposeFIDList(formView)->RemoveEqual(Key(fid));
    }
    TouchMTime(inner);
}

void MoveFormViewFieldsToBottom(uint32_t did, uint32_t formViewID, const std::vector<uint32_t>& fids)
{
    HObject* inner = nullptr;
    HDBFormView* formView = DesignFormView(did, formViewID, &inner);
    auto* list = dynamic_cast<HObject*>(GetFIDList(formView));
    // Moved one after the other, so the given order becomes the order at the bottom: 1, 2, 3, 4
    // with {2, 1} ends as 3, 4, 2, 1.
    for (uint32_t fid : fids)
        if (fid != 0)
            MoveListItemToBottom(list, Key(fid));
    TouchMTime(inner);
}

// Replaces the whole list. The text "d" asks for a new divider, any other text is stored as it
// stands, a number other than 0 is the id of a field or an existing divider, and 0 is dropped.
void SetFormViewFields(uint32_t did, uint32_t formViewID, const std::vector<HValue>& items)
{
    HObject* inner = nullptr;
    HDBFormView* formView = DesignFormView(did, formViewID, &inner);
    const auto isNewDivider = [](const HValue& item) {
        const char* text = item.GetText();
        return text && std::strcmp(text, "d") == 0;
    };
    // The ids that stay, fields and dividers together. It serves both the test for required fields
    // and the choice of dividers to drop.
    std::vector<uint32_t> named;
    for (const HValue& item : items)
        if (!isNewDivider(item) && item.GetDWord() != 0)
            named.push_back(item.GetDWord());
    RequireNecessaryFields(inner, named);

    HDBDividers* dividers = formView->GetDividers();
    // Collected first and removed afterwards, so that the divider list does not change during its
    // own walk.
    std::vector<uint32_t> dropped;
    EveryCollectionMember(dividers, [&](HObject* divider) {
        if (divider->GetID() != 0 && !Holds(named, divider->GetID()))
            dropped.push_back(divider->GetID());
    });
    for (uint32_t id : dropped)
        dividers->RemoveByID(id);
    HVector* list = GetFIDList(formView);
    list->RemoveAll();
    for (const HValue& item : items) {
        // This test has to come before the one for strings, since "d" is a string too and would
        // otherwise be stored as text. Dividers made here are not in danger of the removal above,
        // which is already over. {4, "d", 9} gives 4, the new divider's id, 9.
        if (isNewDivider(item))
            list->Add(Key(formView->NewDivider(dividers)->GetID()));
        else if (item.GetTag() == HValue::kString)
            list->Add(item);
        else if (item.GetDWord() != 0)
            list->Add(Key(item.GetDWord()));
    }
    TouchMTime(inner);
}

// Only switches items on; those not named keep their state. Switching off is left to
// RemoveFormViewInfoFields, which removes the property instead of storing false.
void ModifyFormViewInfoFields(uint32_t did, uint32_t formViewID, const std::vector<const char*>& names)
{
    HObject* inner = nullptr;
    HDBFormView* formView = DesignFormView(did, formViewID, &inner);
    for (const char* name : names)
        if (const char* item = InfoName(name))
            formView->SetProperty(item, GetTrueValue());
    TouchMTime(inner);
}

void RemoveFormViewInfoFields(uint32_t did, uint32_t formViewID, const std::vector<const char*>& names)
{
    HObject* inner = nullptr;
    HDBFormView* formView = DesignFormView(did, formViewID, &inner);
    for (const char* name : names)
        if (const char* item = InfoName(name))
            formView->RemoveProperty(item);
    TouchMTime(inner);
}

// An apposed field stands in the same row as the item before it, so it must be shown, must not be
// first, and both it and its predecessor must be fields. With 3, a divider, 5, 6 shown and {3, 5,
// 6} asked for, only 6 is taken: 3 is first and 5 follows a divider.
void SetFormViewApposeFields(uint32_t did, uint32_t formViewID, const std::vector<uint32_t>& ids)
{
    HObject* inner = nullptr;
    HDBFormView* formView = DesignFormView(did, formViewID, &inner);
    const std::vector<uint32_t> shown = IDsOf(GetFIDList(formView));
    HVector* appose = GetApposeFIDList(formView);
    appose->RemoveAll();
    for (uint32_t id : ids) {
        const auto at = std::find(shown.begin(), shown.end(), id);
        // The test for the first position also protects the step back to the predecessor below.
        if (at == shown.end() || at == shown.begin() || appose->Contains(Key(id)))
            continue;
        if (FindField(inner, id) && FindField(inner, *(at - 1)))
            appose->Add(Key(id));
    }
    TouchMTime(inner);
}

// An id of 0 falls back to the database's FVID, and when that is 0 too, the fields are given in
// their own order without any form view.
std::vector<uint32_t> GetShownFormViewItems(HObject* inner, uint32_t formViewID, bool all)
{
    if (formViewID == 0)
        formViewID = inner->GetProperty("FVID")->GetDWord();
    if (formViewID == 0)
        return GetShownFieldIDs(inner, all);
    std::vector<uint32_t> items;
    HDBFormView* formView = RequireFormView(inner, formViewID);
    for (uint32_t id : IDsOf(GetFIDList(formView))) {
        // An unreadable field is left out unless all are wanted, and a divider is kept without a
        // right test. An id that is neither, for instance of a field since deleted, drops out
        // silently.
        if (HDBField* field = FindField(inner, id)) {
            if (all || IsObjectReadable(field))
                items.push_back(id);
        } else if (IsDivider(formView, id)) {
            items.push_back(id);
        }
    }
    return items;
}

std::vector<uint32_t> GetShownFieldIDs(HObject* inner, bool all)
{
    std::vector<uint32_t> ids;
    EveryField(inner, [&](HDBField* field) {
        if (all || IsObjectReadable(field))
            ids.push_back(field->GetID());
    });
    return ids;
}

bool IsRightmostFormViewField(uint32_t did, uint32_t fid, uint32_t formViewID, bool all)
{
    HObject* inner = GetDatabaseInner(did, 0);
    // Resolved in the same way as inside GetShownFormViewItems, so that the items and the appose
    // list come from the same form view.
    const uint32_t shownID = formViewID ? formViewID : inner->GetProperty("FVID")->GetDWord();
    const std::vector<uint32_t> items = GetShownFormViewItems(inner, formViewID, all);
    if (shownID == 0)
        return std::any_of(items.begin(), items.end(), [fid](uint32_t id) { return id != fid; });
    const auto at = std::find(items.begin(), items.end(), fid);
    if (at == items.end())
        HTHROW(HServerException, kNotFound);
    if (at + 1 == items.end())
        return true;
    // A field ends its row when the next shown item is not apposed. With items 3, 5, 6 and 5
    // apposed, 3 is not rightmost, 5 is because 6 starts a new row, and 6 is as the last item.
    return !GetApposeFIDList(RequireFormView(inner, shownID))->Contains(Key(*(at + 1)));
}

int32_t GetFormViewMaxCellSize(uint32_t did, uint32_t formViewID)
{
    HObject* inner = GetDatabaseInner(did, 0);
    const uint32_t shownID = formViewID ? formViewID : inner->GetProperty("FVID")->GetDWord();
    const std::vector<uint32_t> items = GetShownFormViewItems(inner, formViewID, false);
    if (shownID == 0)
        return items.empty() ? 0 : 2;
    HVector* appose = GetApposeFIDList(RequireFormView(inner, shownID));
    int32_t widest = 0, row = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        // Each item takes two cells, and an apposed one continues the row. Items 3, 5, 6, 7 with 5
        // and 6 apposed give 2, 4, 6, 2, so the result is 6. The first item starts a row even when
        // apposed, as the field before it may have been left out as unreadable.
        row = i > 0 && appose->Contains(Key(items[i])) ? row + 2 : 2;
        widest = std::max(widest, row);
    }
    return widest;
}
