// Scripts of a database: "Scripts" (stored class "DBScripts") of the inner
// object, each "DBScript" a named record-list entry of the database's menu
// that shows a view ("View", 0 or absent: all records) with a query
// ("Query", 0 or absent: all records) in a sort ("SortField": a field id,
// a sort definition id, or a text; absent: the view's own) and an order.
// An entry is denied to a user who may not use one of its parts, so a
// script never opens what its view, query or sort would refuse.
#pragma once

#include <cstdint>

#include "objects/model/HContainerList.h"
#include "objects/model/HTarget.h"

class HDBScript : public HTarget {
public:
    static constexpr const char* kClassName = "DBScript";
    using HTarget::HTarget;
    const char* ClassName() const override { return kClassName; }
    // "Deny" and "CheckAlive" (ASCII case ignored) as booleans for the
    // logged-in user; other names the stored property.
    const HValue* GetProperty(const char* name) override;

    virtual const char* GetName();
    virtual uint32_t GetQuery();
    virtual uint32_t GetView();
    virtual const HValue* GetSortField();
    virtual bool GetOrder();
    // Whether the logged-in user may not use the entry: its view or query
    // is missing or denied (absent: the built-in one is not allowed), or its
    // sort names a field or a sort definition field that is missing or not
    // readable. HServerException 501 for a sort definition id that is a
    // composite index but no sort definition of the database.
    virtual bool IsDenied();
    // Its view and query, when set, exist; access is not asked.
    virtual bool IsAlive();
    virtual void SetName(const char* name);
    virtual void SetQuery(uint32_t id);
    virtual void SetView(uint32_t id);
    virtual void SetSortFieldName(const char* text);
    virtual void SetSortFieldID(uint32_t id);
    virtual void RemoveSortField();
    // True is stored as true, false removes "Order".
    virtual void SetOrder(bool order);

private:
    HObject* Inner();
};

class HDBScripts : public HContainerList {
public:
    static constexpr const char* kClassName = "DBScripts";
    using HContainerList::HContainerList;
    const char* ClassName() const override { return kClassName; }
    // The element of that id when it is a script, else null.
    HDBScript* GetScript(uint32_t id);
};

// The list when it is of its class, else null; never made here.
HDBScripts* FindScripts(HObject* inner);
HDBScripts* FindScriptsByDID(uint32_t did);
