// Tag viewers: one column of a record list page each, writing the whole
// table cell of a record (the td with its CSS class and id, the value
// through the column's value viewer, the relation links after it) for the
// page template, which calls them through Call. A field column and a
// record-information column differ only in their names, their condition
// formats and their wrapping rules. Everything a cell writes from stored
// data or script arguments is escaped where it stands.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "QVObject/db/viewers/DBListColumn.h"
#include "objects/model/HObject.h"

class HArgs;
class HDBField;
class HDBRecordValueViewer;
class HDBView;

class HDBRecordTagViewer : public HObject {
public:
    // viewer: owned by the value viewer factory; view may be null.
    // column: what the column answers about itself.
    HDBRecordTagViewer(HDBRecordValueViewer* viewer, HDBView* view, std::unique_ptr<HDBListColumn> column)
        : m_viewer(viewer), m_view(view), m_column(std::move(column))
    {
    }

    const HValue* Call(const char* method, HArgs& args) override;

    virtual void WriteCell(HObject* record);
    virtual void WriteCellText(HObject* record);
    // The matching condition format as an object value (a null object when
    // none matches).
    virtual const HValue* HitConditionFormat(HObject* record);
    virtual const char* GetCSSClass(HObject* record) { return m_column->GetCSSClass(record); }
    // Valid until the next call.
    virtual const char* GetCSSID(HObject* record) { return m_column->GetCSSID(record); }
    virtual HDBConditionFormat* FindConditionFormat(HObject* record) { return m_column->FindConditionFormat(record); }
    virtual const HValue* GetFieldID() { return m_column->GetFieldID(); }
    virtual void WriteAfterValue(HObject* record) { m_column->WriteAfterValue(record, m_viewer); }
    // withExtraClass: the script's extra class follows the column's.
    virtual void WriteCellStart(HObject* record, bool withExtraClass);
    virtual void WriteCellEnd();
    virtual const char* GetConditionCSSClass(HDBConditionFormat* condition)
    {
        return m_column->GetConditionCSSClass(condition);
    }
    virtual const char* GetColumnCSSClass() { return m_column->GetColumnCSSClass(); }
    virtual HDBConditionFormats* GetConditions() { return m_column->GetConditions(); }
    virtual bool IsNoWrap() { return m_column->IsNoWrap(); }
    virtual bool IsTeleType() { return m_column->IsTeleType(); }

    HDBRecordValueViewer* GetValueViewer() const { return m_viewer; }
    HDBView* GetView() const { return m_view; }
    const std::string& GetExtraCSSClass() const { return m_extraClass; }

protected:
    HDBRecordValueViewer* m_viewer;
    HDBView* m_view;
    std::unique_ptr<HDBListColumn> m_column;
    std::string m_extraClass;
};

class HDBRecordValueTagViewer : public HDBRecordTagViewer {
public:
    HDBRecordValueTagViewer(HDBRecordValueViewer* viewer, HDBView* view, HDBField* field,
                            const HDBCellBrowser& browser)
        : HDBRecordTagViewer(viewer, view, std::make_unique<HDBFieldListColumn>(view, field, browser))
    {
    }
    HDBField* GetField() const { return static_cast<HDBFieldListColumn&>(*m_column).GetField(); }
};

class HDBRecordInfoTagViewer : public HDBRecordTagViewer {
public:
    // kind: 1 to 6.
    HDBRecordInfoTagViewer(HDBRecordValueViewer* viewer, HDBView* view, uint32_t kind, const HDBCellBrowser& browser)
        : HDBRecordTagViewer(viewer, view, std::make_unique<HDBInfoListColumn>(view, kind, browser))
    {
    }
    uint32_t GetKind() const { return static_cast<HDBInfoListColumn&>(*m_column).GetKind(); }
};
