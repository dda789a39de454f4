// Record viewers: list columns for page templates that write the table
// cell themselves. A record viewer writes only the value of its column for
// a record (and the relation links after it); the template asks it
// separately for the cell's CSS class, id and wrapping. The column's
// answers are those of the tag viewers' columns (DBListColumn.h).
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

class HDBRecordViewer : public HObject {
public:
    // viewer: owned by the value viewer factory; view may be null.
    HDBRecordViewer(HDBRecordValueViewer* viewer, HDBView* view) : m_viewer(viewer), m_view(view) {}

    // "View" (record, optional mode, optional plain flag).
    const HValue* Call(const char* method, HArgs& args) override;

    // Nothing unless argument 0 is an object. A missing or empty mode
    // writes the value and what follows it; any other mode, also 0, the
    // value's text form alone.
    virtual void View(HArgs& args);
    virtual void WriteAfterValue(HObject*) {}

    HDBRecordValueViewer* GetValueViewer() const { return m_viewer; }
    HDBView* GetView() const { return m_view; }

protected:
    HDBRecordValueViewer* m_viewer;
    HDBView* m_view;
};

class HDBViewRecordViewer : public HDBRecordViewer {
public:
    HDBViewRecordViewer(HDBRecordValueViewer* viewer, HDBView* view, std::unique_ptr<HDBListColumn> column)
        : HDBRecordViewer(viewer, view), m_column(std::move(column))
    {
    }

    // Also "ViewCSSClass" and "ViewCSSID" (record), written unescaped, and
    // "IsNoWrap" and "IsTeleType".
    const HValue* Call(const char* method, HArgs& args) override;

    virtual void ViewCSSClass(HArgs& args);
    virtual void ViewCSSID(HArgs& args);
    virtual const char* GetCSSClass(HObject* record) { return m_column->GetCSSClass(record); }
    virtual const char* GetCSSID(HObject* record) { return m_column->GetCSSID(record); }
    virtual HDBConditionFormat* FindConditionFormat(HObject* record) { return m_column->FindConditionFormat(record); }
    virtual HDBConditionFormats* GetConditions() { return m_column->GetConditions(); }
    virtual const char* GetConditionCSSClass(HDBConditionFormat* condition)
    {
        return m_column->GetConditionCSSClass(condition);
    }
    virtual const char* GetColumnCSSClass() { return m_column->GetColumnCSSClass(); }
    virtual bool IsNoWrap() { return m_column->IsNoWrap(); }
    virtual bool IsTeleType() { return m_column->IsTeleType(); }
    void WriteAfterValue(HObject* record) override { m_column->WriteAfterValue(record, m_viewer); }

protected:
    std::unique_ptr<HDBListColumn> m_column;
};

class HDBViewFieldViewer : public HDBViewRecordViewer {
public:
    HDBViewFieldViewer(HDBRecordValueViewer* viewer, HDBView* view, HDBField* field, const HDBCellBrowser& browser)
        : HDBViewRecordViewer(viewer, view, std::make_unique<HDBFieldListColumn>(view, field, browser))
    {
    }
    HDBField* GetField() const { return static_cast<HDBFieldListColumn&>(*m_column).GetField(); }
};

class HDBViewRecordInfoViewer : public HDBViewRecordViewer {
public:
    HDBViewRecordInfoViewer(HDBRecordValueViewer* viewer, HDBView* view, uint32_t kind,
                            const HDBCellBrowser& browser)
        : HDBViewRecordViewer(viewer, view, std::make_unique<HDBInfoListColumn>(view, kind, browser))
    {
    }
    uint32_t GetKind() const { return static_cast<HDBInfoListColumn&>(*m_column).GetKind(); }
};
