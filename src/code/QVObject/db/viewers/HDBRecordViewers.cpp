// Building the record viewer lists of views, category views and relation
// lookups.
#include "QVObject/db/viewers/HDBRecordViewers.h"

#include <new>

#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/relations/DBRelations.h"
#include "QVObject/db/relations/HDBFieldRelation.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "QVObject/db/viewers/HDBRecordTagViewers.h"
#include "QVObject/db/viewers/HDBRecordValueViewerFactory.h"
#include "QVObject/db/views/HDBView.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "script/ScriptObjectSupport.h"

namespace {

// This number goes with HServerException, and the three below go with HQVException.
constexpr int kNotFound = 501;
constexpr int kCategoryNotReadable = 13751;
constexpr int kCategoryMissing = 13755;
constexpr int kCategoryNotField = 13756;

} // namespace

void HDBViewRecordViewers::Build(HDBView* view, bool checkReadable, int preview)
{
    // The collection is reused between requests, so without this the columns of the previous page
    // would stay in front of the new ones.
    RemoveAll();
    AddViewColumns(view, checkReadable, preview);
}

void HDBViewRecordViewers::AddViewColumns(HDBView* view, bool checkReadable, int preview)
{
    for (uint32_t kind : GetShownInfoKinds(view))
        AddInfoColumn(view, kind);
    // AddFieldColumn is virtual: the category class drops its grouping field there and can use
    // this loop unchanged.
    for (HDBField* field : GetShownViewFields(view))
        AddFieldColumn(view, field, checkReadable, preview);
}

void HDBViewRecordViewers::AddInfoColumn(HDBView* view, uint32_t kind)
{
    HDBRecordValueViewer* viewer = GetDBRecordValueViewerFactory().CreateForRecordInfo(kind, view);
    Add(Make<HDBViewRecordInfoViewer>(viewer, view, kind, CellBrowser()));
}

void HDBViewRecordViewers::AddTargetColumn(HDBView* view, HDBField* target, HDBField* lookup, bool checkReadable,
                                           int preview)
{
    // An unreadable lookup field removes the column, but only when checkReadable is set. An
    // unreadable target is handled by CreateChecked whatever the flag says: the column stays and
    // gets the empty viewer.
    if (checkReadable && !lookup->IsReadable())
        return;
    HDBRecordValueViewer* viewer = GetDBRecordValueViewerFactory().CreateChecked(target, lookup, view, preview);
    Add(Make<HDBViewFieldViewer>(viewer, view, target, CellBrowser()));
}

void HDBViewRecordViewers::AddFieldColumn(HDBView* view, HDBField* field, bool checkReadable, int preview)
{
    // A null viewer means that the field gets no column at all.
    if (HDBRecordValueViewer* viewer = MakeColumnValueViewer(field, view, checkReadable, preview))
        Add(Make<HDBViewFieldViewer>(viewer, view, field, CellBrowser()));
}

HObject* HDBCategoryViewRecordViewers::GetObject(const char* name)
{
    // The collection keeps ownership. The pointer is null before a successful Build and ends with
    // the next RemoveAll.
    return IsMethod(name, "CategoryViewer") ? m_categoryViewer.get() : nullptr;
}

// The checks run before any column is added, so an exception from them leaves the list empty. With
// "CategoryFID" 5 and view fields 3, 5 and 8, field 5 becomes the category viewer and the field
// columns are 3 and 8.
void HDBCategoryViewRecordViewers::Build(HDBView* view, bool checkReadable, int preview)
{
    RemoveAll();
    const HValue* key = view ? view->GetCategoryFID() : nullptr;
    if (!key || key->IsEmpty())
        HTHROW(HQVException, kCategoryMissing);
    if (key->GetText())
        HTHROW(HQVException, kCategoryNotField);
    HObject* inner = GetDatabaseInnerOf(view);
    HDBField* field = inner ? FindField(inner, key->GetDWord()) : nullptr;
    if (!field)
        HTHROW(HQVException, kCategoryMissing);
    SetCategoryField(view, field, preview);
    // Must be set before AddViewColumns, because AddFieldColumn compares against it. Left at 0, it
    // would let the grouping field appear again as a column.
    m_categoryFieldID = field->GetID();
    AddViewColumns(view, checkReadable, preview);
}

