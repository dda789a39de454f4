// Building the column lists of the list pages and walking them.
#include "QVObject/db/viewers/HDBRecordTagViewers.h"

#include <cstring>
#include <new>

#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "QVObject/db/values/DBValueGetter.h"
#include "QVObject/db/viewers/HDBRecordValueViewerFactory.h"
#include "QVObject/db/views/HDBView.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HVector.h"

namespace {

// A null list holds nothing, and entries without text are passed over. The comparison is exact,
// case included.
bool ListHoldsName(HVector* list, const char* name)
{
    const int32_t count = list ? list->GetCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        const char* text = list->GetAt(i)->GetText();
        if (text && std::strcmp(text, name) == 0)
            return true;
    }
    return false;
}

} // namespace

HDBRecordValueViewer* MakeColumnValueViewer(HDBField* field, HDBView* view, bool checkReadable, int preview)
{
    HDBRecordValueViewerFactory& factory = GetDBRecordValueViewerFactory();
    // A readable field gets its real viewer whatever checkReadable says; the flag only decides
    // between dropping an unreadable column and keeping it empty.
    if (field->IsReadable())
        return factory.Create(field, view, preview);
    return checkReadable ? nullptr : factory.CreateEmpty();
}

std::vector<uint32_t> GetShownInfoKinds(HDBView* view)
{
    static const uint32_t kKinds[] = {HDBView::kRNumber, HDBView::kCTime, HDBView::kCreator, HDBView::kMTime,
                                      HDBView::kModifier};
    std::vector<uint32_t> kinds;
    HVector* list = view ? GetRIList(view) : nullptr;
    // The loop runs over the fixed kinds and not over the view's list, which gives the fixed order
    // and at most one column per kind, even if the list repeats a name. A null view gives no
    // kinds.
    for (uint32_t kind : kKinds) {
        if (ListHoldsName(list, GetRecordInfoName(kind)))
            kinds.push_back(kind);
    }
    return kinds;
}

std::vector<HDBField*> GetShownViewFields(HDBView* view)
{
    std::vector<HDBField*> fields;
    HObject* inner = view ? GetDatabaseInnerOf(view) : nullptr;
    HVector* list = view ? GetFIDList(view) : nullptr;
    // Without a database or a list the count is 0 and the result is empty. An ID that no longer
    // finds its field is skipped, while an ID listed twice gives two columns.
    const int32_t count = inner && list ? list->GetCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        if (HDBField* field = FindField(inner, list->GetAt(i)->GetDWord()))
            fields.push_back(field);
    }
    return fields;
}

void HDBRecordTagViewers::BuildFromFields(HObject* fields, bool checkReadable)
{
    Clear();
    AddFields(fields, checkReadable);
}

void HDBRecordTagViewers::Build(HDBView* view, bool checkReadable, int preview)
{
    Clear();
    AddViewColumns(view, checkReadable, preview);
}

void HDBRecordTagViewers::AddFields(HObject* fields, bool checkReadable)
{
    // Members that are not fields are skipped. There is no view here, so the columns are made with
    // a null view and preview 0.
    EveryCollectionMember(fields, [&](HObject* member) {
        if (auto* field = dynamic_cast<HDBField*>(member))
            AddFieldColumn(nullptr, field, checkReadable, 0);
    });
}

void HDBRecordTagViewers::AddViewColumns(HDBView* view, bool checkReadable, int preview)
{
    // Both Add calls are virtual: in a calendar collection they reach the overrides that leave out
    // the key column.
    for (uint32_t kind : GetShownInfoKinds(view))
        AddInfoColumn(view, kind);
    for (HDBField* field : GetShownViewFields(view))
        AddFieldColumn(view, field, checkReadable, preview);
}

void HDBRecordTagViewers::AddInfoColumn(HDBView* view, uint32_t kind)
{
    HDBRecordValueViewer* viewer = GetDBRecordValueViewerFactory().CreateForRecordInfo(kind, view);
    Append(Make<HDBRecordInfoTagViewer>(viewer, view, kind, CellBrowser()));
}

void HDBRecordTagViewers::AddFieldColumn(HDBView* view, HDBField* field, bool checkReadable, int preview)
{
    // A null viewer means the column is dropped, so the collection can hold fewer columns than the
    // view has fields.
    HDBRecordValueViewer* viewer = MakeColumnValueViewer(field, view, checkReadable, preview);
    if (!viewer)
        return;
    Append(Make<HDBRecordValueTagViewer>(viewer, view, field, CellBrowser()));
}

void HDBCalendarRecordTagViewers::Build(HDBView* view, bool checkReadable, int preview)
{
    Clear();
    // The collection outlives the request, so both keys are reset before the choice. Otherwise a
    // key left from the previous view would hide one of this view's columns.
    m_keyKind = 0;
    m_keyFieldID = 0;
    HDBRecordValueViewer* keyViewer = GetDBRecordValueViewerFactory().CreateCalendarKey(view);
    const HValue* key = view ? view->GetProperty("DateFID") : nullptr;
    HDBField* keyField = nullptr;
    // "DateFID" comes in three forms: empty or absent means kCTime, a text names a
    // record-information kind, and a number is a field ID. A field ID that finds nothing, or a
    // view without a database, falls back to kCTime as well.
    if (!key || key->IsEmpty()) {
        m_keyKind = HDBView::kCTime;
    } else if (const char* name = key->GetText()) {
        m_keyKind = static_cast<uint32_t>(GetDBRecordInfo().GetCode(name));
    } else {
        HObject* inner = GetDatabaseInnerOf(view);
        keyField = inner ? FindField(inner, key->GetDWord()) : nullptr;
        if (keyField)
            m_keyFieldID = keyField->GetID();
        else
            m_keyKind = HDBView::kCTime;
    }
    // Appended directly, since the overridden Add methods would reject the key column as a repeat.
    // The column keeps keyViewer in both cases, so the key date is written in the calendar's form.
    if (keyField)
        Append(Make<HDBRecordValueTagViewer>(keyViewer, view, keyField, CellBrowser()));
    else
        Append(Make<HDBRecordInfoTagViewer>(keyViewer, view, m_keyKind, CellBrowser()));
    // Has to follow the choice of the key, because the overrides compare with m_keyKind and
    // m_keyFieldID. If the key is kMTime and "RIs" also names it, the column appears once, in
    // front.
    AddViewColumns(view, checkReadable, preview);
}

void HDBCalendarRecordTagViewers::AddInfoColumn(HDBView* view, uint32_t kind)
{
    // When the key is a field, m_keyKind is 0, and the view's information columns are all let
    // through.
    if (kind != m_keyKind)
        HDBRecordTagViewers::AddInfoColumn(view, kind);
}

void HDBCalendarRecordTagViewers::AddFieldColumn(HDBView* view, HDBField* field, bool checkReadable, int preview)
{
    if (field->GetID() != m_keyFieldID)
        HDBRecordTagViewers::AddFieldColumn(view, field, checkReadable, preview);
}

HDBRecordTagViewers& GetDBRecordTagViewers()
{
    // Made on the first call and kept until the process ends. Columns of the last build stay in it
    // until the next Build or Clear, so pointers to them must not be held across a rebuild.
    static HDBRecordTagViewers viewers;
    return viewers;
}

HDBCalendarRecordTagViewers& GetDBCalendarRecordTagViewers()
{
    static HDBCalendarRecordTagViewers viewers;
    return viewers;
}
