// The class names, condition formats, wrapping and relation links of the
// list columns.
#include "QVObject/db/viewers/DBListColumn.h"

#include <cstdio>

#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/formats/HDBConditionFormats.h"
#include "QVObject/db/relations/DBRelationLinkHtml.h"
#include "QVObject/db/relations/DBRelations.h"
#include "QVObject/db/relations/HDBFieldRelation.h"
#include "QVObject/db/styles/HDBCSSClassName.h"
#include "QVObject/db/values/DBValueGetter.h"
#include "QVObject/db/viewers/HDBRecordValueViewer.h"
#include "QVObject/db/viewers/HDBRecordValueViewerFactory.h"
#include "QVObject/db/views/HDBView.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "script/HScriptHost.h"
#include "script/HtmlOutput.h"
#include "script/ScriptNames.h"
#include "script/ScriptObjectSupport.h"
#include "script/ScriptOutput.h"

namespace {

int32_t CellIntOf(HObject* object, const char* name)
{
    // A missing object, a missing property and a stored 0 all read as 0, so callers cannot tell
    // them apart.
    const HValue* value = object ? object->GetProperty(name) : nullptr;
    return value ? value->GetInt() : 0;
}

bool IsTimeCalcType(int32_t type)
{
    return type == HDBFieldDefs::kTimeCalc || type == HDBFieldDefs::kCurTimeCalc;
}

bool IsNoWrapType(int32_t type)
{
    // Takes the type from GetShownFieldType, so a relation column is judged by the field it looks
    // up.
    switch (type) {
    case HDBFieldDefs::kNumber:
    case HDBFieldDefs::kDate:
    case HDBFieldDefs::kTime:
    case HDBFieldDefs::kDateTime:
    case HDBFieldDefs::kImage:
    case HDBFieldDefs::kCalc:
        return true;
    default:
        return false;
    }
}

bool IsTeleTypeType(int32_t type)
{
    return type == HDBFieldDefs::kString || type == HDBFieldDefs::kText;
}

// Record numbers, creation and modification times never wrap; creator and
// modifier names are the ones set in tt.
bool IsNoWrapInfo(uint32_t kind)
{
    return kind == HDBView::kRNumber || kind == HDBView::kCTime || kind == HDBView::kMTime;
}

bool IsTeleTypeInfo(uint32_t kind)
{
    return kind == HDBView::kCreator || kind == HDBView::kModifier;
}

} // namespace

namespace {

HDBCellBrowserSource g_cellBrowserSource = nullptr;

} // namespace

void SetDBCellBrowserSource(HDBCellBrowserSource source)
{
    g_cellBrowserSource = source;
}

HDBCellBrowser GetRequestCellBrowser()
{
    // With no source set, the browser is a default-made HDBCellBrowser.
    return g_cellBrowserSource ? g_cellBrowserSource() : HDBCellBrowser{};
}

bool IsCellNoWrap(const HDBCellBrowser& browser, bool noWrapType, HTarget* entry)
{
    // The browser decides first: with neither flag set, even a number column is left to wrap.
    if (!browser.ns4OrLater && !browser.msie5OrLater)
        return false;
    if (noWrapType)
        return true;
    // Asked only for types that may wrap, so the entry's "NoWrap" can add the setting to a column
    // but cannot take it from a number or date column.
    return entry && CellIntOf(entry->GetObject("Cell"), "NoWrap") != 0;
}

bool IsCellTeleType(const HDBCellBrowser& browser, bool teleTypeType)
{
    return browser.mac && browser.ns4OrLater && teleTypeType;
}

int32_t GetShownFieldType(HDBField* field)
{
    int32_t type = field->GetType();
    if (type == HDBFieldDefs::kRelation) {
        // From here on field is the looked-up field, so a time calculation behind a relation gets
        // its result type from that field. Only one step is followed: a looked-up field that is
        // itself a relation keeps the relation type.
        field = FindLookedUpField(field);
        if (!field)
            return -1;
        type = field->GetType();
    }
    return IsTimeCalcType(type) ? GetTimeCalcResultTypeOf(field) : type;
}

HDBConditionFormat* FindMatchingCondition(HDBConditionFormats* conditions, HObject* record)
{
    HCollection* collection = InterfaceOf<HCollection>(conditions);
    if (!collection)
        return nullptr;
    for (HIterator* members = collection->GetIterator(); members->HasNext();) {
        auto* condition = dynamic_cast<HDBConditionFormat*>(members->GetNext());
        // The first match wins, so the order of the collection ranks the conditions. Members of
        // another class are passed over.
        if (condition && condition->Match(record))
            return condition;
    }
    return nullptr;
}

std::string MakeCellID(const char* columnClass, HObject* record)
{
    const HValue* number = record ? record->GetProperty("RNumber") : nullptr;
    char digits[24];
    std::snprintf(digits, sizeof digits, "-%lu", static_cast<unsigned long>(number ? number->GetDWord() : 0));
    // Column class "c5" and record number 12 give "c5-12"; without a record or number the end is
    // "-0".
    return std::string(columnClass ? columnClass : "") + digits;
}

const char* GetRecordInfoName(uint32_t kind)
{
    static const char* const kNames[] = {"RNumber", "CTime", "Creater", "MTime", "Modifier", "LRCTime"};
    // Kinds count from 1, so kind 2 reads kNames[1], "CTime"; 0 and anything above 6 give null.
    // The names serve as field IDs of the information columns and must keep their spelling.
    return kind >= 1 && kind <= 6 ? kNames[kind - 1] : nullptr;
}

