// The view operations of the design pages (see DBViewSettings.h).
#include "QVObject/db/views/DBViewSettings.h"

#include <cstring>

#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "QVObject/db/values/DBValueLists.h"
#include "QVObject/db/views/DBViewCellFormats.h"
#include "QVObject/db/views/HDBView.h"
#include "TXTools/process/HException.h"
#include "objects/model/HVector.h"
#include "objects/model/InputParsing.h"

namespace {

// Carries out the design changes to a database's views and to the lists of columns they show. The
// operations that change a view share one path: DesignInner checks the right and fetches the inner
// object, the view is found, the change is made and TouchMTime stamps the inner. An exception on
// the way leaves before the stamp. ColumnList and GetFormatOwner read a column value alike: a
// number leads to a field, a text to a record-information item. The two category queries only read
// and ask for no design right.
constexpr int kWrongValue = 101;
constexpr int kNotFound = 501;
constexpr int kDuplicateViewName = 13750;

// The inner of a database whose design the user may change, stamped.
HObject* DesignInner(uint32_t did)
{
    // The right is checked before the database is opened for the change. Stamping is left to the
    // callers, which call TouchMTime once their change is made.
    RequireDesignRight(did);
    HObject* inner = GetDatabaseInner(did, 0);
    return inner;
}

void CheckViewName(HObject* views, const char* name, uint32_t excludeID)
{
    CheckUTF8Input(name ? name : "");
    EveryCollectionMember(views, [&](HObject* member) {
        // Leaves out the view being renamed, so that giving it its present name again is no clash.
        // AddView passes 0 because it has no view to leave out.
        if (member->GetID() == excludeID)
            return;
        const char* other = member->GetProperty("Name")->GetText();
        // The comparison is exact, so "List" and "list" may stand side by side. A view without a
        // name counts as "", and so clashes with an empty new name.
        if (std::strcmp(other ? other : "", name ? name : "") == 0)
            HTHROW(HQVException, kDuplicateViewName);
    });
}

bool IsNumber(const HValue& value)
{
    return value.GetTag() == HValue::kInteger || value.GetTag() == HValue::kReal;
}

HValue FieldKey(uint32_t fid)
{
    // List entries are compared as values, so field ids are brought to one integer form: a column
    // given as the real number 12.0 finds the entry 12.
    return HValue().SetInt(static_cast<int32_t>(fid));
}

// The list a column belongs in: "FIDs" for a field id, "RIs" for a name;
// null for an empty or other value.
HVector* ColumnList(HDBView* view, const HValue& column, HValue& key)
{
    if (IsNumber(column)) {
        key = FieldKey(column.GetDWord());
        return GetFIDList(view);
    }
    const char* name = column.GetText();
    // On null the key is left unset, so callers must test the list before using the key.
    if (!name || !*name)
        return nullptr;
    key = column;
    return GetRIList(view);
}

} // namespace

HDBView* RequireView(HObject* inner, uint32_t viewID)
{
    // Id 0 asks for the default view, whose id the inner keeps in "VID"; without a default it
    // fails like an unknown id.
    if (viewID == 0) {
        viewID = inner ? inner->GetProperty("VID")->GetDWord() : 0;
        if (viewID == 0)
            HTHROW(HServerException, kNotFound);
    }
    HDBViews* views = FindViews(inner);
    HDBView* view = views ? views->GetView(viewID) : nullptr;
    if (!view)
        HTHROW(HServerException, kNotFound);
    return view;
}

uint32_t AddView(uint32_t did, const char* name)
{
    HObject* inner = DesignInner(did);
    HDBViews* views = GetOrCreateViews(inner);
    // Checked before NewView, so a refused name leaves no unnamed view behind.
    CheckViewName(views, name, 0);
    HDBView* view = views->NewView();
    view->SetProperty("Name", name ? name : "");
    view->SetProperty("ViewIcon", 1);
    TouchMTime(inner);
    return view->GetID();
}

uint32_t CopyView(uint32_t did, uint32_t viewID)
{
    // Here 0 does not mean the default view: nothing is copied, and 0 is returned before the right
    // is even checked.
    if (viewID == 0)
        return 0;
    HObject* inner = DesignInner(did);
    HDBViews* views = GetOrCreateViews(inner);
    HObject* member = views->GetByID(viewID);
    auto* source = dynamic_cast<HDBView*>(member);
    // Two failures are told apart: an id that no member has gives 501, a member that is not a view
    // gives 101.
    if (!source)
        HTHROW(HServerException, member ? kWrongValue : kNotFound);
    HDBView* copy = views->NewView();
    source->CopyTo(*copy, views);
    TouchMTime(inner);
    return copy->GetID();
}

