// The record viewers of a list page, in column order: for a view (its
// record-information columns in their fixed order, then its fields), for a
// category view (the grouping field's viewer apart, not repeated among the
// columns) and for the search results of a relation lookup (the related key
// field, then the targets of the lookup fields the user may read). Each
// collection is one object of the process, rebuilt per request.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "QVObject/db/viewers/DBColumnObjectList.h"
#include "QVObject/db/viewers/HDBRecordViewer.h"

class HDBField;
class HDBView;

class HDBRecordViewers : public HDBColumnObjectList<HDBRecordViewer> {
public:
    // HToolsException 1 for a null viewer.
    virtual void Add(std::unique_ptr<HDBRecordViewer> viewer) { Append(std::move(viewer)); }
    // The browser the cells are written for, in place of the request's;
    // applies to columns added after it is set.
    void SetBrowser(const HDBCellBrowser& browser) { m_browser = browser; }

protected:
    HDBCellBrowser CellBrowser() const { return m_browser ? *m_browser : GetRequestCellBrowser(); }

    std::optional<HDBCellBrowser> m_browser;
};

class HDBViewRecordViewers : public HDBRecordViewers {
public:
    virtual void Build(HDBView* view, bool checkReadable, int preview);
    virtual void AddViewColumns(HDBView* view, bool checkReadable, int preview);
    virtual void AddInfoColumn(HDBView* view, uint32_t kind);
    // The target field's value read through the lookup field; skipped when
    // checkReadable and the user may not read the lookup field.
    virtual void AddTargetColumn(HDBView* view, HDBField* target, HDBField* lookup, bool checkReadable,
                                 int preview);
    // A field the user may not read: see MakeColumnValueViewer.
    virtual void AddFieldColumn(HDBView* view, HDBField* field, bool checkReadable, int preview);
};

class HDBCategoryViewRecordViewers : public HDBViewRecordViewers {
public:
    // "CategoryViewer" (ASCII case ignored); any other name null.
    HObject* GetObject(const char* name) override;
    // HQVException 13755 when the view's "CategoryFID" is empty or names no
    // field of its database, 13756 when it is a text, 13751 when the user
    // may not read the field; the collection stays cleared.
    void Build(HDBView* view, bool checkReadable, int preview) override;
    void AddFieldColumn(HDBView* view, HDBField* field, bool checkReadable, int preview) override;
    HDBViewFieldViewer* GetCategoryViewer() const { return m_categoryViewer.get(); }
    // HQVException 13751 when the user may not read the field.
    void SetCategoryField(HDBView* view, HDBField* field, int preview);
    void RemoveAll() override;

private:
    std::unique_ptr<HDBViewFieldViewer> m_categoryViewer;
    uint32_t m_categoryFieldID = 0;
};

class HDBRelationRecordViewers : public HDBViewRecordViewers {
public:
    // Relation lookups have no view.
    void Build(HDBView*, bool, int) override {}
    void AddViewColumns(HDBView*, bool, int) override {}
    // HServerException 501 when the source database has no such relation
    // or the related database no key field; the collection stays cleared.
    virtual void BuildForRelation(uint32_t relatedDID, uint32_t sourceDID, uint32_t relationID, bool checkReadable);
    virtual void AddRelationColumns(uint32_t relatedDID, uint32_t sourceDID, uint32_t relationID, bool checkReadable);
};

HDBViewRecordViewers& GetDBViewRecordViewers();
HDBCategoryViewRecordViewers& GetDBCategoryViewRecordViewers();
HDBRelationRecordViewers& GetDBRelationRecordViewers();
