// Saved queries of a user database: HDBQueries, the inner object's list
// "Queries", and HDBQuery, one named search of up to three condition
// groups ("Conditions", "Conditions2", "Conditions3", each a "List" of
// "Object" items) with their "OR%lu" and "Fuzzy%lu" flags and an "Access"
// setting. A query that names a field the user may not read, or one that is
// gone, is denied as a whole, so no search reveals what the field holds.
#pragma once

#include <cstdint>

#include "objects/model/HContainerList.h"
#include "objects/model/HTarget.h"

class HDBSearchConditionParameter;

class HDBQuery : public HTarget {
public:
    static constexpr const char* kClassName = "DBQuery";
    static constexpr uint32_t kGroups = 3;

    using HTarget::HTarget;

    const char* ClassName() const override { return kClassName; }
    // "Deny" and "CheckAlive" as booleans for the logged-in user (any letter
    // case); other names the stored property (null when absent).
    const HValue* GetProperty(const char* name) override;

    // Groups 1 to 3 only; null for a missing child or one of another class.
    HObject* GetConditionList(uint32_t group);
    HObject* GetOrCreateConditionList(uint32_t group);
    // A new "Object" appended to the group's list (made when missing).
    HTarget* NewConditionItem(uint32_t group);
    // Other group numbers are ignored.
    void SetOR(uint32_t group, int value);
    void SetFuzzy(uint32_t group, int value);

    // Replaces the conditions by the parameter's, reusing stored items in
    // place so that their ids survive.
    void SetFromDraft(HDBSearchConditionParameter& parameter);
    // Flags, conditions and access setting into another query.
    void CopyTo(HDBQuery& target);

    // Nonzero when the query's access setting denies the user (null: the
    // logged-in one) any of reading, writing, creating and deleting, or an
    // item names a field that is gone or the user may not read.
    virtual int IsDenied(HObject* user);
    // 0 when an item names a field that no longer exists.
    virtual int CheckAlive();

private:
    HObject* Inner();
};

class HDBQueries : public HContainerList {
public:
    static constexpr const char* kClassName = "DBQueries";

    using HContainerList::HContainerList;

    const char* ClassName() const override { return kClassName; }
    // The member of that id when it is a query, else null.
    HDBQuery* GetQuery(uint32_t id);
    // A new query in the list's store, appended to the list.
    HDBQuery* NewQuery();
};

// The inner object's "Queries", made when missing (by database id through
// the database's inner object).
HDBQueries* GetOrCreateQueries(HObject* inner);
HDBQueries* GetOrCreateQueriesByDID(uint32_t did);
// The same, null when missing or of another class; never made.
HDBQueries* FindQueries(HObject* inner);
HDBQueries* FindQueriesByDID(uint32_t did);

// 1 when the query exists and is not denied to the logged-in user; a
// missing list or query is 0, or HServerException 501 with mustExist.
int IsQueryReadable(uint32_t did, uint32_t queryID, int mustExist);
// The query a run, search or copy takes as its source: HServerException 501
// for a missing list or query, HQVException 13741 when it is denied to the
// logged-in user (so that nobody runs or copies a query not shared with him).
HDBQuery* RequireUsableQuery(uint32_t did, uint32_t queryID);