std::vector<HDBFieldRelation*> CollectRequestShownRelations(HDBField* field)
{
    std::vector<HDBFieldRelation*> relations;
    const HProperty* did = GetScriptHost().GetRequestParameters().Find("DID");
    // Without a "DID" parameter or a field the list stays empty, and WriteRelationLinksAfterValue
    // then writes nothing.
    if (did && field)
        CollectShownRelations(did->GetValue().GetDWord(), field, false, relations);
    return relations;
}

void WriteRelationLinksAfterValue(const std::vector<HDBFieldRelation*>& relations, bool emptyValue, HObject* record)
{
    // All tests come before the line break, so a cell without links gets no empty second line.
    // Past this point record is used without a test and must not be null.
    if (relations.empty() || emptyValue || LookupValue("LookupLinkPage").GetInt() == 0)
        return;
    const HProperty* did = GetScriptHost().GetRequestParameters().Find("DID");
    const uint32_t databaseID = did ? did->GetValue().GetDWord() : 0;
    const HValue* number = record->GetProperty("RNumber");
    WriteOutput("<br>\n");
    for (HDBFieldRelation* relation : relations) {
        WriteRelationLinkHtml(databaseID, number ? number->GetInt() : 0, relation);
        WriteOutput("&nbsp;");
    }
}

const char* HDBListColumn::GetCSSClass(HObject* record)
{
    HDBConditionFormat* condition = FindConditionFormat(record);
    // The class of a matching condition replaces the column's own class; the two are not joined.
    return condition ? GetConditionCSSClass(condition) : GetColumnCSSClass();
}

const char* HDBListColumn::GetCSSID(HObject* record)
{
    // Built from the column's own class, so a matching condition does not change the cell's ID.
    // The text lives in m_id and the next call replaces it, so use or copy the pointer before
    // asking for another record.
    m_id = MakeCellID(GetColumnCSSClass(), record);
    return m_id.c_str();
}

HDBConditionFormat* HDBListColumn::FindConditionFormat(HObject* record)
{
    // GetConditions is where field and information columns differ; the search itself is shared.
    return FindMatchingCondition(GetConditions(), record);
}

HDBFieldListColumn::HDBFieldListColumn(HDBView* view, HDBField* field, const HDBCellBrowser& browser)
    : HDBListColumn(view, GetCSSClassName().GetValueClass(field)),
      m_field(field),
      m_relations(CollectRequestShownRelations(field)),
      m_type(GetShownFieldType(field))
{
    // Wrapping and teletype are settled once here for the whole column, so a format changed later
    // shows only in a newly made column. The field must not be null, as GetShownFieldType reads
    // its type at once.
    m_noWrap = IsCellNoWrap(browser, IsNoWrapType(m_type), view ? view->FindFieldFormat(field) : nullptr);
    m_teleType = IsCellTeleType(browser, IsTeleTypeType(m_type));
}

const HValue* HDBFieldListColumn::GetFieldID()
{
    // A field column answers with a number, while an information column answers with a name such
    // as "RNumber".
    return ResultInt(static_cast<int32_t>(m_field->GetID()));
}

void HDBFieldListColumn::WriteAfterValue(HObject* record, HDBRecordValueViewer* viewer)
{
    HDBValueGetter* getter = viewer ? viewer->GetGetter() : nullptr;
    // A missing viewer or getter counts as an empty value, which suppresses the links.
    const bool empty = !getter || getter->GetValue(record).IsEmpty();
    WriteRelationLinksAfterValue(m_relations, empty, record);
}

const char* HDBFieldListColumn::GetConditionCSSClass(HDBConditionFormat* condition)
{
    // Kept in the member so that the returned pointer outlives this call; the next matching
    // condition overwrites it.
    m_conditionClass = GetCSSClassName().GetValueCondClass(m_field, condition);
    return m_conditionClass.c_str();
}

HDBConditionFormats* HDBFieldListColumn::GetConditions()
{
    return m_view ? m_view->GetFieldFormatConditions(m_field) : nullptr;
}

HDBInfoListColumn::HDBInfoListColumn(HDBView* view, uint32_t kind, const HDBCellBrowser& browser)
    : HDBListColumn(view, GetCSSClassName().GetInfoValueClass(kind)), m_kind(kind)
{
    // There is no field here, so the kind picks both the wrapping rule and the view's format entry
    // that may add "NoWrap".
    m_noWrap = IsCellNoWrap(browser, IsNoWrapInfo(kind), view ? view->GetInfoFormat(kind) : nullptr);
    m_teleType = IsCellTeleType(browser, IsTeleTypeInfo(kind));
}

const HValue* HDBInfoListColumn::GetFieldID()
{
    const char* name = GetRecordInfoName(m_kind);
    // A kind without a name gives the shared null value, so the caller still gets a value to read.
    return name ? ResultText(name) : &HValue::GetNullValue();
}

const char* HDBInfoListColumn::GetConditionCSSClass(HDBConditionFormat* condition)
{
    m_conditionClass = GetCSSClassName().GetInfoValueCondClass(m_kind, condition);
    return m_conditionClass.c_str();
}

HDBConditionFormats* HDBInfoListColumn::GetConditions()
{
    // A column made without a view has no conditions and therefore keeps its plain column class.
    return m_view ? m_view->GetInfoFormatConditions(m_kind) : nullptr;
}
