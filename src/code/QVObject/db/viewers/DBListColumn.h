// What a column of a record list knows about itself, shared by the two
// families of script column objects (tag viewers, which write the whole
// cell, and record viewers, which write the value for a cell the template
// writes): its CSS class names, its condition formats, its wrapping and
// what follows the value. A field column and a record-information column
// differ only in these answers.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class HDBConditionFormat;
class HDBConditionFormats;
class HDBField;
class HDBFieldRelation;
class HDBRecordValueViewer;
class HDBView;
class HObject;
class HTarget;
class HValue;

// What the request's browser is, as far as the cells care.
struct HDBCellBrowser {
    bool ns4OrLater = false;
    bool msie5OrLater = false;
    bool mac = false;
};

// The request's browser comes from the server's detection, which sits
// above this library, so the program binds it. Unbound: none of the three.
using HDBCellBrowserSource = HDBCellBrowser (*)();
void SetDBCellBrowserSource(HDBCellBrowserSource source);
HDBCellBrowser GetRequestCellBrowser();

class HDBListColumn {
public:
    virtual ~HDBListColumn() = default;
    virtual const HValue* GetFieldID() = 0;
    // Valid until the next call on the column.
    virtual const char* GetConditionCSSClass(HDBConditionFormat* condition) = 0;
    const char* GetColumnCSSClass() const { return m_columnClass.c_str(); }
    virtual HDBConditionFormats* GetConditions() = 0;
    bool IsNoWrap() const { return m_noWrap; }
    bool IsTeleType() const { return m_teleType; }
    // What follows the value in the cell; nothing in the base.
    virtual void WriteAfterValue(HObject*, HDBRecordValueViewer*) {}

    // The condition class of the first condition the record meets, else the
    // column class.
    const char* GetCSSClass(HObject* record);
    // "<column class>-<record number>"; valid until the next call.
    const char* GetCSSID(HObject* record);
    HDBConditionFormat* FindConditionFormat(HObject* record);

protected:
    HDBListColumn(HDBView* view, std::string columnClass) : m_view(view), m_columnClass(std::move(columnClass)) {}

    HDBView* m_view;
    std::string m_columnClass;
    std::string m_conditionClass;
    std::string m_id;
    bool m_noWrap = false;
    bool m_teleType = false;
};

class HDBFieldListColumn : public HDBListColumn {
public:
    HDBFieldListColumn(HDBView* view, HDBField* field, const HDBCellBrowser& browser);
    const HValue* GetFieldID() override;
    const char* GetConditionCSSClass(HDBConditionFormat* condition) override;
    HDBConditionFormats* GetConditions() override;
    // The relation links, for a value that is not empty on a page that
    // asks for them ("LookupLinkPage").
    void WriteAfterValue(HObject* record, HDBRecordValueViewer* viewer) override;

    HDBField* GetField() const { return m_field; }
    int32_t GetShownType() const { return m_type; }

private:
    HDBField* m_field;
    std::vector<HDBFieldRelation*> m_relations;
    int32_t m_type;
};

class HDBInfoListColumn : public HDBListColumn {
public:
    // kind: 1 to 6.
    HDBInfoListColumn(HDBView* view, uint32_t kind, const HDBCellBrowser& browser);
    const HValue* GetFieldID() override;
    const char* GetConditionCSSClass(HDBConditionFormat* condition) override;
    HDBConditionFormats* GetConditions() override;

    uint32_t GetKind() const { return m_kind; }

private:
    uint32_t m_kind;
};

// The type a field column shows: the result type of a time calculation,
// the looked-up field's type (its result type) for a lookup, -1 when that
// is missing.
int32_t GetShownFieldType(HDBField* field);
// The record-information name of kinds 1 to 6; null for others.
const char* GetRecordInfoName(uint32_t kind);
// The cell's wrapping and its tt wrapper. noWrapType: the column never
// wraps by its type; entry: the column's format entry (null: none).
bool IsCellNoWrap(const HDBCellBrowser& browser, bool noWrapType, HTarget* entry);
bool IsCellTeleType(const HDBCellBrowser& browser, bool teleTypeType);
// The first condition format of the list that the record meets; null for
// none or no list.
HDBConditionFormat* FindMatchingCondition(HDBConditionFormats* conditions, HObject* record);
// "<class>-<record number>".
std::string MakeCellID(const char* columnClass, HObject* record);
// The relations shown after values of the field, for the request's "DID".
std::vector<HDBFieldRelation*> CollectRequestShownRelations(HDBField* field);
// The relation links that follow a field value: nothing unless the page's
// "LookupLinkPage" is a nonzero number, there are relations and the value
// is not empty; then "<br>\n" and each link followed by "&nbsp;".
void WriteRelationLinksAfterValue(const std::vector<HDBFieldRelation*>& relations, bool emptyValue,
                                  HObject* record);