void DeleteView(uint32_t did, uint32_t viewID)
{
    HObject* inner = DesignInner(did);
    HDBView* view = RequireView(inner, viewID);
    // Taken before the view is removed, as the pointer must not be used afterwards. The argument
    // cannot serve instead, since it may be 0 for the default view.
    const uint32_t id = view->GetID();
    FindViews(inner)->Remove(view);
    // A default pointing at the removed view would make every later call with id 0 fail to find
    // it, so it is cleared along with the view.
    if (inner->GetProperty("VID")->GetDWord() == id)
        inner->RemoveProperty("VID");
    TouchMTime(inner);
}

void SetViewName(uint32_t did, uint32_t viewID, const char* name)
{
    HObject* inner = DesignInner(did);
    HDBView* view = RequireView(inner, viewID);
    // The view's own id is passed because viewID may be 0, which would leave the view in the
    // comparison with itself.
    CheckViewName(FindViews(inner), name, view->GetID());
    view->SetProperty("Name", name ? name : "");
    TouchMTime(inner);
}

void AddViewField(uint32_t did, uint32_t viewID, const HValue& column)
{
    HObject* inner = DesignInner(did);
    HDBView* view = RequireView(inner, viewID);
    HValue key;
    HVector* list = ColumnList(view, column, key);
    // A column already shown keeps its place and is not added twice. An empty column value gives
    // no list and changes nothing, though the stamp below is still set.
    if (list && !list->Contains(key))
        list->Add(key);
    TouchMTime(inner);
}

void RemoveViewField(uint32_t did, uint32_t viewID, const HValue& column)
{
    HObject* inner = DesignInner(did);
    HDBView* view = RequireView(inner, viewID);
    HValue key;
    // Takes the column off the list only; its format entry is not touched here.
    if (HVector* list = ColumnList(view, column, key))
        list->RemoveEqual(key);
    TouchMTime(inner);
}

void MoveViewFieldToBottom(uint32_t did, uint32_t viewID, uint32_t fid)
{
    HObject* inner = DesignInner(did);
    // Works on the field list alone, so record-information items cannot be moved this way.
    MoveListItemToBottom(dynamic_cast<HObject*>(GetFIDList(RequireView(inner, viewID))), FieldKey(fid));
    TouchMTime(inner);
}

void SetAllView(uint32_t did, int32_t inlineEdit)
{
    HObject* inner = DesignInner(did);
    auto* allView = dynamic_cast<HObject*>(GetChildObject(inner, "AllView", IFACE_TARGET, HDBView::kClassName));
    // The cast fails if "AllView" cannot be had as an object, and the call then ends before the
    // setting is written.
    if (!allView)
        HTHROW(HServerException, kWrongValue);
    allView->SetProperty("InlineEdit", inlineEdit);
    TouchMTime(inner);
}

bool IsEnableCategoryField(uint32_t did, uint32_t fid)
{
    HDBField* field = FindField(GetDatabaseInner(did, 0), fid);
    return field && IsCategoryFieldType(field);
}

bool ExistEnableCategoryField(uint32_t did)
{
    bool found = false;
    // The walk goes on after a hit; found is only ever set to true, so later members cannot undo
    // it.
    EveryCollectionMember(GetDatabaseInner(did, 0)->GetObject("Fields"), [&](HObject* member) {
        if (auto* field = dynamic_cast<HDBField*>(member); field && IsCategoryFieldType(field))
            found = true;
    });
    return found;
}

HTarget* GetFormatOwner(HDBView* view, const HValue& column)
{
    // Real numbers count as field ids too, just as in ColumnList, so a column's format and its
    // list entry are found by the same id.
    if (IsNumber(column))
        return view->GetFieldFormatByID(column.GetDWord());
    if (const char* name = column.GetText())
        return GetNamedFormat(view, name);
    // Reached by a value that is neither a number nor has a text, such as an empty one.
    HTHROW(HServerException, kWrongValue);
}
