// Tag viewers: one column of a record list page each, writing the whole
// table cell of a record (the td with its CSS class and id, the value
// through the column's value viewer, the relation links after it) for the
// page template, which calls them through Call. A field column and a
// record-information column differ only in their names, their condition
// formats and their wrapping rules. Everything a cell writes from stored
// data or script arguments is escaped where it stands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "objects/model/HObject.h"

class HArgs;
class HDBConditionFormat;
class HDBConditionFormats;
class HDBField;
class HDBFieldRelation;
class HDBRecordValueViewer;
class HDBView;
class HTarget;

// What the request's browser is, as far as the cells care: the caller
// fills it from the request's browser detection.
struct HDBCellBrowser {
    bool ns4OrLater = false;
    bool msie5OrLater = false;
    bool mac = false;
};

// The cell's wrapping and its tt wrapper. noWrapType: the column wraps
// never by its type; entry: the column's format entry (null: none).
bool IsCellNoWrap(const HDBCellBrowser& browser, bool noWrapType, HTarget* entry);
bool IsCellTeleType(const HDBCellBrowser& browser, bool teleTypeType);
// The type a field column shows: the result type of a time calculation,
// the looked-up field's type (its result type) for a lookup, -1 when that
// is missing.
int32_t GetShownFieldType(HDBField* field);
// The first condition format of the list that the record meets; null for
// none or no list.
HDBConditionFormat* FindMatchingCondition(HDBConditionFormats* conditions, HObject* record);
// "<class>-<record number>".
std::string MakeCellID(const char* columnClass, HObject* record);
// The record-information name of kinds 1 to 6; null for others.
const char* GetRecordInfoName(uint32_t kind);
// The relation links that follow a field value: nothing unless the page's
// "LookupLinkPage" is a nonzero number, there are relations and the value
// is not empty; then "<br>\n" and each link followed by "&nbsp;".
void WriteRelationLinksAfterValue(const std::vector<HDBFieldRelation*>& relations, bool emptyValue,
                                  HObject* record);
// The relations shown after values of the field, for the request's "DID".
std::vector<HDBFieldRelation*> CollectRequestShownRelations(HDBField* field);

class HDBRecordTagViewer : public HObject {
public:
    // viewer: owned by the value viewer factory; view may be null.
    HDBRecordTagViewer(HDBRecordValueViewer* viewer, HDBView* view) : m_viewer(viewer), m_view(view) {}

    const HValue* Call(const char* method, HArgs& args) override;

    virtual void WriteCell(HObject* record);
    virtual void WriteCellText(HObject* record);
    // The matching condition format as an object value (a null object when
    // none matches).
    virtual const HValue* HitConditionFormat(HObject* record);
    virtual const char* GetCSSClass(HObject* record);
    // Valid until the next call.
    virtual const char* GetCSSID(HObject* record);
    virtual HDBConditionFormat* FindConditionFormat(HObject* record);
    virtual const HValue* GetFieldID() = 0;
    virtual void WriteAfterValue(HObject*) {}
    // withExtraClass: the script's extra class follows the column's.
    virtual void WriteCellStart(HObject* record, bool withExtraClass);
    virtual void WriteCellEnd();
    virtual const char* GetConditionCSSClass(HDBConditionFormat* condition) = 0;
    virtual const char* GetColumnCSSClass() = 0;
    virtual HDBConditionFormats* GetConditions() = 0;
    virtual bool IsNoWrap() = 0;
    virtual bool IsTeleType() = 0;

    HDBRecordValueViewer* GetValueViewer() const { return m_viewer; }
    HDBView* GetView() const { return m_view; }
    const std::string& GetExtraCSSClass() const { return m_extraClass; }

protected:
    HDBRecordValueViewer* m_viewer;
    HDBView* m_view;
    std::string m_id;
    std::string m_extraClass;
};

class HDBRecordValueTagViewer : public HDBRecordTagViewer {
public:
    HDBRecordValueTagViewer(HDBRecordValueViewer* viewer, HDBView* view, HDBField* field,
                            const HDBCellBrowser& browser);

    const HValue* GetFieldID() override;
    void WriteAfterValue(HObject* record) override;
    const char* GetConditionCSSClass(HDBConditionFormat* condition) override;
    const char* GetColumnCSSClass() override { return m_columnClass.c_str(); }
    HDBConditionFormats* GetConditions() override;
    bool IsNoWrap() override { return m_noWrap; }
    bool IsTeleType() override { return m_teleType; }

    HDBField* GetField() const { return m_field; }
    int32_t GetShownType() const { return m_type; }

private:
    HDBField* m_field;
    std::string m_conditionClass;
    std::string m_columnClass;
    std::vector<HDBFieldRelation*> m_relations;
    bool m_noWrap;
    bool m_teleType;
    int32_t m_type;
};

class HDBRecordInfoTagViewer : public HDBRecordTagViewer {
public:
    // kind: 1 to 6.
    HDBRecordInfoTagViewer(HDBRecordValueViewer* viewer, HDBView* view, uint32_t kind, const HDBCellBrowser& browser);

    const HValue* GetFieldID() override;
    const char* GetConditionCSSClass(HDBConditionFormat* condition) override;
    const char* GetColumnCSSClass() override { return m_columnClass.c_str(); }
    HDBConditionFormats* GetConditions() override;
    bool IsNoWrap() override { return m_noWrap; }
    bool IsTeleType() override { return m_teleType; }

    uint32_t GetKind() const { return m_kind; }

private:
    std::string m_conditionClass;
    std::string m_columnClass;
    uint32_t m_kind;
    bool m_noWrap;
    bool m_teleType;
};
