// The tag viewers of a list page, in column order: for a view (its
// record-information columns in their fixed order, then its fields), for
// all fields of a database, or for a calendar view, whose key date column
// comes first and is not repeated. The page template walks the collection;
// each collection is one object of the process, rebuilt per request.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "QVObject/db/viewers/DBColumnObjectList.h"
#include "QVObject/db/viewers/HDBRecordTagViewer.h"

class HDBField;
class HDBRecordValueViewer;
class HDBView;
class HVector;

class HDBRecordTagViewers : public HDBColumnObjectList<HDBRecordTagViewer> {
public:
    // Deletes every tag viewer.
    virtual void Clear() { RemoveAll(); }
    // fields: a collection of fields (the database's "Fields").
    virtual void BuildFromFields(HObject* fields, bool checkReadable);
    virtual void Build(HDBView* view, bool checkReadable, int preview);
    virtual void AddFields(HObject* fields, bool checkReadable);
    virtual void AddViewColumns(HDBView* view, bool checkReadable, int preview);
    virtual void AddInfoColumn(HDBView* view, uint32_t kind);
    // See MakeColumnValueViewer for a field the user may not read.
    virtual void AddFieldColumn(HDBView* view, HDBField* field, bool checkReadable, int preview);

    // The browser the cells are written for, in place of the request's;
    // applies to columns added after it is set.
    void SetBrowser(const HDBCellBrowser& browser) { m_browser = browser; }

protected:
    HDBCellBrowser CellBrowser() const { return m_browser ? *m_browser : GetRequestCellBrowser(); }

    std::optional<HDBCellBrowser> m_browser;
};

class HDBCalendarRecordTagViewers : public HDBRecordTagViewers {
public:
    // Does nothing: a calendar always has its view.
    void BuildFromFields(HObject*, bool) override {}
    void Build(HDBView* view, bool checkReadable, int preview) override;
    void AddInfoColumn(HDBView* view, uint32_t kind) override;
    void AddFieldColumn(HDBView* view, HDBField* field, bool checkReadable, int preview) override;

    uint32_t GetKeyKind() const { return m_keyKind; }
    uint32_t GetKeyFieldID() const { return m_keyFieldID; }

private:
    uint32_t m_keyKind = 0;
    uint32_t m_keyFieldID = 0;
};

// The record-information columns of a view that its "RIs" shows, in the
// fixed order of the list pages, each by its kind.
std::vector<uint32_t> GetShownInfoKinds(HDBView* view);
// The fields of the view's "FIDs" that exist in the view's database, in
// list order.
std::vector<HDBField*> GetShownViewFields(HDBView* view);

// The value viewer of a field column: null when checkReadable and the
// user may not read the field; without the check such a column keeps its
// place but shows no value.
HDBRecordValueViewer* MakeColumnValueViewer(HDBField* field, HDBView* view, bool checkReadable, int preview);

// The one collection of each kind in the process.
HDBRecordTagViewers& GetDBRecordTagViewers();
HDBCalendarRecordTagViewers& GetDBCalendarRecordTagViewers();
