// Row formats of a view: HDBRowConditionFormats, the view's list
// "RowConditionFormats", and HDBRowConditionFormat, one look ("BgColor",
// "Font" with "Color" and "Size", "Style" with "Bold", "Italic",
// "Underline") given to every row whose record meets its saved query
// ("Query", a "DBQuery"). The first matching member of the list wins. The
// condition set is built from the query on the first Match and kept while
// the object stays loaded.
#pragma once

#include <cstdint>
#include <memory>

#include "objects/model/HContainerList.h"
#include "objects/model/HTarget.h"

class HDBSearchCondition;
class HDBSearchConditionFactory;
class HDBQuery;

class HDBRowConditionFormat : public HTarget {
public:
    static constexpr const char* kClassName = "DBRowConditionFormat";
    explicit HDBRowConditionFormat(HDatabase* store);
    ~HDBRowConditionFormat() override;
    const char* ClassName() const override { return kClassName; }
    // "CheckAlive" (any letter case) as a boolean; other names the stored
    // properties.
    const HValue* GetProperty(const char* name) override;

    // True without a query; else the query's own test that the fields it
    // names still exist.
    virtual bool CheckAlive();

    // The "Query" child when it is a query, else null.
    HDBQuery* GetQuery();
    // A new empty query in place of the old one.
    HDBQuery* NewQuery();
    // The look and the query into the other format.
    void CopyTo(HDBRowConditionFormat& other);
    // The condition set of the query for that database, kept by the object;
    // nothing without a query, nor when the query is denied to the user
    // (it names a field the user may not read), so that a row's colour
    // tells nothing of such a field.
    void BuildCondition(uint32_t did);
    // Whether the record meets the query; false when nothing could be built.
    bool Match(HObject* record);

private:
    // The factory owns the tree it made.
    std::unique_ptr<HDBSearchConditionFactory> m_factory;
    HDBSearchCondition* m_condition = nullptr;
    bool m_built = false;
};

class HDBRowConditionFormats : public HContainerList {
public:
    static constexpr const char* kClassName = "DBRowConditionFormats";
    using HContainerList::HContainerList;
    const char* ClassName() const override { return kClassName; }

    HDBRowConditionFormat* NewRowConditionFormat();
    // The member of that id when it is a row format, else null.
    HDBRowConditionFormat* GetRowConditionFormat(uint32_t id);
    // A copy of each row format appended to the other list, in order.
    void AppendCopiesTo(HDBRowConditionFormats& other);
};

// The view's "RowConditionFormats", made when missing.
HDBRowConditionFormats* GetOrCreateRowConditionFormats(HObject* view);
// The same through the database; HServerException 501 when it has no view
// list or no such view.
HDBRowConditionFormats* GetRowConditionFormatsByDID(uint32_t did, uint32_t viewID);
// The existing list, or null when the view list, the view or the list is
// missing.
HDBRowConditionFormats* FindRowConditionFormats(uint32_t did, uint32_t viewID);