void HDBCategoryViewRecordViewers::AddFieldColumn(HDBView* view, HDBField* field, bool checkReadable, int preview)
{
    if (field->GetID() != m_categoryFieldID)
        HDBViewRecordViewers::AddFieldColumn(view, field, checkReadable, preview);
}

void HDBCategoryViewRecordViewers::SetCategoryField(HDBView* view, HDBField* field, int preview)
{
    // Create leaves the readability of a field that is not a lookup to its caller, so it is
    // checked here first.
    if (!field->IsReadable())
        HTHROW(HQVException, kCategoryNotReadable);
    // Create and not CreateChecked, so that a view grouped by a lookup field shows the looked-up
    // field's value format.
    HDBRecordValueViewer* viewer = GetDBRecordValueViewerFactory().Create(field, view, preview);
    // The nothrow form returns null when memory for the object runs out, which is then reported as
    // HToolsException like other viewers that cannot be made.
    auto* made = new (std::nothrow) HDBViewFieldViewer(viewer, view, field, CellBrowser());
    if (!made)
        HTHROW(HToolsException, 2);
    m_categoryViewer.reset(made);
}

// Clears the category viewer and its number along with the columns, so a Build that fails
// afterwards shows nothing of the previous view.
void HDBCategoryViewRecordViewers::RemoveAll()
{
    HDBViewRecordViewers::RemoveAll();
    m_categoryViewer.reset();
    m_categoryFieldID = 0;
}

void HDBRelationRecordViewers::BuildForRelation(uint32_t relatedDID, uint32_t sourceDID, uint32_t relationID,
                                                bool checkReadable)
{
    RemoveAll();
    AddRelationColumns(relatedDID, sourceDID, relationID, checkReadable);
}

// The relation belongs to the source database, while its "RFID" names a field of the related one.
// Both databases are therefore needed, and the key column comes before the lookup targets.
void HDBRelationRecordViewers::AddRelationColumns(uint32_t relatedDID, uint32_t sourceDID, uint32_t relationID,
                                                  bool checkReadable)
{
    HObject* source = GetDatabaseInner(sourceDID, 1);
    HDBFieldRelation* relation = FindFieldRelation(source, relationID);
    if (!relation)
        HTHROW(HServerException, kNotFound);
    HObject* related = GetDatabaseInner(relatedDID, 1);
    HDBField* key = related ? FindField(related, relation->GetProperty("RFID")->GetDWord()) : nullptr;
    if (!key)
        HTHROW(HServerException, kNotFound);
    AddFieldColumn(nullptr, key, checkReadable, 0);
    EveryCollectionMember(relation->GetRelation("LookupFields"), [&](HObject* member) {
        // Unreadable members are skipped even when checkReadable is false. The flag adds the check
        // in AddTargetColumn.
        if (!member || !IsObjectReadable(member))
            return;
        HDBField* lookup = FindField(source, member->GetID());
        // A lookup whose target is gone is left out quietly, whereas a missing key field throws.
        // Three readable lookup fields, one of them without a target, give the key column and two
        // more.
        HDBField* target = lookup ? FindLookedUpField(lookup) : nullptr;
        if (target)
            AddTargetColumn(nullptr, target, lookup, checkReadable, 0);
    });
}

// The three functions from here on return separate objects, so building one list does not clear
// another.
HDBViewRecordViewers& GetDBViewRecordViewers()
{
    static HDBViewRecordViewers viewers;
    return viewers;
}

HDBCategoryViewRecordViewers& GetDBCategoryViewRecordViewers()
{
    static HDBCategoryViewRecordViewers viewers;
    return viewers;
}

// Filled through BuildForRelation, since Build does nothing in this class.
HDBRelationRecordViewers& GetDBRelationRecordViewers()
{
    static HDBRelationRecordViewers viewers;
    return viewers;
}
